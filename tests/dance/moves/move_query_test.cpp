// The grading query: the lock-step walk, positions, combo windows and swing
// status, the tempo ring and the groovy status, and its listeners.

#include <gtest/gtest.h>

#include <vector>

#include "dance/moves/MoveQuery.h"
#include "moves_fixture.h"

namespace {

using movestest::MovesTest;
using Iterator = MoveTimeline::Iterator;

class QueryTest : public MovesTest {
protected:
    MoveTimeline mPlayer;
    MoveTimeline mTarget;
};

// The tolerance is 10 at 130 and grows with the square of the distance, up to 25 at 100 and 20 at
// 160, then stays flat. At 145, halfway to 160, it is 10 + 10 * 0.25 = 12.5; at 115 it is 10 + 15
// * 0.25 = 13.75.
TEST_F(QueryTest, TempoToleranceGrowsAwayFrom130) {
    const std::pair<float, float> cases[] = {
        {90.0f, 25.0f},  {100.0f, 25.0f}, {160.0f, 20.0f},  {170.0f, 20.0f},
        {130.0f, 10.0f}, {145.0f, 12.5f}, {115.0f, 13.75f},
    };
    for (const auto& [bpm, range] : cases) {
        EXPECT_FLOAT_EQ(MoveQuery::TempoMinRangeForYellow(bpm), range) << bpm;
    }
}

TEST_F(QueryTest, GroovyStatusGradesGroovyAndTempo) {
    struct Case {
        const char* name;
        float bpm;
        int playerGroovy;  // -1: none
        int targetGroovy;  // -1: none
        float tempo;
        int editionType;  // 0: no current event
        MoveQuery::eGroovyStatus expected;
    };
    const Case cases[] = {
        {"good at 130", 130.0f, 0, 0, 140.0f, 0, MoveQuery::kGroovyGood},
        {"too fast", 130.0f, 0, 0, 140.5f, 0, MoveQuery::kGroovyTooFast},
        {"too slow", 130.0f, 0, 0, 119.5f, 0, MoveQuery::kGroovyTooSlow},
        {"far off beats too fast", 160.0f, 0, 0, 210.0f, 0, MoveQuery::kGroovyFarOff},
        {"wrong groovy", 130.0f, 1, 0, 130.0f, 0, MoveQuery::kGroovyWrong},
        {"edition grades the tempo only", 130.0f, 1, 0, 130.0f, 65, MoveQuery::kGroovyGood},
        {"edition still grades the tempo", 130.0f, 1, 0, 150.0f, 65, MoveQuery::kGroovyTooFast},
        {"not an edition game", 130.0f, 1, 0, 130.0f, 5, MoveQuery::kGroovyWrong},
        {"no target groovy", 130.0f, 0, -1, 130.0f, 0, MoveQuery::kGroovyNoTarget},
        {"no player groovy", 130.0f, -1, 0, 130.0f, 0, MoveQuery::kGroovyNone},
    };
    // Static, so that the hook's lambda can read it without a capture while the loop below changes
    // it for each case.
    static int32_t eventType = 0;
    MoveHooks().currentEvent = [](int32_t* type, int32_t* style) {
        *type = eventType;
        *style = 0;
        return eventType != 0;
    };
    for (const Case& c : cases) {
        UseTempo(c.bpm);
        eventType = c.editionType;
        MoveTimeline player;
        MoveTimeline target;
        if (c.playerGroovy >= 0) {
            player.AddGroovy(GroovyMove(c.playerGroovy), 1000);
        }
        if (c.targetGroovy >= 0) {
            target.AddGroovy(GroovyMove(c.targetGroovy), 1000);
        }
        target.AddIdle(20'000);
        MoveQuery query(player, target);
        // 4000 ms after both groovies, which is past the two beats of transition (about 923 ms at
        // 130). Any earlier than that, the wrong groovy would be graded as good.
        query.MoveTo(5000);
        // Set after MoveTo, because moving can replace the tempo with the average of the ring.
        query.m_playerTempo = c.tempo;
        EXPECT_EQ(query.GetGroovyStatus(), c.expected) << c.name;
    }
}

// The player dances a different groovy from the target throughout, so the grade depends on the
// transition alone: it is good at 1900 and wrong at 2100, either side of the limit at 2000.
TEST_F(QueryTest, GroovyTransitionsCountAsGood) {
    UseTempo(120.0f);
    mPlayer.AddGroovy(GroovyMove(1), 1000);
    mTarget.AddGroovy(GroovyMove(0), 1000);
    mTarget.AddIdle(20'000);
    MoveQuery query(mPlayer, mTarget);
    query.MoveTo(1900);  // within two beats (1000 ms) of the target groovy's beat
    EXPECT_TRUE(query.IsInTransitionToGroovy());
    EXPECT_EQ(query.GetGroovyStatus(), MoveQuery::kGroovyGood);
    query.MoveTo(2100);
    EXPECT_FALSE(query.IsInTransitionToGroovy());
    EXPECT_EQ(query.GetGroovyStatus(), MoveQuery::kGroovyWrong);

    MoveTimeline noGroovy;
    MoveQuery empty(mPlayer, noGroovy);
    empty.MoveTo(1500);
    EXPECT_FALSE(empty.IsInTransitionToGroovy()) << "nothing to be in transition to";
}

// The ring's size is the groovy's length in frames. At 100 beats per minute, groovy 1 lasts 2
// beats of 600 ms, and 1200 ms is 72 frames of a sixtieth of a second.
TEST_F(QueryTest, TempoRingHoldsOneGroovyCycleOfFrames) {
    struct Case {
        float bpm;
        int groovy;
        int frames;
    };
    const Case cases[] = {{100.0f, 1, 72}, {120.0f, 0, 119}};
    for (const Case& c : cases) {
        UseTempo(c.bpm);
        MoveTimeline player;
        player.AddGroovy(GroovyMove(c.groovy), 100);
        MoveTimeline target;
        MoveQuery query(player, target);
        // Must be set before the move, which takes the sample. One cycle per second of a 2-beat
        // groovy counts as 60 * 1 * 2 = 120 beats per minute.
        query.m_playerGroovyVelocity = 1.0f;
        query.MoveTo(200);
        EXPECT_EQ(query.GetTempoCapacity(), c.frames) << c.bpm;
        EXPECT_EQ(query.GetTempoCount(), c.frames);
        // The ring starts at the song's tempo; one sample of 60 x 1 x beats
        // replaced one of them.
        const float beats = static_cast<float>(GroovyMove(c.groovy).GetBeatCount());
        // For the first case this is (71 * 100 + 120) / 72, about 100.28: a single sample barely
        // moves the average.
        const float expected = ((c.frames - 1) * c.bpm + 60.0f * beats) / c.frames;
        EXPECT_NEAR(query.m_playerTempo, expected, 1e-3) << c.bpm;
    }
}

TEST_F(QueryTest, TempoIsLeftAloneForGrooviesWithoutACycle) {
    ItemDB::Groovy still = movestest::MakeGroovy(6, kDanceStylePop, 1, 0);
    mDb->AddGroovy(still);
    mPlayer.AddGroovy(GroovyMove(6), 100);
    MoveQuery query(mPlayer, mTarget);
    query.m_playerGroovyVelocity = 1.0f;
    query.MoveTo(200);
    EXPECT_EQ(query.GetTempoCapacity(), 0);
    EXPECT_EQ(query.m_playerTempo, 0.0f);

    SetSongBeats(nullptr);
    // A beat lasts 0.6 ms here, so the cycle is 1.2 ms and rounds down to no frames. The ring must
    // then stay empty, and the tempo is not averaged over zero samples.
    cConstantTempoBeats tooFast(100'000.0f);  // a 2-beat cycle shorter than a frame
    SetSongBeats(&tooFast);
    MoveTimeline player;
    player.AddGroovy(GroovyMove(1), 100);
    MoveQuery fast(player, mTarget);
    fast.MoveTo(200);
    EXPECT_EQ(fast.GetTempoCapacity(), 0);
    EXPECT_EQ(fast.m_playerTempo, 0.0f);
}

// A combo begun at beat 100 with the target's complete at beat 114, 500 ms
// beats, sequence 0 with 4 swings (dancer 0 dances swings 0, 1, 2, 3).
class ComboTest : public QueryTest {
protected:
    // The base class must set up first, since the times below rely on its tempo. The player gets a
    // begin but no complete, so the end of the swing windows has to come from the target's
    // complete.
    void SetUp() override {
        QueryTest::SetUp();
        const Sequence sequence(0, kDancerFirst);
        mTarget.AddSequenceTrigger(sequence, 46'000);
        mTarget.AddSequenceBegin(sequence, 50'000);
        mTarget.AddSequenceComplete(57'000);
        mPlayer.AddSequenceBegin(sequence, 50'000);
    }
    Iterator SeqBegin(const MoveQuery& query) {
        const Iterator begin = query.GetCurrentSequenceIterator();
        EXPECT_TRUE(begin.AtSequenceBegin());
        return begin;
    }
};

// The combo lasts 7000 ms. Taking off two beats leaves 6000, which four swings share at 1500 each,
// so the last window ends exactly on the complete at 57'000. The player has performed no swing;
// the ids come from the sequence.
TEST_F(ComboTest, SwingsShareTheComboAfterTwoBeats) {
    MoveQuery query(mPlayer, mTarget);
    query.MoveTo(50'500);
    const Iterator begin = SeqBegin(query);
    EXPECT_EQ(query.GetSwingSpacing(begin), 1500);
    const int expectedStarts[] = {51'000, 52'500, 54'000, 55'500};
    for (int i = 0; i < 4; ++i) {
        SwingMove swing;
        const Iterator at = query.GetIteratorToSwing(begin, i, &swing);
        EXPECT_EQ(at.GetTime(), expectedStarts[i]);
        EXPECT_EQ(query.GetSwingTime(begin, i), expectedStarts[i]);
        EXPECT_EQ(swing.GetId(), i);
        EXPECT_EQ(query.GetSwingRangeEndTime(begin, i), expectedStarts[i] + 1500);
    }
    EXPECT_EQ(query.GetSwingRangeEndTime(begin, 3), 57'000);
    EXPECT_TRUE(query.GetCurrentTargetSequenceIterator().AtSequenceTrigger());
}

// A performed swing is not graded at once: at 51'010 swing 0 is still open, and 16 ms later it is
// right. A swing that is not performed stays open until its window ends, so swing 2 turns wrong at
// 55'500 and not at 55'499.
TEST_F(ComboTest, SwingStatusFollowsTheWindow) {
    mPlayer.AddSwing(SwingMove(0), 51'010);  // swing 0, right, 10 ms into its window
    mPlayer.AddSwing(SwingMove(5), 52'600);  // swing 1, wrong
    // Swing 2 is never performed.
    MoveQuery query(mPlayer, mTarget);
    struct Step {
        int time;
        int swing;
        MoveQuery::eSwingStatus expected;
    };
    const Step steps[] = {
        {50'900, 0, MoveQuery::kSwingWaiting}, {51'010, 0, MoveQuery::kSwingOpen},
        {51'026, 0, MoveQuery::kSwingRight},   {52'600, 1, MoveQuery::kSwingOpen},
        {52'617, 1, MoveQuery::kSwingWrong},   {54'100, 2, MoveQuery::kSwingOpen},
        {55'499, 2, MoveQuery::kSwingOpen},    {55'500, 2, MoveQuery::kSwingWrong},
        {53'000, 2, MoveQuery::kSwingWaiting},
    };
    const Iterator begin = [&] {
        query.MoveTo(50'000);
        return SeqBegin(query);
    }();
    for (const Step& step : steps) {
        // The last step goes back from 55'500 to 53'000, and the query has to start over before it
        // can reach an earlier time. The begin iterator found above stays in use after the reset.
        if (step.time < query.m_targetIt.GetTime()) {
            query.Reset();
        }
        query.MoveTo(step.time);
        EXPECT_EQ(query.GetSwingStatus(begin, step.swing), step.expected) << step.time;
    }
}

TEST_F(QueryTest, ASequenceWithoutSwingsHasNoWindows) {
    const Sequence empty(2, kDancerFirst);
    mTarget.AddSequenceBegin(empty, 1000);
    mTarget.AddSequenceComplete(8000);
    mPlayer.AddSequenceBegin(empty, 1000);
    MoveQuery query(mPlayer, mTarget);
    query.MoveTo(3000);
    const Iterator begin = query.GetCurrentSequenceIterator();
    ASSERT_TRUE(begin.AtSequenceBegin());
    // With no swings to share the time there is nothing to divide by, so the spacing is 0.
    EXPECT_EQ(query.GetSwingSpacing(begin), 0);
    // Starts with a real id so that the change to kSwingNone can be seen.
    SwingMove swing(0);
    EXPECT_FALSE(query.GetIteratorToSwing(begin, 0, &swing).IsValid());
    EXPECT_EQ(swing.GetId(), kSwingNone);
    EXPECT_EQ(query.GetSwingStatus(begin, 0), MoveQuery::kSwingWaiting);
}

// The player goes right and is then bumped forwards, (1, 1) to (2, 1) to (2, 2), so bumps count
// towards the position like steps. The target steps forwards from (2, 1) and meets the player
// there at 1500.
TEST_F(QueryTest, PositionsFollowTheSteps) {
    mTarget.Reset(t2Vector(2, 1), t2Vector(1, 1));
    mTarget.AddDisplacement(DisplacementMove(kMoveForwards), 1000);
    mTarget.AddDisplacement(DisplacementMove(kMoveLeft), 3000);
    mPlayer.AddDisplacement(DisplacementMove(kMoveRight), 900);
    mPlayer.AddBumpDisplacement(DisplacementMove(kMoveForwards), 950);
    MoveQuery query(mPlayer, mTarget);
    EXPECT_TRUE(query.m_playerPos == t2Vector(1, 1));
    EXPECT_TRUE(query.m_targetPos == t2Vector(2, 1));
    query.MoveTo(1500);
    EXPECT_TRUE(query.m_playerPos == t2Vector(2, 2));
    EXPECT_TRUE(query.m_targetPos == t2Vector(2, 2));
    EXPECT_TRUE(query.IsInTargetPosition(t2Vector(0, 0)));
    EXPECT_FALSE(query.IsInTargetPosition(t2Vector(1, 0)));
    // The argument is an event index: 1 is the forwards step and 2 the left, which leads to (1,
    // 2). An index past the end gives the final position.
    EXPECT_TRUE(query.GetTargetPos(2) == t2Vector(1, 2));
    EXPECT_TRUE(query.GetTargetPos(99) == t2Vector(1, 2));
    EXPECT_EQ(query.GetDisplacement(2).GetMove(), kMoveLeft);
    // Event 0 is the starting idle, not a step, so the result is kMoveNone.
    EXPECT_EQ(query.GetDisplacement(0).GetMove(), kMoveNone);

    // 500 ms beats: the next step (at 3000) is ready within 4 beats from 1500,
    // so a dancer who stepped early is in an OK position.
    query.m_playerPos = t2Vector(1, 2);
    EXPECT_TRUE(query.GetNextReadyDisplacement().AtDisplacement());
    EXPECT_TRUE(query.IsInOkPosition(t2Vector(0, 0)));
    // (3, 2) is neither the current target (2, 2) nor the cell after the next step (1, 2).
    query.m_playerPos = t2Vector(3, 2);
    EXPECT_FALSE(query.IsInOkPosition(t2Vector(0, 0)));

    // At 60 beats per minute 4 beats are 4000 ms: no step counts as ready.
    UseTempo(60.0f);
    EXPECT_TRUE(query.GetNextReadyDisplacement().IsPastEnd());
    // The step at 3000 that is not ready is still found by this search, so the two must not be
    // swapped for one another.
    EXPECT_TRUE(query.GetNextCloseByDisplacement().AtDisplacement());

    // While improvising, the target takes over the player's cell. Otherwise the left step at 3000
    // would have put it at (1, 2), away from the player at (3, 2).
    query.m_improvised = true;
    query.MoveTo(3500);
    EXPECT_TRUE(query.m_targetPos == query.m_playerPos);
}

TEST_F(QueryTest, SearchesLookBackAndAhead) {
    mTarget.AddDisplacement(DisplacementMove(kMoveLeft), 500);
    mTarget.AddSequenceComplete(800);
    mTarget.AddDisplacement(DisplacementMove(kMoveRight), 900);
    mTarget.AddGroovy(GroovyMove(2), 1200);
    mPlayer.AddIdle(700);
    mPlayer.AddSequenceBegin(Sequence(0, kDancerFirst), 1600);
    MoveQuery query(mPlayer, mTarget);
    query.MoveTo(600);
    // The target has already stepped at 500, so a displacement does not count as the first move.
    EXPECT_TRUE(query.IsBeforeFirstMoveInSong());
    EXPECT_FALSE(query.IsPlayerIdle()) << "the idle at 0 does not count";
    query.MoveTo(1000);
    // The complete at 800 is behind and the groovy at 1200 ahead. The step at 900 in between does
    // not end this state.
    EXPECT_TRUE(query.IsBetweenEndOfComboAndGroovy());
    EXPECT_TRUE(query.IsPlayerIdle());
    EXPECT_TRUE(query.GetUpcomingGroovy().AtGroovy());
    EXPECT_FALSE(query.IsInTransitionToSequence()) << "600 ms ahead";
    query.MoveTo(1100);
    // The limit is inclusive: exactly 500 ms before the begin already counts.
    EXPECT_TRUE(query.IsInTransitionToSequence()) << "500 ms ahead";
    // The begin exists in the player's timeline alone, so that is where this search looks.
    EXPECT_EQ(query.GetUpcomingSequenceBegin().GetTime(), 1600);
}

class RecordingListener final : public MoveListener {
public:
    explicit RecordingListener(std::vector<int>* calls, int id) : mCalls(calls), mId(id) {}
    void updateMoves(int previousTimeMs) override {
        mCalls->push_back(mId);
        lastPrevious = previousTimeMs;
    }
    // Starts at a value other than the 0 expected later, so a listener that was not called can be
    // told apart.
    int lastPrevious = -2;

private:
    // Borrowed and shared by the listeners of a test, so that one list shows the order of calls
    // across them.
    std::vector<int>* mCalls;
    int mId;
};

// A query holds ten listeners. The eleventh link returns false and leaves that listener without a
// query, while the others are called in the order they were linked.
TEST_F(QueryTest, ListenersAreCalledInOrderAndBounded) {
    std::vector<int> calls;
    std::vector<std::unique_ptr<RecordingListener>> listeners;
    // Held by pointer so that the query can be destroyed while its listeners are still alive.
    auto query = std::make_unique<MoveQuery>(mPlayer, mTarget);
    for (int i = 0; i < 11; ++i) {
        listeners.push_back(std::make_unique<RecordingListener>(&calls, i));
        EXPECT_EQ(listeners.back()->linkToMoveQuery(*query), i < 10) << i;
    }
    EXPECT_EQ(listeners[10]->GetMoveQuery(), nullptr);
    // Unlinked before it is destroyed, so the query keeps no pointer to it. The emptied slot stays
    // in the vector, and the other indexes still match their ids.
    listeners[3]->unlinkFromMoveQuery();
    listeners[3].reset();
    // Added after the query was made, and still found by it: the query works on the timeline
    // itself, which must outlive it.
    mTarget.AddIdle(100);
    EXPECT_TRUE(query->MoveToNextEvent(200));
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    // Listeners receive the time before the move, here 0, and not the time reached.
    EXPECT_EQ(listeners[0]->lastPrevious, 0);
    query.reset();
    EXPECT_EQ(listeners[0]->GetMoveQuery(), nullptr) << "the query unlinks its listeners";
}

}  // namespace
