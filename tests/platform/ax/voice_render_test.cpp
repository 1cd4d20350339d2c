// The voice's rate converter, envelope and ramped mix levels.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "adpcm_fixture.h"
#include "ax/rate_converter.h"
#include "ax/sample_memory.h"
#include "ax/voice_renderer.h"

namespace {

using host::ax::Interpolate;
using host::ax::MixAtLevel;
using host::ax::RenderVoice;
using host::ax::SampleMemory;

// A PCM16 block of `count` samples 1, 2, 3, ... at byte 0 of a test arena.
class PcmBlock {
public:
    explicit PcmBlock(uint32_t count) : bytes_(count * 2) {
        for (uint32_t i = 0; i < count; ++i) {
            bytes_[i * 2] = static_cast<uint8_t>((i + 1) >> 8);
            bytes_[i * 2 + 1] = static_cast<uint8_t>(i + 1);
        }
    }

    SampleMemory Memory() const {
        return SampleMemory(bytes_.data(), static_cast<uint32_t>(bytes_.size()), nullptr, 0);
    }

    AXVoice Voice(uint32_t ratio, uint16_t srcType) const {
        AXVoice voice = ax_test::AdpcmVoice(0, static_cast<uint32_t>(bytes_.size() / 2 - 1));
        voice.addr.format = AX_FORMAT_PCM16;
        voice.addr.currentAddress = 0;
        voice.src.ratio = ratio;
        voice.srcType = srcType;
        return voice;
    }

private:
    std::vector<uint8_t> bytes_;
};

// Plays a voice frame by frame until it stops; all its output samples.
std::vector<int32_t> PlayToEnd(AXVoice& voice, const SampleMemory& memory) {
    std::vector<int32_t> all;
    for (int frame = 0; frame < 1000 && voice.state == AX_VOICE_RUN; ++frame) {
        int32_t out[AX_SAMPLES_PER_FRAME];
        const uint32_t produced = RenderVoice(voice, memory, out, AX_SAMPLES_PER_FRAME);
        all.insert(all.end(), out, out + produced);
    }
    return all;
}

TEST(RateConverter, InterpolatesWithinTheWindow) {
    const int16_t ramp[4] = {0, 1000, 2000, 3000};
    const int16_t bump[4] = {0, 0, 8000, 0};
    const int16_t loud[4] = {-32768, 32767, 32767, -32768};
    struct Case {
        uint16_t type;
        const int16_t* history;
        uint32_t fraction;
        int16_t expected;
    };
    const Case cases[] = {
        {AX_SRC_TYPE_NONE, ramp, 0x8000, 3000},
        {AX_SRC_TYPE_LINEAR, ramp, 0, 2000},
        {AX_SRC_TYPE_LINEAR, ramp, 0x8000, 2500},
        {AX_SRC_TYPE_LINEAR, ramp, 0xC000, 2750},
        // The cubic passes through history[1] and is exact on a straight line.
        {AX_SRC_TYPE_4TAP, ramp, 0, 1000},
        {AX_SRC_TYPE_4TAP, ramp, 0x8000, 1500},
        {AX_SRC_TYPE_4TAP, ramp, 0x4000, 1250},
        // At t = 1/2 the cubic is (-s0 + 9 s1 + 9 s2 - s3) / 16 = 72000 / 16.
        {AX_SRC_TYPE_4TAP, bump, 0x8000, 4500},
        // Overshoot between two full-scale samples saturates.
        {AX_SRC_TYPE_4TAP, loud, 0x8000, 32767},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Interpolate(c.type, c.history, c.fraction), c.expected)
            << "type " << c.type << " fraction " << c.fraction;
    }
}

TEST(RateConverter, RatioSetsThePlayedLength) {
    struct Case {
        uint32_t samples;
        uint32_t ratio;
        size_t expected;
    };
    const Case cases[] = {
        {300, 0x10000, 300},  // 1.0
        {300, 0x8000, 600},   // 0.5: twice as long
        {300, 0x20000, 150},  // 2.0: half as long
        {301, 0x20000, 151},  // the odd last sample still gets its output sample
        {300, 0x18000, 200},  // 1.5
    };
    for (uint16_t type : {AX_SRC_TYPE_NONE, AX_SRC_TYPE_LINEAR, AX_SRC_TYPE_4TAP}) {
        for (const Case& c : cases) {
            const PcmBlock block(c.samples);
            AXVoice voice = block.Voice(c.ratio, type);
            EXPECT_EQ(PlayToEnd(voice, block.Memory()).size(), c.expected)
                << c.samples << " samples at ratio 0x" << std::hex << c.ratio << " type " << type;
        }
    }
}

