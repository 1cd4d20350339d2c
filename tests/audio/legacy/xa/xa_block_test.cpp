// The XA block decoder: the code table and predictors, raw blocks, partial
// blocks handed out across calls, input that ends early, and the encoder's
// blocks decoded back.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "audio/legacy/xa/CJXXABLKDecf.h"
#include "audio/legacy/xa/XaBlock.h"
#include "xa_encoder.h"

namespace xa_block_test {
namespace {

using Bytes = std::vector<uint8_t>;
using moviewriter::XaChannelEncoder;

// Output with two floats of room in front, as the decoder needs.
struct Output {
    explicit Output(size_t count) : floats(count + 2, 1234.5f) {}
    float* at() { return floats.data() + 2; }
    float operator[](size_t i) const { return floats[i + 2]; }
    std::vector<float> floats;
};

Bytes AdpcmBlock(uint8_t header, std::initializer_list<uint8_t> codes) {
    Bytes block(15, 0);
    block[0] = header;
    size_t i = 1;
    for (uint8_t code : codes) {
        block[i++] = code;
    }
    return block;
}

Bytes RawBlock(int16_t newest, int16_t older, const std::vector<int16_t>& samples) {
    Bytes block = {0xEE};
    for (int16_t value : {newest, older}) {
        block.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        block.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    for (int i = 0; i < 28; ++i) {
        const int16_t value = samples[static_cast<size_t>(i)];
        block.push_back(static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8));
        block.push_back(static_cast<uint8_t>(value & 0xFF));
    }
    return block;
}

std::vector<float> DecodeAll(const Bytes& data, int samples) {
    Snd::CJXXABLKDecf decoder;
    EXPECT_EQ(decoder.Feed(data.data(), static_cast<int>(data.size()), samples), 0);
    Output out(static_cast<size_t>(samples));
    float* at = out.at();
    EXPECT_EQ(decoder.Decode(&at, samples), samples);
    return std::vector<float>(out.floats.begin() + 2, out.floats.end());
}

TEST(XaBlock, TheCodeTableAndPredictorsGiveTheDocumentedValues) {
    EXPECT_EQ(Snd::xatablef[0][1], 4096.0f);
    EXPECT_EQ(Snd::xatablef[0][7], 28672.0f);
    EXPECT_EQ(Snd::xatablef[0][8], -32768.0f);
    EXPECT_EQ(Snd::xatablef[0][15], -4096.0f);
    EXPECT_EQ(Snd::xatablef[12][7], 7.0f);
    EXPECT_EQ(Snd::xatablef[13][7], 0.0f);
    EXPECT_EQ(Snd::xatablef[15][8], 0.0f);

    struct Case {
        const char* name;
        Bytes block;
        float first;
        float second;
    };
    const Case cases[] = {
        {"filter 0, shift 12, codes 7 and 8", AdpcmBlock(0x0C, {0x78}), 7.0f, -8.0f},
        {"shift 13 and above are silent", AdpcmBlock(0x0D, {0x77}), 0.0f, 0.0f},
        // 1 then 0.9375 x 1.
        {"filter 1 follows the previous sample", AdpcmBlock(0x1C, {0x10}), 1.0f, 0.9375f},
        // 2, then 2 x 1.796875 + 0.
        {"filter 2 uses both history samples", AdpcmBlock(0x2C, {0x20}), 2.0f, 3.59375f},
    };
    for (const Case& c : cases) {
        const std::vector<float> out = DecodeAll(c.block, 28);
        EXPECT_EQ(out[0], c.first) << c.name;
        EXPECT_EQ(out[1], c.second) << c.name;
    }

    // Predictors beyond the table's four decode as predictor 0, whatever the
    // history: here 7.0 and 7.0 from a first block.
    for (uint8_t predictor : {4, 5, 13, 15}) {
        Bytes data = AdpcmBlock(0x0C, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                                       0x77, 0x77, 0x77, 0x77});
        const Bytes second = AdpcmBlock(static_cast<uint8_t>(predictor << 4 | 12), {0x12});
        data.insert(data.end(), second.begin(), second.end());
        const std::vector<float> out = DecodeAll(data, 56);
        EXPECT_EQ(out[27], 7.0f);
        EXPECT_EQ(out[28], 1.0f) << "predictor " << int{predictor};
        EXPECT_EQ(out[29], 2.0f) << "predictor " << int{predictor};
    }
}

TEST(XaBlock, ARawBlockDecodesExactlyAndItsHistoryTakesEffectOnTheNextCall) {
    std::vector<int16_t> samples(28);
    for (int i = 0; i < 28; ++i) {
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i * 2341 - 32768);
    }
    samples[27] = 32767;
    Bytes data = RawBlock(100, 50, samples);
    // An ADPCM block predicting with filter 1 from the previous sample.
    const Bytes next = AdpcmBlock(0x1C, {});
    data.insert(data.end(), next.begin(), next.end());
    data.insert(data.end(), next.begin(), next.end());

    Snd::CJXXABLKDecf decoder;
    ASSERT_EQ(decoder.Feed(data.data(), static_cast<int>(data.size()), 84), 0);
    Output out(84);
    float* at = out.at();
    ASSERT_EQ(decoder.Decode(&at, 56), 56);
    for (size_t i = 0; i < 28; ++i) {
        EXPECT_EQ(out[i], samples[i]) << i;
    }
    // Within the call, from the last raw sample written.
    EXPECT_EQ(out[28], 0.9375f * 32767.0f);
    at = out.at() + 56;
    ASSERT_EQ(decoder.Decode(&at, 28), 28);
    EXPECT_EQ(out[56], 0.9375f * out[55]);
}

