#pragma once

// The constants of the intra VP6 stream this encoder writes. The format's
// reference tables were not at hand where this encoder was written, so every
// value below that is not plain arithmetic was measured against the host's
// decoder (libavcodec's "vp6f", used as a black box): a bit coded as the last
// one-bit before an all-zero tail decodes cleanly only when the encoder used
// the decoder's probability for it, so each probability was found by trying
// all 255 and keeping the one that passed from forty different coder states;
// a single coefficient shows which basis function a scan index stands for,
// and flat blocks show the DC prediction and the quantiser's steps. The
// decoding tests (tests/tools/vp6enc) hold the whole set to that decoder.

#include <array>
#include <cstdint>

namespace vp6enc {

// The one quantiser index the encoder uses, and what one level of a DC and
// of an AC coefficient stands for there, in units of an orthonormal 8 x 8
// DCT of the samples (measured: a DC level moves a flat block by 7/8 of a
// sample value).
inline constexpr int kQuantizer = 58;
inline constexpr double kDcStep = 7.0;
inline constexpr double kAcStep = 6.0;

// Order in which the 64 coefficients of a block are coded: entry i is the
// raster position (row * 8 + column) of the i-th coded coefficient.
inline constexpr std::array<uint8_t, 64> kScanOrder = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Probabilities of the DC token's first nodes by context (how many of the
// block's left and upper neighbours in its plane coded a non-zero DC): node 0
// says whether the DC is non-zero, node 2 whether it is more than one, node 3
// whether it needs a category, node 4 whether it is more than two. Node 1
// (end of block) is never coded for a DC. The same for luma and chroma on a
// key frame that sends no probability updates.
inline constexpr uint8_t kDcNodeProbs[3][5] = {
    {194, 128, 210, 187, 163},
    {118, 128, 156, 151, 143},
    {55, 128, 81, 120, 119},
};

// Every other token probability (the DC's nodes 5 to 10 and all AC nodes) is
// one half on a key frame without updates.
inline constexpr uint8_t kEvenProbability = 128;

// Zero-run probabilities after a zero AC token: [run starts before index 6
// or not][node]; nodes 0 to 7 pick a run of 1 to 8 or an escape, nodes 8 to
// 13 give the escape's six bits (run - 9, least significant first).
inline constexpr uint8_t kZeroRunProbs[2][14] = {
    {198, 197, 196, 146, 198, 204, 169, 142, 130, 136, 149, 149, 191, 249},
    {135, 201, 181, 154, 98, 117, 132, 126, 146, 169, 184, 240, 246, 254},
};

// Token categories for magnitudes of 5 and more: smallest magnitude, extra
// bits, and the extra bits' probabilities, most significant first (the
// values the VP8 description, RFC 6386 section 13.2, gives; the decoder
// reads them alike).
struct TokenCategory {
    int base;
    int bits;
    std::array<uint8_t, 11> probabilities;
};
inline constexpr std::array<TokenCategory, 6> kCategories = {{
    {5, 1, {159}},
    {7, 2, {165, 145}},
    {11, 3, {173, 148, 140}},
    {19, 4, {176, 155, 140, 135}},
    {35, 5, {180, 157, 141, 134, 130}},
    {67, 11, {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129}},
}};
inline constexpr int kLargestMagnitude = 67 + 2047;

// The DC predictor of the first block of a plane: 0 for luma, 128 levels
// for each chroma plane.
inline constexpr int kFirstLumaPredictor = 0;
inline constexpr int kFirstChromaPredictor = 128;

// The first partition of a key frame without updates: every flag in it is
// zero, so it is sent as zero bytes, enough for the decoder to read all its
// flags whatever their probabilities.
inline constexpr int kFirstPartitionBytes = 160;

}  // namespace vp6enc
