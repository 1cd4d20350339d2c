// Packet streams through the whole library on a hand-run engine: a sine
// through the host's output areas, scaled and panned; XA and MT streams
// against their decoders; a stretched voice that waits for its frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "audio/engine/System.h"
#include "audio/legacy/mt/CMTBLKDecf.h"
#include "audio/legacy/snd_channels.h"
#include "audio/legacy/snd_mixer.h"
#include "audio/legacy/snd_system.h"
#include "audio/legacy/xa/CJXXABLKDecf.h"
#include "graph_fixture.h"
#include "support/legacy_sound/legacy_sound_rig.h"
#include "support/legacy_sound/packet_client.h"
#include "support/lsb_bit_writer.h"

namespace {

using namespace qz::audio::core;
using support::LegacySoundRig;
using support::PacketClient;

constexpr float kPi = 3.14159265358979f;

// At 1000 Hz and 32000 frames a second one cycle is 32 frames. The peak of 12000 stays well inside
// int16_t.
std::vector<int16_t> Sine(int frames, float hz, int rate) {
    std::vector<int16_t> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(
            std::lround(12000.0 * std::sin(2.0 * kPi * hz * i / static_cast<double>(rate))));
    }
    return samples;
}

// The dry gain the library gave output `output` of the voice's master.
float DryGain(int handle, int output) {
    // The handle must still be live: for a stale one SNDVOICEI_get gives -8, which is no index
    // into voices.
    return sndmix.voices[SNDVOICEI_get(handle)].targetDryGain[output];
}

