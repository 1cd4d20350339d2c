// The occlusion curtains: the list, the choice of the active curtains for a
// view and their edge planes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "gameflow/render/cOcclusionMan.h"
#include "support/game_render_recorder.h"

namespace {

// Places flat square curtains along the z axis in front of an eye at the origin and checks what
// the occlusion manager makes of them. Curtains join its list through Add, and View then has
// updateView gather candidates, order them by distance and activate the nearest eight, reported as
// a bit mask. Other tests call the edge plane calculation directly, or check the links and the
// decoding of raw chunk bytes. The manager links the caller's own records, so these must stay
// where they are while held.
const t4Vector kEye(0.0f, 0.0f, 0.0f, 1.0f);

// So large that no curtain in these tests falls outside it, which leaves the other conditions to
// decide.
tBoundBox Everything() {
    tBoundBox box;
    box.min = t4Vector(-1.0e6f, -1.0e6f, -1.0e6f, 1.0f);
    box.max = t4Vector(1.0e6f, 1.0e6f, 1.0e6f, 1.0f);
    return box;
}

// A 100-wide curtain across the z axis at depth z, facing the eye (the eye is
// behind its plane) or, with `eyeInFront`, turned the other way.
tVisCurtainRecord Curtain(float z, bool eyeInFront = false) {
    tVisCurtainRecord curtain;
    curtain.reference = t4Vector(0.0f, 0.0f, z, 1.0f);
    const float xs[4] = {-50.0f, -50.0f, 50.0f, 50.0f};
    // With xs, the corners go round the square in order, so neighbouring indices share an edge.
    const float ys[4] = {-50.0f, 50.0f, 50.0f, -50.0f};
    for (int k = 0; k < 4; ++k) {
        curtain.corners[k] = t4Vector(xs[k], ys[k], z, 1.0f);
    }
    // A point's signed distance is normal · point + w. For z = 100 the eye at the origin gets -100
    // from the first plane, which is behind, and +100 from the turned one.
    curtain.plane = eyeInFront ? t4Vector(0.0f, 0.0f, -1.0f, z) : t4Vector(0.0f, 0.0f, 1.0f, -z);
    curtain.box.min = t4Vector(-50.0f, -50.0f, z, 1.0f);
    curtain.box.max = t4Vector(50.0f, 50.0f, z, 1.0f);
    return curtain;
}

class OcclusionTest : public ::testing::Test {
protected:
    tVisCurtainRecord& Add(const tVisCurtainRecord& record) {
        // A deque keeps its elements in place when it grows at the end, so the pointers held by
        // the manager and the references returned here stay valid.
        tVisCurtainRecord& held = curtains.emplace_back(record);
        occlusion.addVisCurtain(&held);
        return held;
    }
    void View() { occlusion.updateView(Everything(), kEye, t4mat::Identity); }

    support::InstalledGameRenderer installed;
    std::deque<tVisCurtainRecord> curtains;
    // Declared after curtains and so destroyed before them, while the records it links still
    // exist.
    cOcclusionMan occlusion;
};

TEST_F(OcclusionTest, NoCurtainsLeaveAnEmptyMask) {
    View();
    EXPECT_EQ(occlusion.activeMask(), 0u);
    EXPECT_EQ(occlusion.curtainCount(), 0);
}

TEST_F(OcclusionTest, TheEightNearestOfTenBecomeActiveInDistanceOrder) {
    // Shuffled, so that neither the order of adding nor its reverse is the order of distance.
    const float depths[10] = {900, 300, 1000, 100, 500, 700, 200, 800, 400, 600};
    for (float z : depths) {
        Add(Curtain(z));
    }
    View();
    EXPECT_EQ(occlusion.numCandidates(), 10);
    EXPECT_EQ(occlusion.curtainCount(), 8);
    // One bit for each active curtain, bits 0 to 7. The two farthest, at 900 and 1000, stay
    // candidates but get no place.
    EXPECT_EQ(occlusion.activeMask(), 0xFFu);
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(occlusion.candidate(i).curtain->reference.z, 100.0f * (i + 1));
        EXPECT_EQ(occlusion.curtain(i).m_front, occlusion.candidate(i).curtain->plane);
    }
}

TEST_F(OcclusionTest, MoreThanThirtyTwoCandidatesKeepTheNearest) {
    // Forty curtains, the nearest added last so that the full list must give
    // places up to them.
    for (int i = 40; i >= 1; --i) {
        Add(Curtain(10.0f * static_cast<float>(i)));
    }
    View();
    ASSERT_EQ(occlusion.numCandidates(), cOcclusionMan::kMaxCandidates);
    for (int i = 0; i < cOcclusionMan::kMaxCandidates; ++i) {
        // Place i holds depth 10 * (i + 1), so no farther curtain has kept a place that a nearer
        // one needed.
        EXPECT_FLOAT_EQ(occlusion.candidate(i).curtain->reference.z, 10.0f * (i + 1));
    }
    EXPECT_EQ(occlusion.activeMask(), 0xFFu);
}

