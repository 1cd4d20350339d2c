// Move timelines and their iterators: the sentinels, moving in time, the
// stepping rules the readers rely on, and the capacity.

#include <gtest/gtest.h>

#include "dance/moves/MoveTimeline.h"
#include "moves_fixture.h"

namespace {

using movestest::MovesTest;
using TimelineTest = MovesTest;
using Iterator = MoveTimeline::Iterator;

// A place on the timeline: the event's index and the time passed since that event. The ends use
// offset 0, with index -1 before the start and index GetCount() past the end.
struct Position {
    int index;
    int offset;
};

// Uses non-fatal checks, so a wrong index still lets the offset be reported. In the table tests
// `what` is the time or limit of the case, which tells the failing row apart.
void ExpectAt(const Iterator& it, Position expected, const char* what) {
    EXPECT_EQ(it.GetIndex(), expected.index) << what;
    EXPECT_EQ(it.GetOffset(), expected.offset) << what;
}

TEST_F(TimelineTest, ANewTimelineHoldsOneIdleAtZero) {
    const MoveTimeline timeline;
    EXPECT_EQ(timeline.GetCount(), 1);
    const Iterator it = timeline.GetIterator();
    EXPECT_TRUE(it.IsValid());
    EXPECT_TRUE(it.AtIdle());
    EXPECT_EQ(it.GetTime(), 0);

    // An iterator without a timeline reads as standing before the start, with time -1, so loops
    // that test validity need no separate null case.
    const Iterator unbound;
    EXPECT_FALSE(unbound.IsValid());
    EXPECT_TRUE(unbound.IsBeforeStart());
    EXPECT_FALSE(unbound.IsPastEnd());
    EXPECT_EQ(unbound.GetTime(), -1);
    EXPECT_FALSE(unbound.AtEvent());
}

TEST_F(TimelineTest, DefaultPayloadReadsAsZeroOneTwo) {
    // One default event is read through each accessor in turn, without regard to its type. The
    // groovy and swing ids come out as 0 and not as a "none" value, so a payload says nothing
    // until the event's type has been checked.
    const MoveTimeline::Event event;
    EXPECT_EQ(event.AsGroovy().GetId(), 0);
    EXPECT_EQ(event.AsSwing().GetId(), 0);
    EXPECT_EQ(event.AsDisplacement().GetMove(), 0);
    EXPECT_EQ(event.AsSequence().GetId(), 1);
    EXPECT_EQ(event.AsSequence().GetDancer(), 2);
    EXPECT_FALSE(event.AsSequence().m_chargeTag);
    EXPECT_EQ(event.AsFlourish().GetId(), 0);
    EXPECT_EQ(event.AsFlourish().GetLevel(), 1);
}

TEST_F(TimelineTest, MoveToFindsTheEventInForce) {
    MoveTimeline timeline;
    timeline.AddIdle(1000);
    struct Case {
        int time;
        Position at;
        int getTime;
    };
    // The timeline holds events at 0 and 1000. Time 1500 is index 1 plus 500; -5 is clamped to
    // index -1 and reads back as -1; 1 << 30 lands on index 2, one past the last event, and keeps
    // its time.
    const Case cases[] = {
        {500, {0, 500}, 500},       {1000, {1, 0}, 1000},   {-5, {-1, 0}, -1},
        {1 << 30, {2, 0}, 1 << 30}, {1500, {1, 500}, 1500}, {0, {0, 0}, 0},
    };
    // One iterator serves all rows, so their order matters: the step from -5 to 1 << 30 crosses
    // the whole timeline from one end to the other.
    Iterator it = timeline.GetIterator();
    for (const Case& c : cases) {
        // From wherever the previous case left it: forwards and backwards.
        it.MoveTo(c.time);
        ExpectAt(it, c.at, std::to_string(c.time).c_str());
        EXPECT_EQ(it.GetTime(), c.getTime);
    }
    // 500 lies inside the idle that starts at 0. The offset is not zero, so the iterator is in
    // force there but not at an event.
    it.MoveTo(500);
    EXPECT_FALSE(it.AtEvent());
    it.MoveTo(1 << 30);
    EXPECT_TRUE(it.IsPastEnd());
}

TEST_F(TimelineTest, EqualTimesLandOnTheFirstGoingForwardAndTheLastGoingBack) {
    // Indices: 0 idle at 0, 1 idle at 100, 2 groovy at 100, 3 idle at 300.
    MoveTimeline timeline;
    timeline.AddIdle(100);
    timeline.AddGroovy(GroovyMove(1), 100);
    timeline.AddIdle(300);
    Iterator it = timeline.GetIterator();
    it.MoveTo(100);
    EXPECT_EQ(it.GetIndex(), 1);
    // Going past 300 first makes the next move a backward one. It meets index 2 before index 1 and
    // stops there, which is why the same time now gives the groovy.
    it.MoveTo(400);
    it.MoveTo(100);
    EXPECT_EQ(it.GetIndex(), 2);
    EXPECT_EQ(it.GetGroovy().GetId(), 1);
}

TEST_F(TimelineTest, MoveToNextEventStopsAtTheLimit) {
    MoveTimeline timeline;
    timeline.AddIdle(1000);
    struct Case {
        int limit;
        bool result;
        Position at;
    };
    // The result is true when the next event lies before the limit. At a limit of exactly 1000 the
    // iterator does reach the event at 1000 but answers false, and at 800 it stops inside the idle
    // with offset 800.
    const Case cases[] = {
        {1000, false, {1, 0}},
        {1200, true, {1, 0}},
        {800, false, {0, 800}},
        {-1, false, {0, 0}},  // a limit behind the iterator moves nothing
    };
    for (const Case& c : cases) {
        Iterator it = timeline.GetIterator();
        EXPECT_EQ(it.MoveToNextEvent(c.limit), c.result) << c.limit;
        ExpectAt(it, c.at, std::to_string(c.limit).c_str());
    }

    // The reading loop sees every event once and ends past the end.
    timeline.AddGroovy(GroovyMove(0), 1000);
    Iterator it = timeline.GetIterator();
    int seen = 0;
    // The body runs before the first step, otherwise the event at 0 would be missed. The idle and
    // the groovy share time 1000 and are still counted one by one, as each step advances the index
    // even when the time stays the same: 1 + 2 = 3.
    do {
        seen += it.AtEvent() ? 1 : 0;
    } while (it.MoveToNextEvent(MoveTimeline::kEndTime));
    EXPECT_EQ(seen, 3);
    EXPECT_TRUE(it.IsPastEnd());
    EXPECT_FALSE(it.MoveToNextEvent(MoveTimeline::kEndTime));
}

TEST_F(TimelineTest, MoveToPreviousEventWalksBackToBeforeTheStart) {
    MoveTimeline timeline;
    timeline.AddIdle(1000);
    Iterator it = timeline.GetIterator();
    it.MoveTo(1300);
    ExpectAt(it, {1, 300}, "start");
    // From inside an event the first step goes to that event's own start, here from 1300 to 1000,
    // and the next one goes to the event before it.
    EXPECT_TRUE(it.MoveToPreviousEvent(-1));
    ExpectAt(it, {1, 0}, "back to the event's start");
    EXPECT_TRUE(it.MoveToPreviousEvent(-1));
    ExpectAt(it, {0, 0}, "previous event");
    // No event is left before index 0, so the step fails and leaves the iterator on the start
    // sentinel. A further call fails as well and does not move it.
    EXPECT_FALSE(it.MoveToPreviousEvent(-1));
    EXPECT_TRUE(it.IsBeforeStart());
    EXPECT_FALSE(it.MoveToPreviousEvent(-1));

    Iterator limited = timeline.GetIterator();
    limited.MoveTo(1300);
    // The start at 1000 is still after the limit, so this step succeeds. The next event back, at
    // 0, lies behind 200, so the second call halts at time 200, which is index 0 with offset 200.
    EXPECT_TRUE(limited.MoveToPreviousEvent(200));
    EXPECT_FALSE(limited.MoveToPreviousEvent(200));
    ExpectAt(limited, {0, 200}, "stops at the limit");
}

TEST_F(TimelineTest, GettersAnswerNoneAwayFromTheirEvent) {
    MoveTimeline timeline;
    Sequence sequence(1, kDancerSecond);
    sequence.m_shortLeadIn = true;
    timeline.AddSequenceTrigger(sequence, 10);
    timeline.AddSwing(SwingMove(4), 20);
    timeline.AddFlourish(FlourishMove(kFlourish1, 3), 30);
    timeline.AddBumpDisplacement(DisplacementMove(kMoveRight), 40);
    Iterator it = timeline.GetIterator();
    it.MoveTo(10);
    ASSERT_TRUE(it.AtSequenceTrigger());
    EXPECT_EQ(it.GetSequence().GetId(), 1);
    EXPECT_EQ(it.GetSequence().GetDancer(), kDancerSecond);
    EXPECT_TRUE(it.GetSequence().m_shortLeadIn);
    // A getter whose type does not match the event answers its own "none" value, so a reader may
    // call it without testing the type first.
    EXPECT_EQ(it.GetSwing().GetId(), kSwingNone);
    it.MoveTo(20);
    EXPECT_EQ(it.GetSwing().GetId(), 4);
    EXPECT_EQ(it.GetSequence().GetId(), -1);
    it.MoveTo(30);
    EXPECT_EQ(it.GetFlourish().GetLevel(), 3);
    // 35 is five past the flourish at 30. The flourish is no longer at hand, and the getter falls
    // back to kFlourish0 with level 1.
    it.MoveTo(35);
    EXPECT_EQ(it.GetFlourish().GetId(), kFlourish0);
    EXPECT_EQ(it.GetFlourish().GetLevel(), 1);
    it.MoveTo(40);
    // A bump displacement is an event type of its own: the plain displacement test and getter do
    // not see it.
    EXPECT_FALSE(it.AtDisplacement());
    EXPECT_EQ(it.GetBumpDisplacement().GetMove(), kMoveRight);
    EXPECT_EQ(it.GetDisplacement().GetMove(), kMoveNone);
}

TEST_F(TimelineTest, CapacityIsNeverPassed) {
    MoveTimeline timeline;
    while (timeline.GetCount() < 972) {
        // The count serves as the next time, which keeps the times rising. The fatal check also
        // ends the loop if an add is refused, since the count would then stand still.
        ASSERT_TRUE(timeline.AddIdle(timeline.GetCount()));
    }
    EXPECT_FALSE(timeline.IsNearlyFull());
    // This add brings the count from 972 to 973, the first count that reports nearly full.
    timeline.AddIdle(972);
    EXPECT_TRUE(timeline.IsNearlyFull());
    while (timeline.GetCount() < MoveTimeline::kSmallCapacity) {
        ASSERT_TRUE(timeline.AddIdle(timeline.GetCount()));
    }
    EXPECT_FALSE(timeline.AddIdle(5000));
    EXPECT_EQ(timeline.GetCount(), MoveTimeline::kSmallCapacity);

    // The third argument selects the large capacity, where the warning starts at 9729 events
    // instead of 973.
    MoveTimeline large(t2Vector(0, 0), t2Vector(0, 0), true);
    while (large.GetCount() < 9728) {
        large.AddIdle(large.GetCount());
    }
    EXPECT_FALSE(large.IsNearlyFull());
    large.AddIdle(9728);
    EXPECT_TRUE(large.IsNearlyFull());
}

TEST_F(TimelineTest, AddEventLikeCopiesOnlyAnEventItStandsAt) {
    MoveTimeline source;
    source.AddGroovy(GroovyMove(2), 500);
    MoveTimeline copy;
    Iterator it = source.GetIterator();
    // 600 is 100 past the groovy, so there is no event to copy, and an unbound iterator has none
    // either. Both calls must leave the copy with its first idle alone.
    it.MoveTo(600);
    EXPECT_FALSE(copy.AddEventLike(it));
    EXPECT_FALSE(copy.AddEventLike(Iterator()));
    EXPECT_EQ(copy.GetCount(), 1);
    it.MoveTo(500);
    EXPECT_TRUE(copy.AddEventLike(it));
    Iterator copied = copy.GetIterator();
    // The groovy getter answers at the event's exact time, so finding id 2 here shows that the
    // time was copied along with the payload.
    copied.MoveTo(500);
    EXPECT_EQ(copied.GetGroovy().GetId(), 2);
}

TEST_F(TimelineTest, ResetKeepsStyleAndType) {
    MoveTimeline timeline(t2Vector(1, 2), t2Vector(3, 4), false);
    timeline.m_danceStyle = kDanceStyleTeck;
    timeline.SetType(kTimelineMirrored);
    timeline.AddIdle(50);
    // The first argument is the target's start and the second the dancer's. The idle at 50 is
    // dropped, while the style and type set above outlive the reset.
    timeline.Reset(t2Vector(2, 2), t2Vector(1, 2));
    EXPECT_EQ(timeline.GetCount(), 1);
    EXPECT_EQ(timeline.m_danceStyle, kDanceStyleTeck);
    EXPECT_TRUE(timeline.IsMirrored());
    EXPECT_TRUE(timeline.m_targetStartPos == t2Vector(2, 2));
    EXPECT_TRUE(timeline.m_dancerStartPos == t2Vector(1, 2));
}

TEST_F(TimelineTest, SongBeatLengthComesFromTheBeatGrid) {
    // The fixture has already installed the address of its beat grid, so changing the tempo in
    // place takes effect at once. At 100 beats a minute a beat lasts 60000 / 100 = 600 ms.
    UseTempo(100.0f);
    const MoveTimeline timeline;
    EXPECT_FLOAT_EQ(timeline.GetIterator().GetSongBeatLength(), 600.0f);
    // The length comes from the song and not from the timeline, so an iterator without one gives
    // the same answer.
    EXPECT_FLOAT_EQ(Iterator().GetSongBeatLength(), 600.0f);
}

}  // namespace
