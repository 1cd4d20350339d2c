// "JL30": frames of up to two granules per pair with raw samples after any
// granule, decoded by the same granule core as "JL31".

#include <gtest/gtest.h>

#include <cstring>

#include "audio/engine/JxLayer3Dec.h"
#include "audio/engine/JxLayer3DecBase.h"
#include "engine_fixture.h"
#include "l3_repack.h"
#include "layer3_fixture.h"

namespace {

using namespace layer3test;
namespace ac = qz::audio::core;
using l3repack::Bytes;
using l3repack::PairGranules;
using l3repack::StereoMode;

PairGranules StereoGranules(int samples) {
    l3repack::EncodeOptions options;
    options.reservoir = false;
    options.mode = StereoMode::kJointStereo;
    const auto frames = Encode(MakeSignal(Signal::kSweep, 2, samples, 32000), options);
    PairGranules pair;
    std::string error;
    EXPECT_TRUE(l3repack::SplitGranules(frames, &pair, &error)) << error;
    return pair;
}

void PushBe32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(v >> shift));
    }
}

TEST(JxLayer30, DecodesTheSameSamplesAsJL31AndStartsWith47) {
    const PairGranules pair = StereoGranules(12000);
    const int rows = static_cast<int>(pair.granules.size()) & ~1;
    const Bytes frames = l3repack::BuildJl30({pair}, rows);
    const auto blocks = l3repack::BuildJl31({pair}, rows);
    const int samples = rows * 576 - 1105;
    WithSystem([&](ac::System* system) {
        ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer3Dec::GetDecoderDesc(), 2);
        ASSERT_NE(decoder, nullptr);
        decoder->Feed(frames.data(), samples, ac::kFeedReset, 0, nullptr, 0,
                      static_cast<int>(frames.size()));
        std::vector<float> storage;
        EXPECT_EQ(DecodeOnce(decoder, storage, 2, 1152), 47);
        EXPECT_EQ(DecodeOnce(decoder, storage, 2, 1152), 1152);
        decoder->Release();

        const Planar v0 = DecodeWith(system, ac::JxLayer3Dec::GetDecoderDesc(), frames, 2, samples);
        const Planar v1 =
            DecodeWith(system, ac::JxLayer31Dec::GetDecoderDesc(), blocks.data, 2, samples);
        ASSERT_EQ(v0[0].size(), static_cast<size_t>(samples));
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(std::memcmp(v0[c].data(), v1[c].data(), samples * sizeof(float)), 0) << c;
        }
    });
}

TEST(JxLayer30, ARawBlockLongerThanItsGranuleContinuesInTheNext) {
    const PairGranules pair = StereoGranules(6000);
    // Frame 0: rows 0 and 1 (47 samples); frame 1: rows 2 and 3, the first
    // announcing 600 raw samples at offset 10.
    Bytes data = {2, 0};
    data.insert(data.end(), pair.granules[0].begin(), pair.granules[0].end());
    data.push_back(0);
    data.insert(data.end(), pair.granules[1].begin(), pair.granules[1].end());
    data.push_back(2);
    data.push_back(1);
    data.insert(data.end(), pair.granules[2].begin(), pair.granules[2].end());
    PushBe32(data, 600);
    PushBe32(data, 10);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < 600; ++i) {
            const int16_t v = static_cast<int16_t>((c == 0 ? 1 : -1) * (100 + i));
            data.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            data.push_back(static_cast<uint8_t>(v));
        }
    }
    data.push_back(0);
    data.insert(data.end(), pair.granules[3].begin(), pair.granules[3].end());
    WithSystem([&](ac::System* system) {
        ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer3Dec::GetDecoderDesc(), 2);
        decoder->Feed(data.data(), 47 + 1152, ac::kFeedReset, 0, nullptr, 0,
                      static_cast<int>(data.size()));
        std::vector<float> storage;
        ASSERT_EQ(DecodeOnce(decoder, storage, 2, 1152), 47);
        ASSERT_EQ(DecodeOnce(decoder, storage, 2, 1152), 1152);
        // Granule 2 places raw samples 0-575 at 10-585; granule 3's decoded
        // samples then fill 576-1151, and its share of the raw samples
        // (576-599) goes to its own output offset + 10, that is 586-609.
        // Raw samples 566-575 are covered by granule 3's first ten samples,
        // as the container has always laid them out.
        int wrong = 0;
        for (int i = 0; i < 600; ++i) {
            if (i >= 566 && i < 576) {
                continue;
            }
            wrong += storage[10 + i] != (100.0f + i) / 32768.0f ? 1 : 0;
            wrong += storage[1152 + 10 + i] != -(100.0f + i) / 32768.0f ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_NE(storage[576], 666.0f / 32768.0f);
        // Decoded audio on either side of the raw run.
        EXPECT_NE(storage[9], (99.0f) / 32768.0f);
        EXPECT_NE(storage[610], (700.0f) / 32768.0f);
        // The buffer went back once its last sample was copied.
        EXPECT_EQ(decoder->State<ac::JxLayer3Dec>()->mpPairs[0].mpRaw, nullptr);
        decoder->Release();
    });
}

