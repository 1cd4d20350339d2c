// The scoring reference values, the flourish gauge, the base scorer and the
// score mediator.

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "audio/game/cSongInfo.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/ScoringInfo.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/cScorer.h"
#include "gameflow/score/score_links.h"
#include "support/chart_fixture.h"
#include "support/engine/engine_machine.h"

namespace {

// A song clock, a beat length and a chart set by the test; the show's calls
// are counted.
class FakeScoreLinks final : public iScoreLinks {
public:
    float SongTimeSeconds(bool) override { return mSongSeconds; }
    const Audio::cSongInfo* SongChart() override { return mChart; }
    float BeatLengthMs(int32_t) override { return mBeatMs; }
    void ShowSetEventResults(const tEventResults& results) override {
        mShowResults.push_back(results);
    }
    void ShowFinalizeEventResults() override { ++mFinalized; }

    float mSongSeconds = 0.0f;
    float mBeatMs = 500.0f;
    const Audio::cSongInfo* mChart = nullptr;
    std::vector<tEventResults> mShowResults;
    int mFinalized = 0;
};

class ScoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        cMsgBus::ms_instance = new cMsgBus();
        SetScoreLinks(&mLinks);
        cFeBE::Data.currentFlow = kFEFlowNone;
        cGameBE::Data = cGameBE::tData{};
    }
    void TearDown() override {
        cGameFlowMan::get()->setSequence(nullptr);
        SetScoreLinks(nullptr);
        cMsgBus::Destruct();
        cFeBE::Data.currentFlow = kFEFlowNone;
    }

    // Messages of a type readable after the next bus update.
    template <typename T>
    std::vector<T> Posted() {
        cMsgBus::ms_instance->Update();
        std::vector<T> out;
        for (const T* m = cMsgBus::ms_instance->ReadFrameMsg<T>(); m != nullptr;
             m = cMsgBus::ms_instance->NextReadFrameMsg(m)) {
            out.push_back(*m);
        }
        return out;
    }

    // Makes `event` the game flow's current, playing event.
    void MakeCurrent(iGameEvent* event) {
        auto* sequence = new cGameEventSequence();
        sequence->addEvent(event);
        sequence->m_currentEvent = event;
        cGameFlowMan::get()->setSequence(sequence);
        event->m_state = kEventPlaying;
    }

    FakeScoreLinks mLinks;
};

TEST(ScoringInfo, TempoAndChoreographyPointsAndLevelsOutsideTheRows) {
    ScoringInfo* info = ScoringInfo::get();
    EXPECT_FLOAT_EQ(info->getGroovyPointsPerBeat(100.0f), 50.017887f);
    EXPECT_FLOAT_EQ(info->getGroovyPointsPerBeat(130.01561f), 50.024445f);
    EXPECT_FLOAT_EQ(info->mLastGroovyPointsPerBeat, 50.024445f);
    EXPECT_NEAR(info->getNbPointsForValidChoreography(1, 340), 7499.89, 0.01);
    EXPECT_NEAR(info->mLastValidChoreographyPoints, 7499.89, 0.01);
    // A level outside 1..5 reads the nearest row instead of the memory
    // beside the table.
    EXPECT_EQ(info->getNbPointsForValidChoreography(0, 340),
              info->getNbPointsForValidChoreography(1, 340));
    EXPECT_EQ(info->getNbPointsForValidChoreography(9, 340),
              info->getNbPointsForValidChoreography(5, 340));
    EXPECT_EQ(info->perfectSequencePoints(-3), 1000);
    EXPECT_EQ(info->approvedSequencePoints(6), 4000);
    EXPECT_FLOAT_EQ(info->sequenceApprovalRatio(3), 0.75f);
}

