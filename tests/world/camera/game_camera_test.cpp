// The game camera against a small stage camera file: cuts and glides on dancer
// moves, the ease curve, the intro flight and its cut, the audition shift and
// the shake.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "camera_fakes.h"
#include "core/hash/Random.h"
#include "core/math/CatmullRomSpline.h"
#include "core/memory/Allocators.h"
#include "gamedata/backend/CommonBE.h"
#include "memory_fixture.h"
#include "world/camera/GameCameraController.h"
#include "world/camera/QoxCamera.h"

namespace {

using camtest::MoveMsg;

// One absolute tolerance covers all four components, w included. The checks are non-fatal, so one
// call can report several components, each labelled with `what`.
void expectNear(const t4Vector& a, const t4Vector& b, float tolerance, const char* what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
    EXPECT_NEAR(a.w, b.w, tolerance) << what;
}

// The controller holds plain pointers to the camera and the stage, so both must outlive it. They
// do: each test keeps its controller in a local, which goes before the fixture's members.
class GameCamera : public testing::Test {
protected:
    // A controller as the camera mediator sets it up for a dance event.
    std::unique_ptr<GameCameraController> start() {
        camera.init(kGameCameraFOV, 10.0f, 30000.0f, 0);
        auto controller = std::make_unique<GameCameraController>(&camera);
        // The stage has to be set by the time init returns: the pose is then the stage's own
        // initial camera, not the origin passed to init.
        controller->setStage(&stage);
        controller->init(t4Vector(0.0f, 0.0f, 0.0f, 0.0f), t4Vector(0.0f, 1.0f, 0.0f, 0.0f));
        return controller;
    }

    t4Vector single(const t2Vector& cell) const {
        return stage.getSinglePlayerCameraPosition(cell);
    }
    t4Vector singleTarget(const t2Vector& cell) const {
        return stage.getSinglePlayerCameraTarget(cell);
    }
    // Runs updates until the transition ends; false when it never does.
    static bool runTransition(GameCameraController& controller, int limit = 1000) {
        // True at once when no transition is active. The limit of 1000 updates at 1/60 s is about
        // 16.7 s of camera time, so a glide that never ends fails the test instead of hanging it.
        for (int i = 0; i < limit && controller.isTransitionActive(); ++i) {
            controller.update();
        }
        return !controller.isTransitionActive();
    }

