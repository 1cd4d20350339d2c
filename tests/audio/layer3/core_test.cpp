// The granule core's tables and its header, power-law and requantisation
// rules, the hybrid filter bank against the transform's definition, and the
// AVX2 synthesis pieces against the four-wide ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "audio/engine/CMpegLayer3Base.h"
#include "audio/engine/Layer3Tables.h"
#include "audio/engine/Layer3Transforms.h"
#include "layer3_fixture.h"

namespace {

using namespace qz::audio::core;
using namespace qz::audio::core::layer3;

TEST(Layer3Header, ProcessHeaderAcceptsValidWordsAndRefusesTheReservedOnes) {
    struct Case {
        uint32_t word;
        int samples;     // -1: refused
        int frameBytes;  // after the header, when accepted
        int rate;
    };
    const Case cases[] = {
        {0xFFFB9064u, 1152, 417 - 4, 44100},  // MPEG-1, 128 kbit/s, 44.1 kHz
        {0xFFFB9264u, 1152, 418 - 4, 44100},  // padded
        {0xFFF39064u, 576, 261 - 4, 22050},   // MPEG-2 LSF, 80 kbit/s (half the bytes)
        {0xFFE39864u, 576, 720 - 4, 8000},    // MPEG 2.5, 8 kHz, 80 kbit/s
        {0xFFF99064u, -1, 0, 0},              // layer bits 00
        {0xFFFBF064u, -1, 0, 0},              // bit-rate index 1111
        {0xFFFB0064u, -1, 0, 0},              // bit-rate index 0000 (free format)
        {0xFFDB9064u, -1, 0, 0},              // no sync
    };
    layer3test::WithSystem([&](System* system) {
        CMpegLayer3Base core(system);
        for (const Case& c : cases) {
            EXPECT_EQ(core.ProcessHeader(c.word), c.samples) << std::hex << c.word;
            if (c.samples > 0) {
                EXPECT_EQ(core.mFrameBytes, c.frameBytes) << std::hex << c.word;
                EXPECT_EQ(core.mSampleRate, c.rate) << std::hex << c.word;
            }
        }
    });
    EXPECT_EQ(MPEG_AUDIO_LAYER_LATENCY[3], 1105);
}

TEST(Layer3PowerLaw, SmallMagnitudesAreExactAndLargeOnesFollowTheNinePairs) {
    layer3test::WithSystem([&](System* system) {
        CMpegLayer3Base core(system);
        EXPECT_NEAR(sToPowerOf4over3Coefficients0To31[31], std::pow(31.0, 4.0 / 3.0), 1e-4);
        std::vector<s32> magnitudes;
        for (s32 v = 32; v <= 8206; ++v) {
            magnitudes.push_back(v);
        }
        std::vector<float> results(magnitudes.size());
        core.SToPowerOf4over3(static_cast<int>(magnitudes.size()), magnitudes.data(),
                              results.data());
        EXPECT_NEAR(results[0], 101.59f, 0.01f);
        int wrong = 0;
        double worst = 0.0;
        for (size_t i = 0; i < magnitudes.size(); ++i) {
            const s32 v = magnitudes[i];
            int bits = 0;
            while ((v >> bits) != 0) {
                ++bits;
            }
            const int k = std::min(8, 14 - bits);
            const float expected = sToPowerOf4over3CoefficientsTable[k][0] +
                                   sToPowerOf4over3CoefficientsTable[k][1] * static_cast<float>(v);
            wrong += results[i] != expected ? 1 : 0;
            const double exact = std::pow(static_cast<double>(v), 4.0 / 3.0);
            worst = std::max(worst, std::fabs(results[i] - exact) / exact);
        }
        EXPECT_EQ(wrong, 0);
        // The pairs are within 3.4 % of the power law.
        EXPECT_LT(worst, 0.034);
    });
}

// Sign bits of the non-zero values and (zero) linbits of the escapes.
size_t ExtraBits(int table, int x, int y) {
    const int linbits = sHuffTableLinearBits[table];
    return static_cast<size_t>((x != 0 ? 1 : 0) + (y != 0 ? 1 : 0) + (x == 15 ? linbits : 0) +
                               (y == 15 ? linbits : 0));
}

// Every codeword of every table decodes, through the two-level tables and
// through the plain bit trees, to its own value pair.
TEST(Layer3Huffman, EveryCodewordDecodesToItsPairInBothTableForms) {
    struct Table {
        int number;
        const HuffCode* codes;
        int count;
        int size;
        u32 bytes;  // of the two-level form
    };
    static HuffCode big[3][256];
    const u16* values[3] = {kCodeValues15, kCodeValues16, kCodeValues24};
    const u8* lengths[3] = {kCodeLengths15, kCodeLengths16, kCodeLengths24};
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i < 256; ++i) {
            big[t][i] = HuffCode{lengths[t][i], values[t][i]};
        }
    }
    const Table tables[] = {
        {1, kCodes1, 4, 2, 512},     {2, kCodes2, 9, 3, 512},     {3, kCodes3, 9, 3, 512},
        {5, kCodes5, 16, 4, 512},    {6, kCodes6, 16, 4, 512},    {7, kCodes7, 36, 6, 550},
        {8, kCodes8, 36, 6, 554},    {9, kCodes9, 36, 6, 524},    {10, kCodes10, 64, 8, 650},
        {11, kCodes11, 64, 8, 598},  {12, kCodes12, 64, 8, 558},  {13, kCodes13, 256, 16, 1392},
        {15, big[0], 256, 16, 1238}, {16, big[1], 256, 16, 1386}, {24, big[2], 256, 16, 1132},
    };
    layer3test::WithSystem([&](System* system) {
        CMpegLayer3Base core(system);
        for (const Table& table : tables) {
            EXPECT_EQ(gHuffTableSet[table.number].mBytes, table.bytes) << table.number;
            for (bool trees : {false, true}) {
                // All codes of the table back to back, each pair once.
                std::vector<uint8_t> stream(table.count * 6 + 8, 0);
                size_t bit = 0;
                for (int i = 0; i < table.count; ++i) {
                    for (int b = table.codes[i].length - 1; b >= 0; --b, ++bit) {
                        if (((table.codes[i].code >> b) & 1) != 0) {
                            stream[bit / 8] |= static_cast<uint8_t>(0x80u >> (bit % 8));
                        }
                    }
                    // A sign bit after each non-zero value (0: positive).
                    const int x = i / table.size;
                    const int y = i % table.size;
                    bit += ExtraBits(table.number, x, y);
                }
                core.Seek(stream.data(), static_cast<u32>(stream.size()));
                Layer3GranuleInfo info;
                info.big_values = static_cast<u16>(table.count);
                info.global_gain = 210;  // gain 1.0
                info.table_select[0] = static_cast<u8>(table.number);
                info.region0_count = 15;
                info.region1_count = 7;
                info.table_select[1] = info.table_select[2] = static_cast<u8>(table.number);
                // More pairs than 288 do not fit one granule: decode in parts.
                int done = 0;
                bool ok = true;
                while (done < table.count) {
                    const int pairs = std::min(288, table.count - done);
                    info.big_values = static_cast<u16>(pairs);
                    float out[576];
                    size_t partBits = 0;
                    for (int i = done; i < done + pairs; ++i) {
                        partBits += table.codes[i].length +
                                    ExtraBits(table.number, i / table.size, i % table.size);
                    }
                    const s32 start = core.GetBitPos();
                    ASSERT_TRUE(
                        core.DecodeHuffman(info, start + static_cast<s32>(partBits), out, trees));
                    for (int i = done; i < done + pairs; ++i) {
                        const int x = i / table.size;
                        const int y = i % table.size;
                        const float ex = sToPowerOf4over3Coefficients0To31[x];
                        const float ey = sToPowerOf4over3Coefficients0To31[y];
                        if (out[2 * (i - done)] != ex || out[2 * (i - done) + 1] != ey) {
                            ok = false;
                        }
                    }
                    done += pairs;
                }
                EXPECT_TRUE(ok) << "table " << table.number << (trees ? " (tree)" : "");
            }
        }
    });
}

