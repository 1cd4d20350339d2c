#pragma once

// The remote device's own recognisers, each a small ring over the samples it
// has seen: swing strength per controller, the pose and action tests over a
// history of remote accelerations, and the smoothed tilt values.

#include <cstdint>

#include "rvl/kpad.h"

namespace wiipad {

// Swing detection of one controller (remote or nunchuk).
struct tSwingDetector {
    float x[2] = {};
    float y[2] = {};
    float z[2] = {};
    int32_t writeIndex = 0;
    int32_t state = 0;  // 0 idle, 1 left, 2 right, 3 up, 4 down
    int32_t counter = 0;

    // One frame's acceleration; writes the horizontal and vertical strength.
    void update(const KPADVec3& acc, float* horizontal, float* vertical);
};

// The "double swing": both controllers swinging together set both to the
// remote's direction with unit strengths, once until both are idle again.
struct tDoubleSwing {
    bool armed = true;

    void update(tSwingDetector& remote, tSwingDetector& nunchuk, float* values);
};

// The pose and action tests over the last 100 remote accelerations.
class cSequenceHistory {
public:
    static constexpr int32_t kCapacity = 100;

    void clear();
    void add(const KPADVec3& acc);
    int32_t stored() const { return mStored; }
    // Values 68-73 into `values` (indices as in the frame).
    void writeTests(float* values) const;

    struct tWindow {
        bool valid = false;
        float mx = 0, my = 0, mz = 0;
        float dx = 0, dy = 0, dz = 0;
    };
    // Samples aged `age` to age + count - 1 (age 0 the newest), cut to what
    // is stored.
    tWindow window(int32_t age, int32_t count) const;

private:
    const KPADVec3& aged(int32_t age) const;

    KPADVec3 mSamples[kCapacity] = {};
    int32_t mWriteIndex = 0;
    int32_t mStored = 0;
};

// The four smoothed tilt values (74-77).
class cTiltRings {
public:
    static constexpr int32_t kLength = 8;

    void clear();
    // From values 18-21 of this frame and the acceleration's y.
    void update(float* values, float accY);

private:
    float mRings[4][kLength] = {};
    int32_t mIndex = 0;
};

}  // namespace wiipad
