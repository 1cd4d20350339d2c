#pragma once

// The independent reference decoder (the Debian libmpg123) for the Layer III
// tests and benchmarks only: standard frames to planar float at +-1.0 full
// scale, without gapless trimming, resampling or equaliser.

#include <cstdint>
#include <vector>

namespace layer3test {

using Planar = std::vector<std::vector<float>>;

// Empty channels when the decoder cannot start.
Planar DecodeWithReference(const std::vector<uint8_t>& frames, int channels);

}  // namespace layer3test
