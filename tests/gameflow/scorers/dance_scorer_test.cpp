// The dance scorer graded against real move managers and timelines: combos
// and their points, the star gate on the choreography's combos, improvised
// dancing, the first beat, stars, the flourish gauge, the dance meters, the
// song set-up, and the scorer maker the game installs.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/message/MsgBus.h"
#include "dance/stage/MoveMan.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cKaraokeEvent.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/links/population_links.h"
#include "gameflow/score/FlourishMan.h"
#include "gameflow/score/cDanceScorer.h"
#include "gameflow/score/cKaraokeScorer.h"
#include "gameflow/score/cScoreMediator.h"
#include "gameflow/score/score_links.h"
#include "gameflow/score/scorer_maker.h"
#include "stage_fixture.h"

namespace {

const eDancer kDancer0 = static_cast<eDancer>(0);
// Item database fixture: sequence 0 is a pop combo of level 1 with four
// swings whose dancer-0 swings are 0, 1, 2, 3; no record has id 99.
constexpr int kLevel1Combo = 0;
constexpr int kNoCombo = 99;
constexpr tBEGameType kAudition = static_cast<tBEGameType>(9);

class FakeScoreLinks final : public iScoreLinks {
public:
    float SongTimeSeconds(bool) override { return songSeconds; }
    float BeatLengthMs(int32_t) override { return 500.0f; }
    float SongLengthSeconds() override { return songLength; }
    bool SongLoops() override { return loops; }
    void PlaySingleSound(int32_t kind, int32_t dancer) override {
        sounds.emplace_back(kind, dancer);
    }

