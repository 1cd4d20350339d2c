// The motion detector: the groovy vote with its history, biases and
// forbidden labels, one-shot gestures, pausing, and the position smoother.

#include "dance/gesture/MotionDetector.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gesture_fixture.h"
#include "support/engine/engine_machine.h"

namespace {

using gesturetest::ArchiveContents;

// Labels by index: 0, 1, 2, 200, 202, and 400 (no group).
class Detector : public ::testing::Test {
protected:
    void Run(const std::function<void(MotionDetector&, const Classifier&)>& body) {
        ArchiveContents contents;
        contents.labels = {0, 1, 2, 200, 202, 400};
        const std::vector<uint8_t> bytes = gesturetest::Archive(contents);
        // No item database: no label stands for a groovy move, so positions
        // are never wanted and every completed job is a move job.
        EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                      Classifier classifier("test.big", kDanceStylePop);
                      ASSERT_TRUE(classifier.LoadFromImage(bytes.data(),
                                                           static_cast<uint32_t>(bytes.size())));
                      MotionDetector detector;
                      detector.SetClassifier(&classifier);
                      body(detector, classifier);
                  }));
    }

    // Fills the window with label index k's gesture.
    static void Perform(MotionDetector& detector, size_t index) {
        for (const std::vector<float>& sample : gesturetest::MovingWindow(index)) {
            detector.AddSample(sample.data(), 6);
        }
    }

    // Updates until `jobs` jobs have completed (one per update with this
    // budget while positions are not wanted).
    static void Votes(MotionDetector& detector, int jobs) {
        for (int k = 0; k < jobs; ++k) {
            detector.Update(1000.0f);
        }
    }
};

TEST_F(Detector, AGroovyNeedsHalfTheHistoryAndTwiceTheCurrentCount) {
    Run([&](MotionDetector& detector, const Classifier&) {
        Perform(detector, 0);
        Votes(detector, 9);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1) << "9 of 20 votes";
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(0), 0) << "10 of 20 votes";

        // History: 10 votes for 0, then votes for 2 push out the oldest 0s.
        // 2 wins once its count is above twice 0's: 14 against 6.
        Perform(detector, 2);
        Votes(detector, 13);
        EXPECT_EQ(detector.GetCurrentMotion(0), 0) << "13 against 7";
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(0), 2) << "14 against 6";
    });
}

TEST_F(Detector, BiasesWeighVotesAndBindingAgainClearsThem) {
    Run([&](MotionDetector& detector, const Classifier& classifier) {
        // At 0.5 the votes are halved and truncated: 19 votes weigh 9, 20
        // weigh 10.
        detector.SetBiasedLabel(0, 0.5f);
        Perform(detector, 0);
        Votes(detector, 19);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1);
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(0), 0);

        // At 0 a label can never win.
        detector.SetClassifier(&classifier);
        detector.SetBiasedLabel(1, 0.0f);
        detector.SetBiasedLabel(77, 5.0f);  // not a label: ignored
        Perform(detector, 1);
        Votes(detector, 30);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1);

        // Binding the classifier again resets the biases.
        detector.SetClassifier(&classifier);
        Perform(detector, 1);
        Votes(detector, 10);
        EXPECT_EQ(detector.GetCurrentMotion(0), 1);
    });
}

TEST_F(Detector, ForbiddingAGroovyDropsItAndItsVotes) {
    Run([&](MotionDetector& detector, const Classifier& classifier) {
        Perform(detector, 0);
        Votes(detector, 12);
        ASSERT_EQ(detector.GetCurrentMotion(0), 0);
        detector.AddForbiddenLabel(0);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1);
        // Forbidden, label 0 is never found: the same gesture gives another
        // label now (the nearest allowed one), never 0.
        Votes(detector, 25);
        EXPECT_NE(detector.GetCurrentMotion(0), 0);

        // Its 12 votes were erased: allowed again, one vote does not bring
        // it back.
        detector.SetClassifier(&classifier);
        Perform(detector, 0);
        Votes(detector, 12);
        detector.AddForbiddenLabel(0);
        detector.RemoveForbiddenLabel(0);
        Votes(detector, 2);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1);

        // Binding again clears the forbidden labels.
        detector.AddForbiddenLabel(0);
        detector.SetClassifier(&classifier);
        Perform(detector, 0);
        Votes(detector, 10);
        EXPECT_EQ(detector.GetCurrentMotion(0), 0);
    });
}