TEST_F(OcclusionTest, WhichCurtainsAreCandidates) {
    // The eye is 100 in front of this one's plane, which rules it out although it lies inside the
    // view.
    tVisCurtainRecord& facing = Add(Curtain(100.0f, true));
    tVisCurtainRecord& onPlane = Add(Curtain(0.0f));
    tVisCurtainRecord& outOfBox = Add(Curtain(5000.0f));
    tVisCurtainRecord& offScreen = Add(Curtain(300.0f));
    // The record is changed after it was added, and updateView reads it as it stands now. Its box
    // still fits the frustum box, which reaches x = 1.0e6, but not the recorder's volume, which
    // ends at x = 1000.
    offScreen.box.min.x = 2000.0f;
    offScreen.box.max.x = 2100.0f;
    installed.recorder.volume.min.x = -1000.0f;
    installed.recorder.volume.max.x = 1000.0f;
    tBoundBox frustum = Everything();
    // Puts the curtain at depth 5000 outside the frustum box and keeps those at 0, 100 and 300
    // inside.
    frustum.max.z = 1000.0f;
    occlusion.updateView(frustum, kEye, t4mat::Identity);
    ASSERT_EQ(occlusion.numCandidates(), 1);
    EXPECT_EQ(occlusion.candidate(0).curtain, &onPlane) << "the eye on the plane counts as behind";
    (void)facing;
    (void)outOfBox;
}

TEST_F(OcclusionTest, EdgePlanesRunFromEachCornerToThePreviousSeenFromTheEye) {
    tVisCurtainRecord curtain = Curtain(100.0f);
    // Uneven corners tell the pairs apart.
    curtain.corners[0] = t4Vector(-10.0f, -20.0f, 100.0f, 1.0f);
    curtain.corners[1] = t4Vector(-30.0f, 40.0f, 100.0f, 1.0f);
    curtain.corners[2] = t4Vector(50.0f, 60.0f, 100.0f, 1.0f);
    curtain.corners[3] = t4Vector(70.0f, -80.0f, 100.0f, 1.0f);
    // Away from the origin, because planes through an eye at the origin would have w = 0 whatever
    // the code did with it.
    const t4Vector eye(1.0f, 2.0f, -3.0f, 1.0f);
    cOcclusionMan::updateVisPlane(eye, &curtain);
    const auto expected = [&](int first, int second) {
        const t4Vector a = curtain.corners[first] - eye;
        const t4Vector b = curtain.corners[second] - eye;
        // The cross product of the two directions from the eye, so swapping the corners flips the
        // plane. For corners 1 and 0 they are (-31, 38, 103) and (-11, -22, 103), which gives
        // (6180, 2060, 1100) before normalising.
        t4Vector n(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        n = t4Vector(n.x / length, n.y / length, n.z / length, 0.0f);
        // This w makes the signed distance of the eye zero, so the plane passes through it.
        return t4Vector(n.x, n.y, n.z, -(n.x * eye.x + n.y * eye.y + n.z * eye.z));
    };
    const int pairs[4][2] = {{1, 0}, {2, 1}, {3, 2}, {0, 3}};
    for (int k = 0; k < 4; ++k) {
        const t4Vector want = expected(pairs[k][0], pairs[k][1]);
        EXPECT_NEAR(curtain.edges[k].x, want.x, 1e-5f) << "plane " << k;
        EXPECT_NEAR(curtain.edges[k].y, want.y, 1e-5f) << "plane " << k;
        EXPECT_NEAR(curtain.edges[k].z, want.z, 1e-5f) << "plane " << k;
        // The tolerance is wider here because w adds up three products and their rounding errors.
        EXPECT_NEAR(curtain.edges[k].w, want.w, 1e-3f) << "plane " << k;
        // The eye lies on every edge plane.
        EXPECT_NEAR(PlaneDistance(curtain.edges[k], eye), 0.0f, 1e-3f);
    }
}

TEST_F(OcclusionTest, TheListIsMostRecentFirstAndRemovalKeepsItLinked) {
    tVisCurtainRecord& first = Add(Curtain(100.0f));
    tVisCurtainRecord& second = Add(Curtain(200.0f));
    tVisCurtainRecord& third = Add(Curtain(300.0f));
    EXPECT_EQ(occlusion.head(), &third);
    EXPECT_EQ(third.next, &second);
    EXPECT_EQ(second.previous, &third);

    // Removing the middle curtain must join its two neighbours in both directions.
    occlusion.removeVisCurtain(&second);
    EXPECT_EQ(occlusion.count(), 2);
    EXPECT_EQ(third.next, &first);
    EXPECT_EQ(first.previous, &third);

    tVisCurtainRecord stranger = Curtain(50.0f);
    occlusion.removeVisCurtain(&stranger);
    // Already removed above, so a second removal must leave the two remaining links alone.
    occlusion.removeVisCurtain(&second);
    EXPECT_EQ(occlusion.count(), 2) << "a curtain not held is ignored";

    // Removing the head moves it to the next curtain, whose previous link must then be cleared.
    occlusion.removeVisCurtain(&third);
    EXPECT_EQ(occlusion.head(), &first);
    EXPECT_EQ(first.previous, nullptr);
}

TEST_F(OcclusionTest, ChunkRecordsAreDecodedAndForgottenByTheirBytes) {
    std::vector<uint8_t> bytes(tVisCurtainRecord::kSize, 0);
    // Own plane (0, 0, 1, -100) at offset 80, big-endian.
    bytes[88] = 0x3F;
    bytes[89] = 0x80;  // 1.0
    bytes[92] = 0xC2;
    bytes[93] = 0xC8;  // -100.0
    occlusion.addVisCurtain(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // The same address with a smaller size, so the count of one below shows that the size alone
    // got it refused.
    occlusion.addVisCurtain(bytes.data(), 100);  // too short: ignored
    ASSERT_EQ(occlusion.count(), 1);
    EXPECT_EQ(occlusion.head()->plane, t4Vector(0.0f, 0.0f, 1.0f, -100.0f));
    // The raw bytes' address finds the decoded record again, so the caller must pass the pointer
    // it added.
    occlusion.removeVisCurtain(bytes.data());
    EXPECT_EQ(occlusion.count(), 0);
    EXPECT_EQ(occlusion.head(), nullptr);
}

}  // namespace
