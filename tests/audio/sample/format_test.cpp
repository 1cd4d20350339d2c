// The sample file format: variable-length integers, the bit-packed header,
// seek tables, the chunk parsers and the check of loaded samples.

#include <gtest/gtest.h>

#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/SampleHeader.h"
#include "audio/engine/SeekTableParser.h"
#include "audio/engine/SndPlayer1.h"
#include "sample_writer.h"

namespace {

using namespace qz::audio::core;
using samplewriter::Bytes;
using samplewriter::HeaderFields;
using samplewriter::SeekRecord;
using samplewriter::SeekTableFields;

// UnpackInt32 returns the number of bytes it used, so 0 doubles as its answer for failure. The
// one-byte cases also cover empty input, because dropping their last byte leaves a size of 0.
TEST(SampleFormat, VariableLengthIntegersReadAndWriteEveryForm) {
    struct Case {
        Bytes bytes;
        int value;
    };
    // The values sit on the edges between the forms. Up to four bytes the lowest bit holds the
    // sign: an even n stands for n / 2 and an odd n for -(n / 2) - 1, so 0xBE (190) is 95 and 0xBF
    // (191) is -96. A longer form counts on from where the shorter one ends: 0xC0 0x00 is 192,
    // hence 96. After a leading 0xFF comes the plain 32-bit value, high byte first.
    const std::vector<Case> cases = {
        {{0x01}, -1},
        {{0xBE}, 95},
        {{0xBF}, -96},
        {{0xC0, 0x00}, 96},
        {{0xC0, 0x01}, -97},
        {{0xEF, 0xFE}, 6239},
        {{0xF0, 0x00, 0x00}, 6240},
        {{0xFB, 0xFF, 0xFE}, 399455},
        {{0xFC, 0x00, 0x00, 0x00}, 399456},
        {{0xFF, 0x80, 0x00, 0x00, 0x00}, -2147483647 - 1},
        {{0xFF, 0x7F, 0xFF, 0xFF, 0xFF}, 2147483647},
    };
    for (const Case& test : cases) {
        int value = 0;
        EXPECT_EQ(Unpack0::UnpackInt32(test.bytes.data(), test.bytes.size(), &value),
                  static_cast<int>(test.bytes.size()));
        EXPECT_EQ(value, test.value);
        // Short input is refused rather than read past.
        EXPECT_EQ(Unpack0::UnpackInt32(test.bytes.data(), test.bytes.size() - 1, &value), 0);
        // The bounds leave out the two cases that start with 0xFF, so the writer is compared with
        // the forms of one to four bytes.
        if (test.value > -25565281 && test.value < 25565280) {
            Bytes written;
            samplewriter::PackInt32(written, test.value);
            EXPECT_EQ(written, test.bytes) << test.value;
        }
    }
}

TEST(SampleFormat, HeadersCarryExactlyTheirOptionalWords) {
    struct Case {
        uint8_t playType;
        bool loop;
        uint32_t loopStart;
        uint32_t memorySamples;
        bool prefix;
        uint32_t bytes;
    };
    // The size is 8 bytes plus 4 for each optional word. A loop adds its start, play type 2 its
    // memory sample count, and a loop start in streamed data an offset: {2, true, 600, 500} takes
    // 8 + 4 + 4 + 4 = 20, and 24 with the prefix.
    const std::vector<Case> cases = {
        {0, false, 0, 0, false, 8},
        {0, true, 100, 0, false, 12},    // memory loop: found by position, no offset
        {1, true, 100, 0, false, 16},    // loop start and offset
        {1, false, 0, 0, true, 12},      // 'H' prefix
        {2, false, 0, 500, false, 12},   // memory samples
        {2, true, 100, 500, false, 16},  // loop inside the memory chunk: no offset
        {2, true, 600, 500, false, 20},  // loop in the streamed part
        {2, true, 600, 500, true, 24},
    };
    for (const Case& test : cases) {
        HeaderFields fields;
        fields.version = 1;
        fields.codec = 4;
        fields.channels = 6;
        fields.sampleRate = 44100;
        fields.playType = test.playType;
        fields.loop = test.loop;
        fields.sampleCount = 123456;
        fields.loopStart = test.loopStart;
        fields.memorySamples = test.memorySamples;
        // Set in every case, even where the layout has no room for it, so the check of mLoopOffset
        // shows whether the header's form decides if the word is present.
        fields.loopOffset = 0xABCDEF;
        fields.headerPrefix = test.prefix;
        const Bytes bytes = samplewriter::WriteSampleHeader(fields);
        ASSERT_EQ(bytes.size(), test.bytes);
        SampleHeader header;
        ASSERT_TRUE(ReadSampleHeader(bytes.data(), bytes.size(), &header));
        EXPECT_EQ(header.mBytes, test.bytes);
        EXPECT_EQ(header.mChannels, 6);
        EXPECT_EQ(header.mSampleRate, 44100u);
        EXPECT_EQ(header.mSampleCount, 123456u);
        EXPECT_EQ(header.mPlayType, test.playType);
        // A sample without a loop reads back as -1, because 0 is a valid loop start.
        EXPECT_EQ(header.mLoopStart, test.loop ? static_cast<s32>(test.loopStart) : -1);
        EXPECT_EQ(header.mMemorySamples, test.memorySamples);
        // Without its prefix a header of 20 bytes has every optional word. Play type 1 has no
        // memory count, so its looped header carries the offset at 16 bytes already.
        const bool hasOffset =
            test.bytes - (test.prefix ? 4 : 0) == 20 || (test.playType == 1 && test.loop);
        EXPECT_EQ(header.mLoopOffset, hasOffset ? 0xABCDEFu : 0u);
        // One byte short is no header at all.
        EXPECT_FALSE(ReadSampleHeader(bytes.data(), bytes.size() - 1, &header));

        // The player's own query must agree with the reader on the same bytes, with the 'H' prefix
        // too.
        SndPlayer1::FileInfo info;
        ASSERT_TRUE(SndPlayer1::GetFileInfo(bytes.data(), bytes.size(), &info));
        EXPECT_EQ(info.mChannels, 6);
        EXPECT_EQ(info.mSampleRate, 44100u);
        EXPECT_EQ(info.mSampleCount, 123456u);
        EXPECT_EQ(info.mCodec, 4u);
    }
}

// An unknown number gives id 0, which callers can test for instead of receiving some neighbouring
// codec.
TEST(SampleFormat, CodecNumbersOutsideTheTableNameNoCodec) {
    EXPECT_EQ(CodecIdFromNumber(2), kCodecPcm16Big);
    EXPECT_EQ(CodecIdFromNumber(4), kCodecXas1);
    EXPECT_EQ(CodecIdFromNumber(3), kCodecJxm0);
    for (u32 number : {0u, 1u, 8u, 9u, 15u, 255u}) {
        EXPECT_EQ(CodecIdFromNumber(number), 0u) << number;
    }
}

// Leaves the seek data and header data for the caller to fill in. The records are taken by value
// and moved, so a caller's own list stays usable for the next table.
SeekTableFields TableOf(std::vector<SeekRecord> records, uint16_t preroll, uint8_t version,
                        uint8_t section) {
    SeekTableFields fields;
    fields.version = version;
    fields.sectionType = section;
    fields.preroll = preroll;
    fields.records = std::move(records);
    return fields;
}

// A record lists the chunk's bytes, its bytes of seek data, its samples and its reset flag. In
// each case mChunkStart + mSkip + mPrerollUsed gives the position back: 2000 + 0 + 1100 = 3100.
// The file offset sums the bytes of the chunks before: 500 + 510 = 1010 for chunk 2.
TEST(SeekTables, ChooseTheChunkAndSkipForAPositionInEveryLayout) {
    // Chunks of 1000 samples; chunk 2 is the only reset point after 0.
    const std::vector<SeekRecord> records = {{500, 4, 1000, 1},
                                             {510, 4, 1000, 0},
                                             {520, 4, 1000, 1},
                                             {530, 4, 1000, 0},
                                             {540, 4, 1000, 0}};
    struct Case {
        int position;
        uint16_t preroll;
        s32 chunkStart, skip, prerollUsed, fileOffset;
        u8 reset;
    };
    const std::vector<Case> cases = {
        {1500, 0, 1000, 500, 0, 500, 0},
        // Preroll larger than the position: target 0, preroll used = position.
        {300, 600, 0, 0, 300, 0, 1},
        // Target in chunk 1; reset point 2 lies before chunk 3, which holds
        // the position: the reset point wins.
        {3100, 1500, 2000, 0, 1100, 1010, 1},
        {4999, 0, 4000, 999, 0, 2060, 0},
    };
    for (uint8_t version : {0, 1}) {
        for (uint8_t section : {0, 1}) {
            SeekTableFields fields = TableOf(records, 0, version, section);
            // Five records with 4 bytes of seek data each make 20; the pointer check further down
            // relies on this total.
            fields.seekData = Bytes(20, 0x5A);
            if (version == 1) {
                fields.headerData = {0x14, 0x00, 0x7D, 0x00, 0x00, 0x00, 0x00, 0x10};
            }
            for (const Case& test : cases) {
                fields.preroll = test.preroll;
                const Bytes table = samplewriter::WriteSeekTable(fields);
                ASSERT_TRUE(SeekTableParser::Validate(table.data(), table.size()));
                SeekTableParser::Result result;
                ASSERT_TRUE(
                    SeekTableParser::Parse(&result, table.data(), test.position, table.size()))
                    << int{version} << int{section} << " " << test.position;
                EXPECT_EQ(result.mChunkStart, test.chunkStart) << test.position;
                EXPECT_EQ(result.mSkip, test.skip) << test.position;
                EXPECT_EQ(result.mPrerollUsed, test.prerollUsed) << test.position;
                EXPECT_EQ(result.mFileOffset, test.fileOffset) << test.position;
                EXPECT_EQ(result.mResetPoint, test.reset) << test.position;
                EXPECT_EQ(result.mPreroll, test.preroll);
                ASSERT_NE(result.mpSeekData, nullptr);
                // The seek data closes the table, so its start is the table's size less 20. The
                // chosen chunk's share follows 4 bytes for each chunk before it: for chunk start
                // 2000 that is 8 bytes in.
                EXPECT_EQ(
                    result.mpSeekData - table.data(),
                    static_cast<std::ptrdiff_t>(table.size() - 20 + 4 * (test.chunkStart / 1000)));
                // Version 0 tables have no header data and must give null rather than a pointer
                // into other fields. ParseHeaderData has to find the same place without a
                // position.
                EXPECT_EQ(result.mpHeaderData, version == 1 ? table.data() + 12 : nullptr);
                EXPECT_EQ(SeekTableParser::ParseHeaderData(table.data()),
                          version == 1 ? table.data() + 12 : nullptr);
            }
        }
    }
}

TEST(SeekTables, BrokenTablesAreAbsent) {
    // One record of 1000 samples, so positions 0 to 999 exist and 1000 is the first one past the
    // end.
    const Bytes good = samplewriter::WriteSeekTable(TableOf({{100, 0, 1000, 1}}, 0, 0, 1));
    struct Case {
        const char* what;
        Bytes table;
        int position;
    };
    Bytes version2 = good;
    version2[0] = 2;
    Bytes section2 = good;
    section2[1] = 0x20;
    // This one needs version 1 with section type 0, unlike the other tables, because byte 7 is
    // changed here to spoil a section offset.
    Bytes farSection = samplewriter::WriteSeekTable(TableOf({{100, 0, 1000, 1}}, 0, 1, 0));
    farSection[7] = 0xFF;
    Bytes truncated(good.begin(), good.end() - 1);
    const std::vector<Case> cases = {
        {"version 2", version2, 10},
        {"section type 2", section2, 10},
        {"section offset past the end", farSection, 10},
        {"records cut short", truncated, 1000},
        {"position past the last record", good, 1000},
    };
    for (const Case& test : cases) {
        SeekTableParser::Result result;
        // A stale value put in beforehand: a failed Parse must clear the result, so that a caller
        // never seeks with leftovers of an earlier one.
        result.mChunkStart = 77;
        EXPECT_FALSE(
            SeekTableParser::Parse(&result, test.table.data(), test.position, test.table.size()))
            << test.what;
        EXPECT_EQ(result.mChunkStart, 0) << test.what;
        EXPECT_EQ(result.mResetPoint, 0) << test.what;
        // The last case uses an undamaged table and fails through the position alone, so Validate
        // is not expected to refuse it.
        if (std::string(test.what) != "position past the last record") {
            EXPECT_FALSE(SeekTableParser::Validate(test.table.data(), test.table.size()))
                << test.what;
        }
    }
}

TEST(SeekTables, PackedColumnsRepeatAndCarryLiteralDeltas) {
    // Column values 5 5 5 then 7 9: a repeat run (h = 2, delta 5) and a
    // literal run (h = -1: two values, deltas 2 and 2).
    Bytes bytes;
    // Deltas add to the previous value, starting from 0. The 2 and 5 give 5 three times, one more
    // than the count; the -1 then announces two deltas, 5 + 2 = 7 and 7 + 2 = 9.
    samplewriter::PackInt32(bytes, 2);
    samplewriter::PackInt32(bytes, 5);
    samplewriter::PackInt32(bytes, -1);
    samplewriter::PackInt32(bytes, 2);
    samplewriter::PackInt32(bytes, 2);
    SeekByteCursor cursor{bytes.data(), bytes.size(), false};
    PackedColumnReader column(&cursor);
    std::vector<int> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(column.GetNextValue());
    }
    EXPECT_EQ(values, (std::vector<int>{5, 5, 5, 7, 9}));
    EXPECT_FALSE(cursor.mOverrun);
    // Five reads use up the five packed bytes exactly. The sixth has nothing left and reports this
    // through the cursor's flag, not through its return value.
    column.GetNextValue();
    EXPECT_TRUE(cursor.mOverrun);
}

