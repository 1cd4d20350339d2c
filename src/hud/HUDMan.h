#pragma once

// The in-game HUD's owner: one element list per player, the two HUD fonts,
// the 150 HUD textures of "data/textures/hud.big", and the calls that show
// and hide the HUD movie.

#include <cstdint>

#include "core/math/Vector2.h"
#include "core/tuning/HudItemPosition.h"
#include "hud/HUDElement.h"

class cHUDFXMan;
class cFontFx;

class cHUDMan {
public:
    static constexpr int kNumTextures = 150;
    // A slot whose picture could not be loaded.
    static constexpr int kNoTexture = -1;

    explicit cHUDMan(int numPlayers);
    ~cHUDMan();
    cHUDMan(const cHUDMan&) = delete;
    cHUDMan& operator=(const cHUDMan&) = delete;

    void LoadAssets();
    void LoadTextures();
    // The same from an archive image already in memory (`size` bytes).
    void LoadTexturesFromImage(const void* image, uint32_t size);
    void Reset();
    void Update();
    void Render();
    void DisplayElement(int player, eHUDElementID id, tUniVar32 a, tUniVar32 b);
    void RemoveElement(int player, eHUDElementID id);
    void EnableAllElements(int player);
    void DisableAllElements(int player);
    void ShowFlashHUD();
    void HideFlashHUD();
    cHUDFXMan* GetCurrHUD() const { return m_pCurrHUD; }

    int TextureId(int slot) const {
        return slot >= 0 && slot < kNumTextures ? mTextureIds[slot] : kNoTexture;
    }

    // 1 while the second player's list is worked on, else 0.
    static int CurrentPlayer();
    // The placement row: 0 with one player, 1 for the first list of two, 2
    // for the second.
    static int PlacementRow();
    // The position a placement constant gives for the current row and the
    // TV format.
    static t2Vector Placement(const HudItemPosition (&placement)[3]);

    int32_t mNumPlayers;
    cHUDFXMan* mPlayerHUD[2] = {nullptr, nullptr};
    int32_t mTextureIds[kNumTextures];

    static cHUDMan* HUDMan;
    static cHUDFXMan* m_pCurrHUD;
    static cFontFx* mFontVandelText;
    static cFontFx* mFontVandelHud;

private:
    // The lists a player number selects: one, or all for a negative number.
    template <class Action>
    void ForPlayers(int player, Action action);
};

// The texture slots of hud.big in registration order: container, then for
// each texture its slot and name.
struct tHUDTextureSlot {
    int32_t slot;
    const char* name;
};
struct tHUDTextureContainer {
    const char* name;
    const tHUDTextureSlot* slots;
    int32_t count;
};
// The 14 containers in load order.
int HUDTextureContainerCount();
const tHUDTextureContainer& HUDTextureContainer(int index);
