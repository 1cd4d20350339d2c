// Record conversion between the game's records and script values.

#include <gtest/gtest.h>

#include "natives_fixture.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/cVexBaseCmdTranslator.h"

namespace {

using nativestest::NativesRuntime;
using N = NativesRuntime;

// Element i of a script array member.
int32_t ElementOf(VexValue* object, const char* member, int i) {
    VexValue* array = cVexBaseCmdTranslator::GetVexValue(object, member);
    // Script arrays hold their elements as members named by the decimal index, so element 2 is
    // read through the member name "2".
    return N::Int(array, std::to_string(i).c_str());
}

int32_t LengthOf(VexValue* object, const char* member) {
    // The size comes from the script array itself, so it shows how many elements a From_
    // conversion really sent and not what the record's count claims.
    return cVexBaseCmdTranslator::GetVexArraySize(object, member);
}

TEST(VexConvert, ArraysReadToTheirCapacityOrTheirLength) {
    NativesRuntime natives;
    // Each case pairs a script array with the count the conversion must report and the four
    // elements it must leave. A -9 marks an element that must not be written.
    struct Case {
        VexValue* array;
        int32_t count;
        int32_t elements[4];
    };
    // Six elements are cut to the capacity of 4, and two elements leave the last two slots at -9.
    // A negative length and a length that is text both count as 0, so in the third case even the
    // existing element "0" is not copied.
    const Case cases[] = {
        {N::IntArray({1, 2, 3, 4, 5, 6}), 4, {1, 2, 3, 4}},
        {N::IntArray({7, 8}), 2, {7, 8, -9, -9}},
        {N::Obj({{"length", N::I(-3)}, {"0", N::I(1)}}), 0, {-9, -9, -9, -9}},
        {N::Obj({{"length", N::S("two")}}), 0, {-9, -9, -9, -9}},
        {N::IntArray({}), 0, {-9, -9, -9, -9}},
    };
    for (const Case& c : cases) {
        natives.Keep(c.array);
        int32_t elements[4] = {-9, -9, -9, -9};
        // No case expects 77, so a conversion that forgot to write the count would fail even where
        // 0 is expected.
        int32_t count = 77;
        VexConvert::ArrayTo_int(c.array, elements, 4, count);
        EXPECT_EQ(count, c.count);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(elements[i], c.elements[i]) << i;
        }
    }
    // No array at all leaves the elements and the count alone.
    int32_t elements[2] = {3, 4};
    int32_t count = 2;
    VexConvert::ArrayTo_int(nullptr, elements, 2, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(elements[1], 4);
}

// Numbers are cut toward zero and not rounded down: -2.9 becomes -2, not -3. The text "7" is not
// parsed and gives 0.
TEST(VexConvert, IntegerFieldsTruncateAndMissingMembersStay) {
    NativesRuntime natives;
    struct Case {
        VexValue* slot;
        int32_t expected;
    };
    for (const Case& c :
         {Case{N::F(2.9f), 2}, Case{N::F(-2.9f), -2}, Case{N::S("7"), 0}, Case{N::I(12), 12}}) {
        // The 55 differs from each expected value. The text case must therefore really store 0,
        // which sets it apart from a missing member, where the field would keep its 55.
        tMainFlow flow{55};
        VexConvert::To_tMainFlow(natives.Keep(N::Obj({{"slotId", c.slot}})), flow);
        EXPECT_EQ(flow.slotId, c.expected);
    }
    // The object below holds previousFlow alone, so 3 must turn into 5 while slotId keeps its 4.
    tAcademyFlow academy{4, 3};
    VexConvert::To_tAcademyFlow(natives.Keep(N::Obj({{"previousFlow", N::I(5)}})), academy);
    EXPECT_EQ(academy.slotId, 4) << "a missing member leaves its field";
    EXPECT_EQ(academy.previousFlow, 5);
}

TEST(VexConvert, ChallengeEventSendsParticipantsByCountAndTheRestWhole) {
    NativesRuntime natives;
    tChallengeEvent event;
    event.songId = 12;
    event.choreography.choreographyName = "Steps";
    event.participantIds[0] = 3;
    event.participantIds[1] = 9;
    // Two ids are filled in but only one counts, so the 9 must not reach the script array.
    event.participantCount = 1;
    event.controllerIds[1] = 1;
    event.hasBribeMari[1] = true;
    event.finalScore[1] = 800;
    VexValue* object = natives.Keep(VexConvert::From_tChallengeEvent(event));
    EXPECT_EQ(N::Int(object, "songId"), 12);
    EXPECT_EQ(
        N::Text(cVexBaseCmdTranslator::GetVexValue(object, "choreography"), "choreographyName"),
        "Steps");
    EXPECT_EQ(LengthOf(object, "participantId"), 1);
    EXPECT_EQ(ElementOf(object, "participantId", 0), 3);
    // These arrays ignore participantCount and go out with both elements. That is why the
    // finalScore of 800 in slot 1 arrives although only one participant counts.
    for (const char* member : {"controllerId", "hasBribeMari", "score", "modifierScore",
                               "adjustedScore", "finalScore"}) {
        EXPECT_EQ(LengthOf(object, member), 2) << member;
    }
    EXPECT_EQ(ElementOf(object, "finalScore", 1), 800);

    tChallengeEvent back;
    // The 42 marks the slot that the one-element script array must not touch on the way back.
    back.participantIds[1] = 42;
    VexConvert::To_tChallengeEvent(object, back);
    EXPECT_EQ(back.participantCount, 1);
    EXPECT_EQ(back.participantIds[0], 3);
    EXPECT_EQ(back.participantIds[1], 42) << "beyond the count is left alone";
    EXPECT_TRUE(back.hasBribeMari[1]);
    EXPECT_EQ(back.controllerIds[1], 1);
}

TEST(VexConvert, InitDefaultsOfTheFlows) {
    tTrialFlow trial{};
    // The record is filled with other values first, so the zeros checked below can only come from
    // the Init call.
    trial.trialEvents[1] = {5, 6};
    VexConvert::Init_tTrialFlow(trial);
    EXPECT_EQ(trial.currentTrialEvent, -1);
    EXPECT_EQ(trial.previousFlow, -1);
    EXPECT_EQ(trial.trialEvents[1].score, 0);
    EXPECT_EQ(trial.trialEvents[1].songId, 0);

    tChoreographyFlow choreography{};
    // Init has to bring both counts back to 0. With the old 2 and 1 left in place, a later
    // conversion would take stale entries for valid ones.
    choreography.slotIdCount = 2;
    choreography.resultCount = 1;
    VexConvert::Init_tChoreographyFlow(choreography);
    EXPECT_EQ(choreography.editorType, -1);
    EXPECT_EQ(choreography.slotIdCount, 0);
    EXPECT_EQ(choreography.resultCount, 0);

    // The stage is passed as a plain int32_t; starting at 3 shows that the -1 is written and was
    // not there before.
    int32_t stage = 3;
    VexConvert::Init_eStage(stage);
    EXPECT_EQ(stage, -1);
}

// Values are placed in the last entry within each count: challenge 1 of 2, its event 2 of 3, and
// contestant 2 of 3. A loop that stopped one short at one of these levels would lose them.
TEST(VexConvert, StarShowSurvivesARoundTripWithinItsCounts) {
    NativesRuntime natives;
    tStarShow show;
    VexConvert::Init_tStarShow(show);
    show.currentChallenge = 1;
    show.challengeCount = 2;
    show.challenges[1].stage = 7;
    show.challenges[1].gameType = 4;
    show.challenges[1].eventCount = 3;
    show.challenges[1].events[2].songId = 31;
    show.challenges[1].events[2].score[0] = 950;
    show.challenges[1].events[2].participantCount = 2;
    show.challenges[1].events[2].participantIds[1] = 2;
    show.challenges[1].totalPoints[3] = 60;
    show.challenges[1].choreographyMode = 2;
    show.contestantCount = 3;
    show.contestants[2].human = true;
    show.contestants[2].index = 5;
    show.contestants[2].stats.awardsCount[24] = 9;
    show.contestants[2].stats.averageDifficulty = 3;
    show.numPlayers = 2;
    show.numRemotes = 1;
    show.over = true;

    VexValue* object = natives.Keep(VexConvert::From_tStarShow(show));
    // The array lengths carry the counts across. The contestants travel under the member name
    // "participants", which differs from the record's field name.
    EXPECT_EQ(LengthOf(object, "challenges"), 2);
    EXPECT_EQ(LengthOf(object, "participants"), 3);

    tStarShow back;
    // Reading leaves a field alone when its member is missing, so the target is given its defaults
    // before the conversion.
    VexConvert::Init_tStarShow(back);
    VexConvert::To_tStarShow(object, back);
    EXPECT_EQ(back.currentChallenge, 1);
    EXPECT_EQ(back.challengeCount, 2);
    const tChallenge& challenge = back.challenges[1];
    EXPECT_EQ(challenge.stage, 7);
    EXPECT_EQ(challenge.gameType, 4);
    EXPECT_EQ(challenge.eventCount, 3);
    EXPECT_EQ(challenge.events[2].songId, 31);
    EXPECT_EQ(challenge.events[2].score[0], 950);
    EXPECT_EQ(challenge.events[2].participantCount, 2);
    EXPECT_EQ(challenge.events[2].participantIds[1], 2);
    EXPECT_EQ(challenge.totalPoints[3], 60);
    EXPECT_EQ(challenge.choreographyMode, 2);
    EXPECT_EQ(back.contestantCount, 3);
    EXPECT_TRUE(back.contestants[2].human);
    EXPECT_EQ(back.contestants[2].index, 5);
    EXPECT_EQ(back.contestants[2].stats.awardsCount[24], 9);
    EXPECT_EQ(back.contestants[2].stats.averageDifficulty, 3);
    EXPECT_EQ(back.numPlayers, 2);
    EXPECT_EQ(back.numRemotes, 1);
    EXPECT_TRUE(back.over);
}

TEST(VexConvert, ProfileStatisticsGoWhole) {
    NativesRuntime natives;
    tBEStats stats{};
    // Index 71 is the last of the 72 songs, and style 2 the last of the three styles, so both ends
    // of the fixed arrays are covered. There is no count here: the arrays go out at their full
    // size.
    stats.songPlayed[71] = 4;
    stats.styleLevel[2] = ePlayerSkillLevel{2};
    stats.isLuminaro = true;
    VexValue* object = natives.Keep(VexConvert::From_tBEStats(stats));
    EXPECT_EQ(LengthOf(object, "songPlayed"), 72);
    EXPECT_EQ(LengthOf(object, "awardsCount"), 25);
    EXPECT_EQ(LengthOf(object, "rankingCount"), 4);
    EXPECT_EQ(LengthOf(object, "styleLevel"), 3);
    tBEStats back{};
    VexConvert::To_tBEStats(object, back);
    EXPECT_EQ(back.songPlayed[71], 4);
    EXPECT_EQ(back.styleLevel[2], 2);
    EXPECT_TRUE(back.isLuminaro);

    tSongs songs;
    songs.count = 500;  // a count past the capacity sends the capacity
    songs.songs[71].packageItem.BEId = 3;
    VexValue* list = natives.Keep(VexConvert::From_tSongs(songs));
    EXPECT_EQ(LengthOf(list, "songs"), 72);
}

}  // namespace
