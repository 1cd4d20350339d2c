// The fog weights of a frame's spans (FogWeights, the weights' ranges kept
// by the thread from span to span) against, as the peer, the form before
// (ranges kept only within a span), on a fogged floor in perspective at
// 640 × 480 seen at an angle, in spans of 32 pixels: with one fog setting
// over every frame, and with a new setting every frame (nothing kept from
// the frame before). `ratio` is ours over the peer's time, in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "gx/pixel_engine.h"

namespace {

// The form before: the depths of one weight kept as one range, within a span.
class SpanFogWeights {
public:
    explicit SpanFogWeights(const gx::PixelState& state) : state_(state) {}
    uint32_t operator()(uint32_t z) {
        if (z >= low_ && z <= high_) {
            return amount_;
        }
        int side = 0;
        const uint32_t amount = gx::FogAmount(state_, z, side);
        if (side != 0 && side == side_ && amount == amount_) {
            low_ = std::min(low_, z);
            high_ = std::max(high_, z);
        } else {
            low_ = z;
            high_ = z;
            amount_ = amount;
            side_ = side;
        }
        return amount;
    }

private:
    const gx::PixelState& state_;
    uint32_t low_ = 1, high_ = 0, amount_ = 0;
    int side_ = 0;
};

// Exponential-squared fog from 3 to 60 with a near plane at 0.5 and a far
// one at 100 (screen depth to eye depth: a / (b - screen), in units of the
// fog's range).
gx::PixelState FogState(float nudge) {
    constexpr float kNear = 0.5f, kFar = 100.0f, kStart = 3.0f, kEnd = 60.0f;
    gx::PixelState s;
    s.fogType = 5;
    s.fogA = kNear * kFar / (kFar - kNear) / (kEnd - kStart);
    s.fogB = kFar / (kFar - kNear);
    s.fogC = kStart / (kEnd - kStart) + nudge;
    s.fogColour = gx::Rgba{170, 186, 204, 255};
    return s;
}

// The screen depths of the floor's pixels, row by row: eye depth grows
// towards the horizon and, the floor seen at an angle, along each row
// (1 / depth linear across the row).
std::vector<uint32_t> FloorDepths() {
    constexpr float kNear = 0.5f, kFar = 100.0f;
    std::vector<uint32_t> depths;
    depths.reserve(640 * 480);
    for (int y = 0; y < 480; ++y) {
        const float left = 1.0f + 400.0f / (static_cast<float>(y) + 4.0f);
        const float right = left * 0.45f + 0.6f;
        for (int x = 0; x < 640; ++x) {
            const float t = static_cast<float>(x) / 639.0f;
            const float eye = 1.0f / ((1.0f - t) / left + t / right);
            const float screen = kFar / (kFar - kNear) * (1.0f - kNear / eye);
            depths.push_back(static_cast<uint32_t>(std::clamp(screen, 0.0f, 1.0f) * 16777215.0f));
        }
    }
    return depths;
}

template <class Weights>
uint64_t FogFrame(const gx::PixelState& state, const std::vector<uint32_t>& depths) {
    uint64_t sum = 0;
    for (size_t span = 0; span < depths.size(); span += 32) {
        Weights weights(state);
        for (size_t i = span; i < span + 32; ++i) {
            sum += weights(depths[i]);
        }
    }
    return sum;
}

void BM_FogWeights(benchmark::State& state) {
    const bool newSetting = state.range(0) != 0;
    const std::vector<uint32_t> depths = FloorDepths();
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    uint64_t sum = 0, check = 0;
    int frame = 0;
    for (auto _ : state) {
        const gx::PixelState fog =
            FogState(newSetting ? 1e-6f * static_cast<float>(++frame) : 0.0f);
        const auto start = Clock::now();
        sum += FogFrame<gx::FogWeights>(fog, depths);
        const auto middle = Clock::now();
        check += FogFrame<SpanFogWeights>(fog, depths);
        theirs += Clock::now() - middle;
        ours += middle - start;
    }
    if (sum != check) {
        state.SkipWithError("the two forms differ");
        return;
    }
    state.counters["ratio"] =
        std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * depths.size()));
}
BENCHMARK(BM_FogWeights)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