TEST_F(ScoreTest, FlourishMissesAreForgivenOnceAtAFloor) {
    FlourishMan gauge(0);
    gauge.m_starLevel = 1;
    gauge.m_gaugeLevel = 1.6f;
    gauge.DecreaseGauge();
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 1.0f) << "the bracket stops at the floor";
    EXPECT_EQ(gauge.m_starLevel, 1);
    gauge.DecreaseGauge();
    EXPECT_EQ(gauge.m_ignoredMisses, 1) << "forgiven";
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 1.0f);
    gauge.DecreaseGauge();
    EXPECT_EQ(gauge.m_starLevel, 0);
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 0.0f);

    FlourishMan low(1);
    low.m_gaugeLevel = 0.5f;
    low.DecreaseGauge();
    EXPECT_FLOAT_EQ(low.m_gaugeLevel, 0.3750012f);
    int misses = 1;
    for (; misses < 10 && low.m_gaugeLevel > 0.0f; ++misses) {
        low.DecreaseGauge();
    }
    EXPECT_EQ(misses, 5) << "four misses of 0.1249988 empty a gauge of 0.5";
    low.DecreaseGauge();
    EXPECT_EQ(low.m_ignoredMisses, 1) << "an empty gauge forgives one miss";
    low.DecreaseGauge();
    EXPECT_EQ(low.m_ignoredMisses, 0);
    EXPECT_FLOAT_EQ(low.m_gaugeLevel, 0.0f);
}

TEST_F(ScoreTest, FlourishLevelUpWritesTheMessageFirstAndTheTopLevelDropsAUnit) {
    FlourishMan gauge(1);
    gauge.m_gaugeLevel = 0.9f;
    gauge.IncreaseGauge(0.3f);
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 1.0f);
    EXPECT_TRUE(gauge.IsFlourishReady());
    gauge.LevelUp();
    EXPECT_EQ(gauge.m_starLevel, 1);
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 1.0f);
    EXPECT_FALSE(gauge.IsFlourishReady()) << "level 1 needs 2.0";

    FlourishMan top(0);
    top.m_starLevel = 2;
    top.m_gaugeLevel = 3.0f;
    top.LevelUp();
    EXPECT_EQ(top.m_starLevel, 2);
    EXPECT_FLOAT_EQ(top.m_gaugeLevel, 2.0f);

    const std::vector<FlourishLevelChangeMsg> changes = Posted<FlourishLevelChangeMsg>();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].mDancer, 1);
    EXPECT_EQ(changes[0].mLevelPlusOne, 1);
    EXPECT_EQ(changes[1].mDancer, 0);
    EXPECT_EQ(changes[1].mLevelPlusOne, 3);

    FlourishMan almost(0);
    almost.m_gaugeLevel = 0.99995f;
    EXPECT_TRUE(almost.IsFlourishReady()) << "within the tolerance";
    almost.m_bTriggeringEnabled = false;
    EXPECT_FALSE(almost.CanTriggerFlourish());
    almost.ForceCanTriggerFlourish();
    EXPECT_TRUE(almost.CanTriggerFlourish());
}

// Records the flourish level changes the milestones are told.
class FlourishLevelLog final : public iMilestoneListener {
public:
    void FlourishLevel(int32_t dancer, int32_t level) override {
        changes.push_back({dancer, level});
    }
    std::vector<std::pair<int32_t, int32_t>> changes;
};

TEST_F(ScoreTest, EachFlourishLevelChangeIsAMilestoneOnce) {
    FlourishLevelLog log;
    SetMilestoneListener(&log);
    FlourishMan gauge(1);
    gauge.m_gaugeLevel = 1.0f;
    gauge.LevelUp();
    gauge.m_gaugeLevel = 2.0f;
    gauge.LevelUp();
    // A flourish at the top level keeps it: no change to tell.
    gauge.m_gaugeLevel = 3.0f;
    gauge.LevelUp();
    EXPECT_EQ(gauge.m_starLevel, 2);
    // Missing at the floor (once forgiven) loses the gauge and the level.
    gauge.m_gaugeLevel = 2.0f;
    gauge.DecreaseGauge();
    gauge.DecreaseGauge();
    EXPECT_EQ(gauge.m_starLevel, 0);
    FlourishMan other(0);
    other.ForceOnFire();
    SetMilestoneListener(nullptr);
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, 1}, {1, 2}, {1, 0}, {0, 1}};
    EXPECT_EQ(log.changes, expected);
}

