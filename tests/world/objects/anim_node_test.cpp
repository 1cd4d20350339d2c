// Animated object nodes: playback by mode, speed and span; the frame-update
// and expire scripts; lazy part matrices; part velocities; the positions of
// another record's parts.

#include <cmath>
#include <vector>

#include "object_stand_ins.h"
#include "support/anim_record_fixture.h"
#include "world/cAnimObjectNode.h"
#include "world/tIntersectInfo.h"

namespace {

using animtest::AddChannel;
using animtest::Linear;

constexpr int kAnimBucket = 1;
constexpr float kHalfTurnRadians = 3.14159265f;

// Takes the place of the object scripts and keeps what nodes report, so a test can check whether a
// callback came and with which values.
struct RecordingScripts : iObjectScripts {
    void collide(const tCollideInfo*, const tIntersectInfo*, cBeing*) override {}
    bool expire(tInstanceRecord*) override {
        ++m_expires;
        return false;
    }
    bool loseFocus(tInstanceRecord*) override { return false; }
    void frameUpdate(tInstanceRecord* instance, float before, float after) override {
        // The call is noted before the node may be deleted, so the test can still see it once the
        // node is gone.
        m_frames.push_back({before, after});
        if (m_deleteOnFrame) {
            delete ActiveNode(instance);
        }
    }
    int m_expires = 0;
    std::vector<std::pair<float, float>> m_frames;
    bool m_deleteOnFrame = false;
};

// A chain of parts, the first `animated` turning about z through 360
// degrees over the length (their frames take the place of their stored
// matrices), the `still` ones after them each 10 units along x from its
// parent.
tModelRecord ChainModel(int animated, int still, float length) {
    tModelRecord model;
    model.m_animationLength = length;
    // One animation serves the turning parts together: each refers to it by index 0, so a change
    // to m_animations[0] reaches them all.
    model.m_animations.push_back(animtest::TurnAboutZ(length, 360.0f));
    for (int i = 0; i < animated + still; ++i) {
        tModelPart part;
        part.m_parent = i - 1;
        part.m_identity = false;
        for (int r = 0; r < 4; ++r) {
            part.m_matrix[r][r] = 1.0f;
        }
        // Row 3 holds the offset from the parent. With part 0 at 0 and the rest 10 apart, part 39
        // of an unturned chain lies at 390.
        part.m_matrix[3][0] = i == 0 ? 0.0f : 10.0f;
        part.m_anim = i < animated ? 0 : -1;
        model.m_parts.push_back(part);
    }
    return model;
}

class AnimNodeTest : public ObjectWorldTest {
protected:
    void SetUp() override {
        ObjectWorldTest::SetUp();
        ObjectServices().m_scripts = &m_scripts;
        m_model = ChainModel(1, 0, 4.0f);
        // The record points at m_model and does not copy it, so a test that changes the model
        // changes what this record shows too.
        m_record = instanceOf(m_model, 0.0f, 0.0f, 900.0f);
    }

    static tInstanceRecord instanceOf(const tModelRecord& model, float x, float y, float z) {
        tInstanceRecord record;
        // Bits 0 to 2 on, bit 3 off: a node's constructor turns bit 2 off and bit 3 on, which
        // makes 0x7 into 0xB.
        record.m_flags = 0x7;
        record.m_matrix = t4mat::Identity;
        record.m_matrix.setOffset(t4Vector(x, y, z, 1.0f));
        record.m_model = &model;
        record.m_visibility = 1.0f;
        record.m_box = Box(x - 50.0f, y - 50.0f, z, x + 50.0f, y + 50.0f, z + 50.0f);
        record.m_sphere = t4Vector(x, y, z, 75.0f);
        return record;
    }

