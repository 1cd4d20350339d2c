// The dance HUD controller over real move timelines and a scripted bus:
// the end of the cues, the groovy reminder, the countdown, the build-up and
// flourish cues, the beat ball feed, sabotage windows and edition hints.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../dance/moves/moves_fixture.h"
#include "dance/moves/MoveQuery.h"
#include "hud/DanceHud.h"
#include "hud/HUDElement_Metronome.h"
#include "hud/MoveIcon.h"
#include "hud/hud_dance_services.h"
#include "hud_fakes.h"
#include "support/engine/engine_machine.h"

namespace hudtest {
namespace {

// Dance service that hands the controller a real move query and records the cue sounds. Dancer 1
// has no query and gets null.
class cQueryDance final : public cHudNoDance {
public:
    MoveQuery* GetMoveQuery(int32_t dancer) override { return dancer == 0 ? query : nullptr; }
    void PlayCueSound(int32_t dancer, int32_t sound) override {
        // Dancer and sound are packed into one number: sound 3 would be 3 for dancer 0 and 103 for
        // dancer 1. A test for the first dancer can therefore compare with the bare sound id.
        sounds.push_back(dancer * 100 + sound);
    }
    MoveQuery* query = nullptr;
    std::vector<int32_t> sounds;
};

// Fixture with a small item database, two move timelines and the scripted dance service. A test
// fills the timelines first, then enters Run, which builds the query that the controller reads.
class HudDanceCues : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        for (int i = 0; i < 2; ++i) {
            mDb->AddGroovy(movestest::MakeGroovy(i, kDanceStylePop, 1, 4));
        }
        // The database, the beats and the dance service are installed as raw pointers to members
        // of this fixture. TearDown has to clear all three before the members are destroyed.
        ItemDB::spInstance = mDb.get();
        SetSongBeats(&mBeats);
        SetHudDance(&dance);
        game.numBeats = 480;
        game.beatMs = 200.0f;  // the last beat at 95,800 ms
    }
    void TearDown() override {
        SetHudDance(nullptr);
        SetSongBeats(nullptr);
        ItemDB::spInstance = nullptr;
        HudTest::TearDown();
    }
    // Runs `body` on the engine heap (icons come from it) with a manager and
    // a query over the timelines, at move time `start`.
    void Run(int start, const std::function<void(MoveQuery&)>& body) {
        support::RunWithEngineHeap([&] {
            MakeMan();
            MoveQuery query(player, target);
            query.MoveTo(start);
            // The query must be installed before the body builds a DanceHud. It is a local of this
            // lambda, so the pointer is cleared again before the query goes out of scope.
            dance.query = &query;
            body(query);
            dance.query = nullptr;
            delete man;
            man = nullptr;
        });
    }
    // One update whose read window holds a beat at `timeMs` (and `extra`).
    template <class... T>
    void Beat(DanceHud& hud, int32_t timeMs, const T&... extra) {
        sBeatMsg beat;
        beat.mSongTimeMs = timeMs;
        // Beats last 500 ms here whatever `game.beatMs` says, so a beat count in these tests is a
        // time difference divided by 500.
        beat.mBeatLengthMs = 500;
        bus.WriteMsg(beat);
        (bus.WriteMsg(extra), ...);
        // Written messages become readable only once the bus has turned over, so this must come
        // before the controller's update. The extra messages follow the beat in the same window,
        // in argument order.
        bus.Update();
        hud.update();
    }
    // The same without a beat, for what must react to messages or to the clock alone. With no
    // extra arguments the read window holds nothing new from the test.
    template <class... T>
    void Step(DanceHud& hud, const T&... extra) {
        (bus.WriteMsg(extra), ...);
        bus.Update();
        hud.update();
    }
    static std::string Name(const DanceHud& hud, int type, int priority) {
        // The table is indexed by type, then priority. An empty slot is null and reads as "-",
        // which no icon name here uses.
        const MoveIcon* icon = hud.mIcons.mIcons[type][priority];
        return icon != nullptr ? std::string(icon->mName.c_str()) : std::string("-");
    }

    std::unique_ptr<ItemDB> mDb;
    cConstantTempoBeats mBeats{130.0f};
    MoveTimeline player;
    MoveTimeline target;
    cQueryDance dance;
};

