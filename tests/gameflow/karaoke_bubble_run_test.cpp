// The trial's session through the program's own start-up and loop on the
// demo disc, into the karaoke round: the singer's bubble (HUD element 10)
// counts the whole seconds left to the dancer's next sequence, as the move
// query of the dancer's choreography places it. Every update of the round is
// watched from the song's start until the sequence has begun: the bubble
// shows nothing until the query holds the sequence ahead, then each whole
// second once, in order, for one second of song each, and nothing again once
// the sequence has begun.

#include <gtest/gtest.h>
#include "host_game_run.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/MoveTimeline.h"
#include "demo_disc.h"
#include "gameflow/events/milestones.h"
#include "host/disc.h"
#include "host/gx.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "host/video.h"
#include "hud/HUDElement_KaraokeBubble.h"
#include "hud/HUDFXMan.h"
#include "hud/HUDMan.h"
#include "hud/hud_dance_services.h"
#include "hud/hud_karaoke_services.h"
#include "support/machine.h"

namespace game_test {
namespace {

constexpr int kTimedOut = 3;
constexpr int kKaraokeSong = 7;
// Well past the karaoke song's sequence (the song starts about 82 s into
// the session).
constexpr uint32_t kRetraces = 60 * 130;
// The trial's song-7 choreography triggers its only combo at beat 48 of the
// 120 bpm song (24 s); its sequence begins 8 beats later.
constexpr int32_t kSequenceBeginMs = 28000;
// How long the run watches after the sequence has begun.
constexpr int32_t kWatchAfterMs = 2000;

// One update of the karaoke round as the test saw it.
struct tSample {
    int32_t songMs = 0;
    // The bubble's seconds to the next sequence; negative when it shows
    // nothing.
    float seconds = -1.0f;
    // The next sequence begin on the dancer's move query after the song's
    // time; -1 when none lies ahead.
    int32_t queryBeginMs = -1;
};

struct tRecord {
    bool songStarted = false;
    bool bubbleFound = false;
    std::vector<tSample> samples;
};

tRecord gRecord;

class tListener final : public iMilestoneListener {
public:
    void ModuleSwitch(const char*) override {}
    void EventState(const char*, int32_t, int32_t) override {}
    void MusicStarted(int32_t song) override {
        if (song == kKaraokeSong) {
            gRecord.songStarted = true;
        }
    }
    void MusicEnded(int32_t) override {}
};

const cHUDElement_KaraokeBubble* Bubble() {
    const cHUDMan* hud = cHUDMan::HUDMan;
    const cHUDFXMan* singer = hud != nullptr ? hud->mPlayerHUD[0] : nullptr;
    return singer != nullptr ? dynamic_cast<const cHUDElement_KaraokeBubble*>(
                                   singer->GetElement(HUD_KARAOKEBUBBLE))
                             : nullptr;
}

// The first sequence begin after `nowMs` among the events of the dancer's
// target timeline, walked event by event; -1 when none lies ahead.
int32_t NextSequenceBeginMs(const MoveQuery* query, int32_t nowMs) {
    const MoveTimeline* target = query != nullptr ? query->m_target : nullptr;
    if (target == nullptr) {
        return -1;
    }
    for (int i = 0; i < target->GetCount(); ++i) {
        const MoveTimeline::Event& event = *target->GetEventAt(i);
        if (event.type == MoveTimeline::kSequenceBegin && event.time > nowMs) {
            return event.time;
        }
    }
    return -1;
}

// Runs on the game's thread once a frame.
void Watch(void*, int) {
    if (!gRecord.songStarted) {
        return;
    }
    const cHUDElement_KaraokeBubble* bubble = Bubble();
    if (bubble == nullptr) {
        return;
    }
    gRecord.bubbleFound = true;
    tSample sample;
    sample.songMs = static_cast<int32_t>(std::lround(1000.0 * HudKaraoke().SongTime()));
    sample.seconds = bubble->mSecondsToSequence;
    sample.queryBeginMs =
        NextSequenceBeginMs(HudDance().GetMoveQuery(bubble->mDancer), sample.songMs);
    gRecord.samples.push_back(sample);
    if (sample.songMs > kSequenceBeginMs + kWatchAfterMs) {
        host::EndRun(host::kExitOk);
    }
}

TEST(KaraokeBubbleRun, TheBubbleCountsTheWholeSecondsToTheDancersNextSequence) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    gameflow_test::HostGameRun run;
    run.disc = disc.Path();
    run.inputFile = TRIAL_SESSION;
    run.microphone = "silence";
    // Nothing is drawn: the checks ask the game.
    run.draw = false;
    run.endRetrace = kRetraces;
    run.endCode = kTimedOut;
    tListener listener;
    run.milestones = &listener;
    run.everyFrame = &Watch;
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame(run);
    ASSERT_TRUE(end.error.empty()) << end.error;
    const int code = end.code;

