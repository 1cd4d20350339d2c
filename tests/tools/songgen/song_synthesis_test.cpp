// The song synthesiser's backing on small songs: every eighth's drums and
// bass end where the next step begins, and they must close to silence
// there, or each step end is a click.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "song_source.h"
#include "song_writer.h"

namespace {

// A step end is heard as a click when the wave jumps further than this
// from one sample to the next; the clean songs stay below half of it.
constexpr int kClickJump = 512;

TEST(SongSynthesis, NoStepEndJumpsOnEitherBackingChannel) {
    struct Case {
        const char* name;
        const char* source;
    };
    // Kicks, snares and hats of both accents, and rests where the bass
    // alone sounds; 97 BPM puts the step ends between samples.
    const Case cases[] = {
        {"every sound at 120 BPM",
         "folder 001\ntempo 120\nbeats 16\nchords C Am F G\ndrums khhskhhs\n"
         "note 4 2 64 la l aa\n"},
        {"accents and rests at 97 BPM",
         "folder 002\ntempo 97\nbeats 16\nkey 43\nchords Em C\ndrums KS.hk.sS\n"
         "note 2 1 67 la l aa\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        songgen::SongSource song;
        std::string error;
        ASSERT_TRUE(songgen::ParseSongSource(c.source, &song, &error)) << error;
        const std::vector<std::vector<int16_t>> channels = songgen::SynthesiseSong(song);
        ASSERT_EQ(channels.size(), 4u);
        const double step = song.BeatSeconds() / 2.0;
        // The backing channels, each alone: a click in one is heard even
        // where the other is quiet.
        for (size_t channel = 0; channel < 2; ++channel) {
            SCOPED_TRACE(channel == 0 ? "left" : "right");
            const std::vector<int16_t>& wave = channels[channel];
            int loudest = 0;
            int worst = 0;
            int worstStep = 0;
            for (int s = 1; s <= song.beats * 2; ++s) {
                const auto first = static_cast<size_t>(s * step * songgen::kSampleRate);
                ASSERT_LT(first, wave.size());
                const int jump = std::abs(int{wave[first]} - int{wave[first - 1]});
                if (jump > worst) {
                    worst = jump;
                    worstStep = s;
                }
                loudest = std::max(loudest, std::abs(int{wave[first - 100]}));
            }
            EXPECT_LT(worst, kClickJump) << "at the end of step " << worstStep - 1;
            // The steps sound up to their last moments; a silent channel
            // would pass the check above for nothing.
            EXPECT_GT(loudest, 2 * kClickJump);
        }
    }
}

}  // namespace
