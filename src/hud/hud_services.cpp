#include "hud/hud_services.h"

#include <cstdio>

#include "ui/frontend/Localization.h"

namespace {

// The HUD movie is played by the UI runtime; until a runtime is bound the
// calls go nowhere, as calls on a movie without that clip would.
class cNoHudMovie final : public iHudMovie {
public:
    void VexCallFunction(const char*, const char*, int, const char* const*) override {}
};

cNoHudMovie gNoMovie;
cHudIdleGame gIdleGame;
iHudGraphics* gGraphics = nullptr;
iHudMovie* gMovie = nullptr;
iHudGame* gGame = nullptr;

}  // namespace

cVKString cHudIdleGame::GetLocalTime(int32_t seconds) {
    if (cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton) {
        return localization->GetLocalTime(seconds, kTimeMinutesSeconds);
    }
    // Without the language tables the count shows as a plain number.
    cVKString text;
    text.printf("%d", seconds);
    return text;
}

iHudGraphics& HudGraphics() {
    return gGraphics != nullptr ? *gGraphics : HudGraphicsOverRenderer();
}

iHudMovie& HudMovie() {
    return gMovie != nullptr ? *gMovie : gNoMovie;
}

iHudGame& HudGame() {
    return gGame != nullptr ? *gGame : gIdleGame;
}

void SetHudGraphics(iHudGraphics* graphics) {
    gGraphics = graphics;
}

void SetHudMovie(iHudMovie* movie) {
    gMovie = movie;
}

void SetHudGame(iHudGame* game) {
    gGame = game;
}
