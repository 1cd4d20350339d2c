// The karaoke scorer: tube points through the level and bubble tables, the
// crediting of tubes to singers, the gauge and meter, chunk scores, what
// missing or worthless tables do, and a tube left on the pitch analyser's
// clock when the microphone hears the game late.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "audio/game/audio_stand_ins.h"
#include "audio/game/cPitchAnalyzer.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/karaoke_session.h"
#include "audio/game/song_karaoke_session.h"
#include "gameflow/links/audio_root_link.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/karaoke_score_links.h"
#include "host/mic_latency.h"
#include "hud/hud_karaoke_services.h"
#include "karaoke_fixture.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace {

using karaoketest::KaraokeTest;

// The disc's level tables, level 1 forgiving to level 5 strict.
const char* const kLevelTables[cKaraokeScorer::kLevelTables] = {
    "5 0 0.45 0.75 0.92 1.0", "5 0 0.35 0.65 0.87 1.0", "5 0 0.2 0.5 0.8 1.0",
    "5 0 0.12 0.38 0.7 1.0",  "5 0 0.05 0.25 0.6 1.0",
};
// A linear bubble: the length factor is the relative length itself.
constexpr const char* kLinearBubble = "2 0 1";

// ASSERT_TRUE ends only this helper when a table does not parse, and the calling test goes on with
// the failure recorded. The length is passed along, so the parser does not depend on a terminator.
void LoadTable(cLookupTable& table, const std::string& text) {
    ASSERT_TRUE(table.LoadText(text.data(), static_cast<int>(text.size()))) << text;
}

// The tables are static members shared by all scorers. Each test that fills them calls
// unloadScoreTables at the end of its body, while the heap they were made in still exists.
void LoadTestTables(const char* bubble = kLinearBubble) {
    for (int i = 0; i < cKaraokeScorer::kLevelTables; ++i) {
        LoadTable(cKaraokeScorer::mScoreTables[i], kLevelTables[i]);
    }
    LoadTable(cKaraokeScorer::mBubbleLengthScoreTable, bubble);
}

// One held note, with its times in milliseconds of song time. In a two-player event singer 0 is
// credited to the first scorer, 1 to the second and 2 to both, as TubesAreCreditedToTheirSingers
// checks.
struct Tube {
    float startMs;
    float endMs;
    uint32_t singer = 0;
};

// Each tube is a start vertex and an end vertex: tube k's end is vertex
// 2k + 1.
support::ChartFixture ChartOf(std::initializer_list<Tube> tubes) {
    support::ChartFixture chart;
    for (const Tube& tube : tubes) {
        // The second value marks the vertex's place in the tube: 1 opens it and 0 closes it. Both
        // ends carry the same note and singer, so the tube is level and belongs to one part.
        chart.vertices.push_back({tube.startMs, 1, 64, 65535, 1, tube.singer});
        chart.vertices.push_back({tube.endMs, 0, 64, 65535, 1, tube.singer});
    }
    return chart;
}

class KaraokeScorerTest : public KaraokeTest {
protected:
    // One update of each scorer at song time `ms`.
    void Step(std::initializer_list<cKaraokeScorer*> scorers, float ms) {
        // The bus moves on before the scorers run, so what they write in this step is still
        // waiting when the step returns. A following Posted() does the next bus update and can
        // read it.
        cMsgBus::ms_instance->Update();
        mLinks.songSeconds = ms / 1000.0f;
        for (cKaraokeScorer* scorer : scorers) {
            scorer->update();
        }
    }
    // Tube k sung at `accuracy` (over four samples, or none), then left.
    void Sing(std::initializer_list<cKaraokeScorer*> scorers, int k, float accuracy,
              uint32_t hits = 4) {
        // A tube's samples are kept on its end vertex as a count and a sum, and sum over count is
        // the accuracy. They must be written before the second step, because the scorer reads them
        // when it leaves the tube.
        Audio::SongVertex* start = mChart->GetVertexByIndex(2 * k);
        Audio::SongVertex* end = mChart->GetVertexByIndex(2 * k + 1);
        end->mHitCount = hits;
        end->mScoreSum = accuracy * static_cast<float>(hits);
        // The first step lands 10 ms inside the tube and makes it the scorer's current one; the
        // second lands 10 ms past its end, which makes the scorer leave it and add its points.
        // Without the first step there would be no tube to leave.
        Step(scorers, start->mTime + 10.0f);
        Step(scorers, end->mTime + 10.0f);
    }
};

