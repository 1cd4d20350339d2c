// Moving nodes (debounce, culled drawing), the occlusion test by vis
// curtains and the object indicators.

#include <cmath>

#include "object_stand_ins.h"
#include "world/cMoveNode.h"
#include "world/cObjectIndicatorMan.h"

namespace {

constexpr int kMoveBucket = 1;

class MoveNodeTest : public ObjectWorldTest {
protected:
    // Flag bits 0 and 3 are set, and box, sphere and matrix all move to the same x. The record
    // comes back by value, so a caller must keep its copy alive while a node points at it.
    tInstanceRecord drawable(float x) {
        tInstanceRecord record;
        record.m_flags = 0x9;
        record.m_box = Box(x - 10.0f, -10.0f, -10.0f, x + 10.0f, 10.0f, 10.0f);
        record.m_sphere = t4Vector(x, 0.0f, 0.0f, 15.0f);
        record.m_matrix = t4mat::Identity;
        record.m_matrix.setOffset(t4Vector(x, 0.0f, 0.0f, 1.0f));
        return record;
    }
};

TEST_F(MoveNodeTest, ConstructionMarksTheRootTransformStale) {
    tInstanceRecord record;
    cMoveNode node(kMoveBucket, kObjNodeWorldAnimated, &record);
    EXPECT_EQ(node.m_flags & 1u, 1u);
    EXPECT_TRUE(node.isMoveNode());
    EXPECT_FALSE(node.hasFocusCount());
    EXPECT_EQ(node.getBoundBox(), nullptr);
    node.updateRootTransform();
    EXPECT_EQ(node.m_flags & 1u, 0u);
}

TEST_F(MoveNodeTest, DebounceKeepsARunningCountUnlessForced) {
    tInstanceRecord record;
    cMoveNode node(kMoveBucket, kObjNodeWorldAnimated, &record);
    struct Step {
        float seconds;
        bool force;
        int32_t expected;
    };
    // One node runs through the rows in order, so each result rests on the one before. At 60 ticks
    // a second 0.5 gives 30, which an unforced 2.0 leaves alone and a forced one replaces with
    // 120. 0.999 is 59.94 and truncates to 59. NaN becomes 0, -1.0 becomes the marker -1 and not
    // -60, and 1e30 is held at INT32_MAX.
    const Step steps[] = {
        {0.5f, false, 30},        {2.0f, false, 30},  {2.0f, true, 120},        {0.999f, true, 59},
        {std::nanf(""), true, 0}, {-1.0f, false, -1}, {1e30f, true, INT32_MAX},
    };
    for (const Step& step : steps) {
        node.setDebounce(step.seconds, step.force);
        EXPECT_EQ(node.m_debounceTicks, step.expected) << step.seconds << " force " << step.force;
    }
}

TEST_F(MoveNodeTest, CountdownStopsAtZeroAndLeavesMinusOne) {
    tInstanceRecord record;
    auto* node = new cMoveNode(kMoveBucket, kObjNodeWorldAnimated, &record);
    gBucketMan.mergeBucket(kMoveBucket);
    node->m_debounceTicks = 2;
    // Three updates for a count of two: the third must leave zero alone, because counting on to -1
    // would turn a finished debounce into the marker that updates do not touch.
    for (int tick = 0; tick < 3; ++tick) {
        gBucketMan.updateBucket(kMoveBucket);
    }
    EXPECT_EQ(node->m_debounceTicks, 0);
    node->setDebounce(-1.0f, false);
    gBucketMan.updateBucket(kMoveBucket);
    EXPECT_EQ(node->m_debounceTicks, -1);
    // The node reads and writes its record until it goes: it goes before
    // the record does.
    delete node;
}

TEST_F(MoveNodeTest, RenderCullsByFlagsViewAndOccluders) {
    m_renderer.m_viewMaxX = 5000.0f;
    m_curtains.m_curtains.push_back(WallCurtain(1000.0f, 500.0f));
    m_curtains.m_mask = 1;
    struct Case {
        const char* name;
        float x;
        uint32_t flags;
        bool ownBox;
        bool drawn;
    };
    // The view ends at x = 5000 and the curtain stands at x = 1000, so the node at 6000 fails on
    // the view and the one at 2000 on the curtain alone. The same place with a box of the node's
    // own is still drawn, so such a node is not hidden by curtains.
    const Case cases[] = {
        {"in view", 0.0f, 0x9, false, true},
        {"no bit 3", 0.0f, 0x1, false, false},
        {"no bit 0", 0.0f, 0x8, false, false},
        {"outside the view", 6000.0f, 0x9, false, false},
        {"behind a curtain", 2000.0f, 0x9, false, false},
        {"behind a curtain, own box", 2000.0f, 0x9, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_renderer.m_models.clear();
        tInstanceRecord record = drawable(c.x);
        record.m_flags = c.flags;
        cMoveNode* node = c.ownBox ? new BoxedNode<cMoveNode>(kMoveBucket, &record, record.m_box)
                                   : new cMoveNode(kMoveBucket, kObjNodeWorldAnimated, &record);
        node->m_alpha = 0.5f;
        node->render();
        ASSERT_EQ(m_renderer.m_models.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            const RecordedModel& model = m_renderer.m_models[0];
            EXPECT_EQ(model.instance, &record);
            EXPECT_EQ(model.alpha, 0.5f);
            EXPECT_EQ(model.transform.getOffset().x, c.x);
            EXPECT_EQ(model.partMatrices, nullptr);
        }
        // Deleted inside the loop, since the record is local to the pass and the node still uses
        // it while going.
        delete node;
    }
}

// Flags of zero and a view that excludes everything would stop render, yet renderModel must draw.
// It hands on the caller's matrix pointer and flags unchanged.
TEST_F(MoveNodeTest, RenderModelDrawsUnculledWithTheGivenMatrices) {
    m_renderer.m_viewMaxX = -1.0e6f;  // everything outside the view
    tInstanceRecord record = drawable(0.0f);
    record.m_flags = 0;
    cMoveNode node(kMoveBucket, kObjNodeWorldAnimated, &record);
    const t4Matrix mats[1] = {t4mat::Identity};
    node.renderModel(mats, 4);
    ASSERT_EQ(m_renderer.m_models.size(), 1u);
    EXPECT_EQ(m_renderer.m_models[0].partMatrices, mats);
    EXPECT_EQ(m_renderer.m_models[0].flags, 4);
    EXPECT_EQ(m_renderer.m_models[0].transform.getOffset().x, 0.0f);
}

TEST_F(MoveNodeTest, ExpireWithoutScriptDeletesAtOnce) {
    tInstanceRecord record;
    auto* node = new cMoveNode(kMoveBucket, kObjNodeWorldAnimated, &record);
    node->m_expireWithoutScript = 1;
    node->expire(true);
    EXPECT_EQ(record.m_objectNode, nullptr);
    // The record can be used again because the first node cleared m_objectNode as it went. This
    // node lacks the flag, but with no script to take over the expiry it goes at once too. Neither
    // pointer may be used after expire.
    auto* scripted = new cMoveNode(kMoveBucket, kObjNodeWorldAnimated, &record);
    scripted->expire(true);  // no script takes the expiry over
    EXPECT_EQ(record.m_objectNode, nullptr);
}

// What a moving node writes for a replay: each level's state after its
// base's, then the instance, then the node's own fields.
TEST_F(MoveNodeTest, ReplayStateIsWrittenBaseFirst) {
    struct Recorder : cVkReplayFrame {
        void writeBytes(const void*, uint32_t size) override {
            m_log.push_back(static_cast<int>(size));
        }
        void readBytes(void*, uint32_t) override {}
        void instance(cInstanceNode*) override { m_log.push_back(-1); }
        std::vector<int> m_log;
    };
    tInstanceRecord record;
    cMoveNode node(kMoveBucket, kObjNodeWorldAnimated, &record);
    Recorder frame;
    node.writeToReplayFrame(&frame);
    // Kind and flags, sort index, the instance, debounce, alpha, two shorts,
    // the modifier byte.
    EXPECT_EQ(frame.m_log, (std::vector<int>{4, 4, -1, 4, 4, 4, 1}));
}

TEST_F(MoveNodeTest, SphereOcclusion) {
    m_curtains.m_curtains.push_back(WallCurtain(1000.0f, 100.0f));
    struct Case {
        const char* name;
        uint32_t mask;
        t4Vector sphere;
        bool hidden;
    };
    // A sphere is hidden only when it lies wholly behind the curtain's planes, with touching
    // counted as visible. At x = 1010 with radius 10 it reaches back to exactly 1000 and shows; at
    // y = 90 it reaches the side plane at 100 and shows, while 89 + 10 = 99 stays inside and is
    // hidden.
    const Case cases[] = {
        {"no active curtain", 0, t4Vector(2000.0f, 0.0f, 0.0f, 10.0f), false},
        {"beyond the curtain", 1, t4Vector(2000.0f, 0.0f, 0.0f, 10.0f), true},
        {"touching the front plane", 1, t4Vector(1010.0f, 0.0f, 0.0f, 10.0f), false},
        {"touching a side plane", 1, t4Vector(2000.0f, 90.0f, 0.0f, 10.0f), false},
        {"inside the side planes", 1, t4Vector(2000.0f, 89.0f, 0.0f, 10.0f), true},
        {"in front", 1, t4Vector(0.0f, 0.0f, 0.0f, 10.0f), false},
    };
    for (const Case& c : cases) {
        m_curtains.m_mask = c.mask;
        EXPECT_EQ(cObjectInterface::isSphereOccluded(c.sphere), c.hidden) << c.name;
    }
    ObjectServices().m_curtains = nullptr;
    EXPECT_FALSE(cObjectInterface::isSphereOccluded(t4Vector(2000.0f, 0.0f, 0.0f, 10.0f)));
}

TEST_F(MoveNodeTest, DistanceLerpUsesTheHorizontalDistanceFromTheCamera) {
    // A camera at (100, 200, 0): the view's offset row is minus that.
    m_renderer.m_view.setOffset(t4Vector(-100.0f, -200.0f, 0.0f, 1.0f));
    const float scale = 2.0f;
    const float nearDist = 1000.0f;
    const float farDist = 5000.0f;
    const float nearValue = 0.2f;
    const float farValue = 0.8f;
    struct Case {
        float dx;
        float dz;
        float expected;
    };
    // Values run from 0.2 at 1000 to 0.8 at 5000 and are then multiplied by the scale of 2. Half
    // way, at 3000, that is 0.5 x 2 = 1.0; nearer than 1000 holds 0.4 and beyond 5000 holds 1.6.
    // The row with dz = 9000 must match the one without, as height is ignored.
    const Case cases[] = {
        {1000.0f, 0.0f, 0.4f},    {500.0f, 0.0f, 0.4f},  {3000.0f, 0.0f, 1.0f},
        {3000.0f, 9000.0f, 1.0f}, {5000.0f, 0.0f, 1.6f}, {7000.0f, 0.0f, 1.6f},
    };
    for (const Case& c : cases) {
        const t4Vector position(100.0f + c.dx, 200.0f, c.dz, 1.0f);
        EXPECT_NEAR(DistanceLerp(position, scale, nearDist, farDist, nearValue, farValue),
                    c.expected, 1e-5f)
            << c.dx << ", " << c.dz;
    }
}

TEST_F(MoveNodeTest, IndicatorPhasesAdvanceAndWrap) {
    cObjectIndicatorMan indicators;
    // Sixty updates make one second, in which the pulse gains 0.3 and the scroll reads -0.65.
    // After another second -1.30 has wrapped by one to -0.30, and the unwrapped sum would fail the
    // check.
    for (int tick = 0; tick < 60; ++tick) {
        indicators.update();
    }
    EXPECT_NEAR(indicators.m_pulsePhase, 0.3f, 1e-3f);
    EXPECT_NEAR(indicators.m_vScroll, -0.65f, 1e-3f);
    for (int tick = 0; tick < 60; ++tick) {
        indicators.update();
    }
    EXPECT_NEAR(indicators.m_pulsePhase, 0.6f, 1e-3f);
    EXPECT_NEAR(indicators.m_vScroll, -0.3f, 1e-3f);
    EXPECT_EQ(indicators.m_uScroll, 0.0f);
    // The two colours are equal, so the pulse leaves the colour alone.
    EXPECT_FLOAT_EQ(indicators.m_colour.r, 0.9f);
    EXPECT_FLOAT_EQ(indicators.m_colour.a, 1.0f);
    indicators.reset();
    EXPECT_EQ(indicators.m_pulsePhase, 0.0f);
    EXPECT_EQ(indicators.m_splines[15], 0xFFFFFFFFu);
}

TEST_F(MoveNodeTest, BeamGraphInterpolatesAndHoldsItsEnds) {
    const t2Vector graph[8] = {{0.2f, 1.0f}, {0.4f, 0.0f}, {0.6f, 1.0f},  {0.6f, 0.5f},
                               {0.8f, 0.5f}, {0.9f, 0.5f}, {0.95f, 0.5f}, {1.0f, 0.25f}};
    // Before the first point and after the last the end values hold. At 0.3, half way from (0.2,
    // 1.0) to (0.4, 0.0), the result is 0.5. Two points share 0.6: that is a sudden drop, where
    // the later value 0.5 wins and the zero width between them must not be divided by.
    const float cases[][2] = {{0.0f, 1.0f}, {0.3f, 0.5f},  {0.5f, 0.5f},
                              {0.6f, 0.5f}, {1.0f, 0.25f}, {3.0f, 0.25f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(BeamGraphValue(graph, c[0]), c[1], 1e-6f) << c[0];
    }
}

TEST_F(MoveNodeTest, IndicatorBeamIsOneStripAlongTheCameraUp) {
    const float u = 0.25f;
    const float v = -0.5f;
    cObjectInterface::renderObjectIndicator(t4Vector(10.0f, 20.0f, 30.0f, 1.0f), 1000.0f, 100.0f,
                                            5.0f, tARGB(1.0f, 1.0f, 0.5f, 0.0f), u, v);
    ASSERT_EQ(m_renderer.m_states.size(), 1u);
    const tObjectDrawState& state = m_renderer.m_states[0];
    EXPECT_FALSE(state.m_depthWrite);
    EXPECT_EQ(state.m_blendMode, 5);
    EXPECT_EQ(state.m_sortClass, 3);
    EXPECT_EQ(state.m_sortKey, 0);
    EXPECT_EQ(state.m_layer, 7);
    EXPECT_EQ(state.m_textureSlot0Effect, kBeamEffectSlot);
    EXPECT_EQ(m_renderer.m_pops, 1);
    ASSERT_EQ(m_renderer.m_strips.size(), 1u);
    const std::vector<tIndicatorVertex>& strip = m_renderer.m_strips[0];
    ASSERT_EQ(strip.size(), 8u);
    // With the identity view, right is x and up is y.
    const float ys[4] = {20.0f, 120.0f, 1120.0f, 1220.0f};
    // Each level is a left and a right vertex. The beam fades in over the first 100 units, dims to
    // a tenth over the next 1000 and fades out over another 100. Colour bytes drop the fraction: a
    // tenth of 255 is 25.5 and gives 25, and the 0.5 colour component gives 127 in the same way.
    const uint8_t alphas[4] = {0, 255, 25, 0};
    const float vs[4] = {v, v + 0.1f, v + 1.0f, v + 0.1f};
    for (int index = 0; index < 8; ++index) {
        SCOPED_TRACE(index);
        const tIndicatorVertex& vertex = strip[static_cast<size_t>(index)];
        const int level = index / 2;
        const int side = index % 2;
        EXPECT_FLOAT_EQ(vertex.m_position[0], side == 0 ? 5.0f : 15.0f);
        EXPECT_FLOAT_EQ(vertex.m_position[1], ys[level]);
        EXPECT_FLOAT_EQ(vertex.m_position[2], 30.0f);
        EXPECT_EQ(vertex.m_colour[0], alphas[level]);
        EXPECT_EQ(vertex.m_colour[1], 255);
        EXPECT_EQ(vertex.m_colour[2], 127);
        EXPECT_EQ(vertex.m_colour[3], 0);
        EXPECT_FLOAT_EQ(vertex.m_uvw[0], u + static_cast<float>(side));
        EXPECT_FLOAT_EQ(vertex.m_uvw[1], vs[level]);
        EXPECT_EQ(vertex.m_uvw[2], 1.0f);
    }
    // A beam wholly outside the view draws nothing and leaves the state alone.
    m_renderer.m_viewMaxX = 0.0f;
    cObjectInterface::renderObjectIndicator(t4Vector(10.0f, 20.0f, 30.0f, 1.0f), 1000.0f, 100.0f,
                                            5.0f, tARGB(1.0f, 1.0f, 0.5f, 0.0f), u, v);
    EXPECT_EQ(m_renderer.m_states.size(), 1u);
    EXPECT_EQ(m_renderer.m_strips.size(), 1u);
}

TEST_F(MoveNodeTest, IndicatorManagerDrawsOnlyTrackedSplinesItFinds) {
    cObjectIndicatorMan indicators;
    indicators.render();
    EXPECT_TRUE(m_renderer.m_strips.empty());
    m_world.m_splineEnd = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    // The count limits how many slots are read; it was zero for the first render, which drew
    // nothing. A spline that is not found must be skipped without ending the walk, or slot 1 would
    // not be drawn.
    indicators.m_count = 2;
    indicators.m_splines[0] = 0x7777;  // not found: skipped
    indicators.m_splines[1] = m_world.m_splineId;
    indicators.render();
    ASSERT_EQ(m_renderer.m_strips.size(), 1u);
    // At the camera: near values, half width 85 x 0.6 and alpha 1 x 0.2.
    const tIndicatorVertex& first = m_renderer.m_strips[0][0];
    // Vertex 2 starts the second level, where the beam has its full alpha; vertex 0 is still at
    // zero and can only show the width. 0.2 x 255 gives 51, the same figure as the half width by
    // chance.
    const tIndicatorVertex& full = m_renderer.m_strips[0][2];
    EXPECT_NEAR(first.m_position[0], -51.0f, 1e-4f);
    EXPECT_EQ(full.m_colour[0], 51);
}

}  // namespace
