// The chunk decoder: each encoding at whole and fractional times, the
// single-sample rule, the half-rate block, index ranges, empty chunks and
// the placement of the float block after an odd group-7 block.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "adf_writer.h"
#include "characters/anim/CmpFrameAccessor.h"
#include "characters/anim/adf_format.h"

namespace {

constexpr float kUnwritten = -999.0f;

struct Decoded {
    std::vector<uint8_t> stream;
    std::vector<t4Vector> consts = std::vector<t4Vector>(256);
    tCmpFrameAccessor acc;
};

// Writes the chunk and unpacks it the way the cache would.
void Decode(const adfgen::Chunk& chunk, Decoded& decoded) {
    std::string error;
    ASSERT_TRUE(adfgen::WriteChunkStream(chunk, decoded.stream, &error)) << error;
    decoded.acc.consts = decoded.consts.data();
    dcmpInitFrameAccessor(&decoded.acc, decoded.stream.data(), chunk.frames);
}

adfgen::Channel Channel(int group, std::vector<float> constants, std::vector<uint32_t> samples = {},
                        std::vector<float> floats = {}, int knee = 0) {
    adfgen::Channel channel;
    channel.group = group;
    channel.outputIndex = 3;
    channel.constants = std::move(constants);
    channel.samples = std::move(samples);
    channel.floats = std::move(floats);
    channel.knee = knee;
    return channel;
}

struct EncodingCase {
    const char* name;
    int frames;
    adfgen::Channel channel;
    float t;
    float expected;
};

TEST(ChannelDecoder, EachEncodingFollowsItsFormulaAtWholeAndFractionalTimes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const EncodingCase cases[] = {
        {"zero", 5, Channel(0, {}), 2.5f, 0.0f},
        {"constant", 5, Channel(1, {1.5f}), 3.0f, 1.5f},
        {"line whole", 5, Channel(2, {0.5f, 2.0f}), 3.0f, 3.5f},
        {"line fraction", 5, Channel(2, {0.5f, 2.0f}), 1.5f, 2.75f},
        {"quadratic", 5, Channel(3, {0.25f, -1.0f, 4.0f}), 2.5f, 3.0625f},
        {"cubic", 5, Channel(4, {0.125f, -0.5f, 1.0f, -2.0f}), 2.0f, -1.0f},
        {"knee before", 5, Channel(5, {2.0f, 1.0f, -0.5f}, {}, {}, 2), 1.0f, 3.0f},
        {"knee at", 5, Channel(5, {2.0f, 1.0f, -0.5f}, {}, {}, 2), 2.0f, 5.0f},
        {"knee after", 5, Channel(5, {2.0f, 1.0f, -0.5f}, {}, {}, 2), 3.5f, 4.25f},
        {"bytes whole", 5, Channel(6, {1.0f, 0.5f}, {0, 10, 20, 30, 40}), 2.0f, 11.0f},
        {"bytes fraction", 5, Channel(6, {1.0f, 0.5f}, {0, 10, 20, 30, 40}), 2.5f, 13.5f},
        {"half rate at a sample", 5, Channel(7, {0.0f, 2.0f}, {10, 20, 40}), 2.0f, 40.0f},
        {"half rate between", 5, Channel(7, {0.0f, 2.0f}, {10, 20, 40}), 3.0f, 60.0f},
        {"words whole", 5, Channel(8, {-1.0f, 0.25f}, {1000, 2000, 65535, 0, 400}), 2.0f,
         16382.75f},
        {"words fraction", 5, Channel(8, {-1.0f, 0.25f}, {1000, 2000, 65535, 0, 400}), 1.5f,
         8440.875f},
        {"floats whole", 5, Channel(9, {}, {}, {0.5f, 1.5f, -2.0f, 8.0f, 3.0f}), 3.0f, 8.0f},
        {"floats fraction", 5, Channel(9, {}, {}, {0.5f, 1.5f, -2.0f, 8.0f, 3.0f}), 2.25f, 0.5f},
        // Below a thousandth of a frame the next sample is never read: a NaN
        // there would show.
        {"tiny fraction reads one sample", 5, Channel(9, {}, {}, {0.5f, 1.5f, -2.0f, nan, 3.0f}),
         2.0005f, -2.0f},
        {"tiny fraction on bytes", 5, Channel(6, {1.0f, 0.5f}, {0, 10, 20, 30, 40}), 2.0009f,
         11.0f},
        // Three frames keep two half-rate samples, frames 0 and 2; frame 1 is
        // their average.
        {"three frames, frame 1", 3, Channel(7, {0.0f, 1.0f}, {10, 30}), 1.0f, 20.0f},
        {"three frames, frame 2", 3, Channel(7, {0.0f, 1.0f}, {10, 30}), 2.0f, 30.0f},
    };
    for (const EncodingCase& c : cases) {
        adfgen::Chunk chunk;
        chunk.frames = c.frames;
        chunk.channels.push_back(c.channel);
        Decoded decoded;
        Decode(chunk, decoded);
        std::vector<float> out(8, kUnwritten);
        dcmpGetFrame(&decoded.acc, c.t, 1, out.data(), 8);
        EXPECT_EQ(out[3], c.expected) << c.name;
        EXPECT_EQ(out[2], kUnwritten) << c.name;
        EXPECT_EQ(out[4], kUnwritten) << c.name;
    }
}

TEST(ChannelDecoder, RangeWritesOnlyTheAskedIndicesFromTheStartOfTheOutput) {
    adfgen::Chunk chunk;
    chunk.frames = 2;
    for (int index = 0; index < 16; ++index) {
        adfgen::Channel channel = Channel(1, {static_cast<float>(index)});
        channel.outputIndex = index;
        chunk.channels.push_back(channel);
    }
    Decoded decoded;
    Decode(chunk, decoded);
    std::vector<float> out(16, kUnwritten);
    dcmpGetFrameRange(&decoded.acc, 0.0f, 8, 4, out.data());
    EXPECT_EQ(out[0], 8.0f);
    EXPECT_EQ(out[1], 9.0f);
    EXPECT_EQ(out[2], 10.0f);
    EXPECT_EQ(out[3], 11.0f);
    for (int i = 4; i < 16; ++i) {
        EXPECT_EQ(out[i], kUnwritten) << i;
    }
    // The whole-chunk path drops indices past the caller's array.
    std::vector<float> small(6, kUnwritten);
    small.resize(8, kUnwritten);
    dcmpGetFrame(&decoded.acc, 0.0f, 16, small.data(), 6);
    EXPECT_EQ(small[5], 5.0f);
    EXPECT_EQ(small[6], kUnwritten);
    EXPECT_EQ(small[7], kUnwritten);
}

TEST(ChannelDecoder, EmptyChunkWritesNothingEvenAfterAFullOne) {
    adfgen::Chunk full;
    full.frames = 2;
    full.channels.push_back(Channel(1, {4.0f}));
    Decoded decoded;
    Decode(full, decoded);
    // The same accessor taken over by an empty chunk must forget the old one.
    adfgen::Chunk empty;
    empty.frames = 2;
    std::string error;
    std::vector<uint8_t> stream;
    ASSERT_TRUE(adfgen::WriteChunkStream(empty, stream, &error));
    dcmpInitFrameAccessor(&decoded.acc, stream.data(), 2);
    std::vector<float> out(8, kUnwritten);
    dcmpGetFrame(&decoded.acc, 1.0f, 0, out.data(), 8);
    dcmpGetFrameRange(&decoded.acc, 1.0f, 0, 8, out.data());
    for (float value : out) {
        EXPECT_EQ(value, kUnwritten);
    }
}

// Two chunks whose group-7 block ends on an odd offset B. In the first,
// B + 1 + 2·Fc·G8 is a multiple of 4 and the float block starts at the end
// of the word block; in the second it starts where the format's rule says,
// B + 2·Fc·G8 + ((B + 1 + 2·Fc·G8) & 3).
TEST(ChannelDecoder, FloatBlockAfterAnOddHalfRateBlock) {
    struct LayoutCase {
        int halfRate;
        int words;
        uint32_t groupSevenEnd;
        uint32_t floatStart;
    };
    const LayoutCase cases[] = {
        {1, 2, 35, 44},  // 35 + 1 + 8 = 44: the end of the word block
        {2, 1, 37, 43},  // 37 + 4 + ((37 + 1 + 4) & 3)
    };
    for (const LayoutCase& c : cases) {
        adfgen::Chunk chunk;
        chunk.frames = 2;
        int index = 0;
        for (int k = 0; k < c.halfRate; ++k) {
            adfgen::Channel channel = Channel(7, {0.0f, 1.0f}, {7, 9});
            channel.outputIndex = index++;
            chunk.channels.push_back(channel);
        }
        for (int k = 0; k < c.words; ++k) {
            adfgen::Channel channel = Channel(8, {0.0f, 1.0f}, {0x1234, 0xABCD});
            channel.outputIndex = index++;
            chunk.channels.push_back(channel);
        }
        adfgen::Channel floats = Channel(9, {}, {}, {-3.5f, 6.25f});
        floats.outputIndex = index++;
        chunk.channels.push_back(floats);
        Decoded decoded;
        Decode(chunk, decoded);
        uint8_t counts[adf::kGroupCount] = {};
        std::copy(decoded.stream.begin() + 1, decoded.stream.begin() + 11, counts);
        const adf::StreamLayout layout = adf::AdfStreamLayout(counts, 2);
        const uint32_t groupSevenEnd = layout.samples8Half + static_cast<uint32_t>(2 * c.halfRate);
        EXPECT_EQ(groupSevenEnd, c.groupSevenEnd);
        EXPECT_EQ(layout.samples32, c.floatStart);
        EXPECT_GE(layout.samples32, layout.samples16 + 4u * static_cast<uint32_t>(c.words));
        std::vector<float> out(8, kUnwritten);
        dcmpGetFrame(&decoded.acc, 1.0f, index, out.data(), 8);
        EXPECT_EQ(out[c.halfRate + c.words - 1], static_cast<float>(0xABCD));
        EXPECT_EQ(out[index - 1], 6.25f);
        dcmpGetFrame(&decoded.acc, 0.5f, index, out.data(), 8);
        EXPECT_EQ(out[index - 1], 1.375f);
    }
}

}  // namespace