// Each tube lasts 1499.7364 ms, the reference length, where the linear bubble answers 1 and the
// maximum is 50 points. The score is then 50 times the level table's answer, which lets the level
// cases be worked out by hand.
TEST_F(KaraokeScorerTest, PerfectTubesEarnTheirMaximumAndTheLevelPicksItsTable) {
    Run([&] {
        LoadTestTables();
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        LoadChart(ChartOf({{1000.0f, 2499.7364f}, {3000.0f, 4499.7364f}, {5000.0f, 6499.7364f}}));
        FlourishMan gauge(0);
        cKaraokeScorer scorer(0, &gauge, 0.0f, 0);

        Sing({&scorer}, 0, 1.0f);
        EXPECT_GT(scorer.m_maxScore, 49.99f);
        EXPECT_EQ(scorer.m_score, scorer.m_maxScore) << "full accuracy is the tube's maximum";
        // The percentage is the score over the maximum of the tubes passed so far: 50 of 50 is 100
        // here, and 50 of 100 is 50 after the silent tube below.
        EXPECT_EQ(scorer.computeResults(false).percent, 100);

        // A tube with no scored sample earns nothing but its maximum counts.
        const float before = scorer.m_maxScore;
        Sing({&scorer}, 1, 0.0f, 0);
        // The first tube was perfect, so the old maximum is also the old score, and an unchanged
        // score must still equal it.
        EXPECT_EQ(scorer.m_score, before);
        EXPECT_FLOAT_EQ(scorer.m_maxScore, 2.0f * before);
        EXPECT_EQ(scorer.computeResults(false).percent, 50);

        // Accuracy 0.6 through each level's table; levels outside 1..5 read
        // the nearest table.
        const struct {
            // The five table entries stand at accuracies 0, 0.25, 0.5, 0.75 and 1, with straight
            // lines between them. Accuracy 0.6 lies 0.4 of the way from the third to the fourth,
            // so level 1 gives 0.75 + 0.4 * 0.17 = 0.818 and level 5 gives 0.25 + 0.4 * 0.35 =
            // 0.39.
            int32_t level;
            float factor;  // the level's table at 0.6
        } cases[] = {{1, 0.818f}, {2, 0.738f},  {3, 0.62f}, {5, 0.39f},
                     {0, 0.818f}, {-4, 0.818f}, {6, 0.39f}, {40, 0.39f}};
        for (const auto& c : cases) {
            scorer.m_skillLevel = c.level;
            const float score = scorer.m_score;
            // Forgetting the current tube lets the same tube be entered and scored again for the
            // next level. The score keeps adding up over the cases, which is why the check below
            // takes a difference.
            scorer.m_currentTubeIndex = -1;
            Sing({&scorer}, 2, 0.6f);
            EXPECT_NEAR(scorer.m_score - score, 50.0f * c.factor, 1e-3f) << c.level;
            // Vertex 4 is the start of tube 2. The chunk score is the level factor alone, without
            // the 50 points or the bubble.
            EXPECT_NEAR(scorer.getKaraokePitchChunkScore(4), c.factor, 1e-5f) << c.level;
        }
        cKaraokeScorer::unloadScoreTables();
    });
}

TEST_F(KaraokeScorerTest, TheBubbleScalesByRelativeLengthUpToTheReference) {
    Run([&] {
        LoadTestTables();
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        // The tubes are about half the reference length, exactly the reference and about twice it.
        // With the linear bubble their maxima come to about 25, 50 and 50 points.
        LoadChart(ChartOf({{1000.0f, 1750.0f}, {3000.0f, 4499.7364f}, {5000.0f, 8000.0f}}));
        // The gauge pointer may be null: points and maxima are kept without a FlourishMan.
        cKaraokeScorer scorer(0, nullptr, 0.0f, 0);
        float maxima[3];
        for (int k = 0; k < 3; ++k) {
            const float before = scorer.m_maxScore;
            Sing({&scorer}, k, 1.0f);
            maxima[k] = scorer.m_maxScore - before;
        }
        EXPECT_NEAR(maxima[0] / maxima[1], 0.5f, 1e-3f) << "0.75 s is half the reference";
        EXPECT_NEAR(maxima[1], 50.0f, 1e-4f);
        EXPECT_FLOAT_EQ(maxima[2], maxima[1]) << "longer tubes take the table's last entry";

        // The disc's bubble table starts at 0.2: a short tube still counts.
        LoadTable(cKaraokeScorer::mBubbleLengthScoreTable, "2 0.2 1.0");
        // Tube 0 was already sung above, so the scorer has to forget its place before the song
        // time goes back to it.
        scorer.m_currentTubeIndex = -1;
        const float before = scorer.m_maxScore;
        Sing({&scorer}, 0, 1.0f);
        // The 750 ms tube has a relative length of about 0.50009, so this bubble answers 0.2 + 0.8
        // * 0.50009 = 0.60007, or about 30 points where the linear bubble gave 25.
        EXPECT_NEAR(scorer.m_maxScore - before, 50.0f * (0.2f + 0.8f * (750.0f / 1499.7364f)),
                    1e-3f);
        cKaraokeScorer::unloadScoreTables();
    });
}

