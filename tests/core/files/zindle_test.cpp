// The Zindle readers and writers: hand-made streams through every reader,
// malformed streams refused, the encoders' exact output and round trips.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/zindle/KilnCodec.h"
#include "core/files/zindle/ZindleBuf.h"
#include "core/files/zindle/ZindleDeflate.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"
#include "files_fixture.h"
#include "support/zindle_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qz::core::codec::ZindleInflate;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The streaming decoder fed `inStep` input bytes and given `outStep` output
// bytes at a time. Returns the final result; `out` receives the output.
unsigned Stream(const Bytes& stream, size_t inStep, size_t outStep, Bytes& out,
                size_t capacity = 1 << 22) {
    filestest::CountingAllocator allocator;
    unsigned result = 0;
    {
        ZindleInflate inflate(&allocator);
        out.assign(capacity, 0);
        size_t in = 0;
        size_t produced = 0;
        for (int guard = 0; guard < 100000000; ++guard) {
            if (inflate.GetInputAvailable() == 0 && in < stream.size()) {
                const size_t step = std::min(inStep, stream.size() - in);
                inflate.SetInputBuffer(stream.data() + in, static_cast<unsigned>(step));
                in += step;
            }
            const size_t room = std::min(outStep, capacity - produced);
            inflate.SetOutputBuffer(out.data() + produced, static_cast<unsigned>(room));
            result = inflate.Exec(0);
            produced = inflate.GetOutputTotal();
            if (result != ZindleInflate::kWorking) {
                break;
            }
            if (in == stream.size() && inflate.GetInputAvailable() == 0 && room == 0) {
                break;
            }
            if (in == stream.size() && inflate.GetInputAvailable() == 0 &&
                inflate.GetOutputAvailable() == room) {
                break;  // no progress possible: the input ended
            }
        }
        out.resize(produced);
    }
    EXPECT_EQ(allocator.Live(), 0);
    return result;
}

Bytes WholeBuffer(const Bytes& stream, uint32_t& size) {
    qz::core::codec::ZindleBuf buf;
    Bytes out(1 << 20);
    size = buf.Decompress(out.data(), static_cast<uint32_t>(out.size()), stream.data(),
                          static_cast<uint32_t>(stream.size()));
    out.resize(size);
    return out;
}

struct GoodStream {
    const char* what;
    Bytes stream;
    Bytes expected;
};

std::vector<GoodStream> GoodStreams() {
    Bytes literal112 = {0x10, 0xFB, 0x00, 0x00, 0x70, 0xFB};
    Bytes expected112;
    for (int index = 0; index < 112; ++index) {
        literal112.push_back(static_cast<uint8_t>(index));
        expected112.push_back(static_cast<uint8_t>(index));
    }
    literal112.push_back(0xFC);
    return {
        {"four literals then the end with one",
         {0x10, 0xFB, 0, 0, 5, 0xE0, 'a', 'b', 'c', 'd', 0xFD, 'e'},
         Text("abcde")},
        {"compressed size first (0x11FB)",
         {0x11, 0xFB, 0, 0, 12, 0, 0, 5, 0xE0, 'a', 'b', 'c', 'd', 0xFD, 'e'},
         Text("abcde")},
        {"four-byte size (0x90FB)",
         {0x90, 0xFB, 0, 0, 0, 5, 0xE0, 'a', 'b', 'c', 'd', 0xFD, 'e'},
         Text("abcde")},
        {"both flags (0x91FB)",
         {0x91, 0xFB, 0, 0, 0, 13, 0, 0, 0, 5, 0xE0, 'a', 'b', 'c', 'd', 0xFD, 'e'},
         Text("abcde")},
        // One literal x, then a 2-byte copy: distance 1, count 10 (b0 = 7 << 2 | 1).
        {"overlapping copy repeats a literal",
         {0x10, 0xFB, 0, 0, 11, 0x1D, 0x00, 'x', 0xFC},
         Text("xxxxxxxxxxx")},
        {"0xFB carries 112 literals, 0xFC ends with none", literal112, expected112},
        // Literal "abcd", then a 3-byte copy of 4 from distance 4 with 1 literal.
        {"3-byte copy with a literal",
         {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0x80, 0x40, 0x03, 'e', 0xFC},
         Text("abcdebcde")},
        // "abcd" then a 4-byte copy: distance 4, count 5.
        {"4-byte copy",
         {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0xC0, 0x00, 0x03, 0x00, 0xFC},
         Text("abcdabcda")},
        {"empty stream", {0x10, 0xFB, 0, 0, 0, 0xFC}, Bytes{}},
    };
}

