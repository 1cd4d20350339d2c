// A karaoke frame at 640 × 448 on one raster thread: the lane over a dense
// chart (about 120 visible tube segments and 40 lyrics), the pitch marker,
// page markers, the flourish glow and the sparks, queued by the HUD and
// drawn by DrawFrame. The sparks are as many as the fountain keeps alive
// at four frames a render (about 19 of the 50). Its peer is the bare frame (DrawFrame with nothing
// queued) on the same machine, measured in alternation; reported as
// milliseconds a frame, the lane frame's share of the 16.7 ms a frame has,
// and the ratio of the lane frame to the bare one.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/game/cSongInfo.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "gx/raster_workers.h"
#include "host/machine.h"
#include "hud/FontFx.h"
#include "hud/HUDElement_Karaoke.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_karaoke_services.h"
#include "hud_bench_frame.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "rvl/vi.h"
#include "support/chart_fixture.h"
#include "support/font_fixture.h"

namespace {

constexpr float kSongTime = 20.0f;

// A tube every 42 ms (start, point, end: two segments) with a lyric on two
// tube starts of every three.
support::ChartFixture DenseChart() {
    support::ChartFixture chart;
    const uint16_t la = chart.Lyric(u"la");
    const uint16_t dum = chart.Lyric(u"dum");
    for (int tube = 0; tube < 1000; ++tube) {
        const float at = 42.0f * static_cast<float>(tube);
        const auto note = static_cast<uint8_t>(60 + (tube * 5) % 13);
        const uint16_t lyric = tube % 3 == 1 ? uint16_t{65535} : (tube % 2 == 0 ? la : dum);
        chart.vertices.push_back({at, 1, note, lyric, static_cast<uint32_t>(tube % 3)});
        chart.vertices.push_back({at + 15.0f, 2, static_cast<uint8_t>(note + 1)});
        chart.vertices.push_back({at + 30.0f, 0, static_cast<uint8_t>(note + 1)});
        if (tube % 20 == 0) {
            chart.pages.push_back(at + 36.0f);
        }
    }
    return chart;
}

class cBenchKaraoke final : public iHudKaraoke {
public:
    float SongTime() override { return kSongTime; }
    Audio::cSongInfo* Chart() override { return chart; }
    float KaraokeTimeDisplayed() override { return 0.0f; }
    float MicrophoneRms() override { return 0.3f; }
    float PitchMatchLevel() override { return 0.5f; }
    float ChunkScore(int vertex) override { return static_cast<float>(vertex % 10) / 9.0f; }
    uint32_t FrameNumber() override { return frame += 4; }
    int EffectTexture(int) override { return effectTexture; }
    bool NextSequenceBeginMs(int32_t, int32_t, int32_t&) override { return false; }

    Audio::cSongInfo* chart = nullptr;
    uint32_t frame = 0;
    int effectTexture = -1;
};

void KaraokeLaneFrame(benchmark::State& state) {
    std::string error;
    const std::vector<uint8_t> hudBig = hudbench::PackHudArchive(&error);
    if (hudBig.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    support::FontFixture font;
    font.AddRun(32, 126, 6, 10, 8);
    const std::vector<uint8_t> fontImage = font.Image();
    const std::vector<uint8_t> chartImage = DenseChart().Image();

    gx::SetRasterThreads(1);
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    double laneSeconds = 0;
    double bareSeconds = 0;
    host::Run(config, [&] {
        cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
        cMsgBus bus;
        bus.Init();
        cMsgBus::ms_instance = &bus;
        FlourishStatusMsg fire;
        fire.mStarLevelIsTwoOrMore = 1;
        bus.WriteMsg(fire);
        bus.Update();

        Audio::cSongInfo chart;
        chart.LoadImage(chartImage.data(), chartImage.size());
        cBenchKaraoke karaoke;
        karaoke.chart = &chart;
        SetHudKaraoke(&karaoke);
        auto* hud = new cHUDMan(1);
        hud->LoadTexturesFromImage(hudBig.data(), static_cast<uint32_t>(hudBig.size()));
        cHUDMan::mFontVandelText =
            new cFontFx("text", reinterpret_cast<const char*>(fontImage.data()),
                        static_cast<int>(fontImage.size()), 0);
        cHUDMan::mFontVandelText->calcFixedWidth();
        karaoke.effectTexture = hud->TextureId(34);  // the tube circle stands in for the effects
        hud->EnableAllElements(-1);
        hud->DisplayElement(0, HUD_KARAOKE, tUniVar32(0), tUniVar32(1));
        // A few frames first: the glow ramps up and the sparks fill in.
        for (int frame = 0; frame < 90; ++frame) {
            hudbench::FrameSeconds(*man, hud);
        }
        for (auto _ : state) {
            laneSeconds += hudbench::FrameSeconds(*man, hud);
            bareSeconds += hudbench::FrameSeconds(*man, nullptr);
        }
        delete hud;
        SetHudKaraoke(nullptr);
        cMsgBus::ms_instance = nullptr;
        return 0;
    });
    gx::SetRasterThreads(0);
    hudbench::ReportFrames(state, "lane", laneSeconds, bareSeconds);
}
BENCHMARK(KaraokeLaneFrame)->Unit(benchmark::kMillisecond);

}  // namespace