TEST_F(KaraokeScorerTest, TubesAreCreditedToTheirSingers) {
    Run([&] {
        LoadTestTables();
        // Singers 1, 2 (duet) and 0.
        LoadChart(ChartOf({{1000.0f, 2500.0f, 1}, {3000.0f, 4500.0f, 2}, {5000.0f, 6500.0f, 0}}));

        // Alone, player 1 sings every tube whatever the chart says.
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        cKaraokeScorer solo(0, nullptr, 0.0f, 0);
        for (int k = 0; k < 3; ++k) {
            const float before = solo.m_maxScore;
            Sing({&solo}, k, 1.0f);
            // The maximum is compared, not the score, since it grows for each tube credited to the
            // scorer however well the tube was sung.
            EXPECT_GT(solo.m_maxScore, before) << "tube " << k;
        }

        // The two-player event has to be current before these scorers are stepped, because who is
        // credited with a tube depends on the event as well as on the chart.
        MakeCurrentEvent(kGameTypeKaraokeCoop, 2);
        cKaraokeScorer first(0, nullptr, 0.0f, 0);
        cKaraokeScorer second(1, nullptr, 0.0f, 0);
        const struct {
            bool first;
            bool second;
        } credited[] = {{false, true}, {true, true}, {true, false}};
        for (int k = 0; k < 3; ++k) {
            const float firstBefore = first.m_maxScore;
            const float secondBefore = second.m_maxScore;
            // Both scorers are stepped through the same samples, so any difference between them
            // comes from the crediting alone.
            Sing({&first, &second}, k, 1.0f);
            EXPECT_EQ(first.m_maxScore > firstBefore, credited[k].first) << "tube " << k;
            EXPECT_EQ(second.m_maxScore > secondBefore, credited[k].second) << "tube " << k;
        }
        // The tubes last 1,500 ms, just over the reference, so each is worth the full 50 points.
        // Both players end on two perfect tubes, and the totals can be compared exactly.
        EXPECT_EQ(first.m_score, second.m_score) << "each got one solo tube and the duet";
        cKaraokeScorer::unloadScoreTables();
    });
}

// A tube scored below the good threshold takes gauge units from both the meter and the gauge, and
// the penalty grows with the star level. The gauges start half-way through their level, so the
// loss cannot carry one below its level's floor.
TEST_F(KaraokeScorerTest, ABadTubeCostsTheGaugeAndMeterByStarLevel) {
    Run([&] {
        LoadTestTables();
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        LoadChart(ChartOf({{1000.0f, 1750.0f}}));
        // The penalty shrinks with the tube just as the points do: 750 ms is about half the
        // reference length, so about half of each penalty is taken.
        const float bubble = 750.0f / 1499.7364f;
        const struct {
            int32_t star;
            float gauge;
            float penalty;
        } cases[] = {{0, 0.5f, 99.9961f}, {1, 1.5f, 149.95508f}, {2, 2.5f, 199.95435f}};
        for (const auto& c : cases) {
            FlourishMan flourish(0);
            flourish.m_starLevel = c.star;
            flourish.m_gaugeLevel = c.gauge;
            // The third constructor argument is the meter's starting value, and the expected
            // results count down from the same 5 after the reset.
            cKaraokeScorer scorer(0, &flourish, 5.0f, 0);
            scorer.reset();
            flourish.m_starLevel = c.star;  // the scorer's reset empties the gauge
            flourish.m_gaugeLevel = c.gauge;
            Sing({&scorer}, 0, 0.5f);  // level 1 at 0.5: 0.75, below good
            // Dividing by 750.15076 turns points into gauge units. At star level 0 this is 99.9961
            // * 0.50009 / 750.15076, about 0.0667; at level 2 it is about 0.1333.
            const float units = c.penalty * bubble / 750.15076f;
            EXPECT_NEAR(scorer.m_meter, 5.0f - units, 1e-5f) << c.star;
            EXPECT_NEAR(flourish.m_gaugeLevel, c.gauge - units, 1e-5f) << c.star;
            EXPECT_EQ(flourish.m_starLevel, c.star);
        }
        // The meter stops at 0.
        FlourishMan flourish(0);
        flourish.m_starLevel = 1;
        flourish.m_gaugeLevel = 1.5f;
        cKaraokeScorer scorer(0, &flourish, 0.05f, 0);
        // Accuracy 0.2 gives 0.8 * 0.45 = 0.36 on level 1, again below good. The loss at star
        // level 1 is about 0.1 units, more than the 0.05 in the meter, so a plain subtraction
        // would leave it negative.
        Sing({&scorer}, 0, 0.2f);
        EXPECT_EQ(scorer.m_meter, 0.0f);
        cKaraokeScorer::unloadScoreTables();
    });
}

