// The chunk container's parse function and filters over bytes from the movie
// writer: pieces and taps, the header chunks, audio stream ids, the silent
// movie rule, the last piece, and the sizes that would hang a stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_writer.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie_mux.h"
#include "piece_driver.h"
#include "support/machine.h"

namespace chunk_parser_test {
namespace {

using movietest::Bytes;
using movietest::DrivePieces;
using movietest::PiecesOf;
using moviewriter::AppendChunk;
using moviewriter::MakeChunk;
using qz::movie::ContainerParser_JXChunk;
using qz::movie::IContainerParser;
using qz::movie::StreamerContext;
using Parser = ContainerParser_JXChunk;

// The movie tests use the first five through kMovieFilters. The two subtitle taps appear only in
// the filter list that the subtitle test builds for itself.
enum Tap {
    kNullTap = 1,
    kVideoTap,
    kHeaderTap,
    kAudioTap,
    kDataTap,
    kSubtitleTap,
    kSubtitleHeaderTap
};

// The movie stream's filter order: video, header, data, audio, null.
const std::vector<movietest::TapFilter> kMovieFilters = {
    {&Parser::VideoFilterFunc, kVideoTap}, {&Parser::HeaderFilterFunc, kHeaderTap},
    {&Parser::DataFilterFunc, kDataTap},   {&Parser::AudioFilterFunc, kAudioTap},
    {&Parser::NULLFilterFunc, kNullTap},
};

// The state of one request. The context points at the header beside it, and the filter context
// carries what the parser must remember from one piece to the next, so a test that makes several
// calls has to keep using the same object.
struct MovieStream {
    IContainerParser::ContainerHeader header;
    IContainerParser::FilterContext filters;
    StreamerContext context;