TEST_F(ScoreTest, AReadyFlourishUntriggeredForSixBeatsCostsTheDancer) {
    FlourishMan gauge(1);
    gauge.m_starLevel = 1;
    gauge.m_gaugeLevel = 2.0f;
    mLinks.mSongSeconds = 10.0f;
    gauge.Update();
    EXPECT_EQ(gauge.m_triggerCounterEndTime, 13000) << "six 500 ms beats from 10 s";
    mLinks.mSongSeconds = 13.0f;
    gauge.Update();
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 2.0f) << "not later than the end yet";
    EXPECT_TRUE(Posted<FlourishTriggerMissMsg>().empty());
    mLinks.mSongSeconds = 13.001f;
    gauge.Update();
    EXPECT_FLOAT_EQ(gauge.m_gaugeLevel, 2.0f - 0.49999693036079407f);
    EXPECT_EQ(gauge.m_triggerCounterEndTime, -1);
    const std::vector<FlourishTriggerMissMsg> misses = Posted<FlourishTriggerMissMsg>();
    ASSERT_EQ(misses.size(), 1u);
    EXPECT_EQ(misses[0].mDancer, 1);

    // A gauge that is not ready runs no counter.
    gauge.Update();
    EXPECT_EQ(gauge.m_triggerCounterEndTime, -1);
}

TEST_F(ScoreTest, PercentIsTruncatedAfterTheDanceFactor) {
    struct Case {
        bool dance;
        float score;
        float maximum;
        int32_t percent;
    } const cases[] = {
        {true, 1000.0f, 1000.0f, 97},  {false, 1000.0f, 1000.0f, 100}, {false, 49.5f, 100.0f, 50},
        {false, 49.4f, 100.0f, 49},    {false, 150.0f, 100.0f, 100},   {true, 50.0f, 0.0f, 0},
        {true, 1031.0f, 1000.0f, 100}, {false, -5.0f, 100.0f, 0},
    };
    for (const Case& c : cases) {
        cScorer scorer(1, nullptr, 0.0f, 0);
        scorer.m_score = c.score;
        scorer.m_maxScore = c.maximum;
        scorer.m_perfectSequences = 3;
        scorer.m_completedSequences = 4;
        scorer.publishToBe(c.dance);
        const tEventResults& r = cGameBE::Data.results[1];
        EXPECT_EQ(r.percent, c.percent) << c.score << "/" << c.maximum << " dance " << c.dance;
        EXPECT_EQ(r.player, 1);
        EXPECT_EQ(r.perfectSequences, 3);
        EXPECT_EQ(r.completedSequences, 4);
    }
}

TEST_F(ScoreTest, TheRateComesFromBeatsWhoseMaximumChanged) {
    cScorer scorer(0, nullptr, 0.0f, 0);
    auto beat = [&] {
        sBeatMsg msg;
        cMsgBus::ms_instance->WriteMsg(msg);
        cMsgBus::ms_instance->Update();
        scorer.update();
    };
    scorer.m_score = 10.0f;
    scorer.m_maxScore = 20.0f;
    beat();
    beat();
    EXPECT_EQ(scorer.historyCount(), 1) << "nothing scored between the two beats";
    EXPECT_FLOAT_EQ(scorer.m_rate, 0.0f) << "one pair gives no rate";
    scorer.m_score = 40.0f;
    scorer.m_maxScore = 60.0f;
    beat();
    EXPECT_FLOAT_EQ(scorer.m_rate, 0.75f);
    scorer.m_score = 50.0f;
    scorer.m_maxScore = 80.0f;
    beat();
    EXPECT_FLOAT_EQ(scorer.m_rate, (0.75f + 0.5f) / 2.0f) << "the mean of the steps";
    scorer.m_score = 200.0f;  // far more than the maximum grew: the mean is clamped
    scorer.m_maxScore = 100.0f;
    beat();
    EXPECT_FLOAT_EQ(scorer.m_rate, 1.0f);
    // The ring keeps the last 15 pairs.
    for (int i = 0; i < 20; ++i) {
        scorer.m_maxScore += 10.0f;
        beat();
    }
    EXPECT_EQ(scorer.historyCount(), cScorer::kHistoryCapacity);
    EXPECT_FLOAT_EQ(scorer.historyAt(14).maximum, scorer.m_maxScore);
    EXPECT_FLOAT_EQ(scorer.historyAt(0).maximum, scorer.m_maxScore - 140.0f);
    EXPECT_FLOAT_EQ(scorer.m_rate, 0.0f) << "nothing scored while the maximum grew";

    const std::vector<ScoreStatusMsg> status = Posted<ScoreStatusMsg>();
    ASSERT_EQ(status.size(), 1u) << "one score message per update";
    EXPECT_EQ(status[0].mMaxScore, scorer.m_maxScore);
}

