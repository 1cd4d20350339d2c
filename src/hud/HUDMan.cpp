/*
 * Owns the one or two player lists, the HUD fonts and the texture ids, and passes each HUD call on
 * to the lists it concerns. ForPlayers picks the lists, and m_pCurrHUD names the one being worked
 * on; CurrentPlayer, PlacementRow and Placement read it, so their answers hold only during that
 * list's work. Textures come from one archive of containers, each unpacked, searched by picture
 * name and freed in turn. A missing archive, container or picture is reported and skipped, leaving
 * its slots as they were.
 */
#include "hud/HUDMan.h"

#include <cstring>

#include "audio/game/song_player_seams.h"
#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "hud/FontFx.h"
#include "hud/HUDElement_Karaoke.h"
#include "hud/HUDFXMan.h"
#include "hud/hud_services.h"
#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "rvl/os.h"

namespace {

constexpr const char* kHudArchive = "data/textures/hud.big";
constexpr int kArchiveMemory = 0x4000;    // MEM2
constexpr int kContainerMemory = 0x4100;  // MEM2, top of the heap

// The first entry of the exact name; the search stops at an entry without
// a name. False when there is none or it lies outside the container.
bool FindEntry(const KilnShape::ShapeFile& file, int fileSize, const char* name, int& offset,
               int& size) {
    // GetEntry writes offset and size on each step, so after a false return they may describe some
    // other entry and must not be used.
    const int count = file.GetEntryCount();
    for (int i = 0; i < count; ++i) {
        const char* entry = nullptr;
        file.GetEntry(i, offset, size, entry);
        if (entry == nullptr) {
            return false;
        }
        if (std::strcmp(entry, name) == 0) {
            // The size is compared with what is left after the offset, because adding the two
            // could overflow. In a container of 1000 bytes, an entry at 900 may have 100 bytes but
            // not 101.
            return offset >= 0 && size > 0 && offset <= fileSize && size <= fileSize - offset;
        }
    }
    return false;
}

}  // namespace

cHUDMan* cHUDMan::HUDMan = nullptr;
cHUDFXMan* cHUDMan::m_pCurrHUD = nullptr;
cFontFx* cHUDMan::mFontVandelText = nullptr;
cFontFx* cHUDMan::mFontVandelHud = nullptr;

// Only 2 gives two lists; any other number, 0 and 3 included, is treated as one player.
cHUDMan::cHUDMan(int numPlayers) : mNumPlayers(numPlayers == 2 ? 2 : 1) {
    HUDMan = this;
    // Slots hold "no texture" until LoadTextures fills them, so a manager
    // that never loaded releases nothing it does not own.
    for (int32_t& id : mTextureIds) {
        id = kNoTexture;
    }
    mPlayerHUD[0] = new cHUDFXMan();
    mPlayerHUD[1] = mNumPlayers == 2 ? new cHUDFXMan() : nullptr;
    // The song player finds the next singer with the lane's look-ahead.
    Audio::SetDisplayDelaySource(&cHUDElement_Karaoke::getDisplayDelay);
}

cHUDMan::~cHUDMan() {
    // The song player is given no source from here on, so it stops asking the karaoke lane for its
    // delay.
    Audio::SetDisplayDelaySource(nullptr);
    iHudGraphics& graphics = HudGraphics();
    for (int32_t& id : mTextureIds) {
        // Slots that never got a picture pass kNoTexture, so RemoveTexture has to accept that
        // value.
        graphics.RemoveTexture(id);
        id = kNoTexture;
    }
    delete mFontVandelText;
    mFontVandelText = nullptr;
    delete mFontVandelHud;
    mFontVandelHud = nullptr;
    for (int i = 0; i < mNumPlayers; ++i) {
        // Deleting a list sends HIDE to its live elements, which may still ask for their player,
        // so HUDMan stays set until after this loop.
        delete mPlayerHUD[i];
        mPlayerHUD[i] = nullptr;
    }
    // Each list's Reset has just pointed this at the list being deleted, so it can be cleared only
    // after the loop.
    if (m_pCurrHUD != nullptr) {
        m_pCurrHUD = nullptr;
    }
    HUDMan = nullptr;
}

void cHUDMan::LoadAssets() {
    // The fonts are static, and freeing the old one first lets LoadAssets run again without losing
    // it.
    delete mFontVandelText;
    mFontVandelText = new cFontFx("data/fonts/_VandelText.gfn", 0);
    mFontVandelText->calcFixedWidth();
    delete mFontVandelHud;
    mFontVandelHud = new cFontFx("data/fonts/_VandelHud.gfn", 0);
    mFontVandelHud->calcFixedWidth();
    LoadTextures();
}

void cHUDMan::LoadTextures() {
    uint32_t size = 0;
    void* archive = cVKFileSystem::Load(kHudArchive, &size, kArchiveMemory, false);
    if (archive == nullptr) {
        OSReport("hud: cannot load %s; the HUD draws without its pictures\n", kHudArchive);
        return;
    }
    LoadTexturesFromImage(archive, size);
    // Freed only now, because the containers are unpacked from this image.
    delete[] static_cast<uint8_t*>(archive);
}

