#pragma once

// A plain YIN pitch estimator: the reference the game's analyser is measured
// against in the accuracy table and beside in the benchmark.

#include <cmath>
#include <cstdint>
#include <vector>

namespace mictest {

// The fundamental (Hz) of `window` samples ending at `end`, or 0 when no
// period below the threshold is found. Periods from rate/maxHz to rate/minHz.
inline double YinPitch(const int16_t* samples, size_t end, size_t window, double rate,
                       double minHz = 90.0, double maxHz = 1200.0, double threshold = 0.12) {
    const size_t maxTau = static_cast<size_t>(rate / minHz);
    const size_t minTau = static_cast<size_t>(rate / maxHz);
    if (end < window + maxTau + 1) {
        return 0.0;
    }
    const int16_t* x = samples + (end - window - maxTau - 1);
    std::vector<double> diff(maxTau + 2, 0.0);
    for (size_t tau = 1; tau <= maxTau + 1; ++tau) {
        double sum = 0.0;
        for (size_t i = 0; i < window; ++i) {
            const double d = static_cast<double>(x[i]) - static_cast<double>(x[i + tau]);
            sum += d * d;
        }
        diff[tau] = sum;
    }
    // Cumulative mean normalised difference.
    std::vector<double> cmnd(maxTau + 2, 1.0);
    double running = 0.0;
    for (size_t tau = 1; tau <= maxTau + 1; ++tau) {
        running += diff[tau];
        cmnd[tau] = running > 0.0 ? diff[tau] * static_cast<double>(tau) / running : 1.0;
    }
    size_t best = 0;
    for (size_t tau = minTau < 2 ? 2 : minTau; tau <= maxTau; ++tau) {
        if (cmnd[tau] < threshold) {
            while (tau + 1 <= maxTau && cmnd[tau + 1] < cmnd[tau]) {
                ++tau;
            }
            best = tau;
            break;
        }
    }
    if (best == 0) {
        return 0.0;
    }
    // Parabolic refinement between the neighbours.
    const double a = cmnd[best - 1];
    const double b = cmnd[best];
    const double c = cmnd[best + 1];
    const double denominator = a - 2.0 * b + c;
    const double shift = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
    return rate / (static_cast<double>(best) + shift);
}

inline double HzToMidi(double hz) {
    return 69.0 + 12.0 * std::log2(hz / 440.0);
}

}  // namespace mictest