TEST_F(ScoreTest, TheMediatorMakesOneScorerPerContestantAndNoneForACutScene) {
    cDanceEvent cutScene(kGameTypeCutScene);
    cutScene.addPlayer(0, 0, kBrainLocalDancer, 0);
    auto* cut = dynamic_cast<cScoreMediator*>(cutScene.m_pScoreMediator);
    ASSERT_NE(cut, nullptr);
    cut->init(&cutScene);
    EXPECT_EQ(cut->getScorerCount(), 0);
    EXPECT_EQ(cut->getFlourish(0), nullptr);
    cFeBE::Data.currentFlow = kFEFlowShow;
    cut->publishToBe();
    EXPECT_EQ(mLinks.mFinalized, 1) << "the show still finalises its results";

    cKaraokeEvent duet(kGameTypeKaraokeCoop);
    duet.addPlayer(0, 0, kBrainSinger, 0);
    duet.addPlayer(1, 1, kBrainSinger, 1);
    auto* score = dynamic_cast<cScoreMediator*>(duet.m_pScoreMediator);
    score->init(&duet);
    ASSERT_EQ(score->getScorerCount(), 2);
    EXPECT_EQ(score->getScorer(1)->m_pFlourish, score->getFlourish(1));
    EXPECT_EQ(score->getScorer(2), nullptr);
    score->getScorer(0)->m_score = 30.0f;
    score->getScorer(0)->m_maxScore = 40.0f;
    score->publishToBe();
    ASSERT_EQ(mLinks.mShowResults.size(), 2u);
    EXPECT_EQ(mLinks.mShowResults[0].percent, 75) << "karaoke has no factor";
    EXPECT_EQ(mLinks.mShowResults[1].percent, 0) << "a base scorer publishes 0 %";
    score->purge();
    EXPECT_EQ(score->getScorerCount(), 0);
    EXPECT_EQ(score->getFlourish(0), nullptr);
}

TEST_F(ScoreTest, TheTrialResultLandsAtTheTrialsCurrentIndex) {
    cFeBE::Data.currentFlow = kFEFlowTrial;
    cFeBE::Data.trialFlow.currentTrialEvent = 1;
    cFeBE::Data.trialFlow.trialEvents[0].score = -1;
    cFeBE::Data.trialFlow.trialEvents[1].score = -1;
    cScorer scorer(0, nullptr, 0.0f, 0);
    scorer.m_score = 50.0f;
    scorer.m_maxScore = 100.0f;
    scorer.publishToBe(true);
    EXPECT_EQ(cFeBE::Data.trialFlow.trialEvents[1].score, 49);
    EXPECT_EQ(cFeBE::Data.trialFlow.trialEvents[0].score, -1);
    EXPECT_TRUE(mLinks.mShowResults.empty());
}