    camtest::FakeHost host;
    camtest::FakeStage stage;
    QoxCamera camera{0};
};

TEST_F(GameCamera, InitStartsAtTheFirstIntroCameraAndTheFirstUpdatePosesTheCamera) {
    auto controller = start();
    EXPECT_TRUE(controller->isActive());
    EXPECT_TRUE(controller->targets().isReady());
    EXPECT_EQ(controller->getPosition(), stage.getCamInitPos());
    EXPECT_EQ(controller->getTarget(), stage.getCamInitTgt());

    // Spoils the field of view that start() set, so the check below can only pass if update()
    // writes it again.
    camera.setFOV(1.0f);
    controller->update();
    EXPECT_EQ(camera.getFOV(), kGameCameraFOV);
    EXPECT_EQ(camera.getPose().position, stage.getCamInitPos());
    EXPECT_EQ(host.lastRenderStateRefresh().x, stage.getCamInitPos().x);

    // The controller's own orientation path agrees with the look-at math: the
    // target is straight ahead.
    const t4Vector seen = camtest::RowTimes(stage.getCamInitTgt(), camera.getViewMatrix());
    // `~` gives the length of a vector. The tolerances scale with it, because the same small
    // angular error moves the seen point further off axis at a greater distance: 2 units are
    // allowed at 1000.
    const float distance = ~(stage.getCamInitTgt() - stage.getCamInitPos());
    EXPECT_NEAR(seen.x, 0.0f, 2e-3f * distance);
    EXPECT_NEAR(seen.y, 0.0f, 2e-3f * distance);
    EXPECT_NEAR(seen.z, distance, 2e-3f * distance);
}

TEST_F(GameCamera, MoveWithDurationZeroShowsTheNewPlacementExactly) {
    struct CutCase {
        const char* name;
        std::vector<PlayerMoveMsg> moves;
        t2Vector cell;
    };
    // Only dancers 0 and 1 count, and the last counted move supplies the duration. In the second
    // case 0.5 is followed by 0, so the result is a cut; in the third the 0.9 of dancers 2 and -1
    // is dropped and the 0 of dancer 0 stands.
    const CutCase cases[] = {
        {"one move", {MoveMsg(0, t2Vector(2.0f, 1.0f), 0.0f)}, t2Vector(2.0f, 1.0f)},
        {"the last of several has duration 0",
         {MoveMsg(0, t2Vector(1.0f, 1.0f), 0.5f), MoveMsg(0, t2Vector(3.0f, 2.0f), 0.0f)},
         t2Vector(3.0f, 2.0f)},
        {"a move of a third dancer is ignored, its duration too",
         {MoveMsg(0, t2Vector(1.0f, 3.0f), 0.0f), MoveMsg(2, t2Vector(7.0f, 7.0f), 0.9f),
          MoveMsg(-1, t2Vector(6.0f, 6.0f), 0.9f)},
         t2Vector(1.0f, 3.0f)},
    };
    for (const auto& c : cases) {
        auto controller = start();
        controller->update();
        host.deliver(c.moves);
        // A single update both reads the moves and shows the cut, hence the exact comparisons
        // straight after it with no transition left active.
        controller->update();
        EXPECT_EQ(controller->getPosition(), single(c.cell)) << c.name;
        EXPECT_EQ(controller->getTarget(), singleTarget(c.cell)) << c.name;
        EXPECT_EQ(camera.getPose().position, single(c.cell)) << c.name;
        EXPECT_FALSE(controller->isTransitionActive()) << c.name;
    }
}

TEST_F(GameCamera, MovesOfOtherDancersOnlyAreIgnored) {
    auto controller = start();
    controller->update();
    // Duration 0 makes this check sharp: had either move been accepted, the camera would already
    // stand at the new placement after one update.
    host.deliver(std::vector<PlayerMoveMsg>{MoveMsg(2, t2Vector(4.0f, 4.0f), 0.0f),
                                            MoveMsg(-7, t2Vector(4.0f, 4.0f), 0.0f)});
    controller->update();
    EXPECT_FALSE(controller->isTransitionActive());
    EXPECT_EQ(controller->getPosition(), stage.getCamInitPos());
}

TEST_F(GameCamera, GlideOvershootsThenSettlesExactlyOnThePlacement) {
    auto controller = start();
    controller->update();
    const t2Vector cell(2.0f, 0.0f);
    host.deliver(std::vector<PlayerMoveMsg>{MoveMsg(0, cell, 0.5f)});
    // Read before the update that starts the glide, since the duration is worked out from the
    // distance between this position and the new placement.
    const t4Vector from = controller->getPosition();
    const t4Vector to = single(cell);
    controller->update();
    const float distance = ~(to - from);
    // The duration grows with the square root of the distance. A move of 0.5 over a distance of
    // 500 gives 2.5 * 0.5 * sqrt(4) = 2.5 s.
    EXPECT_FLOAT_EQ(controller->getTransitionDuration(),
                    2.5f * 0.5f * std::sqrt(distance / 125.0f));

    // Progress along the glide, 1 at the destination.
    float furthest = 0.0f;
    // Starts at 1 because the update that began the glide counts too. For a glide of 2.5 s the
    // check at the end expects about 151 updates.
    int updates = 1;
    while (controller->isTransitionActive() && updates < 1000) {
        // Drops the delivered move first, so that it can't start another glide while this one is
        // being measured.
        host.clearMessages();
        controller->update();
        // Measured along x alone, which needs a destination whose x differs from the start's;
        // otherwise this divides by zero. A value of 1.1 means a tenth of the way past the
        // placement.
        const float progress = (controller->getPosition().x - from.x) / (to.x - from.x);
        furthest = std::max(furthest, progress);
        ++updates;
    }
    EXPECT_GT(furthest, 1.05f) << "the ease curve overshoots by up to a tenth";
    EXPECT_LT(furthest, 1.15f);
    EXPECT_EQ(controller->getPosition(), to);
    EXPECT_EQ(controller->getTarget(), singleTarget(cell));
    // Updates of 1/60 s until the fraction reaches 1.
    EXPECT_NEAR(updates, controller->getTransitionDuration() * 60.0f + 1.0f, 1.5f);
}

TEST_F(GameCamera, EaseWeightPassesThroughTheKnots) {
    struct Knot {
        float t;  // before d is added, when `shifted`
        bool shifted;
        float weight;
    };
    // Knot times run on a scale of 0 to 2.5, while easeWeight takes a fraction of the glide, hence
    // the division below. With one dancer d is 0.4, so the knot at 0.6 lies at t = 1.0, or
    // fraction 0.4, where the weight first reaches 1 in this table. With two dancers d is 0.01 and
    // the same knot comes at 0.61 / 2.5 = 0.244, so the glide gets going much sooner.
    const Knot knots[] = {{0.0f, false, 0.0f}, {0.0f, true, 0.0f}, {0.6f, true, 1.0f},
                          {0.7f, true, 1.1f},  {0.9f, true, 1.1f}, {1.0f, true, 1.08f},
                          {1.2f, true, 1.04f}, {2.5f, false, 1.0f}};
    for (const bool twoDancers : {false, true}) {
        stage.twoDancers = twoDancers;
        const float d = twoDancers ? 0.01f : 0.4f;
        auto controller = start();
        for (const auto& knot : knots) {
            const float t = knot.shifted ? d + knot.t : knot.t;
            EXPECT_NEAR(controller->easeWeight(t / 2.5f), knot.weight, 1e-5f)
                << "d " << d << " t " << t;
        }
        // Samples between the knots as well: a smooth curve through them could dip below 0, and a
        // negative weight would move the camera away from its destination.
        for (int i = 0; i <= 100; ++i) {
            EXPECT_GE(controller->easeWeight(static_cast<float>(i) / 100.0f), 0.0f);
        }
    }
}

TEST_F(GameCamera, CutsceneBackEndTypeGlidesLinearly) {
    // With this type the weight is the fraction itself, so there is neither a delayed start nor an
    // overshoot.
    cCommonBE::Data.gameType = kGameTypeCutScene;
    auto controller = start();
    for (const float f : {0.0f, 0.1f, 0.37f, 0.8f, 1.0f}) {
        EXPECT_EQ(controller->easeWeight(f), f);
    }
    controller->update();
    const t4Vector from = controller->getPosition();
    const t4Vector to = single(t2Vector(3.0f, 3.0f));
    host.deliver(std::vector<PlayerMoveMsg>{MoveMsg(0, t2Vector(3.0f, 3.0f), 1.0f)});
    controller->update();
    for (int i = 0; i < 20; ++i) {
        host.clearMessages();
        controller->update();
        // The fraction is read after the update, so it belongs to the position just shown. At 0.25
        // the camera must be a quarter of the way along the straight line.
        const float f = controller->getFraction();
        expectNear(controller->getPosition(), from + (to - from) * f, 1e-2f, "linear");
    }
}

TEST_F(GameCamera, TwoMovesInOneUpdateGiveOneGlideToThePairPlacement) {
    stage.twoDancers = true;
    auto controller = start();
    controller->update();
    const t2Vector c0(4.0f, 1.0f);
    const t2Vector c1(5.0f, 2.0f);
    host.deliver(std::vector<PlayerMoveMsg>{MoveMsg(0, c0, 0.5f), MoveMsg(1, c1, 0.5f)});
    controller->update();
    // The destination uses both new cells. Handling each move by itself would pair a new cell with
    // an old one, or leave a glide that ends at a different framing.
    EXPECT_EQ(controller->getToPosition(), stage.getMultiPlayerCameraPosition(c0, c1));
    EXPECT_EQ(controller->getToTarget(), stage.getMultiPlayerCameraTarget(c0, c1));
    host.clearMessages();
    ASSERT_TRUE(runTransition(*controller));
    EXPECT_EQ(controller->getPosition(), stage.getMultiPlayerCameraPosition(c0, c1));
}

TEST_F(GameCamera, SplineTriggerDuringAGlideDoesNothing) {
    auto controller = start();
    controller->update();
    // Starts a glide directly, without a move message. The spline request that follows must leave
    // it alone, so the duration stays as it was and isn't replaced by 4.
    controller->placeCamera(single(t2Vector(3.0f, 0.0f)), singleTarget(t2Vector(3.0f, 0.0f)), 0.5f);
    const float duration = controller->getTransitionDuration();
    controller->triggerSplineTransition(4.0f);
    EXPECT_FALSE(controller->isSplineMode());
    EXPECT_EQ(controller->getTransitionDuration(), duration);
}

TEST_F(GameCamera, AuditionShiftsEveryPlacementAlongX) {
    struct ShiftCase {
        int32_t eventGameType;
        uint32_t tvFormat;
        float shift;
    };
    // The shift applies only to event game type 9, and the TV format then picks its size. In the
    // third case format 1 alone gives no shift.
    const ShiftCase cases[] = {{9, 0, 45.02962f}, {9, 1, 55.04239f}, {1, 1, 0.0f}, {-1, 0, 0.0f}};
    for (const auto& c : cases) {
        host.eventGameType = c.eventGameType;
        host.tvFormat = c.tvFormat;
        auto controller = start();
        controller->update();
        const t2Vector cell(1.0f, 2.0f);
        host.deliver(std::vector<PlayerMoveMsg>{MoveMsg(0, cell, 0.0f)});
        controller->update();
        t4Vector position = single(cell);
        t4Vector target = singleTarget(cell);
        // Position and target move by the same amount, so the view slides sideways without
        // turning.
        position.x += c.shift;
        target.x += c.shift;
        EXPECT_EQ(controller->getPosition(), position) << c.eventGameType << " " << c.tvFormat;
        EXPECT_EQ(controller->getTarget(), target);

        // The cut after the intro too.
        host.clearMessages();
        // No flight has run here: the cut can be called by itself, and the next update shows the
        // start cell with the same shift.
        controller->cutAfterIntro();
        controller->update();
        position = single(host.startCells[0]);
        position.x += c.shift;
        EXPECT_EQ(controller->getPosition(), position);
    }
}

TEST_F(GameCamera, ShakeStaysInsideTheLevelsRangeAndAlwaysDrawsThreeValues) {
    for (const float level : {1.0f, 0.5f}) {
        stage.shakeLevel = level;
        auto controller = start();
        // The range scales with the level: at 0.5 each component stays within about 5.0006. The
        // upper end is excluded because the random fraction is always below 1.
        const float bound = 10.001139f * level;
        float largest = 0.0f;
        for (int i = 0; i < 300; ++i) {
            controller->update();
            const t4Vector& offset = controller->getOffset();
            for (const float component : {offset.x, offset.y, offset.z}) {
                EXPECT_GE(component, -bound);
                EXPECT_LT(component, bound);
                largest = std::max(largest, std::fabs(component));
            }
            EXPECT_EQ(offset.w, 0.0f);
            // The shake reaches only the camera's pose. The controller's own position stays free
            // of it, so offsets can't add up from one update to the next.
            EXPECT_EQ(camera.getPose().position, controller->getPosition() + offset);
        }
        // A single draw passes nine tenths of the bound about one time in ten, so 900 draws
        // missing it would mean that the range is too small.
        EXPECT_GT(largest, 0.9f * bound);
    }

    // x takes the third draw, z the first.
    stage.shakeLevel = 1.0f;
    auto controller = start();
    // Copied after start() and just before the update, so the copy yields the very values that the
    // update is about to draw.
    cRandom copy = VKrandom;
    controller->update();
    // The low 23 bits divided by 2^23 give a fraction from 0 up to, but not including, 1. A masked
    // value of 0x400000 gives 0.5, which the formula below turns into an offset of 0.
    const float u1 = static_cast<float>(copy.random() & 0x7FFFFFu) / 8388608.0f;
    copy.random();
    const float u3 = static_cast<float>(copy.random() & 0x7FFFFFu) / 8388608.0f;
    EXPECT_FLOAT_EQ(controller->getOffset().x, (2.0f * u3 - 1.0f) * 10.001139f);
    EXPECT_FLOAT_EQ(controller->getOffset().z, (2.0f * u1 - 1.0f) * 10.001139f);

    // Without a shake the three draws are still made.
    stage.shakeLevel = 0.0f;
    copy = VKrandom;
    controller->update();
    EXPECT_EQ(controller->getOffset(), t4Vector(0.0f, 0.0f, 0.0f, 0.0f));
    copy.random();
    copy.random();
    copy.random();
    // Equal only if the update took exactly three values. With a fixed number of draws, other
    // users of the shared generator get the same sequence whether or not the stage shakes.
    EXPECT_EQ(VKrand(), copy.random());
}

// The intro flight allocates its curves from the engine's heaps.
class GameCameraIntro : public GameCamera {};

TEST_F(GameCameraIntro, FlightRunsFromTheSecondToTheLastButOneCameraThenCutsToTheStartCell) {
    // The controller lives inside the lambda, so its curves are released before runWithMemory
    // returns. A failing ASSERT leaves only the lambda, not the test function around it.
    memtest::runWithMemory([&] {
        auto controller = start();
        controller->update();
        controller->triggerIntroSpline();
        EXPECT_TRUE(controller->isIntroPending());
        EXPECT_TRUE(controller->isSplineMode());
        ASSERT_NE(controller->getPositionSpline(), nullptr);
        // Each intro camera is a point of the curve, but a Catmull-Rom curve needs a neighbour on
        // both sides of a segment. Of six points, 0 and 5 only shape the path, and the flight runs
        // from 1 to 4.
        EXPECT_EQ(controller->getPositionSpline()->mNumPoints, 6);

        controller->update();
        expectNear(controller->getPosition(), stage.introCamera(1).position, 1e-2f, "start");
        expectNear(controller->getTarget(), stage.introCamera(1).target, 1e-2f, "start target");

        t4Vector last = controller->getPosition();
        int updates = 1;
        while (controller->isSplineMode() && updates < 1000) {
            // Saved before each update, because the update that ends the flight already shows the
            // start framing and the last point on the curve would be lost.
            last = controller->getPosition();
            controller->update();
            ++updates;
        }
        EXPECT_NEAR(updates, 61, 1);
        // The last point shown on the curve is close to camera n − 2.
        expectNear(last, stage.introCamera(4).position, 5.0f, "end of the flight");

        // The update in which the flight ends already shows the start framing;
        // the next one ends the zero-length glide exactly there.
        EXPECT_FALSE(controller->isIntroPending());
        expectNear(controller->getPosition(), single(host.startCells[0]), 1e-2f, "cut");
        controller->update();
        EXPECT_EQ(controller->getPosition(), single(host.startCells[0]));
        EXPECT_EQ(controller->getTarget(), singleTarget(host.startCells[0]));
        EXPECT_FALSE(controller->isTransitionActive());
    });
}

TEST_F(GameCameraIntro, TwoDancersCutToTheirStartCellsPair) {
    memtest::runWithMemory([&] {
        stage.twoDancers = true;
        auto controller = start();
        controller->triggerIntroSpline();
        // The flight counts as an active transition, so the helper runs it to its end. The extra
        // update then lands exactly on the framing for both start cells.
        ASSERT_TRUE(runTransition(*controller));
        controller->update();
        EXPECT_EQ(controller->getPosition(),
                  stage.getMultiPlayerCameraPosition(host.startCells[0], host.startCells[1]));
    });
}

TEST_F(GameCameraIntro, DancerMoveAbandonsTheFlightAndTheStartCutStillFollows) {
    memtest::runWithMemory([&] {
        auto controller = start();
        controller->update();
        controller->triggerIntroSpline();
        for (int i = 0; i < 10; ++i) {
            controller->update();
        }
        const t4Vector during = controller->getPosition();
        const t2Vector cell(4.0f, 3.0f);
        // Arrives ten updates into the flight. The move ends spline mode, but the intro stays
        // pending, so the cut to the start cell comes only once this glide is over.
        host.deliver(std::vector<PlayerMoveMsg>{MoveMsg(0, cell, 0.3f)});
        controller->update();
        host.clearMessages();
        EXPECT_FALSE(controller->isSplineMode());
        EXPECT_TRUE(controller->isIntroPending());
        // The glide starts from where the flight was.
        EXPECT_LT(~(controller->getPosition() - during), 60.0f);
        EXPECT_EQ(controller->getToPosition(), single(cell));

        ASSERT_TRUE(runTransition(*controller));
        controller->update();
        EXPECT_EQ(controller->getPosition(), single(host.startCells[0]));
        EXPECT_FALSE(controller->isIntroPending());
    });
}

TEST_F(GameCameraIntro, TooFewIntroCamerasCutToTheStartFramingAtOnce) {
    memtest::runWithMemory([&] {
        // One Catmull-Rom segment takes four points, its two ends and a neighbour on either side,
        // so not even three cameras can form a curve.
        for (const uint32_t count : {0u, 2u, 3u}) {
            stage.introCount = count;
            auto controller = start();
            controller->update();
            controller->triggerIntroSpline();
            // With no curve to fly, the trigger itself does the cut and clears the pending state;
            // the following update finishes the zero-length move.
            EXPECT_EQ(controller->getPositionSpline(), nullptr) << count;
            EXPECT_FALSE(controller->isIntroPending()) << count;
            EXPECT_FALSE(controller->isSplineMode()) << count;
            controller->update();
            EXPECT_EQ(controller->getPosition(), single(host.startCells[0])) << count;
            EXPECT_FALSE(controller->isTransitionActive()) << count;
        }
    });
}

TEST_F(GameCameraIntro, MoreIntroCamerasThanACurveHoldsUseTheFirst512) {
    memtest::runWithMemory([&] {
        stage.introCount = 600;
        auto controller = start();
        controller->triggerIntroSpline();
        ASSERT_NE(controller->getPositionSpline(), nullptr);
        EXPECT_EQ(controller->getPositionSpline()->mNumPoints, 512);
        EXPECT_EQ(controller->getTargetSpline()->mNumPoints, 512);
        // Points 0 to 511 are filled in order, so the last one must be camera 511 and not camera
        // 599.
        EXPECT_EQ(controller->getPositionSpline()->mPoints[511], stage.introCamera(511).position);
        ASSERT_TRUE(runTransition(*controller));
    });
}

TEST_F(GameCameraIntro, RebuildingTheIntroFreesTheCurvesBuiltBefore) {
    memtest::runWithMemory([&] {
        auto controller = start();
        controller->triggerIntroSpline();
        // Both builds need the same amount of memory, so the free space can match after the second
        // only if the first curves were given back.
        const uint32_t freeAfterFirst = Memory::generalAllocator_Mem1.getFreeSpace();
        controller->buildIntroSpline();
        EXPECT_EQ(Memory::generalAllocator_Mem1.getFreeSpace(), freeAfterFirst);
        controller.reset();
        // Free space rises when the controller goes, which shows that the curves do live in this
        // heap. Without that the equality above would prove nothing.
        EXPECT_GT(Memory::generalAllocator_Mem1.getFreeSpace(), freeAfterFirst);
    });
}

}  // namespace