TEST_F(KaraokeScorerTest, AFullGaugeLevelsUpWithoutAFlourishMove) {
    Run([&] {
        LoadTestTables();
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        LoadChart(ChartOf({{1000.0f, 2500.0f}, {3000.0f, 4500.0f}}));
        FlourishMan flourish(0);
        cKaraokeScorer scorer(0, &flourish, 0.0f, 0);
        // A perfect tube of 1.5 s is worth 50 / 750.15076 gauge units; it
        // leaves the gauge 0.00005 short of full, within the tolerance.
        const float tube = 50.0f / 750.15076f;
        // The gauge is set one tube short of the wanted end value, so the perfect tube brings it
        // to 0.9995. Together with the 0.99995 case below this places the tolerance between
        // 0.00005 and 0.0005.
        flourish.m_gaugeLevel = 0.9995f - tube;
        Sing({&scorer}, 0, 1.0f);
        EXPECT_EQ(flourish.m_starLevel, 0) << "0.0005 short is not full";
        EXPECT_FALSE(flourish.m_bFlourished);
        flourish.m_gaugeLevel = 0.99995f - tube;
        // The same tube is sung twice, so the scorer's place is cleared. The meter is zeroed as
        // well, which leaves only the second tube's units for the check on it.
        scorer.m_currentTubeIndex = -1;
        scorer.m_meter = 0.0f;
        Sing({&scorer}, 0, 1.0f);
        EXPECT_EQ(flourish.m_starLevel, 1);
        EXPECT_TRUE(flourish.m_bFlourished);
        EXPECT_NEAR(scorer.m_meter, tube, 1e-6f) << "the meter takes the gauge units";
        // The level change was written in the last step of Sing, and the bus update inside Posted
        // makes it readable. One message is expected, since the first tube did not fill the gauge.
        const auto changes = Posted<FlourishLevelChangeMsg>();
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].mLevelPlusOne, 1);

        // Short of the top by more than the tolerance: no level up.
        flourish.m_gaugeLevel = 1.5f;
        // This is the second tube, later in the song, so the scorer needs no rewinding. At star
        // level 1 the gauge is full at 2, and 1.5 plus 0.0667 stays well below that.
        Sing({&scorer}, 1, 1.0f);
        EXPECT_EQ(flourish.m_starLevel, 1);
        EXPECT_NEAR(flourish.m_gaugeLevel, 1.5f + tube, 1e-6f);

        // A gauge that is not filling is left alone.
        flourish.m_bTriggeringEnabled = false;
        // One tube short of 1.0 would fill the gauge and raise the star level if filling were on,
        // so an unchanged gauge and level show that the switch is obeyed.
        flourish.m_gaugeLevel = 1.0f - tube;
        flourish.m_starLevel = 0;
        scorer.m_currentTubeIndex = -1;
        Sing({&scorer}, 0, 1.0f);
        EXPECT_EQ(flourish.m_starLevel, 0);
        EXPECT_FLOAT_EQ(flourish.m_gaugeLevel, 1.0f - tube);
        cKaraokeScorer::unloadScoreTables();
    });
}