TEST_F(Detector, AnEmptyFilterFindsNoMove) {
    Run([&](MotionDetector& detector, const Classifier&) {
        for (int label : {0, 1, 2, 200, 202}) {
            detector.AddForbiddenLabel(label);
        }
        Perform(detector, 3);
        Votes(detector, 30);
        for (int group = 0; group < 3; ++group) {
            EXPECT_EQ(detector.GetCurrentMotion(group), -1) << group;
        }
    });
}

TEST_F(Detector, AOneShotLastsOneJobAndVotesForNoGroovy) {
    Run([&](MotionDetector& detector, const Classifier&) {
        // A groovy held for the whole history: 20 votes.
        Perform(detector, 1);
        Votes(detector, 20);
        ASSERT_EQ(detector.GetCurrentMotion(0), 1);
        Perform(detector, 3);  // label 200
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(2), 200);
        EXPECT_EQ(detector.GetCurrentMotion(0), 1);
        Perform(detector, 4);  // label 202, the same group
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(2), 202);
        Perform(detector, 2);  // groovy 2: the one-shot is gone
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(2), -1);
        // The two one-shots voted -1 over two of 1's votes: 2 wins at 13
        // votes against 5 (without those -1 votes it would take 14 against 6).
        Votes(detector, 11);
        EXPECT_EQ(detector.GetCurrentMotion(0), 1) << "12 against 6";
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(0), 2) << "13 against 5";
    });
}

TEST(MotionGroups, ByHundredsUpTo299) {
    const int cases[][2] = {{0, 0},   {99, 0},   {100, 1},  {150, 1}, {200, 2},
                            {299, 2}, {300, -1}, {400, -1}, {-1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(MotionDetector::GetGroupForLabel(c[0]), c[1]) << c[0];
    }
}

TEST_F(Detector, PausesNestAndWithoutAClassifierItIsInert) {
    Run([&](MotionDetector& detector, const Classifier&) {
        Perform(detector, 0);
        detector.Pause();
        detector.Pause();
        Votes(detector, 12);
        detector.Resume();
        Votes(detector, 12);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1) << "still paused";
        detector.Resume();
        detector.Resume();  // not below 0
        Votes(detector, 10);
        EXPECT_EQ(detector.GetCurrentMotion(0), 0);

        detector.SetInitialVelocity(2.0f);
        detector.ClearClassifier();
        Perform(detector, 1);
        Votes(detector, 30);
        EXPECT_TRUE(detector.IsIdle());
        EXPECT_EQ(detector.GetCurrentMotion(0), -1);
        EXPECT_EQ(detector.GetCurrentGroovyPosition(), -1.0f);
        EXPECT_EQ(detector.GetCurrentGroovyVelocity(), 2.0f);
    });
}

TEST_F(Detector, TheLongHistoryNeedsFifteenVotes) {
    Run([&](MotionDetector& detector, const Classifier&) {
        detector.SetHistoryLength(MotionDetector::HISTORY_LENGTH_LONG);
        Perform(detector, 2);
        Votes(detector, 14);
        EXPECT_EQ(detector.GetCurrentMotion(0), -1);
        Votes(detector, 1);
        EXPECT_EQ(detector.GetCurrentMotion(0), 2);
    });
}