TEST(Layer3Requantise, ABandWhoseFactorIsOneKeepsItsValuesBitForBit) {
    layer3test::WithSystem([&](System* system) {
        CMpegLayer3Base core(system);
        core.ProcessHeader(0xFFFB9064u);
        Layer3GranuleInfo info;
        float values[576];
        for (int i = 0; i < 576; ++i) {
            values[i] = 0.1f * static_cast<float>(i) + 0.013f;
        }
        // A quiet NaN with a payload would lose it to any arithmetic.
        uint32_t nan = 0x7FC01234u;
        std::memcpy(&values[5], &nan, sizeof nan);
        float before[576];
        std::memcpy(before, values, sizeof values);
        core.Dequantize(0, info, values);  // all scalefactors 0, no preflag
        EXPECT_EQ(std::memcmp(before, values, sizeof values), 0);
        info.scalefac_scale = 1;
        info.preflag = 1;  // bands 11 and up get pretab steps
        core.Dequantize(0, info, values);
        EXPECT_EQ(std::memcmp(before, values, 4 * 62), 0);  // bands 0-10 (44100 Hz) untouched
        EXPECT_EQ(values[62], before[62] * 0.5f);           // band 11: 2^(-2/2)
    });
}

// The window of a long block type at sample i of 36 (0 normal, 1 start, 3
// stop), as the format defines it.
double LongWindow(int type, int i) {
    const double sine = std::sin(M_PI / 36.0 * (i + 0.5));
    if (type == 1) {
        return i < 18 ? sine : i < 24 ? 1.0 : i < 30 ? std::sin(M_PI / 12.0 * (i - 18 + 0.5)) : 0.0;
    }
    if (type == 3) {
        return i < 6 ? 0.0 : i < 12 ? std::sin(M_PI / 12.0 * (i - 6 + 0.5)) : i < 18 ? 1.0 : sine;
    }
    return sine;
}

