// The song time the pitch analyser judges the microphone at: the song
// player's karaoke time less the host's microphone delay, never below 0.

#include <gtest/gtest.h>

#include <cstdint>

#include "audio/game/cQoxMusic.h"
#include "audio/game/song_karaoke_session.h"
#include "host/mic_latency.h"

namespace {

// A song player whose karaoke clock the test sets.
class ClockedMusic final : public Audio::cQoxMusic {
public:
    ClockedMusic() : cQoxMusic(nullptr, nullptr) {}
    int GetSongTimeMS(bool karaoke) override { return karaoke ? karaokeMs : -1; }
    int karaokeMs = 0;
};

class JudgedSongTime : public ::testing::Test {
protected:
    void TearDown() override { host::microphone::SetLatencyMilliseconds(0.0); }
};

TEST_F(JudgedSongTime, TheKaraokeTimeLessTheMicrophonesDelay) {
    struct Case {
        const char* name;
        int karaokeMs;
        double delayMs;  // as the host is given it
        uint32_t judgedMs;
    };
    const Case cases[] = {
        {"no delay", 5000, 0.0, 5000},
        {"no delay, the song's start", 0, 0.0, 0},
        {"180 ms", 5000, 180.0, 4820},
        {"karaoke time below the delay", 100, 180.0, 0},
        {"karaoke time at the delay", 180, 180.0, 0},
        {"one millisecond past the delay", 181, 180.0, 1},
        {"a delay in part milliseconds is rounded", 5000, 180.6, 4819},
        {"the host keeps 400 ms at most", 5000, 1000.0, 4600},
    };
    ClockedMusic music;
    Audio::cSongKaraokeSession session(&music);
    for (const Case& c : cases) {
        host::microphone::SetLatencyMilliseconds(c.delayMs);
        music.karaokeMs = c.karaokeMs;
        EXPECT_EQ(c.judgedMs, session.GetSongTimeMS()) << c.name;
    }
    // The delay is read as the song plays: a delay set afterwards counts.
    music.karaokeMs = 3000;
    host::microphone::SetLatencyMilliseconds(0.0);
    EXPECT_EQ(3000u, session.GetSongTimeMS());
    host::microphone::SetLatencyMilliseconds(250.0);
    EXPECT_EQ(2750u, session.GetSongTimeMS());
}

TEST_F(JudgedSongTime, NoSongPlayerIsTheSongsStart) {
    host::microphone::SetLatencyMilliseconds(180.0);
    Audio::cSongKaraokeSession session(nullptr);
    EXPECT_EQ(0u, session.GetSongTimeMS());
}

}  // namespace
