// The cutscene camera as the cutscene script drives it: cuts from camera
// records, spline flights, and the two meeting in one update.

#include <gtest/gtest.h>

#include <memory>

#include "camera_fakes.h"
#include "core/math/CatmullRomSpline.h"
#include "gamedata/backend/CommonBE.h"
#include "world/camera/IGCCameraController.h"
#include "world/camera/QoxCamera.h"

namespace {

// Only the x values and the field of view vary, so a test can tell from x alone which record the
// camera shows. Fields not set here are zero.
IGCCamera Record(float x, float tx, float fov) {
    IGCCamera camera{};
    camera.id = 7;
    camera.position[0] = x;
    camera.position[1] = -300.0f;
    camera.position[2] = 150.0f;
    camera.target[0] = tx;
    camera.target[1] = 0.0f;
    camera.target[2] = 60.0f;
    camera.fov = fov;
    return camera;
}

// A straight curve of six points along x, starting at `x0`.
std::unique_ptr<CatmullRomSpline> Line(float x0, float z) {
    // The points run from x0 to x0 + 500 at constant height. A Catmull-Rom segment needs a
    // neighbour on each side, so a flight covers points 1 to 4: x0 + 100 to x0 + 400.
    auto spline = std::make_unique<CatmullRomSpline>();
    for (int i = 0; i < 6; ++i) {
        spline->mPoints[spline->mNumPoints++] =
            t4Vector(x0 + 100.0f * static_cast<float>(i), 0.0f, z, 1.0f);
    }
    return spline;
}

// The host is declared first, so it is built before the camera and controller and destroyed after
// them.
class CutsceneCamera : public testing::Test {
protected:
    void SetUp() override {
        // The host's constructor has already set the dance game type, so this must come after it.
        // The host's destructor puts back the type that was there before the test.
        cCommonBE::Data.gameType = kGameTypeCutScene;
        camera.init(kGameCameraFOV, 10.0f, 30000.0f, 0);
        controller = std::make_unique<IGCCameraController>(&camera);
        controller->init(kStart, kStartTarget);
    }

    // What the script does when a spline event is due.
    void splineEvent(CatmullRomSpline* position, CatmullRomSpline* target, float duration) {
        // The curve is set before the transition is triggered, and both calls get the same
        // duration.
        controller->setSpline(position, target, duration);
        controller->triggerSplineTransition(duration);
    }

    const t4Vector kStart = t4Vector(0.0f, -500.0f, 200.0f, 1.0f);
    const t4Vector kStartTarget = t4Vector(0.0f, 0.0f, 100.0f, 1.0f);
    camtest::FakeHost host;
    QoxCamera camera{0};
    std::unique_ptr<IGCCameraController> controller;
};

TEST_F(CutsceneCamera, StartsAtTheScriptsInitialCamera) {
    EXPECT_EQ(controller->getMode(), kVideoCamInitial);
    controller->update();
    EXPECT_EQ(camera.getPose().position, kStart);
    EXPECT_EQ(camera.getFOV(), kGameCameraFOV);
    EXPECT_EQ(camera.getNearClip(), 10.0f);
    EXPECT_EQ(camera.getRoll(), 0.0f);
}

TEST_F(CutsceneCamera, OfTwoCutsInOneUpdateTheSecondWins) {
    controller->updateDataFromIGCCameraData(Record(10.0f, 20.0f, 30.0f));
    controller->updateDataFromIGCCameraData(Record(-40.0f, 50.0f, 54.432f));
    controller->update();
    EXPECT_EQ(controller->getMode(), kVideoCamCut);
    // Nothing of the first record is left: position, target and field of view all come from the
    // second.
    EXPECT_EQ(controller->getPosition(), t4Vector(-40.0f, -300.0f, 150.0f, 1.0f));
    EXPECT_EQ(controller->getTarget(), t4Vector(50.0f, 0.0f, 60.0f, 1.0f));
    // 54.432 is the game camera's usual field of view.
    EXPECT_FLOAT_EQ(camera.getFOV(), kGameCameraFOV);
}

TEST_F(CutsceneCamera, SplineFlightFollowsBothCurvesThenRests) {
    auto position = Line(0.0f, 300.0f);
    auto target = Line(50.0f, 40.0f);
    splineEvent(position.get(), target.get(), 0.5f);
    EXPECT_EQ(controller->getMode(), kVideoCamSpline);
    controller->update();
    EXPECT_TRUE(controller->isSplineTriggered());
    // The first update shows point 1 of each curve, 0 + 100 for the position and 50 + 100 for the
    // target.
    EXPECT_NEAR(controller->getPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(controller->getTarget().x, 150.0f, 1e-3f);
    t4Vector last = controller->getPosition();
    // Half a second is 30 updates at the host's rate of 60, so 60 updates reach the end and also
    // test the rest that follows.
    for (int i = 0; i < 60; ++i) {
        controller->update();
        EXPECT_GE(controller->getPosition().x, last.x);
        last = controller->getPosition();
    }
    EXPECT_FALSE(controller->isTransitionActive());
    // Rests at the last point shown, short of point n − 2.
    EXPECT_LE(last.x, 400.0f);
    // The last step ends close to point 4 at x = 400, so the lower bound catches a flight that
    // stops early.
    EXPECT_GT(last.x, 390.0f);
    EXPECT_EQ(last.z, 300.0f);
}

TEST_F(CutsceneCamera, CutAndSplineDueInOneUpdateLeaveTheCameraAtTheCut) {
    auto position = Line(0.0f, 300.0f);
    auto target = Line(50.0f, 40.0f);
    controller->updateDataFromIGCCameraData(Record(10.0f, 20.0f, 40.0f));
    splineEvent(position.get(), target.get(), 1.0f);
    for (int i = 0; i < 5; ++i) {
        controller->update();
        // The spline would have shown x = 100 on the first update. Staying at 10 for five updates
        // shows that the flight does not start late either.
        EXPECT_EQ(controller->getPosition(), t4Vector(10.0f, -300.0f, 150.0f, 1.0f));
    }
    // The controller's own one-time trigger met the running cut and is spent.
    EXPECT_TRUE(controller->isSplineTriggered());
    EXPECT_FALSE(controller->isTransitionActive());
}

TEST_F(CutsceneCamera, NewSplineDuringAFlightRestartsWithTheRunningDuration) {
    auto first = Line(0.0f, 300.0f);
    auto second = Line(5000.0f, 300.0f);
    splineEvent(first.get(), first.get(), 2.0f);
    // Thirty updates are half a second, which leaves the two-second flight well under way when the
    // second curve arrives.
    for (int i = 0; i < 30; ++i) {
        controller->update();
    }
    splineEvent(second.get(), second.get(), 6.0f);
    // The 6 seconds passed with the second curve are ignored while a flight is running.
    EXPECT_EQ(controller->getTransitionDuration(), 2.0f);
    controller->update();
    // The new curve is flown from its own point 1, 5000 + 100, with no blend from the old
    // position.
    EXPECT_NEAR(controller->getPosition().x, 5100.0f, 1e-2f);
    // Two seconds of updates in all, not six.
    int updates = 1;
    // The count starts at 1 for the update above. The limit of 1000 makes a flight that never ends
    // fail instead of hanging.
    while (controller->isTransitionActive() && updates < 1000) {
        controller->update();
        ++updates;
    }
    // Two seconds at 60 updates each are 120, plus the one that ends the flight; rounding may
    // shift this by one.
    EXPECT_NEAR(updates, 121, 1);
}

}  // namespace
