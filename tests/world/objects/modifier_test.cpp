// Modifier blocks: forwarding with any modifier absent, the removal order,
// effect links that go during their own update, the replay summary; the
// UV scroll's phases, ping-pong, easing, offset and angle wraps and texture
// matrix; the texture flip's stepping, flicker and short lists; a moving
// node carrying a block.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "object_stand_ins.h"
#include "world/cMoveNode.h"
#include "world/cTexFlipModifier.h"
#include "world/cUVScrollModifier.h"
#include "world/tIntersectInfo.h"
#include "world/tModifierBlock.h"

namespace {

// Nodes made for this bucket wait in its list of newcomers until mergeBucket runs, so the node
// test has to merge before updateBucket can reach its node.
constexpr int kModifiedBucket = 1;

// Offset steps of a scroll over `updates` updates, one a update.
std::vector<float> ScrollSteps(cUVScrollModifier& scroll, int updates) {
    std::vector<float> steps;
    for (int i = 0; i < updates; ++i) {
        // A step is the difference of two offsets, so a wrap inside the run would show up as a
        // false jump of a whole texture. The callers pick velocities that stay under one: 250
        // updates at 0.001 reach at most 0.25.
        const float before = scroll.m_offset.x;
        scroll.update();
        steps.push_back(scroll.m_offset.x - before);
    }
    return steps;
}

// The on and off times keep their defaults, so neither phase has a length. Updates must then leave
// offset, angle and even the phase timer at exactly zero.
TEST(UVScroll, BothTimesZeroNeverMove) {
    cUVScrollModifier scroll;
    scroll.m_velocity = t2Vector(0.01f, 0.02f);
    scroll.m_angularSpeed = 0.1f;
    for (int i = 0; i < 100; ++i) {
        scroll.update();
    }
    EXPECT_EQ(scroll.m_offset.x, 0.0f);
    EXPECT_EQ(scroll.m_offset.y, 0.0f);
    EXPECT_EQ(scroll.m_angle, 0.0f);
    EXPECT_EQ(scroll.m_timer, 0.0f);
}

// Only the on time is set, two seconds or 120 updates at 60 a second. The direction should flip at
// about index 119 and again near 239, and the run of 250 updates is just long enough to see both
// turns.
TEST(UVScroll, PingPongTurnsBackAfterItsPhaseAndNeverPauses) {
    cUVScrollModifier scroll;
    scroll.m_mode = kUVScrollPingPong;
    scroll.m_onTime = 2.0f;
    scroll.m_velocity = t2Vector(0.001f, 0.0f);
    const std::vector<float> steps = ScrollSteps(scroll, 250);
    int firstBack = -1;
    for (size_t i = 0; i < steps.size(); ++i) {
        if (steps[i] < 0.0f && firstBack < 0) {
            firstBack = static_cast<int>(i);
        }
        ASSERT_NE(steps[i], 0.0f) << "update " << i << " paused";
    }
    EXPECT_NEAR(firstBack, 119, 1) << "two seconds of forward steps";
    EXPECT_EQ(scroll.m_scrolling, 1);
    EXPECT_LT(steps[static_cast<size_t>(firstBack + 115)], 0.0f);
    EXPECT_GT(steps[static_cast<size_t>(firstBack + 125)], 0.0f) << "forward after two more";
}

// The speed follows a triangle over the 60 updates of the phase. The step is 0.06 times update/60
// up to update 30, then 0.06 times (60 - update)/60, which gives 0.015 at update 15, the peak of
// 0.03 at 30 and 0.015 again at 45. Ending at zero lets the direction change without a jerk.
TEST(UVScroll, EasedPingPongRampsToHalfSpeedAtHalfThePhase) {
    cUVScrollModifier scroll;
    scroll.m_mode = kUVScrollEasedPingPong;
    scroll.m_onTime = 1.0f;
    scroll.m_velocity = t2Vector(0.06f, 0.0f);  // under a whole texture a phase
    const std::vector<float> steps = ScrollSteps(scroll, 70);
    struct Case {
        int update;  // 1-based
        float step;
    };
    const Case cases[] = {{1, 0.001f},  {15, 0.015f}, {30, 0.03f},
                          {45, 0.015f}, {59, 0.001f}, {60, 0.0f}};
    for (const Case& c : cases) {
        EXPECT_NEAR(steps[static_cast<size_t>(c.update - 1)], c.step, 2e-5f) << c.update;
    }
    // Then back the other way from rest.
    EXPECT_LT(steps[63], 0.0f);
    EXPECT_GT(steps[63], -0.005f);
}

TEST(UVScroll, PausesHoldTheOffset) {
    cUVScrollModifier scroll;
    scroll.m_onTime = 0.5f;
    scroll.m_offTime = 0.5f;
    scroll.m_velocity = t2Vector(0.001f, 0.0f);
    const std::vector<float> steps = ScrollSteps(scroll, 120);
    int moving = 0;
    // Half a second is 30 updates, so the first pause covers roughly indexes 30 to 59. Checking 35
    // to 54 leaves five updates at each end, and a phase change one update early or late does not
    // fail the test.
    for (int i = 35; i < 55; ++i) {
        EXPECT_EQ(steps[static_cast<size_t>(i)], 0.0f) << i;
    }
    for (float step : steps) {
        moving += step != 0.0f ? 1 : 0;
    }
    EXPECT_NEAR(moving, 59, 2) << "two half-second phases of scrolling";
}

// Wrapping takes off one whole unit, and only once the size exceeds it: 1.25 becomes 0.25, while
// exactly 1.0 and -1.0 stay. A wrap that also fired at equality would turn 1.0 into 0.0.
TEST(UVScroll, OffsetsWrapOnlyBeyondAWholeTextureAndAnglesByATurn) {
    const struct {
        float offset;
        float wrapped;
    } offsets[] = {{1.25f, 0.25f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {-1.25f, -0.25f}, {0.5f, 0.5f}};
    for (const auto& c : offsets) {
        cUVScrollModifier scroll;
        scroll.m_onTime = 10.0f;
        scroll.m_offset = t2Vector(c.offset, -c.offset);
        scroll.update();
        EXPECT_FLOAT_EQ(scroll.m_offset.x, c.wrapped) << c.offset;
        EXPECT_FLOAT_EQ(scroll.m_offset.y, -c.wrapped) << c.offset;
    }
    // The speed is added first and the sum wrapped: 6.2 + 0.1 = 6.3 passes a full turn and comes
    // out as about 0.0168, the mirrored row as -0.0168, and 1.5 is left as it is.
    const struct {
        float angle;
        float speed;
        float after;
    } angles[] = {
        {6.2f, 0.1f, 6.3f - 6.28318531f}, {-6.2f, -0.1f, -6.3f + 6.28318531f}, {1.0f, 0.5f, 1.5f}};
    for (const auto& c : angles) {
        cUVScrollModifier scroll;
        scroll.m_onTime = 10.0f;
        scroll.m_angle = c.angle;
        scroll.m_angularSpeed = c.speed;
        scroll.update();
        EXPECT_NEAR(scroll.m_angle, c.after, 1e-5f) << c.angle;
    }
}

// At angle zero the matrix must be exact, identity apart from the offset. A quarter turn changes
// the upper rows to (0, -1) and (1, 0) but leaves row three as it was, so the offset is applied
// after the turn and is not rotated with it.
TEST(UVScroll, TextureMatrixTurnsAboutTheAxisWithTheOffsetInRowThree) {
    cUVScrollModifier scroll;
    scroll.m_offset = t2Vector(0.25f, -0.5f);
    t4Matrix still;
    scroll.getTextureMat(still);
    const float plain[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.25f, -0.5f, 0, 1}};
    scroll.m_angle = 1.5707964f;
    t4Matrix turned;
    scroll.getTextureMat(turned);
    const float quarter[4][4] = {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0.25f, -0.5f, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(still.m[r][c], plain[r][c]) << r << "," << c;
            EXPECT_NEAR(turned.m[r][c], quarter[r][c], 2e-3f) << r << "," << c;
        }
    }
}