    EXPECT_EQ(code, host::kExitOk);
    ASSERT_TRUE(gRecord.songStarted) << "the karaoke song never started";
    ASSERT_TRUE(gRecord.bubbleFound) << "the karaoke round shows no bubble";

    // Update by update up to the sequence's begin, the bubble shows the
    // seconds to the sequence the dancer's move query holds ahead, and
    // nothing while it holds none. The bubble reads the song's clock earlier
    // in the update than the test does, and the clock moves in audio blocks:
    // the two readings may be two updates apart.
    constexpr float kClockSlackMs = 40.0f;
    std::vector<int32_t> wholeSeconds;
    std::vector<int> updatesPerSecond;
    for (const tSample& sample : gRecord.samples) {
        if (sample.songMs < 0 || sample.songMs >= kSequenceBeginMs - kClockSlackMs) {
            continue;
        }
        SCOPED_TRACE("song time " + std::to_string(sample.songMs) + " ms");
        if (sample.queryBeginMs < 0) {
            EXPECT_LT(sample.seconds, 0.0f) << "a bubble with no sequence ahead";
            continue;
        }
        EXPECT_EQ(sample.queryBeginMs, kSequenceBeginMs) << "the choreography's only sequence";
        ASSERT_GE(sample.seconds, 0.0f) << "no bubble with a sequence ahead";
        EXPECT_NEAR(sample.songMs + 1000.0f * sample.seconds,
                    static_cast<float>(sample.queryBeginMs), kClockSlackMs);
        const int32_t whole = static_cast<int32_t>(sample.seconds);
        if (wholeSeconds.empty() || wholeSeconds.back() != whole) {
            wholeSeconds.push_back(whole);
            updatesPerSecond.push_back(0);
        }
        ++updatesPerSecond.back();
    }
    // The move query takes the combo's sequence in some seconds before it
    // begins; from then on the whole seconds count down one at a time to 0.
    ASSERT_GE(wholeSeconds.size(), 4u) << "whole seconds shown";
    EXPECT_EQ(wholeSeconds.back(), 0);
    for (size_t i = 1; i < wholeSeconds.size(); ++i) {
        EXPECT_EQ(wholeSeconds[i], wholeSeconds[i - 1] - 1) << "after " << wholeSeconds[i - 1];
    }
    // Each whole second but the first and the last (cut by the watch) lasts
    // one second of song: 60 updates, give or take one.
    for (size_t i = 1; i + 1 < updatesPerSecond.size(); ++i) {
        EXPECT_NEAR(updatesPerSecond[i], 60, 1) << wholeSeconds[i] << " s left";
    }

    // Once the sequence has begun no other lies ahead: the bubble empties.
    int after = 0;
    for (const tSample& sample : gRecord.samples) {
        if (sample.songMs > kSequenceBeginMs + kClockSlackMs) {
            ++after;
            EXPECT_LT(sample.seconds, 0.0f) << "song time " << sample.songMs << " ms";
        }
    }
    EXPECT_GT(after, 60);
    std::printf("karaoke bubble: counted down from %d s to 0\n",
                wholeSeconds.empty() ? -1 : wholeSeconds.front());
}

}  // namespace
}  // namespace game_test
