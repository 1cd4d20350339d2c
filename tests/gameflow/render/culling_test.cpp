// The frustum culling pass over a small spatial hash, with a recording
// renderer whose view volume is an axis-aligned box.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <memory>

#include "core/files/ByteOrder.h"
#include "gameflow/render/FrustumIntersector.h"
#include "gameflow/render/cOcclusionMan.h"
#include "support/game_render_recorder.h"
#include "support/test_spatial_hash.h"
#include "world/stream/cHullFocus.h"
#include "world/stream/cHullMan.h"

namespace {

using support::InstalledGameRenderer;
using support::TestSpatialHash;

// Builds a cube reaching from lo to hi on each axis. Box takes a centre and a half-size, so
// Volume(0, 1000) becomes centre 500 with half-size 500.
tBoundBox Volume(float lo, float hi) {
    return TestSpatialHash::Box((lo + hi) / 2.0f, (lo + hi) / 2.0f, (lo + hi) / 2.0f,
                                (hi - lo) / 2.0f);
}

// Compares addresses, not contents, so two instances with equal fields still count as different. A
// count of zero gives false without calling get.
template <typename Get>
bool Lists(int count, Get get, const void* record) {
    for (int i = 0; i < count; ++i) {
        if (get(i) == record) {
            return true;
        }
    }
    return false;
}

bool InModelsInside(const FrustumIntersector& f, const void* r) {
    return Lists(
        f.numModelsInside(), [&](int i) { return f.modelInside(i); }, r);
}
bool InModelsCrossing(const FrustumIntersector& f, const void* r) {
    return Lists(
        f.numModelsCrossing(), [&](int i) { return f.modelCrossing(i); }, r);
}
bool InAnimated(const FrustumIntersector& f, const void* r) {
    return Lists(
        f.numAnimated(), [&](int i) { return f.animated(i); }, r);
}

// googletest builds a fresh fixture for each test, so a changed view volume, the filled hash and
// the result lists do not carry over from one test to the next.
class CullingTest : public ::testing::Test {
protected:
    CullingTest() : intersector(std::make_unique<FrustumIntersector>()) {}

    void Cull(cOcclusionMan* occlusion = nullptr) {
        // The box is taken from the recorder on each call because tests change the volume between
        // culls. Without this the world box and the renderer's clip test would describe different
        // views.
        box = installed.recorder.volume;
        intersector->PerformFrustumCulling(&space.hash, occlusion, &box, nullptr, 0);
    }