    // The window goes to the driver alone. A test that wants the parser to know the limit as well
    // sets context.mBufferSize itself before the call.
    movietest::DriveResult Drive(const Bytes& bytes, uint32_t window = 0) {
        context.mTotalBytes = bytes.size();
        context.mpHeader = &header;
        return DrivePieces(bytes, &Parser::ParseFunction, &context, kMovieFilters, &filters,
                           window);
    }
};

using movietest::OnMachine;

// A video chunk of payloadSize + 8 bytes, since the id and the size word come first: Frame(12) is
// 20 bytes long.
Bytes Frame(size_t payloadSize, const char* id = "MV0F") {
    return MakeChunk(id, Bytes(payloadSize, 0x5A));
}

// The whole "MVhd" chunk with its id and size, not just the payload, so it can be joined to other
// chunks or compared with the piece on the header tap. The frame rate it describes is rate /
// scale.
Bytes Header(const std::string& codec, uint16_t width, uint16_t height, uint32_t rate,
             uint16_t scale, uint32_t frames = 3) {
    moviewriter::MovieHeader header;
    header.codec = codec;
    header.width = width;
    header.height = height;
    header.rate = rate;
    header.scale = scale;
    header.frameCount = frames;
    return MakeChunk("MVhd", moviewriter::MovieHeaderPayload(header));
}

// Puts eight bytes, "PT" and six zeros, before the tags, so the chunk is 16 bytes longer than its
// tag list. No end tag is added; a case that wants one writes it in its own list.
Bytes AudioHeaderChunk(const char* id, const Bytes& tags) {
    Bytes payload = {'P', 'T', 0, 0, 0, 0, 0, 0};
    payload.insert(payload.end(), tags.begin(), tags.end());
    return MakeChunk(id, payload);
}

// Joins the chunks in order with nothing between them, so the offset of a chunk is the sum of the
// sizes before it.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The three ids, "MV0F", "MV0K" and "MP01", all count as video. Three headers and two payloads
// make the five pieces, because the middle chunk has no payload.
TEST(ChunkParser, AFrameChunkGivesItsHeaderToTheNullTapAndItsPayloadToTheVideoTap) {
    OnMachine([] {
        MovieStream stream;
        const Bytes bytes = Concat({Frame(12), Frame(0, "MV0K"), Frame(3, "MP01")});
        const auto result = stream.Drive(bytes);
        ASSERT_EQ(result.pieces.size(), 5u);
        EXPECT_EQ(PiecesOf(result, kNullTap).size(), 3u);
        for (const Bytes& header : PiecesOf(result, kNullTap)) {
            EXPECT_EQ(header.size(), 8u);
        }
        // The 8-byte chunk's empty payload is not a piece the stream can
        // deliver; the next chunk is found right after it.
        EXPECT_EQ(PiecesOf(result, kVideoTap),
                  (std::vector<Bytes>{Bytes(12, 0x5A), Bytes(3, 0x5A)}));
        EXPECT_TRUE(result.pieces.back().last) << "the last payload ends the request";
        EXPECT_EQ(result.unparsed, 0u);
    });
}

// Calls the parser directly, because the driver's result does not show a piece of no bytes. The
// header call leaves a video payload pending, and the video filter's call has to answer it, even
// with nothing to hand over, before the next chunk can be looked at.
TEST(ChunkParser, AnEmptyFramePayloadIsAnsweredAsAPieceOfNoBytes) {
    OnMachine([] {
        MovieStream stream;
        Bytes bytes = Concat({Frame(0), Frame(4)});
        stream.context.mTotalBytes = bytes.size();
        stream.context.mpHeader = &stream.header;
        // Starts at a value neither call should give, so a parser that leaves it unwritten is
        // noticed.
        unsigned int consumed = 99;
        EXPECT_EQ(Parser::ParseFunction(bytes.data(), bytes.size(), 1, &stream.context,
                                        &Parser::NULLFilterFunc, &stream.filters, &consumed),
                  qz::core::filesys::Stream::kParseChunk);
        EXPECT_EQ(consumed, 8u);
        EXPECT_EQ(stream.filters.mPendingKind, IContainerParser::kPendingVideo);
        // Begins 8 bytes further on, as a caller does after the first call consumed the header.
        EXPECT_EQ(Parser::ParseFunction(bytes.data() + 8, bytes.size() - 8, 1, &stream.context,
                                        &Parser::VideoFilterFunc, &stream.filters, &consumed),
                  qz::core::filesys::Stream::kParseChunk);
        // The 0 has to be written over the 8 from the call before. A caller that advances by this
        // count stays in place, which is right because the next chunk starts here.
        EXPECT_EQ(consumed, 0u);
        EXPECT_EQ(stream.filters.mPendingKind, IContainerParser::kPendingNone);
    });
}

// The codec is accepted with its four characters in either order, "vp60" or "06PV", and "gepm" is
// "mpeg" backwards. Unlike a frame chunk, the movie header is not split: its id, size and payload
// arrive as one piece.
TEST(ChunkParser, TheMovieHeaderFillsTheVideoFieldsAndGoesWholeToTheHeaderTap) {
    struct Case {
        const char* codec;
        uint32_t format;
    };
    const Case cases[] = {
        {"vp60", qz::movie::VIDEO_FORMAT_GUID_VP6},
        {"06PV", qz::movie::VIDEO_FORMAT_GUID_VP6},
        {"gepm", qz::movie::VIDEO_FORMAT_GUID_MPEG},
        {"H264", qz::movie::VIDEO_FORMAT_GUID_UNKNOWNFORMAT},
    };
    OnMachine([&] {
        for (const Case& c : cases) {
            MovieStream stream;
            const Bytes header = Header(c.codec, 640, 480, 30, 1, 250);
            const auto result = stream.Drive(Concat({header, Frame(4)}));
            EXPECT_EQ(PiecesOf(result, kHeaderTap), std::vector<Bytes>{header}) << c.codec;
            // Holds for "H264" too: an unknown codec changes the format only, and the movie still
            // counts as having video with its header read.
            EXPECT_EQ(stream.header.mVideoReady, 1u);
            EXPECT_EQ(stream.header.mHasVideo, 1u);
            EXPECT_EQ(stream.header.mVideoFormat, c.format) << c.codec;
            EXPECT_EQ(stream.header.mWidth, 640u);
            EXPECT_EQ(stream.header.mHeight, 480u);
            EXPECT_EQ(stream.header.mFrameCount, 250u);
            EXPECT_FLOAT_EQ(stream.header.mFrameRate, 30.0f);
        }
        // A scale other than 1 shows that the rate is divided: 30000 / 1001 is about 29.97.
        MovieStream ntsc;
        ntsc.Drive(Header("VP60", 320, 240, 30000, 1001));
        EXPECT_FLOAT_EQ(ntsc.header.mFrameRate, 30000.0f / 1001.0f);
    });
}

// Each entry is a tag, a length byte and a value with its highest byte first. In the first case 82
// 01 02 gives 2 channels, 84 02 7D 00 gives 0x7D00 = 32000 samples a second, A0 01 0A names the
// codec and FF ends the list.
TEST(ChunkParser, TheAudioHeaderTagListGivesTheSoundFormat) {
    struct Case {
        const char* name;
        Bytes tags;
        uint32_t format;
        uint32_t channels;
        uint32_t rate;
        uint32_t samples;
    };
    const uint32_t xa = qz::movie::AUDIO_FORMAT_GUID_JXXA_BLK;
    // In the third case FC and FD stand alone without a length, and a length byte of FF means that
    // four length bytes follow, so tag 10 skips AA BB. The fourth gives 0xAC44 = 44100, which
    // would come out as -21436 if its sign were kept, and FE ends the list before the 6 channels
    // are reached. In the last, a length of 4 with two bytes left makes the parser keep the
    // default of 1 channel.
    const Case cases[] = {
        {"the game's list",
         {0x82, 0x01, 0x02, 0x84, 0x02, 0x7D, 0x00, 0xA0, 0x01, 0x0A, 0xFF},
         xa,
         2,
         32000,
         0},
        {"defaults", {0xFF}, xa, 1, 48000, 0},
        {"padding, markers, a long length and an unknown tag",
         {0xFC, 0xFD, 0x10, 0xFF, 0, 0, 0, 2, 0xAA, 0xBB, 0x85, 0x04, 0x00, 0x01, 0x00, 0x00, 0xFF},
         xa,
         1,
         48000,
         65536},
        {"a two-byte rate with its top bit set reads back through 16 bits",
         {0x84, 0x02, 0xAC, 0x44, 0xFE, 0x82, 0x01, 0x06},
         xa,
         1,
         44100,
         0},
        {"Layer III",
         {0xA0, 0x01, 23, 0x84, 0x02, 0x5D, 0xC0, 0xFF},
         qz::movie::AUDIO_FORMAT_GUID_JXLAYER3,
         1,
         24000,
         0},
        {"a value running past the chunk is not taken", {0x82, 0x04, 0x00, 0x00}, xa, 1, 48000, 0},
    };
    OnMachine([&] {
        for (const Case& c : cases) {
            MovieStream stream;
            const auto result = stream.Drive(Concat({AudioHeaderChunk("SCHl", c.tags), Frame(2)}));
            // The sound header goes to the null tap in one piece: 8 bytes of chunk header, 8
            // before the tags, then the tags. The first case has 11 tag bytes and so gives 27.
            EXPECT_EQ(PiecesOf(result, kNullTap).front().size(), 16 + c.tags.size()) << c.name;
            EXPECT_EQ(stream.header.mAudioReady, 1u) << c.name;
            EXPECT_EQ(stream.header.mHasAudio, 1u) << c.name;
            EXPECT_EQ(stream.header.mAudioFormat, c.format) << c.name;
            EXPECT_EQ(stream.header.mChannels, c.channels) << c.name;
            EXPECT_EQ(stream.header.mSampleRate, c.rate) << c.name;
            EXPECT_EQ(stream.header.mSampleCount, c.samples) << c.name;
            // Stays 0 in every case, as none of these formats gets a sample size from the header.
            EXPECT_EQ(stream.header.mBitsPerSample, 0u) << c.name;
        }
        // An unknown codec still marks the movie as having sound.
        MovieStream unknown;
        // Codec 7 is not one the parser knows. The defaults are not filled in either: the rate
        // stays 0 where a list with no codec tag would get 48000.
        unknown.Drive(AudioHeaderChunk("SCHl", {0xA0, 0x01, 0x07, 0xFF}));
        EXPECT_EQ(unknown.header.mHasAudio, 1u);
        EXPECT_EQ(unknown.header.mAudioFormat, qz::movie::AUDIO_FORMAT_GUID_UNKNOWNFORMAT);
        EXPECT_EQ(unknown.header.mSampleRate, 0u) << "fields of an unknown codec stay unset";
    });
}

// 80000 / 32000 = 2.5 seconds. The two channels do not enter into it, so the sample count is for
// one channel.
TEST(ChunkParser, TheLengthIsTheSampleCountOverTheRate) {
    OnMachine([] {
        MovieStream stream;
        moviewriter::AudioHeader audio;
        audio.channels = 2;
        audio.sampleRate = 32000;
        audio.sampleCount = 80000;
        stream.Drive(MakeChunk("SCHl", moviewriter::AudioHeaderPayload(audio)));
        EXPECT_FLOAT_EQ(stream.header.mLength, 2.5f);
        EXPECT_EQ(stream.header.mSampleCount, 80000u);
        EXPECT_EQ(stream.header.mChannels, 2u);
    });
}

// With the id "01" the header is read from "SH01" and the sound from "SD01". The plain "SCHl" and
// "SCDl" chunks are then as foreign as those of stream "00".
TEST(ChunkParser, WithAStreamIdOnlyThatStreamsChunksReachTheAudioTap) {
    OnMachine([] {
        MovieStream stream;
        stream.filters.mpAudioStreamId = "01";
        const Bytes tags = {0x82, 0x01, 0x01, 0x84, 0x02, 0x7D, 0x00, 0xFF};
        // The "SCHl" header claims 5 channels and "SH01" claims 1, so the channel count shows
        // which of them was read.
        const Bytes bytes =
            Concat({AudioHeaderChunk("SCHl", {0x82, 0x01, 0x05, 0xFF}),
                    AudioHeaderChunk("SH01", tags), MakeChunk("SCDl", Bytes(6, 1)),
                    MakeChunk("SD00", Bytes(5, 2)), MakeChunk("SD01", Bytes(7, 3)), Frame(1)});
        const auto result = stream.Drive(bytes);
        EXPECT_EQ(PiecesOf(result, kAudioTap), std::vector<Bytes>{Bytes(7, 3)});
        EXPECT_EQ(stream.header.mChannels, 1u) << "only the named stream's header is read";
        EXPECT_EQ(stream.header.mSampleRate, 32000u);
        // Both foreign data chunks go whole to the null tap.
        const auto nulls = PiecesOf(result, kNullTap);
        // In order these are the two sound headers, "SCDl" whole at 8 + 6 = 14 bytes, "SD00" whole
        // at 8 + 5 = 13, then the 8-byte headers of "SD01" and of the frame. A chunk nobody wants
        // is one piece, while a wanted one has its header split off.
        ASSERT_EQ(nulls.size(), 6u);
        EXPECT_EQ(nulls[2].size(), 14u);
        EXPECT_EQ(nulls[3].size(), 13u);
        EXPECT_EQ(nulls[4].size(), 8u);
    });
}

TEST(ChunkParser, SubtitleAndDataChunksGoToTheirOwnTaps) {
    OnMachine([] {
        // A movie with a data chunk id.
        MovieStream movie;
        // The data chunk's id is set by the caller, so "USR1" is data only because it is named
        // here.
        movie.filters.mpDataChunkId = "USR1";
        const auto result = movie.Drive(
            Concat({MakeChunk("USR1", Bytes(9, 4)), MakeChunk("ZZZZ", Bytes(3, 0)), Frame(1)}));
        EXPECT_EQ(PiecesOf(result, kDataTap), std::vector<Bytes>{Bytes(9, 4)});
        // Index 0 is the header of "USR1". The unknown chunk comes next as 8 + 3 = 11 bytes in one
        // piece.
        EXPECT_EQ(PiecesOf(result, kNullTap)[1].size(), 11u) << "an unknown chunk is skipped whole";

        // A subtitle file: subtitle, subtitle header, null; no header record.
        IContainerParser::FilterContext filters;
        filters.mpSubtitleChunkId = "ST00";
        StreamerContext context;
        const Bytes bytes =
            Concat({MakeChunk("ST00", Bytes(40, 6)), MakeChunk("ST01", Bytes(33, 7)),
                    MakeChunk("ST00", Bytes(34, 8))});
        // mpHeader is left unset, so the subtitle path has to work without a header to fill.
        context.mTotalBytes = bytes.size();
        const std::vector<movietest::TapFilter> subtitleFilters = {
            {&Parser::SubtitleFilterFunc, kSubtitleTap},
            {&Parser::SubtitleHeaderFilterFunc, kSubtitleHeaderTap},
            {&Parser::NULLFilterFunc, kNullTap},
        };
        const auto subtitles =
            DrivePieces(bytes, &Parser::ParseFunction, &context, subtitleFilters, &filters);
        EXPECT_EQ(PiecesOf(subtitles, kSubtitleTap),
                  (std::vector<Bytes>{Bytes(40, 6), Bytes(34, 8)}));
        // One header for each "ST00" chunk. The "ST01" chunk does not match the chosen id, so it
        // gives no subtitle header and goes whole to the null tap.
        EXPECT_EQ(PiecesOf(subtitles, kSubtitleHeaderTap).size(), 2u);
        EXPECT_EQ(PiecesOf(subtitles, kNullTap),
                  std::vector<Bytes>{MakeChunk("ST01", Bytes(33, 7))});
        EXPECT_TRUE(subtitles.pieces.back().last);
    });
}

// The limit is ten chunks for a movie and three for an audio file, and the sound is given up on at
// the chunk after it, the eleventh or the fourth.
TEST(ChunkParser, AMovieWithoutAnAudioHeaderIsTakenAsSilentAfterTenChunks) {
    struct Case {
        bool audioFile;
        int chunksBeforeSilent;
    };
    for (const Case c : {Case{false, 10}, Case{true, 3}}) {
        OnMachine([&] {
            MovieStream stream;
            stream.context.mAudioFileMode = c.audioFile ? 1 : 0;
            // Set beforehand so that the 0 expected at the end has to come from the parser
            // clearing it.
            stream.header.mHasAudio = 1;
            Bytes bytes;
            for (int i = 0; i < 20; ++i) {
                AppendChunk(&bytes, "ZZZZ", Bytes(4, 0));
            }
            // Each chunk is 8 + 4 = 12 bytes, so ten of them are 120 bytes. The total below stays
            // at all twenty chunks, 240 bytes, which keeps the end of this part from being taken
            // for the end of the request.
            const Bytes exactly(bytes.begin(), bytes.begin() + 12 * c.chunksBeforeSilent);
            stream.context.mTotalBytes = bytes.size();
            stream.context.mpHeader = &stream.header;
            DrivePieces(exactly, &Parser::ParseFunction, &stream.context, kMovieFilters,
                        &stream.filters);
            EXPECT_EQ(stream.header.mAudioReady, 0u) << "not yet after " << c.chunksBeforeSilent;
            // One more chunk, with the same context and filters as before, because the count of
            // chunks seen has to carry over from the first drive.
            DrivePieces(MakeChunk("ZZZZ", Bytes(4, 0)), &Parser::ParseFunction, &stream.context,
                        kMovieFilters, &stream.filters);
            EXPECT_EQ(stream.header.mAudioReady, 1u);
            EXPECT_EQ(stream.header.mHasAudio, 0u);
        });
    }
}

// The list has no video or header filter, which is why Drive and its movie filters are not used
// here. The movie header between the two sound chunks is well formed, so only the mode keeps it
// from being read.
TEST(ChunkParser, InAudioFileModeOnlyTheAudioChunksAreRecognised) {
    OnMachine([] {
        MovieStream stream;
        stream.context.mAudioFileMode = 1;
        const std::vector<movietest::TapFilter> filters = {{&Parser::AudioFilterFunc, kAudioTap},
                                                           {&Parser::NULLFilterFunc, kNullTap}};
        const Bytes bytes = Concat({AudioHeaderChunk("SCHl", {0x82, 0x01, 0x02, 0xFF}),
                                    Header("vp60", 1, 1, 1, 1), MakeChunk("SCDl", Bytes(10, 9))});
        stream.context.mTotalBytes = bytes.size();
        stream.context.mpHeader = &stream.header;
        const auto result =
            DrivePieces(bytes, &Parser::ParseFunction, &stream.context, filters, &stream.filters);
        EXPECT_EQ(PiecesOf(result, kAudioTap), std::vector<Bytes>{Bytes(10, 9)});
        EXPECT_EQ(stream.header.mChannels, 2u);
        EXPECT_EQ(stream.header.mAudioReady, 1u);
        EXPECT_EQ(stream.header.mVideoReady, 0u) << "a movie header is not read from an audio file";
        EXPECT_TRUE(result.ended);
    });
}

// A chunk's size counts its own 8-byte header, so a size of 0 would find the same chunk again for
// ever and 4 would land inside it. A chunk of 208 bytes can never be whole in a buffer of 128. A
// scale of 0 would be a division by zero.
TEST(ChunkParser, SizesThatWouldHangTheStreamEndTheRequestWithTheHeaderIncomplete) {
    struct Case {
        const char* name;
        Bytes bytes;
        uint32_t bufferSize;
    };
    // In the first three cases a good movie header follows the bad chunk. mVideoReady staying 0
    // therefore shows that the parser stopped at the bad chunk and did not step over it.
    const Case cases[] = {
        {"a size of 4",
         Concat({Frame(2), Bytes{'M', 'V', '0', 'F', 4, 0, 0, 0}, Header("vp60", 8, 8, 30, 1)}), 0},
        {"a size of 0",
         Concat({Bytes{'Z', 'Z', 'Z', 'Z', 0, 0, 0, 0}, Header("vp60", 8, 8, 30, 1)}), 0},
        {"a chunk larger than the buffer", Concat({Frame(200), Header("vp60", 8, 8, 30, 1)}), 128},
        {"a frame rate scale of 0", Header("vp60", 8, 8, 30, 0), 0},
        {"a frame rate of 0", Header("vp60", 8, 8, 0, 1), 0},
        {"a movie header too short for its fields", MakeChunk("MVhd", Bytes(12, 1)), 0},
    };
    OnMachine([&] {
        for (const Case& c : cases) {
            MovieStream stream;
            // The parser learns the limit from here and the driver from the window passed to
            // Drive. Both are needed, as Drive does not copy one to the other.
            stream.context.mBufferSize = c.bufferSize;
            const auto result = stream.Drive(c.bytes, c.bufferSize);
            EXPECT_TRUE(result.ended) << c.name;
            // The chunk that ended the request is not consumed, so some bytes are left over in
            // each case.
            EXPECT_GT(result.unparsed, 0u) << c.name;
            EXPECT_EQ(stream.header.mVideoReady, 0u) << c.name;
        }
    });
}

TEST(ChunkParser, AChunkIsOnlyTakenWhenItIsBufferedWhole) {
    OnMachine([] {
        MovieStream stream;
        Bytes bytes = Concat({Frame(100), Frame(1)});
        stream.context.mTotalBytes = bytes.size();
        stream.context.mpHeader = &stream.header;
        unsigned int consumed = 0;
        // The first chunk is 108 bytes long. The counts are nothing at all, a header one byte
        // short, a whole header without its payload, and a payload one byte short.
        for (unsigned int shown : {0u, 7u, 8u, 107u}) {
            EXPECT_EQ(Parser::ParseFunction(bytes.data(), shown, 1, &stream.context,
                                            &Parser::NULLFilterFunc, &stream.filters, &consumed),
                      qz::core::filesys::Stream::kParseNoChunk)
                << shown;
        }
        EXPECT_EQ(Parser::ParseFunction(bytes.data(), 108, 1, &stream.context,
                                        &Parser::NULLFilterFunc, &stream.filters, &consumed),
                  qz::core::filesys::Stream::kParseChunk);
        // Only the header is handed over, although all 108 bytes had to be there. The payload
        // piece that follows is then already buffered and need not be waited for.
        EXPECT_EQ(consumed, 8u);
    });
}

// A state of 1 holds pieces back and 0 lets them through. The two marks are apart so that the
// state does not flip with each piece: 20 bytes are enough to go on delivering but not to start
// again, which takes 40.
TEST(ChunkParser, TheThrottleHoldsPiecesUntilTheHighWatermarkAndReleasesBelowTheLow) {
    OnMachine([] {
        MovieStream stream;
        uint8_t state = 1;
        stream.context.mThrottleEnabled = 1;
        // The context only points at the state, which lives outside it, so the variable must last
        // as long as the calls do.
        stream.context.mpThrottleState = &state;
        stream.context.mHighWatermark = 40;
        stream.context.mLowWatermark = 20;
        Bytes bytes;
        for (int i = 0; i < 10; ++i) {
            AppendChunk(&bytes, "ZZZZ", Bytes(2, 0));
        }
        stream.context.mTotalBytes = bytes.size();
        stream.context.mpHeader = &stream.header;
        unsigned int consumed = 0;
        // Parses from the first byte each time and varies only the number of bytes shown, as if
        // the buffer held that much. This works because an unknown chunk is taken whole, so no
        // payload is pending from one call to the next.
        auto parse = [&](unsigned int shown) {
            return Parser::ParseFunction(bytes.data(), shown, 1, &stream.context,
                                         &Parser::NULLFilterFunc, &stream.filters, &consumed);
        };
        EXPECT_EQ(parse(39), qz::core::filesys::Stream::kParseNoChunk);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(parse(40), qz::core::filesys::Stream::kParseChunk);
        EXPECT_EQ(state, 0);
        EXPECT_EQ(parse(20), qz::core::filesys::Stream::kParseChunk)
            << "delivering down to the low mark";
        // One byte under the low mark turns holding on again, even though a whole 10-byte chunk is
        // there to be taken.
        EXPECT_EQ(parse(19), qz::core::filesys::Stream::kParseNoChunk);
        EXPECT_EQ(state, 1);
    });
}

TEST(ChunkParser, AnEndChunkIdEndsTheRequestAtThatHeaderPiece) {
    OnMachine([] {
        MovieStream stream;
        const uint32_t end = qz::movie::CCUtils::MakeFOURCC('E', 'N', 'D', '!');
        // The parser gets the address of the id, so the variable has to stay alive while the
        // request is driven.
        stream.context.mpEndChunkId = &end;
        const auto result = stream.Drive(Concat({Frame(2), MakeChunk("END!", {}), Frame(2)}));
        EXPECT_TRUE(result.ended);
        // The end chunk's own 8-byte header is consumed. What is left is the frame behind it, 8 +
        // 2 = 10 bytes, which is never looked at.
        EXPECT_EQ(result.unparsed, 10u);
    });
}

// A result of 0 means recognised and 1 means not. "SCDl" and "MV0K" are good chunks inside a movie
// but do not open one. "STxy" shows that the last two characters after "ST" need not be digits,
// and "sT00" that the case of the letters matters.
TEST(ChunkParser, DiscoveryRecognisesMoviesSoundAndSubtitleFiles) {
    struct Case {
        const char* first;
        int32_t result;
    };
    const Case cases[] = {{"MVhd", 0}, {"SCHl", 0}, {"ST00", 0}, {"STxy", 0},
                          {"RIFF", 1}, {"SCDl", 1}, {"MV0K", 1}, {"sT00", 1}};
    for (const Case& c : cases) {
        // An empty chunk is enough, since the decision is made from its 8-byte header alone.
        const Bytes bytes = MakeChunk(c.first, {});
        const uint8_t* cursor = bytes.data();
        uint32_t remaining = static_cast<uint32_t>(bytes.size());
        qz::movie::RIFFUtils::RIFFChunkHeader header;
        ASSERT_TRUE(qz::movie::RIFFUtils::ReadRIFFChunkHeader(cursor, remaining, header));
        EXPECT_EQ(Parser::DiscoverFormat(header), c.result) << c.first;
    }
}

// Runs the writer's whole output through the parser. Frame i has 10 + i bytes of the value i, so
// both the size and the content tell which frame a piece is.
TEST(ChunkParser, AMuxedMovieSplitsIntoItsHeaderFramesAndSound) {
    OnMachine([] {
        moviewriter::MovieContents contents;
        contents.header.width = 16;
        contents.header.height = 16;
        contents.header.rate = 10;
        for (int i = 0; i < 5; ++i) {
            contents.frames.push_back(
                {Bytes(static_cast<size_t>(10 + i), static_cast<uint8_t>(i)), i == 0});
        }
        contents.hasAudio = true;
        contents.audio.sampleRate = 1400;
        // 700 samples at 1400 a second last half a second, the time of five pictures at 10 a
        // second, so each picture gets 140 samples from each channel.
        contents.audio.channels = {std::vector<int16_t>(700, 100), std::vector<int16_t>(700, -100)};
        MovieStream stream;
        const auto result = stream.Drive(moviewriter::MuxMovie(contents).movie);
        const auto frames = PiecesOf(result, kVideoTap);
        ASSERT_EQ(frames.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(frames[i], Bytes(static_cast<size_t>(10 + i), static_cast<uint8_t>(i)));
        }
        EXPECT_EQ(PiecesOf(result, kAudioTap).size(), 5u) << "one picture's time of sound each";
        // The count is never set in this test: the writer takes it from the frames it is given.
        EXPECT_EQ(stream.header.mFrameCount, 5u);
        EXPECT_EQ(stream.header.mChannels, 2u);
        EXPECT_EQ(stream.header.mSampleRate, 1400u);
        // 700 and not 1400, because the samples of the two channels are not added together.
        EXPECT_EQ(stream.header.mSampleCount, 700u);
        EXPECT_TRUE(result.ended);
        EXPECT_EQ(result.unparsed, 0u);
    });
}

}  // namespace
}  // namespace chunk_parser_test
