// Setting a show up: contestants, pairings and remotes, walking the
// challenges, launching one, the outro's line-up, and giving up or starting
// again; with records a front-end script could set badly.

#include <set>
#include <utility>
#include <vector>

#include "core/hash/Random.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/show/cStarShowMan.h"
#include "gameflow/show/show_mode_binding.h"
#include "show_fixture.h"

namespace {

// Tests that draw at random run seeds 1 to 40, calling VKsrand before each show is built, so a
// rule is checked over many draws and a failure can be repeated from its seed. The four-player
// test also needs enough seeds to meet certain pairs, so a lower count can make it fail.
constexpr int32_t kSeeds = 40;

// Every participant appears in exactly one event slot of every challenge.
void ExpectEachParticipantOnce(const tChallenge& challenge) {
    // A multiset keeps repeats: ids 0, 0, 1, 2, 3 would look complete in a plain set but differ
    // here. Only the first participantCount ids of an event are read, so the check serves events
    // of one participant and of two alike.
    std::multiset<int32_t> seen;
    for (int32_t e = 0; e < challenge.eventCount; ++e) {
        for (int32_t k = 0; k < challenge.events[e].participantCount; ++k) {
            seen.insert(challenge.events[e].participantIds[k]);
        }
    }
    EXPECT_EQ(seen, (std::multiset<int32_t>{0, 1, 2, 3}));
}

// The lists are compared as vectors, so the order of the types matters as well as their presence.
// By these rows, type 5 drops out when three or four players share one remote, and type 6 is
// offered only to two or four players.
TEST_F(ShowTest, PossibleEventTypesFollowPlayersAndRemotes) {
    struct Case {
        int32_t players, remotes;
        std::vector<int32_t> types;
    };
    const Case cases[] = {
        {1, 1, {1, 5, 2}}, {1, 2, {1, 5, 2}}, {2, 1, {1, 5, 2, 6}}, {2, 2, {1, 5, 2, 6}},
        {3, 1, {1, 2}},    {3, 2, {1, 5, 2}}, {4, 1, {1, 2, 6}},    {4, 2, {1, 5, 2, 6}},
    };
    for (const Case& c : cases) {
        // Four entries are just enough for the longest rows, {1, 5, 2, 6}. Only the first `count`
        // of them are compared, so the zeros left behind a shorter answer play no part.
        tBEGameType table[4] = {};
        const int32_t count =
            cStarShowMan::GeneratePossibleEventsTable(table, c.players, c.remotes);
        EXPECT_EQ(std::vector<int32_t>(table, table + count), c.types)
            << c.players << " players, " << c.remotes << " remotes";
    }
}

TEST_F(ShowTest, TheModeManagersAnswerTheShowsTablesForTheNatives) {
    cShowModeBinding binding;
    int32_t table[4] = {};
    // Four players on one remote, asked through the binding: the answer has to be the same as the
    // {4, 1} row of the test above.
    const int32_t count = binding.AllowedGameTypes(table, 4, 1);
    EXPECT_EQ(std::vector<int32_t>(table, table + count), (std::vector<int32_t>{1, 2, 6}));

    // A computer contestant's levels: the table's row for its character
    // and the average of the humans' best levels.
    auto levels = [&binding](const tStarShow& show, int32_t participant) {
        // One level per style, in the order setLevels takes them: pop, hip hop, teck.
        std::vector<int32_t> out;
        for (int32_t style = 0; style < kBEDanceStyleCount; ++style) {
            out.push_back(binding.CpuStyleLevel(show, show.contestants[participant], style));
        }
        return out;
    };
    // Writes straight into the persistent statistics of a profile slot. A human contestant's index
    // names that slot, so these levels feed the average without a profile being made, and they
    // stay until the next call for the same slot.
    auto setLevels = [](int32_t slot, int32_t pop, int32_t hipHop, int32_t teck) {
        ePlayerSkillLevel* style = cCommonBE::Data.persist.stats[slot].styleLevel;
        style[0] = static_cast<ePlayerSkillLevel>(pop);
        style[1] = static_cast<ePlayerSkillLevel>(hipHop);
        style[2] = static_cast<ePlayerSkillLevel>(teck);
    };
    tStarShow show = MakeShow(1, 1, {kGameTypeDance});
    // Slot 5's best level is 3, and with one player that is the average. Characters 0 and 2 then
    // read their own rows for 3, while index 9 lies outside the roster and gets level 1 in each
    // style.
    setLevels(5, 1, 3, 2);
    show.numPlayers = 1;
    show.contestants[0] = {true, 5, {}};
    show.contestants[1] = {false, 0, {}};
    show.contestants[2] = {false, 2, {}};
    show.contestants[3] = {false, 9, {}};
    EXPECT_EQ(levels(show, 1), (std::vector<int32_t>{2, 3, 2}));
    EXPECT_EQ(levels(show, 2), (std::vector<int32_t>{3, 2, 2}));
    EXPECT_EQ(levels(show, 3), (std::vector<int32_t>{1, 1, 1})) << "no such roster character";
    EXPECT_EQ(binding.CpuStyleLevel(show, show.contestants[1], 3), 1) << "no such style";

    // Two humans average (5 + 2) / 2 = 3 by integer division.
    setLevels(6, 2, 2, 1);
    // Slot 5 now has best level 5 and slot 6 best level 2, which gives the 3 worked out above.
    // Contestant 2 becomes character 4, so the row expected next is that character's for 3.
    setLevels(5, 5, 3, 2);
    show.numPlayers = 2;
    show.contestants[1] = {true, 6, {}};
    show.contestants[2] = {false, 4, {}};
    EXPECT_EQ(levels(show, 2), (std::vector<int32_t>{2, 2, 3}));

    // Contestant 0 still points at slot 5, so counting one player gives 5. Character 0 had {2, 3,
    // 2} at average 3, so {3, 5, 4} also shows that slot 6 no longer takes part, though contestant
    // 1 is still marked human.
    show.numPlayers = 0;
    show.contestants[2] = {false, 0, {}};
    EXPECT_EQ(levels(show, 2), (std::vector<int32_t>{3, 5, 4}))
        << "no players counts as one (profile 5, best level 5)";
}

// Follows one show through the order the calls need: GenerateEvents fills the contestants and
// pairs, GoToNextChallenge picks the event to play, and LaunchNextChallenge builds the sequence
// and scores the event that nobody plays.
TEST_F(ShowTest, OnePlayerOneRemoteCoopDancePairsTheHumanWithACpuAndSimulatesTheOther) {
    MakeProfile(0, kCharacterPetra, 2);
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        VKsrand(seed);
        tStarShow show = MakeShow(1, 1, {kGameTypeDanceCoop});
        cStarShowMan::GenerateEvents(show);
        ASSERT_TRUE(cStarShowMan::mIsReady);
        // -1 stands before the first challenge, so the first GoToNextChallenge lands on challenge
        // 0.
        EXPECT_EQ(show.currentChallenge, -1);
        EXPECT_EQ(show.contestantCount, 4);
        const tChallenge& challenge = show.challenges[0];
        ASSERT_EQ(challenge.eventCount, 2);
        ExpectEachParticipantOnce(challenge);

        // The computer contestants: three different roster characters,
        // none of them the player's own base.
        std::set<int32_t> cpus;
        // Contestant 0 is the human, so the computer contestants are 1 to 3. Their index is a
        // roster character from 0 to 5, not a profile slot, and the set of three proves that no
        // character was drawn twice.
        for (int32_t q = 1; q < 4; ++q) {
            EXPECT_FALSE(show.contestants[q].human);
            EXPECT_GE(show.contestants[q].index, 0);
            EXPECT_LT(show.contestants[q].index, 6);
            EXPECT_NE(show.contestants[q].index, kCharacterPetra);
            cpus.insert(show.contestants[q].index);
        }
        EXPECT_EQ(cpus.size(), 3u) << "seed " << seed;

        int32_t humanEvent = -1;
        for (int32_t e = 0; e < 2; ++e) {
            const tChallengeEvent& event = challenge.events[e];
            // The draw decides which of the two events gets the human, so both are searched.
            // Wherever it is, the human must have slot 0 and remote 0; -1 marks a participant
            // without a remote.
            if (event.participantIds[0] == 0 || event.participantIds[1] == 0) {
                humanEvent = e;
                EXPECT_EQ(event.participantIds[0], 0) << "the human takes slot 0";
                EXPECT_EQ(event.controllerIds[0], 0);
                EXPECT_EQ(event.controllerIds[1], -1);
            } else {
                EXPECT_EQ(event.controllerIds[0], -1);
                EXPECT_EQ(event.controllerIds[1], -1);
            }
        }
        // The index 1 - humanEvent below relies on this: with -1 it would be 2, past the two
        // events.
        ASSERT_NE(humanEvent, -1);

        ASSERT_TRUE(cStarShowMan::GoToNextChallenge(show));
        EXPECT_EQ(show.challenges[0].currentEvent, humanEvent);
        cStarShowMan::LaunchNextChallenge(show);
        cGameFlowMan* flow = cGameFlowMan::get();
        ASSERT_NE(flow->m_sequence, nullptr);
        ASSERT_EQ(flow->m_sequence->m_eventCount, 1) << "only the human's event is played";
        auto* dance = dynamic_cast<cDanceEvent*>(flow->m_sequence->m_events[0]);
        ASSERT_NE(dance, nullptr);
        EXPECT_EQ(dance->m_riders[0].brainType, kBrainLocalDancer);
        EXPECT_EQ(dance->m_riders[1].brainType, kBrainCPU);
        EXPECT_EQ(dance->m_controllers[0], 0);
        EXPECT_EQ(std::string(dance->getIntroOverlay().c_str()),
                  "screens/B06_ChallengeSetup/B06_ChallengeSetup");
        EXPECT_EQ(std::string(dance->getOutroOverlay().c_str()),
                  "screens/B07_JudgesComments/B07_JudgesComments");
        // With two events, 1 - humanEvent is the other one: 0 gives 1 and 1 gives 0.
        const tChallengeEvent& simulated = show.challenges[0].events[1 - humanEvent];
        for (int32_t k = 0; k < 2; ++k) {
            EXPECT_GT(simulated.score[k], 0);
            EXPECT_LE(simulated.score[k], 100);
            // Nothing modifies a simulated score, so a drawn 60, say, must appear as 60 in all
            // three fields, with a modifier of 0.
            EXPECT_EQ(simulated.adjustedScore[k], simulated.score[k]);
            EXPECT_EQ(simulated.finalScore[k], simulated.score[k]);
            EXPECT_EQ(simulated.modifierScore[k], 0);
        }
        EXPECT_GE(simulated.choreography.level, 1);
        // Drops this seed's sequence, so the null check in the next round can only pass on a
        // sequence launched there.
        flow->setSequence(nullptr);
    }
}

