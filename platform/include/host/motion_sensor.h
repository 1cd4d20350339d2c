#pragma once

// A motion controller's accelerometer as the remote's: SDL reports m/s² in
// the controller's own axes (+x right, +y up, +z towards the player, gravity
// included, so a controller lying still reads +9.81 on y); the remote reads
// in g with +x to the left, +y down and +z forwards (still: 0, -1, 0). The
// same conversion serves the live window, the tools and the tests, so the
// gesture classifier sees one signal whichever way the readings come.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "rvl/kpad.h"
#include "rvl/os.h"

namespace host::input {

// Earth's standard gravity, the unit of the remote's accelerometer.
constexpr double kStandardGravity = 9.80665;

// One accelerometer reading at a virtual time, in SDL's units and axes.
struct SensorReading {
    OSTime time = 0;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// One reading in the remote's units and axes.
KPADVec3 RemoteAcceleration(float x, float y, float z);

// Linear interpolation of a reading stream onto the remote's sample points.
// Sample point k is at k * kTicksPerSample; it takes the stream's value at
// its own time minus `delay` (the live remote runs a little behind the
// readings, so that a point is only written once the readings around it have
// arrived). Before the first reading the first one holds, after the last the
// last one holds; readings out of time order count at the latest time seen,
// and of readings at one time the later one wins.
class SensorResampler {
public:
    explicit SensorResampler(OSTime delay = 0) : delay_(delay) {}

    void Add(const SensorReading& reading);
    bool Empty() const { return readings_.empty(); }
    // The newest sample point whose value no later reading can change: its
    // time minus the delay is at or before the newest reading (-1 with no
    // readings).
    int64_t LastSettledSample() const;
    // The value at sample point `sample` from the readings kept (the newest
    // kKeptReadings, more than a burst of SDL's events holds).
    KPADVec3 At(int64_t sample) const;
    OSTime Delay() const { return delay_; }
    // The time of the newest reading, as counted.
    OSTime LastTime() const { return readings_.empty() ? 0 : readings_.back().time; }

    static constexpr size_t kKeptReadings = 256;

private:
    struct Kept {
        OSTime time;
        KPADVec3 value;
    };
    OSTime delay_;
    std::deque<Kept> readings_;
};

// The remote's samples [firstSample, firstSample + count) from a whole
// stream, with no delay: what the live remote would give, delay aside.
std::vector<KPADVec3> ResampleReadings(const std::vector<SensorReading>& readings,
                                       int64_t firstSample, size_t count);

}  // namespace host::input
