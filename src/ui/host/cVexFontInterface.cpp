/*
 * Builds the UI fonts from an archive image held in static members and keeps them in one slot per
 * eFontMap value. Init must have read the archive before a font can load. Each load then takes the
 * table row of its slot, unpacks that row's entry, builds a cFont from it and applies the base
 * scale. The archive is shared by all interfaces, while the fonts in the slots belong to one
 * interface and are deleted by a purge or with it.
 */
#include "ui/host/cVexFontInterface.h"

#include <cstring>
#include <string>

#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "host/machine.h"
#include "render/cFont.h"
#include "rvl/hostreport.h"
#include "ui/host/host_memory.h"

namespace {

// The archive lives in the machine's MEM2 heap: it is forgotten when the
// machine ends, so a later machine in the same process reads its own.
struct tFontArchiveLifetime {
    ~tFontArchiveLifetime() { cVexFontInterface::ForgetArchive(); }
};

}  // namespace

// Rows are indexed by eFontMap, so their order must match the enum. Both fonts are permanent in
// both modes, so a purge without force deletes neither.
const tVexFontFileMapping cVexFontInterface::mFileMapping[kFontMapCount] = {
    {"_VandelText", "_VandelText", 0.0475f, 0.0454545f, 0.9f, 1.0f, true, true},
    {"_VandelTitle", "_VandelTitle", 0.0256f, 0.0238f, 1.0f, 1.1f, true, true},
};

cVexFontInterface::~cVexFontInterface() {
    PurgeAllFonts(true);
}

void cVexFontInterface::Init() {
    if (FontVivBuffer != nullptr) {
        return;
    }
    uint32_t size = 0;
    void* image = cVKFileSystem::Load(kArchivePath, &size, vexhost::kFlagMem2, false);
    if (image == nullptr) {
        HOSTReportProblem("%s is not on the disc; the menus show no text", kArchivePath);
        return;
    }
    FontVivBuffer = static_cast<uint8_t*>(image);
    FontVivSize = size;
    // The state object's destructor calls ForgetArchive when the machine ends. Without a running
    // machine the pointer stays until Purge or ForgetArchive is called.
    if (host::IsRunning()) {
        host::State<tFontArchiveLifetime>();
    }
}

void cVexFontInterface::ForgetArchive() {
    FontVivBuffer = nullptr;
    FontVivSize = 0;
}

void cVexFontInterface::Purge() {
    delete[] FontVivBuffer;
    FontVivBuffer = nullptr;
    FontVivSize = 0;
}

cFont* cVexFontInterface::GlobalLoadFont(eFontMap map) {
    if (map < 0 || map >= kFontMapCount || FontVivBuffer == nullptr) {
        return nullptr;
    }
    const tVexFontFileMapping& row = mFileMapping[map];
    // Row 0, for example, gives "data/fonts/_VandelText.gfn".
    const std::string path = std::string("data/fonts/") + row.fileName + ".gfn";
    const qz::core::Big archive(FontVivBuffer, FontVivSize);
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!archive.IsValid() ||
        !FileLoad_Uncompress(&buffer, path.c_str(), &size, &archive, vexhost::kFlagMem2)) {
        HOSTReportProblem("%s has no readable %s; texts in that font use the other one",
                          kArchivePath, path.c_str());
        return nullptr;
    }
    auto* font = new (vexhost::kFlagMem2)
        cFont(path.c_str(), static_cast<const char*>(buffer), static_cast<int>(size), 0);
    // The font keeps nothing of the image.
    delete[] static_cast<uint8_t*>(buffer);
    if (font == nullptr) {
        vexhost::OutOfMemory("font", sizeof(cFont));
    }
    // A font without glyphs counts as refused: the caller gets null, and the slot stays out of
    // GetNumActiveFonts.
    if (font->m_NumGlyphs <= 0) {
        delete font;
        return nullptr;
    }
    font->m_BaseScale.x = row.baseScaleX;
    font->m_BaseScale.y = row.baseScaleY;
    return font;
}

// Overwrites the slot without deleting what it held, so callers first check that it is empty.
void cVexFontInterface::LoadFont(eFontMap map) {
    mFonts[map] = GlobalLoadFont(map);
}

void cVexFontInterface::LoadPermanentFonts() {
    for (int map = 0; map < kFontMapCount; ++map) {
        if (IsPermanent(eFontMap(map)) && mFonts[map] == nullptr) {
            LoadFont(eFontMap(map));
        }
    }
}

void cVexFontInterface::PurgeFont(eFontMap map, bool force) {
    if (mFonts[map] == nullptr || (IsPermanent(map) && !force)) {
        return;
    }
    delete mFonts[map];
    mFonts[map] = nullptr;
}

void cVexFontInterface::PurgeAllFonts(bool force) {
    for (int map = 0; map < kFontMapCount; ++map) {
        PurgeFont(eFontMap(map), force);
    }
}

cFont* cVexFontInterface::GetFont(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (int map = 0; map < kFontMapCount; ++map) {
        if (std::strcmp(mFileMapping[map].name, name) == 0) {
            return mFonts[map];
        }
    }
    return nullptr;
}

// Goes by slot order, so the text font is chosen before the title font when both are loaded.
cFont* cVexFontInterface::GetFirstActiveFont() const {
    for (cFont* font : mFonts) {
        if (font != nullptr) {
            return font;
        }
    }
    return nullptr;
}

// The two slots are added up by hand; a third font would need its own term here.
int32_t cVexFontInterface::GetNumActiveFonts() const {
    return (mFonts[0] != nullptr ? 1 : 0) + (mFonts[1] != nullptr ? 1 : 0);
}

int32_t cVexFontInterface::GetInterfaceFont(const cFont* font) const {
    for (int map = 0; map < kFontMapCount; ++map) {
        // Without the null test, a null font would match an empty slot and pass for a loaded one.
        if (font != nullptr && mFonts[map] == font) {
            return map;
        }
    }
    return kFontMapCount;
}

// A font found in no slot, null included, gets 2 from GetInterfaceFont and is given row 0, which
// keeps the index in range.
const tVexFontFileMapping& cVexFontInterface::GetFontFileMapping(const cFont* font) const {
    const int32_t map = GetInterfaceFont(font);
    return mFileMapping[map < kFontMapCount ? map : 0];
}

bool cVexFontInterface::IsPermanent(eFontMap map) const {
    return mOverlay ? mFileMapping[map].permanentOverlay : mFileMapping[map].permanentNormal;
}
