// The sample writers: what they write reads back through the game's own
// readers.

#include <gtest/gtest.h>

#include "audio/engine/SampleHeader.h"
#include "audio/engine/SeekTableParser.h"
#include "audio/engine/SndPlayer1.h"
#include "sample_fixture.h"

namespace {

using namespace qz::audio::core;
using samplewriter::SampleOptions;

TEST(SampleWriter, FilesOfEveryPlayTypePassTheLoadChecks) {
    const std::vector<std::vector<int16_t>> channels = {sampletest::Sine(9000, 300.0, 0.3),
                                                        sampletest::Sine(9000, 500.0, 0.3)};
    for (uint8_t playType : {0, 1, 2}) {
        for (uint8_t version : {0, 1}) {
            SampleOptions options;
            options.playType = playType;
            options.version = version;
            options.loop = true;
            options.loopStart = 5000;  // not on a 4096 boundary: a chunk begins there
            const auto files = sampletest::Write(channels, options);
            // The loop start cuts the chunk it falls in: 4096, then 5000 - 4096 = 904 up to the
            // loop, then 9000 - 5000 = 4000 to the end.
            EXPECT_EQ(files.chunkSamples, (std::vector<uint32_t>{4096, 904, 4000}));
            SampleHeader header;
            ASSERT_TRUE(ReadSampleHeader(files.snr.data(), files.snr.size(), &header));
            EXPECT_EQ(header.mLoopStart, 5000);
            // Play type 0 is checked as a complete sample in the snr data alone; the checks after
            // this branch need the sns and sek data.
            if (playType == 0) {
                EXPECT_TRUE(SndPlayer1::CheckMemorySample(files.snr.data(), files.snr.size()));
                continue;
            }
            // kHeaderFile tells the check that the data is a header file, since the chunks of
            // these play types are read from sns.
            EXPECT_TRUE(SndPlayer1::CheckMemorySample(files.snr.data(), files.snr.size(),
                                                      SndPlayer1::SampleExtent::kHeaderFile));
            // The loop offset names the chunk that begins at the loop start.
            ASSERT_LT(header.mLoopOffset + 8, files.sns.size());
            // A length of 4000 identifies the last chunk, as the other two hold 4096 and 904
            // samples.
            EXPECT_EQ(ReadChunkSamples(files.sns.data() + header.mLoopOffset), 4000u);
            ASSERT_TRUE(SeekTableParser::Validate(files.sek.data(), files.sek.size()));
            if (playType == 1) {
                SeekTableParser::Result result;
                // Sample 5100 lies in the chunk that starts at 5000, so 100 samples are left to
                // skip. The chunk's file offset must agree with the loop offset in the header,
                // which names the same chunk.
                ASSERT_TRUE(
                    SeekTableParser::Parse(&result, files.sek.data(), 5100, files.sek.size()));
                EXPECT_EQ(result.mChunkStart, 5000);
                EXPECT_EQ(result.mSkip, 100);
                EXPECT_EQ(static_cast<u32>(result.mFileOffset), header.mLoopOffset);
            }
        }
    }
}

// Each call has a single thing wrong with it: no channels, a loop start of 10 in a sample whose
// last index is 9, and a rate of 300000.
TEST(SampleWriter, RefusesWhatTheFormatCannotHold) {
    samplewriter::SampleFiles files;
    std::string error;
    SampleOptions options;
    EXPECT_FALSE(samplewriter::WriteSample({}, options, &files, &error));
    options.loop = true;
    options.loopStart = 10;
    EXPECT_FALSE(samplewriter::WriteSample({std::vector<int16_t>(10)}, options, &files, &error));
    // Turned off again so that the next refusal is due to the sample rate and not to the loop.
    options.loop = false;
    options.sampleRate = 300000;
    EXPECT_FALSE(samplewriter::WriteSample({std::vector<int16_t>(10)}, options, &files, &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
