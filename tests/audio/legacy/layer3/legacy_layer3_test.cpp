// The legacy Layer III objects decode as the engine's decoders do: standard
// frames through Snd::CMpegLayer3, one-granule packets through
// Snd::CJXLayer3; refused headers and data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/engine/Layer3Dec.h"
#include "audio/legacy/CJXLayer3.h"
#include "audio/legacy/CMpegLayer3.h"
#include "l3_repack.h"
#include "layer3_fixture.h"

namespace {

using namespace layer3test;
namespace ac = qz::audio::core;

// The legacy objects put out samples at 16-bit scale, the engine at +-1.0. Scaling by a power of
// two only changes a float's exponent, so the tests can ask for exact equality.
constexpr float kToUnit = 1.0f / 32768.0f;

// Encodes six frames' worth of tones (6912 samples per channel) at 32 kHz, 64 kbps per channel.
std::vector<uint8_t> Frames(int channels, bool reservoir) {
    l3repack::EncodeOptions options;
    options.sampleRate = 32000;
    options.mode = channels == 1 ? l3repack::StereoMode::kMono : l3repack::StereoMode::kStereo;
    options.kbps = channels == 1 ? 64 : 128;
    options.reservoir = reservoir;
    return Encode(MakeSignal(Signal::kTones, channels, 6 * 1152, 32000), options);
}

// Both decoders get the same bytes, and five frames of 1152 samples are compared, one fewer than
// the signal fills.
TEST(LegacyLayer3, StandardFramesDecodeAsTheEngineFrameDecoder) {
    for (const int channels : {1, 2}) {
        const std::vector<uint8_t> frames = Frames(channels, true);
        WithSystem([&](ac::System* system) {
            const int samples = 5 * 1152;
            const Planar engine = DecodeWith(system, ac::Layer3Dec::GetDecoderDesc(), frames,
                                             static_cast<unsigned>(channels), samples);
            Snd::CMpegLayer3 decoder(system);
            ASSERT_EQ(decoder.Open(frames.data(), static_cast<int>(frames.size())), 0);
            EXPECT_EQ(decoder.Channels(), channels);
            // Room for two channels; a mono stream fills only the first half.
            std::vector<float> out(2 * 1152);
            for (int f = 0; f < 5; ++f) {
                ASSERT_EQ(decoder.Decode(out.data()), 0) << f;
                for (int c = 0; c < channels; ++c) {
                    for (int i = 0; i < 1152; ++i) {
                        // Each call writes one frame, channel after channel, while the engine's
                        // planes run on through all frames: for frame 2, channel 1, sample 5,
                        // out[1157] is held against engine[1][2309].
                        ASSERT_EQ(out[static_cast<size_t>(c * 1152 + i)] * kToUnit,
                                  engine[static_cast<size_t>(c)][static_cast<size_t>(f * 1152 + i)])
                            << channels << " channels, frame " << f << " channel " << c << " at "
                            << i;
                    }
                }
            }
            // Back to the start: the first frame again (its reservoir was
            // empty there, so it decodes).
            decoder.Seek(frames.data());
            EXPECT_EQ(decoder.Decode(out.data()), 0);
            decoder.Close();
        });
    }
}

TEST(LegacyLayer3, OneGranulePacketsDecodeAsTheirFrames) {
    // With the reservoir off, each frame's main data lies within that frame.
    const std::vector<uint8_t> frames = Frames(1, false);
    l3repack::PairGranules granules;
    std::string error;
    ASSERT_TRUE(l3repack::SplitGranules(frames, &granules, &error)) << error;
    ASSERT_GE(granules.granules.size(), 8u);
    // The packets lie back to back with no index, so the decoder has to find each packet's end
    // itself; the payload size check below shows that it does.
    std::vector<uint8_t> packets;
    for (size_t g = 0; g < 8; ++g) {
        packets.insert(packets.end(), granules.granules[g].begin(), granules.granules[g].end());
    }
    WithSystem([&](ac::System* system) {
        // Eight granules of 576 samples are four frames of 1152, 4608 samples in all.
        const Planar engine =
            DecodeWith(system, ac::Layer3Dec::GetDecoderDesc(), frames, 1, 4 * 1152);
        Snd::CJXLayer3 decoder(system, 1);
        ASSERT_EQ(decoder.Open(packets.data(), static_cast<int>(packets.size())), 0);
        for (size_t g = 0; g < 8; ++g) {
            ASSERT_EQ(decoder.Decode(), 0) << g;
            EXPECT_EQ(decoder.PayloadSize(), static_cast<int>(granules.granules[g].size())) << g;
            for (int i = 0; i < 576; ++i) {
                // Output() holds only the latest granule: sample 10 of granule 3 matches engine
                // sample 1738.
                ASSERT_EQ(decoder.Output()[i] * kToUnit,
                          engine[0][g * 576 + static_cast<size_t>(i)])
                    << "granule " << g << " at " << i;
            }
        }
        EXPECT_EQ(decoder.Decode(), -1) << "past the last packet";
    });
}

TEST(LegacyLayer3, HeadersAndDataThatCannotBeDecodedAreRefused) {
    WithSystem([](ac::System* system) {
        Snd::CMpegLayer3 frames(system);
        // The sync needs its top 11 bits set, and here the highest is clear. The next header has
        // sync but bitrate index 0, which means free format; the third differs from it only in
        // having index 9, and is accepted.
        EXPECT_EQ(frames.ProcessHeader(0x7FFB9000u), -1) << "no sync";
        EXPECT_EQ(frames.ProcessHeader(0xFFFB0000u), -1) << "free format";
        EXPECT_EQ(frames.ProcessHeader(0xFFFB9000u), 0);
        const uint8_t noise[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(frames.Open(noise, 8), -1);
        EXPECT_EQ(frames.Open(nullptr, 100), -1);
        std::vector<float> out(2304);
        // The failed opens above leave nothing to decode, so Decode must report an error.
        EXPECT_EQ(frames.Decode(out.data()), -1) << "not open";

        Snd::CJXLayer3 packets(system, 2);
        EXPECT_EQ(packets.Open(nullptr, 10), -1);
        EXPECT_EQ(packets.Decode(), -1);
    });
}

}  // namespace
