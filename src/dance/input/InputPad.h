#pragma once

// One player's latest raw pad values with per-value edge and repeat flags.
// The application feeds it once per game update from the pad cache's frame;
// every edge a state reads was worked out here.

#include <cstdint>

class cInputPad {
public:
    static constexpr int32_t kNumButtons = 96;
    // Updates after a change during which the held flag stays frozen.
    static constexpr int32_t kSettleUpdates = 3;
    static constexpr int32_t kFirstRepeatDelay = 24;
    static constexpr int32_t kRepeatInterval = 12;

    struct tButton {
        float value;
        uint8_t pressed;
        uint8_t released;
        uint8_t held;
        uint8_t repeat;
        int32_t repeatCountdown;
        int32_t settleCount;
    };

    // Takes this frame's `n` raw values (at most 96 are kept).
    void update(int32_t n, const float* values);

    int32_t mCount = 0;
    tButton mButtons[kNumButtons] = {};
};