TEST(ChunkParsers, WaitForWholeChunksAndMarkTheLast) {
    using Stream = SndPlayer1::Stream;
    unsigned int size = 0;
    // Format 0: top bit marks the last chunk and is cleared in place.
    Bytes last = {0x80, 0x00, 0x00, 0x0C, 0, 0, 0, 1, 9, 9, 9, 9};
    // The size 0x0C counts the 8 header bytes and the 4 data bytes. The same buffer parsed again
    // below is an ordinary chunk, because the first call has cleared the mark; a caller must keep
    // the first answer.
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(last.data(), 12, 0, nullptr, nullptr, nullptr, &size),
              Stream::kParseLastChunk);
    EXPECT_EQ(size, 12u);
    EXPECT_EQ(last[0], 0x00);
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(last.data(), 12, 0, nullptr, nullptr, nullptr, &size),
              Stream::kParseChunk);
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(last.data(), 11, 0, nullptr, nullptr, nullptr, &size),
              Stream::kParseNoChunk);
    // Seven bytes do not even hold the size and sample count, so the parser has to give up before
    // it relies on either.
    EXPECT_EQ(SndPlayer1::Format0ChunkParser(last.data(), 7, 0, nullptr, nullptr, nullptr, &size),
              Stream::kParseNoChunk);
    // Format 1: type byte and 24-bit size; 'E' ends the file's chunks.
    Bytes data = {'D', 0, 0, 10, 0, 0, 0, 1, 5, 5, 'E', 0, 0, 4, 0};
    // Fifteen bytes are on hand, yet the reported size is 10: the parser describes the first chunk
    // and leaves the 'E' chunk behind it for the next call.
    EXPECT_EQ(SndPlayer1::Format1ChunkParser(data.data(), 15, 0, nullptr, nullptr, nullptr, &size),
              Stream::kParseChunk);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(SndPlayer1::Format1ChunkParser(data.data(), 9, 0, nullptr, nullptr, nullptr, &size),
              Stream::kParseNoChunk);
    EXPECT_EQ(
        SndPlayer1::Format1ChunkParser(data.data() + 10, 5, 0, nullptr, nullptr, nullptr, &size),
        Stream::kParseLastChunk);
    EXPECT_EQ(size, 4u);
}