    InstalledGameRenderer installed;
    TestSpatialHash space;
    std::unique_ptr<FrustumIntersector> intersector;
    tBoundBox box;
};

TEST_F(CullingTest, AnOutsideCellAddsNothingAndItsSubtreeIsNotWalked) {
    // Content only far from the view, spread over several small cells of
    // one octant.
    for (int i = 0; i < 6; ++i) {
        // x runs from -100000 down to -125000 while y and z stay negative, which keeps all six in
        // one octant; the check for a single root below relies on that.
        space.addInstance(-100000.0f - 5000.0f * static_cast<float>(i), -90000.0f, -80000.0f);
    }
    space.addHalo(-100000.0f, -90000.0f, -80000.0f);
    ASSERT_EQ(space.roots(), 1);
    installed.recorder.volume = Volume(0.0f, 3000.0f);
    Cull();
    EXPECT_EQ(installed.recorder.clipTests, 1) << "only the octant's root is tested";
    EXPECT_EQ(intersector->numInsideCells() + intersector->numCrossingCells(), 0);
    EXPECT_EQ(intersector->numModelsInside() + intersector->numModelsCrossing(), 0);
    EXPECT_EQ(intersector->numHalos(), 0);

    // A view that takes everything in lists every instance as inside.
    installed.recorder.volume = Volume(-1.0e7f, 1.0e7f);
    Cull();
    EXPECT_EQ(intersector->numModelsInside(), 6);
    EXPECT_GT(intersector->numInsideCells(), 1);
}

TEST_F(CullingTest, CrossingCellInstancesAreTestedOneByOne) {
    // The cell of these small instances (loose box about -410 to 2458 on each
    // axis) crosses the view volume 0-1000.
    installed.recorder.volume = Volume(0.0f, 1000.0f);
    tInstanceRecord& within = space.addInstance(500.0f, 500.0f, 500.0f);
    // The centre is 5 short of the face at 1000, so the instance's bounds reach through it and it
    // belongs among the crossing models.
    tInstanceRecord& straddling = space.addInstance(995.0f, 500.0f, 500.0f);
    tInstanceRecord& beyond = space.addInstance(1500.0f, 1500.0f, 1500.0f);
    tInstanceRecord& unbounded = space.addInstance(1600.0f, 1600.0f, 1600.0f);
    // At 1600 this instance lies outside the volume just as the one at 1500 does, so the cleared
    // flag is what gets it listed.
    unbounded.m_enabled = 0;
    tInstanceRecord& hidden = space.addInstance(400.0f, 400.0f, 400.0f);
    // The position, 400 on each axis, is well inside the volume, so its absence from both lists
    // can come from the flags alone.
    hidden.m_flags = 0x3;  // bit 2 clear
    tInstanceRecord& animated = space.addInstance(450.0f, 450.0f, 450.0f);
    int node = 0;
    // A non-null object node moves the instance from the two model lists to the animated list.
    animated.m_objectNode = &node;
    Cull();
    ASSERT_GE(intersector->numCrossingCells(), 1);
    EXPECT_TRUE(InModelsInside(*intersector, &within));
    EXPECT_TRUE(InModelsCrossing(*intersector, &straddling));
    EXPECT_FALSE(InModelsInside(*intersector, &beyond) || InModelsCrossing(*intersector, &beyond));
    EXPECT_TRUE(InModelsCrossing(*intersector, &unbounded))
        << "no usable bounds: listed whatever its place";
    EXPECT_FALSE(InModelsInside(*intersector, &hidden) || InModelsCrossing(*intersector, &hidden));
    EXPECT_TRUE(InAnimated(*intersector, &animated));
    EXPECT_FALSE(InModelsInside(*intersector, &animated) ||
                 InModelsCrossing(*intersector, &animated));
}

TEST_F(CullingTest, ExcludedHullsDropStaticInstancesOfInsideCellsButNotAnimatedOnes) {
    // The last argument is the hull number: 7 for this instance and the animated one, 8 for the
    // control. The three differ little in place, so the hull and the object node decide the
    // outcome.
    tInstanceRecord& excluded = space.addInstance(500.0f, 500.0f, 500.0f, 10.0f, 7);
    tInstanceRecord& animated = space.addInstance(520.0f, 500.0f, 500.0f, 10.0f, 7);
    int node = 0;
    animated.m_objectNode = &node;
    tInstanceRecord& other = space.addInstance(540.0f, 500.0f, 500.0f, 10.0f, 8);
    cHullFocus focus(nullptr, 0, true);
    focus.m_renderExclusions[0] = 7;
    focus.m_numRenderExclusions = 1;
    // HullFocus is static and focus is a local, so the old pointer must go back before this test
    // returns, or later tests would read a dead object. Restoring it straight after the cull also
    // keeps the checks out of that window.
    cHullFocus* const saved = cHullMan::HullFocus[0];
    cHullMan::HullFocus[0] = &focus;
    Cull();  // everything inside
    cHullMan::HullFocus[0] = saved;
    EXPECT_FALSE(InModelsInside(*intersector, &excluded));
    EXPECT_TRUE(InAnimated(*intersector, &animated));
    EXPECT_TRUE(InModelsInside(*intersector, &other));
}

TEST_F(CullingTest, HalosOfCrossingCellsStopAtTheListsCapacity) {
    installed.recorder.volume = Volume(0.0f, 1000.0f);
    // One halo more than the list holds, all at the same point, so exactly one must be counted as
    // dropped.
    for (int i = 0; i < FrustumIntersector::kMaxHalos + 1; ++i) {
        space.addHalo(500.0f, 500.0f, 500.0f);
    }
    Cull();
    EXPECT_EQ(intersector->numHalos(), FrustumIntersector::kMaxHalos);
    EXPECT_EQ(intersector->dropped(), 1);
    // Halos of cells wholly in view are not collected.
    installed.recorder.volume = Volume(-1.0e7f, 1.0e7f);
    Cull();
    // Zero here also shows that each cull starts its halo list afresh, since the previous one left
    // it full.
    EXPECT_EQ(intersector->numHalos(), 0);
}

TEST_F(CullingTest, FiveThousandInsideInstancesFillTheListAndNoFurther) {
    for (int i = 0; i < 5000; ++i) {
        // Lays out 100 rows of 50: x goes from 100 to 1570 and, through the integer division, y
        // from 100 to 1585. Instance 51, for example, sits at x 130, y 115.
        space.addInstance(100.0f + static_cast<float>(i % 50) * 30.0f,
                          100.0f + static_cast<float>(i / 50) * 15.0f, 500.0f, 2.0f);
    }
    Cull();
    EXPECT_EQ(intersector->numModelsInside(), FrustumIntersector::kMaxModelsInside);
    EXPECT_EQ(intersector->dropped(), 5000 - FrustumIntersector::kMaxModelsInside);
}

TEST_F(CullingTest, BoxesAcrossTheEyesPlaneAreNeverTakenForOutside) {
    // Clip w is the world z here: the eye's plane is z = 0. The view volume
    // lies far away, so every corner test says outside.
    installed.recorder.volume = Volume(1.0e5f, 2.0e5f);
    // With these two entries changed from the identity, w becomes z * 1 + 0 instead of a constant
    // 1, so a box spanning z = 0 has corners with w of both signs.
    installed.recorder.net.m[2][3] = 1.0f;
    installed.recorder.net.m[3][3] = 0.0f;
    tInstanceRecord& around = space.addInstance(300.0f, 300.0f, 0.0f);
    // Around z = 500 its corners all have positive w, so the corner test can be believed and the
    // instance is dropped, unlike the one centred on the eye's plane.
    tInstanceRecord& ahead = space.addInstance(300.0f, 300.0f, 500.0f);
    // The frustum's world box reaches round the eye, as a real one does.
    box = Volume(-1.0e6f, 1.0e6f);
    // Called directly because Cull() would overwrite box with the recorder's far-off volume.
    intersector->PerformFrustumCulling(&space.hash, nullptr, &box, nullptr, 0);
    EXPECT_GE(intersector->numCrossingCells(), 1);
    EXPECT_TRUE(InModelsCrossing(*intersector, &around));
    EXPECT_FALSE(InModelsInside(*intersector, &ahead) || InModelsCrossing(*intersector, &ahead));
}

// A curtain in the plane z = 1000 facing the eye at the origin: its own
// plane is positive beyond it, so the eye is behind it.
std::array<uint8_t, tVisCurtainRecord::kSize> CurtainBytes(float z, float half,
                                                           float offsetX = 0.0f) {
    // Zero-filled first, so the bytes from 96 to 159, which nothing below writes, have a defined
    // value.
    std::array<uint8_t, tVisCurtainRecord::kSize> bytes{};
    auto put = [&](uint32_t offset, float v) {
        // The record is laid out big-endian, so the float's bit pattern is stored as a 32-bit
        // integer with its high byte first, whatever the host's byte order.
        JX::Endian::big_put(bytes.data() + offset, std::bit_cast<uint32_t>(v), 4);
    };
    // Corners run so that each edge plane faces into the hidden region.
    const float xs[4] = {-half, -half, half, half};
    const float ys[4] = {-half, half, half, -half};
    put(0, offsetX);
    put(4, 0.0f);
    put(8, z);
    put(12, 1.0f);
    // Each corner takes 16 bytes, x, y, z and a 1; the fourth starts at 64 and ends just before
    // the plane at 80.
    for (int k = 0; k < 4; ++k) {
        put(16 + 16 * k, offsetX + xs[k]);
        put(20 + 16 * k, ys[k]);
        put(24 + 16 * k, z);
        put(28 + 16 * k, 1.0f);
    }
    // The plane is normal (0, 0, 1) with distance -z. For a curtain at 1000 the eye at the origin
    // gives -1000, and a point at z = 1500 gives +500, the hidden side.
    put(80, 0.0f);
    put(84, 0.0f);
    put(88, 1.0f);
    put(92, -z);
    // Minimum then maximum corner of the curtain's bounding box, which has no depth because both
    // use the same z.
    put(160, offsetX - half);
    put(164, -half);
    put(168, z);
    put(172, offsetX + half);
    put(176, half);
    put(180, z);
    return bytes;
}

TEST_F(CullingTest, ACurtainHidesWhatLiesWhollyBehindIt) {
    cOcclusionMan occlusion;
    const auto bytes = CurtainBytes(1000.0f, 5000.0f);
    occlusion.addVisCurtain(bytes.data(), static_cast<uint32_t>(bytes.size()));
    tInstanceRecord& front = space.addInstance(100.0f, 100.0f, 500.0f);
    // The line from the eye to this centre passes the curtain's plane at about x 67, y 67, far
    // within its half-width of 5000, so no edge comes into play.
    tInstanceRecord& behind = space.addInstance(100.0f, 100.0f, 1500.0f);
    // With a radius of 50 it spans z from 950 to 1050, partly on the eye's side of the curtain.
    tInstanceRecord& across = space.addInstance(100.0f, 100.0f, 1000.0f, 50.0f);
    Cull(&occlusion);
    // The single curtain added takes bit 0. If it were not active the checks below would say
    // nothing about occlusion, so the test stops here.
    ASSERT_EQ(occlusion.activeMask(), 1u);
    // Reads the intersector's current lists at each call, so the same helper answers for the
    // second cull as well.
    const auto listed = [&](const tInstanceRecord& r) {
        return InModelsInside(*intersector, &r) || InModelsCrossing(*intersector, &r);
    };
    EXPECT_TRUE(listed(front));
    EXPECT_FALSE(listed(behind));
    EXPECT_TRUE(listed(across)) << "a sphere the curtain's plane cuts is not hidden";

    // With no curtain in view, nothing is occluded.
    cOcclusionMan empty;
    Cull(&empty);
    EXPECT_EQ(empty.activeMask(), 0u);
    // The instance and the view are unchanged from the first cull, so its return shows that the
    // curtain alone had removed it.
    EXPECT_TRUE(listed(behind));
}

}  // namespace
