#pragma once

// The independent reference decoder (the Debian libmpg123) for the Layer III
// tests and benchmarks only: standard frames to planar float at +-1.0 full
// scale, without gapless trimming, resampling or equaliser.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace layer3test {

using Planar = std::vector<std::vector<float>>;

// Empty channels when the decoder cannot start.
Planar DecodeWithReference(const std::vector<uint8_t>& frames, int channels);

// The same, handing each decoded run of interleaved samples to `sink` as it
// comes (the benchmark's peer, which keeps nothing); false when the decoder
// cannot start.
bool DecodeWithReference(const std::vector<uint8_t>& frames, int channels,
                         const std::function<void(const float* interleaved, size_t count)>& sink);

}  // namespace layer3test