TEST(RateConverter, UnitRatioDelaysByTheWindow) {
    const PcmBlock block(200);
    for (const auto& [type, delay] :
         {std::pair{AX_SRC_TYPE_NONE, 0}, std::pair{AX_SRC_TYPE_LINEAR, 1},
          std::pair{AX_SRC_TYPE_4TAP, 2}}) {
        AXVoice voice = block.Voice(0x10000, type);
        const std::vector<int32_t> out = PlayToEnd(voice, block.Memory());
        ASSERT_EQ(out.size(), 200u);
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(out[i], i < delay ? 0 : i + 1 - delay) << "type " << type << " at " << i;
        }
    }
}

TEST(RateConverter, HalfRatioRepeatsAndDoubleRatioSkips) {
    const PcmBlock block(8);
    AXVoice slow = block.Voice(0x8000, AX_SRC_TYPE_NONE);
    EXPECT_EQ(PlayToEnd(slow, block.Memory()),
              (std::vector<int32_t>{0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8}));
    AXVoice fast = block.Voice(0x20000, AX_SRC_TYPE_NONE);
    EXPECT_EQ(PlayToEnd(fast, block.Memory()), (std::vector<int32_t>{2, 4, 6, 8}));
    // The fraction carries from frame to frame.
    AXVoice linear = block.Voice(0x8000, AX_SRC_TYPE_LINEAR);
    EXPECT_EQ(PlayToEnd(linear, block.Memory()),
              (std::vector<int32_t>{0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7}));
}

TEST(MixLevels, ConstantLevelScalesAndRoundsDown) {
    const int32_t samples[4] = {1000, -1000, 1, -1};
    struct Case {
        uint16_t level;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {AX_VOLUME_UNITY, {1000, -1000, 1, -1}},
        {0x4000, {500, -500, 0, -1}},
        {0xFFFF, {1999, -2000, 1, -2}},
        {0, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> bus(4, 10);
        AXVoiceLevel level{c.level, 0};
        MixAtLevel(samples, 4, level, bus.data());
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(bus[i], 10 + c.expected[i]) << "level " << c.level << " sample " << i;
        }
        EXPECT_EQ(level.level, c.level);
    }
}

TEST(MixLevels, RampReachesItsTargetAfterItsSamples) {
    struct Case {
        uint16_t start;
        int16_t delta;
        uint32_t samples;
        uint16_t reached;
    };
    const Case cases[] = {
        {0, 256, 96, 0x6000},              // up over one frame
        {AX_VOLUME_UNITY, -56, 576, 512},  // down over six frames, as the game ramps
        {0x7FFF, 0, 96, 0x7FFF},
        {100, -60, 96, 0},          // held at silence
        {0xFF00, 300, 96, 0xFFFF},  // held at the top
    };
    std::vector<int32_t> samples(576, 0x4000);
    for (const Case& c : cases) {
        std::vector<int32_t> bus(c.samples, 0);
        AXVoiceLevel level{c.start, c.delta};
        MixAtLevel(samples.data(), c.samples, level, bus.data());
        EXPECT_EQ(level.level, c.reached) << "from " << c.start << " by " << c.delta;
        // Sample i is scaled by the level after i deltas.
        for (uint32_t i = 0; i < c.samples; ++i) {
            int64_t at = int64_t{c.start} + int64_t{c.delta} * i;
            at = std::clamp<int64_t>(at, 0, 0xFFFF);
            ASSERT_EQ(bus[i], (0x4000 * at) >> 15) << "sample " << i;
        }
    }
}

TEST(MixLevels, EnvelopeScalesTheVoiceAndRamps) {
    const PcmBlock block(96);
    AXVoice voice = block.Voice(0x10000, AX_SRC_TYPE_NONE);
    voice.envelope = {0, 341};  // 0 to 32736 over the frame
    int32_t out[AX_SAMPLES_PER_FRAME];
    ASSERT_EQ(RenderVoice(voice, block.Memory(), out, AX_SAMPLES_PER_FRAME), 96u);
    for (int i = 0; i < 96; ++i) {
        EXPECT_EQ(out[i], ((i + 1) * 341 * i) >> 15) << i;
    }
    EXPECT_EQ(voice.envelope.level, 96 * 341);
}

}  // namespace
