#pragma once

// Builds input scripts (docs/input-script.md) from a few high-level actions.
// Times are virtual-time ticks from the machine's boot; the helpers below
// turn frames, samples and milliseconds into ticks. Actions may be added in
// any order: the text comes out sorted by time, actions at the same time in
// the order they were added.

#include <cstdint>
#include <string>
#include <vector>

#include "host/input.h"
#include "rvl/kpad.h"
#include "rvl/os.h"

namespace inputgen {

constexpr OSTime Frames(int64_t frames) {
    return frames * (OS_TIMER_CLOCK / 60);
}
constexpr OSTime Samples(int64_t samples) {
    return samples * (OS_TIMER_CLOCK / KPAD_SAMPLES_PER_SECOND);
}
constexpr OSTime Milliseconds(int64_t ms) {
    return OSMillisecondsToTicks(ms);
}

enum class Axis : uint8_t { X, Y, Z };

class ScriptWriter {
public:
    void Comment(const std::string& text);

    // Connects a remote with an attachment (a WPAD_DEVICE_* type).
    void Connect(OSTime at, int32_t channel, uint32_t device = WPAD_DEVICE_REMOTE);
    void Disconnect(OSTime at, int32_t channel);
    void SetExtension(OSTime at, int32_t channel, uint32_t device);
    void SetBattery(OSTime at, int32_t channel, int32_t level);
    // Forces WPADProbe's answer from `at` on; 0 answers normally again.
    void ForceProbe(OSTime at, int32_t channel, int32_t result);

    // Presses buttons (WPAD_BUTTON_* bits) at `at` and releases them after
    // `duration`; presses of different buttons may overlap.
    void Press(OSTime at, int32_t channel, uint32_t buttons, OSTime duration);
    // Holds the remote still in a pose (its accelerometer reading) from `at`.
    void HoldPose(OSTime at, int32_t channel, KPADVec3 acc);
    void HoldNunchukPose(OSTime at, int32_t channel, KPADVec3 acc);
    void SetStick(OSTime at, int32_t channel, KPADVec2 stick);
    // Points at a screen position (validity 2) or stops pointing.
    void PointAt(OSTime at, int32_t channel, KPADVec2 pos);
    void StopPointing(OSTime at, int32_t channel);
    // Shakes the remote along an axis: the reading swings around `base` by
    // `amplitude` g as a sine of `hz`, one line per sample, for `duration`;
    // afterwards it holds `base` again.
    void Shake(OSTime at, int32_t channel, KPADVec3 base, Axis axis, float amplitude, float hz,
               OSTime duration);
    // Any state line of the format, for fields the helpers above do not cover.
    void State(OSTime at, int32_t channel, const std::string& fields);

    std::string Text() const;
    // Writes the text to a file; false when it cannot be written.
    bool Save(const std::string& path) const;

private:
    struct Line {
        OSTime time;
        uint64_t order;
        std::string text;  // the whole line, its time included (none for comments)
    };
    void Add(OSTime at, int32_t channel, const std::string& command);
    void AddEvent(OSTime at, int32_t channel, host::input::ScriptCommand command,
                  int32_t value = 0);
    void AddState(OSTime at, int32_t channel, const host::input::StateChange& state);

    std::vector<Line> lines_;
    uint64_t order_ = 0;
};

}  // namespace inputgen
