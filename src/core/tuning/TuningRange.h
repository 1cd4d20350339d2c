#pragma once

// A tuned interval: two floats, the minimum then the maximum.
struct tTuningRange {
    float min;
    float max;

    constexpr tTuningRange(float minimum, float maximum) : min(minimum), max(maximum) {}
};
