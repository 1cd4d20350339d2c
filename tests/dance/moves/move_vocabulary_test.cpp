// The move value types: validation, item-database queries, animation tables
// and the beat-locked groovy animation.

#include <gtest/gtest.h>

#include "dance/moves/DisplacementMove.h"
#include "dance/moves/FlourishMove.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/Sequence.h"
#include "dance/moves/SwingMove.h"
#include "dance/pad/NWiiPadDevice.h"
#include "moves_fixture.h"
#include "rvl/os.h"
#include "support/engine/engine_machine.h"

namespace {

using movestest::MovesTest;
using movestest::RecordingAnimation;

using VocabularyTest = MovesTest;

TEST_F(VocabularyTest, OutOfRangeValuesBecomeTheNoneValues) {
    // Ids start at 0, so the number of groovies is the first id outside the range. It turns into
    // -1, and the queries then answer fixed values: metronome type 3, where the fixture's records
    // hold 1.
    const GroovyMove pastEnd(mDb->GetNumGroovies());
    EXPECT_EQ(pastEnd.GetId(), -1);
    EXPECT_FALSE(pastEnd.IsValid());
    EXPECT_EQ(pastEnd.GetMetronomeType(), 3);
    EXPECT_EQ(pastEnd.GetDanceStyle(), kDanceStyleNone);
    EXPECT_EQ(GroovyMove(-3).GetId(), -1);
    EXPECT_EQ(GroovyMove(2).GetId(), 2);

    // Six is the first id past the swings. A bad swing or displacement becomes its "none" value.
    EXPECT_EQ(SwingMove(6).GetId(), kSwingNone);
    EXPECT_TRUE(SwingMove(2).IsPose());
    EXPECT_FALSE(SwingMove(3).IsPose());
    EXPECT_EQ(DisplacementMove(4).GetMove(), kMoveNone);
    EXPECT_EQ(DisplacementMove(-1).GetMove(), kMoveNone);

    // Flourishes differ from the other moves: an id out of range becomes kFlourish1, a real
    // flourish, and the level given with it is kept.
    EXPECT_EQ(FlourishMove(5, 0).GetId(), kFlourish1);
    EXPECT_EQ(FlourishMove(5, 0).GetLevel(), 0);
    EXPECT_EQ(Sequence(mDb->GetNumSequences(), kDancerFirst).GetId(), -1);
}

TEST_F(VocabularyTest, DisplacementOffsetsAndTables) {
    struct Case {
        t2Vector offset;
        ePlayerMovement move;
    };
    // A move is one step along one axis. Two steps (2, 0) and a diagonal (1, 1) have no move and
    // give kMoveNone.
    const Case cases[] = {
        {{-1, 0}, kMoveLeft},      {{1, 0}, kMoveRight}, {{0, 1}, kMoveForwards},
        {{0, -1}, kMoveBackwards}, {{0, 0}, kMoveNone},  {{2, 0}, kMoveNone},
        {{1, 1}, kMoveNone},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DisplacementMove::GetMoveForOffset(c.offset).GetMove(), c.move)
            << c.offset.x << "," << c.offset.y;
        // Several offsets map to kMoveNone, so the way back from move to offset is checked for the
        // four real steps.
        if (c.move != kMoveNone) {
            EXPECT_TRUE(DisplacementMove(c.move).GetOffset() == c.offset);
        }
    }
    EXPECT_EQ(DisplacementMove(kMoveForwards).GetMovementAnim(kDanceStyleHipHop), 65);
    EXPECT_EQ(DisplacementMove(kMoveBackwards).GetInstructorAnim(kDanceStyleTeck), 173);
    // Neither "no style" nor "no move" has a row in the table. Both answer kNoAIAnim instead of
    // indexing outside it.
    EXPECT_EQ(DisplacementMove(kMoveLeft).GetMovementAnim(kDanceStyleNone), kNoAIAnim);
    EXPECT_EQ(DisplacementMove(kMoveNone).GetMovementAnim(kDanceStylePop), kNoAIAnim);
}