// An instance with three materials: a flip list of four, a flip list of
// one, and none.
class TexFlipTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_lists[0].m_hasFlipList = true;
        m_lists[0].m_flipList = {10, 11, 12, 13};
        m_lists[0].m_textureIds[0] = 1;
        m_lists[1].m_hasFlipList = true;
        m_lists[1].m_flipList = {20};
        m_lists[1].m_textureIds[0] = 2;
        m_lists[2].m_textureIds[0] = 3;
        for (tMaterialRecord& material : m_lists) {
            m_block.m_records.push_back(&material);
            m_block.m_materials.push_back(0);
        }
        m_record.m_materialBlock = &m_block;
    }
    int16_t texture(const cTexFlipModifier& flip, int material) const {
        return flip.m_materials.m_records[static_cast<size_t>(material)]->m_textureIds[0];
    }

    tMaterialRecord m_lists[3];
    tMaterialBlockRecord m_block;
    tInstanceRecord m_record;
};

// Going down from index 0 wraps to the last of the four frames, so the first update gives 3 and
// the fifth gives 3 again. The one-entry list can serve only frame 0: its material keeps id 2
// until the fourth update sets 20, and then holds 20 when the index returns to 3.
TEST_F(TexFlipTest, SteadyReverseStepsDownAndWraps) {
    cTexFlipModifier flip(&m_record, 4);
    ASSERT_EQ(flip.m_numMaterials, 3);
    flip.m_reverse = 1;
    flip.m_rate = 1.0f;
    const struct {
        int32_t index;
        int16_t first;
        int16_t second;
    } steps[] = {{3, 13, 2}, {2, 12, 2}, {1, 11, 2}, {0, 10, 20}, {3, 13, 20}};
    for (const auto& step : steps) {
        flip.update();
        EXPECT_EQ(flip.m_index, step.index);
        EXPECT_EQ(texture(flip, 0), step.first) << step.index;
        // A list too short for the frame leaves its material as it was.
        EXPECT_EQ(texture(flip, 1), step.second) << step.index;
        EXPECT_EQ(texture(flip, 2), 3);
    }
    EXPECT_EQ(m_lists[0].m_textureIds[0], 1) << "the instance's own materials stay";
}