    RecordingScripts m_scripts;
    tModelRecord m_model;
    tInstanceRecord m_record;
};

// Each case sets the node's state by hand, runs one update and checks the result. The span is 60
// frames at 30 a second, so 2 seconds. Stepping 0.5 on from 1.8 gives 2.3: a cycle wraps to 0.3,
// an oscillation reflects to 1.7 and negates the speed, and a single run stops at 2.0.
TEST_F(AnimNodeTest, PlaybackByModeSpeedAndDelay) {
    struct Case {
        const char* name;
        int16_t mode;
        float speed;
        float from;
        uint8_t playing;
        int32_t delay;
        float frame;
        float speedAfter;
        int32_t delayAfter;
        bool scripted;
    };
    // Modes 0 and 7 both play once, the behaviour of a mode that is neither cycle nor oscillate. A
    // positive delay loses one per update and a negative one stays; both hold the frame and keep
    // the script from being called.
    const Case cases[] = {
        {"cycle wraps past the end", kAnimCycle, 0.5f, 1.8f, 1, 0, 0.3f, 0.5f, 0, true},
        {"cycle backwards wraps past the start", kAnimCycle, -0.5f, 0.2f, 1, 0, 1.7f, -0.5f, 0,
         true},
        {"oscillate turns at the end", kAnimOscillate, 0.5f, 1.8f, 1, 0, 1.7f, -0.5f, 0, true},
        {"oscillate turns at the start", kAnimOscillate, -0.5f, 0.2f, 1, 0, 0.3f, 0.5f, 0, true},
        {"once stops at the end", 0, 0.5f, 1.8f, 1, 0, 2.0f, 0.5f, 0, true},
        {"once backwards stops at the start", 7, -0.5f, 0.2f, 1, 0, 0.0f, -0.5f, 0, true},
        {"a positive delay counts down", kAnimCycle, 0.5f, 1.0f, 1, 2, 1.0f, 0.5f, 1, false},
        {"a negative delay holds", kAnimCycle, 0.5f, 1.0f, 1, -1, 1.0f, 0.5f, -1, false},
        {"not playing", kAnimCycle, 0.5f, 1.0f, 0, 0, 1.0f, 0.5f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tMakeAnimObjectData data;
        data.m_startFrame = 0.0f;
        data.m_endFrame = 60.0f;
        cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &m_record, &data);
        node.m_mode = c.mode;
        node.m_speed = c.speed;
        node.m_frame = c.from;
        node.m_playing = c.playing;
        node.m_delayTicks = c.delay;
        // Bit 0 marks the part matrices as stale. It is cleared here so that finding it set
        // afterwards proves the update did it.
        node.m_flags &= static_cast<uint16_t>(~1u);
        m_scripts.m_frames.clear();
        EXPECT_TRUE(node.updateNode());
        EXPECT_NEAR(node.m_frame, c.frame, 1e-6f);
        EXPECT_EQ(node.m_speed, c.speedAfter);
        EXPECT_EQ(node.m_delayTicks, c.delayAfter);
        EXPECT_EQ(node.m_cachedFrame, node.m_frame);
        EXPECT_EQ(node.m_flags & 1u, 1u);  // stale even when held
        EXPECT_EQ(node.m_complete, 0);
        ASSERT_EQ(m_scripts.m_frames.size(), c.scripted ? 1u : 0u);
        if (c.scripted) {
            // The script gets frames, not seconds, and the new time before it is wrapped or
            // clamped: from 1.8 at speed 0.5 it sees 54 and 69, though the node itself ends at
            // 0.3, 1.7 or 2.0.
            EXPECT_FLOAT_EQ(m_scripts.m_frames[0].first, 30.0f * c.from);
            EXPECT_FLOAT_EQ(m_scripts.m_frames[0].second, 30.0f * (c.from + c.speed));
        }
    }
}

// Starts at 1.5 seconds of a 2-second span, so the first update lands exactly on the end. The
// second marks the node complete, asks the expire script and returns false. The third returns true
// again and calls no script.
TEST_F(AnimNodeTest, OnceCompletesOnTheUpdateAfterTheEndAndExpiresOnce) {
    tMakeAnimObjectData data;
    data.m_mode = 0;
    data.m_startFrame = 0.0f;
    data.m_endFrame = 60.0f;
    data.m_initialFrame = 45.0f;
    data.m_speed = 900.0f;  // 0.5 s an update
    cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &m_record, &data);
    node.m_playing = 1;
    // 900 / 30 / 60 = 0.5: from frames to seconds at 30 a second, then shared among 60 updates a
    // second.
    ASSERT_FLOAT_EQ(node.m_speed, 0.5f);
    EXPECT_TRUE(node.updateNode());
    EXPECT_EQ(node.m_frame, 2.0f);
    EXPECT_FALSE(node.isComplete());
    EXPECT_EQ(node.getAnimSpeed(), 0.5f);
    EXPECT_FALSE(node.updateNode());
    EXPECT_TRUE(node.isComplete());
    EXPECT_EQ(node.m_frame, 2.0f);
    EXPECT_EQ(m_scripts.m_expires, 1);
    EXPECT_EQ(node.getAnimSpeed(), 0.0f);
    EXPECT_EQ(m_record.m_objectNode, &node);  // the script's answer keeps it
    m_scripts.m_frames.clear();
    EXPECT_TRUE(node.updateNode());
    EXPECT_TRUE(m_scripts.m_frames.empty());
    EXPECT_EQ(m_scripts.m_expires, 1);
}

