#pragma once

// Finding a burst's echo in a recorded output: the correlation of a window
// with the same window some lag later, and the lag where it peaks.

#include <cstddef>
#include <vector>

namespace singertest {

// Sum of out[start + i] × out[start + lag + i] over `length` samples.
template <class Sample>
double Correlate(const std::vector<Sample>& out, size_t start, size_t length, size_t lag) {
    double sum = 0.0;
    for (size_t i = 0; i < length; ++i) {
        sum += static_cast<double>(out[start + i]) * static_cast<double>(out[start + lag + i]);
    }
    return sum;
}

// The lag in [low, high] with the greatest correlation (the first on ties).
template <class Sample>
size_t BestLag(const std::vector<Sample>& out, size_t start, size_t length, size_t low,
               size_t high) {
    size_t best = low;
    double bestValue = Correlate(out, start, length, low);
    for (size_t lag = low + 1; lag <= high; ++lag) {
        const double value = Correlate(out, start, length, lag);
        if (value > bestValue) {
            bestValue = value;
            best = lag;
        }
    }
    return best;
}

}  // namespace singertest