TEST_F(ShowTest, TwoPlayersTwoRemotesCoopKaraokeShareOneEventOnBothRemotes) {
    MakeProfile(0, kCharacterKit, 1);
    MakeProfile(1, kCharacterCody, 1);
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        VKsrand(seed);
        tStarShow show = MakeShow(2, 2, {kGameTypeKaraokeCoop});
        cStarShowMan::GenerateEvents(show);
        const tChallenge& challenge = show.challenges[0];
        ASSERT_EQ(challenge.eventCount, 2);
        ExpectEachParticipantOnce(challenge);
        bool together = false;
        for (int32_t e = 0; e < 2; ++e) {
            const tChallengeEvent& event = challenge.events[e];
            // Sets make the comparison independent of slot order: 0-1 and 1-0 are the same pair.
            // For the remotes a set also catches sharing, since remote 0 given twice would leave a
            // single element.
            const std::set<int32_t> pair{event.participantIds[0], event.participantIds[1]};
            if (pair == std::set<int32_t>{0, 1}) {
                together = true;
                const std::set<int32_t> remotes{event.controllerIds[0], event.controllerIds[1]};
                EXPECT_EQ(remotes, (std::set<int32_t>{0, 1}));
            }
        }
        // Without this the test would pass even if the two humans were never paired, because the
        // remotes are checked only when they are.
        EXPECT_TRUE(together) << "seed " << seed;
    }
}