// Each broken variant differs from the good sample in one respect, so a refusal points to a single
// rule. The header takes 12 bytes, and a data chunk 4 + 4 + 200 = 208.
TEST(MemorySamples, OnlySamplesWhoseChunksLieInsideTheirBufferAreAccepted) {
    // Three 100-sample chunks, looping from 100, then 'E'.
    HeaderFields fields;
    fields.codec = 2;
    fields.sampleCount = 300;
    fields.loop = true;
    fields.loopStart = 100;
    Bytes good = samplewriter::WriteSampleHeader(fields);
    for (int i = 0; i < 3; ++i) {
        samplewriter::AppendDataChunk(good, 1, 100, Bytes(200, 0));
    }
    samplewriter::AppendTypedChunk(good, 'E', {});
    EXPECT_TRUE(SndPlayer1::CheckMemorySample(good.data(), good.size()));

    // Removes the 4 bytes of the 'E' chunk and 5 more, so the third data chunk claims more bytes
    // than the buffer has.
    Bytes cut(good.begin(), good.end() - 5 - 4);
    EXPECT_FALSE(SndPlayer1::CheckMemorySample(cut.data(), cut.size())) << "last chunk cut";

    HeaderFields straddle = fields;
    straddle.loopStart = 150;
    Bytes misplaced = samplewriter::WriteSampleHeader(straddle);
    // Both headers take 12 bytes, so the chunks can be reused unchanged. Their boundaries lie at
    // 100 and 200, and a loop start of 150 falls on neither.
    misplaced.insert(misplaced.end(), good.begin() + 12, good.end());
    EXPECT_FALSE(SndPlayer1::CheckMemorySample(misplaced.data(), misplaced.size()))
        << "loop start inside a chunk";

    Bytes zeroSize = good;
    // The size 208 fits in this low byte, so clearing it makes the whole size 0. A walk from chunk
    // to chunk would never move on from such a chunk.
    zeroSize[12 + 3] = 0;  // first chunk's size byte
    EXPECT_FALSE(SndPlayer1::CheckMemorySample(zeroSize.data(), zeroSize.size())) << "size 0";

    Bytes tooMany = good;
    // The chunks now add up to 301 samples against the header's 300.
    tooMany[12 + 7] = 101;  // first chunk claims 101 samples
    EXPECT_FALSE(SndPlayer1::CheckMemorySample(tooMany.data(), tooMany.size())) << "overshoot";

    EXPECT_FALSE(SndPlayer1::CheckMemorySample(good.data(), 10)) << "header cut";
}

}  // namespace