TEST_F(VocabularyTest, CuesGoToTheCuePlayerOnlyForSteps) {
    // The hook lambda captures nothing, so its record must be static. It outlives the test body
    // and is therefore cleared before use.
    static std::vector<std::pair<int, int>> cues;
    cues.clear();
    MoveHooks().playCue = [](int cue, int dancer) { cues.emplace_back(cue, dancer); };
    DisplacementMove(kMoveLeft).PlayCueSound(1);
    DisplacementMove(kMoveBackwards).PlayCueSound(0);
    DisplacementMove(kMoveNone).PlayCueSound(0);
    // Three calls leave two cues, as kMoveNone does not reach the player. Each pair is the cue id
    // followed by the dancer.
    EXPECT_EQ(cues, (std::vector<std::pair<int, int>>{{18, 1}, {21, 0}}));
    // This groovy's cue id is 0, which counts as a real cue; -1 is the value that means there is
    // none.
    EXPECT_TRUE(GroovyMove(0).PlayCueSound(0));
    EXPECT_FALSE(GroovyMove(1).PlayCueSound(0));  // its cue id is -1
    EXPECT_FALSE(GroovyMove(-1).PlayCueSound(0));
}

TEST_F(VocabularyTest, GroovyQueriesReadTheRecord) {
    // The fixture gives groovy 3 two beats, so the male dance clip has 2 + 1 = 3 beats and the
    // female flourish 2 * 2 = 4.
    const GroovyMove move(3);
    EXPECT_EQ(move.GetBeatCount(), 2);
    EXPECT_EQ(move.GetHalId(), 103);
    int beats = -1;
    tAIAnimID anim = -1;
    move.GetAnimInfo(kGroovyAnimDance, true, &beats, &anim);
    EXPECT_EQ(beats, 3);
    EXPECT_EQ(anim, 33);
    move.GetAnimInfo(kGroovyAnimFlourish, false, &beats, &anim);
    EXPECT_EQ(beats, 4);
    EXPECT_EQ(anim, 73);
    // The record holds trainer animation 13 (10 + 3), and the instructor's ids are shifted by 145.
    move.GetAnimInfo(kGroovyAnimInstructor, false, &beats, &anim);
    EXPECT_EQ(beats, 2);
    EXPECT_EQ(anim, 13 + 145);
    // With an unknown type both outputs are still written, so a caller does not go on with the
    // values of an earlier query.
    move.GetAnimInfo(static_cast<GroovyAnimType>(7), false, &beats, &anim);
    EXPECT_EQ(beats, 0);
    EXPECT_EQ(anim, kNoAIAnim);

    // Label 8 stands for groovy 0 and label 7 for groovy 4, a hip-hop move. The style asked for
    // must match the groovy's own, so label 7 gives -1 under pop.
    EXPECT_EQ(GroovyMove::GetMoveForSvmMove(8, kDanceStylePop).GetId(), 0);
    EXPECT_EQ(GroovyMove::GetMoveForSvmMove(7, kDanceStylePop).GetId(), -1);
    EXPECT_EQ(GroovyMove::GetMoveForSvmMove(7, kDanceStyleHipHop).GetId(), 4);

    GroovyMove offered[ItemDB::kMaxGroovies];
    // The last argument is the highest level allowed. Groovy 5 is pop at level 0 and is left out
    // even when 0 is asked for; hip-hop up to level 2 finds nothing because groovy 4 has level 3.
    EXPECT_EQ(GroovyMove::GetAvailableGroovies(offered, kDanceStylePop, 0), 0);
    ASSERT_EQ(GroovyMove::GetAvailableGroovies(offered, kDanceStylePop, 5), 4);  // not level 0
    EXPECT_EQ(offered[3].GetId(), 3);
    EXPECT_EQ(GroovyMove::GetAvailableGroovies(offered, kDanceStyleHipHop, 2), 0);
}