// The index follows the whole part of the summed rate: 0.5, 1.0, 1.5, 2.0, 2.5, 3.0 give 0, 1, 1,
// 2, 2, 3. Halves are exact in binary, so the sequence can be compared without slack.
TEST_F(TexFlipTest, RatesBelowOneStepEveryFewUpdates) {
    cTexFlipModifier flip(&m_record, 4);
    flip.m_rate = 0.5f;
    std::vector<int32_t> indices;
    for (int i = 0; i < 6; ++i) {
        flip.update();
        indices.push_back(flip.m_index);
    }
    EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, 1, 2, 2, 3}));
    flip.m_rate = 0.0f;
    flip.update();
    EXPECT_EQ(flip.m_index, 3);
}

TEST_F(TexFlipTest, SetTexIndexClampsAndDrawsBelowZero) {
    cTexFlipModifier flip(&m_record, 4);
    flip.setTexIndex(7);
    EXPECT_EQ(flip.m_index, 3);
    EXPECT_EQ(texture(flip, 0), 13);
    // A negative index asks for a drawn frame, so only the range can be checked; fifty draws make
    // an index outside 0 to 3 likely to show.
    for (int i = 0; i < 50; ++i) {
        flip.setTexIndex(-1);
        EXPECT_GE(flip.m_index, 0);
        EXPECT_LE(flip.m_index, 3);
    }
}

