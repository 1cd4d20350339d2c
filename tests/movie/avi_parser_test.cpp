// The AVI parser over files from the movie writer: the header region as one
// piece, frame chunks with padded payloads, "JUNK" skipped, the index ending
// the movie, and the headers that cannot set a movie up.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "movie/AVIUtils.h"
#include "movie/ContainerParser_AVI.h"
#include "movie_mux.h"
#include "piece_driver.h"
#include "support/machine.h"

namespace avi_parser_test {
namespace {

using movietest::Bytes;
using movietest::PiecesOf;
using qz::core::filesys::Stream;
using qz::movie::ContainerParser_AVI;
using qz::movie::IContainerParser;
using qz::movie::StreamerContext;
using Parser = ContainerParser_AVI;

// Labels for the filter a piece came out through. kAviFilters pairs each with a parser filter
// function, so a test can compare the tap of a piece with the place it was meant to go.
enum Tap { kNullTap = 1, kVideoTap, kHeaderTap, kAudioTap };

// The movie stream's filter order for AVI: video, header, audio, null.
const std::vector<movietest::TapFilter> kAviFilters = {
    {&Parser::VideoFilterFunc, kVideoTap},
    {&Parser::HeaderFilterFunc, kHeaderTap},
    {&Parser::AudioFilterFunc, kAudioTap},
    {&Parser::NULLFilterFunc, kNullTap},
};

// One parse request's state, kept in one object because context points at header once Drive has
// run. A copy made after that would still fill the header of the object it was copied from.
struct AviStream {
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filters;
    StreamerContext context;

