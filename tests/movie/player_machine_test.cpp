// The movie player end to end on a booted machine: the audio engine with its
// output, the XA decoder and the movie voice, a test-codec movie with stereo
// sound and subtitles in a temporary disc folder, presented by the game
// thread at 60 Hz on the virtual clock.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/engine/System.h"
#include "chunk_writer.h"
#include "core/thread/ThreadTypes.h"
#include "engine_fixture.h"
#include "graph_fixture.h"
#include "host/audio.h"
#include "movie/AudioDecoder_JXXA.h"
#include "movie/AudioRenderer_Qzac.h"
#include "movie/MoviePlayer2.h"
#include "rvl/os.h"
#include "support/engine/engine_machine.h"
#include "support/movie/fake_movie_renderers.h"
#include "support/movie/test_movie.h"
#include "support/movie/test_video_codec.h"
#include "support/temp_folder_test.h"
#include "test_allocator.h"

namespace {

namespace ac = qz::audio::core;
using qz::movie::MoviePlayer2;
using qz::movie::PlaybackRequest;

// Given to the audio system and used again to turn sample positions into milliseconds: sample
// 32000 lies at 1000 ms.
constexpr uint32_t kOutputRate = 32000;

// What one run leaves behind for the checks. The first three vectors grow together, so one index
// describes one presentation in each. The samples and the WAV bytes come from the audio output and
// know nothing of presentations.
struct RunResult {
    std::vector<int32_t> stampedFrames;  // per presentation
    std::vector<int64_t> presentedAtMs;  // per presentation, from the output's start
    std::vector<std::string> subtitles;  // per presentation, "" when none shows
    std::vector<int32_t> left;           // the output's front-left channel
    // Stays -1 while the player has not finished, which is also what keeps the presenting loop
    // going.
    int64_t finishedAtMs = -1;
    std::vector<char> wav;
    bool failed = false;
};

class MoviePlayerMachineTest : public support::TempFolderTest {
protected:
    MoviePlayerMachineTest() : TempFolderTest("movie-machine") {}

    // Writes a movie whose picture and sound are equally long: 90 frames at 30 per second are 3 s,
    // the length of the tone. The base class set-up runs first because the files go into its
    // folder.
    void SetUp() override {
        TempFolderTest::SetUp();
        support::movie::TestMovieContents contents;
        contents.frameCount = 90;
        contents.rate = 30;
        contents.hasAudio = true;
        contents.audio = support::movie::TestTone(3.0);
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / "movie.vp6").string(),
                                               support::movie::TestMovieBytes(contents)));
        std::vector<moviewriter::Subtitle> lines(3);
        const char16_t* texts[3] = {u"one", u"two", u"three"};
        // The ranges are 0 to 30, 30 to 60 and 60 to 90 with the end frame left out, so each frame
        // has exactly one line.
        for (int index = 0; index < 3; ++index) {
            lines[index].startFrame = index * 30;
            lines[index].endFrame = index * 30 + 30;
            lines[index].text = texts[index];
        }
        ASSERT_TRUE(support::movie::WriteBytes((mFolder / "movie.sub").string(),
                                               moviewriter::SubtitleFile(lines)));
    }

    // Plays the movie once on a newly started machine and gathers everything the checks need. Two
    // calls differ only in the name of the WAV file, which lets the test compare whole runs with
    // each other.
    RunResult Play(const std::string& wavName) {
        RunResult result;
        const std::string wavPath = (mFolder / wavName).string();
        host::audio::SetWavOutput(wavPath);
        const int code = support::RunWithEngineFiles(mFolder.string(), [&] {
            enginetest::TestAllocator engineAllocator;
            ac::System* system = ac::System::CreateInstance(
                &engineAllocator, static_cast<int>(ac::System::kDefaultCommandBufferBytes));
            ASSERT_NE(system, nullptr);
            graphtest::RegisterEnginePlugIns(system);
            system->SetSampleRate(static_cast<float>(kOutputRate));
            // Gathers the output's samples for the whole run, silence included, so a position in
            // the vector is also a time on the output.
            host::audio::SetFrameObserver([&](const int32_t* const* channels, uint32_t count) {
                result.left.insert(result.left.end(), channels[0], channels[0] + count);
            });
            graphtest::MasterVoice master;
            ASSERT_TRUE(master.Create(system));
            // Read straight after the output voice is created, so that times taken here can be
            // compared with positions in the recorded samples.
            const OSTime start = OSGetTime();
            const auto nowMs = [&] { return OSTicksToMilliseconds(OSGetTime() - start); };
            {
                // The player is given the audio system and the master voice, so it and its fakes
                // live in an inner block that ends before those two are released.
                movietest::TestAllocator allocator;
                support::movie::FakeVideoRenderer video;
                support::movie::FakeRenderableOperations operations;
                support::movie::RecordingSubtitleRenderer subtitles;
                MoviePlayer2 player(&allocator, system, master.voice, master.dac);
                player.SetVideoRenderer(&video);
                player.SetVideoRenderableOperations(&operations);
                player.SetSubtitleRenderer(&subtitles);
                player.SetNumVideoRenderables(4);
                player.RegisterVideoDecoder(support::movie::TestVideoDecoderDesc());
                player.RegisterAudioDecoder(qz::movie::AudioDecoder_JXXA::GetDecoderDesc());
                player.RegisterAudioRenderer(qz::movie::AudioRenderer_Qzac::GetRendererDesc());
                PlaybackRequest request;
                request.mpMovieFileName = "movie.vp6";
                request.mpSubtitleFileName = "movie.sub";
                request.mpSubtitleChunkId = "ST00";
                player.QueuePlaybackRequest(&request);
                // At most 600 steps of 16 ms, or 9.6 s of virtual time for a 3 s movie; a player
                // that never finishes leaves finishedAtMs at -1 and the loop still ends.
                for (int step = 0; step < 60 * 10 && result.finishedAtMs < 0; ++step) {
                    const size_t before = video.presentations.size();
                    player.RenderNextFrame();
                    // A call may present nothing, for instance before the first picture is ready,
                    // so an entry is added only when the renderer's list has grown.
                    if (video.presentations.size() > before) {
                        result.stampedFrames.push_back(video.presentations.back().stampedNumber);
                        result.presentedAtMs.push_back(nowMs());
                        const auto& drawn = subtitles.drawn.back();
                        result.subtitles.push_back(drawn.visible ? drawn.text : "");
                    }
                    if (player.IsFinished()) {
                        result.finishedAtMs = nowMs();
                    }
                    JX::Thread::ThreadSleep(16);
                }
                // Half a second of silence after the movie.
                JX::Thread::ThreadSleep(500);
                player.Shutdown();
                result.failed = player.GetFailedRequestsListSize() != 0;
            }
            master.Release(system);
            system->Release();
        });
        // The output is detached from the WAV file before the file is read back.
        host::audio::SetNoOutput();
        EXPECT_EQ(code, 0);
        std::ifstream file(wavPath, std::ios::binary);
        result.wav.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return result;
    }
};

