// After every song of a show: difficulty modifiers, final scores, points,
// totals, ranks and token ranks, the tokens and profile merge at the end,
// and the keys of the judges' comments.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/hash/Random.h"
#include "gamedata/backend/GameBE.h"
#include "gameflow/show/cStarShowMan.h"
#include "show_fixture.h"

namespace {

// A show of one human (profile 0) and three computer contestants playing
// one solo challenge of four events, participant q in event q.
tStarShow SoloShow(int32_t type = kGameTypeDance) {
    // The events are filled in by hand instead of by GenerateEvents, so participants and songs do
    // not depend on the random generator.
    tStarShow show;
    VexConvert::Init_tStarShow(show);
    show.numPlayers = 1;
    show.numRemotes = 1;
    show.contestantCount = 4;
    show.contestants[0].human = true;
    show.contestants[0].index = 0;
    for (int32_t q = 1; q < 4; ++q) {
        // For a computer contestant the index stands for a character, not for a profile slot as
        // with a human.
        show.contestants[q].index = q;
    }
    show.challengeCount = 1;
    show.currentChallenge = 0;
    tChallenge& challenge = show.challenges[0];
    challenge.gameType = type;
    challenge.eventCount = 4;
    challenge.currentEvent = 0;
    for (int32_t e = 0; e < 4; ++e) {
        challenge.events[e].participantCount = 1;
        challenge.events[e].participantIds[0] = e;
        challenge.events[e].songId = 7;
    }
    return show;
}

void SetFinal(tChallengeEvent& event, int32_t adjusted) {
    // Writes the adjusted score, from which FinalizeEventResults works out the final one. In a
    // solo event the two are equal.
    event.adjustedScore[0] = adjusted;
}

std::vector<int32_t> Row(const int32_t* values) {
    // The pointer must lead to at least four values, one per contestant. As vectors, whole rows
    // can be compared in one check.
    return std::vector<int32_t>(values, values + 4);
}

TEST_F(ShowTest, AHumanResultIsModifiedByTheChoreographyLevelAComputerResultIsNot) {
    MakeProfile(0, kCharacterKit, 3);
    struct Case {
        int32_t participant, choreographyLevel, percent;
        int32_t modifier, adjusted;
    };
    // Each level the choreography lies below the player's costs 5 points, and the result stops at
    // 0: level 2 against 3 turns 3 into 3 - 5 = -2, stored as 0, while level 1 turns 50 into 40. A
    // higher level earns no bonus.
    const Case cases[] = {
        {0, 2, 3, -5, 0},     // one level below the player
        {0, 1, 50, -10, 40},  // two below
        {0, 3, 50, 0, 50},    // at the player's level
        {0, 5, 50, 0, 50},    // above it
        {1, 1, 3, 0, 3},      // a computer contestant
    };
    for (const Case& c : cases) {
        tStarShow show = SoloShow();
        // Event q belongs to participant q, so the current event chooses whose result this is. The
        // first field of the results is the place within the event, which is 0 in a solo.
        show.challenges[0].currentEvent = c.participant;
        show.challenges[0].events[c.participant].choreography.level = c.choreographyLevel;
        cGameBE::setStarShow(show);
        cStarShowMan::SetEventResults(tEventResults{0, 0, 0, c.percent});
        const tChallengeEvent& event = cGameBE::getStarShow().challenges[0].events[c.participant];
        EXPECT_EQ(event.score[0], c.percent);
        EXPECT_EQ(event.modifierScore[0], c.modifier) << "level " << c.choreographyLevel;
        EXPECT_EQ(event.adjustedScore[0], c.adjusted);
    }

    // A player outside the event, or no current event, changes nothing.
    tStarShow show = SoloShow();
    cGameBE::setStarShow(show);
    // The event has one participant, at place 0, so place 1 is outside it.
    cStarShowMan::SetEventResults(tEventResults{1, 0, 0, 60});
    // Event 9 lies beyond the four events of the challenge.
    show.challenges[0].currentEvent = 9;
    cGameBE::setStarShow(show);
    cStarShowMan::SetEventResults(tEventResults{0, 0, 0, 60});
    for (const tChallengeEvent& event : cGameBE::getStarShow().challenges[0].events) {
        EXPECT_EQ(event.score[0], 0);
        EXPECT_EQ(event.score[1], 0);
    }
}

TEST_F(ShowTest, ACoopEventSharesTheAverageOfItsAdjustedScores) {
    tStarShow show = SoloShow(kGameTypeDanceCoop);
    tChallenge& challenge = show.challenges[0];
    challenge.eventCount = 2;
    challenge.events[0] = {};
    challenge.events[0].participantCount = 2;
    challenge.events[0].participantIds[0] = 0;
    challenge.events[0].participantIds[1] = 1;
    challenge.events[0].adjustedScore[0] = 71;
    challenge.events[0].adjustedScore[1] = 84;
    // This pair keeps its adjusted scores of 0, which makes it tie below the first pair.
    challenge.events[1].participantCount = 2;
    challenge.events[1].participantIds[0] = 2;
    challenge.events[1].participantIds[1] = 3;
    cStarShowMan::FinalizeEventResults(show);
    // The average is cut to a whole number: (71 + 84) / 2 = 77.5 becomes 77 for both partners.
    EXPECT_EQ(challenge.events[0].finalScore[0], 77);
    EXPECT_EQ(challenge.events[0].finalScore[1], 77);
    // The better adjusted score of the pair takes the first place.
    EXPECT_EQ(challenge.points[0], 2);
    EXPECT_EQ(challenge.points[1], 3);
    // Participants 2 and 3 tie for third place and both take its 1 point, so nobody ends with 0.
    EXPECT_EQ(challenge.points[2], 1);
    EXPECT_EQ(challenge.points[3], 1);
}

TEST_F(ShowTest, PlacesGivePointsAndEqualScoresShareThem) {
    struct Case {
        int32_t adjusted[4];
        int32_t points[4];
    };
    // The points are 3 less the number of contestants who did strictly better. In the first row
    // each 80 has one ahead and gets 2, and the 50 has three ahead and gets 0. A tie therefore
    // uses up the places it covers.
    const Case cases[] = {
        {{90, 80, 80, 50}, {3, 2, 2, 0}},
        {{50, 80, 80, 90}, {0, 2, 2, 3}},
        {{70, 70, 70, 70}, {3, 3, 3, 3}},
        {{10, 20, 30, 40}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        tStarShow show = SoloShow();
        for (int32_t e = 0; e < 4; ++e) {
            SetFinal(show.challenges[0].events[e], c.adjusted[e]);
        }
        cStarShowMan::FinalizeEventResults(show);
        EXPECT_EQ(Row(show.challenges[0].points), Row(c.points));
    }

    // Equal final scores with different adjusted scores behind them (two
    // co-operative events of two, finals 90, 90, 80, 80): 80 and 79 split
    // the lower tie, 100 and 80 the upper one.
    tStarShow show = SoloShow(kGameTypeDanceCoop);
    tChallenge& challenge = show.challenges[0];
    challenge.eventCount = 2;
    const int32_t pairs[2][2] = {{0, 1}, {2, 3}};
    const int32_t adjusted[2][2] = {{100, 80}, {81, 79}};
    for (int32_t e = 0; e < 2; ++e) {
        // Clears the solo participant and any scores before the pair is entered.
        challenge.events[e] = {};
        challenge.events[e].participantCount = 2;
        for (int32_t k = 0; k < 2; ++k) {
            challenge.events[e].participantIds[k] = pairs[e][k];
            challenge.events[e].adjustedScore[k] = adjusted[e][k];
        }
    }
    cStarShowMan::FinalizeEventResults(show);
    EXPECT_EQ(challenge.events[0].finalScore[0], 90);
    EXPECT_EQ(challenge.events[1].finalScore[0], 80);
    // The final score is compared first and the adjusted score only splits ties: participant 1
    // with adjusted 80 still beats participant 2 with 81, because their finals are 90 and 80.
    const int32_t expected[4] = {3, 2, 1, 0};
    EXPECT_EQ(Row(challenge.points), Row(expected));
}

TEST_F(ShowTest, TotalsAveragesAndRanksRunOverTheChallengesPlayed) {
    // Two challenges; the second is current. Points of the first challenge
    // are kept, the second's are recomputed from its scores.
    tStarShow show = SoloShow();
    show.challengeCount = 2;
    show.challenges[1] = show.challenges[0];
    show.currentChallenge = 1;
    // These points could not come from the scores: with 60 for everyone a recount would give 3
    // each, and the totals would be 6, 4, 5, 3. A recount of an earlier challenge would thus show
    // up in the totals.
    const int32_t firstPoints[4] = {6, 5, 4, 3};
    const int32_t second[4] = {90, 70, 80, 10};  // points 3, 1, 2, 0
    for (int32_t q = 0; q < 4; ++q) {
        show.challenges[0].points[q] = firstPoints[q];
        show.challenges[0].events[q].adjustedScore[0] = 60;
        show.challenges[0].events[q].choreography.level = 2;
        show.challenges[1].events[q].adjustedScore[0] = second[q];
        show.challenges[1].events[q].choreography.level = 3;
    }
    cStarShowMan::FinalizeEventResults(show);
    const tChallenge& current = show.challenges[1];
    // The sums are 6 + 3, 5 + 1, 4 + 2 and 3 + 0.
    const int32_t totals[4] = {9, 6, 6, 3};
    EXPECT_EQ(Row(current.totalPoints), Row(totals));
    // Participant 0: (60 + 90) / 2 = 75, levels (2 + 3) / 2 = 2.5 -> 3.
    EXPECT_EQ(show.contestants[0].stats.averageScore, 75);
    // The half is rounded up here, unlike in the shared score of a co-operative event, where it is
    // dropped.
    EXPECT_EQ(show.contestants[0].stats.averageDifficulty, 3);
    EXPECT_EQ(show.contestants[3].stats.averageScore, 35);
    // 6 and 6: participant 2 averages 70, participant 1 65.
    const int32_t ranks[4] = {0, 2, 1, 3};
    EXPECT_EQ(Row(current.totalRanks), Row(ranks));
}

TEST_F(ShowTest, TokenRanksShareTheBestRankOfEqualTotals) {
    tStarShow show = SoloShow();
    const int32_t totals[4] = {9, 7, 7, 3};
    const int32_t averages[4] = {50, 80, 60, 90};
    for (int32_t q = 0; q < 4; ++q) {
        show.challenges[0].points[q] = totals[q];
        show.challenges[0].events[q].adjustedScore[0] = averages[q];
    }
    // The points come from the scores here: make the scores give the
    // totals' order within one challenge by setting them directly after.
    cStarShowMan::FinalizeEventResults(show);
    // The call has replaced the points: scores of 50, 80, 60 and 90 give 0, 2, 1 and 3, which
    // would put participant 3 first. Totals and ranks must be written after it, or they would be
    // lost.
    for (int32_t q = 0; q < 4; ++q) {
        show.challenges[0].totalPoints[q] = totals[q];
    }
    const int32_t ranks[4] = {0, 1, 2, 3};
    for (int32_t q = 0; q < 4; ++q) {
        show.challenges[0].totalRanks[q] = ranks[q];
    }
    // Participant 2 holds rank 2 but has the same 7 points as participant 1, so it shares rank 1.
    // Participant 3 stays at 3, since sharing a rank does not move anyone below it up.
    const int32_t expected[4] = {0, 1, 1, 3};
    for (int32_t q = 0; q < 4; ++q) {
        EXPECT_EQ(cStarShowMan::GetTokenRankForParticipant(show, q), expected[q]) << q;
    }
}

TEST_F(ShowTest, FullTiesAreRankedInARandomButConsistentOrder) {
    // Four contestants equal in points, average and difficulty: every seed
    // gives a permutation of the four ranks, and different seeds reach
    // more than one order.
    std::vector<std::vector<int32_t>> orders;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // Neighbouring seeds start alike: spread them.
        VKsrand(seed * 0x9E3779B9u);
        tStarShow show = SoloShow();
        for (int32_t q = 0; q < 4; ++q) {
            show.challenges[0].events[q].adjustedScore[0] = 50;
        }
        cStarShowMan::FinalizeEventResults(show);
        std::vector<int32_t> ranks = Row(show.challenges[0].totalRanks);
        std::vector<int32_t> sorted = ranks;
        std::sort(sorted.begin(), sorted.end());
        // Sorting takes the order away, so this check fails only if a rank is missing or given
        // twice.
        EXPECT_EQ(sorted, (std::vector<int32_t>{0, 1, 2, 3}));
        if (std::find(orders.begin(), orders.end(), ranks) == orders.end()) {
            orders.push_back(ranks);
        }
    }
    // A single order from all 20 seeds would mean that something fixed, such as the participant
    // number, breaks the ties.
    EXPECT_GT(orders.size(), 1u);

    // The comparison agrees with itself both ways round.
    cStarShowMan::tPlayerRankEntry a{5, 5, 5, 0, 17};
    cStarShowMan::tPlayerRankEntry b{5, 5, 5, 1, 17};
    // The two entries differ in the fourth field alone. A sort needs a comparison whose sign flips
    // when its arguments are swapped, which a fresh random draw in each call could not promise,
    // and a result of 0 would leave the order open.
    EXPECT_EQ(cStarShowMan::sortPlayerRank(&a, &b), -cStarShowMan::sortPlayerRank(&b, &a));
    EXPECT_NE(cStarShowMan::sortPlayerRank(&a, &b), 0);
}

TEST_F(ShowTest, SavingTheShowMergesScoresAndAwardsTokens) {
    MakeProfile(0, kCharacterKit, 3);
    struct Case {
        int32_t average;  // every event's adjusted score
        int32_t rank;     // the player's total rank
        int32_t tokens;
    };
    // The tokens fit the sum of the three scores times a factor for the rank: 240 gives 480 at
    // rank 0 (times 2) and 360 at rank 1 (times 1.5). At rank 3, 165 is halved to 82.5 and rounded
    // up to 83.
    const Case cases[] = {{80, 0, 480}, {0, 0, 0}, {80, 1, 360}, {55, 3, 83}};
    for (const Case& c : cases) {
        // The profile is global data that outlasts a pass of the loop, so the fields checked below
        // are set back for each case.
        cCommonBE::Data.persist.stats[0].totalTokens = 100;
        cCommonBE::Data.persist.stats[0].spentTokens = 40;
        cCommonBE::Data.persist.stats[0].numStarShowsCompleted = 0;
        cCommonBE::Data.persist.stats[0].rankingCount[c.rank] = 0;
        cCommonBE::Data.persist.scores[0] = tBEScoreData{};
        tStarShow show = SoloShow();
        show.challengeCount = 3;
        show.challenges[1] = show.challenges[0];
        show.challenges[2] = show.challenges[0];
        show.currentChallenge = 2;
        for (tChallenge& challenge : show.challenges) {
            challenge.events[0].adjustedScore[0] = c.average;
            challenge.events[0].choreography.level = 3;
        }
        // The player's rank and distinct totals for everyone.
        for (int32_t q = 0; q < 4; ++q) {
            // Gives the other three the ranks the player leaves free, in order. With the player at
            // rank 1, participants 1, 2 and 3 get 0, 2 and 3; with the player at 3, they get 0, 1
            // and 2. Totals of 20 - rank are then distinct, so no token rank is shared.
            const int32_t rank = q == 0 ? c.rank : (q <= c.rank ? q - 1 : q);
            show.challenges[2].totalRanks[q] = rank;
            show.challenges[2].totalPoints[q] = 20 - rank;
        }
        // FinalizeEventResults is not called first, as it would overwrite the ranks and totals
        // just set.
        cStarShowMan::SaveData(show);
        EXPECT_EQ(show.contestants[0].stats.currentTokens, c.tokens) << c.average << " " << c.rank;
        EXPECT_EQ(cCommonBE::Data.persist.stats[0].totalTokens, 100 + c.tokens);
        // The profile's total keeps counting what was earned, while the contestant's shows what is
        // left to spend: 100 - 40 = 60 before the award.
        EXPECT_EQ(show.contestants[0].stats.totalTokens, 60 + c.tokens);
        EXPECT_EQ(cCommonBE::Data.persist.stats[0].numStarShowsCompleted, 1);
        EXPECT_EQ(cCommonBE::Data.persist.stats[0].rankingCount[c.rank], 1);
        const tBEScoreData& scores = cCommonBE::Data.persist.scores[0];
        // The player takes part only in event 0 of each challenge, so three challenges give three
        // scores, not twelve.
        EXPECT_EQ(scores.numScores, 3);
        EXPECT_EQ(scores.averageScore, c.average);
        EXPECT_EQ(scores.numScoresForEventType[0], 3);
        EXPECT_EQ(scores.numScoresForEventType[1], 0);
        // Computer contestants earn nothing.
        EXPECT_EQ(show.contestants[1].stats.currentTokens, 0);
    }

    // A merge weighs the old average by its count.
    cCommonBE::Data.persist.scores[0] = tBEScoreData{};
    // With three old scores behind it, the 40 counts three times. A plain mean of 40 and 81 would
    // give 60.
    cCommonBE::Data.persist.scores[0].averageScore = 40;
    cCommonBE::Data.persist.scores[0].numScores = 3;
    tStarShow show = SoloShow();
    show.challengeCount = 1;
    show.challenges[0].events[0].adjustedScore[0] = 81;
    cStarShowMan::SaveData(show);
    EXPECT_EQ(cCommonBE::Data.persist.scores[0].numScores, 4);
    EXPECT_EQ(cCommonBE::Data.persist.scores[0].averageScore, 50);  // (120 + 81) / 4 = 50.25
}

TEST_F(ShowTest, SavingMergesNothingForAHumanWithoutAProfile) {
    tStarShow show = SoloShow();
    // No profile is made in this test, so the human's 90 must neither earn tokens nor count as a
    // completed show.
    show.contestants[0].index = 33;
    show.challenges[0].events[0].adjustedScore[0] = 90;
    cStarShowMan::SaveData(show);
    EXPECT_EQ(show.contestants[0].stats.currentTokens, 0);
    for (const tBEStats& stats : cCommonBE::Data.persist.stats) {
        EXPECT_EQ(stats.numStarShowsCompleted, 0);
    }
}

TEST_F(ShowTest, JudgeCommentKeys) {
    struct Case {
        eCharacter judge;
        tBEGameType type;
        bool specific;
        int32_t variant, number;
        bool female;
        const char* key;
    };
    const Case cases[] = {
        {kCharacterSelma, kGameTypeDance, false, 3, 2, false, "~DESC_JC_SELMA_DANCE_3_2"},
        {kCharacterSelma, kGameTypeDanceCoop, true, 1, 4, true, "~DESC_JC_SELMA_DANCECOOP_S1_4_F"},
        {kCharacterDorian, kGameTypeKaraokeSolo, false, 0, 0, true,
         "~DESC_JC_DORIAN_KARAOKESOLO_0_0_F"},
    };
    for (const Case& c : cases) {
        // The key is built from the arguments alone, so no show is needed. An S stands before the
        // variant of a specific comment, and _F ends the key when the female flag is set.
        EXPECT_EQ(std::string(cStarShowMan::judgeCommentsStringId(c.judge, c.type, c.specific,
                                                                  c.variant, c.number, c.female)
                                  .c_str()),
                  c.key);
    }
}

// The comment the judge gives, with the random draws foretold from a copy
// of the generator.
TEST_F(ShowTest, TheJudgeCommentFollowsTheChallengeTheScoreAndTheCharacters) {
    MakeProfile(0, kCharacterKit, 1);   // female
    MakeProfile(1, kCharacterCody, 1);  // male
    // Only profile 0 has song 7 as its favourite. In solo karaoke that opens a specific comment at
    // 85 but not at 70.
    cCommonBE::Data.persist.stats[0].favoriteSong = 7;
    struct Case {
        const char* name;
        // Also decides the judge: challenge 0 has SELMA, 1 has MARISA and 2 has DORIAN.
        int32_t challenge;
        int32_t type;
        int32_t profile;  // slot-0 human's profile
        int32_t partner;  // slot-1 participant (a computer contestant's character), -1 none
        int32_t finalScore;
        // In co-operative karaoke the gap between these opens the specific comment: 90 - 65 = 25
        // gives variant 0 and 99 - 54 = 45 gives variant 1, but 95 - 60 = 35 gives none.
        int32_t singer0, singer1;  // per-slot scores
        bool specificPossible;
        int32_t specificVariant;
        // Follows the final score, with higher bands for a pair: 70 earns a solo dancer variant 3,
        // while 75 earns a co-operative pair only 2.
        int32_t genericVariant;
        const char* prefix;
        // For a pair, true only if both are female: Kit with Juno gets the _F ending, Kit with
        // Cody does not.
        bool female;
    };
    const Case cases[] = {
        {"solo dance 70", 0, kGameTypeDance, 0, -1, 70, 70, 0, false, 0, 3, "SELMA_DANCE_", true},
        {"solo dance 0", 1, kGameTypeDance, 1, -1, 0, 0, 0, false, 0, 0, "MARISA_DANCE_", false},
        {"solo dance 100", 2, kGameTypeDance, 0, -1, 100, 100, 0, false, 0, 5, "DORIAN_DANCE_",
         true},
        {"favourite 85", 0, kGameTypeKaraokeSolo, 0, -1, 85, 85, 0, true, 1, 4,
         "SELMA_KARAOKESOLO_", true},
        {"favourite 70", 0, kGameTypeKaraokeSolo, 0, -1, 70, 70, 0, false, 0, 3,
         "SELMA_KARAOKESOLO_", true},
        {"not favourite 50", 0, kGameTypeKaraokeSolo, 1, -1, 50, 50, 0, false, 0, 2,
         "SELMA_KARAOKESOLO_", false},
        {"coop female and male cpu", 0, kGameTypeDanceCoop, 0, kCharacterCody, 65, 65, 65, false, 0,
         2, "SELMA_DANCECOOP_", false},
        {"coop female and female cpu", 0, kGameTypeDanceCoop, 0, kCharacterJuno, 95, 95, 95, false,
         0, 4, "SELMA_DANCECOOP_", true},
        {"coop karaoke apart by 25", 0, kGameTypeKaraokeCoop, 0, kCharacterJuno, 75, 90, 65, true,
         0, 2, "SELMA_KARAOKECOOP_", true},
        {"coop karaoke apart by 45", 0, kGameTypeKaraokeCoop, 0, kCharacterJuno, 75, 99, 54, true,
         1, 2, "SELMA_KARAOKECOOP_", true},
        {"coop karaoke apart by 35", 0, kGameTypeKaraokeCoop, 0, kCharacterJuno, 75, 95, 60, false,
         0, 2, "SELMA_KARAOKECOOP_", true},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            tStarShow show = SoloShow(c.type);
            show.challengeCount = 3;
            show.currentChallenge = c.challenge;
            show.challenges[c.challenge] = show.challenges[0];
            tChallenge& challenge = show.challenges[c.challenge];
            challenge.gameType = c.type;
            challenge.eventCount = 4;
            challenge.currentEvent = 0;
            tChallengeEvent& event = challenge.events[0];
            event.songId = 7;
            show.contestants[0].index = c.profile;
            if (c.partner >= 0) {
                // The partner is a computer contestant, so its index is set to the character
                // itself and needs no profile.
                show.contestants[1].index = c.partner;
                event.participantCount = 2;
                event.participantIds[1] = 1;
            }
            event.finalScore[0] = c.finalScore;
            event.finalScore[1] = c.finalScore;
            event.score[0] = c.singer0;
            event.score[1] = c.singer1;
            // judgeComments takes no arguments and reads the show from cGameBE, so the show has to
            // be complete before it is stored.
            cGameBE::setStarShow(show);

            VKsrand(seed);
            // The copy advances on its own. Drawing from it leaves the real generator at the seed,
            // ready for judgeComments to make the same draws.
            cRandom foretold = VKrandom;
            // The order of draws matters. The && skips the coin toss when no specific comment is
            // possible, and the number is then the first draw instead of the second. An extra or
            // missing draw in judgeComments would shift the number.
            const bool specific = c.specificPossible && (foretold.random() & 1u) != 0;
            // The number runs from 0 to 4.
            const int32_t number = static_cast<int32_t>(foretold.random() % 5u);
            const std::string expected =
                std::string("~DESC_JC_") + c.prefix + (specific ? "S" : "") +
                std::to_string(specific ? c.specificVariant : c.genericVariant) + "_" +
                std::to_string(number) + (c.female ? "_F" : "");
            EXPECT_EQ(std::string(cStarShowMan::judgeComments().c_str()), expected) << c.name;
        }
    }
}