    // Gives the same bufferSize to the parser through the context and to the driver as its window,
    // so both work to one limit. The default of 0 is what the tests without a buffer limit use.
    movietest::DriveResult Drive(const Bytes& bytes, uint32_t bufferSize = 0) {
        context.mTotalBytes = bytes.size();
        context.mpHeader = &header;
        context.mBufferSize = bufferSize;
        return movietest::DrivePieces(bytes, &Parser::ParseFunction, &context, kAviFilters,
                                      &filters, bufferSize);
    }
};

using movietest::OnMachine;

// Builds a movie whose frame i is filled with the byte 0x30 + i, so a payload delivered for the
// wrong frame is noticed. Sizes {10, 20, 30} give ten bytes of 0x30, twenty of 0x31 and thirty of
// 0x32. The rate is rate / scale, 25 pictures a second by default.
moviewriter::MovieContents Contents(std::vector<size_t> frameSizes, uint32_t rate = 25,
                                    uint16_t scale = 1) {
    moviewriter::MovieContents contents;
    contents.header.codec = "VP60";
    contents.header.width = 176;
    contents.header.height = 144;
    contents.header.rate = rate;
    contents.header.scale = scale;
    for (size_t i = 0; i < frameSizes.size(); ++i) {
        contents.frames.push_back({Bytes(frameSizes[i], static_cast<uint8_t>(0x30 + i)), i == 0});
    }
    return contents;
}

// Where the "movi" list's form type ends in a writer's file.
size_t MoviEnd(const Bytes& file) {
    // Written as at + 4 <= size because size - 4 would wrap round for a file shorter than four
    // bytes. A match ends at offset 4 or later, so the 0 returned after the loop can only mean
    // that nothing was found.
    for (size_t at = 0; at + 4 <= file.size(); ++at) {
        if (std::memcmp(file.data() + at, "movi", 4) == 0) {
            return at + 4;
        }
    }
    return 0;
}

// The first piece runs from the start of the file through the "movi" form type, so its size must
// equal MoviEnd.
TEST(AviParser, EverythingUpToTheMovieListIsOneHeaderPieceThatFillsTheHeader) {
    OnMachine([] {
        AviStream stream;
        const Bytes file = moviewriter::MuxAvi(Contents({100, 50, 70}, 30000, 1001), {});
        const auto result = stream.Drive(file);
        ASSERT_FALSE(result.pieces.empty());
        EXPECT_EQ(result.pieces[0].tap, kHeaderTap);
        EXPECT_EQ(result.pieces[0].bytes.size(), MoviEnd(file));
        EXPECT_EQ(stream.header.mVideoReady, 1u);
        // Ready means that the question is settled, not that there is sound: a movie without an
        // audio stream has mAudioReady 1 and mHasAudio 0.
        EXPECT_EQ(stream.header.mAudioReady, 1u);
        EXPECT_EQ(stream.header.mHasVideo, 1u);
        EXPECT_EQ(stream.header.mHasAudio, 0u);
        EXPECT_EQ(stream.header.mWidth, 176u);
        EXPECT_EQ(stream.header.mHeight, 144u);
        EXPECT_EQ(stream.header.mFrameCount, 3u);
        EXPECT_FLOAT_EQ(stream.header.mFrameRate, 30000.0f / 1001.0f);
        EXPECT_EQ(stream.header.mVideoFormat, qz::movie::VIDEO_FORMAT_GUID_VP6);
    });
}

// The three sizes cover an odd payload that needs a pad byte, an even one that needs none, and an
// empty one.
TEST(AviParser, FrameChunksGiveAnEightByteHeaderAndTheirPaddedPayload) {
    OnMachine([] {
        AviStream stream;
        const auto contents = Contents({1001, 4, 0});
        const auto result = stream.Drive(moviewriter::MuxAvi(contents, {}));
        const auto videos = PiecesOf(result, kVideoTap);
        ASSERT_EQ(videos.size(), 2u) << "an empty payload is no piece";
        Bytes padded = contents.frames[0].payload;
        padded.push_back(0);
        EXPECT_EQ(videos[0], padded) << "1001 bytes and the pad byte";
        EXPECT_EQ(videos[1], contents.frames[1].payload);
        const auto headers = PiecesOf(result, kHeaderTap);
        // The header region is the first of the four and the frame chunks give the other three.
        // The empty frame still has its header here although it has no video piece, and the loop
        // starts at 1 to pass over the region.
        ASSERT_EQ(headers.size(), 4u);
        for (size_t i = 1; i < headers.size(); ++i) {
            EXPECT_EQ(headers[i].size(), 8u);
            EXPECT_EQ(std::memcmp(headers[i].data(), "00dc", 4), 0);
        }
        // The index ends the movie, its header the last piece on the null tap.
        ASSERT_TRUE(result.ended);
        // The index header goes to the null tap, unlike the frame headers above, so a reader of
        // the header tap does not see it.
        EXPECT_EQ(result.pieces.back().tap, kNullTap);
        EXPECT_EQ(std::memcmp(result.pieces.back().bytes.data(), "idx1", 4), 0);
        EXPECT_EQ(result.pieces.back().bytes.size(), 8u);
        EXPECT_TRUE(result.pieces.back().last);
    });
}

TEST(AviParser, JunkBetweenFramesIsSkippedInTheSameCall) {
    OnMachine([] {
        AviStream stream;
        const auto contents = Contents({10, 20, 30});
        moviewriter::AviOptions options;
        options.junk = true;
        const Bytes file = moviewriter::MuxAvi(contents, options);
        const auto result = stream.Drive(file);
        const auto videos = PiecesOf(result, kVideoTap);
        ASSERT_EQ(videos.size(), 3u);
        // The last frame is the one to compare, since a wrong skip over any earlier junk would
        // shift everything after it.
        EXPECT_EQ(videos[2], contents.frames[2].payload);
        EXPECT_EQ(stream.header.mVideoReady, 1u)
            << "the junk after the header lists is walked past";
        // The junk in front of a frame goes with the frame's header: 20 + 8.
        const auto nulls = PiecesOf(result, kNullTap);
        ASSERT_EQ(nulls.size(), 3u);
        // The JUNK chunk takes 20 bytes with its own header and the "00dc" header follows at
        // offset 20. The joined piece goes to the null tap, where a frame header without junk in
        // front goes to the header tap.
        EXPECT_EQ(nulls[0].size(), 28u);
        EXPECT_EQ(std::memcmp(nulls[0].data(), "JUNK", 4), 0);
        EXPECT_EQ(std::memcmp(nulls[0].data() + 20, "00dc", 4), 0);
    });
}

// Two pictures at 25 a second last 0.08 seconds. One picture's sound is 8000 / 25 = 320 samples of
// two bytes in one channel, which gives the 640 bytes of each audio piece.
TEST(AviParser, AnAudioStreamIsDescribedAndItsChunksGoToTheAudioTap) {
    OnMachine([] {
        AviStream stream;
        moviewriter::AviOptions options;
        options.pcmRate = 8000;
        options.textStream = true;  // its "strf" is skipped by its size
        const auto result = stream.Drive(moviewriter::MuxAvi(Contents({10, 10}, 25), options));
        EXPECT_EQ(stream.header.mHasAudio, 1u);
        EXPECT_EQ(stream.header.mAudioFormat, qz::movie::AUDIO_FORMAT_GUID_PCM);
        EXPECT_EQ(stream.header.mSampleRate, 8000u);
        EXPECT_EQ(stream.header.mChannels, 1u);
        EXPECT_EQ(stream.header.mBitsPerSample, 16u);
        EXPECT_FLOAT_EQ(stream.header.mLength, 0.08f);
        // Still the video stream's own format, so neither the sound nor the text stream's "strf"
        // was taken for it.
        EXPECT_EQ(stream.header.mVideoFormat, qz::movie::VIDEO_FORMAT_GUID_VP6);
        EXPECT_EQ(PiecesOf(result, kAudioTap), (std::vector<Bytes>{Bytes(640, 0), Bytes(640, 0)}));
        EXPECT_EQ(PiecesOf(result, kVideoTap).size(), 2u);
        EXPECT_TRUE(result.ended);
    });
}

TEST(AviParser, AHeaderThatCannotSetTheMovieUpEndsTheRequestWithTheWordsClear) {
    const Bytes good = moviewriter::MuxAvi(Contents({10}), {});
    // Overwrites the word `fieldOffset` bytes into the first `id` chunk's
    // payload (-4: the chunk's size).
    auto patched = [&](const char* id, long fieldOffset, uint32_t value) {
        // Each case patches its own copy, so good stays intact for the cases that use it as it is.
        Bytes file = good;
        for (size_t at = 0; at + 4 <= file.size(); ++at) {
            if (std::memcmp(file.data() + at, id, 4) == 0) {
                for (int i = 0; i < 4; ++i) {
                    // The 8 steps over the chunk's id and size, so "strh" with offset 20 writes
                    // bytes 28 to 31 after the match, and "avih" with -4 writes the size at 4 to
                    // 7. The sum is done in long because a negative offset would wrap in size_t.
                    // The word goes in lowest byte first, as RIFF stores it.
                    file[static_cast<size_t>(static_cast<long>(at) + 8 + fieldOffset + i)] =
                        static_cast<uint8_t>(value >> (8 * i));
                }
                // Stops at the first match, so later chunks with the same id keep their values.
                break;
            }
        }
        return file;
    };
    struct Case {
        const char* name;
        Bytes file;
        uint32_t bufferSize;
    };
    const Case cases[] = {
        {"a stream scale of 0", patched("strh", 20, 0), 0},
        {"a stream rate of 0", patched("strh", 24, 0), 0},
        {"a main header of 20 bytes", patched("avih", -4, 20), 0},
        {"a header region larger than the buffer", good, 128},
        {"a frame larger than the buffer", moviewriter::MuxAvi(Contents({4000}), {}), 1024},
    };
    OnMachine([&] {
        for (const Case& c : cases) {
            // A new stream for each case, so that ready words set by one cannot show up in the
            // next.
            AviStream stream;
            const auto result = stream.Drive(c.file, c.bufferSize);
            EXPECT_TRUE(result.ended) << c.name;
            EXPECT_TRUE(PiecesOf(result, kVideoTap).empty()) << c.name;
            // The oversized frame is left out because its header region is well formed and the
            // trouble only comes after it. The case is picked out by its name, so a change to the
            // text in the table must be made here too.
            if (std::strcmp(c.name, "a frame larger than the buffer") != 0) {
                EXPECT_EQ(stream.header.mVideoReady, 0u) << c.name;
                EXPECT_EQ(stream.header.mAudioReady, 0u) << c.name;
            }
        }
    });
}

TEST(AviParser, TheWalkWaitsUntilTheWholeHeaderRegionIsBuffered) {
    OnMachine([] {
        AviStream stream;
        Bytes file = moviewriter::MuxAvi(Contents({10}), {});
        // Set by hand instead of through Drive, because the test chooses how many bytes each call
        // sees. The total is the whole file, so a short count means that more is to come, not that
        // the file ends there.
        stream.context.mTotalBytes = file.size();
        stream.context.mpHeader = &stream.header;
        unsigned int consumed = 0;
        const size_t moviEnd = MoviEnd(file);
        // The counts stop inside the first id, after the RIFF form type, inside the header lists,
        // and one byte before the region is complete. The same stream serves all the calls, so a
        // refused call must leave it able to start again from the first byte.
        for (size_t shown : {size_t{3}, size_t{12}, size_t{100}, moviEnd - 1}) {
            EXPECT_EQ(Parser::ParseFunction(file.data(), static_cast<unsigned int>(shown), 1,
                                            &stream.context, &Parser::HeaderFilterFunc,
                                            &stream.filters, &consumed),
                      Stream::kParseNoChunk)
                << shown;
        }
        EXPECT_EQ(Parser::ParseFunction(file.data(), static_cast<unsigned int>(moviEnd), 1,
                                        &stream.context, &Parser::HeaderFilterFunc, &stream.filters,
                                        &consumed),
                  Stream::kParseChunk);
        EXPECT_EQ(consumed, moviEnd);
    });
}

TEST(AviParser, DiscoveryAndTheReadersKeepToTheirBytes) {
    qz::movie::RIFFUtils::RIFFChunkHeader riff{qz::movie::AVIUtils::FCC_RIFF, 0};
    // DiscoverFormat answers 0 for a format it takes and 1 for one it does not.
    EXPECT_EQ(Parser::DiscoverFormat(riff), 0);
    riff.id = qz::movie::AVIUtils::FCC_LIST;
    EXPECT_EQ(Parser::DiscoverFormat(riff), 1);

    // A wave format of 18 bytes with 4 extra bytes claimed but 2 present.
    Bytes wave = {1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0, 0, 0, 0, 4, 0, 16, 0, 4, 0, 0xAA, 0xBB};
    const uint8_t* cursor = wave.data();
    uint32_t remaining = static_cast<uint32_t>(wave.size());
    qz::movie::AVIUtils::WaveFormatEx format;
    // Cleared first so that a byte the reader leaves alone can be told from one it copied.
    uint8_t extra[4] = {0, 0, 0, 0};
    ASSERT_TRUE(qz::movie::AVIUtils::ReadWaveFormatEx(cursor, remaining, 20, format, extra, 4));
    // The rate is stored lowest byte first: 44 AC 00 00 is 0xAC44, or 44100.
    EXPECT_EQ(format.samplesPerSec, 44100u);
    EXPECT_EQ(format.channels, 2u);
    // The size stays as the chunk claims it, although only two bytes were there to copy.
    EXPECT_EQ(format.extraSize, 4u);
    EXPECT_EQ(extra[0], 0xAA);
    EXPECT_EQ(extra[1], 0xBB);
    EXPECT_EQ(extra[2], 0) << "nothing copied beyond the chunk";
    EXPECT_EQ(remaining, 0u);
    // The successful read used up all 20 bytes, so the cursor has to be put back. The count of 15
    // is one short of the 16 bytes that the fields through the bits per sample take.
    cursor = wave.data();
    remaining = 15;
    EXPECT_FALSE(qz::movie::AVIUtils::ReadWaveFormatEx(cursor, remaining, 15, format, extra, 4));
    qz::movie::AVIUtils::AVIStreamHeader streamHeader;
    // One byte short of the 56 in a stream header. The array behind the cursor holds only 20
    // bytes, so the reader has to refuse on the count alone, before it touches the data.
    remaining = 55;
    EXPECT_FALSE(qz::movie::AVIUtils::ReadAVIStreamHeader(cursor, remaining, streamHeader));
    EXPECT_EQ(cursor, wave.data()) << "a failed read does not move the cursor";
}

}  // namespace
}  // namespace avi_parser_test
