#pragma once

// The fixed sizes of an animation bank (ADF) and the placement of the blocks
// inside one chunk's channel stream. The game's reader, its validation at
// load and the bank writer of the content tools all place the blocks through
// AdfStreamLayout, so they cannot disagree.

#include <cstdint>

namespace adf {

constexpr uint32_t kHeaderSize = 16;
constexpr uint32_t kEntrySize = 20;
constexpr uint32_t kChunkSize = 8;
constexpr uint32_t kTriggerSize = 4;

// Byte 5 of a chunk: which cache slot holds its decoded constants.
constexpr uint32_t kChunkSlotByte = 5;
constexpr uint8_t kNoCacheSlot = 255;

constexpr int kPartClassCount = 4;
constexpr int kGroupCount = 10;
// Channel count, ten group counts, then the output indices.
constexpr uint32_t kStreamHeaderSize = 11;

constexpr float kFramesPerSecond = 30.0f;

// Bytes of constants per channel of each encoding group.
constexpr uint32_t kConstantBytes[kGroupCount] = {0, 3, 6, 9, 12, 11, 6, 6, 6, 0};

// How many channels a cache slot of each part class has room for.
constexpr int kClassCapacity[kPartClassCount] = {256, 256, 64, 32};

// Group 7 keeps every second frame plus the last pair: (Fc - 2) / 2 + 2
// samples, with C++'s division truncating toward zero as the game's does.
constexpr int HalfRateSampleCount(int frames) {
    return (frames - 2) / 2 + 2;
}

// Offsets from a stream's first byte.
struct StreamLayout {
    uint32_t constants = 0;
    uint32_t samples8 = 0;      // group 6, one byte per frame
    uint32_t samples8Half = 0;  // group 7, one byte every second frame
    uint32_t samples16 = 0;     // group 8, big-endian u16 per frame
    uint32_t samples32 = 0;     // group 9, big-endian float per frame
    uint32_t end = 0;           // one past the last byte the stream uses
};

// The layout of a stream with these group counts (N their sum) and `frames`
// frames. Group 8 starts on an even offset (one pad byte when the group-7
// block ends odd). Group 9 follows the format's rule, B + 2·Fc·G8 +
// ((B + P + 2·Fc·G8) & 3) with B the end of the group-7 block and P the pad,
// except when B is odd and B + 1 + 2·Fc·G8 is a multiple of 4: there the
// rule would start one byte inside the group-8 block, so group 9 starts at
// that block's end instead.
StreamLayout AdfStreamLayout(const uint8_t groupCounts[kGroupCount], int frames);

}  // namespace adf