TEST_F(ShowTest, TheCoopDanceCommentReadsTheSequencesOfTheLastSong) {
    MakeProfile(0, kCharacterKit, 1);
    struct Case {
        int32_t perfect0, completed0, perfect1, completed1, finalScore;
        bool specificPossible;
        int32_t specificVariant, genericVariant;
    };
    // The ratio noted beside the first two rows is the second player's, the lower of the pair. The
    // fourth row repeats the first with a final score of 70 to show the limit, and the last has a
    // high score but only 3 and 2 completed sequences.
    const Case cases[] = {
        {1, 8, 0, 8, 80, true, 0, 3},   // ratio 0 / 8
        {8, 8, 7, 8, 80, true, 1, 3},   // 7 / 8
        {4, 8, 4, 8, 80, false, 0, 3},  // a half: generic
        {1, 8, 0, 8, 70, false, 0, 2},  // not above 70: generic
        {0, 3, 0, 2, 90, false, 0, 4},  // too few sequences
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 6; ++seed) {
            tStarShow show = SoloShow(kGameTypeDanceCoop);
            tChallengeEvent& event = show.challenges[0].events[0];
            event.participantCount = 2;
            event.participantIds[1] = 1;
            show.contestants[1].index = kCharacterCody;
            event.finalScore[0] = c.finalScore;
            event.finalScore[1] = c.finalScore;
            cGameBE::setStarShow(show);
            // The sequence counts come from these results and not from the show, so both must be
            // in place before the comment is asked for. The first field is the place in the event.
            cGameBE::Data.results[0] = {0, c.perfect0, c.completed0, 0};
            cGameBE::Data.results[1] = {1, c.perfect1, c.completed1, 0};
            VKsrand(seed);
            cRandom foretold = VKrandom;
            const bool specific = c.specificPossible && (foretold.random() & 1u) != 0;
            const int32_t number = static_cast<int32_t>(foretold.random() % 5u);
            // The expected key has no _F, because the partner Cody is male, and the judge is
            // SELMA, because challenge 0 is current.
            const std::string expected =
                std::string("~DESC_JC_SELMA_DANCECOOP_") + (specific ? "S" : "") +
                std::to_string(specific ? c.specificVariant : c.genericVariant) + "_" +
                std::to_string(number);
            EXPECT_EQ(std::string(cStarShowMan::judgeComments().c_str()), expected);
        }
    }
}

}  // namespace