    float songSeconds = 1.0f;
    float songLength = 0.0f;
    bool loops = false;
    std::vector<std::pair<int32_t, int32_t>> sounds;
};

class DanceScorerTest : public stagetest::StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        mNow = 20;
        mCompleted.clear();
        mMeters.clear();
        mLinks = FakeScoreLinks();
        cMsgBus::ms_instance = &mHost.messages;
        SetScoreLinks(&mLinks);
        UseEvent(kGameTypeDance);
        cCommonBE::Data.gameType = kGameTypeDance;
        MoveMan::Create(kGameTypeDance);
        mMan = MoveMan::Get(kDancer0);
        const t2Vector cell(2.0f, 2.0f);
        mMan->GetPlayerTimeline().Reset(cell, cell);
        mMan->GetTargetTimeline().Reset(cell, cell);
        mMan->GetQuery().Reset();
        mGauge = std::make_unique<FlourishMan>(0);
        mScorer = std::make_unique<cDanceScorer>(0, mGauge.get(), 0.0f, 0);
        ASSERT_TRUE(mScorer->linkToMoveQuery(mMan->GetQuery()));
    }
    void TearDown() override {
        mScorer.reset();
        mGauge.reset();
        cGameFlowMan::get()->setSequence(nullptr);
        SetScoreLinks(nullptr);
        cMsgBus::ms_instance = nullptr;
        StageTest::TearDown();
    }

    // Makes a playing event of that game type the current one.
    void UseEvent(tBEGameType type) {
        auto* event = new cDanceEvent(type);
        auto* sequence = new cGameEventSequence();
        sequence->addEvent(event);
        sequence->m_currentEvent = event;
        cGameFlowMan::get()->setSequence(sequence);
        event->m_state = kEventPlaying;
    }

    // One game update at song time t (ms): the bus turns over, what the
    // previous update posted is collected, then the move manager steps.
    void Frame(int32_t t) {
        mHost.messages.Update();
        for (const auto* m = mHost.messages.ReadFrameMsg<SequenceCompleteMsg>(); m != nullptr;
             m = mHost.messages.NextReadFrameMsg(m)) {
            mCompleted.push_back(*m);
        }
        for (const auto* m = mHost.messages.ReadFrameMsg<DanceMetersMsg>(); m != nullptr;
             m = mHost.messages.NextReadFrameMsg(m)) {
            mMeters.push_back(*m);
        }
        mMan->Update(t);
    }

    // Updates every 20 ms up to `to`, doing each planned action in the update
    // at its time (the dancer's moves land at the manager's now).
    void Run(int32_t to, std::vector<std::pair<int32_t, std::function<void()>>> plan = {}) {
        size_t next = 0;
        for (; mNow <= to; mNow += 20) {
            Frame(mNow);
            while (next < plan.size() && plan[next].first <= mNow) {
                plan[next].second();
                ++next;
            }
        }
    }

    // A choreography with a combo: trigger at 1,000 ms, begin at 2,000,
    // complete at 6,000, which gives four 750 ms swing windows from 3,000.
    void ChoreographCombo(int comboId) {
        MoveTimeline& choreography = mMan->GetChoreography();
        const Sequence combo(comboId, kDancer0);
        choreography.AddSequenceTrigger(combo, 1000);
        choreography.AddSequenceBegin(combo, 2000);
        choreography.AddSequenceComplete(6000);
    }

    // The dancer begins the combo at 2,000 and swings once in each window
    // (`windowMs` long, the 3,000 ms from 3,000 shared by the combo's
    // swings); `right[i]` says whether swing i is the asked one.
    std::vector<std::pair<int32_t, std::function<void()>>> DanceCombo(int comboId,
                                                                      std::vector<bool> right,
                                                                      int32_t windowMs = 750) {
        std::vector<std::pair<int32_t, std::function<void()>>> plan;
        plan.emplace_back(2000,
                          [this, comboId] { mMan->AddSequenceBegin(Sequence(comboId, kDancer0)); });
        for (size_t i = 0; i < right.size(); ++i) {
            const SwingId id = right[i] ? static_cast<SwingId>(i) : static_cast<SwingId>(5);
            plan.emplace_back(3100 + windowMs * static_cast<int32_t>(i),
                              [this, id] { mMan->AddSwing(SwingMove(id)); });
        }
        return plan;
    }

    int CountEvents(const MoveTimeline& timeline, uint32_t type) const {
        int n = 0;
        for (int i = 0; i < timeline.GetCount(); ++i) {
            n += timeline.GetEventAt(i)->type == type ? 1 : 0;
        }
        return n;
    }

    FakeScoreLinks mLinks;
    MoveMan* mMan = nullptr;
    std::unique_ptr<FlourishMan> mGauge;
    std::unique_ptr<cDanceScorer> mScorer;
    int32_t mNow = 20;
    std::vector<SequenceCompleteMsg> mCompleted;
    std::vector<DanceMetersMsg> mMeters;
};