TEST_F(ShowTest, FourPlayersTwoRemotesCoopDanceGiveEachPairBothRemotes) {
    for (int32_t slot = 0; slot < 4; ++slot) {
        MakeProfile(slot, static_cast<eCharacter>(slot), 1);
    }
    // The remotes of each pair, in slot order.
    const std::pair<std::pair<int32_t, int32_t>, std::pair<int32_t, int32_t>> expected[] = {
        {{0, 1}, {0, 1}}, {{1, 0}, {1, 0}}, {{0, 2}, {0, 1}}, {{2, 0}, {1, 0}},
        {{0, 3}, {0, 1}}, {{3, 0}, {1, 0}}, {{1, 2}, {1, 0}}, {{2, 1}, {0, 1}},
        {{1, 3}, {1, 0}}, {{3, 1}, {0, 1}}, {{2, 3}, {0, 1}}, {{3, 2}, {1, 0}},
    };
    std::set<std::pair<int32_t, int32_t>> met;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        VKsrand(seed);
        tStarShow show = MakeShow(4, 2, {kGameTypeDanceCoop});
        cStarShowMan::GenerateEvents(show);
        for (int32_t e = 0; e < show.challenges[0].eventCount; ++e) {
            const tChallengeEvent& event = show.challenges[0].events[e];
            const std::pair<int32_t, int32_t> pair{event.participantIds[0],
                                                   event.participantIds[1]};
            met.insert(pair);
            for (const auto& row : expected) {
                if (row.first == pair) {
                    EXPECT_EQ(event.controllerIds[0], row.second.first)
                        << pair.first << "-" << pair.second;
                    EXPECT_EQ(event.controllerIds[1], row.second.second)
                        << pair.first << "-" << pair.second;
                }
            }
        }
    }
    // A pair is checked only if some seed draws it, so these two lines keep the table test from
    // passing without having met 0-2 or 1-3. Either slot order counts.
    EXPECT_TRUE(met.count({0, 2}) + met.count({2, 0}) > 0) << "the seeds reach pair 0-2";
    EXPECT_TRUE(met.count({1, 3}) + met.count({3, 1}) > 0) << "the seeds reach pair 1-3";
}

