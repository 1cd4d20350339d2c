#pragma once

// The memory layout of a sample for the hardware players: the bit-packed
// sample header (never with an 'H' prefix), then a payload of the DSP-ADPCM
// channel records and the channels' sample data. Counted from the first byte
// after the header:
//
//   0-7    not read
//   8-11   offset of the sample data, counted from byte 8
//   12-15  loop start as a nibble offset from each channel's first nibble
//   16-19  end (the last sample's nibble) from each channel's first nibble
//   20-23  bytes from one channel's sample data to the next
//   24-    40 bytes per channel: 16 predictor coefficients, the initial
//          predictor/scale, the loop predictor/scale and two loop history
//          samples
//
// Every field is big-endian and read byte by byte.

#include <cstddef>

#include "audio/engine/SampleHeader.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

// The codec number of DSP-ADPCM in the sample header.
constexpr u8 kCodecNumberDspAdpcm = 8;
constexpr u32 kHwPayloadFixedBytes = 24;
constexpr u32 kHwChannelRecordBytes = 40;
constexpr u32 kHwMaxChannels = 6;

struct HwChannelRecord {
    s16 mCoefficients[16] = {};
    u16 mPredictorScale = 0;
    u16 mLoopPredictorScale = 0;
    s16 mLoopHistory1 = 0;
    s16 mLoopHistory2 = 0;
};

struct HwSampleLayout {
    SampleHeader mHeader;
    const u8* mpPayload = nullptr;  // the first byte after the header
    u32 mDataOffset = 0;
    u32 mLoopNibble = 0;
    u32 mEndNibble = 0;
    u32 mChannelStride = 0;

    // The first byte of channel `channel`'s sample data.
    const u8* ChannelData(u32 channel) const {
        return mpPayload + 8 + mDataOffset + static_cast<size_t>(channel) * mChannelStride;
    }
    HwChannelRecord ReadChannelRecord(u32 channel) const;
};

// Reads the header and the payload's fixed fields. With a real `limit`, also
// checks that every channel's record and data (through the end nibble) lie
// inside it; with BitGetter::kUnbounded the caller vouches for the memory.
bool ReadHwSampleLayout(const void* sample, size_t limit, HwSampleLayout* layout);

}  // namespace qz::audio::core
