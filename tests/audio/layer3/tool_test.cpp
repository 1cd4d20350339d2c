// The repacking tool's "JL31" sample files: chunked rows that decode, chunk
// by chunk, to the frame codec's output of the same encoding less the
// latency; seek data that adds up to the chunks; identical bytes every run.

#include <gtest/gtest.h>

#include <cstring>

#include "audio/engine/JxLayer3DecBase.h"
#include "audio/engine/Layer3Dec.h"
#include "l3_sample.h"
#include "layer3_fixture.h"

namespace {

using namespace layer3test;
namespace ac = qz::audio::core;

// One data chunk of the stream: the sample count per channel from its header, and the bytes after
// that header.
struct Chunk {
    uint32_t samples;
    std::vector<uint8_t> payload;
};

// Walks the stream by each chunk's own size until a chunk that is not tagged 'D'. A data chunk has
// an 8-byte header: the tag, a 24-bit big-endian size, then a 32-bit big-endian sample count.
std::vector<Chunk> Chunks(const std::vector<uint8_t>& sns) {
    std::vector<Chunk> out;
    size_t at = 0;
    while (at + 4 <= sns.size() && sns[at] == 'D') {
        const uint32_t size =
            (uint32_t{sns[at + 1]} << 16) | (uint32_t{sns[at + 2]} << 8) | sns[at + 3];
        const uint32_t samples = (uint32_t{sns[at + 4]} << 24) | (uint32_t{sns[at + 5]} << 16) |
                                 (uint32_t{sns[at + 6]} << 8) | sns[at + 7];
        // The size counts the header too: size bytes 00 01 20 give 288, so the payload is 280
        // bytes and the next chunk starts 288 bytes on.
        out.push_back(
            {samples, std::vector<uint8_t>(sns.begin() + at + 8, sns.begin() + at + size)});
        at += size;
    }
    // The walk must stop exactly 4 bytes before the end, which leaves room for the end chunk and
    // nothing else.
    EXPECT_EQ(at + 4, sns.size()) << "the stream ends with its end chunk";
    return out;
}

TEST(L3Repack, Jl31FilesDecodeChunkByChunkToTheFrameCodecsOutput) {
    const int length = 40000;
    const auto music = MakeSignal(Signal::kTones, 2, length, 32000);
    const auto vocal = MakeSignal(Signal::kSweep, 2, length, 32000);
    // Two stereo signals become four channels: music is 0 and 1, vocal is 2 and 3. Different
    // signals in the pairs make a swapped pair or channel show up in the comparison below.
    std::vector<std::vector<int16_t>> channels(4, std::vector<int16_t>(length));
    for (int i = 0; i < length; ++i) {
        channels[0][i] = music[2 * i];
        channels[1][i] = music[2 * i + 1];
        channels[2][i] = vocal[2 * i];
        channels[3][i] = vocal[2 * i + 1];
    }
    l3repack::Layer3Sample sample;
    std::string error;
    ASSERT_TRUE(
        l3repack::WriteLayer3Sample(channels, 32000, l3repack::Form::kJl31, &sample, &error))
        << error;
    l3repack::Layer3Sample again;
    ASSERT_TRUE(
        l3repack::WriteLayer3Sample(channels, 32000, l3repack::Form::kJl31, &again, &error));
    EXPECT_EQ(sample.files.snr, again.files.snr);
    EXPECT_EQ(sample.files.sns, again.files.sns);
    EXPECT_EQ(sample.files.sek, again.files.sek);
    EXPECT_EQ(sample.files.header.codec, 5);

    const std::vector<Chunk> chunks = Chunks(sample.files.sns);
    ASSERT_GE(chunks.size(), 2u);
    uint32_t total = 0;
    for (const Chunk& chunk : chunks) {
        total += chunk.samples;
    }
    // The chunks count only the signal's own samples, with no encoder padding added to the total.
    EXPECT_EQ(total, static_cast<uint32_t>(length));

    // The same encodings straight from the encoder, through the frame codec.
    l3repack::EncodeOptions options;
    options.mode = l3repack::StereoMode::kJointStereo;
    // Without the reservoir no frame borrows bits from earlier ones.
    options.reservoir = false;
    const auto musicFrames = Encode(music, options);
    const auto vocalFrames = Encode(vocal, options);
    WithSystem([&](ac::System* system) {
        // All chunks are fed before the first sample is pulled, so the decoder needs a request
        // slot for each.
        ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer31Dec::GetDecoderDesc(), 4,
                                           static_cast<unsigned>(chunks.size()));
        ASSERT_NE(decoder, nullptr);
        for (size_t i = 0; i < chunks.size(); ++i) {
            // Only the first chunk resets the decoder; the others continue it, so that the overlap
            // between granules carries across chunk borders.
            decoder->Feed(chunks[i].payload.data(), static_cast<int>(chunks[i].samples),
                          i == 0 ? ac::kFeedReset : ac::kFeedContinuation, 0, nullptr, 0,
                          static_cast<int>(chunks[i].payload.size()));
        }
        const Planar ours = Pull(decoder, 4, length);
        decoder->Release();
        // The frame codec's output has 1105 samples of latency ahead of the signal, so more is
        // decoded than is compared: 40000 + 1105 + 1152 = 42257 samples, one frame of 1152 to
        // spare.
        const int frameSamples = length + 1105 + 1152;
        const Planar a =
            DecodeWith(system, ac::Layer3Dec::GetDecoderDesc(), musicFrames, 2, frameSamples);
        const Planar b =
            DecodeWith(system, ac::Layer3Dec::GetDecoderDesc(), vocalFrames, 2, frameSamples);
        ASSERT_EQ(ours[0].size(), static_cast<size_t>(length));
        const std::vector<float>* expected[4] = {&a[0], &a[1], &b[0], &b[1]};
        for (int c = 0; c < 4; ++c) {
            ASSERT_GE(expected[c]->size(), static_cast<size_t>(length + 1105));
            // Bit for bit, with no tolerance: our sample 0 is held against sample 1105 of the
            // frame codec, and our 39999 against its 41104.
            EXPECT_EQ(
                std::memcmp(ours[c].data(), expected[c]->data() + 1105, length * sizeof(float)), 0)
                << "channel " << c;
        }
    });
}

TEST(L3Repack, RefusesWhatTheFormsCannotCarry) {
    std::string error;
    l3repack::Layer3Sample sample;
    EXPECT_FALSE(l3repack::WriteLayer3Sample({std::vector<int16_t>(1000)}, 22050,
                                             l3repack::Form::kJl31, &sample, &error));
    // Channels of unequal length, here 1000 and 999 samples, are refused, and so is an empty
    // channel list below.
    EXPECT_FALSE(
        l3repack::WriteLayer3Sample({std::vector<int16_t>(1000), std::vector<int16_t>(999)}, 32000,
                                    l3repack::Form::kJl31, &sample, &error));
    EXPECT_FALSE(l3repack::WriteLayer3Sample({}, 32000, l3repack::Form::kJl31, &sample, &error));
    // Left unset here, so its value is read only after the parse that should succeed.
    l3repack::Form form;
    EXPECT_FALSE(l3repack::ParseForm("mp3", &form));
    EXPECT_TRUE(l3repack::ParseForm("l32s", &form));
    EXPECT_EQ(form, l3repack::Form::kL32S);
}

}  // namespace