TEST_F(VocabularyTest, GroovyAnimationLocksToTheBeat) {
    struct Case {
        const char* name;
        int groovy;  // female dance clip of that many beats
        float position;
        float phase;
        float expected;  // -1: the position is not touched
    };
    // Candidate positions are (beat + phase) / beats. With four beats and phase 0 they are 0,
    // 0.25, 0.5 and 0.75, so 0.6 goes to 0.5. From 0.95 the nearest is 0, only 0.05 away across
    // the loop's end. With phase 0.5 they become 0.125, 0.375, 0.625 and 0.875, so 0.4 goes to
    // 0.375. A phase outside 0 to 1 switches the lock off.
    const Case cases[] = {
        {"nearest candidate", 0, 0.6f, 0.0f, 0.5f},
        {"wraps across the cycle end", 0, 0.95f, 0.0f, 0.0f},
        {"a tie keeps the earlier", 1, 0.25f, 0.0f, 0.0f},
        {"phase inside the beat", 0, 0.4f, 0.5f, 0.375f},
        {"no phase", 0, 0.6f, -1.0f, -1.0f},
        {"phase above one", 0, 0.6f, 1.5f, -1.0f},
    };
    for (const Case& c : cases) {
        RecordingAnimation anim;
        anim.position = c.position;
        GroovyMove(c.groovy).PlayAnimation(&anim, false, kGroovyAnimDance, 0.25f, 0.2f, c.phase);
        ASSERT_EQ(anim.played.size(), 1u) << c.name;
        EXPECT_EQ(anim.played[0], 30 + c.groovy) << c.name;
        EXPECT_FALSE(anim.lastForce);
        const int beats = c.groovy == 0 ? 4 : 2;
        // The clip is 2 seconds long and must last its beats of 0.25 s each: four beats give 2 / 1
        // = 2, two beats give 2 / 0.5 = 4.
        EXPECT_FLOAT_EQ(anim.timeScale, 2.0f / (beats * 0.25f)) << c.name;
        if (c.expected < 0.0f) {
            EXPECT_FALSE(anim.positionSet) << c.name;
        } else {
            EXPECT_FLOAT_EQ(anim.position, c.expected) << c.name;
        }
    }

    RecordingAnimation current;
    // 30 is the female dance clip of groovy 0, so the controller already plays what is asked for.
    current.currentId = 30;
    GroovyMove(0).PlayAnimation(&current, false, kGroovyAnimDance, 0.5f, 0.2f, -1.0f);
    EXPECT_TRUE(current.played.empty()) << "a clip already playing is not restarted";
    RecordingAnimation untouched;
    GroovyMove(-1).PlayAnimation(&untouched, false, kGroovyAnimDance, 0.5f, 0.2f, 0.0f);
    EXPECT_TRUE(untouched.played.empty());
    // -1 is the recorder's starting value, so an invalid move did not set a rate either.
    EXPECT_EQ(untouched.timeScale, -1.0f);
}

TEST_F(VocabularyTest, SequencesAndTheirMissingRecords) {
    // Sequences are looked up by style and level; pop at level 2 is record 1, which has three
    // swings.
    const Sequence first = Sequence::GetSequence(kDancerSecond, 2, kDanceStylePop);
    EXPECT_EQ(first.GetId(), 1);
    EXPECT_EQ(first.GetLevel(), 2);
    EXPECT_EQ(first.GetNumSwings(), 3);
    // Dancer 1 dances move set 3: swings (3 + slot) % 6.
    EXPECT_EQ(first.GetSwing(0).GetId(), 3);
    EXPECT_EQ(first.GetSwing(2).GetId(), 5);
    // Slot 3 lies past the three swings and slot -1 before the first. Without a dancer there is no
    // chosen move set, so even slot 0 has no swing.
    EXPECT_EQ(first.GetSwing(3).GetId(), kSwingNone);
    EXPECT_EQ(first.GetSwing(-1).GetId(), kSwingNone);
    EXPECT_EQ(Sequence(0, kNoDancer).GetSwing(0).GetId(), kSwingNone);

    // No pop sequence has level 5. The queries on the invalid result answer 0, null or "none" and
    // need no record.
    const Sequence missing = Sequence::GetSequence(kDancerFirst, 5, kDanceStylePop);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_EQ(missing.GetLevel(), 0);
    EXPECT_EQ(missing.GetNumSwings(), 0);
    EXPECT_EQ(missing.GetItemDbData(), nullptr);
    EXPECT_EQ(missing.GetSwing(0).GetId(), kSwingNone);
}