// No groovy is danced, so the score is the swings' and the combo's points.
TEST_F(DanceScorerTest, CombosEarnSwingPointsAndTheirResultsPoints) {
    struct Case {
        const char* name;
        tBEGameType type;
        std::vector<bool> right;
        float score;
        int32_t result;
        int32_t perfect;
    } const cases[] = {
        // 3 of 4 is 0.75, at least level 1's 0.6665925.
        {"three of four approve", kGameTypeDance, {true, true, false, true}, 3 * 50 + 500, 1, 0},
        {"an audition approves nothing", kAudition, {true, true, false, true}, 3 * 50, 0, 0},
        // Perfect points only, not the approved ones besides.
        {"all right is perfect", kGameTypeDance, {true, true, true, true}, 4 * 50 + 1000, 2, 1},
        {"two of four fail", kGameTypeDance, {true, false, true, false}, 2 * 50, 0, 0},
        {"missed swings fail", kGameTypeDance, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        UseEvent(c.type);
        mScorer->m_stars = 1;
        ChoreographCombo(kLevel1Combo);
        Run(6600, DanceCombo(kLevel1Combo, c.right));

        EXPECT_FLOAT_EQ(mScorer->m_score, c.score);
        EXPECT_EQ(mScorer->m_perfectSequences, c.perfect);
        EXPECT_EQ(mScorer->m_completedSequences, 1) << "counted whatever the result";
        EXPECT_EQ(mScorer->m_rightSwings,
                  static_cast<int32_t>(std::count(c.right.begin(), c.right.end(), true)));
        EXPECT_FALSE(mScorer->m_inSequence);
        EXPECT_FALSE(mScorer->m_currentSequence.IsValid()) << "left at the target's complete";
        EXPECT_EQ(CountEvents(mMan->GetPlayerTimeline(), MoveTimeline::kSequenceEnd), 1);
        ASSERT_EQ(mCompleted.size(), 1u);
        EXPECT_EQ(mCompleted[0].mDancer, 0);
        EXPECT_EQ(mCompleted[0].mSequence.mId, kLevel1Combo);
        EXPECT_EQ(mCompleted[0].mResult, c.result);
    }
}

// Each level's combo approved with the fewest right swings whose share
// reaches its approval ratio, and failed with one fewer. Level 3's 3 of 4 is
// the share that equals a ratio (0.75) exactly.
TEST_F(DanceScorerTest, ACombosShareAtItsLevelsApprovalRatioApprovesIt) {
    struct Case {
        int level;
        int swings;
        int right;  // the fewest right swings that reach the level's ratio
        float approvedPoints;
    } const cases[] = {
        {1, 3, 2, 500.0f},   // 0.6666667 against 0.6665925
        {2, 4, 2, 1250.0f},  // 0.5 against 0.4999802
        {3, 4, 3, 1750.0f},  // 0.75 against 0.75
        {4, 5, 3, 3000.0f},  // 0.6 against 0.5999858
        {5, 5, 4, 4000.0f},  // 0.8 against 0.7999704
    };
    constexpr int kCombo = 3;  // the next free record of the item database
    for (const Case& c : cases) {
        for (const int right : {c.right, c.right - 1}) {
            const bool approved = right == c.right;
            SCOPED_TRACE(testing::Message()
                         << "level " << c.level << ", " << right << " of " << c.swings << " right");
            TearDown();
            SetUp();
            mDb->AddSequence(movestest::MakeSequence(kCombo, kDanceStylePop, c.level, c.swings));
            mScorer->m_stars = 1;
            ChoreographCombo(kCombo);
            // The wrong swings first, the right ones after.
            std::vector<bool> swings(static_cast<size_t>(c.swings), false);
            std::fill(swings.end() - right, swings.end(), true);
            Run(6600, DanceCombo(kCombo, swings, 3000 / c.swings));

            ASSERT_EQ(mCompleted.size(), 1u);
            EXPECT_EQ(mCompleted[0].mResult, approved ? 1 : 0);
            EXPECT_EQ(mScorer->m_rightSwings, right);
            EXPECT_EQ(mScorer->m_wrongSwings, c.swings - right);
            EXPECT_FLOAT_EQ(mScorer->m_score, 50.0f * static_cast<float>(right) +
                                                  (approved ? c.approvedPoints : 0.0f));
        }
    }
}

TEST_F(DanceScorerTest, WithoutAStarTheChoreographysComboNeverReachesTheTarget) {
    for (const int32_t stars : {0, 1}) {
        SCOPED_TRACE(stars);
        TearDown();
        SetUp();
        mScorer->m_stars = stars;
        ChoreographCombo(kLevel1Combo);
        Run(6600);
        const MoveTimeline& target = mMan->GetTargetTimeline();
        EXPECT_EQ(CountEvents(target, MoveTimeline::kSequenceTrigger), stars > 0 ? 1 : 0);
        EXPECT_EQ(CountEvents(target, MoveTimeline::kSequenceBegin), stars > 0 ? 1 : 0);
        // Either way the maximum learns of the combo and its trigger beat.
        EXPECT_EQ(mScorer->m_upcomingSequence.GetId(), kLevel1Combo);
        EXPECT_FLOAT_EQ(mScorer->m_triggerBeat, 2.0f);
    }
}

// A begin naming no combo has no level: it must not earn (or count) the
// points of the first level's row.
TEST_F(DanceScorerTest, ASequenceNamingNoComboEarnsNothingAndCountsNoCompletion) {
    for (const int combo : {kNoCombo, kLevel1Combo}) {
        SCOPED_TRACE(combo);
        TearDown();
        SetUp();
        mScorer->setupMusicBasedInfo();
        mScorer->m_stars = 1;
        ChoreographCombo(combo);
        Run(6600, DanceCombo(combo, {}));
        const bool valid = combo != kNoCombo;
        EXPECT_FLOAT_EQ(mScorer->m_score, 0.0f);
        EXPECT_EQ(mScorer->m_completedSequences, valid ? 1 : 0);
        EXPECT_EQ(mScorer->m_perfectSequences, 0);
        // The maximum offers a combo's perfect points only for a real combo.
        EXPECT_FLOAT_EQ(mScorer->m_maxSequencePoints, valid ? 1000.0f : 0.0f);
        EXPECT_FLOAT_EQ(mScorer->m_maxScore, valid ? 1000.0f : 0.0f);
        EXPECT_FALSE(mScorer->m_inSequence) << "the dancer is let out of it all the same";
    }
}

TEST_F(DanceScorerTest, ImprovisedDancingKeepsTheWeightsAndOffersComboPointsOnlyWhenBegun) {
    struct Case {
        bool improvised;
        bool begin;
        float groovyMultiplier;
        float sequenceMaximum;
    } const cases[] = {
        // Choreographed: a groovy without a target one is half-weighted and
        // the combo's points are offered as soon as its window opens.
        {false, false, 0.5000227f, 1000.0f},
        {true, false, 1.0f, 0.0f},
        {true, true, 1.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.improvised << c.begin);
        TearDown();
        SetUp();
        mScorer->setupMusicBasedInfo();
        const t2Vector cell(2.0f, 2.0f);
        std::vector<std::pair<int32_t, std::function<void()>>> plan;
        if (c.improvised) {
            MoveMan::StartImprovisedMode(1, kDanceStylePop, &cell);
            // The dancer's own combo goes on the target: trigger at 1,000,
            // begin eight beats on.
            plan.emplace_back(
                1000, [this] { mMan->AddSequenceTrigger(Sequence(kLevel1Combo, kDancer0), 0.0f); });
        } else {
            ChoreographCombo(kLevel1Combo);
            mScorer->m_stars = 1;
        }
        plan.emplace_back(1200, [this] { mMan->AddGroovyToPlayer(GroovyMove(0)); });
        plan.emplace_back(1300, [this] { mMan->AddDisplacement(DisplacementMove(kMoveLeft)); });
        if (c.begin) {
            plan.emplace_back(5000,
                              [this] { mMan->AddSequenceBegin(Sequence(kLevel1Combo, kDancer0)); });
        }
        Run(1500, plan);
        EXPECT_FLOAT_EQ(mScorer->m_groovyMultiplier, c.groovyMultiplier);
        // A step the target did not take puts the dancer off position.
        EXPECT_FLOAT_EQ(mScorer->m_positionMultiplier, c.improvised ? 1.0f : 0.5f);
        if (c.improvised) {
            EXPECT_FLOAT_EQ(mScorer->m_tempoMultiplier, 1.0f);
        }
        Run(6000, plan);
        EXPECT_FLOAT_EQ(mScorer->m_maxSequencePoints, c.sequenceMaximum);
    }
}

// The maximum weighs a target groovy held too long: its variety weight is
// the one of the highest threshold passed (8, 12, 16, ... beats), and so
// does a target that has not stepped for long.
TEST_F(DanceScorerTest, ALongTargetGroovyLowersTheMaximumsWeight) {
    mScorer->setupMusicBasedInfo();
    mMan->GetChoreography().AddGroovy(GroovyMove(0), 500);
    struct Step {
        int32_t until;
        float groovyWeight;
        float stepWeight;  // the steps' thresholds are 16, 24, 36, ... beats
    } const steps[] = {{4000, 1.0f, 1.0f}, {5500, 0.914968f, 1.0f}, {9000, 0.7490131f, 0.9149691f}};
    float previousMaximum = 0.0f;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.until);
        Run(step.until);
        EXPECT_TRUE(mScorer->m_targetGroovyRunning);
        EXPECT_FLOAT_EQ(mScorer->m_groovyVarietyMultiplier, step.groovyWeight);
        EXPECT_FLOAT_EQ(mScorer->m_displacementVarietyMultiplier, step.stepWeight);
        EXPECT_GT(mScorer->m_maxScore, previousMaximum);
        previousMaximum = mScorer->m_maxScore;
    }
    // 17 beats of the song's groovy points, each weighted as it came.
    EXPECT_LT(mScorer->m_maxScore, 17.0f * 50.03f);
    EXPECT_GT(mScorer->m_maxScore, 13.0f * 50.0f);
    EXPECT_FLOAT_EQ(mScorer->m_score, 0.0f) << "the dancer danced nothing";
}

