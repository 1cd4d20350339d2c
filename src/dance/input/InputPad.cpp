/*
 * Derives held, pressed, released and repeat flags from raw pad values, using counters that each
 * record carries from one call to the next, so delays are measured in calls.
 */
#include "dance/input/InputPad.h"

#include <cstring>

void cInputPad::update(int32_t n, const float* values) {
    // A device never delivers more than the records hold; anything beyond
    // them is not kept.
    if (n > kNumButtons) {
        n = kNumButtons;
    }
    if (n < 0 || values == nullptr) {
        n = 0;
    }
    // Records beyond the previous count restart from zero, so a value that comes back carries no
    // stale held flag or counter.
    if (mCount < n) {
        std::memset(&mButtons[mCount], 0, sizeof(tButton) * static_cast<size_t>(n - mCount));
    }
    mCount = n;
    for (int32_t i = 0; i < n; ++i) {
        tButton& button = mButtons[i];
        button.value = values[i];
        // A fresh record has settleCount 0, so its first three updates only store the value and
        // the fourth can set pressed.
        if (button.settleCount < kSettleUpdates) {
            button.pressed = 0;
            button.released = 0;
            button.settleCount += 1;
        } else {
            const uint8_t down = values[i] > 0.0f ? 1 : 0;
            if (down == button.held) {
                button.pressed = 0;
                button.released = 0;
            } else {
                button.held = down;
                button.pressed = down;
                button.released = down ? 0 : 1;
                button.settleCount = 0;
            }
        }
        // With the press on update 0, repeat is 1 on updates 0, 24, 36, 48 and so on until held
        // drops.
        if (button.held != 0) {
            if (button.repeatCountdown == 0) {
                button.repeat = 1;
                button.repeatCountdown = kFirstRepeatDelay;
            } else {
                button.repeatCountdown -= 1;
                if (button.repeatCountdown <= 0) {
                    button.repeat = 1;
                    button.repeatCountdown = kRepeatInterval;
                } else {
                    button.repeat = 0;
                }
            }
        } else {
            button.repeat = 0;
            button.repeatCountdown = 0;
        }
    }
}
