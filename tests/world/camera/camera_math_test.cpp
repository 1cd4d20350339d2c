/*
 * Checks the camera maths from the bottom up: the pitch and heading of a look direction, the view
 * matrix made from a pose, then the cameras that combine them. View results are read by
 * multiplying a world point as a row vector with the view matrix, which gives x to the right, y up
 * and z straight ahead. Most expected values are worked out by hand, while the front-end camera is
 * also compared with a pose built by acalcPose. The tests that call QoxCamera::update create a
 * FakeHost first, because the refresh it sends is counted and recorded there.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera_fakes.h"
#include "core/math/CameraMath.h"
#include "core/math/SinCos.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/QoxCameraTarget.h"
#include "world/camera/cKVT4FECamera.h"
#include "world/camera/cSimpleCamera.h"

namespace {

// Angles are in radians. Heading grows from +x towards +y, and pitch is positive when looking
// down.
struct PitchHeadingCase {
    const char* name;
    t4Vector lookedAt;
    float pitch;
    float heading;
};

// The eye is off the origin, so a calculation that used the looked-at point instead of the
// difference would fail. For the last case the difference is (100, 0, −100): equal run and drop
// give a pitch of π/4. Straight up, straight down and the same point have no horizontal part, and
// there the heading is 0.
TEST(CameraMath, PitchAndHeadingOfTheLookDirection) {
    const t4Vector eye(10.0f, 20.0f, 30.0f, 1.0f);
    const PitchHeadingCase cases[] = {
        {"+y", t4Vector(10.0f, 120.0f, 30.0f, 1.0f), 0.0f, kVkHalfPi},
        {"-x", t4Vector(-90.0f, 20.0f, 30.0f, 1.0f), 0.0f, kVkPi},
        {"-y", t4Vector(10.0f, -80.0f, 30.0f, 1.0f), 0.0f, kVkThreeHalfPi},
        // h.y = 0 takes the 2π − a branch, so +x is 2π rather than 0.
        {"+x", t4Vector(110.0f, 20.0f, 30.0f, 1.0f), 0.0f, kVkTwoPi},
        {"straight up", t4Vector(10.0f, 20.0f, 130.0f, 1.0f), -kVkHalfPi, 0.0f},
        {"straight down", t4Vector(10.0f, 20.0f, -70.0f, 1.0f), kVkHalfPi, 0.0f},
        {"same point", eye, 0.0f, 0.0f},
        // Below the eye pitches positive.
        {"+x, 45 degrees down", t4Vector(110.0f, 20.0f, -70.0f, 1.0f), kVkPi / 4.0f, kVkTwoPi},
    };
    for (const auto& c : cases) {
        // No case expects −1, so an output left unwritten fails even where the answer is 0.
        float pitch = -1.0f;
        float heading = -1.0f;
        acalcPitchHeading(c.lookedAt, eye, pitch, heading);
        EXPECT_FLOAT_EQ(pitch, c.pitch) << c.name;
        EXPECT_FLOAT_EQ(heading, c.heading) << c.name;
    }
}

// With no rotation and no translation, only the change from world axes to view axes is left.
TEST(CameraMath, ViewMatrixOfTheIdentityPoseIsTheAxisMatrix) {
    t4Matrix view;
    cCameraMath::calcCamMat(tPose::Identity, &view);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(view.m[r][c], cCameraMath::CamAxisIdentity.m[r][c]) << r << "," << c;
        }
    }
}

TEST(CameraMath, ViewMatrixTranslatesBeforeRotating) {
    // An unrotated camera at p: a world point p + (x, y, z) lands at (−y, z, x).
    t4Matrix view;
    cCameraMath::calcCamMat(tPose(t4Vector(5.0f, -7.0f, 11.0f, 1.0f), tquat::Identity), &view);
    const t4Vector seen =
        camtest::RowTimes(t4Vector(5.0f + 3.0f, -7.0f + 4.0f, 11.0f + 2.0f, 1.0f), view);
    // The offset (3, 4, 2) becomes (−4, 2, 3). Rotating first and subtracting the eye afterwards
    // would give (−2, 20, −3), so these values fix the order of the two steps.
    EXPECT_FLOAT_EQ(seen.x, -4.0f);
    EXPECT_FLOAT_EQ(seen.y, 2.0f);
    EXPECT_FLOAT_EQ(seen.z, 3.0f);
    EXPECT_FLOAT_EQ(seen.w, 1.0f);
}

TEST(CameraMath, LookAtPutsTheTargetStraightAheadAndTheWorldUpOnTop) {
    struct LookCase {
        t4Vector eye;
        t4Vector target;
    };
    // The cases look level along −x, down towards +x and −y, down along +y, and level along +y, so
    // both signs of each horizontal axis and a tilted view are covered.
    const LookCase cases[] = {
        {t4Vector(300.0f, 0.0f, 0.0f, 1.0f), t4Vector(0.0f, 0.0f, 0.0f, 1.0f)},
        {t4Vector(-200.0f, 150.0f, 80.0f, 1.0f), t4Vector(40.0f, -30.0f, 20.0f, 1.0f)},
        {t4Vector(0.0f, -500.0f, 300.0f, 1.0f), t4Vector(0.0f, 0.0f, 50.0f, 1.0f)},
        {t4Vector(10.0f, 10.0f, 10.0f, 1.0f), t4Vector(10.0f, 400.0f, 10.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        cSimpleCamera camera;
        camera.setupCamWithPosAndTarget(c.eye, c.target);
        // The unary ~ is a vector's length and ! its unit vector. Both points have w = 1, so w
        // cancels in the difference and does not add to the distance.
        const float distance = ~(c.target - c.eye);
        // The engine's sine and cosine are polynomial approximations.
        const float tolerance = 2e-3f * distance;
        // A target straight ahead has no sideways or vertical part, and its whole distance is on
        // z. The error of an approximate angle grows with distance, hence the scaled tolerance:
        // 0.6 for the first case, 300 units away.
        const t4Vector seen = camtest::RowTimes(c.target, camera.getViewMatrix());
        EXPECT_NEAR(seen.x, 0.0f, tolerance);
        EXPECT_NEAR(seen.y, 0.0f, tolerance);
        EXPECT_NEAR(seen.z, distance, tolerance);
        const t4Vector eyeSeen = camtest::RowTimes(c.eye, camera.getViewMatrix());
        // The length includes w. An eye at the view's origin is (0, 0, 0, 1), so 1 is expected
        // here rather than 0.
        EXPECT_NEAR(~eyeSeen, 1.0f, 1e-2f) << "the eye is the view's origin";

        // A point above the target shows above the centre: the camera is level.
        const t4Vector above =
            camtest::RowTimes(c.target + t4Vector(0.0f, 0.0f, 50.0f, 0.0f), camera.getViewMatrix());
        // Raising the target by 50 shows as 50 times the cosine of the pitch. The steepest case
        // drops 250 over 500, which leaves about 44.7, so 40 holds for all four cases while a
        // rolled or upside-down view fails.
        EXPECT_GT(above.y, 40.0f);
        EXPECT_NEAR(above.x, 0.0f, tolerance);

        const t4Vector direction = !(c.target - c.eye);
        EXPECT_NEAR(camera.getForward().x, direction.x, 3e-3f);
        EXPECT_NEAR(camera.getForward().y, direction.y, 3e-3f);
        EXPECT_NEAR(camera.getForward().z, direction.z, 3e-3f);
        EXPECT_EQ(camera.getForward().w, 0.0f);
        EXPECT_EQ(camera.getPose().position, camera.getLookAtPose().position);
    }
}

TEST(CameraMath, ConstructorDefaults) {
    cSimpleCamera camera;
    EXPECT_FLOAT_EQ(camera.getFOV(), 54.432f);
    EXPECT_EQ(camera.getNearClip(), 10.0f);
    EXPECT_EQ(camera.getFarClip(), 30000.0f);
    EXPECT_EQ(camera.getRoll(), 0.0f);
    EXPECT_EQ(camera.getViewSlot(), -1);
    EXPECT_EQ(camera.getForward(), t4Vector(1.0f, 0.0f, 0.0f, 0.0f));
}

// The slot keeps the last number given, whatever it is, while the view index changes only for 0
// and 1. Init with 1 and then 2 leaves slot 2 and index 1; 0 and then −3 leaves slot −3 and index
// 0.
TEST(QoxCamera, InitSetsTheStartPoseAndOnlyViewsZeroAndOneSelectAViewIndex) {
    struct InitCase {
        int first;
        int second;
        int32_t slot;
        int32_t viewIndex;
    };
    const InitCase cases[] = {{0, 1, 1, 1}, {1, 0, 0, 0}, {1, 2, 2, 1}, {0, -3, -3, 0}};
    for (const auto& c : cases) {
        QoxCamera camera(0);
        camera.init(0.4750088f, 10.0f, 30000.0f, c.first);
        camera.init(0.4750088f, 10.0f, 30000.0f, c.second);
        EXPECT_EQ(camera.getViewSlot(), c.slot);
        EXPECT_EQ(camera.getViewIndex(), c.viewIndex);
    }

    QoxCamera camera(0);
    camera.init(0.4750088f, 10.0f, 30000.0f, 0);
    EXPECT_EQ(camera.getFOV(), 0.4750088f);
    EXPECT_EQ(camera.getNearClip(), 10.0f);
    EXPECT_EQ(camera.getFarClip(), 30000.0f);
    EXPECT_EQ(camera.getPose().position, t4Vector(100.0f, 100.0f, 200.0f, 1.0f));
    EXPECT_EQ(camera.getPose().rotation.w, 1.0f);
    // No update has run yet, so init itself must reset the view matrix and both spare matrices.
    // The casts give the braced list a single element type.
    for (const t4mat* m : {static_cast<const t4mat*>(&camera.getViewMatrix()),
                           static_cast<const t4mat*>(&camera.getSpareMatrix(0)),
                           static_cast<const t4mat*>(&camera.getSpareMatrix(1))}) {
        for (int r = 0; r < 4; ++r) {
            for (int col = 0; col < 4; ++col) {
                EXPECT_EQ(m->m[r][col], cCameraMath::CamAxisIdentity.m[r][col]);
            }
        }
    }
}

TEST(QoxCamera, UpdateRefreshesTheRenderStateAtTheGroundPosition) {
    camtest::FakeHost host;
    QoxCamera camera(0);
    camera.init(0.4750088f, 10.0f, 30000.0f, 0);
    camera.setPose(tPose(t4Vector(12.5f, -40.0f, 300.0f, 1.0f), tquat::Identity));
    // The count is taken after init and setPose, so the one extra refresh belongs to update alone.
    const uint32_t before = host.renderStateRefreshCount();
    camera.update();
    ASSERT_EQ(host.renderStateRefreshCount(), before + 1);
    const auto& refresh = host.lastRenderStateRefresh();
    EXPECT_EQ(refresh.record, 12);
    // Only the horizontal position goes out with the refresh; the camera's height of 300 does not
    // appear in it.
    EXPECT_EQ(refresh.x, 12.5f);
    EXPECT_EQ(refresh.y, -40.0f);
    EXPECT_EQ(refresh.blend, -99999.0f);
}

// The refreshes reach the updater the game installs, and nowhere once it is
// taken away.
std::vector<iCameraHost::tRenderStateRefresh> gPassedOn;

TEST(QoxCamera, RefreshesGoToTheInstalledUpdaterOnly) {
    camtest::FakeHost host;
    QoxCamera camera(0);
    camera.init(0.4750088f, 10.0f, 30000.0f, 0);
    camera.setPose(tPose(t4Vector(7.0f, 8.0f, 300.0f, 1.0f), tquat::Identity));
    // The vector outlives the test, so it is emptied before the updater can add to it.
    gPassedOn.clear();
    SetRenderStateUpdater([](int32_t record, float x, float y, float blend) {
        gPassedOn.push_back({record, x, y, blend});
    });
    camera.update();
    // Taking the updater away before the second update is what makes the size of 1 meaningful, and
    // it leaves none installed for later tests.
    SetRenderStateUpdater(nullptr);
    camera.update();
    ASSERT_EQ(gPassedOn.size(), 1u);
    EXPECT_EQ(gPassedOn[0].record, 12);
    EXPECT_EQ(gPassedOn[0].x, 7.0f);
    EXPECT_EQ(gPassedOn[0].y, 8.0f);
    EXPECT_EQ(gPassedOn[0].blend, -99999.0f);
}

TEST(QoxCameraTarget, TargetIsTheFloorUnderTheDancerRaisedByItsHeightOffset) {
    camtest::FakeDancer dancer(t4Vector(10.0f, 20.0f, 5.0f, 1.0f), 40.0f);
    QoxCameraTarget targets;
    EXPECT_FALSE(targets.isReady());
    targets.init(true);
    EXPECT_TRUE(targets.isReady());
    EXPECT_TRUE(targets.isTwoDancers());
    targets.setCharacterTarget(1, &dancer);
    targets.setCharacterTarget(2, &dancer);  // no such slot
    // The dancer's own z of 5 is dropped before the offset is added, so z is 40 and not 45.
    EXPECT_EQ(targets.getTargetPosition(1), t4Vector(10.0f, 20.0f, 40.0f, 1.0f));
    EXPECT_EQ(targets.getCharacter(0), nullptr);
    // Slot 2 lies past the two dancers: setting it above had no effect, and reading it gives null.
    EXPECT_EQ(targets.getCharacter(2), nullptr);
}

TEST(FrontEndCamera, DefaultViewLooksFromPlusXAtTheOrigin) {
    cKVT4FECamera camera;
    camera.update();
    EXPECT_EQ(camera.getFOV(), kVkHalfPi);
    EXPECT_EQ(camera.getNearClip(), 10.0f);
    EXPECT_EQ(camera.getFarClip(), 30000.0f);

    // Heading π and pitch 0 make the same pose as the camera's own set-up.
    tPose expected;
    acalcPose(t4Vector(300.0f, 0.0f, 0.0f, 1.0f), kVkPi, 0.0f, expected);
    EXPECT_EQ(camera.getPose().position, expected.position);
    // The comparison is exact, so the camera must reach the very same angles and not just nearby
    // ones.
    EXPECT_EQ(camera.getPose().rotation.x, expected.rotation.x);
    EXPECT_EQ(camera.getPose().rotation.y, expected.rotation.y);
    EXPECT_EQ(camera.getPose().rotation.z, expected.rotation.z);
    EXPECT_EQ(camera.getPose().rotation.w, expected.rotation.w);

    const t4Vector origin =
        camtest::RowTimes(t4Vector(0.0f, 0.0f, 0.0f, 1.0f), camera.getViewMatrix());
    EXPECT_NEAR(origin.x, 0.0f, 0.5f);
    EXPECT_NEAR(origin.y, 0.0f, 0.5f);
    // The camera stands at x = 300 and faces −x, so the origin appears 300 units straight ahead.
    EXPECT_NEAR(origin.z, 300.0f, 0.5f);
}

TEST(FrontEndCamera, NewPointOfInterestShowsAtTheNextUpdateAndFovAloneKeepsTheView) {
    cKVT4FECamera camera;
    const t4Vector poi(0.0f, 0.0f, 100.0f, 1.0f);
    const t4Vector position(0.0f, -400.0f, 150.0f, 1.0f);
    camera.setNewPointOfInterest(poi, position, 0.8f);
    EXPECT_EQ(camera.getFOV(), 0.8f);
    camera.update();
    // This has to be a copy: it is compared below with the matrix after another update.
    const t4Matrix before = camera.getViewMatrix();
    const t4Vector seen = camtest::RowTimes(poi, before);
    EXPECT_NEAR(seen.x, 0.0f, 1.0f);
    EXPECT_NEAR(seen.y, 0.0f, 1.0f);

    // Point and position are the same as before and only the field of view differs, so the view
    // matrix must stay equal to the last bit.
    camera.setNewPointOfInterest(poi, position, 0.3f);
    camera.update();
    EXPECT_EQ(camera.getFOV(), 0.3f);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(camera.getViewMatrix().m[r][c], before.m[r][c]);
        }
    }

    // Straight above: heading 0 and the pitch of looking down.
    camera.setNewPointOfInterest(t4Vector(0.0f, 0.0f, 0.0f, 1.0f),
                                 t4Vector(0.0f, 0.0f, 500.0f, 1.0f), 0.3f);
    camera.update();
    tPose down;
    acalcPose(t4Vector(0.0f, 0.0f, 500.0f, 1.0f), 0.0f, kVkHalfPi, down);
    EXPECT_EQ(camera.getPose().rotation.x, down.rotation.x);
    EXPECT_EQ(camera.getPose().rotation.y, down.rotation.y);
    EXPECT_EQ(camera.getPose().rotation.z, down.rotation.z);
    EXPECT_EQ(camera.getPose().rotation.w, down.rotation.w);
}

}  // namespace
