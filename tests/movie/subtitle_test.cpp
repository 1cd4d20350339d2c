// The subtitle decoder over subtitle files from the writer, streamed through
// the subtitle stream's taps: which subtitle the record holds frame by
// frame, the text's line breaks and sizes, and the narrow text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_writer.h"
#include "core/files/stream/Stream.h"
#include "core/thread/ThreadTypes.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie/SubtitleDecoder.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace subtitle_test {
namespace {

using moviewriter::Subtitle;
using qz::core::filesys::Stream;
using qz::movie::ContainerParser_JXChunk;
using qz::movie::SubtitleDecoder;
using qz::movie::SubtitleRenderable;
using Bytes = std::vector<uint8_t>;

Subtitle Line(int32_t start, int32_t end, std::u16string text) {
    Subtitle subtitle;
    subtitle.startFrame = start;
    subtitle.endFrame = end;
    subtitle.text = std::move(text);
    return subtitle;
}

class SubtitleStream : public support::TempFolderTest {
protected:
    SubtitleStream() : TempFolderTest("movie-subtitles") {}

    // Streams `file` through the subtitle stream's taps (subtitle, subtitle
    // header, null) and runs `body` with a decoder on the subtitle tap.
    void Run(const Bytes& file, const std::function<void(SubtitleDecoder&)>& body) {
        const int code = support::RunWithEngineFiles(mFolder.string(), [&] {
            Bytes ring(64 * 1024);
            Stream* subtitleTap = Stream::Create(
                6, ring.data(), static_cast<unsigned int>(ring.size()), 0, nullptr, nullptr, 2);
            ASSERT_NE(subtitleTap, nullptr);
            Stream* headerTap = subtitleTap->CreateTap();
            Stream* nullTap = subtitleTap->CreateTap();
            qz::movie::IContainerParser::FilterContext filters;
            filters.mpSubtitleChunkId = "ST00";
            subtitleTap->SetFilter(1, &ContainerParser_JXChunk::SubtitleFilterFunc, &filters);
            subtitleTap->SetFilter(headerTap->TapNum(),
                                   &ContainerParser_JXChunk::SubtitleHeaderFilterFunc, &filters);
            subtitleTap->SetFilter(nullTap->TapNum(), &ContainerParser_JXChunk::NULLFilterFunc,
                                   &filters);
            qz::movie::StreamerContext context;
            context.mTotalBytes = file.size();
            const int request =
                subtitleTap->QueueMem(file.data(), static_cast<unsigned int>(file.size()),
                                      &ContainerParser_JXChunk::ParseFunction, &context);
            ASSERT_NE(request, 0);
            for (int step = 0; step < 1000 && subtitleTap->GetRequestState(request) <= 2; ++step) {
                JX::Thread::ThreadSleep(1);
            }
            for (Stream* tap : {headerTap, nullTap}) {
                while (Stream::ChunkInfo* chunk = tap->GetChunk()) {
                    tap->ReleaseChunk(chunk);
                }
            }
            SubtitleDecoder decoder;
            decoder.Init(nullptr);
            decoder.SetStreamTapHandle(subtitleTap);
            body(decoder);
            decoder.Shutdown();
            subtitleTap->Destroy();
        });
        EXPECT_EQ(code, 0);
    }
};

std::u16string Wide(const SubtitleRenderable& record) {
    return record.mpWideText == nullptr ? std::u16string() : std::u16string(record.mpWideText);
}

TEST_F(SubtitleStream, TheHeldSubtitleStaysWhileItAppliesAndTheNextIsReadWhenItDoesNot) {
    Run(moviewriter::SubtitleFile({Line(10, 20, u"first"), Line(20, -1, u"second")}),
        [](SubtitleDecoder& decoder) {
            SubtitleRenderable record;
            struct Step {
                int32_t frame;
                const char16_t* text;
                uint8_t visible;
            };
            const Step steps[] = {
                {15, u"first", 1},    // read and shown
                {19, u"first", 1},    // kept
                {20, u"second", 1},   // ended: the next chunk is read
                {500, u"second", 1},  // no end frame: shown on and on
                {5, u"second", 0},    // a frame before its start, and no chunk left
                {25, u"second", 1},
            };
            for (const Step& step : steps) {
                decoder.Decode(step.frame, &record);
                EXPECT_EQ(Wide(record), step.text) << "frame " << step.frame;
                EXPECT_EQ(record.mVisible, step.visible) << "frame " << step.frame;
            }
        });
}

TEST_F(SubtitleStream, ASubtitleThatHasNotStartedIsReplacedAtOnce) {
    Run(moviewriter::SubtitleFile({Line(100, 200, u"later"), Line(0, 50, u"now")}),
        [](SubtitleDecoder& decoder) {
            SubtitleRenderable record;
            decoder.Decode(40, &record);
            EXPECT_EQ(Wide(record), u"later");
            EXPECT_EQ(record.mVisible, 0);
            decoder.Decode(40, &record);
            EXPECT_EQ(Wide(record), u"now");
            EXPECT_EQ(record.mVisible, 1);
            EXPECT_EQ(record.mStartFrame, 0);
            EXPECT_EQ(record.mEndFrame, 50);
        });
}

TEST_F(SubtitleStream, WithNoChunkTheOldTextStaysHidden) {
    Run(moviewriter::SubtitleFile({Line(10, 20, u"only")}), [](SubtitleDecoder& decoder) {
        SubtitleRenderable record;
        decoder.Decode(15, &record);
        decoder.Decode(20, &record);
        EXPECT_EQ(Wide(record), u"only");
        EXPECT_EQ(record.mVisible, 0);
    });
}

TEST_F(SubtitleStream, TheHeaderFieldsFillTheRecord) {
    Subtitle subtitle = Line(0, 10, u"x");
    subtitle.colour[0] = 0x11;
    subtitle.colour[1] = 0x22;
    subtitle.colour[2] = 0x33;
    subtitle.colour[3] = 0x44;
    subtitle.x = 320;
    subtitle.y = 400;
    struct Case {
        char horizontal;
        char vertical;
        qz::movie::SUBTITLE_JUSTIFICATION x;
        qz::movie::SUBTITLE_JUSTIFICATION y;
    };
    using J = qz::movie::SUBTITLE_JUSTIFICATION;
    const Case cases[] = {
        {'L', 'T', J::SUBTITLE_JUSTIFICATION_LEFT, J::SUBTITLE_JUSTIFICATION_TOP},
        {'C', 'C', J::SUBTITLE_JUSTIFICATION_CENTER, J::SUBTITLE_JUSTIFICATION_CENTER},
        {'R', 'B', J::SUBTITLE_JUSTIFICATION_RIGHT, J::SUBTITLE_JUSTIFICATION_BOTTOM},
        {'?', 'b', J::SUBTITLE_JUSTIFICATION_LEFT, J::SUBTITLE_JUSTIFICATION_CENTER},
    };
    std::vector<Subtitle> subtitles;
    for (const Case& c : cases) {
        subtitle.horizontal = c.horizontal;
        subtitle.vertical = c.vertical;
        subtitles.push_back(subtitle);
    }
    Run(moviewriter::SubtitleFile(subtitles), [&](SubtitleDecoder& decoder) {
        for (const Case& c : cases) {
            SubtitleRenderable record;
            decoder.Decode(5, &record);
            EXPECT_EQ(record.mXJustification, c.x) << c.horizontal;
            EXPECT_EQ(record.mYJustification, c.y) << c.vertical;
            EXPECT_FLOAT_EQ(record.mPositionX, 320.0f);
            EXPECT_FLOAT_EQ(record.mPositionY, 400.0f);
            EXPECT_EQ(record.mColour[0], 0x11);
            EXPECT_EQ(record.mColour[3], 0x44);
        }
    });
}

TEST_F(SubtitleStream, AChunkTooShortForItsHeaderIsSkipped) {
    Bytes file;
    moviewriter::AppendChunk(&file, "ST00", Bytes(20, 0xFF));
    const Bytes rest = moviewriter::SubtitleFile({Line(0, 9, u"after")});
    file.insert(file.end(), rest.begin(), rest.end());
    Run(file, [](SubtitleDecoder& decoder) {
        SubtitleRenderable record;
        decoder.Decode(3, &record);
        EXPECT_EQ(Wide(record), u"after");
        EXPECT_EQ(record.mVisible, 1);
    });
}

// The text rules need no stream: one payload at a time.
TEST(SubtitleText, LineBreaksUnitsAndSizes) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string wide;
        uint32_t size;
        std::string narrow;
    };
    const std::u16string longText(1100, u'a');
    const Case cases[] = {
        {"a line break", u"Hi\\nthere", u"Hi\nthere", 18, "Hi\nthere"},
        {"a backslash at the end stays", u"a\\", u"a\\", 6, "a\\"},
        {"latin-1 narrows to its byte", u"caf\u00e9", u"caf\u00e9", 10, "caf\xe9"},
        {"a wide unit is escaped", u"\u263a!", u"\u263a!", 6, "\\x263a!"},
        {"a backslash before x is escaped", u"\\x", u"\\x", 6, "\\x005cx"},
        {"an empty text", u"", u"", 2, ""},
        {"cut to 1,023 units, size capped", longText, longText.substr(0, 1023), 1024,
         std::string(513, 'a')},
    };
    for (const Case& c : cases) {
        SubtitleDecoder decoder;
        SubtitleRenderable record;
        const Bytes payload = moviewriter::SubtitlePayload(Line(0, 5, c.text));
        ASSERT_TRUE(decoder.DecodePayload(payload.data(), static_cast<uint32_t>(payload.size()), 1,
                                          &record));
        EXPECT_EQ(Wide(record), c.wide) << c.name;
        EXPECT_EQ(record.mTextSize, c.size) << c.name;
        EXPECT_EQ(std::string(record.mpNarrowText), c.narrow) << c.name;
    }
}

TEST(SubtitleText, AWideTextNarrowsInsideItsBufferAtAWholeUnit) {
    SubtitleDecoder decoder;
    SubtitleRenderable record;
    const Bytes payload = moviewriter::SubtitlePayload(Line(0, 5, std::u16string(1023, u'\u4e2d')));
    ASSERT_TRUE(
        decoder.DecodePayload(payload.data(), static_cast<uint32_t>(payload.size()), 1, &record));
    const std::string narrow(record.mpNarrowText);
    EXPECT_EQ(narrow.size(), 85u * 6u) << "85 whole escapes fit in 513 bytes";
    EXPECT_EQ(narrow.substr(0, 6), "\\x4e2d");

    char small[8];
    EXPECT_EQ(qz::movie::Unicode2Ascii(small, sizeof(small), u"ab\u263a"), 2u);
    EXPECT_STREQ(small, "ab");
    EXPECT_FALSE(decoder.DecodePayload(payload.data(), 31, 1, &record)) << "under 32 bytes";
}

}  // namespace
}  // namespace subtitle_test