TEST_F(KaraokeScorerTest, ChunkScoresNormaliseTheTubeAndAnswerMinusOneWhenUnscored) {
    Run([&] {
        LoadTestTables();
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        support::ChartFixture fixture;
        // One tube of three vertices: it starts on note 64, passes a middle vertex at 1,500 ms and
        // ends on 65. The end vertex is therefore index 2, not 1.
        fixture.vertices = {{1000.0f, 1, 64}, {1500.0f, 2, 65}, {2000.0f, 0, 65}};
        Audio::cSongInfo& chart = LoadChart(fixture);
        cKaraokeScorer scorer(0, nullptr, 0.0f, 0);
        scorer.m_skillLevel = 3;
        // With no samples counted, the tube's own vertices answer -1 just as indices outside the
        // chart do, so a caller can tell an unscored chunk from one that scored 0.
        for (int vertex : {0, 1, 2, -1, 3, 99}) {
            EXPECT_EQ(scorer.getKaraokePitchChunkScore(vertex), -1.0f) << vertex;
        }
        Audio::SongVertex* end = chart.GetVertexByIndex(2);
        end->mHitCount = 2;
        end->mScoreSum = 1.5f;  // accuracy 0.75: level 3 gives 0.8
        // Each vertex of the tube answers with the samples kept on its end vertex. No scorer
        // update is needed: the chunk score is worked out from the chart when it is asked for.
        for (int vertex : {0, 1, 2}) {
            EXPECT_FLOAT_EQ(scorer.getKaraokePitchChunkScore(vertex), 0.8f) << vertex;
        }
        EXPECT_EQ(scorer.getKaraokePitchChunkScore(3), -1.0f);
        // The scorer asks the score links for the chart at each call, so taking it away has an
        // effect at once, even on a scorer that has just answered.
        mLinks.chart = nullptr;
        EXPECT_EQ(scorer.getKaraokePitchChunkScore(1), -1.0f) << "no chart";
        EXPECT_EQ(cKaraokeScorer::getThresholdPerfect(), 1.0f);
        EXPECT_EQ(cKaraokeScorer::getThresholdGood(), 0.85f);
        EXPECT_EQ(cKaraokeScorer::getThresholdBad(), 0.3000003f);
        cKaraokeScorer::unloadScoreTables();
    });
}

TEST_F(KaraokeScorerTest, TablesWorthNothingAtFullAccuracyScoreNothing) {
    Run([&] {
        MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        LoadChart(ChartOf({{1000.0f, 2500.0f}, {3000.0f, 4500.0f}}));
        // Empty tables (as after a failed load), then a falling table that
        // answers 0 at accuracy 1.0 but 1 at 0.
        LoadTable(cKaraokeScorer::mBubbleLengthScoreTable, kLinearBubble);
        for (const char* level : {"", "2 1 0"}) {
            // Unloading first keeps the table of an earlier pass from being read in this one.
            cKaraokeScorer::mScoreTables[0].Unload();
            if (level[0] != '\0') {
                LoadTable(cKaraokeScorer::mScoreTables[0], level);
            }
            cKaraokeScorer scorer(0, nullptr, 0.0f, 0);
            for (int k = 0; k < 2; ++k) {
                // The second tube is sung at accuracy 0, where the falling table answers 1. It
                // must still score nothing, because what makes the table worthless is its answer
                // at full accuracy, not the answer for this tube.
                Sing({&scorer}, k, k == 0 ? 1.0f : 0.0f);
                EXPECT_EQ(scorer.getKaraokePitchChunkScore(2 * k), -1.0f) << level;
                EXPECT_EQ(scorer.getTubePoints(2 * k + 1, nullptr), -1.0f) << level;
            }
            EXPECT_EQ(scorer.m_score, 0.0f) << level;
            EXPECT_EQ(scorer.m_maxScore, 0.0f) << level;
            // The maximum is still 0 here, so the percentage has nothing to divide by and must
            // come out as a plain 0.
            EXPECT_EQ(scorer.computeResults(false).percent, 0) << level;
        }
        cKaraokeScorer::unloadScoreTables();
    });
}

