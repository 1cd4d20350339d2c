// The sabotage manager: roll probabilities, immunity, the window rules
// against the chart, the announcement and the events that never announce.

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/hash/console_rand.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cEditionEvent.h"
#include "gameflow/score/cSabotageManager.h"
#include "karaoke_fixture.h"

namespace {

using karaoketest::KaraokeTest;

// A chart of tubes (start and end in seconds).
support::ChartFixture Tubes(std::initializer_list<std::pair<float, float>> tubes) {
    // Times are given in seconds and stored in milliseconds. The singer is left at its default,
    // since the sabotage rules tested here look only at where notes start and end.
    support::ChartFixture chart;
    for (const auto& [start, end] : tubes) {
        chart.vertices.push_back({1000.0f * start, 1, 64});
        chart.vertices.push_back({1000.0f * end, 0, 64});
    }
    return chart;
}

class SabotageTest : public KaraokeTest {
protected:
    // A show karaoke event of two contestants with its sabotages on.
    cKaraokeEvent* ShowKaraoke() {
        // Two contestants in a coop event with the sabotages switched on by hand. A newly made
        // event has them off, as the free karaoke case further down relies on.
        cKaraokeEvent* event = MakeCurrentEvent(kGameTypeKaraokeCoop, 2);
        event->m_sabotageManager.m_bEnabled = true;
        return event;
    }
    // The manager's updates from `from` to `to` seconds of song time, one a
    // frame; answers the sabotages announced.
    std::vector<SabotageMsg> Play(cSabotageManager& manager, float from, float to) {
        std::vector<SabotageMsg> announced;
        // Posted also moves the bus on, so reading it after each update gives the manager one bus
        // frame per call and catches each announcement in the only frame it can be read.
        for (float t = from; t <= to; t += 1.0f / 60.0f) {
            mLinks.songSeconds = t;
            manager.update();
            for (const SabotageMsg& m : Posted<SabotageMsg>()) {
                announced.push_back(m);
            }
        }
        return announced;
    }
};

// The probability is 0.1 plus 0.1 for each level: level 2 gives 0.3, level 4 gives 0.5 and level 9
// is certain. Ranks 2 and 9 give the same result at level 2, and immunity brings any level to 0.
TEST(SabotageProbability, BaseProbabilityByLevelAndImmunity) {
    const struct {
        int32_t rank;
        int32_t level;
        bool immune;
        float expected;
    } cases[] = {{1, 0, false, 0.1f}, {2, 2, false, 0.3f}, {9, 2, false, 0.3f},
                 {2, 4, false, 0.5f}, {2, 4, true, 0.0f},  {2, 9, false, 1.0f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(cSabotageManager::getBaseSabotageProbability(c.rank, c.level, c.immune),
                        c.expected)
            << c.rank << " " << c.level << " " << c.immune;
    }
}

// Each sabotage a singer has suffered takes 0.05 off that singer's roll. From the default 0.5, one
// leaves 0.45 and ten leave nothing.
TEST_F(SabotageTest, EachSabotageLowersTheRollsOfBothPlayers) {
    Run([&] {
        cKaraokeEvent* event = ShowKaraoke();
        cSabotageManager& manager = event->m_sabotageManager;
        EXPECT_FLOAT_EQ(manager.rollProbability(0), 0.5f) << "default statistics: level 4";
        EXPECT_FLOAT_EQ(manager.rollProbability(1), 0.5f);
        manager.doSabotage(cSabotageManager::kBothSingers, kSabotageEcho, 20.0f, 9.0f, -1);
        EXPECT_FLOAT_EQ(manager.rollProbability(0), 0.45f);
        EXPECT_FLOAT_EQ(manager.rollProbability(1), 0.45f);
        for (int i = 1; i < 10; ++i) {
            manager.doSabotage(cSabotageManager::kBothSingers, kSabotageEcho, 20.0f, 9.0f, -1);
        }
        // Less-or-equal allows for rounding, which can leave ten steps of 0.05 slightly below 0.
        EXPECT_LE(manager.rollProbability(0), 0.0f);
        EXPECT_LE(manager.rollProbability(1), 0.0f);
        // One singer's sabotage counts only against that singer.
        manager.doSabotage(0, kSabotageLyrics, 20.0f, 9.0f, -1);
        EXPECT_EQ(manager.m_sabotagesOnPlayer1, 11);
        EXPECT_EQ(manager.m_sabotagesOnPlayer2, 10);

        // After ten no roll can succeed, whatever the draws.
        crt::srand(3);
        // Throws away the announcements made by the direct doSabotage calls, so the final check
        // sees only what the rolls produce.
        Posted<SabotageMsg>();
        for (int roll = 0; roll < 200; ++roll) {
            manager.rollSabotage();
        }
        EXPECT_TRUE(Posted<SabotageMsg>().empty());
    });
}

TEST_F(SabotageTest, ARollSucceedsWhenTheDrawIsBelowTheProbability) {
    Run([&] {
        // Seeded: each roll's draws are replayed to know what must happen.
        cKaraokeEvent* event = MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        cSabotageManager& manager = event->m_sabotageManager;
        int successes = 0;
        int failures = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            // A success counts against the singer and would lower the next roll to 0.45, so the
            // count is cleared to keep each seed at 0.5.
            manager.m_sabotagesOnPlayer1 = 0;
            crt::srand(seed);
            // The first draw decides the roll and the second picks the kind. A draw of 16383 is
            // 0.49998 of 32767 and succeeds, while 16384 is 0.50002 and fails.
            const int32_t draw = crt::rand();
            const int32_t kindDraw = crt::rand();
            const bool expected = static_cast<double>(draw) / 32767.0 < 0.5;
            // Seeding again makes the manager see the two draws just taken, so it must not draw
            // anything else before them.
            crt::srand(seed);
            Posted<SabotageMsg>();
            manager.rollSabotage();
            const auto announced = Posted<SabotageMsg>();
            ASSERT_EQ(announced.size(), expected ? 1u : 0u) << seed;
            if (expected) {
                ++successes;
                // The remainder gives one of six kinds, numbered 6 to 11: a draw of 13 leaves 1
                // and announces kind 7.
                EXPECT_EQ(announced[0].mKind, kindDraw % 6 + 6) << seed;
            } else {
                ++failures;
            }
        }
        // Both outcomes must turn up among the 40 seeds, or one side of the rule would go
        // untested.
        EXPECT_GT(successes, 0);
        EXPECT_GT(failures, 0);
    });
}

TEST_F(SabotageTest, AnImmuneContestantNeverTriggersButTheOtherSabotagesBoth) {
    Run([&] {
        cKaraokeEvent* event = ShowKaraoke();
        cSabotageManager& manager = event->m_sabotageManager;
        // Level 9 would succeed on every draw without the immunity.
        manager.setContestantStats(0, 1, 9, true);
        // Level -1 gives 0.1 - 0.1 = 0, so neither contestant can succeed: one is immune and the
        // other has no chance.
        manager.setContestantStats(1, 1, -1, false);  // probability 0
        crt::srand(11);
        Posted<SabotageMsg>();
        for (int roll = 0; roll < 50; ++roll) {
            manager.rollSabotage();
        }
        EXPECT_TRUE(Posted<SabotageMsg>().empty());
        EXPECT_EQ(manager.m_sabotagesOnPlayer1, 0);

        manager.setContestantStats(1, 1, 9, false);  // certain
        manager.rollSabotage();
        EXPECT_EQ(Posted<SabotageMsg>().size(), 1u);
        // The roll was won through contestant 1 alone, yet the sabotage is counted against both,
        // the immune one included. Immunity stops a contestant from triggering a sabotage, not
        // from suffering one.
        EXPECT_EQ(manager.m_sabotagesOnPlayer1, 1) << "both singers are sabotaged";
        EXPECT_EQ(manager.m_sabotagesOnPlayer2, 1);
        manager.setContestantStats(5, 1, 9, false);  // no such contestant: ignored
    });
}

TEST_F(SabotageTest, NoRollBeforeTheFirstNoteAndAnnouncementsAreSpaced) {
    Run([&] {
        cKaraokeEvent* event = ShowKaraoke();
        cSabotageManager& manager = event->m_sabotageManager;
        // Level 9 makes the first roll certain. Later ones fall by 0.05 for each sabotage and may
        // fail, so the test sets only a lower bound on the number of announcements and on the time
        // between them.
        manager.setContestantStats(0, 1, 9, false);
        LoadChart(Tubes({{20.0f, 200.0f}}));  // one note held from 20 s

        // t + 3.002137 < 21.5: not yet.
        EXPECT_TRUE(Play(manager, 0.0f, 18.49f).empty());
        // The roll time is still at its starting value, which shows that no roll was made at all,
        // not that one was made and lost.
        EXPECT_EQ(manager.m_lastRollTime, -1.0f);
        const auto announced = Play(manager, 18.5f, 100.0f);
        ASSERT_GE(announced.size(), 2u);
        // A sabotage starts 3.002137 s after its roll and no earlier than 1.5 s into the first
        // note, at 21.5 s. The first update at 18.5 s reaches 21.502, so the roll comes at once.
        EXPECT_GE(announced[0].mStart, 21.5f);
        EXPECT_LT(announced[0].mStart, 21.6f);
        for (size_t i = 0; i < announced.size(); ++i) {
            const SabotageMsg& m = announced[i];
            EXPECT_GE(m.mKind, 6);
            EXPECT_LE(m.mKind, 11);
            EXPECT_FLOAT_EQ(m.mEnd - m.mStart, 9.001473f);
            EXPECT_FLOAT_EQ(m.mLeadTime, 3.002137f);
            EXPECT_EQ(m.mTarget, -1);
            if (i > 0) {
                // The small allowance covers float rounding in the difference of two start times.
                EXPECT_GE(m.mStart - announced[i - 1].mStart, 12.504544f - 0.0001f) << i;
            }
        }
        int announceSounds = 0;
        for (const auto& [type, dancer] : mSounds.sounds) {
            EXPECT_EQ(dancer, -1);
            announceSounds += type == 9 ? 1 : 0;
        }
        EXPECT_EQ(announceSounds, static_cast<int>(announced.size()));
    });
}

TEST_F(SabotageTest, SilencesInsideTheWindowBlockTheRoll) {
    Run([&] {
        // Rolls at t = 20: the window runs from s = 23.002137 to e = 32.00361.
        const float s = 20.0f + 3.002137f;
        const float e = s + 9.001473f;
        // The first gap runs from about 25.0 to 27.5 s, inside the window, and blocks the roll.
        // The second, from about 30.5 to 33.0 s, is as long but ends after the window closes at
        // 32.0 and does not. The 1.9 s gap is too short to count, and a long held note is not a
        // silence.
        const struct {
            const char* what;
            support::ChartFixture chart;
            bool rolls;
        } cases[] = {
            {"a 2.5 s gap early in the window", Tubes({{1.0f, s + 2.0f}, {s + 4.5f, 60.0f}}),
             false},
            {"a 2.5 s gap ending past the window", Tubes({{1.0f, e - 1.5f}, {e + 1.0f, 60.0f}}),
             true},
            {"a 1.9 s gap", Tubes({{1.0f, s + 2.0f}, {s + 3.9f, 60.0f}}), true},
            {"a note held 5 s", Tubes({{1.0f, s + 0.5f}, {s + 1.0f, s + 6.0f}, {s + 6.5f, 60.0f}}),
             true},
            {"the song's last note ends before the window", Tubes({{1.0f, s - 1.0f}}), false},
        };
        for (const auto& c : cases) {
            // A new event for each case brings a manager that has not rolled and has no sabotages
            // counted, so at level 9 a permitted roll is certain to announce.
            cKaraokeEvent* event = ShowKaraoke();
            cSabotageManager& manager = event->m_sabotageManager;
            manager.setContestantStats(0, 1, 9, false);
            LoadChart(c.chart);
            mLinks.songSeconds = 20.0f;
            manager.update();
            // The roll time is the song time of the update, so 20 means that a roll was made.
            // Checking it beside the message tells a blocked roll from a lost one.
            EXPECT_EQ(manager.m_lastRollTime == 20.0f, c.rolls) << c.what;
            EXPECT_EQ(Posted<SabotageMsg>().size(), c.rolls ? 1u : 0u) << c.what;
        }
    });
}

TEST_F(SabotageTest, OnlyShowKaraokeWhilePlayingEverAnnounces) {
    Run([&] {
        LoadChart(Tubes({{2.0f, 300.0f}}));
        // Both contestants are set to a certain roll and the event to playing, so a count of 0 can
        // only come from the kind of event or from its switch.
        const auto run = [this](iGameEvent& event, cSabotageManager& manager) {
            manager.setContestantStats(0, 1, 9, false);
            manager.setContestantStats(1, 1, 9, false);
            event.m_state = kEventPlaying;
            return Play(manager, 0.0f, 60.0f).size();
        };
        {
            cDanceEvent dance(kGameTypeDance);
            dance.m_numContestants = 1;
            dance.m_sabotageManager.m_bEnabled = true;
            EXPECT_EQ(run(dance, dance.m_sabotageManager), 0u) << "dance";
        }
        {
            cEditionEvent edition(static_cast<tBEGameType>(65));
            edition.m_numContestants = 1;
            edition.m_sabotageManager.m_bEnabled = true;
            EXPECT_EQ(run(edition, edition.m_sabotageManager), 0u) << "edition";
        }
        {
            // Free karaoke and the trial never switch the sabotages on.
            cKaraokeEvent free(kGameTypeKaraokeSolo);
            // The switch is left as the event was made, unlike in the dance and edition cases,
            // where it is on and the kind of event alone must keep them quiet.
            free.m_numContestants = 1;
            EXPECT_EQ(run(free, free.m_sabotageManager), 0u) << "free karaoke";
        }
        {
            cKaraokeEvent show(kGameTypeKaraokeCoop);
            show.m_numContestants = 2;
            show.m_sabotageManager.m_bEnabled = true;
            show.m_sabotageManager.setContestantStats(0, 1, 9, false);
            // The same event is first played through in its outro and then in play, so the state
            // is the difference between no announcements and four.
            show.m_state = kEventOutro;
            EXPECT_TRUE(Play(show.m_sabotageManager, 0.0f, 60.0f).empty()) << "outside play";
            EXPECT_EQ(run(show, show.m_sabotageManager), 4u) << "show karaoke, every 12.5 s";
        }
    });
}

TEST_F(SabotageTest, AnEndedSabotagePlaysTheEndSound) {
    Run([&] {
        cKaraokeEvent* event = ShowKaraoke();
        SabotageEndedMsg ended;
        ended.mKind = kSabotageEcho;
        ended.mDancer = 2;
        // The message becomes readable only after the bus update that follows, so the manager's
        // first update sees it and plays the end sound.
        cMsgBus::ms_instance->WriteMsg(ended);
        cMsgBus::ms_instance->Update();
        event->m_sabotageManager.update();
        ASSERT_EQ(mSounds.sounds.size(), 1u);
        EXPECT_EQ(mSounds.sounds[0].first, 10);
        // The next bus update retires the message. The manager then finds nothing to read, and the
        // end sound is not played a second time.
        cMsgBus::ms_instance->Update();
        event->m_sabotageManager.update();
        EXPECT_EQ(mSounds.sounds.size(), 1u) << "read once";
    });
}

}  // namespace
