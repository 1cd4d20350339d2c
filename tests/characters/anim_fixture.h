#pragma once

// Animation-bank fixtures built with the bank writer: single channels of
// each encoding for the decoder tests, and whole skeleton clips with every
// encoding for the cache tests and the sampling benchmark.

#include <cstdint>
#include <vector>

#include "adf_writer.h"

namespace animfixture {

// A channel of `group` at `outputIndex` in a chunk of `frames` frames, its
// constants and samples made from `seed` (packed-float exact, so the
// decoder's results can be compared exactly).
adfgen::Channel MakeChannel(int group, int outputIndex, int frames, uint32_t seed);

// A clip of `parts` parts, part p of class p % 4 with channelsPerClass[class]
// channels (groups 0-9 in turn, output indices 0 ...), each part split into
// as many chunks as `frames` needs at `framesPerChunk`.
adfgen::Clip SkeletonClip(uint32_t nameHash, int parts, const int channelsPerClass[4], int frames,
                          int framesPerChunk, uint32_t seed);

// The bank's bytes, or none when the writer refuses the bank.
std::vector<uint8_t> BankBytes(const adfgen::Bank& bank);

}  // namespace animfixture
