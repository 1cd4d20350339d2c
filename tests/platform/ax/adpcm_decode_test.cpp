// DSP-ADPCM decoding and the voice's walk through sample memory: frame
// headers, nibble addresses, the end address and loops with their context.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "adpcm_fixture.h"
#include "ax/adpcm.h"
#include "ax/sample_memory.h"
#include "ax/voice_renderer.h"
#include "host/machine.h"

namespace {

using ax_test::AdpcmFrame;
using ax_test::AdpcmVoice;
using host::ax::DecodeAdpcmSample;
using host::ax::RenderVoice;
using host::ax::SampleMemory;

struct DecodeCase {
    uint32_t nibble;
    uint32_t scale;
    int32_t c1;
    int32_t c2;
    int32_t history1;
    int32_t history2;
    int16_t expected;
};

TEST(AdpcmDecode, SamplesFollowTheElevenBitFormula) {
    const DecodeCase cases[] = {
        // 1 << 0, no prediction: (2048 + 1024) >> 11.
        {1, 0, 0, 0, 0, 0, 1},
        // -1: (-2048 + 1024) >> 11 = -1 (the shift rounds down).
        {15, 0, 0, 0, 0, 0, -1},
        {7, 12, 0, 0, 0, 0, 28672},
        // 4 * 2048 + 2048 * 1000 - 1024 * 400 + 1024 = 1647616; >> 11 = 804.
        {2, 1, 2048, -1024, 1000, 400, 804},
        // -7 << 3 = -56: -114688 - 18000000 - 2100000 + 1024 = -20213664; >> 11 = -9870.
        {9, 3, 1500, -700, -12000, 3000, -9870},
        // Saturation both ways.
        {7, 15, 0, 0, 0, 0, 32767},
        {8, 15, 0, 0, 0, 0, -32768},
        {5, 0, 4096, 0, 32767, 0, 32767},
        {0, 0, 4096, 0, -32768, 0, -32768},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(DecodeAdpcmSample(c.nibble, c.scale, c.c1, c.c2, c.history1, c.history2),
                  c.expected)
            << "nibble " << c.nibble << " scale " << c.scale;
    }
}

// The three-frame block at byte 0x40 of MEM1: sample nibbles 0x82-0x8F,
// 0x92-0x9F and 0xA2-0xAF.
class AdpcmBlock : public ::testing::Test {
protected:
    static constexpr uint32_t kStart = 0x40;

    AdpcmBlock() : memory_(4096, 0) {
        ax_test::PutFrames(memory_, kStart, ax_test::ThreeFrameBlock());
    }

    AXVoice Voice(uint32_t endAddress) const {
        AXVoice voice = AdpcmVoice(kStart, endAddress);
        std::copy(std::begin(ax_test::kThreeFrameCoefficients),
                  std::end(ax_test::kThreeFrameCoefficients), voice.adpcm.coefficients);
        voice.adpcm.predictorScale = 0x00;
        return voice;
    }

    SampleMemory Memory() const {
        return SampleMemory(memory_.data(), static_cast<uint32_t>(memory_.size()), nullptr, 0);
    }

    std::vector<int32_t> Render(AXVoice& voice, uint32_t count) const {
        std::vector<int32_t> out(count, 0x7777);
        const SampleMemory memory = Memory();
        out.resize(RenderVoice(voice, memory, out.data(), count));
        return out;
    }

