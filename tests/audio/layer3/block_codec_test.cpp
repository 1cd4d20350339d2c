// The block codecs "JL31", "L32P" and "L32S": agreement with the frame codec
// on the same encoded granules, the latency and the row arithmetic of a
// start sample, the block header modes, and damaged granules.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "audio/engine/JxLayer3DecBase.h"
#include "audio/engine/Layer3Dec.h"
#include "engine_fixture.h"
#include "l3_repack.h"
#include "layer3_fixture.h"

namespace {

using namespace layer3test;
namespace ac = qz::audio::core;
using l3repack::Bytes;
using l3repack::PairGranules;
using l3repack::StereoMode;

// Checks the block decoders against the frame decoder by giving both the same encoded audio. A
// stereo and a mono signal are encoded as frames and split into granules; the tests repack these
// into blocks, in rows of 576 samples, feed them with a sample count, and compare the output or
// the decoder's read position. The frame decoder's output is the reference, shifted by the latency
// that the block decoder has already removed. Other tests build single blocks by hand, damage or
// cut a row, or make an allocation fail by name.
constexpr int kRate = 32000;
// Longer than one row of 576 samples, so it uses up row 0 and 529 samples of row 1. A JL31 stream
// of n rows is therefore fed as n x 576 - 1105 samples, 4655 for ten rows.
constexpr int kLatency = 1105;

// Holds each signal both as whole frames and as split granules, so both kinds of codec decode the
// same encoded bits. That is what lets a test ask for bit-equal output.
struct Stream {
    Bytes stereoFrames;
    Bytes monoFrames;
    PairGranules stereo;
    PairGranules mono;
};

// A stereo pair and a mono pair of 32 kHz audio without the reservoir.
const Stream& ThreeChannelStream() {
    // Encoded on first use and then shared by the tests, so a test that alters a granule has to
    // work on a copy.
    static const Stream stream = [] {
        Stream s;
        const int samples = 12000;
        l3repack::EncodeOptions options;
        options.sampleRate = kRate;
        // With the reservoir a granule's main data may begin in an earlier frame; without it each
        // granule can be lifted out and packed on its own.
        options.reservoir = false;
        options.mode = StereoMode::kJointStereo;
        s.stereoFrames = Encode(MakeSignal(Signal::kClicks, 2, samples, kRate), options);
        options.mode = StereoMode::kMono;
        options.kbps = 48;
        s.monoFrames = Encode(MakeSignal(Signal::kTones, 1, samples, kRate), options);
        std::string error;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void and
        // this lambda returns the stream.
        EXPECT_TRUE(l3repack::SplitGranules(s.stereoFrames, &s.stereo, &error)) << error;
        EXPECT_TRUE(l3repack::SplitGranules(s.monoFrames, &s.mono, &error)) << error;
        return s;
    }();
    return stream;
}

// Comparing bit patterns tells 0.0 from -0.0 and lets a NaN equal itself, which == on floats does
// not.
uint32_t Bits(float v) {
    uint32_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
}

TEST(JxLayer31, OutputIsTheFrameCodecsOutputLessTheLatencyBitForBit) {
    const Stream& s = ThreeChannelStream();
    const int rows = static_cast<int>(s.stereo.granules.size());
    const auto block = l3repack::BuildJl31({s.stereo, s.mono}, rows);
    const int samples = rows * 576 - kLatency;
    WithSystem([&](ac::System* system) {
        const Planar ours =
            DecodeWith(system, ac::JxLayer31Dec::GetDecoderDesc(), block.data, 3, samples);
        const Planar stereo =
            DecodeWith(system, ac::Layer3Dec::GetDecoderDesc(), s.stereoFrames, 2, rows * 576);
        const Planar mono =
            DecodeWith(system, ac::Layer3Dec::GetDecoderDesc(), s.monoFrames, 1, rows * 576);
        ASSERT_EQ(ours[0].size(), static_cast<size_t>(samples));
        const std::vector<float>* expected[3] = {&stereo[0], &stereo[1], &mono[0]};
        double energy = 0.0;
        for (int c = 0; c < 3; ++c) {
            int mismatches = 0;
            for (int k = 0; k < samples; ++k) {
                // The summed energy keeps the test from passing on two equally silent outputs.
                energy += ours[c][k] * ours[c][k];
                mismatches += Bits(ours[c][k]) != Bits((*expected[c])[k + kLatency]) ? 1 : 0;
            }
            EXPECT_EQ(mismatches, 0) << "channel " << c;
        }
        EXPECT_GT(energy, 1.0);
    });
}

TEST(JxLayer31, FirstCallAfterAResetGives47SamplesThen576) {
    const Stream& s = ThreeChannelStream();
    const auto block = l3repack::BuildJl31({s.stereo}, 10);
    WithSystem([&](ac::System* system) {
        ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer31Dec::GetDecoderDesc(), 2);
        ASSERT_NE(decoder, nullptr);
        decoder->Feed(block.data.data(), 10 * 576 - kLatency, ac::kFeedReset, 0, nullptr, 0,
                      static_cast<int>(block.data.size()));
        std::vector<float> storage;
        // This call decodes rows 0 and 1 together and returns what the latency leaves: 1152 - 1105
        // = 47.
        EXPECT_EQ(DecodeOnce(decoder, storage, 2, 576), 47);
        auto* state = decoder->State<ac::JxLayer3DecBase>();
        // Rows 0 and 1 were read.
        EXPECT_EQ(state->mpRead - block.data.data(), block.seek[0] + block.seek[1]);
        EXPECT_EQ(DecodeOnce(decoder, storage, 2, 576), 576);
        EXPECT_EQ(DecodeOnce(decoder, storage, 2, 576), 576);
        decoder->Release();
    });
}

