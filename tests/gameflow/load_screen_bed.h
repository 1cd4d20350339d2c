#pragma once

// The load screens' bed in a run's mix: the screens that wait for A and B
// (the trial's A10, the show's B05, the editor's CS05) start the front
// end's persistent sound "LoadScreen", an open fifth on A (220 Hz and
// 330 Hz) that holds until the transition's go-ahead, where the game
// releases it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "support/host_wav.h"

namespace gameflow_test {

// The bed's two tones, the root first.
struct tBedTone {
    const char* name;
    double hz;
};
inline constexpr tBedTone kLoadScreenBedTones[] = {{"root", 220.0}, {"fifth", 330.0}};

// From 300 ms after the switch to the load screen (`screenMs`, its fade-in
// past) to the press of A and B (`goAheadMs`), the bed's root stands out of
// every 100 ms of the mix; from 100 ms after the press it is gone: the
// loudest of the next 100 ms windows over the following 200 ms lies 20 dB
// under the quietest while the screen waited (asked only of a bed that was
// heard).
inline void ExpectTheLoadScreenBed(const host_wav::Wav& wav, int64_t screenMs, int64_t goAheadMs) {
    constexpr double kRootHz = kLoadScreenBedTones[0].hz;
    constexpr int64_t kWindowMs = 100;
    constexpr double kHeardDb = -40.0;
    constexpr double kGoneDb = 20.0;
    ASSERT_GT(wav.rate, 0u);
    ASSERT_GT(goAheadMs, screenMs + 300 + kWindowMs) << "the screen waits too short a time";
    double quietest = 0.0;
    for (int64_t at = screenMs + 300; at + kWindowMs <= goAheadMs; at += kWindowMs) {
        const double level = host_wav::ToneLevelDb(wav, at, kWindowMs, kRootHz);
        quietest = std::min(quietest, level);
        EXPECT_GT(level, kHeardDb) << "the bed is not heard at " << at << " ms";
    }
    double after = -1000.0;
    for (int64_t at = goAheadMs + 100; at + kWindowMs <= goAheadMs + 300; at += kWindowMs / 2) {
        after = std::max(after, host_wav::ToneLevelDb(wav, at, kWindowMs, kRootHz));
    }
    std::printf(
        "load screen bed from %lld ms: at least %.1f dB at %.0f Hz until the go-ahead at "
        "%lld ms, at most %.1f dB after it\n",
        static_cast<long long>(screenMs), quietest, kRootHz, static_cast<long long>(goAheadMs),
        after);
    if (quietest > kHeardDb) {
        EXPECT_LT(after, quietest - kGoneDb)
            << "the bed goes on after the go-ahead at " << goAheadMs << " ms";
    }
}

}  // namespace gameflow_test