TEST(ZindleReaders, HandMadeStreamsDecodeAlikeInEveryReader) {
    for (const GoodStream& test : GoodStreams()) {
        SCOPED_TRACE(test.what);
        qz::core::codec::ZindleBuf buf;
        KilnCodec::Zindle codec;
        const auto available = static_cast<uint32_t>(test.stream.size());
        EXPECT_EQ(buf.GetDecompressedSize(test.stream.data(), available), test.expected.size());
        EXPECT_EQ(codec.GetDecompressedSize(test.stream.data(), available), test.expected.size());
        EXPECT_EQ(DecompressSize(test.stream.data(), available), test.expected.size());

        uint32_t size = 99;
        EXPECT_EQ(WholeBuffer(test.stream, size), test.expected);
        EXPECT_EQ(size, test.expected.size());

        Bytes out(test.expected.size() + 8, 0xEE);
        EXPECT_EQ(DecompressData(test.stream.data(), available, out.data(),
                                 static_cast<uint32_t>(test.expected.size())),
                  test.expected.size());
        EXPECT_TRUE(std::equal(test.expected.begin(), test.expected.end(), out.begin()));
        EXPECT_EQ(out[test.expected.size()], 0xEE) << "nothing written past the declared size";

        Bytes streamed;
        EXPECT_EQ(Stream(test.stream, 1, 1, streamed), ZindleInflate::kFinished);
        EXPECT_EQ(streamed, test.expected);
        EXPECT_EQ(Stream(test.stream, 1 << 20, 1 << 20, streamed), ZindleInflate::kFinished)
            << "whole-stream fast path";
        EXPECT_EQ(streamed, test.expected);
    }
}

TEST(ZindleReaders, SizeQueriesRefuseOtherData) {
    const Bytes plain = Text("plain text, not packed");
    const Bytes otherCodec = {0x12, 0xFB, 0, 0, 5};
    qz::core::codec::ZindleBuf buf;
    EXPECT_EQ(buf.GetDecompressedSize(plain.data(), static_cast<uint32_t>(plain.size())), 0u);
    EXPECT_EQ(DecompressSize(otherCodec.data(), 5), 0u);
    EXPECT_EQ(DecompressSize(GoodStreams()[0].stream.data(), 4), 0u) << "size field cut off";
    EXPECT_EQ(buf.Decompress(nullptr, 0, nullptr, 0), 0u);
}

struct BadStream {
    const char* what;
    Bytes stream;
    unsigned streamingResult;  // 2 for malformed, 0 for cut short
};

TEST(ZindleReaders, MalformedStreamsAreRefusedWithoutReadingOrWritingOutOfBounds) {
    const std::vector<BadStream> cases = {
        {"bad magic", {0x10, 0xFA, 0, 0, 1, 0xFD, 'x'}, ZindleInflate::kBadStream},
        {"copy before the start",
         {0x10, 0xFB, 0, 0, 4, 0x01, 0x05, 'x', 0xFC},
         ZindleInflate::kBadStream},
        {"literals past the declared size",
         {0x10, 0xFB, 0, 0, 2, 0xE0, 'a', 'b', 'c', 'd', 0xFC},
         ZindleInflate::kBadStream},
        {"copy past the declared size",
         {0x10, 0xFB, 0, 0, 3, 0x1D, 0x00, 'x', 0xFC},
         ZindleInflate::kBadStream},
        {"end before the declared size",
         {0x10, 0xFB, 0, 0, 9, 0xFD, 'x'},
         ZindleInflate::kBadStream},
        {"cut inside the literals", {0x10, 0xFB, 0, 0, 5, 0xE0, 'a', 'b'}, ZindleInflate::kWorking},
        {"cut inside a command",
         {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0xC0, 0x00},
         ZindleInflate::kWorking},
        {"cut inside the header", {0x10, 0xFB, 0}, ZindleInflate::kWorking},
    };
    for (const BadStream& test : cases) {
        SCOPED_TRACE(test.what);
        // Exact-size heap copies let the address sanitizer see any overread.
        auto* input = new uint8_t[test.stream.size()];
        std::memcpy(input, test.stream.data(), test.stream.size());
        auto* output = new uint8_t[16];
        qz::core::codec::ZindleBuf buf;
        EXPECT_EQ(buf.Decompress(output, 16, input, static_cast<uint32_t>(test.stream.size())), 0u);
        delete[] output;
        delete[] input;
        Bytes streamed;
        EXPECT_EQ(Stream(test.stream, 1, 1, streamed, 64), test.streamingResult);
        EXPECT_EQ(Stream(test.stream, 1 << 20, 64, streamed, 64), test.streamingResult);
    }
}

TEST(ZindleReaders, CapacitySmallerThanTheDeclaredSizeIsRefused) {
    const Bytes stream = GoodStreams()[0].stream;
    Bytes out(4);
    qz::core::codec::ZindleBuf buf;
    EXPECT_EQ(buf.Decompress(out.data(), 4, stream.data(), static_cast<uint32_t>(stream.size())),
              0u);
}

