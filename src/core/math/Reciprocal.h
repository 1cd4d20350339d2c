#pragma once

// The console divides a vector by a scalar by multiplying with its single-precision reciprocal
// estimate, good to about one part in 4,096. We multiply by the correctly rounded reciprocal
// instead: the results stay within the estimate's accuracy, no caller depends on the last bits,
// and an exact reciprocal is the same on every host, which keeps frames reproducible and the
// tests independent of a hardware lookup table. The operations still multiply by a reciprocal
// rather than divide each component, so 1/0 gives infinities and 0·inf gives NaN as before.
inline float vkRecipEstimate(float divisor) {
    return 1.0f / divisor;
}
