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

// A game with no event running: no players, no song, a healthy battery.
class cIdleHudGame final : public iHudGame {
public:
    bool HasCurrentEvent() override { return false; }
    int32_t HumanPlayerCount() override { return 0; }
    int32_t ControllerIndex(int32_t) override { return -1; }
    uint32_t GameType() override { return 0; }
    int32_t PadButtonCount(int32_t) override { return 0; }
    bool PadButtonHeld(int32_t, int32_t) override { return false; }
    bool GetHumanDancer(int32_t, tHudDancer&) override { return false; }
    bool GetComputerDancer(int32_t, tHudDancer&) override { return false; }
    bool IsBatteryLow(int32_t) override { return false; }
    float GetMicVolume() override { return mVolume; }
    void SetMicVolume(float volume) override { mVolume = volume; }
    void SetOptionsMicVolume(float) override {}
    bool IsSongPlaying() override { return false; }
    float GetSongTime() override { return 0.0f; }
    float GetSongLength() override { return 0.0f; }
    int32_t GetNumBeats() override { return 0; }
    float BeatNumberToMs(int32_t) override { return 0.0f; }
    uint32_t LastSequenceBeatsMs() override { return 0; }
    cVKString GetLocalTime(int32_t seconds) override {
        if (cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton) {
            return localization->GetLocalTime(seconds, kTimeMinutesSeconds);
        }
        // Without the language tables the count shows as a plain number.
        cVKString text;
        text.printf("%d", seconds);
        return text;
    }

private:
    float mVolume = 0.0f;
};

cNoHudMovie gNoMovie;
cIdleHudGame gIdleGame;
iHudGraphics* gGraphics = nullptr;
iHudMovie* gMovie = nullptr;
iHudGame* gGame = nullptr;

}  // namespace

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