TEST_F(AnimNodeTest, AnExpiringNodeWithoutScriptDeletesItself) {
    tMakeAnimObjectData data;
    data.m_mode = 0;
    data.m_expire = 1;
    data.m_initialFrame = 120.0f;  // at the end already
    // On the heap because the node deletes itself inside updateNode. After that call the pointer
    // dangles, so the checks go through the record and the recorder.
    auto* node = new cAnimObjectNode(kAnimBucket, kObjNodeWorldAnimated, &m_record, &data);
    node->m_playing = 1;
    EXPECT_FALSE(node->updateNode());
    EXPECT_EQ(m_record.m_objectNode, nullptr);
    EXPECT_EQ(m_scripts.m_expires, 0);
}

// The bucket walk has to get past a node that vanishes during its own update, and must not touch
// it once the script has returned.
TEST_F(AnimNodeTest, AFrameScriptThatDeletesTheNodeEndsTheUpdate) {
    auto* node = new cAnimObjectNode(kAnimBucket, kObjNodeWorldAnimated, &m_record, nullptr);
    gBucketMan.mergeBucket(kAnimBucket);
    node->m_playing = 1;
    m_scripts.m_deleteOnFrame = true;
    gBucketMan.updateBucket(kAnimBucket);  // the node goes during its own update
    EXPECT_EQ(m_record.m_objectNode, nullptr);
    EXPECT_EQ(m_scripts.m_frames.size(), 1u);
    EXPECT_EQ(gBucketMan.first(kAnimBucket), nullptr);
}

// Frames become seconds at 30 a second, and speed becomes seconds per update at 60 updates a
// second: 60 frames a second is 60 / 30 / 60 = 1/30. A value of -1 means none was given: the span
// then comes from the model, and the initial frame is the start.
TEST_F(AnimNodeTest, ConstructionTakesSpanSpeedAndStartFromTheData) {
    struct Case {
        const char* name;
        tMakeAnimObjectData data;
        float start;
        float end;
        float initial;
        float speed;
    };
    auto make = [](float start, float end, float initial, float speed, int32_t direction) {
        tMakeAnimObjectData d;
        d.m_startFrame = start;
        d.m_endFrame = end;
        d.m_initialFrame = initial;
        d.m_speed = speed;
        d.m_direction = direction;
        return d;
    };
    // A start above the end is not swapped with it, and the initial frame 0 then comes out at the
    // end, 0.5. Initial frame 90 in a span to 30 is cut to 1.0. Playing backwards without an
    // initial frame still begins at the start.
    const Case cases[] = {
        {"real time", make(0, 120, -1, 30, 0), 0.0f, 4.0f, 0.0f, 1.0f / 60.0f},
        {"double speed", make(0, 120, -1, 60, 0), 0.0f, 4.0f, 0.0f, 1.0f / 30.0f},
        {"backwards", make(0, 120, -1, 60, 1), 0.0f, 4.0f, 0.0f, -1.0f / 30.0f},
        {"start above end", make(30, 15, 0, 30, 0), 1.0f, 0.5f, 0.5f, 1.0f / 60.0f},
        {"initial past the end", make(0, 30, 90, 30, 0), 0.0f, 1.0f, 1.0f, 1.0f / 60.0f},
        {"the model's span", make(-1, -1, -1, 30, 0), 0.0f, 4.0f, 0.0f, 1.0f / 60.0f},
        {"initial inside", make(0, 120, 45, 30, 0), 0.0f, 4.0f, 1.5f, 1.0f / 60.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &m_record, &c.data);
        EXPECT_FLOAT_EQ(node.m_startFrame, c.start);
        EXPECT_FLOAT_EQ(node.m_endFrame, c.end);
        EXPECT_FLOAT_EQ(node.m_frame, c.initial);
        EXPECT_FLOAT_EQ(node.m_cachedFrame, c.initial);
        EXPECT_FLOAT_EQ(node.m_speed, c.speed);
        EXPECT_EQ(node.getAnimDir(), c.speed >= 0.0f ? 1 : -1);
        EXPECT_EQ(node.m_playing, 0);
        EXPECT_EQ(node.m_expireWithoutScript, 0);
    }
    // A random start lies within the span; a speed range within its bounds.
    for (int i = 0; i < 20; ++i) {
        tMakeAnimObjectData d = make(30, 90, -1, 30, 0);
        d.m_randomStart = 1;
        // 30 give or take 15 is 15 to 45 frames a second, hence 0.5/60 to 1.5/60 per update. The
        // start, 30 to 90 frames, is 1.0 up to 3.0 seconds.
        d.m_speedRange = 15.0f;
        cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &m_record, &d);
        EXPECT_GE(node.m_frame, 1.0f);
        EXPECT_LT(node.m_frame, 3.0f);
        EXPECT_GE(node.m_speed, 0.5f / 60.0f);
        EXPECT_LE(node.m_speed, 1.5f / 60.0f);
    }
}

