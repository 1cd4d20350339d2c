#pragma once

// Helpers of the Layer III tests and benchmarks: synthetic test signals,
// frames made with the encoder library, decoding through the engine's codecs
// and through the independent reference decoder, and signal-to-noise ratios.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/System.h"
#include "lame_encoder.h"

namespace layer3test {

namespace ac = qz::audio::core;
using Planar = std::vector<std::vector<float>>;

enum class Signal { kTones, kSweep, kNoise, kClicks };

// Interleaved 16-bit test signal: `channels` channels of `samples` each.
std::vector<int16_t> MakeSignal(Signal signal, int channels, int samples, int rate);

// Encodes a signal; fails the running test on an encoder error.
std::vector<uint8_t> Encode(const std::vector<int16_t>& interleaved,
                            const l3repack::EncodeOptions& options);

// Decodes standard frames with the reference decoder: float output at +-1.0
// full scale, no gapless trimming, no resampling, equaliser off.
Planar DecodeReference(const std::vector<uint8_t>& frames, int channels);

// Runs `body` with a System on a test machine.
void WithSystem(const std::function<void(ac::System*)>& body);

// A decoder of `desc` for `channels`; registers the codec first.
ac::Decoder* MakeDecoder(ac::System* system, ac::DecoderDesc* desc, unsigned channels,
                         unsigned slots = 8);

// Calls the codec's decode event once, as the framework does, into
// `storage` (`blockLength` samples per channel); the samples it produced.
int DecodeOnce(ac::Decoder* decoder, std::vector<float>& storage, unsigned channels,
               unsigned blockLength);

// Feeds one request and pulls `samples` per channel through Decode.
Planar Pull(ac::Decoder* decoder, unsigned channels, int samples);

// The whole of `data` as one reset request of `endSample` samples, decoded
// by `desc`.
Planar DecodeWith(ac::System* system, ac::DecoderDesc* desc, const std::vector<uint8_t>& data,
                  unsigned channels, int endSample, int startSample = 0,
                  const void* seekTable = nullptr);

// 10 log10(signal energy / error energy) over the common length, after
// skipping `skip` samples of both.
double SnrDb(const std::vector<float>& reference, const std::vector<float>& test, size_t skip = 0);

}  // namespace layer3test