TEST_F(HudDanceCues, CuesEndAtTheLastBeatsWholeSecondUnlessAuditioning) {
    target.AddIdle(100'000);
    Run(0, [&](MoveQuery&) {
        DanceHud hud(kDancerFirst, false);
        DanceHud audition(kDancerFirst, true);
        // The last beat is at 95.8 s and the fraction is dropped, so the cues end at 95 and not
        // when the last beat falls.
        EXPECT_EQ(hud.mEndTime, 95);
        man->DisplayElement(0, HUD_UPCOMINGMOVEICON, tUniVar32(1), tUniVar32(0));
        game.songTime = 94.99f;
        Step(hud);
        EXPECT_FALSE(hud.mFinished);
        game.songTime = 95.0f;
        Step(hud);
        // The audition controller is updated at the same 95.0 s, so the constructor flag is the
        // only difference between the two results.
        audition.update();
        EXPECT_TRUE(hud.mFinished);
        EXPECT_FALSE(audition.mFinished);
        // Either outcome counts as gone: the element may have left the list already, or still be
        // in it with its id reset to HUD_NONE.
        EXPECT_TRUE(List(0).GetElement(HUD_UPCOMINGMOVEICON) == nullptr ||
                    List(0).GetElement(HUD_UPCOMINGMOVEICON)->mID == HUD_NONE);
    });
}

TEST_F(HudDanceCues, ReminderAfterTwoWrongBeatsGoneAfterTwoRight) {
    target.AddGroovy(GroovyMove(0), 1000);
    target.AddIdle(100'000);
    // The numbers are start times in milliseconds. The player dances groovy 1 from 1000 to 6000
    // while the target wants groovy 0, and then switches to the right one.
    player.AddGroovy(GroovyMove(1), 1000);  // the wrong move
    player.AddGroovy(GroovyMove(0), 6000);  // the right one
    player.AddIdle(100'000);
    Run(5000, [&](MoveQuery& query) {
        DanceHud hud(kDancerFirst, false);
        ASSERT_EQ(query.GetGroovyStatus(), MoveQuery::kGroovyWrong);
        Beat(hud, 5000);
        EXPECT_FALSE(hud.mGroovyIconShown);
        // One wrong beat is not enough. The second in a row puts the target's name, not the
        // player's, into the reminder slot.
        Beat(hud, 5500);
        EXPECT_TRUE(hud.mGroovyIconShown);
        EXPECT_EQ(Name(hud, 1, 2), "Groovy0");

        // The right move, too fast, counts as right.
        query.MoveTo(7000);
        // The song runs at 130, so 141 is fast enough to change the status while the move itself
        // stays the right one.
        query.m_playerTempo = 141.0f;
        ASSERT_EQ(query.GetGroovyStatus(), MoveQuery::kGroovyTooFast);
        Beat(hud, 7000);
        // Removal needs two beats as well, so the reminder survives the first right one.
        EXPECT_EQ(Name(hud, 1, 2), "Groovy0");
        Beat(hud, 7500);
        EXPECT_FALSE(hud.mGroovyIconShown);
        EXPECT_EQ(Name(hud, 1, 2), "-");
    });
}

TEST_F(HudDanceCues, CountdownStartsFourBeatsAheadAndTicksAfterTheOpening) {
    target.AddIdle(0);
    target.AddGroovy(GroovyMove(1), 10'000);
    target.AddIdle(100'000);
    Run(7500, [&](MoveQuery& query) {
        DanceHud hud(kDancerFirst, false);
        game.songTime = 6.0f;
        // (10,000 - 7500) / 500 = 5 beats to the move, one too many for the countdown.
        Beat(hud, 7500);  // five beats ahead
        EXPECT_EQ(Name(hud, 1, 2), "-");
        query.MoveTo(8000);
        game.songTime = 6.32f;
        Beat(hud, 8000);  // exactly four
        ASSERT_EQ(Name(hud, 1, 2), "Groovy1");
        const MoveIcon* countdown = hud.mIcons.mIcons[1][2];
        // The countdown starts on this beat and lasts four beats of 500 ms, so its pie is full at
        // 10,000, just as the move starts.
        EXPECT_FLOAT_EQ(countdown->mStart, 8000.0f);
        EXPECT_FLOAT_EQ(countdown->mDuration, 2000.0f);
        EXPECT_TRUE(dance.sounds.empty());  // not after 6.32 s yet
        query.MoveTo(8500);
        // Now past 6.32 s, so this beat ticks. The whole list is compared, which also shows that
        // the beat at exactly 6.32 s left no sound.
        game.songTime = 6.5f;
        Beat(hud, 8500);
        EXPECT_EQ(dance.sounds, std::vector<int32_t>{DanceHud::kCountdownTickSound});
        // Comparing pointers shows that the later beat kept the same icon; a new one with the same
        // name would have restarted the pie.
        EXPECT_EQ(hud.mIcons.mIcons[1][2], countdown);  // announced once

        // The move starts: the cue sound, and the countdown stays as reminder.
        query.MoveTo(10'100);
        // There is no beat in this step, so the cue sound has to come from the query entering the
        // new move.
        Step(hud);
        EXPECT_EQ(dance.sounds.back(), DanceHud::kGroovyCueSound);
        EXPECT_TRUE(hud.mGroovyIconShown);
        EXPECT_TRUE(hud.mMetronomeResync);
    });
}

TEST_F(HudDanceCues, BuildUpUnlessTheSequenceStartsAtOnce) {
    for (const bool shortLeadIn : {false, true}) {
        SCOPED_TRACE(shortLeadIn);
        // The target differs for each case, so this test builds its own timeline and query instead
        // of using Run, and must clear `dance.query` and the manager itself.
        MoveTimeline seqTarget;
        Sequence sequence(0, kDancerFirst);
        sequence.m_shortLeadIn = shortLeadIn;
        seqTarget.AddIdle(0);
        seqTarget.AddSequenceTrigger(sequence, 2000);
        seqTarget.AddSequenceBegin(sequence, 6000);
        seqTarget.AddIdle(100'000);
        support::RunWithEngineHeap([&] {
            MakeMan();
            MoveQuery query(player, seqTarget);
            // The controller is built before the trigger at 2000 and updated after it at 3000, so
            // it sees the trigger as something new between two updates.
            query.MoveTo(1000);
            dance.query = &query;
            DanceHud hud(kDancerFirst, false);
            query.MoveTo(3000);
            Step(hud);
            EXPECT_EQ(Name(hud, 1, 0), shortLeadIn ? "-" : "BuildUp");
            EXPECT_FALSE(hud.mComboFlag);
            dance.query = nullptr;
            delete man;
            man = nullptr;
        });
    }
}

TEST_F(HudDanceCues, FlourishIconStaysAtLeast120Ms) {
    target.AddIdle(100'000);
    Run(1000, [&](MoveQuery& query) {
        DanceHud hud(kDancerFirst, false);
        FlourishStatusMsg can;
        can.mCanTrigger = 1;
        FlourishStatusMsg cannot;
        // Both messages arrive in one window, the permission first and its withdrawal right
        // behind. Without a minimum time the icon would be gone before it was seen.
        Beat(hud, 1000, can, cannot);
        EXPECT_EQ(Name(hud, 1, 1), "Flourish");
        EXPECT_EQ(hud.mTrainerMode, DanceHud::kTrainerFlourish);
        query.MoveTo(1119);
        Step(hud);
        EXPECT_EQ(Name(hud, 1, 1), "Flourish");
        // Shown at 1000, the icon is 119 ms old in the step above and 120 ms old here. The limit
        // is inclusive, so it goes at exactly 120.
        query.MoveTo(1120);
        Step(hud);
        EXPECT_EQ(Name(hud, 1, 1), "-");
        EXPECT_FALSE(hud.mSpinShown);
    });
}

TEST_F(HudDanceCues, FirstSabotageOfTheWindowWhateverItsTarget) {
    target.AddIdle(100'000);
    Run(0, [&](MoveQuery&) {
        DanceHud hud(kDancerFirst, false);
        SabotageMsg itch;
        itch.mKind = 3;
        itch.mStart = 10.0f;
        itch.mEnd = 12.0f;
        // The controller belongs to dancer 0, yet the message must still be accepted: the target
        // does not filter it.
        itch.mTarget = 1;  // the other dancer
        SabotageMsg flash;
        flash.mKind = 4;
        flash.mStart = 10.0f;
        flash.mEnd = 11.0f;
        game.songTime = 9.0f;
        // Writing order decides which sabotage counts, so `itch` must be passed before `flash`.
        Step(hud, itch, flash);
        EXPECT_TRUE(hud.mItchingPowder);
        EXPECT_FALSE(hud.mPhotoFlash);  // second in the window
        EXPECT_FALSE(hud.isMetronomeSabotaged());
        game.songTime = 11.0f;
        // No update runs between the time change and this check: the answer comes from the current
        // song time against the stored 10 to 12 s span.
        EXPECT_TRUE(hud.isMetronomeSabotaged());
        game.songTime = 12.5f;
        Step(hud);
        EXPECT_FALSE(hud.mItchingPowder);
        // The controller writes the ended message during its update, so the bus has to turn over
        // once more before the test can read it.
        bus.Update();
        const SabotageEndedMsg* ended = bus.ReadFrameMsg<SabotageEndedMsg>();
        ASSERT_NE(ended, nullptr);
        EXPECT_EQ(ended->mKind, 3);
        // The message carries the controller's own dancer, 0, and not the sabotage's target, 1.
        EXPECT_EQ(ended->mDancer, 0);
        EXPECT_EQ(bus.NextReadFrameMsg(ended), nullptr);
    });
}

TEST_F(HudDanceCues, EditionHintsFromTheMeters) {
    target.AddIdle(100'000);
    game.gameType = 64;
    Run(0, [&](MoveQuery&) {
        DanceHud hud(kDancerFirst, false);
        DanceMetersMsg meters;
        meters.mGroovyMeter = 2;
        meters.mDisplacementMeter = 2;
        meters.mSequenceMeter = 2;
        // All three meters stand at 2, so this step also fixes the order of preference: the
        // sequence hint comes first, then the groovy hint, then the displacement hint.
        Step(hud, meters);
        EXPECT_EQ(Name(hud, 1, 1), "BuildUp");
        meters.mSequenceMeter = 0;
        Step(hud, meters);
        EXPECT_EQ(Name(hud, 1, 1), "GroovyEditor");
        meters.mGroovyMeter = 0;
        Step(hud, meters);
        EXPECT_EQ(Name(hud, 1, 1), "DisplaceEditor");
        // A meter at 1 is not enough for a hint, while 2 was, so the slot empties even though this
        // meter is not zero.
        meters.mDisplacementMeter = 1;
        Step(hud, meters);
        EXPECT_EQ(Name(hud, 1, 1), "-");
        EXPECT_EQ(hud.mEditionHint, 0);
    });
}

TEST_F(HudDanceCues, BeatBallEveryOtherBeatWithTheGradedBall) {
    target.AddGroovy(GroovyMove(0), 1000);
    target.AddIdle(100'000);
    player.AddGroovy(GroovyMove(0), 1000);
    player.AddIdle(100'000);
    Run(5000, [&](MoveQuery& query) {
        DanceHud hud(kDancerFirst, false);
        // Both dancers are in the same groovy, so only the tempo can lower the status: 119 against
        // the song's 130 is too slow.
        query.m_playerTempo = 119.0f;
        ASSERT_EQ(query.GetGroovyStatus(), MoveQuery::kGroovyTooSlow);
        game.songTime = 5.0f;
        Beat(hud, 5000);  // beat 1: odd, nothing sent
        EXPECT_EQ(List(0).GetElement(HUD_METRONOME), nullptr);
        Beat(hud, 5500);
        auto* ball = static_cast<cHUDElement_Metronome*>(List(0).GetElement(HUD_METRONOME));
        ASSERT_NE(ball, nullptr);
        // The message's 500 ms reach the element in seconds, as 0.5.
        EXPECT_FLOAT_EQ(ball->mBeatLength, 0.5f);
        EXPECT_EQ(ball->mMetronomeType, 1);
        EXPECT_EQ(ball->mBallType, cHUDElement_Metronome::kBallTooSlow);
        // A step hides the ball until it ends.
        PlayerMoveMsg step;
        // The ball changes without a beat in the window, so a step takes effect at once and not at
        // the next beat that feeds the ball. `ball` stays usable because the element is updated in
        // place.
        Step(hud, step);
        EXPECT_EQ(ball->mBallType, cHUDElement_Metronome::kBallHidden);
        PlayerEndMoveMsg stepEnd;
        Step(hud, stepEnd);
        EXPECT_EQ(ball->mBallType, cHUDElement_Metronome::kBallTooSlow);
    });
}

}  // namespace
}  // namespace hudtest
