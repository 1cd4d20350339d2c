// The free camera on its ten input states: modifiers, movement, the pitch
// clamp and the zoom through four fields of view.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "camera_fakes.h"
#include "world/camera/FreeCameraController.h"
#include "world/camera/QoxCamera.h"

namespace {

// Tests call SetUp again to get a fresh controller at the origin. It does not touch the host's
// inputs, so a test must set those itself.
class FreeCamera : public testing::Test {
protected:
    void SetUp() override {
        camera.init(kGameCameraFOV, 10.0f, 30000.0f, 0);
        controller = std::make_unique<FreeCameraController>(&camera);
        // At the origin, looking along world +x.
        controller->init(t4Vector(0.0f, 0.0f, 0.0f, 1.0f), t4Vector(1.0f, 0.0f, 0.0f, 0.0f));
    }

    camtest::FakeHost host;
    QoxCamera camera{0};
    std::unique_ptr<FreeCameraController> controller;
};

TEST_F(FreeCamera, InputStatesAndModifiers) {
    struct InputCase {
        const char* name;
        std::map<int32_t, float> inputs;
        float yawRate, pitchRate, forward, strafe, lift;
        int32_t zoom;
    };
    // The numbers are yaw rate, pitch rate, forward, strafe, lift and zoom step. Yaw changes sign,
    // so 0.5 gives −0.5, while pitch keeps its sign. Movement buttons count as fully pressed at
    // any positive value: right at 0.5 gives 1, and left wins when both are held. Modifier 1 sends
    // the sticks to strafe and lift but leaves the backward button working; modifier 2 sends pitch
    // to forward and ignores the left button.
    const InputCase cases[] = {
        {"nothing", {}, 0, 0, 0, 0, 0, 0},
        {"sticks turn and tilt",
         {{QoxFreeCamYaw, 0.5f}, {QoxFreeCamPitch, -0.25f}},
         -0.5f,
         -0.25f,
         0,
         0,
         0,
         0},
        {"buttons move",
         {{QoxFreeCamForward, 1.0f}, {QoxFreeCamLeft, 1.0f}, {QoxFreeCamRight, 1.0f}},
         0,
         0,
         1,
         -1,
         0,
         0},
        {"backward and right",
         {{QoxFreeCamBackward, 1.0f}, {QoxFreeCamRight, 0.5f}},
         0,
         0,
         -1,
         1,
         0,
         0},
        {"right needs a positive value", {{QoxFreeCamRight, -1.0f}}, 0, 0, 0, 0, 0, 0},
        {"modifier 1: sideways and up",
         {{QoxFreeCamModifier1, 1.0f},
          {QoxFreeCamYaw, 0.5f},
          {QoxFreeCamPitch, 0.75f},
          {QoxFreeCamBackward, 1.0f}},
         0,
         0,
         -1,
         -0.5f,
         0.75f,
         0},
        {"modifier 2: forward and turn",
         {{QoxFreeCamModifier2, 1.0f},
          {QoxFreeCamYaw, 0.5f},
          {QoxFreeCamPitch, 0.75f},
          {QoxFreeCamLeft, 1.0f}},
         -0.5f,
         0,
         0.75f,
         0,
         0,
         0},
        {"modifier 1 beats modifier 2",
         {{QoxFreeCamModifier1, 1.0f},
          {QoxFreeCamModifier2, 1.0f},
          {QoxFreeCamYaw, 0.5f},
          {QoxFreeCamPitch, 0.75f}},
         0,
         0,
         0,
         -0.5f,
         0.75f,
         0},
        {"zoom out", {{QoxFreeCamZoomOut, 1.0f}}, 0, 0, 0, 0, 0, 1},
        {"zoom in beats zoom out",
         {{QoxFreeCamZoomIn, 1.0f}, {QoxFreeCamZoomOut, 1.0f}},
         0,
         0,
         0,
         0,
         0,
         -1},
    };
    for (const auto& c : cases) {
        host.inputs = c.inputs;
        // One controller serves all cases in turn, so each call must replace the earlier results
        // and not add to them.
        controller->processInput();
        EXPECT_EQ(controller->getYawRate(), c.yawRate) << c.name;
        EXPECT_EQ(controller->getPitchRate(), c.pitchRate) << c.name;
        EXPECT_EQ(controller->getForwardInput(), c.forward) << c.name;
        EXPECT_EQ(controller->getStrafeInput(), c.strafe) << c.name;
        EXPECT_EQ(controller->getLiftInput(), c.lift) << c.name;
        EXPECT_EQ(controller->getZoomStep(), c.zoom) << c.name;
    }
}

TEST_F(FreeCamera, MovesAlongThePreviousViewsHeading) {
    struct MoveCase {
        const char* name;
        std::map<int32_t, float> inputs;
        t4Vector moved;
    };
    // One update at full input moves the camera 25 units along a single axis.
    const MoveCase cases[] = {
        {"forward", {{QoxFreeCamForward, 1.0f}}, t4Vector(25.0f, 0.0f, 0.0f, 1.0f)},
        // Pushing the yaw axis positive with modifier 1 moves left, towards +y.
        {"strafe left",
         {{QoxFreeCamModifier1, 1.0f}, {QoxFreeCamYaw, 1.0f}},
         t4Vector(0.0f, 25.0f, 0.0f, 1.0f)},
        {"rise",
         {{QoxFreeCamModifier1, 1.0f}, {QoxFreeCamPitch, 1.0f}},
         t4Vector(0.0f, 0.0f, 25.0f, 1.0f)},
    };
    for (const auto& c : cases) {
        // Without a fresh start, each case would add its move to the one before.
        SetUp();
        host.inputs = c.inputs;
        controller->update();
        const t4Vector& p = camera.getPose().position;
        EXPECT_NEAR(p.x, c.moved.x, 0.1f) << c.name;
        EXPECT_NEAR(p.y, c.moved.y, 0.1f) << c.name;
        EXPECT_NEAR(p.z, c.moved.z, 0.1f) << c.name;
        EXPECT_EQ(p.w, 1.0f) << c.name;
    }

    // A turn in this update still moves along the old heading.
    SetUp();
    host.inputs = {{QoxFreeCamForward, 1.0f}, {QoxFreeCamYaw, -1.0f}};
    controller->update();
    // The first update moves along +x and only then does the turn count, so y is still about 0.
    EXPECT_NEAR(camera.getPose().position.y, 0.0f, 0.1f);
    controller->update();
    // The second update uses the turned heading. Only the size of the sideways move is checked,
    // not its direction.
    EXPECT_GT(std::fabs(camera.getPose().position.y), 1.0f);
}

TEST_F(FreeCamera, PitchStaysWithinTheClamp) {
    for (const float input : {1.0f, -1.0f}) {
        SetUp();
        host.inputs = {{QoxFreeCamPitch, input}};
        // At 60 updates a second this is over three seconds of full tilt, enough to reach the
        // limit and keep pushing against it.
        for (int i = 0; i < 200; ++i) {
            controller->update();
            EXPECT_LE(std::fabs(controller->getPitch()), FreeCameraController::kPitchLimit);
        }
        // Exact equality shows that the pitch is set to the limit itself, and the two inputs check
        // both ends.
        EXPECT_EQ(controller->getPitch(), input * FreeCameraController::kPitchLimit);
    }
}

TEST_F(FreeCamera, ZoomStepsTheIndexAndTheFieldOfViewChasesIt) {
    // Nothing moves without a zoom button.
    for (int i = 0; i < 10; ++i) {
        // Idle updates must leave the field of view at table value 0, which is also the starting
        // index.
        controller->update();
    }
    EXPECT_EQ(camera.getFOV(), FreeCameraController::tableFOV(0));
    EXPECT_FALSE(controller->isZooming());

    // Held for five updates: the index runs to 3 and stays there.
    host.inputs = {{QoxFreeCamZoomOut, 1.0f}};
    // The index rises by one per update, reaches 3 on the third and is held there for the last
    // two. The field of view is slower and is still on its way when the button is released.
    for (int i = 0; i < 5; ++i) {
        controller->update();
    }
    EXPECT_EQ(controller->getFOVIndex(), 3);
    EXPECT_TRUE(controller->isZooming());
    host.inputs.clear();

    // π/16 per second towards table value 3 (π/16), the last step landing on it.
    const float step = FreeCameraController::kZoomSpeed / 60.0f;
    const float released = camera.getFOV();
    // If the field of view had already arrived, the loop below would measure nothing.
    ASSERT_GT(released, FreeCameraController::tableFOV(3));
    float previous = released;
    int updates = 0;
    while (controller->isZooming() && updates < 1000) {
        controller->update();
        const float moved = previous - camera.getFOV();
        EXPECT_GT(moved, 0.0f);
        // The small factor allows for float rounding in the difference of two fields of view.
        EXPECT_LE(moved, step * 1.0001f);
        // While zooming goes on, the step was a full one. Only the final step may be shorter,
        // because it stops on the table value.
        if (controller->isZooming()) {
            EXPECT_NEAR(moved, step, 1e-6f);
        }
        previous = camera.getFOV();
        ++updates;
    }
    EXPECT_EQ(camera.getFOV(), FreeCameraController::tableFOV(3));
    // A remaining distance of 10.5 steps takes 11 updates. Subtracting 1e-4 keeps rounding from
    // adding one: a quotient of 10.00003 counts as 10.
    EXPECT_EQ(
        updates,
        static_cast<int>(std::ceil((released - FreeCameraController::tableFOV(3)) / step - 1e-4f)));

    // One press of zoom in widens to index 2.
    host.inputs = {{QoxFreeCamZoomIn, 1.0f}};
    // The button is held for exactly one update. Left pressed, it would carry the index on past 2.
    controller->update();
    host.inputs.clear();
    EXPECT_EQ(controller->getFOVIndex(), 2);
    for (int i = 0; i < 1000 && controller->isZooming(); ++i) {
        controller->update();
    }
    // The chase works upwards too and again ends exactly on the table value.
    EXPECT_EQ(camera.getFOV(), FreeCameraController::tableFOV(2));
}

}  // namespace
