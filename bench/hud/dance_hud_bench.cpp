// A two-dancer dance HUD frame at 640 × 448 on one raster thread: both
// dancers' feedback words, flourish panels, sequence gauges and beat balls,
// one combo guide and the player names, queued by the HUD and drawn by
// DrawFrame. The choreography editor's frame instead: both dancers' meters
// with their percentages, each dancer's hint word and the hint's flash over
// the upcoming-move icon, and the player names. Each has as its peer the
// bare frame (DrawFrame with nothing queued) on the same machine, measured
// in alternation; reported as milliseconds a frame, the HUD frame's share
// of the 16.7 ms a frame has, and the ratio of the HUD frame to the bare
// one.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "dance/moves/SwingMove.h"
#include "gx/raster_workers.h"
#include "host/machine.h"
#include "hud/FontFx.h"
#include "hud/HUDElement_ComboElements.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/MovingHud.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_services.h"
#include "hud_bench_frame.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/vi.h"
#include "support/font_fixture.h"

namespace {

// Two dancers side by side at three quarters of full size, with moves.
class cBenchDance final : public cHudNoDance {
public:
    int32_t ActiveDancerCount() override { return 2; }
    void DancerScreenBox(int32_t dancer, t2Vector& minimum, t2Vector& maximum) override {
        const float x = dancer == 0 ? 200.0f : 440.0f;
        minimum = t2Vector(x - 120.0f, 60.0f);
        maximum = t2Vector(x + 120.0f, 420.0f);
    }
    t2Vector DancerScreenCentre(int32_t dancer) override {
        return t2Vector(dancer == 0 ? 200.0f : 440.0f, 240.0f);
    }
    bool HasMoves(int32_t) override { return true; }
    bool StageHasTwoDancers() override { return true; }
};

// A song 20 s in, with two named dancers; a dance, or an edit in the
// choreography editor.
class cBenchGame final : public cHudIdleGame {
public:
    explicit cBenchGame(uint32_t gameType) : mGameType(gameType) {}
    uint32_t GameType() override { return mGameType; }
    bool HasCurrentEvent() override { return true; }
    bool GetHumanDancer(int32_t index, tHudDancer& out) override {
        out = tHudDancer{nullptr, 1, u"Ana"};
        return index == 0;
    }
    bool GetComputerDancer(int32_t index, tHudDancer& out) override {
        out = tHudDancer{nullptr, 2, u"Rio"};
        return index == 0;
    }
    bool IsSongPlaying() override { return true; }
    float GetSongTime() override { return 20.0f; }
    int32_t GetNumBeats() override { return 480; }
    float BeatNumberToMs(int32_t beat) override { return 500.0f * static_cast<float>(beat); }

private:
    uint32_t mGameType;
};

// A combo guide with a current and an upcoming move, the circle and five
// badges, as one halfway through its combo shows.
void StageCombo(cHUDMan& hud) {
    auto* combo = static_cast<cHUDElement_ComboElements*>(hud.mPlayerHUD[0]->GetElement(HUD_COMBO));
    if (combo == nullptr) {
        return;
    }
    combo->ShowCurrentMove(SwingMove(3));
    combo->ShowUpcomingMove(SwingMove(4));
    combo->ShowCircle(cHUDElement_ComboElements::kCircleGood);
    combo->TriggerUpcomingMovePie();
    for (int i = 0; i < 5; ++i) {
        combo->ShowBadge(i, i < 2 ? cHUDElement_ComboElements::kBadgeGood
                                  : cHUDElement_ComboElements::kBadgePending);
        combo->ShowBadgeCircle(6 + i, cHUDElement_ComboElements::kCirclePie);
        combo->mElements[i].position = t2Vector(160.0f + 20.0f * static_cast<float>(i), 280.0f);
        combo->mElements[6 + i].position = t2Vector(166.0f + 20.0f * static_cast<float>(i), 280.0f);
    }
}

// The dance frame's elements.
void StageDance(cHUDMan& hud, cMsgBus& bus) {
    hud.DisplayElement(-1, HUD_PLAYERNAMES, tUniVar32(0), tUniVar32(0));
    hud.DisplayElement(-1, HUD_FLOURISH, tUniVar32(0), tUniVar32(0));
    hud.DisplayElement(-1, HUD_METRONOME, tUniVar32(0), tUniVar32(500));
    for (int dancer = 0; dancer < 2; ++dancer) {
        hud.DisplayElement(dancer, HUD_DANCEFEEDBACK, tUniVar32(2), tUniVar32(8 + dancer));
        hud.DisplayElement(dancer, HUD_SEQUENCECHARGER, tUniVar32(dancer), tUniVar32(3));
        ChargeMsg charge;
        charge.mDancer = dancer;
        charge.SetAmount(0.6f);
        charge.mNumFullSections = 1;
        charge.mNumChargeableSections = 3;
        charge.mNumSectionsTotal = 4;
        bus.WriteMsg(charge);
        FlourishStatusMsg status;
        status.mDancer = dancer;
        status.mGaugeLevel = 1.5f;
        status.mStarLevel = 1;
        bus.WriteMsg(status);
    }
    hud.DisplayElement(0, HUD_COMBO, tUniVar32(3), tUniVar32(0));
    bus.Update();
    hud.Update();
    StageCombo(hud);
}

// The editor's frame: the meters (the first dancer's good, the second's
// lagging), the first dancer told to change groovies, the second to finish
// a combo, each hint's word shown and flashed over the upcoming-move icon.
void StageEdition(cHUDMan& hud, cMsgBus& bus) {
    hud.DisplayElement(-1, HUD_PLAYERNAMES, tUniVar32(0), tUniVar32(0));
    hud.DisplayElement(-1, HUD_DANCEMETERS, tUniVar32(0), tUniVar32(0));
    for (int dancer = 0; dancer < 2; ++dancer) {
        hud.DisplayElement(dancer, HUD_DANCEFEEDBACK, tUniVar32(2), tUniVar32(8 + dancer));
        DanceMetersMsg meters;
        meters.mDancer = dancer;
        meters.mPerformanceRatio = dancer == 0 ? 0.82f : 0.35f;
        meters.mLowAtHalfTime = dancer == 0 ? 0 : 1;
        meters.mGroovyMeter = dancer == 0 ? 2 : 0;
        meters.mSequenceMeter = dancer == 0 ? 0 : 2;
        bus.WriteMsg(meters);
    }
    bus.Update();
    hud.Update();
    // The words grow in and the meters' needles settle over a few updates.
    for (int update = 0; update < 10; ++update) {
        bus.Update();
        hud.Update();
    }
}

void HudFrame(benchmark::State& state, const char* name, uint32_t gameType,
              void (*stage)(cHUDMan&, cMsgBus&)) {
    std::string error;
    const std::vector<uint8_t> hudBig = hudbench::PackHudArchive(&error);
    if (hudBig.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    support::FontFixture font;
    font.AddRun(32, 126, 6, 10, 8);
    const std::vector<uint8_t> fontImage = font.Image();

    gx::SetRasterThreads(1);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double hudSeconds = 0;
    double bareSeconds = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        cMsgBus bus;
        bus.Init();
        cMsgBus::ms_instance = &bus;
        cBenchDance dance;
        cBenchGame game(gameType);
        SetHudDance(&dance);
        SetHudGame(&game);
        cMovingHud::sampleDancers();

        auto* hud = new cHUDMan(2);
        hud->LoadTexturesFromImage(hudBig.data(), static_cast<uint32_t>(hudBig.size()));
        for (cFontFx** slot : {&cHUDMan::mFontVandelText, &cHUDMan::mFontVandelHud}) {
            *slot = new cFontFx("font", reinterpret_cast<const char*>(fontImage.data()),
                                static_cast<int>(fontImage.size()), 0);
            (*slot)->calcFixedWidth();
        }
        hud->EnableAllElements(-1);
        stage(*hud, bus);
        for (int frame = 0; frame < 30; ++frame) {
            hudbench::FrameSeconds(*man, hud);
        }
        for (auto _ : state) {
            hudSeconds += hudbench::FrameSeconds(*man, hud);
            bareSeconds += hudbench::FrameSeconds(*man, nullptr);
        }
        delete hud;
        for (cFontFx** slot : {&cHUDMan::mFontVandelText, &cHUDMan::mFontVandelHud}) {
            delete *slot;
            *slot = nullptr;
        }
        SetHudGame(nullptr);
        SetHudDance(nullptr);
        cMsgBus::ms_instance = nullptr;
        return 0;
    });
    gx::SetRasterThreads(0);
    hudbench::ReportFrames(state, name, hudSeconds, bareSeconds);
}

void DanceHudFrame(benchmark::State& state) {
    // A dance has no game type bits the HUD looks at.
    HudFrame(state, "dance", 0, &StageDance);
}
BENCHMARK(DanceHudFrame)->Unit(benchmark::kMillisecond);

void EditionHudFrame(benchmark::State& state) {
    // A two-dancer edit's type (69), with the edition bit.
    HudFrame(state, "edition", 69, &StageEdition);
}
BENCHMARK(EditionHudFrame)->Unit(benchmark::kMillisecond);

}  // namespace