// The image stays the caller's, and it must remain valid until the call returns.
void cHUDMan::LoadTexturesFromImage(const void* image, uint32_t size) {
    const qz::core::Big archive(image, size);
    if (!archive.IsValid()) {
        OSReport("hud: %s is not a readable archive; the HUD draws without its pictures\n",
                 kHudArchive);
        return;
    }
    iHudGraphics& graphics = HudGraphics();
    for (int c = 0; c < HUDTextureContainerCount(); ++c) {
        const tHUDTextureContainer& container = HUDTextureContainer(c);
        void* buffer = nullptr;
        uint32_t bytes = 0;
        if (!FileLoad_Uncompress(&buffer, container.name, &bytes, &archive, kContainerMemory)) {
            OSReport("hud: %s has no %s; its pictures (%d) are left out\n", kHudArchive,
                     container.name, container.count);
            continue;
        }
        // Clamped so the cast cannot turn negative, which would make FindEntry refuse every
        // picture.
        const int fileSize = bytes > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<int>(bytes);
        const KilnShape::ShapeFile file(buffer, fileSize);
        const auto* base = static_cast<const uint8_t*>(buffer);
        for (int t = 0; t < container.count; ++t) {
            const tHUDTextureSlot& slot = container.slots[t];
            int offset = 0;
            int entrySize = 0;
            if (!FindEntry(file, fileSize, slot.name, offset, entrySize)) {
                OSReport("hud: %s has no picture \"%s\"; it is left out\n", container.name,
                         slot.name);
                continue;
            }
            // The shape refers to bytes inside the container buffer, so the buffer has to outlive
            // the whole picture loop.
            const KilnShape::Shape shape = KilnShape::Shape::InImage(base + offset, entrySize);
            mTextureIds[slot.slot] = graphics.AddTexture(&shape, slot.name);
        }
        // The renderer copied the texels.
        delete[] static_cast<uint8_t*>(buffer);
    }
}

// A negative number visits the lists in player order. A number at or above mNumPlayers does
// nothing, so with one player a call for player 1 never reaches the null second list.
template <class Action>
void cHUDMan::ForPlayers(int player, Action action) {
    if (player < 0) {
        for (int i = 0; i < mNumPlayers; ++i) {
            action(*mPlayerHUD[i]);
        }
    } else if (player < mNumPlayers) {
        action(*mPlayerHUD[player]);
    }
}

void cHUDMan::Reset() {
    ForPlayers(-1, [](cHUDFXMan& list) { list.Reset(); });
}

void cHUDMan::Update() {
    ForPlayers(-1, [](cHUDFXMan& list) { list.Update(); });
}

void cHUDMan::Render() {
    ForPlayers(-1, [](cHUDFXMan& list) { list.Render(); });
}

void cHUDMan::DisplayElement(int player, eHUDElementID id, tUniVar32 a, tUniVar32 b) {
    ForPlayers(player, [id, a, b](cHUDFXMan& list) {
        // Set here as well because the list itself sets it only after the enable check has passed.
        m_pCurrHUD = &list;
        list.DisplayElement(id, a, b);
    });
}

void cHUDMan::RemoveElement(int player, eHUDElementID id) {
    ForPlayers(player, [id](cHUDFXMan& list) {
        if (cHUDElement* element = list.GetElement(id)) {
            // Only marks the element; the list's next Update or Render walk sends HIDE and deletes
            // it. Where several elements share the id, one call finishes just the first.
            element->Finish();
        }
    });
}

void cHUDMan::EnableAllElements(int player) {
    ForPlayers(player, [](cHUDFXMan& list) { list.EnableAllElements(); });
}

void cHUDMan::DisableAllElements(int player) {
    ForPlayers(player, [](cHUDFXMan& list) { list.DisableAllElements(); });
}

// The null path addresses the movie as a whole instead of one clip.
void cHUDMan::ShowFlashHUD() {
    HudMovie().VexCallFunction("ROZEVE.displayHUD", nullptr, 0, nullptr);
}

void cHUDMan::HideFlashHUD() {
    HudMovie().VexCallFunction("ROZEVE.hideHUD", nullptr, 0, nullptr);
}

int cHUDMan::CurrentPlayer() {
    // The null test on the second list matters: with one player and no current list, both pointers
    // are null and would compare equal, giving 1.
    return HUDMan != nullptr && HUDMan->mPlayerHUD[1] != nullptr &&
                   m_pCurrHUD == HUDMan->mPlayerHUD[1]
               ? 1
               : 0;
}

int cHUDMan::PlacementRow() {
    if (HUDMan == nullptr || HUDMan->mNumPlayers == 1) {
        return 0;
    }
    // With two players, anything but the first list counts as row 2, even when no list is current.
    return m_pCurrHUD == HUDMan->mPlayerHUD[0] ? 1 : 2;
}

// While the second of two lists is worked on and the display format is 1, this picks row 2 in its
// 16:9 form.
t2Vector cHUDMan::Placement(const HudItemPosition (&placement)[3]) {
    const eHudScreenFormat format =
        HudGraphics().GetTVDisplayFormat() == 1 ? kHudScreenFormat16x9 : kHudScreenFormat4x3;
    return GetHudPlacement(placement, static_cast<eHudMode>(PlacementRow()), format);
}