TEST_F(VocabularyTest, AnimationTablesHaveNoRowsOutsideTheirRange) {
    EXPECT_EQ(Sequence::GetAnimId(0, kSequenceAnimCombo), 99);
    EXPECT_EQ(Sequence::GetAnimId(7, kSequenceAnimCompleted), 116);
    // Rows run from 0 to 14, so 15 is the first without an animation; the three animation types
    // are the columns, which makes 3 out of range too.
    EXPECT_EQ(Sequence::GetAnimId(14, kSequenceAnimFailed), 119);
    EXPECT_EQ(Sequence::GetAnimId(15, kSequenceAnimCombo), kNoAIAnim);
    EXPECT_EQ(Sequence::GetAnimId(0, static_cast<SequenceAnimType>(3)), kNoAIAnim);

    // Static because the hook below captures nothing. The loop changes it between calls, which
    // works as long as GetAnimId asks the hook each time.
    static int32_t style = 0;
    // This has to come before the hook is set: with no event to take a style from, there is no
    // flourish animation.
    EXPECT_EQ(FlourishMove(0, 1).GetAnimId(), kNoAIAnim) << "no current event";
    MoveHooks().currentEvent = [](int32_t* type, int32_t* danceStyle) {
        *type = 1;
        *danceStyle = style;
        return true;
    };
    const int32_t expected[] = {97, 96, 98};
    for (style = 0; style < 3; ++style) {
        EXPECT_EQ(FlourishMove(0, 1).GetAnimId(), expected[style]);
    }
    style = 4;
    EXPECT_EQ(FlourishMove(0, 1).GetAnimId(), kNoAIAnim);
}

TEST_F(VocabularyTest, SequenceAnimationSpansItsInterval) {
    RecordingAnimation anim;
    anim.length = 3.0f;
    Sequence(6, kDancerFirst).PlayAnimation(&anim, kSequenceAnimCombo, 0, 1000, 0.1f);
    EXPECT_TRUE(anim.played.empty()) << "an invalid sequence plays nothing";
    // The interval is in milliseconds and the clip length in seconds: 3 s played in 1.5 s needs a
    // rate of 2.
    Sequence(1, kDancerFirst).PlayAnimation(&anim, kSequenceAnimCompleted, 1000.0f, 2500.0f, 0.1f);
    ASSERT_EQ(anim.played, std::vector<int>{114});
    EXPECT_FLOAT_EQ(anim.timeScale, 2.0f);
    // Back to a value no real rate has, so that a write by the next call would show. An interval
    // of zero length gives no rate to divide by.
    anim.timeScale = -1.0f;
    Sequence(1, kDancerFirst).PlayAnimation(&anim, kSequenceAnimCompleted, 1000.0f, 1000.0f, 0.1f);
    EXPECT_EQ(anim.timeScale, -1.0f) << "an empty interval leaves the rate alone";
}

}  // namespace

namespace {

// The pad's biases are set inside one interrupts-disabled section, and the
// section is left with interrupts enabled whatever the caller had.
TEST_F(VocabularyTest, BiasPadLeavesInterruptsEnabled) {
    EXPECT_EQ(0, support::RunWithEngineHeap([] {
                  cNWiiPadDevice::initStatic();
                  cNWiiPadDevice remote(0);
                  // Interrupts are off on entry on purpose: a section that merely restored the
                  // caller's state would leave them off, and the next check would fail.
                  OSDisableInterrupts();
                  GroovyMove(0).BiasPad(&remote, 2.0f);
                  // OSDisableInterrupts returns the state before the call, which is how the test
                  // reads it. It also turns interrupts off, so they are enabled again straight
                  // after.
                  EXPECT_TRUE(OSDisableInterrupts()) << "enabled on return";
                  OSEnableInterrupts();
                  // An invalid groovy may be given a null pad, so this path must not touch the
                  // pad.
                  GroovyMove(-1).BiasPad(nullptr, 1.0f);
                  EXPECT_TRUE(OSDisableInterrupts());
                  OSEnableInterrupts();
                  GroovyMove::DisableGrooviesAboveLevel(&remote, kDanceStyleHipHop, 2);
                  cNWiiPadDevice::clearSvm();
              }));
}

}  // namespace