TEST(Wrapping, PositionsAndDifferences) {
    EXPECT_FLOAT_EQ(MotionDetector::WrapPosToRange(1.25f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(MotionDetector::WrapPosToRange(-0.25f, 1.0f), 0.75f);
    EXPECT_FLOAT_EQ(MotionDetector::WrapPosToRange(-2.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(MotionDetector::WrapDiffToRange(-0.9f, 1.0f), 0.1f);
    EXPECT_FLOAT_EQ(MotionDetector::WrapDiffToRange(0.7f, 1.0f), -0.3f);
    EXPECT_FLOAT_EQ(MotionDetector::WrapDiffToRange(0.5f, 1.0f), 0.5f);
    EXPECT_FLOAT_EQ(MotionDetector::WrapDiffToRange(-1e30f, 1.0f), -1e30f + 1.0f);
    // Far out of range still ends within it.
    const float far = MotionDetector::WrapPosToRange(-1e30f, 1.0f);
    EXPECT_GE(far, 0.0f);
    EXPECT_LT(far, 1.0f);
}

TEST(PositionSmoother, PhaseErrorWrapsAcrossTheCycle) {
    MotionDetector::PositionSmoother smoother;
    smoother.Reset(0.0f);
    smoother.AddSample(0.95f);
    EXPECT_TRUE(smoother.IsActive()) << "a known speed activates at once";
    smoother.Update();
    smoother.AddSample(0.05f);
    // Error +0.1 at a gain of one frame (1/60 s).
    EXPECT_NEAR(smoother.GetPosition(), 0.95f + 0.1f / 60.0f, 1e-6f);
    // Speed 0.1 per frame = 6 cycles/s: the correction is capped at
    // 0.7476662 and weighed by the same gain.
    EXPECT_NEAR(smoother.GetVelocity(), 0.7476662f / 60.0f, 1e-6f);
}

TEST(PositionSmoother, WithoutATempoTheFirstTwoSamplesGiveTheSpeed) {
    MotionDetector::PositionSmoother smoother;
    smoother.Reset(-1.0f);
    smoother.AddSample(0.2f);
    EXPECT_FALSE(smoother.IsActive());
    EXPECT_EQ(smoother.GetPosition(), 0.2f);
    smoother.Update();
    smoother.AddSample(0.3f);  // 6 cycles/s: too fast to be a dance
    EXPECT_FALSE(smoother.IsActive());
    EXPECT_EQ(smoother.GetPosition(), 0.3f);
    for (int f = 0; f < 30; ++f) {
        smoother.Update();
    }
    smoother.AddSample(0.35f);  // 0.05 in half a second
    EXPECT_TRUE(smoother.IsActive());
    EXPECT_NEAR(smoother.GetVelocity(), 0.1f, 1e-5f);
    EXPECT_TRUE(smoother.IsGoingTooSlowly());
}

TEST(PositionSmoother, TracksASteadyMoveWithinItsLimits) {
    MotionDetector::PositionSmoother smoother;
    smoother.Reset(0.5f);
    // A move at 1.2 cycles/s sampled every third frame.
    float truth = 0.1f;
    for (int f = 0; f < 600; ++f) {
        truth = MotionDetector::WrapPosToRange(truth + 1.2f / 60.0f, 1.0f);
        smoother.Update();
        if (f % 3 == 0) {
            smoother.AddSample(truth);
        }
    }
    EXPECT_NEAR(smoother.GetVelocity(), 1.2f, 0.01f);
    EXPECT_NEAR(MotionDetector::WrapDiffToRange(smoother.GetPosition() - truth, 1.0f), 0.0f, 0.02f);
    // Far too fast a move: the velocity stops at its ceiling.
    for (int f = 0; f < 600; ++f) {
        truth = MotionDetector::WrapPosToRange(truth + 0.2f, 1.0f);
        smoother.Update();
        smoother.AddSample(truth);
    }
    EXPECT_LE(smoother.GetVelocity(), MotionDetector::PositionSmoother::kMaxVelocity);
    // A second sample in the same frame changes nothing.
    const float before = smoother.GetPosition();
    smoother.AddSample(0.5f);
    EXPECT_EQ(smoother.GetPosition(), before);
}

}  // namespace