// Only the placement is asserted: whatever events are made, nobody may be left out or placed
// twice. Who holds which remote is not checked here.
TEST_F(ShowTest, TypesTheShowWouldNotOfferStillPlaceEveryone) {
    // Co-operative karaoke with three players, co-operative dance with three
    // or four players on one remote: the table runs out of the allowed kind.
    struct Case {
        int32_t players, remotes, type;
    };
    const Case cases[] = {{3, 2, kGameTypeKaraokeCoop},
                          {1, 1, kGameTypeKaraokeCoop},
                          {3, 1, kGameTypeDanceCoop},
                          {4, 1, kGameTypeDanceCoop}};
    for (int32_t slot = 0; slot < 4; ++slot) {
        MakeProfile(slot, static_cast<eCharacter>(slot), 1);
    }
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
            VKsrand(seed);
            tStarShow show = MakeShow(c.players, c.remotes, {c.type});
            cStarShowMan::GenerateEvents(show);
            ExpectEachParticipantOnce(show.challenges[0]);
        }
    }
}

TEST_F(ShowTest, SoloTypesWithFourPlayersOnTwoRemotes) {
    for (int32_t slot = 0; slot < 4; ++slot) {
        MakeProfile(slot, static_cast<eCharacter>(slot), 1);
    }
    tStarShow show = MakeShow(4, 2, {kGameTypeDance});
    cStarShowMan::GenerateEvents(show);
    // Indexed by participant, not by event, because the draw decides who stands in which event.
    // Participant 0 has remote 0 and the other three share remote 1.
    const int32_t remoteOf[4] = {0, 1, 1, 1};
    for (int32_t e = 0; e < 4; ++e) {
        const tChallengeEvent& event = show.challenges[0].events[e];
        ASSERT_EQ(event.participantCount, 1);
        EXPECT_EQ(event.controllerIds[0], remoteOf[event.participantIds[0]]);
    }
}