// A frame count of zero leaves no valid index to draw, clamp to or wrap round, so setting an index
// and updating must both end with index 0 and the original ids.
TEST_F(TexFlipTest, WithoutFramesNothingIsRewritten) {
    cTexFlipModifier flip(&m_record, 0);
    flip.m_rate = 1.0f;
    flip.setTexIndex(-1);
    flip.setTexIndex(2);
    flip.update();
    EXPECT_EQ(flip.m_index, 0);
    EXPECT_EQ(texture(flip, 0), 1);
    EXPECT_EQ(texture(flip, 1), 2);
}

// A hold ends with a step and switches to kTexFlipStep at 10/60 an update. That adds up to one
// frame in six updates, after which the flip steps again and returns to holding. The new hold rate
// must lie from 0.125, a quarter of m_baseRate, up to but not including 0.5.
TEST_F(TexFlipTest, FlickerAlternatesAWaitAndAQuickStep) {
    cTexFlipModifier flip(&m_record, 4);
    flip.m_mode = kTexFlipHold;
    flip.m_rate = 1.0f;
    flip.m_baseRate = 0.5f;
    flip.update();
    EXPECT_EQ(flip.m_mode, kTexFlipStep);
    EXPECT_EQ(flip.m_index, 1);
    EXPECT_FLOAT_EQ(flip.m_rate, 10.0f / 60.0f);
    int updates = 0;
    while (flip.m_mode == kTexFlipStep && updates < 100) {
        flip.update();
        ++updates;
    }
    EXPECT_NEAR(updates, 6, 1) << "a tenth of a second";
    EXPECT_EQ(flip.m_mode, kTexFlipHold);
    EXPECT_EQ(flip.m_index, 2);
    EXPECT_GE(flip.m_rate, 0.125f);
    EXPECT_LT(flip.m_rate, 0.5f);
}

// Modifiers that log their calls and their end.
struct Log {
    // Modifiers hold the log by reference and write to it from their destructors, so a Log must be
    // declared before the block or node that owns them.
    std::vector<std::string> lines;
};
struct LoggingTransform : cTransformModifier {
    explicit LoggingTransform(Log& log) : m_log(log) {}
    ~LoggingTransform() override { m_log.lines.push_back("~transform"); }
    void preUpdate() override { m_log.lines.push_back("transform pre"); }
    void postUpdate() override { m_log.lines.push_back("transform post"); }
    void render() override { m_log.lines.push_back("transform render"); }
    bool isComplete() override { return m_complete; }
    void clearComplete() override { m_complete = false; }
    bool isRootTransformDirty() const override { return m_dirty; }
    const tBoundBox* getBoundBox() const override { return m_hasBox ? &m_box : nullptr; }
    int32_t getType() const override { return 2; }
    Log& m_log;
    bool m_complete = false;
    bool m_dirty = false;
    bool m_hasBox = false;
    tBoundBox m_box;
};
struct LoggingPhysics : cPhysicsModifier {
    explicit LoggingPhysics(Log& log) : m_log(log) {}
    ~LoggingPhysics() override { m_log.lines.push_back("~physics"); }
    void update() override { m_log.lines.push_back("physics"); }
    bool isActive() override { return m_active; }
    Log& m_log;
    bool m_active = true;
};
struct LoggingLink : cEffectLink {
    LoggingLink(Log& log, std::string name, bool leaves)
        : m_log(log), m_name(std::move(name)), m_leaves(leaves) {}
    ~LoggingLink() override { m_log.lines.push_back("~" + m_name); }
    int32_t getType() const override { return 7; }
    void postUpdate() override {
        m_log.lines.push_back(m_name + " post");
        if (m_leaves) {
            // The link frees itself while the block is walking its list. The walk must have
            // fetched the following link before this call, and the link must have come from new.
            delete this;
        }
    }
    void render() override { m_log.lines.push_back(m_name + " render"); }
    Log& m_log;
    std::string m_name;
    bool m_leaves;
};

