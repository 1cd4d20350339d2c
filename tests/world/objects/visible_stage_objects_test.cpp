// The visible stage objects: flourish lights take the dancers' opacities by
// their model's bits, and beat-stepped objects take one step of their
// animation per beat, start again after their last step and stop on the
// song's last beat.

#include "world/visible_stage_objects.h"
#include "object_stand_ins.h"
#include "support/anim_record_fixture.h"
#include "world/cAnimObjectNode.h"

namespace {

TEST(VisibleStageObjects, FlourishLightsTakeTheirOpacityByTheirModelsBits) {
    struct Case {
        uint32_t modelFlags;
        float visibility;
    };
    const Case cases[] = {
        {kModelOnFireLit, 0.25f},
        {kModelLuminaroLit, 0.75f},
        {kModelOnFireLit | kModelLuminaroLit, 0.25f},  // on fire wins
        {kModelUnfogged, 1.0f},                        // not a flourish light
    };
    for (const Case& c : cases) {
        tModelRecord model;
        model.m_flags = c.modelFlags;
        tInstanceRecord instance;
        instance.m_visibility = 1.0f;
        instance.m_model = &model;
        tInstanceRecord modelless;
        modelless.m_visibility = 1.0f;
        tInstanceRecord* visible[] = {&instance, nullptr, &modelless};
        ApplyFlourishOpacities(visible, 3, 0.25f, 0.75f);
        EXPECT_EQ(instance.m_visibility, c.visibility) << c.modelFlags;
        EXPECT_EQ(modelless.m_visibility, 1.0f);
    }
}

class BeatStepTest : public ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        // Two steps over a two-second animation: a second of it a beat.
        m_model.m_animationLength = 2.0f;
        m_model.m_beatSteps = 2;
        m_model.m_animations.push_back(animtest::TurnAboutZ(2.0f, 180.0f));
        tModelPart part;
        part.m_anim = 0;
        m_model.m_parts.push_back(part);
        m_record.m_matrix = t4mat::Identity;
        m_record.m_model = &m_model;
        tMakeAnimObjectData data;  // as resolution makes them, waiting
        data.m_startFrame = 0.0f;
        data.m_endFrame = 60.0f;
        data.m_initialFrame = 0.0f;
        m_node = new cAnimObjectNode(1, kObjNodeWorldAnimated, &m_record, &data);
        gBucketMan.mergeBucket(1);
    }
    // One beat message, then the updates of one beat.
    void beat(float seconds, bool last, int updates) {
        tInstanceRecord* visible[] = {&m_record};
        StepBeatAnimations(visible, 1, seconds, last);
        for (int i = 0; i < updates; ++i) {
            gBucketMan.updateBucket(1);
        }
    }

    tModelRecord m_model;
    tInstanceRecord m_record;
    cAnimObjectNode* m_node = nullptr;
};

TEST_F(BeatStepTest, OneStepABeatAgainFromTheStartAndStoppedOnTheLast) {
    struct Step {
        float beatSeconds;
        bool last;
        float frame;  // seconds, after the beat's updates
        int32_t steps;
        uint8_t playing;
    };
    // Half-second beats: 30 updates each.
    const Step steps[] = {
        {0.5f, false, 1.0f, 1, 1}, {0.5f, false, 2.0f, 2, 1},
        {0.5f, false, 1.0f, 1, 1},  // after the last step: from time 0 again
        {0.0f, false, 2.0f, 1, 1},  // no length: no step, the speed carries on
        {0.5f, true, 2.0f, 2, 0},   // the last beat stops it where it stands
    };
    for (const Step& step : steps) {
        beat(step.beatSeconds, step.last, 30);
        EXPECT_NEAR(m_node->m_frame, step.frame, 1e-3f) << step.steps;
        EXPECT_EQ(m_record.m_beatStep, step.steps);
        EXPECT_EQ(m_node->m_playing, step.playing);
    }
    EXPECT_FLOAT_EQ(m_node->m_speed, 2.0f / (2.0f * 0.5f * 60.0f));
}

TEST_F(BeatStepTest, ModelsWithoutStepsOrNodesAreLeftAlone) {
    m_model.m_beatSteps = 0;
    beat(0.5f, false, 1);
    EXPECT_EQ(m_node->m_playing, 0);
    EXPECT_EQ(m_record.m_beatStep, 0);
    m_model.m_beatSteps = 2;
    tInstanceRecord still;
    still.m_model = &m_model;
    tInstanceRecord* visible[] = {&still, nullptr};
    StepBeatAnimations(visible, 2, 0.5f, false);
    EXPECT_EQ(still.m_beatStep, 0);
}

}  // namespace
