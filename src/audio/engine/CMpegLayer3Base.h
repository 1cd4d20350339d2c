#pragma once

// The Layer III granule decoder shared by the standard frame codec and the
// engine's block codecs: side information, scalefactors, Huffman data with
// the gain and power law folded in, requantisation, stereo, reordering, alias
// reduction, the hybrid filter bank and synthesis. Given the bit position of
// a granule's main data and its side information it makes 576 samples per
// channel in the +-32768 range.

#include "audio/engine/CMpegBase.h"
#include "audio/engine/Layer3Tables.h"

namespace qz::audio::core {

struct Layer3GranuleInfo {
    u16 part2_3_length = 0;
    u16 big_values = 0;
    u16 global_gain = 0;
    u16 scalefac_compress = 0;
    u8 window_switching = 0;
    u8 block_type = 0;
    u8 mixed_block = 0;
    u8 table_select[3] = {0, 0, 0};
    u8 subblock_gain[3] = {0, 0, 0};
    u8 region0_count = 0;
    u8 region1_count = 0;
    u8 preflag = 0;
    u8 scalefac_scale = 0;
    u8 count1table_select = 0;
};

class CMpegLayer3Base : public CMpegBase {
public:
    explicit CMpegLayer3Base(System* system);
    ~CMpegLayer3Base() override;

    // Histories for `channels`; false when memory runs out.
    bool AllocateHybrid(int channels);
    void FreeHybrid();
    void ResetHybrid();

    // Reads one channel's side information of one granule; false for window
    // switching with block type 0. `mpeg1` selects the 4-bit scalefactor
    // compression and the preflag bit.
    bool ReadGranuleInfo(Layer3GranuleInfo& info, bool mpeg1);

    // Scalefactors of `channel` at the bit position.
    void GetScaleFactors(int channel, const Layer3GranuleInfo& info, int granule);
    // Sets info.preflag, which the lower rates code in scalefac_compress.
    void GetLsfScaleFactors(int channel, Layer3GranuleInfo& info);

    // Huffman data of one channel from the bit position up to `endBit`;
    // writes 576 dequantised-by-gain values. With `bitTrees` the tables are
    // walked a bit at a time. False when big_values is above 288.
    bool DecodeHuffman(const Layer3GranuleInfo& info, s32 endBit, float* values,
                       bool bitTrees = false);
    // Index one past the last non-zero value of the last DecodeHuffman.
    int NonZeroEnd() const { return mNonZeroEnd; }

    void SToPowerOf4over3(int count, const s32* magnitudes, float* results) const;
    // Values from `nonZeroEnd` on are known to be zero and are left alone.
    void Dequantize(int channel, const Layer3GranuleInfo& info, float* values,
                    int nonZeroEnd = layer3::kGranuleSamples);
    // Values from the larger of the two non-zero ends on are zeros in both.
    void Stereo(const Layer3GranuleInfo& right, float* left, float* rightValues, int rightNonZero,
                int leftNonZero = layer3::kGranuleSamples);
    // Reorder, alias reduction, hybrid filter bank, frequency inversion and
    // 18 syntheses: 576 values -> 576 samples.
    // Values from `nonZeroEnd` on are known to be zero.
    void FilterBank(int channel, const Layer3GranuleInfo& info, float* values, float* out,
                    int nonZeroEnd = layer3::kGranuleSamples);

    // The whole granule after side information: reads each channel's main
    // data (scalefactors and Huffman data, part2_3_length bits each) from the
    // bit position, then runs stereo and the filter bank into out[c].
    // `granule` and `mpeg1Scalefactors` pick the scalefactor coding. False
    // when a channel's big values overrun.
    bool DecodeGranuleChannels(Layer3GranuleInfo* info, int channels, int granule, float** out,
                               bool bitTrees = false);

    // Test seam: converts magnitudes of 32 and above with the exact power law
    // instead of the (offset, slope) pairs. The game and tools never set it.
    static void SetExactPowerLawForTests(bool exact);

    u8 mScfsi[2][4] = {};

protected:
    // A pair code longer than the first-level look-up, or any code of the
    // plain bit trees: the value pair x << 4 | y.
    int ReadLongPair(const s16* table, bool bitTrees);

    s8 mScaleLong[2][23] = {};
    s8 mScaleShort[2][13][3] = {};
    // Largest legal intensity position per band of the lower rates' right
    // channel (the value that marks "not intensity").
    u8 mIntensityLimitLong[23] = {};
    u8 mIntensityLimitShort[13] = {};
    u8 mIntensityScale = 0;

    float* mpHybridHistory = nullptr;  // channels x 576
    int mHybridChannels = 0;
    int mNonZeroEnd = 0;
    float mWork[2][576] = {};
};

}  // namespace qz::audio::core