TEST_F(KaraokeScorerTest, TheLaneReadsTheCurrentEventsFirstScorer) {
    Run([&] {
        LoadTestTables();
        EXPECT_EQ(CurrentKaraokeChunkScore(1), -1.0f) << "no event";
        // The mediator makes its scorers through this hook during init, so it is set before init
        // and cleared straight after. The maker hands on the player and gauge it is given and
        // fixes the starting meter at 0.
        cScoreMediator::SetScorerMaker([](bool, int32_t player, FlourishMan* flourish) -> cScorer* {
            return new cKaraokeScorer(player, flourish, 0.0f, 0);
        });
        cKaraokeEvent* event = MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
        event->scoreMediator()->init(event);
        cScoreMediator::SetScorerMaker(nullptr);
        Audio::cSongInfo& chart = LoadChart(ChartOf({{1000.0f, 2500.0f}}));
        // The samples go straight onto the tube's end vertex and no update is run, since chunk
        // scores are read from the chart on demand.
        chart.GetVertexByIndex(1)->mHitCount = 1;
        chart.GetVertexByIndex(1)->mScoreSum = 0.5f;  // level 1 at 0.5: 0.75
        // Connects the HUD's chunk score to the current event's scorer. Clearing the hook further
        // down brings the -1 answer back although event, scorer and samples are all still there.
        InstallKaraokeScoreLinks();
        EXPECT_FLOAT_EQ(HudKaraoke().ChunkScore(0), 0.75f);
        SetHudChunkScores(nullptr);
        EXPECT_EQ(HudKaraoke().ChunkScore(0), -1.0f);
        Audio::SetAudioStandIns(nullptr);
        cKaraokeScorer::unloadScoreTables();
    });
}

// Builds on a temporary folder and not on KaraokeTest, so the message bus, score links and chart
// are absent unless a test sets them up itself.
class KaraokeTableDiscTest : public support::TempFolderTest {
protected:
    KaraokeTableDiscTest() : TempFolderTest("karaoke-tables") {}
};

TEST_F(KaraokeTableDiscTest, TheDiscTablesRiseAndLevelOneIsTheMostForgiving) {
    support::RunWithEngineFiles(ENCORE_CONTENT_DIR, [] {
        // As the audio root's second start-up stage asks for them.
        InstallAudioRootLink();
        Audio::AudioStandIns().Call(Audio::eStandInCall::kLoadScoreTables);
        for (int i = 0; i < cKaraokeScorer::kLevelTables; ++i) {
            const cLookupTable& table = cKaraokeScorer::mScoreTables[i];
            ASSERT_GT(table.GetCount(), 1) << "level " << i + 1;
            // Every level has to answer 0 for no accuracy and 1 for full accuracy: the levels
            // differ only in between, and a perfect tube earns its maximum on each of them.
            EXPECT_EQ(table.LookupValue(0.0f), 0.0f) << "level " << i + 1;
            EXPECT_EQ(table.LookupValue(1.0f), 1.0f) << "level " << i + 1;
            // The last x is about 0.95, compared with about 1.0. Stopping below 0.99 keeps
            // rounding in the added steps from starting a comparison at 1.0, where both lookups
            // would give the last entry and the strict rise would fail.
            for (float x = 0.0f; x < 0.99f; x += 0.05f) {
                EXPECT_LT(table.LookupValue(x), table.LookupValue(x + 0.05f)) << i + 1 << " " << x;
                if (i > 0) {
                    // Equality is allowed because all levels meet at 0.
                    EXPECT_LE(table.LookupValue(x),
                              cKaraokeScorer::mScoreTables[i - 1].LookupValue(x))
                        << "level " << i + 1 << " is stricter at " << x;
                }
            }
        }
        const cLookupTable& bubble = cKaraokeScorer::mBubbleLengthScoreTable;
        EXPECT_FLOAT_EQ(bubble.LookupValue(0.0f), 0.2f);
        EXPECT_FLOAT_EQ(bubble.LookupValue(1.0f), 1.0f);
        Audio::AudioStandIns().Call(Audio::eStandInCall::kUnloadScoreTables);
        EXPECT_EQ(cKaraokeScorer::mScoreTables[0].GetCount(), 0);
        EXPECT_EQ(cKaraokeScorer::mBubbleLengthScoreTable.GetCount(), 0);
        Audio::SetAudioStandIns(nullptr);
        SetHudChunkScores(nullptr);
    });
}