// Either of the model flags 0x10 and 0x20 makes the constructor set the record's visibility to 0;
// 0x8 leaves it at 1.
TEST_F(AnimNodeTest, FlagsAndFlourishLitModels) {
    struct Case {
        uint32_t modelFlags;
        float visibility;
    };
    const Case cases[] = {{0x0, 1.0f}, {0x8, 1.0f}, {0x10, 0.0f}, {0x20, 0.0f}, {0x30, 0.0f}};
    for (const Case& c : cases) {
        m_model.m_flags = c.modelFlags;
        // A fresh record per case, made before the node, because the constructor alters the
        // visibility and flags of the record it is given.
        tInstanceRecord record = instanceOf(m_model, 0, 0, 0);
        cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &record, nullptr);
        EXPECT_EQ(record.m_visibility, c.visibility) << c.modelFlags;
        EXPECT_EQ(record.m_flags & 0xF, 0xBu) << c.modelFlags;  // bit 2 off, bit 3 on
        EXPECT_EQ(record.m_objectNode, &node);
        EXPECT_EQ(node.m_numAnimFrames, 1);
        EXPECT_TRUE(node.hasAnimMats());
    }
}

// Counts how often the frames are evaluated.
class CountingNode : public cAnimObjectNode {
public:
    using cAnimObjectNode::cAnimObjectNode;
    // Counts, then passes on to the base, so the matrices are really built. As an override it also
    // catches calls made from the base class's own methods.
    void cacheFrame() override {
        ++m_caches;
        cAnimObjectNode::cacheFrame();
    }
    int m_caches = 0;
};

// An update moves the time and marks the matrices stale; the first request after it evaluates the
// frame and later ones reuse the result. Hence 0 evaluations after 60 updates, 1 after a render
// and two reads, and 2 after one more update and two reads.
TEST_F(AnimNodeTest, MatricesAreBuiltOnlyWhenAskedAndOncePerUpdate) {
    auto* node = new CountingNode(kAnimBucket, kObjNodeWorldAnimated, &m_record, nullptr);
    gBucketMan.mergeBucket(kAnimBucket);
    node->m_playing = 1;
    // A quarter of the 4-second turn: 60 updates at real time.
    for (int update = 0; update < 60; ++update) {
        gBucketMan.updateBucket(kAnimBucket);
    }
    EXPECT_EQ(node->m_caches, 0);
    EXPECT_NEAR(node->getAnimFrame(), 30.0f, 1e-3f);
    node->render();
    t4Matrix* first = node->getAnimMats();
    node->getAnimMat(0);
    EXPECT_EQ(node->m_caches, 1);
    ASSERT_EQ(m_renderer.m_models.size(), 1u);
    EXPECT_EQ(m_renderer.m_models[0].partMatrices, first);
    EXPECT_EQ(m_renderer.m_models[0].transform.getOffset().z, 0.0f);  // the root is in the parts
    // 90 degrees about z: x turns to y; the root's position below.
    const float expected[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 900, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_NEAR(first->m[r][c], expected[r][c], 2e-3f) << r << "," << c;
        }
    }
    gBucketMan.updateBucket(kAnimBucket);
    EXPECT_EQ(node->m_caches, 1);
    node->getAnimMat(0);
    node->getAnimMats();
    EXPECT_EQ(node->m_caches, 2);
    EXPECT_EQ(node->getAnimMat(1), nullptr);
    EXPECT_EQ(node->getAnimMat(-1), nullptr);
}