TEST(JxLayer3Seek, AStartSampleSkipsWholeRowsThroughTheSeekData) {
    struct Case {
        ac::DecoderDesc* desc;
        bool jl31;
        int rowsSkipped;
        int firstDrop;
    };
    // Both cases start at sample 10000. JL31 adds the latency first: 11105 = 19 x 576 + 161, so 19
    // rows are skipped and 161 samples dropped from the next. L32P divides the start itself: 10000
    // = 17 x 576 + 208.
    const Case cases[] = {
        {ac::JxLayer31Dec::GetDecoderDesc(), true, 19, 161},
        {ac::JxLayer32PcmDec::GetDecoderDesc(), false, 17, 208},
    };
    const Stream& s = ThreeChannelStream();
    const int rows = 24;
    for (const Case& c : cases) {
        const auto block =
            c.jl31 ? l3repack::BuildJl31({s.stereo}, rows) : l3repack::BuildL32({s.stereo}, rows);
        Bytes table;
        for (int16_t entry : block.seek) {
            table.push_back(static_cast<uint8_t>(static_cast<uint16_t>(entry) >> 8));
            table.push_back(static_cast<uint8_t>(entry));
        }
        // Bytes of the rows before the first decoded one, walked block by block.
        size_t expectedOffset = 0;
        // Summed from the granules themselves, with 1 header byte each in JL31 and 2 in L32P, so
        // the expected position does not depend on the seek table.
        for (int r = 0; r < c.rowsSkipped; ++r) {
            const size_t size =
                c.jl31 ? 1 + s.stereo.granules[r].size() : 2 + s.stereo.granules[r].size();
            expectedOffset += size;
        }
        WithSystem([&](ac::System* system) {
            ac::Decoder* decoder = MakeDecoder(system, c.desc, 2);
            ASSERT_NE(decoder, nullptr);
            decoder->Feed(block.data.data(), rows * 576 - kLatency, ac::kFeedReset, 10000,
                          table.data(), 0, static_cast<int>(block.data.size()));
            std::vector<float> storage;
            const int first = DecodeOnce(decoder, storage, 2, 576);
            auto* state = decoder->State<ac::JxLayer3DecBase>();
            // One row was decoded after the skipped ones.
            const size_t rowBytes = (c.jl31 ? 1 : 2) + s.stereo.granules[c.rowsSkipped].size();
            EXPECT_EQ(static_cast<size_t>(state->mpRead - block.data.data()),
                      expectedOffset + rowBytes);
            // The partial row makes the first call short: 576 - 161 = 415 samples, or 576 - 208 =
            // 368.
            EXPECT_EQ(first, 576 - c.firstDrop);
            EXPECT_EQ(state->mDelay, 0);
            decoder->Release();
        });
    }
}