// Four subbands through the hybrid filter bank: the long ones match the
// 36-point IMDCT summed directly, the short ones the three 12-point
// transforms, silent lanes give zeros, odd subbands have their odd samples
// negated, and the second halves come out overlapped in the next granule.
TEST(Layer3HybridBank, FourSubbandGroupsMatchTheDirectTransforms) {
    struct Case {
        int blockType;
        int longLanes;  // the rest are short blocks
        int live;       // lanes from here on are silent
    };
    const Case cases[] = {
        {0, 4, 4}, {1, 4, 4}, {3, 4, 3},  // long blocks, one silent
        {0, 2, 4}, {0, 2, 1},             // a mixed block's first group
    };
    constexpr int kSb0 = 4;  // lanes 1 and 3 are odd subbands
    constexpr int kStride = 20;
    for (const Case& c : cases) {
        float in[72];
        for (int i = 0; i < 72; ++i) {
            in[i] = static_cast<float>(1000.0 * std::sin(0.37 * i + c.blockType) * (1 + i % 5));
        }
        // expected[l][0..35]: the windowed transform of lane l.
        double expected[4][36] = {};
        for (int l = 0; l < c.live; ++l) {
            if (l < c.longLanes) {
                for (int i = 0; i < 36; ++i) {
                    double sum = 0.0;
                    for (int k = 0; k < 18; ++k) {
                        sum +=
                            in[18 * l + k] * std::cos(M_PI / 72.0 * (2 * i + 1 + 18) * (2 * k + 1));
                    }
                    expected[l][i] = sum * LongWindow(c.blockType, i);
                }
            } else {
                float block[36];
                Imdct12X3(in + 18 * l, block);
                for (int i = 0; i < 36; ++i) {
                    expected[l][i] = block[i];
                }
            }
        }
        double scale[4] = {};
        for (int l = 0; l < 4; ++l) {
            for (int k = 0; k < 18; ++k) {
                scale[l] += std::fabs(in[18 * l + k]);
            }
        }
        float overlap[72] = {};
        float columns[32 * kStride];
        std::fill(columns, columns + 32 * kStride, -1.0f);
        const float silence[72] = {};
        for (int granule = 0; granule < 2; ++granule) {
            // The second granule is silent: only the overlap is left.
            HybridGroup(granule == 0 ? in : silence, kSb0, c.longLanes, granule == 0 ? c.live : 0,
                        c.blockType, overlap, columns, kStride);
            for (int l = 0; l < 4; ++l) {
                const float* column = columns + (kSb0 + l) * kStride;
                for (int i = 0; i < 18; ++i) {
                    const double flip = (l & 1) != 0 && (i & 1) != 0 ? -1.0 : 1.0;
                    const double want = expected[l][18 * granule + i] * flip;
                    // Float rounding grows with the lane's inputs, not with
                    // this one output.
                    if (expected[l][18 * granule + i] == 0.0) {
                        EXPECT_EQ(column[i], 0.0f) << "silent lane " << l;
                        continue;
                    }
                    EXPECT_NEAR(column[i], want, 2e-6 * scale[l])
                        << "type " << c.blockType << " long " << c.longLanes << " live " << c.live
                        << " granule " << granule << " lane " << l << " row " << i;
                }
                EXPECT_EQ(column[18], 0.0f);
                EXPECT_EQ(column[19], 0.0f);
            }
        }
        for (float v : overlap) {
            EXPECT_EQ(v, 0.0f) << "a silent granule leaves no overlap";
        }
    }
}

}  // namespace

// Deterministic values of both signs and many magnitudes, with some exact
// zeros among them.
float TestValue(int i) {
    const int hashed = (i * 7919 + 13) % 1009;
    return hashed % 11 == 0 ? 0.0f : static_cast<float>((hashed - 504) * 3.1 + 0.01 * i);
}

