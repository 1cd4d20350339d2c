#pragma once

#include <cstdint>

namespace Audio {

// How loud the singer is: the root mean square of the samples fed since the last
// CalculateRMS, scaled so that full scale is 1.0 in steps of 1/32,767.
class cRmsAnalyzer {
public:
    void Feed(const int16_t* samples, int n);
    // The level of everything fed since the last call; clears the sums.
    float CalculateRMS();

private:
    uint64_t mSumOfSquares = 0;
    int32_t mCount = 0;
};

}  // namespace Audio