// A JxLayer32 block of `size` bytes with the long header.
Bytes LongBlock(int mode, int rawOffset, int rawCount, const Bytes& granule,
                const std::vector<int16_t>& raw) {
    // Two bytes of flags and size, the four-byte word below, the granule, then two bytes per raw
    // value. The size must stay below 0x4000, or its top bits would run into the two flags.
    const uint32_t size = static_cast<uint32_t>(6 + granule.size() + 2 * raw.size());
    Bytes out = {static_cast<uint8_t>(0x80 | 0x40 | (size >> 8)), static_cast<uint8_t>(size)};
    // Packed as 2 bits of mode and 10 bits each for offset, count and granule size. Nothing is
    // masked, so the last three must stay below 1024. Mode 2, offset 100, count 100 and no granule
    // give 0x86419000.
    const uint32_t x =
        (static_cast<uint32_t>(mode) << 30) | (static_cast<uint32_t>(rawOffset) << 20) |
        (static_cast<uint32_t>(rawCount) << 10) | static_cast<uint32_t>(granule.size());
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(x >> shift));
    }
    out.insert(out.end(), granule.begin(), granule.end());
    for (int16_t v : raw) {
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        out.push_back(static_cast<uint8_t>(v));
    }
    return out;
}

TEST(JxLayer32Block, HeadersGiveTheirUsableSamplesAndRawSamples) {
    const Stream& s = ThreeChannelStream();
    WithSystem([&](ac::System* system) {
        // Short header of size 300: a 298-byte granule (padded) and 576 samples.
        {
            Bytes granule = s.stereo.granules[3];
            ASSERT_LE(granule.size(), 298u);
            granule.resize(298, 0);
            // 300 is 0x12C, so the header bytes are 0x41 and 0x2C. The size includes these two
            // bytes, which leaves 298 for the granule.
            Bytes block = {0x40 | (300 >> 8), 300 & 0xFF};
            block.insert(block.end(), granule.begin(), granule.end());
            ac::JxLayer32Block header;
            EXPECT_EQ(header.Read(block.data(), static_cast<ac::u32>(block.size())), 300u);
            EXPECT_EQ(header.mGranuleBytes, 298);
            ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer32SpikeDec::GetDecoderDesc(), 2);
            decoder->Feed(block.data(), 576, ac::kFeedReset, 0, nullptr, 0,
                          static_cast<int>(block.size()));
            std::vector<float> storage;
            EXPECT_EQ(DecodeOnce(decoder, storage, 2, 576), 576);
            decoder->Release();
        }
        // Mode 2 without a granule: raw offset 100, count 100 -> 100 zeros,
        // then the raw samples, 200 usable.
        {
            std::vector<int16_t> raw;
            // The channels are interleaved, so the header's count of 100 per channel stands for
            // 200 values. Opposite signs would expose swapped channels.
            for (int i = 0; i < 100; ++i) {
                raw.push_back(static_cast<int16_t>(1000 + i));   // first channel
                raw.push_back(static_cast<int16_t>(-1000 - i));  // second
            }
            const Bytes block = LongBlock(2, 100, 100, {}, raw);
            ac::Decoder* decoder = MakeDecoder(system, ac::JxLayer32PcmDec::GetDecoderDesc(), 2);
            decoder->Feed(block.data(), 200, ac::kFeedReset, 0, nullptr, 0,
                          static_cast<int>(block.size()));
            std::vector<float> storage;
            ASSERT_EQ(DecodeOnce(decoder, storage, 2, 576), 200);
            // Each channel has room for the 576 requested samples, so the second starts at 576
            // even though 200 were produced. The raw values over 32768 are exact in a float, which
            // permits the equality test.
            for (int i = 0; i < 100; ++i) {
                ASSERT_EQ(storage[i], 0.0f) << i;
                ASSERT_EQ(storage[576 + i], 0.0f) << i;
                ASSERT_EQ(storage[100 + i], (1000.0f + i) / 32768.0f) << i;
                ASSERT_EQ(storage[576 + 100 + i], (-1000.0f - i) / 32768.0f) << i;
            }
            decoder->Release();
        }
    });
}

