#pragma once

// Rewrites MPEG-1 Layer III frames made without the bit reservoir as the
// engine's self-contained granules, and lays those out as "JL31" rows,
// "L32P"/"L32S" blocks or "JL30" frames.

#include <cstdint>
#include <string>
#include <vector>

namespace l3repack {

using Bytes = std::vector<uint8_t>;

// Granules of one channel pair, in stream order; each is header byte,
// granule index, side information and main data, padded to a byte.
struct PairGranules {
    int channels = 0;
    int sampleRate = 0;
    std::vector<Bytes> granules;
};

// Splits frames into granules (scalefactor selection carried into granule
// 1). False with `error` set for a frame that is not MPEG-1 Layer III or
// that borrows main data from an earlier frame.
bool SplitGranules(const Bytes& frames, PairGranules* out, std::string* error);

// A granule that decodes as silence, for padding the end of a stream.
Bytes SilentGranule(int channels, int rateIndex);

// Rows needed so that the decoded rows cover `samples` output samples
// after the decoder's latency.
int RowsFor(uint32_t samples);

struct BlockStream {
    Bytes data;
    std::vector<int16_t> seek;  // per row ("JL31") or per ten rows (the others)
};

// Rows 0 to rows - 1 of every pair, pair 0 first in each row; pairs short of
// rows are padded with silent granules.
BlockStream BuildJl31(const std::vector<PairGranules>& pairs, int rows);
// The same rows as short-header JxLayer32 blocks.
BlockStream BuildL32(const std::vector<PairGranules>& pairs, int rows);
// Version-0 frames of two granules per pair.
Bytes BuildJl30(const std::vector<PairGranules>& pairs, int rows);

}  // namespace l3repack