// No modifier is set and the effect list is empty, so a forward without its null check would crash
// here. Questions get neutral answers: false, or no box.
TEST(ModifierBlock, AnEmptyBlockAnswersAsAPlainObject) {
    tModifierBlock block;
    block.preUpdate();
    block.postUpdate();
    block.render();
    block.clearComplete();
    block.setBoundBox(Box(0, 0, 0, 1, 1, 1));
    block.setRadius(3.0f);
    tIntersectInfo info;
    block.updateIntersectInfo(info);
    block.applyForce(info, t4Vector(1, 0, 0, 0));
    EXPECT_FALSE(block.isComplete());
    EXPECT_FALSE(block.isRootTransformDirty());
    EXPECT_EQ(block.getBoundBox(), nullptr);
    EXPECT_EQ(info.m_contactVelocity.x, 0.0f);
}

TEST(ModifierBlock, ForwardsInOrderAndRemovesInOrder) {
    Log log;
    const int32_t scrolls = cUVScrollModifier::NumUVScrollModifiers;
    const int32_t flips = cTexFlipModifier::NumTexFlipModifiers;
    tInstanceRecord record;
    {
        // The inner scope destroys the block before the log is compared, so the destructor's
        // removals are part of the expected list.
        tModifierBlock block;
        block.m_transform = new LoggingTransform(log);
        block.m_uvScroll = new cUVScrollModifier;
        block.m_texFlip = new cTexFlipModifier(&record, 0);
        auto* physics = new LoggingPhysics(log);
        block.m_physics = physics;
        (new LoggingLink(log, "a", true))->linkBefore(block.m_effects);
        (new LoggingLink(log, "b", false))->linkBefore(block.m_effects);
        EXPECT_EQ(cUVScrollModifier::NumUVScrollModifiers, scrolls + 1);
        block.preUpdate();
        block.postUpdate();  // "a" goes during its own post-update
        block.render();
        physics->m_active = false;
        block.preUpdate();  // finished: removed
        EXPECT_EQ(block.m_physics, nullptr);
        // Separates what the calls removed from what the block's destructor removes: the physics
        // modifier goes before this line, the transform and then link b after it.
        log.lines.push_back("end");
    }
    EXPECT_EQ(log.lines, (std::vector<std::string>{"transform pre", "physics", "a post", "~a",
                                                   "b post", "transform post", "b render",
                                                   "transform render", "transform pre", "physics",
                                                   "~physics", "end", "~transform", "~b"}));
    EXPECT_EQ(cUVScrollModifier::NumUVScrollModifiers, scrolls);
    EXPECT_EQ(cTexFlipModifier::NumTexFlipModifiers, flips);
}

TEST(ModifierBlock, ReplaySummaryThenEachModifier) {
    struct Recorder : cVkReplayFrame {
        void writeBytes(const void* data, uint32_t size) override {
            sizes.push_back(static_cast<int>(size));
            if (sizes.size() == 1) {
                summary.assign(static_cast<const uint8_t*>(data),
                               static_cast<const uint8_t*>(data) + size);
            }
        }
        void readBytes(void*, uint32_t) override {}
        void instance(cInstanceNode*) override { sizes.push_back(-1); }
        std::vector<int> sizes;
        std::vector<uint8_t> summary;
    };
    Log log;
    tModifierBlock block;
    block.m_transform = new LoggingTransform(log);
    block.m_uvScroll = new cUVScrollModifier;
    (new LoggingLink(log, "a", false))->linkBefore(block.m_effects);
    (new LoggingLink(log, "b", false))->linkBefore(block.m_effects);
    Recorder frame;
    block.writeToReplayFrame(&frame);
    ASSERT_EQ(frame.summary.size(), 48u);
    uint32_t mask = 0;
    int32_t transformType = 0;
    int32_t links = 0;
    std::memcpy(&mask, frame.summary.data(), 4);
    std::memcpy(&transformType, frame.summary.data() + 4, 4);
    std::memcpy(&links, frame.summary.data() + 12, 4);
    // Transform, scroll and effects are present, giving three bits and the value 19. The type of
    // each link follows as one byte from position 16, and the slot past the last link stays zero.
    EXPECT_EQ(mask, 1u | 2u | 16u);
    EXPECT_EQ(transformType, 2);
    EXPECT_EQ(links, 2);
    EXPECT_EQ(frame.summary[16], 7);
    EXPECT_EQ(frame.summary[17], 7);
    EXPECT_EQ(frame.summary[18], 0);
    // The summary, then the scroll's whole state (mode, eleven floats, the
    // last velocity, the phase byte).
    EXPECT_EQ(frame.sizes, (std::vector<int>{48, 4, 44, 4, 1}));
}

