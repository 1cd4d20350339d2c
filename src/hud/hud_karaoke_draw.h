#pragma once

// Shared by the karaoke lane's drawing files: the HUD texture slots of its
// pictures, the sort keys every quad carries, and the lane's widths.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "hud/HUDElement.h"
#include "hud/HUDMan.h"
#include "hud/hud_services.h"
#include "render/DrawState.h"

namespace hudkaraoke {

enum eSlot : int {
    kPitchIndicator = 17,
    kProgressBar = 18,
    kWhiteBar = 19,
    kPlayer1 = 22,
    kPlayer2 = 23,
    kPlayerBoth = 24,
    kPlayerPie07 = 25,  // PlayerPie07 … PlayerPie00 follow
    kLyricsBackground = 33,
    kCircle = 34,
    kBorder = 35,
    kBorderMomentum = 39,
    kStar1 = 40,
    kStar2 = 41,
    kBubble = 42,
    kBubblePie01 = 44,  // KaraokeBubble_Pie01 … Pie16 follow
    kSabotageGiver = 82,
    kSabotageIcons = 83,  // kinds 0 … 12 follow
};

// Effect-texture slots of the page glow.
constexpr int kGlowFlames = 35;
constexpr int kGlowHaze = 36;

inline int Texture(int slot) {
    return cHUDMan::HUDMan != nullptr ? cHUDMan::HUDMan->TextureId(slot) : cHUDMan::kNoTexture;
}

inline void SortKey(uint32_t key, uint32_t sortClass = 3) {
    sDrawState& state = HudGraphics().DrawState();
    DS_SET(state, 1, ASORT, sortClass);
    DS_SET(state, 2, ALPHASORTKEY, key);
}

inline bool WideScreen() {
    return HudGraphics().GetTVDisplayFormat() == 1;
}

// The width the lane's times map onto (Wd) and its integer form (Wi).
inline float DrawWidth() {
    return WideScreen() ? 849.0938f : 640.0f;
}
inline float IntegerWidth() {
    return WideScreen() ? 849.0f : 640.0f;
}
// The pass width.
inline float ScreenWidth() {
    return WideScreen() ? 854.0f : 640.0f;
}

// Co-operative karaoke: the event's game type has the karaoke and co-op bits.
inline bool CoopKaraoke() {
    const uint32_t type = HudGame().GameType();
    return (type & 2u) != 0 && (type & 4u) != 0;
}

// The colour of a singer (0 first player, 1 second, 2 both) from its set;
// anyone else is opaque white.
inline tARGB SingerColour(uint32_t singer, const tARGB& first, const tARGB& second,
                          const tARGB& both) {
    switch (singer) {
        case 0:
            return first;
        case 1:
            return second;
        case 2:
            return both;
        default:
            return tARGB(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

// A quad over a rectangle with the whole texture, in class 3 at `key`.
inline void Rectangle(int texture, float x0, float y0, float x1, float y1, const tARGB& colour,
                      uint32_t key, unsigned flags = 0) {
    SortKey(key);
    const t2Vector rectangle[2] = {t2Vector(x0, y0), t2Vector(x1, y1)};
    const t2Vector whole[2] = {t2Vector(0.0f, 0.0f), t2Vector(1.0f, 1.0f)};
    cHUDElement::RenderTexture(texture, rectangle, whole, colour, flags);
}

}  // namespace hudkaraoke