TEST(XaBlock, PartBlocksAreHandedOutAcrossCallsAndTheRestIsDroppedAtTheEnd) {
    // 100 samples: four blocks, the last one 16 samples used.
    std::vector<int16_t> pcm(112);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] = static_cast<int16_t>(std::lround(8000.0 * std::sin(0.2 * static_cast<double>(i))));
    }
    Bytes data;
    XaChannelEncoder().Encode(pcm.data(), pcm.size(), &data);
    ASSERT_EQ(data.size(), 4u * 15u);
    const std::vector<float> whole = DecodeAll(data, 112);

    Snd::CJXXABLKDecf decoder;
    ASSERT_EQ(decoder.Feed(data.data(), static_cast<int>(data.size()), 100), 0);
    EXPECT_EQ(decoder.Feed(data.data(), static_cast<int>(data.size()), 100), -1) << "still pending";
    Output out(100);
    float* at = out.at();
    EXPECT_EQ(decoder.Decode(&at, 50), 50);
    EXPECT_EQ(decoder.LeftoverCount(), 6) << "one block and 22 samples of the second";
    at = out.at() + 50;
    EXPECT_EQ(decoder.Decode(&at, 50), 50);
    EXPECT_EQ(decoder.LeftoverCount(), 0) << "the last block's other 12 samples are dropped";
    EXPECT_EQ(decoder.PendingCount(), 0);
    at = out.at();
    EXPECT_EQ(decoder.Decode(&at, 10), 0);
    for (size_t i = 0; i < 100; ++i) {
        EXPECT_EQ(out[i], whole[i]) << i;
    }
    EXPECT_EQ(decoder.Feed(nullptr, 0, 10), -1);
}

TEST(XaBlock, InputThatEndsEarlyDecodesAsSilenceWithoutReadingPastIt) {
    struct Case {
        const char* name;
        Bytes data;
        int samples;
        float lastBlockFirst;
    };
    Bytes raw = RawBlock(0, 0, std::vector<int16_t>(28, 77));
    raw.resize(40);
    Bytes adpcm = AdpcmBlock(0x0C, {0x77});
    adpcm.insert(adpcm.end(), {0x0C, 0x77, 0x77});
    const Case cases[] = {
        {"a raw block cut short", raw, 28, 0.0f},
        {"a second ADPCM block cut short", adpcm, 56, 0.0f},
        {"nothing at all", Bytes{}, 28, 0.0f},
    };
    for (const Case& c : cases) {
        // A heap copy of exactly the given bytes, so a read past them shows.
        auto bytes = std::make_unique<uint8_t[]>(c.data.size() + 1);
        std::copy(c.data.begin(), c.data.end(), bytes.get());
        Snd::CJXXABLKDecf decoder;
        ASSERT_EQ(decoder.Feed(bytes.get(), static_cast<int>(c.data.size()), c.samples), 0);
        Output out(static_cast<size_t>(c.samples));
        float* at = out.at();
        EXPECT_EQ(decoder.Decode(&at, c.samples), c.samples) << c.name;
        EXPECT_EQ(out[static_cast<size_t>(c.samples - 28)], c.lastBlockFirst) << c.name;
        EXPECT_EQ(out[static_cast<size_t>(c.samples - 1)], 0.0f) << c.name;
    }
    EXPECT_EQ(DecodeAll(adpcm, 56)[0], 7.0f) << "the whole first block still decodes";
}

double SnrDb(const std::vector<int16_t>& reference, const std::vector<float>& decoded) {
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        signal += static_cast<double>(reference[i]) * reference[i];
        const double error = decoded[i] - reference[i];
        noise += error * error;
    }
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

TEST(XaEncoder, AHalfScaleSineDecodesWithAtLeast30DecibelsSignalToNoise) {
    // -6 dBFS, 1 kHz at 32 kHz, one second, encoded in chunks as the muxer does.
    std::vector<int16_t> pcm(32000);
    for (size_t i = 0; i < pcm.size(); ++i) {
        pcm[i] =
            static_cast<int16_t>(std::lround(16384.0 * std::sin(2.0 * std::numbers::pi * 1000.0 *
                                                                static_cast<double>(i) / 32000.0)));
    }
    XaChannelEncoder encoder;
    Bytes data;
    for (size_t start = 0; start < pcm.size(); start += 2016) {
        encoder.Encode(pcm.data() + start, std::min<size_t>(2016, pcm.size() - start), &data);
    }
    const std::vector<float> decoded = DecodeAll(data, 32000);
    const double snr = SnrDb(pcm, decoded);
    EXPECT_GE(snr, 30.0);
    std::printf("XA encoder: -6 dBFS 1 kHz sine, SNR %.1f dB\n", snr);

    Bytes raw;
    XaChannelEncoder(XaChannelEncoder::BlockKind::kRaw).Encode(pcm.data(), 1000, &raw);
    const std::vector<float> exact = DecodeAll(raw, 1000);
    for (size_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(exact[i], pcm[i]) << i;
    }
}

}  // namespace
}  // namespace xa_block_test