class ModifiedNodeTest : public ObjectWorldTest {};

TEST_F(ModifiedNodeTest, AMovingNodeRunsDrawsAndExpiresWithItsBlock) {
    Log log;
    tMaterialRecord material;
    material.m_hasFlipList = true;
    material.m_flipList = {40, 41};
    tMaterialBlockRecord materials;
    materials.m_records = {&material};
    materials.m_materials = {0};
    tInstanceRecord record;
    record.m_flags = 0x9;
    record.m_matrix = t4mat::Identity;
    record.m_box = Box(-10, -10, -10, 10, 10, 10);
    record.m_sphere = t4Vector(0, 0, 0, 15);
    record.m_materialBlock = &materials;
    // Allocated with new because the node deletes itself when it expires at the end of the test;
    // after that only the record may be looked at.
    auto* node = new cMoveNode(kModifiedBucket, kObjNodeWorldAnimated, &record);
    gBucketMan.mergeBucket(kModifiedBucket);
    node->m_modifiers = new tModifierBlock;
    auto* transform = new LoggingTransform(log);
    node->m_modifiers->m_transform = transform;
    node->m_modifiers->m_uvScroll = new cUVScrollModifier;
    node->m_modifiers->m_uvScroll->m_onTime = 1.0f;
    node->m_modifiers->m_uvScroll->m_velocity = t2Vector(0.125f, 0.0f);
    auto* flip = new cTexFlipModifier(&record, 2);
    flip->m_rate = 1.0f;
    node->m_modifiers->m_texFlip = flip;

    // Construction leaves bit 0 set. It is cleared here so that finding it set after the update
    // proves the dirty transform did it.
    node->updateRootTransform();
    transform->m_dirty = true;
    gBucketMan.updateBucket(kModifiedBucket);
    EXPECT_EQ(node->m_flags & 1u, 1u) << "a dirty transform marks the matrices stale";
    EXPECT_EQ(log.lines, (std::vector<std::string>{"transform pre", "transform post"}));

    node->render();
    ASSERT_EQ(m_renderer.m_models.size(), 1u);
    const RecordedModel& drawn = m_renderer.m_models[0];
    EXPECT_EQ(drawn.materials, &flip->m_materials);
    EXPECT_EQ(flip->m_materials.m_records[0]->m_textureIds[0], 41);
    ASSERT_TRUE(drawn.textured);
    EXPECT_EQ(drawn.textureMatrix.m[3][0], 0.125f);
    EXPECT_EQ(log.lines.back(), "transform render");

    transform->m_hasBox = true;
    transform->m_box = Box(1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(node->hasBoundBox());
    EXPECT_EQ(node->getBoundBox()->max.z, 6.0f);

    // A completed transform expires the node; without a script it goes.
    node->m_expireWithoutScript = 1;
    transform->m_complete = true;
    gBucketMan.updateBucket(kModifiedBucket);
    // The node cleared its record on the way out and took its block along, so the transform's
    // destructor wrote the last line of the log.
    EXPECT_EQ(record.m_objectNode, nullptr);
    EXPECT_EQ(log.lines.back(), "~transform");
}

}  // namespace
