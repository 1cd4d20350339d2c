// The UI's frames with the live 3D dancer come from the UI host as the game
// runs it, on the demo disc (vex shot): the dressing room with the
// profile's Kit, and the in-game overlay's dance-round head-up display with
// the trainer dancing in her panel, each with the dancer and without her
// (the same movie with no character to show: the dressing room still
// loading, the trainer's panel empty), anti-aliased off, on the host's
// default raster threads. Reports the median frame (`frame_ms`, from the
// frame's start to its last pixel, after the first frames, which load)
// and its share of the 16.7 ms a frame has at 60 frames per second.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "host/video.h"
#include "vex_shot.h"

namespace {

// The UI frames: frames timed per run, the first ones (the movie's and the
// model's loading) left out.
constexpr int kUiFrames = 90;
constexpr int kUiWarmUpFrames = 30;

// The dance round's head-up display as the HUD calls the overlay's element
// clips once the movie has loaded (its second frame): the player's face, the
// crowd meter, the count-down, the current move's icon and the trainer's
// panel, left of the stage.
std::vector<std::string> DanceRoundHudCalls() {
    std::vector<std::string> calls{"ROZEVE.initHUD(HudDance)@2", "ROZEVE.displayHUD()@2"};
    for (const char* call :
         {"mcAvatar0.display()@2", "mcAvatar0.loadAvatar(2)@2", "CrowdMeter.display()@2",
          "CrowdMeter.update(70)@3", "EndCountDown.display()@2", "EndCountDown.update(:24,0)@3",
          "CurrentMoveIcon0.display()@2", "CurrentMoveIcon0.show()@2",
          "CurrentMoveIcon0.setMoveType(Groovy3)@2", "RezivIdude0.changePosition(24,210)@2",
          "RezivIdude0.display()@2"}) {
        calls.push_back(std::string("ROZEVE.elements.") + call);
    }
    return calls;
}

void UiFrame(benchmark::State& state) {
    const bool trainer = state.range(0) != 0;
    const bool dancer = state.range(1) != 0;
    static const gameflow_test::DemoDisc disc;
    if (!disc.Built()) {
        state.SkipWithError("the demo disc was not built");
        return;
    }
    vextool::VexShotOptions options;
    options.disc = disc.Path();
    options.frames = kUiFrames;
    if (trainer) {
        options.movie = "mainoverlay";
        options.overlay = true;
        options.calls = DanceRoundHudCalls();
        options.model = dancer ? -1 : -2;
    } else {
        options.movie = "screens/S04_DressingRoom/S04_DressingRoom";
        options.model = dancer ? 0 : -2;
    }
    std::vector<double> frames;
    options.frameSeconds = &frames;
    std::vector<double> timed;
    for (auto _ : state) {
        frames.clear();
        host::video::Picture picture;
        std::string error;
        if (!vextool::ShootVexMovie(options, picture, &error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        double seconds = 0;
        for (size_t i = kUiWarmUpFrames; i < frames.size(); ++i) {
            seconds += frames[i];
            timed.push_back(frames[i]);
        }
        state.SetIterationTime(seconds);
    }
    if (timed.empty()) {
        return;
    }
    std::sort(timed.begin(), timed.end());
    const double median = 1000.0 * timed[timed.size() / 2];
    state.counters["frame_ms"] = median;
    state.counters["share_of_16_7ms"] = median / (1000.0 / 60.0);
}
// Arguments: the trainer's HUD (1) or the dressing room (0); with the 3D
// dancer (1) or without (0).
BENCHMARK(UiFrame)->ArgsProduct({{0, 1}, {0, 1}})->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