TEST(JxLayer30, RefusedFramesAreSilentAndAMissingRawBufferGivesNoSamples) {
    const PairGranules pair = StereoGranules(6000);
    WithSystem([&](ac::System* system) {
        // Three granules in a frame: more than the block storage holds.
        Bytes data = {3};
        for (int g = 0; g < 3; ++g) {
            data.push_back(0);
            data.insert(data.end(), pair.granules[g].begin(), pair.granules[g].end());
        }
        const Planar out = DecodeWith(system, ac::JxLayer3Dec::GetDecoderDesc(), data, 2, 1000);
        ASSERT_EQ(out[0].size(), 1000u);
        double sum = 0.0;
        for (float v : out[0]) {
            sum += std::fabs(v);
        }
        EXPECT_EQ(sum, 0.0);
    });
    Bytes data = {1, 1};
    data.insert(data.end(), pair.granules[0].begin(), pair.granules[0].end());
    PushBe32(data, 4);
    PushBe32(data, 0);
    data.insert(data.end(), 16, 0);
    enginetest::WithSystem([&](ac::System* system, enginetest::TestAllocator& allocator) {
        ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer3Dec::GetDecoderDesc(), 2);
        ASSERT_NE(decoder, nullptr);
        allocator.mFailName = "CJXLayer3DecF-rawSamples";
        decoder->Feed(data.data(), 576, ac::kFeedReset, 0, nullptr, 0,
                      static_cast<int>(data.size()));
        std::vector<float> storage;
        EXPECT_EQ(DecodeOnce(decoder, storage, 2, 1152), 0);
        decoder->Release();
    });
}

TEST(JxLayer30, ThreeChannelsUseTwoPairs) {
    const PairGranules pair = StereoGranules(8000);
    const int rows = 8;
    // The second pair carries a stereo granule too: its second channel is
    // decoded into an array that is not output.
    const Bytes frames = l3repack::BuildJl30({pair, pair}, rows);
    const Bytes single = l3repack::BuildJl30({pair}, rows);
    WithSystem([&](ac::System* system) {
        const int samples = rows * 576 - 1105;
        const Planar three =
            DecodeWith(system, ac::JxLayer3Dec::GetDecoderDesc(), frames, 3, samples);
        const Planar two =
            DecodeWith(system, ac::JxLayer3Dec::GetDecoderDesc(), single, 2, samples);
        ASSERT_EQ(three[2].size(), static_cast<size_t>(samples));
        EXPECT_EQ(std::memcmp(three[0].data(), two[0].data(), samples * sizeof(float)), 0);
        EXPECT_EQ(std::memcmp(three[2].data(), two[0].data(), samples * sizeof(float)), 0);
    });
}

}  // namespace