Bytes Pack(const Bytes& data) {
    Bytes packed(KilnCodec::Zindle::GetMaxCompressedSize(data.size()));
    KilnCodec::Zindle codec;
    packed.resize(codec.Compress(data.data(), data.size(), packed.data()));
    return packed;
}

Bytes PackAtLevel(const Bytes& data, unsigned level) {
    filestest::CountingAllocator allocator;
    qz::core::codec::ZindleDeflate deflate(&allocator, level);
    Bytes packed(KilnCodec::Zindle::GetMaxCompressedSize(data.size()));
    deflate.SetInputBuffer(data.data(), static_cast<unsigned>(data.size()));
    deflate.SetOutputBuffer(packed.data(), static_cast<unsigned>(packed.size()));
    EXPECT_EQ(deflate.Exec(0), qz::core::codec::ZindleDeflate::kFinished);
    packed.resize(deflate.GetOutputTotal());
    EXPECT_EQ(allocator.Live(), 0);
    return packed;
}

TEST(ZindleReaders, StreamingOneByteAtATimeMatchesTheWholeBufferDecoder) {
    const Bytes data = support::MixedData(1 << 20, 7);
    const Bytes packed = Pack(data);
    ASSERT_GT(packed.size(), 16u);
    ASSERT_LT(packed.size(), data.size());
    uint32_t size = 0;
    qz::core::codec::ZindleBuf buf;
    Bytes whole(data.size());
    size = buf.Decompress(whole.data(), static_cast<uint32_t>(whole.size()), packed.data(),
                          static_cast<uint32_t>(packed.size()));
    ASSERT_EQ(size, data.size());
    EXPECT_EQ(whole, data);
    Bytes streamed;
    EXPECT_EQ(Stream(packed, 1, 1, streamed, data.size()), ZindleInflate::kFinished);
    EXPECT_EQ(streamed, whole);
    // Piece sizes on both sides that take the decoder through its whole-command
    // loop, its byte-wise state machine and copies reaching back into earlier
    // calls' output, across the window's wrap.
    const std::pair<size_t, size_t> pieces[] = {
        {4093, 777}, {32768, 65536}, {100000, 5000}, {1 << 20, 3000}, {7, 1 << 20}, {2000, 1200},
    };
    for (const auto& [inStep, outStep] : pieces) {
        SCOPED_TRACE(std::to_string(inStep) + " in, " + std::to_string(outStep) + " out");
        EXPECT_EQ(Stream(packed, inStep, outStep, streamed, data.size()), ZindleInflate::kFinished);
        EXPECT_EQ(streamed, whole);
    }
}

TEST(ZindleReaders, SmallWindowFlagStreamsThroughA16KiBWindow) {
    const Bytes data = support::MixedData(100000, 3);
    // The codec library's encoder keeps matches within 16 KiB, so its
    // streams are valid with the small window too.
    Bytes packed = Pack(data);
    packed[0] |= 0x40;
    Bytes streamed;
    EXPECT_EQ(Stream(packed, 1000, 333, streamed, data.size()), ZindleInflate::kFinished);
    EXPECT_EQ(streamed, data);
    EXPECT_EQ(Stream(packed, 30000, 20000, streamed, data.size()), ZindleInflate::kFinished);
    EXPECT_EQ(streamed, data);
}

TEST(ZindleEncoder, SeventeenDistinctBytesAreOneRunAndTheEnd) {
    Bytes data;
    for (int index = 0; index < 17; ++index) {
        data.push_back(static_cast<uint8_t>('A' + index));
    }
    const Bytes packed = Pack(data);
    Bytes expected = {0x10, 0xFB, 0x00, 0x00, 0x11, 0xE3};
    expected.insert(expected.end(), data.begin(), data.begin() + 16);
    expected.push_back(0xFD);
    expected.push_back(data[16]);
    EXPECT_EQ(packed, expected);
    KilnCodec::Zindle codec;
    EXPECT_EQ(codec.GetCompressedSize(data.data(), data.size()), expected.size());
}

TEST(ZindleEncoder, LargeInputsUseTheFourByteHeader) {
    const Bytes data(16777216, 0x5A);
    const Bytes packed = Pack(data);
    ASSERT_GE(packed.size(), 6u);
    EXPECT_EQ(packed[0], 0x90);
    EXPECT_EQ(packed[1], 0xFB);
    EXPECT_EQ(DecompressSize(packed.data(), static_cast<uint32_t>(packed.size())), data.size());
    Bytes out(data.size());
    EXPECT_EQ(DecompressData(packed.data(), static_cast<uint32_t>(packed.size()), out.data(),
                             static_cast<uint32_t>(out.size())),
              data.size());
    EXPECT_EQ(out, data);
}