    std::vector<uint8_t> memory_;
};

const std::vector<int32_t>& kBlockSamples = ax_test::kThreeFrameSamples;

TEST_F(AdpcmBlock, OneShotPlaysEverySampleThenStops) {
    AXVoice voice = Voice(0xAF);
    EXPECT_EQ(Render(voice, 96), kBlockSamples);
    EXPECT_EQ(voice.state, AX_VOICE_STOP);
    // A stopped voice stays silent.
    EXPECT_TRUE(Render(voice, 96).empty());
}

TEST_F(AdpcmBlock, EndAddressCutsThePlay) {
    struct Case {
        uint32_t endAddress;
        size_t played;
    };
    const Case cases[] = {
        {0x82, 1},   // the first sample only
        {0x95, 18},  // the fourth sample of frame 2
        {0x8F, 14},  // the last nibble of frame 1
        {0x90, 14},  // an end on frame 2's header stops after frame 1
        {0x91, 14},
    };
    for (const Case& c : cases) {
        AXVoice voice = Voice(c.endAddress);
        const std::vector<int32_t> played = Render(voice, 96);
        const std::vector<int32_t> expected(kBlockSamples.begin(),
                                            kBlockSamples.begin() + c.played);
        EXPECT_EQ(played, expected) << "end 0x" << std::hex << c.endAddress;
        EXPECT_EQ(voice.state, AX_VOICE_STOP);
    }
}

TEST_F(AdpcmBlock, AddressesSkipFrameHeadersAndTakeTheirPredictor) {
    AXVoice voice = Voice(0xAF);
    Render(voice, 13);
    EXPECT_EQ(voice.addr.currentAddress, 0x8Fu);
    EXPECT_EQ(voice.adpcm.predictorScale, 0x00);
    Render(voice, 1);
    // 14 samples in: past the header nibbles 0x90-0x91, frame 2's header read.
    EXPECT_EQ(voice.addr.currentAddress, 0x92u);
    EXPECT_EQ(voice.adpcm.predictorScale, 0x12);
    EXPECT_EQ(voice.adpcm.history1, -2);
    EXPECT_EQ(voice.adpcm.history2, -3);
    // Played samples = (address - start) × 7 / 8, as the game counts them.
    EXPECT_EQ(((voice.addr.currentAddress - 0x82u) * 7) >> 3, 14u);
}

TEST_F(AdpcmBlock, LoopRestartsWithTheLoopContext) {
    AXVoice voice = Voice(0x9F);
    voice.addr.looping = 1;
    voice.addr.loopAddress = 0x94;  // third sample of frame 2
    // A loop history unlike the first pass's shows that it is the one used.
    voice.adpcmLoop = {0x12, 100, 0};
    std::vector<int32_t> expected(kBlockSamples.begin(), kBlockSamples.begin() + 28);
    const std::vector<int32_t> loop = {104, 108, 108, 108, 108, 108, 104, 100, 96, 92, 100, 112};
    while (expected.size() < 96) {
        expected.insert(expected.end(), loop.begin(), loop.end());
    }
    expected.resize(96);
    EXPECT_EQ(Render(voice, 96), expected);
    EXPECT_EQ(voice.state, AX_VOICE_RUN);
}

TEST_F(AdpcmBlock, LoopOntoAFrameHeaderStartsAtItsFirstSample) {
    AXVoice voice = Voice(0x9F);
    voice.addr.looping = 1;
    voice.addr.loopAddress = 0x90;  // frame 2's header
    voice.adpcmLoop = {0x12, -2, -3};
    const std::vector<int32_t> played = Render(voice, 56);
    const std::vector<int32_t> frames12(kBlockSamples.begin(), kBlockSamples.begin() + 28);
    const std::vector<int32_t> frame2(kBlockSamples.begin() + 14, kBlockSamples.begin() + 28);
    std::vector<int32_t> expected = frames12;
    expected.insert(expected.end(), frame2.begin(), frame2.end());
    expected.insert(expected.end(), frame2.begin(), frame2.end());
    EXPECT_EQ(played, expected);
}

TEST_F(AdpcmBlock, Mem2AddressesCountFromItsPhysicalBase) {
    const SampleMemory memory(nullptr, 0, memory_.data(), static_cast<uint32_t>(memory_.size()));
    AXVoice voice = Voice(2 * (host::kMem2PhysicalBase + kStart) + 0x2F);
    voice.addr.currentAddress = 2 * (host::kMem2PhysicalBase + kStart) + 2;
    std::vector<int32_t> out(96);
    out.resize(RenderVoice(voice, memory, out.data(), 96));
    EXPECT_EQ(out, kBlockSamples);
}

TEST_F(AdpcmBlock, DataOutsideTheArenasStopsTheVoice) {
    // Starting beyond MEM1.
    AXVoice outside = Voice(0xFFFFFFFF);
    outside.addr.currentAddress = 2 * 4096 + 2;
    const std::vector<int32_t> played = Render(outside, 96);
    EXPECT_EQ(outside.state, AX_VOICE_STOP);
    for (int32_t sample : played) {
        EXPECT_EQ(sample, 0);
    }
    // Running off the arena's end: the last frame plays, nothing beyond.
    std::vector<uint8_t> small(memory_.begin(), memory_.begin() + kStart + 16);
    const SampleMemory memory(small.data(), static_cast<uint32_t>(small.size()), nullptr, 0);
    AXVoice runner = Voice(0xFFFFFFFF);
    std::vector<int32_t> out(96);
    out.resize(RenderVoice(runner, memory, out.data(), 96));
    EXPECT_EQ(runner.state, AX_VOICE_STOP);
    EXPECT_EQ(out, std::vector<int32_t>(kBlockSamples.begin(), kBlockSamples.begin() + 28));
}

TEST(PcmVoices, SamplesAreBigEndianInTheirOwnAddressUnits) {
    std::vector<uint8_t> bytes = {0x12, 0x34, 0xFF, 0xFE, 0x80, 0x00, 0x7F, 0x01};
    const SampleMemory memory(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0);
    struct Case {
        uint16_t format;
        uint32_t current;
        uint32_t end;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {AX_FORMAT_PCM16, 0, 3, {0x1234, -2, -32768, 0x7F01}},
        {AX_FORMAT_PCM16, 2, 3, {-32768, 0x7F01}},
        {AX_FORMAT_PCM8, 0, 3, {0x1200, 0x3400, -256, -512}},
        {AX_FORMAT_PCM8, 4, 7, {-32768, 0, 0x7F00, 0x0100}},
    };
    for (const Case& c : cases) {
        AXVoice voice = AdpcmVoice(0, c.end);
        voice.addr.format = c.format;
        voice.addr.currentAddress = c.current;
        std::vector<int32_t> out(96);
        out.resize(RenderVoice(voice, memory, out.data(), 96));
        EXPECT_EQ(out, c.expected) << "format " << c.format << " from " << c.current;
        EXPECT_EQ(voice.state, AX_VOICE_STOP);
    }
}

}  // namespace