TEST_F(ScoreTest, OnlyAMainMenuGameMergesItsResultsIntoTheProfiles) {
    const auto common = std::make_unique<cCommonBE::tData>(cCommonBE::Data);
    cCommonBE::initPersistGameData();
    cKaraokeEvent duet(kGameTypeKaraokeCoop);
    duet.addPlayer(0, 2, kBrainSinger, 0);
    duet.addPlayer(1, 9, kBrainSinger, 1);
    duet.m_songId = 7;
    auto* score = dynamic_cast<cScoreMediator*>(duet.m_pScoreMediator);
    score->init(&duet);
    score->getScorer(0)->m_score = 30.0f;
    score->getScorer(0)->m_maxScore = 40.0f;
    // The show's, the trial's and the editor's flows keep their own records.
    for (const eFEFlow flow : {kFEFlowShow, kFEFlowTrial, kFEFlowChoreography, kFEFlowMain}) {
        cFeBE::Data.currentFlow = flow;
        score->publishToBe();
    }
    EXPECT_EQ(cCommonBE::Data.persist.scores[2].numScores, 1);
    EXPECT_EQ(cCommonBE::Data.persist.scores[2].averageScoreForEventType[3], 75);
    EXPECT_EQ(cCommonBE::Data.persist.scores[9].numScoresForEventType[3], 1);
    EXPECT_EQ(cCommonBE::Data.persist.stats[9].songPlayed[7], 1);
    score->purge();
    cCommonBE::Data = *common;
}

TEST_F(ScoreTest, OnePageMessagePerPageAndNoneForTheLastPage) {
    // The chart's tables live on the engine heap.
    const int code = support::RunWithEngineHeap([&] {
        support::ChartFixture chart;
        // Three pages: singing at 1-2 s, 4-5 s and 7-8 s.
        chart.vertices = {{1000.0f, 1, 60},
                          {2000.0f, 0, 60},
                          {4000.0f, 1, 62, 65535, 1, 1},
                          {5000.0f, 0, 62, 65535, 1, 1},
                          {7000.0f, 1, 64},
                          {8000.0f, 0, 64}};
        chart.pages = {0.0f, 3000.0f, 6000.0f};
        chart.vertices[0].lyric = chart.Lyric(u"la");
        const std::vector<uint8_t> image = chart.Image();
        Audio::cSongInfo info;
        ASSERT_TRUE(info.LoadImage(image.data(), image.size()));
        mLinks.mChart = &info;

        cKaraokeEvent* duet = new cKaraokeEvent(kGameTypeKaraokeCoop);
        duet->addPlayer(0, 0, kBrainSinger, 0);
        duet->addPlayer(1, 1, kBrainSinger, 1);
        MakeCurrent(duet);
        auto* score = dynamic_cast<cScoreMediator*>(duet->m_pScoreMediator);
        score->init(duet);
        std::vector<PageMsg> pages;
        for (int tenth = 0; tenth <= 100; ++tenth) {
            mLinks.mSongSeconds = static_cast<float>(tenth) * 0.1f;
            for (int i = 0; i < 2; ++i) {
                score->getScorer(i)->m_maxScore += 1.0f;
                score->getScorer(i)->m_score += 0.6f;
            }
            score->update();
            for (const PageMsg& m : Posted<PageMsg>()) {
                pages.push_back(m);
            }
        }
        // Passing the start of each page grades the stretch before it: the
        // lead-in, page 0 (at the end of its singing, 2 s) and page 1 (at 5 s);
        // page 2 is the last and is never graded.
        ASSERT_EQ(pages.size(), 3u);
        for (const PageMsg& page : pages) {
            EXPECT_EQ(page.mPlayer, 0) << "only the first scorer past a page posts";
            EXPECT_EQ(page.mGrade, 2) << "0.6 of the page's maximum";
        }
        EXPECT_EQ(pages[1].mSingerBefore, 0);
        EXPECT_EQ(pages[1].mSingerAfter, 1) << "the duet's second singer starts page 1";
        EXPECT_EQ(pages[2].mSingerBefore, 1);
        EXPECT_EQ(pages[2].mSingerAfter, 0);
        mLinks.mChart = nullptr;
        cGameFlowMan::get()->setSequence(nullptr);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
