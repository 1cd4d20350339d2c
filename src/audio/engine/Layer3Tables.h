#pragma once

// Fixed tables of the Layer III decoder: header rates and bit rates, band
// boundaries, scalefactor layouts, the two-level Huffman tables, gains and
// power-law coefficients, stereo ratios and the synthesis window. Everything
// here is built at compile time; the cosine tables of the transforms, which
// need the maths library, are in Layer3Transforms.

#include <array>

#include "audio/engine/Layer3HuffmanCodes.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

// Decoder latency in samples by layer (index 3 is Layer III).
inline constexpr int MPEG_AUDIO_LAYER_LATENCY[4] = {0, 481, 481, 1105};

namespace layer3 {

inline constexpr int kGranuleSamples = 576;
inline constexpr int kSubbands = 32;
inline constexpr int kSubbandSamples = 18;

// Sample rates by rate row: MPEG-1, MPEG-2, MPEG 2.5.
inline constexpr int kSampleRates[9] = {44100, 48000, 32000, 22050, 24000,
                                        16000, 11025, 12000, 8000};

// Bit rates in kbit/s, [lsf][layer - 1][index].
// clang-format off
inline constexpr s16 tabsel_123[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};

// Scalefactor band boundaries per rate row: 23 long, 14 short (per window).
struct BandIndex {
    s16 longBounds[23];
    s16 shortBounds[14];
};
inline constexpr BandIndex sfBandIndex[9] = {
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 52, 62, 74, 90, 110, 134, 162, 196, 238, 288, 342, 418, 576},
     {0, 4, 8, 12, 16, 22, 30, 40, 52, 66, 84, 106, 136, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 42, 50, 60, 72, 88, 106, 128, 156, 190, 230, 276, 330, 384, 576},
     {0, 4, 8, 12, 16, 22, 28, 38, 50, 64, 80, 100, 126, 192}},
    {{0, 4, 8, 12, 16, 20, 24, 30, 36, 44, 54, 66, 82, 102, 126, 156, 194, 240, 296, 364, 448, 550, 576},
     {0, 4, 8, 12, 16, 22, 30, 42, 58, 78, 104, 138, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 24, 32, 42, 56, 74, 100, 132, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 114, 136, 162, 194, 232, 278, 330, 394, 464, 540, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 136, 180, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 6, 12, 18, 24, 30, 36, 44, 54, 66, 80, 96, 116, 140, 168, 200, 238, 284, 336, 396, 464, 522, 576},
     {0, 4, 8, 12, 18, 26, 36, 48, 62, 80, 104, 134, 174, 192}},
    {{0, 12, 24, 36, 48, 60, 72, 88, 108, 132, 160, 192, 232, 280, 336, 400, 476, 566, 568, 570, 572, 574, 576},
     {0, 8, 16, 24, 36, 52, 72, 96, 124, 160, 162, 164, 166, 192}},
};

// MPEG-1 scalefactor bit lengths by scalefac_compress.
inline constexpr u8 slen[2][16] = {
    {0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
    {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3},
};

// Bands per scalefactor partition of the lower rates: [kind][block][part].
inline constexpr u8 sNumSfbBlock[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

inline constexpr u8 pretab[22] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 3, 2, 0};

inline constexpr u8 sHuffTableLinearBits[32] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                1, 2, 3, 4, 6, 8, 10, 13, 4, 5, 6, 7, 8, 9, 11, 13};

// The nine (offset, slope) pairs that stand in for v^(4/3) from 32 upwards.
inline constexpr float sToPowerOf4over3CoefficientsTable[9][2] = {
    {-71694.5f, 28.9105f}, {-28452.0f, 22.9463f}, {-11291.2f, 18.2125f},
    {-4480.91f, 14.4553f}, {-1778.25f, 11.4731f}, {-705.698f, 9.10624f},
    {-334.532f, 7.65322f}, {-132.438f, 6.06935f}, {-52.3025f, 4.80926f},
};
// clang-format on

// i^(4/3) for i = 0 to 31, rounded to float.
extern const float sToPowerOf4over3Coefficients0To31[32];

// Entry i = 2^((45 - i) / 4).
extern const std::array<float, 256> gTwoToNegativeQuarterPower;

// tan(i pi / 12) for the MPEG-1 intensity positions; 1e11 stands for the
// infinite ratio at 6.
extern const float TAN12[16];
// The lower rates' intensity factors: [scale][position] = 2^(-position / 4)
// or 2^(-position / 2).
extern const float io[2][32];

// Alias-reduction butterflies.
extern const float sAntiAliasCs[8];
extern const float sAntiAliasCa[8];

// The standard synthesis window as integer multiples of 2^-16, entries 0 to
// 256; the rest follows by the window's symmetry.
extern const s32 kSynthesisWindowUnits[257];

// The two-level Huffman tables: table number -> entries and byte size.
struct HuffTableRef {
    const s16* mpTable;
    u32 mBytes;
};
extern const HuffTableRef gHuffTableSet[32];

// Plain bit trees (the version-0 codec walks them one bit at a time):
// table number -> first entry, or null for an empty table.
extern const HuffTableRef gHuffTreeSet[32];

// Count1 quadruple tables: entry = value flags (bits 3-0: v w x y) | length << 8.
extern const u16 gHuffTableCount0[64];  // table A, indexed by 6 bits
extern const u16 gHuffTableCount1[16];  // table B, indexed by 4 bits

}  // namespace layer3
}  // namespace qz::audio::core
