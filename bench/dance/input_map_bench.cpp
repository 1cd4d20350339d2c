// A dancer's brain asks about twenty input states per frame. This measures
// those queries through the demo disc's compiled input map (a fresh executor
// per query, as the game does) beside a hand-written C++ evaluation of the
// same expressions over the same pad, and reports how many times slower the
// map is ("vs_hand_written").

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/input/InputStates.h"
#include "dance/input/input_functions.h"
#include "dance/input/input_map_loader.h"
#include "host_input_files.h"

namespace {

using S = eInputStates;

constexpr S kDanceQueries[] = {
    S::MoveRight,
    S::MoveLeft,
    S::MoveUp,
    S::MoveDown,
    S::MenuButton,
    S::PracticeMenuButton,
    S::IdleMove,
    S::GroovyMove,
    S::GroovyPosition,
    S::GroovyVelocity,
    S::DisplacementForwards,
    S::DisplacementBackwards,
    S::DisplacementLeft,
    S::DisplacementRight,
    S::UsingDPADDisplacementMode,
    S::ChargeTrigger,
    S::ChargeAmount,
    S::FlourishTrigger,
    S::SequenceUp,
    S::SequenceDown,
    S::SequenceOut,
    S::SequenceSpin,
    S::SequenceJump,
    S::SequenceClap,
};
constexpr int kQueries = sizeof(kDanceQueries) / sizeof(kDanceQueries[0]);
constexpr int kFrames = 64;

// 64 frames of 86 raw values that press, hold and release buttons and move
// the gesture values around, the same every run.
const std::vector<std::vector<float>>& Frames() {
    static const std::vector<std::vector<float>> frames = [] {
        std::vector<std::vector<float>> all(kFrames, std::vector<float>(86, 0.0f));
        uint32_t seed = 12345;
        for (int f = 0; f < kFrames; ++f) {
            for (int i = 0; i < 86; ++i) {
                seed = seed * 1103515245u + 12345u;
                const int pick = static_cast<int>((seed >> 16) % 7);
                all[f][static_cast<size_t>(i)] = pick == 0 ? 0.0f : static_cast<float>(pick - 3);
            }
            all[f][66] = f % 5 == 0 ? 200.0f : (f % 7 == 0 ? 202.0f : -1.0f);
            all[f][17] = static_cast<float>(f % 9) * 0.25f - 0.5f;
        }
        return all;
    }();
    return frames;
}

std::unique_ptr<cInputMap> DemoMap() {
    const std::string path = std::string(ENCORE_CONTENT_DIR) + "/data/config/input1.cfg";
    inputmaptool::HostInputFiles files(path);
    return LoadInputMapFile(files, path.c_str(), {}).map;
}

// The same expressions as the demo map's dance and pause states.
struct HandWritten {
    const cInputPad& pad;
    float value(int i) const { return i < pad.mCount ? pad.mButtons[i].value : 0.0f; }
    float pressed(int i) const { return i < pad.mCount && pad.mButtons[i].pressed ? 1.0f : 0.0f; }
    static float truth(bool b) { return b ? 1.0f : 0.0f; }

    float query(S state) const {
        switch (state) {
            case S::MoveLeft:
                return value(9);
            case S::MoveRight:
                return value(10);
            case S::MoveDown:
                return value(11);
            case S::MoveUp:
                return value(12);
            case S::MenuButton:
                return pressed(8);
            case S::PracticeMenuButton:
                return pressed(6);
            case S::IdleMove:
                return value(62);
            case S::GroovyMove:
                return value(63);
            case S::GroovyPosition:
                return value(64);
            case S::GroovyVelocity:
                return value(65);
            case S::DisplacementForwards:
                return truth(pressed(12) != 0.0f || value(85) > 0.5f);
            case S::DisplacementBackwards:
                return truth(pressed(11) != 0.0f || value(85) < -0.5f);
            case S::DisplacementLeft:
                return truth(pressed(9) != 0.0f || value(84) < -0.5f);
            case S::DisplacementRight:
                return truth(pressed(10) != 0.0f || value(84) > 0.5f);
            case S::UsingDPADDisplacementMode:
                return truth(query(S::DisplacementForwards) != 0.0f ||
                             query(S::DisplacementBackwards) != 0.0f ||
                             query(S::DisplacementLeft) != 0.0f ||
                             query(S::DisplacementRight) != 0.0f);
            case S::ChargeTrigger:
                return truth(value(5) != 0.0f || value(66) == 200.0f);
            case S::ChargeAmount:
                return inputfn::min(inputfn::max(value(17), 0.0f), 1.0f);
            case S::FlourishTrigger:
                return truth(pressed(4) != 0.0f || value(66) == 202.0f);
            case S::SequenceUp:
                return value(68);
            case S::SequenceDown:
                return value(69);
            case S::SequenceOut:
                return value(70);
            case S::SequenceSpin:
                return value(71);
            case S::SequenceJump:
                return value(72);
            case S::SequenceClap:
                return value(73);
            default:
                return 0.0f;
        }
    }
};

float MapFrame(const cInput& input) {
    float sum = 0.0f;
    for (const S state : kDanceQueries) {
        sum += input.getValue(state);
    }
    return sum;
}

float HandFrame(const cInputPad& pad) {
    const HandWritten hand{pad};
    float sum = 0.0f;
    for (const S state : kDanceQueries) {
        sum += hand.query(state);
    }
    return sum;
}

// Seconds for `frames` frames of `work`, pads updated as in the game.
template <typename Work>
double Time(int frames, cInputPad& pad, Work work) {
    const auto start = std::chrono::steady_clock::now();
    float sink = 0.0f;
    for (int f = 0; f < frames; ++f) {
        pad.update(86, Frames()[static_cast<size_t>(f % kFrames)].data());
        sink += work();
    }
    benchmark::DoNotOptimize(sink);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void InputMapDanceQueries(benchmark::State& state) {
    const auto map = DemoMap();
    cInputPad pad;
    const cInput input(&pad, map.get());
    // The peer must compute the same values, or the comparison means nothing.
    for (int f = 0; f < kFrames * 2; ++f) {
        pad.update(86, Frames()[static_cast<size_t>(f % kFrames)].data());
        for (const S query : kDanceQueries) {
            const float a = input.getValue(query);
            const float b = HandWritten{pad}.query(query);
            if (!(a == b || (std::isnan(a) && std::isnan(b)))) {
                state.SkipWithError("the hand-written peer disagrees with the map");
                return;
            }
        }
    }
    int frame = 0;
    for (auto _ : state) {
        pad.update(86, Frames()[static_cast<size_t>(frame++ % kFrames)].data());
        benchmark::DoNotOptimize(MapFrame(input));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
    const int frames = 20000;
    const double mapTime = Time(frames, pad, [&] { return MapFrame(input); });
    const double handTime = Time(frames, pad, [&] { return HandFrame(pad); });
    state.counters["vs_hand_written"] = handTime > 0.0 ? mapTime / handTime : 0.0;
}
BENCHMARK(InputMapDanceQueries);

void HandWrittenDanceQueries(benchmark::State& state) {
    cInputPad pad;
    int frame = 0;
    for (auto _ : state) {
        pad.update(86, Frames()[static_cast<size_t>(frame++ % kFrames)].data());
        benchmark::DoNotOptimize(HandFrame(pad));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kQueries);
}
BENCHMARK(HandWrittenDanceQueries);

}  // namespace
