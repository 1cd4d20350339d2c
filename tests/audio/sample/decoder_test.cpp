// The decoder framework (registry, request ring, block storage) and the PCM
// and XAS codecs, driven directly through Feed and Decode.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/PcmDecoders.h"
#include "audio/engine/XasDec.h"
#include "sample_fixture.h"

namespace {

using namespace qz::audio::core;
using sampletest::WithEngine;
using Bytes = std::vector<u8>;

// Planar output storage with a SampleBuffer view over it.
struct Planes {
    explicit Planes(u32 channels, u16 stride = 256) : data(channels * stride, -99.0f) {
        buffer.mpData = data.data();
        buffer.mStride = stride;
        buffer.mCapacity = static_cast<u8>(channels);
    }
    float At(u32 channel, u32 index) const { return data[channel * buffer.mStride + index]; }
    std::vector<float> data;
    SampleBuffer buffer;
};

Decoder* Make(System* system, DecoderDesc* desc, u32 channels, u32 slots = 20) {
    system->Lock();
    DecoderRegistry* registry = system->GetDecoderRegistry();
    Decoder* decoder =
        registry->DecoderFactory(registry->RegisterDecoder(desc), channels, slots, system);
    system->Unlock();
    return decoder;
}

TEST(DecoderRegistry, ASecondRegistrationOfAnIdReturnsTheFirstAndUnknownIdsGiveNoDecoder) {
    WithEngine([](System* system) {
        DecoderRegistry* registry = system->GetDecoderRegistry();
        DecoderDesc copy = *Xas1Dec::GetDecoderDesc();
        copy.mpNext = nullptr;
        // The standard registration listed "Xas1" already.
        EXPECT_EQ(registry->RegisterDecoder(&copy), Xas1Dec::GetDecoderDesc());
        EXPECT_EQ(registry->GetDecoderHandle(kCodecXas1), Xas1Dec::GetDecoderDesc());
        EXPECT_EQ(registry->GetDecoderHandle(kCodecJxm0), nullptr);
        EXPECT_EQ(registry->DecoderFactory(nullptr, 2, 20, system), nullptr);
        EXPECT_EQ(system->GetDecoderRegistry(), registry);
    });
}

TEST(PcmDecoders, ConvertEachSampleFormExactly) {
    struct Case {
        DecoderDesc* desc;
        Bytes data;  // mono frames
        std::vector<float> expected;
    };
    const std::vector<Case> cases = {
        {Pcm16BigDec::GetDecoderDesc(),
         {0x80, 0x00, 0x7F, 0xFF, 0x00, 0x01},
         {-1.0f, 32767.0f / 32768.0f, 1.0f / 32768.0f}},
        {Pcm16LittleDec::GetDecoderDesc(),
         {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x00},
         {-32768.0f * (1.0f / 32767.0f), 1.0f, 1.0f / 32767.0f}},
        {Pcm24BigDec::GetDecoderDesc(),
         {0x80, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF},
         {-1.0f, 256.0f / 2147483648.0f, -256.0f / 2147483648.0f}},
        {Pcm24LittleDec::GetDecoderDesc(),
         {0x00, 0x00, 0x80, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         {-1.0f, 256.0f / 2147483648.0f, -256.0f / 2147483648.0f}},
        {Pcm8SignedDec::GetDecoderDesc(),
         {0x80, 0x7F, 0xFF},
         {-1.0f, 127.0f / 128.0f, -1.0f / 128.0f}},
        {Pcm8UnsignedDec::GetDecoderDesc(), {0, 128, 255}, {-1.0f, 0.0f, 0.9921875f}},
    };
    WithEngine([&](System* system) {
        for (const Case& test : cases) {
            Decoder* decoder = Make(system, test.desc, 1);
            ASSERT_NE(decoder, nullptr);
            const int n = static_cast<int>(test.expected.size());
            ASSERT_EQ(decoder->Feed(test.data.data(), n, kFeedReset, 0, nullptr, 0,
                                    static_cast<int>(test.data.size())),
                      0);
            Planes out(1);
            EXPECT_EQ(decoder->Decode(&out.buffer, 8), n);
            for (int i = 0; i < n; ++i) {
                EXPECT_EQ(out.At(0, i), test.expected[i])
                    << std::hex << test.desc->mCodecId << " " << i;
            }
            decoder->Release();
        }
        // Floats are copied unchanged.
        const float values[2] = {0.25f, -3.5f};
        Bytes bytes(sizeof values);
        std::memcpy(bytes.data(), values, sizeof values);
        Decoder* decoder = Make(system, PcmFloatNativeDec::GetDecoderDesc(), 2);
        decoder->Feed(bytes.data(), 1, kFeedReset, 0, nullptr, 0, 8);
        Planes out(2);
        EXPECT_EQ(decoder->Decode(&out.buffer, 1), 1);
        EXPECT_EQ(out.At(0, 0), 0.25f);
        EXPECT_EQ(out.At(1, 0), -3.5f);
        decoder->Release();
    });
}

TEST(PcmDecoders, StereoFramesSplitIntoChannelsAndOnlyBigEndian16HonoursAStartSample) {
    WithEngine([](System* system) {
        // 20 stereo frames: left = 2i, right = 2i + 1.
        Bytes data;
        for (int i = 0; i < 40; ++i) {
            data.push_back(0);
            data.push_back(static_cast<u8>(i));
        }
        Decoder* big = Make(system, Pcm16BigDec::GetDecoderDesc(), 2);
        big->Feed(data.data(), 20, kFeedReset, 10, nullptr, 0, static_cast<int>(data.size()));
        Planes out(2);
        EXPECT_EQ(big->Decode(&out.buffer, 64), 10);
        // Start sample 10 of a stereo request begins at byte 40.
        EXPECT_EQ(out.At(0, 0), 20.0f / 32768.0f);
        EXPECT_EQ(out.At(1, 0), 21.0f / 32768.0f);
        EXPECT_EQ(out.At(1, 9), 39.0f / 32768.0f);
        big->Release();

        Bytes bytes8 = {1, 2, 3, 4};
        Decoder* signed8 = Make(system, Pcm8SignedDec::GetDecoderDesc(), 2);
        signed8->Feed(bytes8.data(), 2, kFeedReset, 1, nullptr, 0, 4);
        Planes out8(2);
        // Other codecs start at the first frame; the base still counts the
        // request from its start sample.
        EXPECT_EQ(signed8->Decode(&out8.buffer, 8), 1);
        EXPECT_EQ(out8.At(0, 0), 1.0f / 128.0f);
        EXPECT_EQ(out8.At(1, 0), 2.0f / 128.0f);
        signed8->Release();
    });
}

TEST(DecoderFramework, RequestsFollowEachOtherAndFramesPastTheDataAreSilent) {
    WithEngine([](System* system) {
        const Bytes first = {0, 1, 0, 2, 0, 3};
        const Bytes second = {0, 4, 0, 5};
        Decoder* decoder = Make(system, Pcm16BigDec::GetDecoderDesc(), 1, 3);
        EXPECT_EQ(decoder->Feed(first.data(), 3, kFeedReset, 0, nullptr, 0, 6), 0);
        EXPECT_EQ(decoder->Feed(second.data(), 4, kFeedContinuation, 0, nullptr, 0, 4), 1);
        EXPECT_EQ(decoder->GetSamplesRemaining(1), 4);
        Planes out(1);
        EXPECT_EQ(decoder->Decode(&out.buffer, 16), 7);
        const float expected[7] = {1, 2, 3, 4, 5, 0, 0};
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(out.At(0, i) * 32768.0f, expected[i]) << i;
        }
        EXPECT_EQ(decoder->mDecodeIndex, 2);
        EXPECT_EQ(decoder->GetSamplesRemaining(0), 0);
        decoder->Release();
    });
}

TEST(DecoderFramework, AOneSlotRingTakesTheNextRequestOnlyOnceTheFirstIsDecoded) {
    WithEngine([](System* system) {
        const Bytes data = {0, 1, 0, 2, 0, 3, 0, 4};
        Decoder* decoder = Make(system, Pcm16BigDec::GetDecoderDesc(), 1, 1);
        EXPECT_EQ(decoder->Feed(data.data(), 4, kFeedReset, 0, nullptr, 0, 8), 0);
        EXPECT_FALSE(decoder->IsSlotFree(0));
        Planes out(1);
        EXPECT_EQ(decoder->Decode(&out.buffer, 3), 3);
        // Refused while one sample is left: nothing stored.
        EXPECT_EQ(decoder->Feed(data.data() + 2, 2, kFeedReset, 0, nullptr, 0, 4), 0);
        EXPECT_EQ(decoder->GetSamplesRemaining(0), 1);
        EXPECT_EQ(decoder->Decode(&out.buffer, 3), 1);
        EXPECT_EQ(out.At(0, 0) * 32768.0f, 4.0f);
        EXPECT_TRUE(decoder->IsSlotFree(0));
        EXPECT_EQ(decoder->Feed(data.data(), 2, kFeedReset, 0, nullptr, 0, 4), 0);
        EXPECT_EQ(decoder->mFeedIndex, 0);
        EXPECT_EQ(decoder->mDecodeIndex, 0);
        EXPECT_EQ(decoder->Decode(&out.buffer, 3), 2);
        EXPECT_EQ(out.At(0, 1) * 32768.0f, 2.0f);
        decoder->Release();
    });
}

// A codec with 576-sample blocks whose samples count up across calls.
int CountingDecode(Decoder* decoder, SampleBuffer* out, int) {
    int* next = decoder->State<int>();
    for (int i = 0; i < 576; ++i) {
        out->LockChannel(0)[i] = static_cast<float>((*next)++);
    }
    return 576;
}

TEST(DecoderFramework, BlockStorageDropsWhatABlockHoldsPastItsRequest) {
    static DecoderDesc desc = [] {
        DecoderDesc d;
        d.mGetSize = [](unsigned, unsigned* alignment) {
            *alignment = 8;
            return Decoder::kStateOffset + static_cast<u32>(sizeof(int));
        };
        d.mCreateInstanceEvent = [](Decoder* decoder) {
            new (decoder->StateMemory()) int(0);
            return 1;
        };
        d.mDecodeEvent = &CountingDecode;
        d.mCodecId = MakeCodecId('T', 'e', 's', 't');
        d.mBlockLength = 576;
        return d;
    }();
    WithEngine([](System* system) {
        const u8 dummy = 0;
        Decoder* decoder = Make(system, &desc, 1);
        decoder->Feed(&dummy, 700, kFeedReset, 0, nullptr, 0, 1);
        decoder->Feed(&dummy, 50, kFeedReset, 0, nullptr, 0, 1);
        Planes out(1);
        // 600 of the first request's 700: one block, then 24 of the next.
        EXPECT_EQ(decoder->Decode(&out.buffer, 256), 256);
        EXPECT_EQ(decoder->Decode(&out.buffer, 256), 256);
        EXPECT_EQ(decoder->Decode(&out.buffer, 88), 88);
        EXPECT_EQ(out.At(0, 87), 599.0f);
        // 100 left against a block of 576: 100 come out, 476 are dropped.
        EXPECT_EQ(decoder->GetSamplesRemaining(0), 100);
        EXPECT_EQ(decoder->Decode(&out.buffer, 256), 150);
        EXPECT_EQ(out.At(0, 0), 600.0f);
        EXPECT_EQ(out.At(0, 99), 699.0f);
        EXPECT_EQ(out.At(0, 100), 1152.0f);  // the next request's first block
        EXPECT_EQ(decoder->Decode(&out.buffer, 256), 0);
        decoder->Release();
    });
}

// One Xas1 channel block (76 bytes) with the given sub-block headers and
// every nibble byte set to `nibbles`.
Bytes Xas1Channel(u16 first, u16 second, u8 nibbles) {
    Bytes bytes(76, nibbles);
    for (int k = 0; k < 4; ++k) {
        bytes[4 * k] = static_cast<u8>(first);
        bytes[4 * k + 1] = static_cast<u8>(first >> 8);
        bytes[4 * k + 2] = static_cast<u8>(second);
        bytes[4 * k + 3] = static_cast<u8>(second >> 8);
    }
    return bytes;
}

TEST(XasDecoders, SubBlocksPredictScaleAndSignTheirNibbles) {
    struct Case {
        const char* what;
        u16 first, second;
        u8 nibbles;
        float y2, y3;
    };
    const std::vector<Case> cases = {
        // Filter 0, shift 12: nibble 7 adds 7 x 2^(12 - 12) / 32768, no
        // prediction.
        {"filter 0 shift 12 nibble 7", 0x0000, 0x000C, 0x77, 7.0f / 32768.0f, 7.0f / 32768.0f},
        // Shift 0: the nibble in the top of a 16-bit sample.
        {"shift 0", 0x0000, 0x0000, 0x77, 7.0f / 8.0f, 7.0f / 8.0f},
        // Nibble 8 is -8.
        {"nibble 8 is -8", 0x0000, 0x000C, 0x88, -8.0f / 32768.0f, -8.0f / 32768.0f},
        // Filter 1 carries 0.9375 of the previous sample.
        {"filter 1", 0x1001, 0x2000, 0x00, 0.9375f * (8192.0f / 32768.0f),
         0.9375f * 0.9375f * (8192.0f / 32768.0f)},
        // Filter and shift without table entries: silence.
        {"filter 4", 0x1004, 0x2000, 0x77, 0.0f, 0.0f},
        {"shift 13", 0x1000, 0x200D, 0x77, 0.0f, 0.0f},
    };
    for (const Case& test : cases) {
        u8 nibbles[15];
        std::memset(nibbles, test.nibbles, sizeof nibbles);
        float y[32];
        XasDecodeSubBlock(test.first, test.second, nibbles, y);
        EXPECT_EQ(y[2], test.y2) << test.what;
        EXPECT_EQ(y[3], test.y3) << test.what;
    }
    u8 nibbles[15] = {};
    float y[32];
    XasDecodeSubBlock(0x8000, 0x7FF0, nibbles, y);
    EXPECT_EQ(y[0], -1.0f);
    EXPECT_EQ(y[1], 32752.0f / 32768.0f);
}

TEST(XasDecoders, Xas1StartsInsideABlockGroupAndXas0InterleavesItsChannels) {
    WithEngine([](System* system) {
        // Four stereo groups; group g's left channel header sample is g.
        Bytes data;
        for (u16 g = 0; g < 4; ++g) {
            const Bytes left = Xas1Channel(static_cast<u16>((g + 1) << 4 | 1),
                                           static_cast<u16>((g + 1) << 4), 0x00);
            const Bytes right = Xas1Channel(0x0000, 0x000C, 0x77);
            data.insert(data.end(), left.begin(), left.end());
            data.insert(data.end(), right.begin(), right.end());
        }
        Decoder* decoder = Make(system, Xas1Dec::GetDecoderDesc(), 2);
        decoder->Feed(data.data(), 512, kFeedReset, 300, nullptr, 0, static_cast<int>(data.size()));
        Planes out(2);
        // Start 300 is group 2 (byte 2 x 76 x 2), sample 44: the first block
        // gives 84 samples.
        EXPECT_EQ(decoder->Decode(&out.buffer, 84), 84);
        // Sample 44 is sample 12 of sub-block 1, predicted from its header.
        float y[32];
        u8 zero[15] = {};
        XasDecodeSubBlock(static_cast<u32>(3 << 4 | 1), static_cast<u32>(3 << 4), zero, y);
        EXPECT_NE(y[12], 0.0f);
        EXPECT_EQ(out.At(0, 0), y[12]);
        EXPECT_EQ(out.At(1, 1), 7.0f / 32768.0f);
        EXPECT_EQ(decoder->Decode(&out.buffer, 256), 128);
        EXPECT_EQ(out.At(0, 0), static_cast<float>(4 << 4) / 32768.0f);
        decoder->Release();

        // "Xas0": header words of channel 0 then 1, then nibble rows with one
        // byte per channel.
        Bytes block(38, 0);
        block[0] = 0x10;  // channel 0 first word: sample 1 << 4, filter 0
        block[2] = 0x20;  // channel 1 first word: sample 2 << 4
        block[4] = 0x0C;  // channel 0 shift 12
        block[6] = 0x0C;  // channel 1 shift 12
        for (int r = 0; r < 15; ++r) {
            block[8 + 2 * r] = 0x11;      // channel 0: nibbles 1
            block[8 + 2 * r + 1] = 0x22;  // channel 1: nibbles 2
        }
        Decoder* xas0 = Make(system, XasDec::GetDecoderDesc(), 2);
        xas0->Feed(block.data(), 32, kFeedReset, 0, nullptr, 0, 38);
        Planes out0(2);
        EXPECT_EQ(xas0->Decode(&out0.buffer, 32), 32);
        EXPECT_EQ(out0.At(0, 0), 16.0f / 32768.0f);
        EXPECT_EQ(out0.At(1, 0), 32.0f / 32768.0f);
        EXPECT_EQ(out0.At(0, 31), 1.0f / 32768.0f);
        EXPECT_EQ(out0.At(1, 31), 2.0f / 32768.0f);
        xas0->Release();
    });
}

TEST(XasDecoders, BlocksPastTheRequestDataDecodeAsSilence) {
    WithEngine([](System* system) {
        const Bytes one = Xas1Channel(0x7FF0, 0x000C, 0x77);
        Decoder* decoder = Make(system, Xas1Dec::GetDecoderDesc(), 1);
        // The request claims two blocks but its data holds one.
        decoder->Feed(one.data(), 256, kFeedReset, 0, nullptr, 0, static_cast<int>(one.size()));
        Planes out(1);
        EXPECT_EQ(decoder->Decode(&out.buffer, 256), 256);
        EXPECT_NE(out.At(0, 0), 0.0f);
        for (int i = 128; i < 256; ++i) {
            ASSERT_EQ(out.At(0, i), 0.0f) << i;
        }
        decoder->Release();
    });
}

}  // namespace