TEST_F(ShowTest, WalkingTheChallengesVisitsOnlyEventsWithAHuman) {
    MakeProfile(0, kCharacterJuno, 1);
    tStarShow show = MakeShow(1, 1, {kGameTypeDance, kGameTypeKaraokeSolo, kGameTypeDance});
    cStarShowMan::GenerateEvents(show);
    for (int32_t c = 0; c < 3; ++c) {
        ASSERT_TRUE(cStarShowMan::GoToNextChallenge(show));
        EXPECT_EQ(show.currentChallenge, c);
        const tChallenge& challenge = show.challenges[c];
        ASSERT_GE(challenge.currentEvent, 0);
        // Participant 0 is the only human, so the walk must stop at that participant's event
        // wherever the draw put it.
        EXPECT_EQ(challenge.events[challenge.currentEvent].participantIds[0], 0);
        EXPECT_FALSE(cStarShowMan::GoToNextEvent(show)) << "one player has one event";
    }
    // A step past the last challenge must fail without moving: currentChallenge stays at 2, the
    // last of the three.
    const tStarShow before = show;
    EXPECT_FALSE(cStarShowMan::GoToNextChallenge(show));
    EXPECT_EQ(show.currentChallenge, before.currentChallenge);
}

TEST_F(ShowTest, TheOutroPutsTheWinnerFirstAndEqualRanksHigherParticipantFirst) {
    tStarShow show = MakeShow(1, 1, {kGameTypeDance, kGameTypeDance});
    struct Case {
        int32_t ranks[4];
        int32_t lineUp[4];
    };
    // Rank 0 is the best, and a line-up lists participants from first place to last. In the third
    // row participants 2 and 3 tie at 0 and 0 and 1 tie at 2; the higher number goes first in each
    // tie, which gives 3, 2, 1, 0.
    const Case cases[] = {
        {{3, 0, 2, 1}, {1, 3, 2, 0}},  // a computer contestant won
        {{0, 1, 1, 3}, {0, 2, 1, 3}},
        {{2, 2, 0, 0}, {3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        for (int32_t q = 0; q < 4; ++q) {
            // Only the last challenge's totals may decide. If the ranks 3, 2, 1, 0 written into
            // challenge 0 were read instead, the line-up would be 3, 2, 1, 0, which the first two
            // rows would reject.
            show.challenges[1].totalRanks[q] = c.ranks[q];
            show.challenges[0].totalRanks[q] = 3 - q;  // an earlier challenge does not count
        }
        int32_t lineUp[4];
        cStarShowMan::OutroLineUp(show, lineUp);
        EXPECT_EQ(std::vector<int32_t>(lineUp, lineUp + 4),
                  std::vector<int32_t>(c.lineUp, c.lineUp + 4));
    }
}

TEST_F(ShowTest, KillKeepsTheShowAndRestartKeepsOnlyTheHumans) {
    MakeProfile(0, kCharacterKit, 1);
    MakeProfile(1, kCharacterOren, 1);
    tStarShow show = MakeShow(2, 1, {kGameTypeDance, kGameTypeDance});
    cStarShowMan::GenerateEvents(show);
    // A mark on the second human, to show after the restart that the contestant's statistics were
    // carried over and not just the index.
    show.contestants[1].stats.totalTokens = 77;
    // KillStarShow and RestartStarShow take no show and work on the stored one, so the local
    // record has to be stored first and the results read back through getStarShow.
    cGameBE::setStarShow(show);

    // Leaving clears the flag the front end's screens read as "IsPauseMenu";
    // the overlay's background flag is the overlay's own and stays.
    cScreensBE::Data.pauseMenu = true;
    cScreensBE::Data.requiresBackground = true;
    cStarShowMan::KillStarShow();
    EXPECT_EQ(cFeBE::Data.currentFlow, kFEFlowMain);
    EXPECT_EQ(cScreensBE::Data.initialScreen, 12);
    EXPECT_FALSE(cScreensBE::Data.pauseMenu);
    EXPECT_TRUE(cScreensBE::Data.requiresBackground);
    tStarShow kept = cGameBE::getStarShow();
    EXPECT_EQ(kept.challengeCount, 2);
    EXPECT_EQ(kept.contestantCount, 4);
    EXPECT_TRUE(cStarShowMan::mIsReady);

    // KillStarShow has just cleared this flag; it is set again so that the check after the restart
    // proves that RestartStarShow clears it too.
    cScreensBE::Data.pauseMenu = true;
    cStarShowMan::RestartStarShow();
    EXPECT_EQ(cScreensBE::Data.initialScreen, 14);
    EXPECT_FALSE(cScreensBE::Data.pauseMenu);
    EXPECT_TRUE(cScreensBE::Data.requiresBackground);
    const tStarShow again = cGameBE::getStarShow();
    EXPECT_EQ(again.numPlayers, 2);
    EXPECT_EQ(again.numRemotes, 1);
    // Four contestants become two: the computer ones go, and slot 2 is back to a non-human with
    // index 0. The challenges go as well, while the numbers of players and remotes stay for the
    // next set-up.
    EXPECT_EQ(again.contestantCount, 2);
    EXPECT_EQ(again.challengeCount, 0);
    EXPECT_TRUE(again.contestants[0].human);
    EXPECT_EQ(again.contestants[1].index, 1);
    EXPECT_EQ(again.contestants[1].stats.totalTokens, 77);
    EXPECT_FALSE(again.contestants[2].human);
    EXPECT_EQ(again.contestants[2].index, 0);

    // Clearing goes further than the two calls above: the ready flag falls and even the number of
    // players returns to 0.
    cStarShowMan::ClearStarShow();
    EXPECT_FALSE(cStarShowMan::mIsReady);
    EXPECT_EQ(cGameBE::getStarShow().numPlayers, 0);
}

TEST_F(ShowTest, ScriptSetRecordsOutsideTheTablesDoNothingHarmful) {
    MakeProfile(0, kCharacterKit, 1);
    // A human whose profile slot is outside the twenty, and one whose slot
    // holds no custom character: neither marks a roster character.
    tStarShow show = MakeShow(2, 1, {kGameTypeDance});
    show.contestants[0].index = 45;
    show.contestants[1].index = 7;
    show.challengeCount = 9;
    cStarShowMan::GenerateEvents(show);
    // Despite the bad slots and the challenge count of 9, the two places after the humans are
    // still filled with computer contestants.
    EXPECT_EQ(show.contestantCount, 4);
    for (int32_t q = 2; q < 4; ++q) {
        EXPECT_FALSE(show.contestants[q].human);
    }

    // Counts beyond their arrays are cut to them.
    tStarShow wild = MakeShow(1, 1, {kGameTypeDance});
    wild.numPlayers = 12;
    wild.challenges[0].eventCount = 40;
    wild.challenges[0].events[0].participantCount = 9;
    wild.challenges[0].events[0].participantIds[0] = 17;
    wild.challenges[0].events[0].participantIds[1] = -3;
    // The current challenge is a real one here and the walk stands before event 0, so the
    // oversized counts and the ids 17 and -3 lie ahead of it. The second call instead makes the
    // current challenge itself invalid, 5 in a show of one.
    wild.currentChallenge = 0;
    wild.challenges[0].currentEvent = -1;
    EXPECT_FALSE(cStarShowMan::GoToNextEvent(wild));
    wild.currentChallenge = 5;
    EXPECT_FALSE(cStarShowMan::GoToNextEvent(wild));
    cStarShowMan::LaunchNextChallenge(wild);
    // Launching from an invalid current challenge must leave the game flow without a sequence.
    EXPECT_EQ(cGameFlowMan::get()->m_sequence, nullptr);
}

TEST_F(ShowTest, AnImposedSongWithoutAPrebuiltChoreographyIsDancedImprovised) {
    MakeProfile(0, kCharacterKit, 1);
    tStarShow show = MakeShow(1, 1, {kGameTypeDance});
    show.challenges[0].choreographyMode = 2;
    // The song is set on all the events, before GenerateEvents, because only the draw settles
    // which of them the human will dance.
    for (tChallengeEvent& event : show.challenges[0].events) {
        event.songId = 30;
    }
    cStarShowMan::GenerateEvents(show);
    ASSERT_TRUE(cStarShowMan::GoToNextChallenge(show));
    // Read after GoToNextChallenge, which sets currentEvent. It refers to the show's own record,
    // so the launched event is compared below with what the show holds, not with a copy.
    const tChallengeEvent& record = show.challenges[0].events[show.challenges[0].currentEvent];
    EXPECT_FALSE(record.choreography.prebuilt);
    cStarShowMan::LaunchNextChallenge(show);
    cGameFlowMan* flow = cGameFlowMan::get();
    ASSERT_NE(flow->m_sequence, nullptr);
    ASSERT_EQ(flow->m_sequence->m_eventCount, 1);
    const iGameEvent* event = flow->m_sequence->m_events[0];
    EXPECT_EQ(event->m_choreographyMode, kChoreographyImprovised);
    EXPECT_EQ(event->m_songId, record.songId);
}

}  // namespace