bool SameBits(const float* a, const float* b, int count) {
    return std::memcmp(a, b, sizeof(float) * static_cast<size_t>(count)) == 0;
}

// The synthesis pieces that run on AVX2 give the four-wide versions'
// values bit for bit: the eight-step cosine transform writes both halves of
// its slots and nothing past them, and the window sums read them alike from
// every ring position, the wrap included.
TEST(Layer3WideVectors, SynthesisPiecesMatchTheFourWideOnesBitForBit) {
    if (!UseWideVectors()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    constexpr int kStride = 20;
    float columns[32 * kStride];
    for (int i = 0; i < 32 * kStride; ++i) {
        columns[i] = TestValue(i);
    }
    // Eight slots with a guard value between them.
    constexpr float kGuard = 12345.0f;
    float wide[8][66];
    float narrow[8][66];
    for (auto* slots : {wide, narrow}) {
        for (int l = 0; l < 8; ++l) {
            std::fill(slots[l], slots[l] + 66, kGuard);
        }
    }
    float* wideSlots[8];
    float* narrowSlots[8];
    for (int l = 0; l < 8; ++l) {
        wideSlots[l] = wide[l] + 1;
        narrowSlots[l] = narrow[l] + 1;
    }
    dct64x8Avx2(columns, kStride, wideSlots);
    dct64x4(columns, kStride, narrowSlots);
    dct64x4(columns + 4, kStride, narrowSlots + 4);
    for (int l = 0; l < 8; ++l) {
        EXPECT_TRUE(SameBits(wide[l], narrow[l], 66)) << "step " << l;
        EXPECT_EQ(wide[l][0], kGuard);
        EXPECT_EQ(wide[l][65], kGuard) << "nothing past the slot";
        EXPECT_EQ(wideSlots[l][32], 0.0f);
        for (int k = 1; k < 32; ++k) {
            EXPECT_EQ(wideSlots[l][32 + k], wideSlots[l][32 - k]) << "step " << l << " k " << k;
        }
    }
    std::vector<float> ring(kSynthRingFloats);
    for (u32 i = 0; i < kSynthRingFloats; ++i) {
        ring[i] = TestValue(static_cast<int>(i) + 5000);
    }
    for (u32 position : {0u, 64u * 7, 64u * 17, 64u * 31}) {
        float a[32];
        float b[32];
        WindowDotProducts(ring.data(), position, a);
        WindowDotProductsAvx2(ring.data(), position, b);
        EXPECT_TRUE(SameBits(a, b, 32)) << "position " << position;
    }
}

// Eight long-block subbands at once in AVX2 against two groups of four:
// the same columns (frequency inversion included) and the same overlap
// left for the next granule, bit for bit, for each long window.
TEST(Layer3WideVectors, EightSubbandGroupsMatchTwoGroupsOfFourBitForBit) {
    if (!UseWideVectors()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    constexpr int kStride = 20;
    constexpr int kSb0 = 8;
    for (int blockType : {0, 1, 3}) {
        float in[144];
        float overlap[144];
        for (int i = 0; i < 144; ++i) {
            in[i] = TestValue(i + 100 * blockType);
            // Negative zeros too: they must add as the four-wide sums do.
            overlap[i] = i % 13 == 0 ? -0.0f : TestValue(i + 3000) * 0.25f;
        }
        float wideOverlap[144];
        float narrowOverlap[144];
        std::copy(overlap, overlap + 144, wideOverlap);
        std::copy(overlap, overlap + 144, narrowOverlap);
        float wideColumns[32 * kStride];
        float narrowColumns[32 * kStride];
        std::fill(wideColumns, wideColumns + 32 * kStride, -1.0f);
        std::fill(narrowColumns, narrowColumns + 32 * kStride, -1.0f);
        HybridGroup8Avx2(in, kSb0, blockType, wideOverlap, wideColumns, kStride);
        HybridGroup(in, kSb0, 4, 4, blockType, narrowOverlap, narrowColumns, kStride);
        HybridGroup(in + 72, kSb0 + 4, 4, 4, blockType, narrowOverlap + 72, narrowColumns, kStride);
        EXPECT_TRUE(SameBits(wideColumns, narrowColumns, 32 * kStride)) << "type " << blockType;
        EXPECT_TRUE(SameBits(wideOverlap, narrowOverlap, 144)) << "type " << blockType;
        // Only the eight subbands' columns were written.
        EXPECT_EQ(wideColumns[kSb0 * kStride - 1], -1.0f);
        EXPECT_EQ(wideColumns[(kSb0 + 8) * kStride], -1.0f);
    }
}