TEST_F(DanceScorerTest, NoCounterGrowsDuringTheFirstBeatOfScoring) {
    mScorer->setupMusicBasedInfo();
    EXPECT_FLOAT_EQ(mScorer->m_beatCounter, -1.0f);
    Run(480);  // 0.96 of a 500 ms beat
    EXPECT_NEAR(mScorer->m_beatCounter, -0.04f, 1e-4f);
    EXPECT_FLOAT_EQ(mScorer->m_beatsSincePlayerGroovy, 0.0f);
    EXPECT_FLOAT_EQ(mScorer->m_beatsSincePlayerDisplacement, 0.0f);
    EXPECT_FLOAT_EQ(mScorer->m_beatsSinceTargetGroovy, 0.0f);
    EXPECT_FLOAT_EQ(mScorer->m_beatsSinceTargetDisplacement, 0.0f);
    Run(1000);
    EXPECT_NEAR(mScorer->m_beatCounter, 1.0f, 1e-4f);
    EXPECT_NEAR(mScorer->m_beatsSincePlayerGroovy, 1.0f, 0.05f);
    EXPECT_NEAR(mScorer->m_beatsSinceTargetGroovy, 1.0f, 0.05f);
}

TEST_F(DanceScorerTest, StarsFollowFlourishesAndLossesWithinRangeUnlessForced) {
    struct Case {
        const char* name;
        int32_t stars;
        int flourishLevel;  // -1: no flourish
        std::vector<int32_t> losses;
        int32_t forced;  // the demo message's value; -2: no message
        int32_t expected;
    } const cases[] = {
        {"a level 0 flourish", 1, 0, {}, -2, 2},
        {"a level 2 flourish", 4, 2, {}, -2, 7},
        {"capped at 99", 98, 2, {}, -2, 99},
        {"only the first loss counts", 5, -1, {2, 1}, -2, 3},
        {"never below 0", 1, -1, {5}, -2, 0},
        {"forced stars pin the count", 40, 2, {}, 1, 1},
        {"no forced stars", 2, 1, {}, -1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mScorer->setupMusicBasedInfo();
        mScorer->m_stars = c.stars;
        Run(200);
        for (const int32_t lost : c.losses) {
            StarLossMsg loss;
            loss.mPlayer = 0;
            loss.mStarsLost = lost;
            mHost.messages.WriteMsg(loss);
        }
        StarLossMsg otherDancer;
        otherDancer.mPlayer = 1;
        otherDancer.mStarsLost = 50;
        mHost.messages.WriteMsg(otherDancer);
        if (c.forced != -2) {
            FlourishDemoMsg demo;
            demo.mValue = c.forced;
            mHost.messages.WriteMsg(demo);
        }
        Run(220);
        if (c.flourishLevel >= 0) {
            mMan->AddFlourish(FlourishMove(0, c.flourishLevel));
        }
        Run(400);
        EXPECT_EQ(mScorer->m_stars, c.expected);
    }
}

TEST_F(DanceScorerTest, TheGaugeFillsOnGoodBeatsAndAFlourishLevelsItUp) {
    mScorer->setupMusicBasedInfo();
    MoveTimeline& choreography = mMan->GetChoreography();
    choreography.AddGroovy(GroovyMove(0), 1000);
    const auto postBeat = [this] {
        sBeatMsg beat;
        beat.mBeatLengthMs = 500;
        mHost.messages.WriteMsg(beat);
    };
    std::vector<std::pair<int32_t, std::function<void()>>> plan;
    plan.emplace_back(1000, [this] { mMan->AddGroovyToPlayer(GroovyMove(0)); });
    for (int32_t t = 1500; t <= 4000; t += 500) {
        plan.emplace_back(t, postBeat);
    }
    Run(4000, plan);
    EXPECT_EQ(mScorer->m_gaugeStartTime, 1500) << "half a second after the first groovy";
    EXPECT_GT(mGauge->m_gaugeLevel, 0.0f);

    // A charge going on holds the gauge still.
    ChargeMsg charge;
    charge.mDancer = 0;
    mHost.messages.WriteMsg(charge);
    Run(4100);
    EXPECT_FALSE(mGauge->m_bTriggeringEnabled);
    const float filled = mGauge->m_gaugeLevel;
    postBeat();
    Run(4200);
    EXPECT_FLOAT_EQ(mGauge->m_gaugeLevel, filled);

    // A flourish levels the gauge up with the flourish sound, without a
    // position outside co-op events.
    mGauge->m_gaugeLevel = 1.0f;
    mMan->AddFlourish(FlourishMove(0, 0));
    Run(4300);
    EXPECT_EQ(mGauge->m_starLevel, 1);
    EXPECT_TRUE(mGauge->m_bFlourished);
    EXPECT_FALSE(mGauge->m_bTriggeringEnabled);
    ASSERT_EQ(mLinks.sounds.size(), 1u);
    EXPECT_EQ(mLinks.sounds[0], std::make_pair(1, -1));
    // The flourish's trigger completing lets the gauge fill again.
    FlourishTriggerCompleteMsg done;
    done.mDancer = 0;
    mHost.messages.WriteMsg(done);
    Run(4400);
    EXPECT_TRUE(mGauge->m_bTriggeringEnabled);
}

TEST_F(DanceScorerTest, PastTheScoringEndOfASongThatDoesNotLoopTheGaugeRests) {
    mScorer->setupMusicBasedInfo();
    mLinks.songSeconds = mScorer->m_scoringEndTime;
    mMan->AddFlourish(FlourishMove(0, 0));
    Run(200);
    EXPECT_EQ(mGauge->m_starLevel, 0);
    EXPECT_TRUE(mLinks.sounds.empty());
    mLinks.loops = true;
    mMan->AddFlourish(FlourishMove(0, 0));
    Run(400);
    EXPECT_EQ(mGauge->m_starLevel, 1) << "a looping song drives the gauge";
}

TEST_F(DanceScorerTest, DanceMetersWarnOfAMissingGroovyOrMissingCombos) {
    struct Case {
        int32_t stars;
        int32_t groovy;
        int32_t sequence;
    } const cases[] = {
        // 26 beats without a groovy is past level 1's 24 alert beats.
        {0, 2, 0},
        // With a star to spend and no combo danced the combo alert wins:
        // (200 + 0) / (0.5 x 1,500) is below 0.4.
        {1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stars);
        TearDown();
        SetUp();
        mScorer->setupMusicBasedInfo();
        mLinks.songSeconds = 10.0f;
        mLinks.songLength = 20.0f;
        mScorer->m_stars = c.stars;
        Run(13'000);
        ASSERT_FALSE(mMeters.empty());
        const DanceMetersMsg& last = mMeters.back();
        EXPECT_EQ(last.mDancer, 0);
        EXPECT_EQ(last.mGroovyMeter, c.groovy);
        EXPECT_EQ(last.mDisplacementMeter, 0) << "level 1 has no step meter";
        EXPECT_EQ(last.mSequenceMeter, c.sequence);
        EXPECT_FLOAT_EQ(last.mPerformanceRatio, 0.0f) << "nothing to dance, nothing reachable";
        EXPECT_EQ(last.mLowAtHalfTime, 1) << "half the song gone at validity 0";
    }
}

TEST_F(DanceScorerTest, SongSetUpAndTheEditedLevel) {
    mBeats = cConstantTempoBeats(120.0f, 100);
    EXPECT_FLOAT_EQ(mScorer->m_scoringEndTime, -1.0f);
    EXPECT_FLOAT_EQ(mScorer->m_groovyPointsPerBeat, 50.024445f);
    EXPECT_EQ(mScorer->m_validChoreographyPoints, 7499) << "340 beats at level 1, truncated";
    mScorer->setupMusicBasedInfo();
    EXPECT_FLOAT_EQ(mScorer->m_scoringEndTime, 49.5f) << "beat 99 of 100";
    EXPECT_FLOAT_EQ(mScorer->m_groovyPointsPerBeat, 0.0065574646f * 20.0f / 30.01561f + 50.017887f);
    EXPECT_EQ(mScorer->m_validChoreographyPoints, 2205);
    mScorer->setEditedChoreographyLevel(3);
    EXPECT_EQ(mScorer->m_choreographyLevel, 3);
    EXPECT_EQ(mScorer->m_validChoreographyPoints, 5146);
}

TEST_F(DanceScorerTest, SequencePointsAreThoseOfTheComboBeingScored) {
    float approved = -1.0f;
    float perfect = -1.0f;
    EXPECT_FALSE(mScorer->getSequencePoints(approved, perfect));
    mScorer->m_stars = 1;
    ChoreographCombo(kLevel1Combo);
    Run(2500, DanceCombo(kLevel1Combo, {}));
    ASSERT_TRUE(mScorer->getSequencePoints(approved, perfect));
    EXPECT_FLOAT_EQ(approved, 500.0f);
    EXPECT_FLOAT_EQ(perfect, 1000.0f);
    const iBrainDanceScorer& brain = *mScorer;
    EXPECT_FLOAT_EQ(brain.approvalRatio(1), 0.6665925f);
}

TEST_F(DanceScorerTest, TheInstalledMakerGivesEachEventItsKindOfScorer) {
    InstallScorerMaker();
    const cPopulationBrainHost brains;
    for (const tBEGameType type : {kGameTypeDance, kGameTypeKaraokeSolo}) {
        SCOPED_TRACE(type);
        iGameEvent* event = type == kGameTypeDance
                                ? static_cast<iGameEvent*>(new cDanceEvent(type))
                                : static_cast<iGameEvent*>(new cKaraokeEvent(type));
        event->addPlayer(0, 0, kBrainLocalDancer, 0);
        auto* sequence = new cGameEventSequence();
        sequence->addEvent(event);
        sequence->m_currentEvent = event;
        cGameFlowMan::get()->setSequence(sequence);
        auto* mediator = dynamic_cast<cScoreMediator*>(event->m_pScoreMediator);
        ASSERT_NE(mediator, nullptr);
        mediator->init(event);
        ASSERT_EQ(mediator->getScorerCount(), 1);
        auto* dance = dynamic_cast<cDanceScorer*>(mediator->getScorer(0));
        EXPECT_EQ(dance != nullptr, type == kGameTypeDance);
        EXPECT_EQ(dynamic_cast<cKaraokeScorer*>(mediator->getScorer(0)) != nullptr,
                  type == kGameTypeKaraokeSolo);
        EXPECT_EQ(mediator->getScorer(0)->m_pFlourish, mediator->getFlourish(0));
        // The computer dancers find the same scorer.
        EXPECT_EQ(brains.danceScorer(0), static_cast<iBrainDanceScorer*>(dance));
        EXPECT_EQ(brains.danceScorer(1), nullptr);
    }
    cScoreMediator::SetScorerMaker(nullptr);
}

}  // namespace