TEST(LegacyEndToEnd, APcmSineReachesTheHostAreasScaledAndPanned) {
    graphtest::WithGraph([](System* system) {
        struct Case {
            uint16_t azimuth;
            float speakerGains[5];
        };
        const Case cases[] = {
            {0x0000, {1.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
            {0x1000, {180.0f / 255.0f, 180.0f / 255.0f, 0.0f, 0.0f, 0.0f}},
        };
        for (const Case& c : cases) {
            // Each azimuth gets a rig and a client of its own, so the gains and recordings of one
            // case do not reach the next.
            LegacySoundRig rig(system);
            ASSERT_TRUE(rig.Started());
            PacketClient client;
            SNDPLAYOPTS options;
            options.monoAzimuth = c.azimuth;
            const int handle = client.Start({32000, 1, 7}, SNDSAMPLEATTR{}, options);
            ASSERT_GE(handle, 0);
            const std::vector<int16_t> sine = Sine(2048, 1000.0f, 32000);
            // Eight packets of 256 frames make 2048, the same as the eight blocks of 256 served
            // below, so the sound ends with the recording.
            for (int p = 0; p < 8; ++p) {
                const std::vector<int16_t> piece(sine.begin() + p * 256,
                                                 sine.begin() + (p + 1) * 256);
                ASSERT_GE(client.SubmitPcm({piece}, p > 0), 0);
            }
            const float volume = sndgs.channels[SNDVOICEI_get(handle)].computedVolume;
            EXPECT_NEAR(volume, 1.0f, 1e-6f) << "volume 127 at level 1.0";
            rig.ClearRecordings();
            rig.Serve(8);
            for (int s = 0; s < 5; ++s) {
                const float gain = DryGain(handle, s);
                EXPECT_FLOAT_EQ(gain, volume * c.speakerGains[s]) << s;
                const std::vector<float>& out = rig.Recorded(s);
                for (int i = 0; i < 2048; ++i) {
                    // The comparison is exact, so the product has to be formed in this order; a
                    // float multiplication grouped another way may round differently in the last
                    // bit.
                    const float expected =
                        gain * static_cast<float>(sine[static_cast<size_t>(i)]) * kMixOutputScale;
                    ASSERT_EQ(out[static_cast<size_t>(i)], expected)
                        << "speaker " << s << " frame " << i << " azimuth " << c.azimuth;
                }
            }
            for (const float value : rig.Recorded(5)) {
                ASSERT_EQ(value, 0.0f) << "nothing on the low-frequency output";
            }
            // The host's areas are in its own order: library channel 0 is
            // area 1, channel 4 area 0.
            Aur9Service* host = rig.Host();
            // Areas lie 256 apart, one block of frames each, so the second area starts at +256.
            EXPECT_EQ(host->mpOutputs[0], host->mpMixBufStart + 256);
            EXPECT_EQ(host->mpOutputs[4], host->mpMixBufStart);
            EXPECT_EQ(client.Released().size(), 8u);
        }
    });
}

// XA ADPCM blocks of random codes with filters and shifts 0 to 3.
std::vector<uint8_t> XaBlocks(int blocks, unsigned seed) {
    // A block is 15 bytes: one for filter and shift, then 14 bytes with two 4-bit codes in each,
    // which decode to 28 frames. The fixed seed lets a failure be repeated.
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes;
    for (int b = 0; b < blocks; ++b) {
        // C++ leaves open which of the two draws comes first. It makes no difference here, as the
        // reference decoder and the packets get the same bytes.
        bytes.push_back(static_cast<uint8_t>((random() % 4) << 4 | (random() % 4)));
        for (int i = 0; i < 14; ++i) {
            bytes.push_back(static_cast<uint8_t>(random()));
        }
    }
    return bytes;
}

TEST(LegacyEndToEnd, XaPacketsDecodeAsTheDecoderDoes) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        constexpr int kBlocksPerPacket = 10;
        constexpr int kPackets = 6;
        const std::vector<uint8_t> stream = XaBlocks(kBlocksPerPacket * kPackets, 7);
        const int frames = kBlocksPerPacket * kPackets * 28;

        // Two zeros stand in front of the decoded frames; the comparison below skips them with i +
        // 2.
        std::vector<float> reference(static_cast<size_t>(frames) + 2);
        Snd::CJXXABLKDecf decoder;
        // The reference takes the 60 blocks in one piece, while the library gets them as six
        // packets of 150 bytes. A match therefore needs the decoder's state to carry over from one
        // packet to the next.
        ASSERT_EQ(decoder.Feed(stream.data(), static_cast<int>(stream.size()), frames), 0);
        float* at = reference.data() + 2;
        ASSERT_EQ(decoder.Decode(&at, frames), frames);

        PacketClient client;
        const int handle = client.Start({32000, 1, 10}, SNDSAMPLEATTR{}, SNDPLAYOPTS{});
        ASSERT_GE(handle, 0);
        const size_t packetBytes = kBlocksPerPacket * 15;
        for (int p = 0; p < kPackets; ++p) {
            const std::vector<uint8_t> piece(
                stream.begin() + static_cast<long>(p * packetBytes),
                stream.begin() + static_cast<long>((p + 1) * packetBytes));
            ASSERT_GE(client.Submit({piece}, kBlocksPerPacket * 28, p > 0), 0);
        }
        rig.ClearRecordings();
        // Eight blocks are 2048 frames against 1680 in the stream, so the last 368 check what
        // follows the end. Packets of 280 frames do not line up with blocks of 256, so some blocks
        // draw from two packets.
        rig.Serve(8);
        const float gain = DryGain(handle, 0);
        const std::vector<float>& out = rig.Recorded(0);
        for (int i = 0; i < frames; ++i) {
            const float expected = gain * reference[static_cast<size_t>(i) + 2] * kMixOutputScale;
            ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-6f) << i;
        }
        for (int i = frames; i < 8 * 256; ++i) {
            ASSERT_EQ(out[static_cast<size_t>(i)], 0.0f) << "silent once the packets ran out";
        }
    });
}

// Three MT frames of the simple code behind a codec header.
std::vector<uint8_t> MtStream() {
    support::MtStreamWriter writer;
    for (int f = 0; f < 3; ++f) {
        writer.Block(false);
        if (f == 0) {
            writer.Header({0, 0, 1, 3});
        }
        // The twelve coefficients sit at index 32, except for the first, which goes 20, 21, 22 so
        // that the frames differ.
        int k[12];
        for (int& index : k) {
            index = 32;
        }
        k[0] = 20 + f;
        writer.Coefficients(k);
        // Four subframes of 108 codes make the 432 samples a frame that the test counts on. Where
        // j divides by both 5 and 7, as at 35, the 5 wins and the code is 2.
        for (int s = 0; s < 4; ++s) {
            writer.Subframe(0, 0, 2 + f);
            for (int j = 0; j < 108; ++j) {
                writer.Simple(j % 5 == 0 ? 2 : (j % 7 == 0 ? -2 : 0));
            }
        }
        writer.EndFrame();
    }
    return writer.Bytes();
}