// Row 1 of a one-pair "JL31" stream made faulty in several ways: that row
// decodes as silence and the rows after it decode as they would otherwise.
TEST(JxLayer31, ADamagedGranuleIsSilentAndTheNextRowsDecode) {
    const Stream& s = ThreeChannelStream();
    const int rows = 8;
    struct Damage {
        const char* name;
        std::function<void(PairGranules&)> apply;
        bool lengthKnown;  // the granule's own length still reads right
    };
    const std::vector<Damage> damages = {
        {"version 1 header",
         [](PairGranules& p) {
             Bytes& g = p.granules[3];
             g[0] = static_cast<uint8_t>((g[0] & 0x3F) | 0x40);
         },
         false},
        {"big values 289",
         [](PairGranules& p) {
             // big_values follows the header, the granule index, the
             // selection flags of granule 1 and part2_3_length.
             Bytes& g = p.granules[3];
             // The field starts at bit 29, so its nine bits span bytes 3 and 4. 289 is one pair
             // more than the 288 that fill 576 samples.
             const int at = 8 + 1 + 8 + 12;
             for (int b = 0; b < 9; ++b) {
                 const int bit = at + b;
                 const uint8_t mask = static_cast<uint8_t>(0x80u >> (bit % 8));
                 if (((289 >> (8 - b)) & 1) != 0) {
                     g[bit / 8] |= mask;
                 } else {
                     g[bit / 8] &= static_cast<uint8_t>(~mask);
                 }
             }
         },
         true},
        {"a mono granule in a stereo pair",
         [&s](PairGranules& p) { p.granules[3] = s.mono.granules[3]; }, true},
    };
    const auto clean = l3repack::BuildJl31({s.stereo}, rows);
    WithSystem([&](ac::System* system) {
        const int samples = rows * 576 - kLatency;
        const Planar reference =
            DecodeWith(system, ac::JxLayer31Dec::GetDecoderDesc(), clean.data, 2, samples);
        for (const Damage& damage : damages) {
            // A copy, since the shared stream must stay intact for the other damages and tests.
            PairGranules broken = s.stereo;
            damage.apply(broken);
            const auto block = l3repack::BuildJl31({broken}, rows);
            const Planar out =
                DecodeWith(system, ac::JxLayer31Dec::GetDecoderDesc(), block.data, 2, samples);
            ASSERT_EQ(out[0].size(), static_cast<size_t>(samples)) << damage.name;
            // Row 3 covers output samples 3 * 576 - 1105 to 4 * 576 - 1106.
            const int from = 3 * 576 - kLatency;
            double silent = 0.0;
            for (int k = from; k < from + 576; ++k) {
                silent += std::fabs(out[0][k]) + std::fabs(out[1][k]);
            }
            EXPECT_EQ(silent, 0.0) << damage.name;
            if (!damage.lengthKnown) {
                continue;
            }
            // Rows two further on have their histories back to normal
            // within the reference's float rounding of the restart.
            const int later = 6 * 576 - kLatency;
            // Row 6 starts at output sample 3456 - 1105 = 2351. The damaged row interrupted the
            // decoder's history, so more than 20 dB is asked for instead of equal bits.
            std::vector<float> a(reference[0].begin() + later, reference[0].begin() + later + 576);
            std::vector<float> b(out[0].begin() + later, out[0].begin() + later + 576);
            EXPECT_GT(SnrDb(a, b), 20.0) << damage.name;
        }
        // Main data that runs past the request's bytes: the cut row is
        // silent, nothing is read beyond the data.
        Bytes cut(clean.data.begin(), clean.data.begin() + clean.seek[0] + clean.seek[1] + 20);
        // The data holds two whole rows plus 20 bytes of row 2. The 576 samples asked for are 47
        // from row 1 and 529 from the cut row.
        const Planar out = DecodeWith(system, ac::JxLayer31Dec::GetDecoderDesc(), cut, 2, 576);
        ASSERT_EQ(out[0].size(), 576u);
        // Samples 0-46 come from row 1, which is whole; row 2 is cut.
        for (int k = 47; k < 576; ++k) {
            ASSERT_EQ(out[0][k], 0.0f) << k;
        }
    });
}

TEST(JxLayer3Codecs, CreationFailsWhenACoresHistoryCannotBeAllocated) {
    for (const char* name : {"JXLayer3Core Instances", "PolySynthHistoryF", "MP3HybridHistory"}) {
        enginetest::WithSystem([&](ac::System* system, enginetest::TestAllocator& allocator) {
            allocator.mFailName = name;
            EXPECT_EQ(MakeDecoder(system, ac::JxLayer31Dec::GetDecoderDesc(), 3), nullptr) << name;
            ac::Decoder* frames = MakeDecoder(system, ac::Layer3Dec::GetDecoderDesc(), 2);
            // The frame decoder needs the other two histories as well, so its creation must fail
            // too. For the core instances no result is demanded, and a decoder that does come back
            // is released.
            if (std::string(name) != "JXLayer3Core Instances") {
                EXPECT_EQ(frames, nullptr) << name;
            } else if (frames != nullptr) {
                frames->Release();
            }
        });
    }
}

}  // namespace