// Index of the first sample that is not zero, or the size when there is none.
size_t FirstSound(const std::vector<int32_t>& samples, size_t from = 0) {
    size_t index = from;
    while (index < samples.size() && samples[index] == 0) {
        ++index;
    }
    return index;
}

// One past the last sample that is not zero, or 0 when there is none. For 0, 5, 0, 0 the two
// functions give 1 and 2. For pure silence the first gives the size and this gives 0, so the
// test's check that start is below end fails.
size_t LastSound(const std::vector<int32_t>& samples) {
    size_t index = samples.size();
    while (index > 0 && samples[index - 1] == 0) {
        --index;
    }
    return index;
}

TEST_F(MoviePlayerMachineTest, MovieWithSoundAndSubtitlesPlaysInOrderOnItsSoundAndRepeatsExactly) {
    const RunResult first = Play("first.wav");
    ASSERT_FALSE(first.failed);
    ASSERT_FALSE(first.stampedFrames.empty());

    // Every picture in order, none twice in a row out of order, ending on the
    // last, within 3 s of virtual time.
    std::vector<int32_t> distinct;
    // A picture stays up for about two display frames, so runs of the same number are folded into
    // one. The strict rise checked next then also rules out a return to an earlier picture.
    for (int32_t frame : first.stampedFrames) {
        if (distinct.empty() || distinct.back() != frame) {
            distinct.push_back(frame);
        }
    }
    for (size_t index = 1; index < distinct.size(); ++index) {
        EXPECT_GT(distinct[index], distinct[index - 1]);
    }
    EXPECT_EQ(distinct.front(), 0);
    EXPECT_EQ(distinct.back(), 89);
    // The movie has 90 pictures, so up to ten may be missing.
    EXPECT_GE(distinct.size(), 80u) << "at 60 Hz hardly any 30 Hz picture is skipped";
    // The last presentation may be a repeat of picture 89. From picture 0 to the first showing of
    // picture 89 are 89 steps of 33.3 ms, about 2967 ms, and repeats until the end bring it to
    // around 3000.
    const int64_t span = first.presentedAtMs.back() - first.presentedAtMs.front();
    EXPECT_GE(span, 2900);
    EXPECT_LE(span, 3200);

    // Each subtitle over its frames.
    for (size_t index = 0; index < first.stampedFrames.size(); ++index) {
        const int32_t frame = first.stampedFrames[index];
        const char* expected = frame < 30 ? "one" : frame < 60 ? "two" : "three";
        EXPECT_EQ(first.subtitles[index], expected) << "frame " << frame;
    }

    // The sound starts with the first picture and lasts its 3 s; silence after.
    const size_t soundStart = FirstSound(first.left);
    const size_t soundEnd = LastSound(first.left);
    ASSERT_LT(soundStart, soundEnd);
    // Multiplied before dividing, so the integer division loses less than one millisecond: sample
    // 48000 gives 1500.
    const int64_t soundStartMs = static_cast<int64_t>(soundStart * 1000 / kOutputRate);
    const int64_t soundEndMs = static_cast<int64_t>(soundEnd * 1000 / kOutputRate);
    EXPECT_NEAR(static_cast<double>(soundStartMs), static_cast<double>(first.presentedAtMs.front()),
                50.0);
    EXPECT_NEAR(static_cast<double>(soundEndMs - soundStartMs), 3000.0, 50.0);
    // A quarter of the rate is 8000 samples, or 250 ms, which fits in the half second the run goes
    // on after the movie.
    EXPECT_GT(first.left.size(), soundEnd + kOutputRate / 4) << "silence follows";
    ASSERT_GE(first.finishedAtMs, 0);
    // The player is only asked once per 16 ms step, so its end is allowed some distance from the
    // last sample on either side.
    EXPECT_LE(first.finishedAtMs - soundEndMs, 100);
    EXPECT_GE(first.finishedAtMs - soundEndMs, -20);

    // Time is virtual, so a second run has to repeat the first exactly, down to the presentation
    // times and the bytes of the WAV file.
    const RunResult second = Play("second.wav");
    EXPECT_EQ(second.stampedFrames, first.stampedFrames);
    EXPECT_EQ(second.presentedAtMs, first.presentedAtMs);
    ASSERT_FALSE(first.wav.empty());
    EXPECT_TRUE(second.wav == first.wav) << "the same WAV bytes";
}

}  // namespace