TEST(ZindleEncoder, EveryEncoderRoundTrips) {
    const std::vector<Bytes> inputs = {
        Bytes{},
        Text("abc"),
        Text("abcdabcdabcdabcdabcdabcd"),
        Bytes(5000, 0),
        support::MixedData(300000, 11),
    };
    for (size_t which = 0; which < inputs.size(); ++which) {
        const Bytes& data = inputs[which];
        for (int level = -2; level < qz::core::codec::kZindleLevelCount; ++level) {
            SCOPED_TRACE(::testing::Message() << "input " << which << " level " << level);
            Bytes packed;
            if (level == -2) {
                KilnCodec::ZindleQuick = 1;
                packed = Pack(data);
                KilnCodec::ZindleQuick = 0;
            } else if (level == -1) {
                packed = Pack(data);
            } else {
                packed = PackAtLevel(data, static_cast<unsigned>(level));
            }
            Bytes out(data.size() + 1);
            const uint32_t size =
                DecompressData(packed.data(), static_cast<uint32_t>(packed.size()), out.data(),
                               static_cast<uint32_t>(data.size()));
            ASSERT_EQ(size, data.size());
            out.resize(size);
            EXPECT_EQ(out, data);
            if (data.size() >= 5000 && level != 0) {
                EXPECT_LT(packed.size(), data.size() / 2) << "repetitive data is packed";
            }
        }
    }
}

TEST(ZindleEncoder, LevelTableWidensTheWindow) {
    // A block repeated 40,000 bytes later: only windows beyond 32 KiB see it.
    auto noiseBlock = [](size_t size, uint32_t state) {
        Bytes bytes(size);
        for (auto& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    };
    const Bytes data = noiseBlock(4000, 5);
    const Bytes noise = noiseBlock(40000, 99);
    Bytes input = data;
    input.insert(input.end(), noise.begin(), noise.end());
    input.insert(input.end(), data.begin(), data.end());
    EXPECT_LT(PackAtLevel(input, 9).size() + 3000, PackAtLevel(input, 6).size());
}

TEST(ZindleEncoder, DeflateRefusesAnOutputWindowTooSmall) {
    filestest::CountingAllocator allocator;
    const Bytes data = support::MixedData(10000, 2);
    qz::core::codec::ZindleDeflate deflate(&allocator, 6);
    Bytes packed(10);
    deflate.SetInputBuffer(data.data(), static_cast<unsigned>(data.size()));
    deflate.SetOutputBuffer(packed.data(), static_cast<unsigned>(packed.size()));
    EXPECT_EQ(deflate.Exec(0), qz::core::codec::ZindleDeflate::kFailed);
}

TEST(ZindleFormat, InPlaceExpansionStopsBeforeOverwritingUnreadInput) {
    // A long run packs into a few bytes and noise does not pack at all: with
    // the stored bytes only 20 bytes behind the end, the run's output reaches
    // the noise's stored bytes before they are decoded.
    Bytes input(60000, 'z');
    uint32_t state = 42;
    for (int index = 0; index < 30000; ++index) {
        state = state * 1664525u + 1013904223u;
        input.push_back(static_cast<uint8_t>(state >> 24));
    }
    const Bytes packed = Pack(input);
    const size_t capacity = input.size() + 20;
    ASSERT_GE(capacity, packed.size());
    Bytes buffer(capacity);
    const size_t place = (capacity - packed.size()) & ~size_t{3};
    ASSERT_LT(place, 60000u) << "the fixture must overtake";
    std::memcpy(buffer.data() + place, packed.data(), packed.size());
    const Bytes stored(buffer.begin() + static_cast<long>(place), buffer.end());
    const auto result = qz::core::codec::DecodeZindle(buffer.data() + place, packed.size(),
                                                      buffer.data(), capacity, place);
    EXPECT_EQ(result.status, qz::core::codec::ZindleStatus::kOvertaken);
    // The run takes a few hundred stored bytes; the noise's stored bytes
    // beyond them were never reached.
    EXPECT_TRUE(std::equal(stored.begin() + 2048, stored.end(),
                           buffer.begin() + static_cast<long>(place) + 2048))
        << "no stored byte still to be read was overwritten";
    // With room for both, in place always completes.
    Bytes roomy(input.size() + packed.size() + 4);
    const size_t far = (roomy.size() - packed.size()) & ~size_t{3};
    std::memcpy(roomy.data() + far, packed.data(), packed.size());
    const auto done = qz::core::codec::DecodeZindle(roomy.data() + far, packed.size(), roomy.data(),
                                                    roomy.size(), far);
    ASSERT_EQ(done.status, qz::core::codec::ZindleStatus::kDone);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), roomy.begin()));
}

}  // namespace