// The contact velocity adds up over the turning parts from the given one upwards, each giving its
// distance times its rate. For part 2 that is 10 from its own origin at 120 and 20 from part 1's
// at 110, so 30 times 1.57, about 47.
TEST_F(AnimNodeTest, PartVelocitiesFollowTheTurnDownTheChain) {
    // Model part 0 still at the root, model parts 1 and 2 turning 90 degrees a second,
    // part 3 still; at time 0 they lie at x 110, 120 and 130.
    m_model = ChainModel(3, 1, 4.0f);
    m_model.m_parts[0].m_anim = -1;
    m_model.m_parts[0].m_matrix[3][0] = 100.0f;
    // Frames replace the stored matrices of turning parts, so the spacing of 10 has to come from
    // the animation's default x.
    m_model.m_animations[0].m_defaults[0] = 10.0f;  // each turning part 10 from its parent
    tInstanceRecord record = instanceOf(m_model, 0.0f, 0.0f, 0.0f);
    cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &record, nullptr);
    ASSERT_EQ(node.m_numAnimFrames, 2);
    const float omega = kHalfTurnRadians / 2.0f;
    struct Case {
        int part;
        t4Vector contact;
        t4Vector velocity;
    };
    // A point 10 beyond part 1 turns about it; one 10 beyond part 2 turns
    // about part 2 and, 20 away, about part 1; still parts do not move even
    // below a turning one.
    const Case cases[] = {
        {0, t4Vector(110, 0, 0, 1), t4Vector(0, 0, 0, 0)},
        {1, t4Vector(120, 0, 0, 1), t4Vector(0, 10 * omega, 0, 0)},
        {2, t4Vector(130, 0, 0, 1), t4Vector(0, 30 * omega, 0, 0)},
        {3, t4Vector(140, 0, 0, 1), t4Vector(0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        tIntersectInfo info;
        info.m_instance = &record;
        info.m_part = c.part;
        info.m_contactPoint = c.contact;
        node.updateIntersectInfo(info);
        EXPECT_NEAR(info.m_contactVelocity.x, c.velocity.x, 0.05f) << c.part;
        EXPECT_NEAR(info.m_contactVelocity.y, c.velocity.y, 0.05f) << c.part;
        EXPECT_NEAR(info.m_contactVelocity.z, 0.0f, 1e-4f) << c.part;
    }
    EXPECT_EQ(node.m_velocityStale, 0);
    // No part: nothing added.
    tIntersectInfo none;
    node.updateIntersectInfo(none);
    EXPECT_EQ(none.m_contactVelocity.y, 0.0f);
}

TEST_F(AnimNodeTest, PositionsOfAnotherRecordsPartsOfAFortyPartModel) {
    // The other record's parts are built in a temporary: a model of more
    // than 24 parts must not write past it.
    m_model = ChainModel(1, 39, 4.0f);
    // Both records share one model, but the node belongs to the first. For the other, positions
    // start from that record's own place: part 25 is at 1000 + 25 * 10 = 1250.
    tInstanceRecord own = instanceOf(m_model, 0.0f, 0.0f, 0.0f);
    tInstanceRecord other = instanceOf(m_model, 1000.0f, 500.0f, 0.0f);
    cAnimObjectNode node(kAnimBucket, kObjNodeWorldAnimated, &own, nullptr);
    struct Case {
        tInstanceRecord* record;
        int part;
        float x;
        float y;
    };
    const Case cases[] =
        {
            {&own, 39, 390.0f, 0.0f},      {&other, 39, 1390.0f, 500.0f},
            {&other, 25, 1250.0f, 500.0f}, {&other, 0, 1000.0f, 500.0f},
            {&other, 40, 1000.0f, 500.0f},  // no such part: the record's position
        };
    for (const Case& c : cases) {
        t4Vector position;
        node.calcPosition(c.record, c.part, position);
        EXPECT_NEAR(position.x, c.x, 1e-3f) << c.part;
        EXPECT_NEAR(position.y, c.y, 1e-3f) << c.part;
    }
}

TEST_F(AnimNodeTest, ReplayWritesTheStatesAfterTheMovingNode) {
    struct Recorder : cVkReplayFrame {
        void writeBytes(const void* data, uint32_t size) override {
            m_sizes.push_back(static_cast<int>(size));
            // Keeps the value of a one-byte write only; a wider one puts back 0xEE, so 0 in m_last
            // shows that the last write was a single zero byte.
            m_last = size == 1 ? *static_cast<const uint8_t*>(data) : 0xEE;
        }
        void readBytes(void*, uint32_t) override {}
        // -1 cannot be a size, so it marks where the instance is written among the fields.
        void instance(cInstanceNode*) override { m_sizes.push_back(-1); }
        std::vector<int> m_sizes;
        uint8_t m_last = 0xEE;
    };
    cAnimNode plain(kAnimBucket, kObjNodeWorldAnimated, &m_record);
    Recorder frame;
    plain.writeToReplayFrame(&frame);
    EXPECT_EQ(frame.m_sizes, (std::vector<int>{4, 4, -1, 4, 4, 4, 1, 4, 4, 1, 1}));
    EXPECT_EQ(frame.m_last, 0);  // the byte after the state
    EXPECT_EQ(plain.getAnimSpeed(), 0.0f);
}

}  // namespace