TEST(LegacyEndToEnd, MtPacketsDecodeAsTheDecoderDoes) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        const std::vector<uint8_t> stream = MtStream();
        const int frames = 3 * 432;
        std::vector<float> reference(static_cast<size_t>(frames));
        Snd::CMTBLKDecf decoder;
        const Snd::MTFSTATE fresh{0, 0, 1};
        decoder.SetState(&fresh, 0);
        ASSERT_EQ(decoder.Feed(stream.data(), static_cast<int>(stream.size()), frames), 0);
        float* at = reference.data();
        ASSERT_EQ(decoder.Decode(&at, frames), frames);

        PacketClient client;
        const int handle = client.Start({32000, 1, 4}, SNDSAMPLEATTR{}, SNDPLAYOPTS{});
        ASSERT_GE(handle, 0);
        // The packet's first byte is not part of the stream.
        std::vector<uint8_t> packet = {0x5A};
        // The frame count stays 1296 although the packet is one byte longer than what the
        // reference decoder was fed; passing that byte on to the decoder would shift the bit
        // stream by eight bits.
        packet.insert(packet.end(), stream.begin(), stream.end());
        ASSERT_GE(client.Submit({packet}, frames, false), 0);
        rig.ClearRecordings();
        // Five blocks would give 1280 frames, 16 short of 1296, so six are needed.
        rig.Serve(6);
        const float gain = DryGain(handle, 0);
        const std::vector<float>& out = rig.Recorded(0);
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i) {
            const float expected = gain * reference[static_cast<size_t>(i)] * kMixOutputScale;
            ASSERT_NEAR(out[static_cast<size_t>(i)], expected, 1e-6f) << i;
            // Both sides come from the same decoder, so two silent outputs would match; the peak
            // rules that out.
            peak = std::max(peak, std::fabs(expected));
        }
        EXPECT_GT(peak, 0.0f) << "the stream is not silence";
    });
}

TEST(LegacyEndToEnd, AStretchedPacketVoiceWaitsUntilThePlayerHoldsTheFramesItNeeds) {
    graphtest::WithGraph([](System* system) {
        LegacySoundRig rig(system);
        ASSERT_TRUE(rig.Started());
        // Grains of 16 frames over 100000 frames, no splices beyond the half.
        std::vector<uint8_t> map = {0, 8, 0, 1, 0x86, 0xA0};
        map.resize(map.size() + 7000, 0);
        auto* owned = static_cast<uint8_t*>(system->Alloc(static_cast<u32>(map.size()), "map", 16));
        ASSERT_NE(owned, nullptr);
        std::memcpy(owned, map.data(), map.size());
        SNDSAMPLEATTR attributes;
        attributes.stretchMaps[0] = owned;
        attributes.stretchMapBytes[0] = static_cast<int32_t>(map.size());

        PacketClient client;
        const int handle = client.Start({32000, 1, 7}, attributes, SNDPLAYOPTS{});
        ASSERT_GE(handle, 0);
        // Without a stretcher the voice would play the 8 frames straight away, and the waiting
        // below would not be tested.
        ASSERT_NE(sndmix.voices[SNDVOICEI_get(handle)].stretch, nullptr);
        // Eight frames are half a grain, too few for the stretcher to make output from.
        ASSERT_GE(client.SubmitPcm({std::vector<int16_t>(8, 3000)}), 0);
        rig.ClearRecordings();
        rig.Serve(2);
        for (const float value : rig.Recorded(0)) {
            ASSERT_EQ(value, 0.0f);
        }
        // An unchanged count tells waiting apart from taking the frames and dropping them; silence
        // alone would fit both.
        EXPECT_EQ(SNDPKTPLAY_framesoutstanding(client.Slot()), 8) << "nothing was taken";
        EXPECT_EQ(sndmix.voices[SNDVOICEI_get(handle)].state, 2) << "waiting, not ended";

        // Eight packets of 500 add 4000 to the 8 already queued, hence the 4008 below.
        for (int p = 0; p < 8; ++p) {
            ASSERT_GE(client.SubmitPcm({std::vector<int16_t>(500, 3000)}, true), 0);
        }
        rig.ClearRecordings();
        rig.Serve(2);
        int sounding = 0;
        for (const float value : rig.Recorded(0)) {
            sounding += value != 0.0f ? 1 : 0;
        }
        // Two blocks record 512 frames; asking for more than half of them leaves room for a quiet
        // start.
        EXPECT_GT(sounding, 256) << "it plays once the frames are there";
        EXPECT_LT(SNDPKTPLAY_framesoutstanding(client.Slot()), 4008);
    });
}

}  // namespace