TEST_F(KaraokeTableDiscTest, ATableMissingFromTheDiscGivesZeroPercentAndOneLine) {
    namespace fs = std::filesystem;
    const fs::path scoring = mFolder / "data/scoring";
    fs::create_directories(scoring);
    // Copies all the scoring tables but the first level's, so the load below finds the others in
    // place and fails on exactly one.
    for (const auto& entry :
         fs::directory_iterator(fs::path(ENCORE_CONTENT_DIR) / "data/scoring")) {
        if (entry.path().filename() != "KaraokeLevel1.tbl") {
            fs::copy_file(entry.path(), scoring / entry.path().filename());
        }
    }
    // The links and the bus are set up by hand, as this fixture does not provide them, and are
    // taken down again at the end of the test.
    karaoketest::FakeScoreLinks links;
    SetScoreLinks(&links);
    cMsgBus::ms_instance = new cMsgBus();
    const std::vector<uint8_t> image = ChartOf({{1000.0f, 2500.0f}}).Image();

    std::string log;
    support::RunWithEngineFiles(mFolder.string(), [&] {
        Audio::cSongInfo chart;
        ASSERT_TRUE(chart.LoadImage(image.data(), image.size()));
        links.chart = &chart;
        // Only the load is captured, so the line count at the end covers what loading the tables
        // wrote and nothing from the scoring after it.
        testing::internal::CaptureStderr();
        cKaraokeScorer::loadScoreTables();
        log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(cKaraokeScorer::mScoreTables[0].GetCount(), 0);
        EXPECT_EQ(cKaraokeScorer::mScoreTables[1].GetCount(), 5);

        cKaraokeScorer scorer(0, nullptr, 0.0f, 0);  // level 1 reads the missing table
        Audio::SongVertex* end = chart.GetVertexByIndex(1);
        end->mHitCount = 3;
        end->mScoreSum = 3.0f;
        // The first time is inside the 1,000-2,500 ms tube and the second is past its end, the
        // same enter-then-leave pair that Step and Sing make.
        for (float ms : {1500.0f, 2600.0f}) {
            links.songSeconds = ms / 1000.0f;
            scorer.update();
        }
        EXPECT_EQ(scorer.computeResults(false).percent, 0);
        EXPECT_EQ(scorer.getKaraokePitchChunkScore(0), -1.0f);
        // Level 2 reads the table at index 1, which did load. The same samples, three hits summing
        // to 3, are full accuracy there, so the earlier -1 came from the missing table alone.
        scorer.m_skillLevel = 2;
        EXPECT_GT(scorer.getKaraokePitchChunkScore(0), 0.99f) << "the other tables load";
        cKaraokeScorer::unloadScoreTables();
        // The chart is a local of this body, so the links let go of it before it is destroyed.
        links.chart = nullptr;
    });
    cMsgBus::Destruct();
    SetScoreLinks(nullptr);
    EXPECT_NE(log.find("KaraokeLevel1.tbl"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
}

// A song player whose karaoke clock the test sets.
class ClockedMusic final : public Audio::cQoxMusic {
public:
    ClockedMusic() : cQoxMusic(nullptr, nullptr) {}
    // The clock that is not for karaoke answers -1, a time that fits nowhere in the song, so the
    // two cannot be mixed up unnoticed.
    int GetSongTimeMS(bool karaoke) override { return karaoke ? karaokeMs : -1; }
    int karaokeMs = 0;
};

// The game's karaoke session over the test's chart.
class ChartSession final : public Audio::cSongKaraokeSession {
public:
    ChartSession(ClockedMusic* music, Audio::cSongInfo* chart)
        : cSongKaraokeSession(music), mChart(chart) {}

protected:
    Audio::cSongInfo* Chart() const override { return mChart; }

private:
    // Borrowed from the fixture, which must keep the chart alive as long as the session is in use.
    Audio::cSongInfo* mChart;
};

TEST_F(KaraokeScorerTest, ATubeIsScoredOnlyOnceItsLastSungMomentIsJudged) {
    // The singer sings the tube (1,000-2,500 ms, note 64) in time with the
    // song as heard, and the microphone hears them 180 ms late. The pitch
    // analyser judges each sample 180 ms back in the chart; the scorer has to
    // leave the tube on that clock too, or the tube's last 180 ms are judged
    // after it was scored and count for nothing.
    constexpr int kDelayMs = 180;
    constexpr int kStepMs = 20;
    constexpr size_t kStepSamples = 441;  // 20 ms at 22,050 Hz
    // Note 69 is 440 Hz and each semitone is a factor of 2^(1/12), so note 64 comes to about 329.6
    // Hz and note 70 below to about 466.2 Hz.
    const float onPitchHz = 440.0f * std::exp2((64.0f - 69.0f) / 12.0f);
    const float offPitchHz = 440.0f * std::exp2((70.0f - 69.0f) / 12.0f);  // a tritone up

    struct Outcome {
        float score = 0.0f;
        float maxScore = 0.0f;
    };
    // `scorerWaits`: the host's delay is set, so the session and the scorer
    // both take it off; otherwise the analyser alone is judged 180 ms back,
    // its clock shifted, and the scorer leaves the tube on the song as heard.
    auto singLate = [&](bool scorerWaits, bool lastMomentsOffPitch) {
        Outcome outcome;
        host::microphone::SetLatencyMilliseconds(scorerWaits ? kDelayMs : 0.0);
        Run([&] {
            LoadTestTables();
            MakeCurrentEvent(kGameTypeKaraokeSolo, 1);
            Audio::cSongInfo& chart = LoadChart(ChartOf({{1000.0f, 2500.0f}}));
            ClockedMusic music;
            ChartSession session(&music, &chart);
            Audio::SetKaraokeSession(&session);
            auto analyzer = std::make_unique<Audio::cPitchAnalyzer>();
            cKaraokeScorer scorer(0, nullptr, 0.0f, 0);
            std::vector<int16_t> heard(kStepSamples);
            // Runs to 3,200 ms, well past 2,680, where a scorer waiting out the delay leaves the
            // tube, so the tube is scored in both variants.
            for (int ms = kStepMs; ms <= 3200; ms += kStepMs) {
                // The sample index counts from the start of the song, not of the buffer (0 for the
                // first step, 441 for the second), so the tone runs on without a jump from one
                // buffer to the next.
                const size_t first = static_cast<size_t>(ms - kStepMs) * kStepSamples / kStepMs;
                for (size_t i = 0; i < kStepSamples; ++i) {
                    // Heard now, sung 180 ms ago.
                    const double sungMs = static_cast<double>(first + i) * 1000.0 / 22050.0 -
                                          static_cast<double>(kDelayMs);
                    float hz = 0.0f;
                    // Outside the tube the frequency stays 0, which makes the sine 0 and the
                    // buffer silent. The off-pitch part covers 2,320 to 2,500 ms as sung, exactly
                    // the last 180 ms.
                    if (sungMs >= 1000.0 && sungMs < 2500.0) {
                        hz = lastMomentsOffPitch && sungMs >= 2500.0 - kDelayMs ? offPitchHz
                                                                                : onPitchHz;
                    }
                    heard[i] = static_cast<int16_t>(std::lround(
                        8000.0 * std::sin(2.0 * std::numbers::pi * hz * sungMs / 1000.0)));
                }
                // Either way the analyser judges at ms - 180: the host's delay takes it off in one
                // case, the shifted clock in the other. Only the scorer's moment of leaving the
                // tube differs.
                music.karaokeMs = scorerWaits ? ms : ms - kDelayMs;
                // The analyser goes first, so this step's samples are on the chart before the
                // scorer may leave the tube. When the scorer does not wait, it leaves just after
                // 2,500 ms, with the analyser only at about 2,320.
                analyzer->Update(static_cast<int>(kStepSamples), heard.data(), 0.0f);
                Step({&scorer}, static_cast<float>(ms));
            }
            outcome = {scorer.m_score, scorer.m_maxScore};
            // The session is a local, so the global pointer to it is cleared before the body ends.
            Audio::SetKaraokeSession(nullptr);
            cKaraokeScorer::unloadScoreTables();
        });
        // The latency is a setting of the whole process, and left at 180 ms it would shift the
        // scorers of later tests.
        host::microphone::SetLatencyMilliseconds(0.0);
        return outcome;
    };

    const Outcome waited = singLate(true, false);
    const Outcome waitedOff = singLate(true, true);
    const Outcome shiftAlone = singLate(false, false);
    const Outcome shiftAloneOff = singLate(false, true);
    for (const Outcome& o : {waited, waitedOff, shiftAlone, shiftAloneOff}) {
        EXPECT_NEAR(50.0f, o.maxScore, 1e-3f) << "the one tube is scored once";
    }
    // Judged back by the delay, the singer in time scores on pitch.
    EXPECT_GT(waited.score, 0.8f * waited.maxScore);
    EXPECT_LT(waitedOff.score, waited.score) << "the scorer waited for the last 180 ms";
    // Exact equality is meant: both runs hear the same samples up to 2,320 ms as sung, and what
    // follows arrives after the tube was scored.
    EXPECT_EQ(shiftAloneOff.score, shiftAlone.score) << "scored before the last 180 ms were judged";
    std::printf(
        "a tube sung 180 ms late: %.2f on pitch, %.2f with its last 180 ms off pitch; "
        "with the analyser's shift alone %.2f and %.2f\n",
        waited.score, waitedOff.score, shiftAlone.score, shiftAloneOff.score);
}

}  // namespace
