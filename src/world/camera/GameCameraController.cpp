/*
 * Moves a camera position and target between stored placements, either along an eased straight
 * line or along a pair of splines. Dancer moves and the end of the intro both go through
 * placeCamera(), which records the two ends and a duration; update() then advances the fraction
 * and evaluates whichever path is active. The from and to points, the elapsed time and the mode
 * flags are shared by both kinds of transition, so starting a glide replaces a running one.
 * setStage() has to come before init() and update(), which use the stage without a null check.
 */
#include "world/camera/GameCameraController.h"

#include <cmath>

#include "core/hash/Random.h"
#include "core/math/CatmullRomSpline.h"
#include "core/memory/MemorySystem.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/CommonBE.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/camera_host.h"
#include "world/camera/camera_stage.h"
#include "world/world_log.h"

namespace {

// The shake's amplitude at full level, in world units.
constexpr float kShakeAmplitude = 10.001139f;
// Audition events frame the dancer off centre, further on a wide television.
constexpr float kAuditionShift = 45.02962f;
constexpr float kAuditionShiftWide = 55.04239f;
// The ease curve runs over this parameter range.
constexpr float kEaseLength = 2.5f;
// A Catmull-Rom flight needs a segment, and a segment four points.
constexpr uint32_t kMinIntroCameras = 4;

// A draw's low 23 bits as a fraction in [0, 1).
float unitDraw() {
    // 23 bits fit a float exactly, so the largest draw, 8388607, stays below 1 after scaling.
    return static_cast<float>(VKrand() & 0x7FFFFFu) * (1.0f / 8388608.0f);
}

}  // namespace

GameCameraController::GameCameraController(QoxCamera* camera)
    : QoxCameraController(camera),
      mPositionSpline(nullptr),
      mTargetSpline(nullptr),
      mSplineDuration(0.0f),
      mElapsed(0.0f),
      mStage(nullptr),
      mFromPosition(0.0f, 0.0f, 0.0f, 0.0f),
      mFromTarget(0.0f, 0.0f, 0.0f, 0.0f),
      mToPosition(0.0f, 0.0f, 0.0f, 0.0f),
      mToTarget(0.0f, 0.0f, 0.0f, 0.0f),
      mTransitionDuration(0.0f),
      mFraction(0.0f),
      mSplineMode(0),
      mIntroPending(0),
      mTransitionActive(0),
      mOwnsSplines(0) {}

GameCameraController::~GameCameraController() {
    purgeSpline();
}

void GameCameraController::init(const t4Vector&, const t4Vector&) {
    const t4Vector position = mStage->getCamInitPos();
    const t4Vector target = mStage->getCamInitTgt();
    // With both ends equal the camera rests here until a move or the intro starts a transition.
    mPosition = position;
    mFromPosition = position;
    mToPosition = position;
    mTarget = target;
    mFromTarget = target;
    mToTarget = target;

    const bool twoDancers = mStage->isTwoDancers();
    mTargets.init(twoDancers);

    // Two dancers start moving almost at once; one dancer waits a little,
    // then overshoots and settles.
    const float d = twoDancers ? 0.01f : 0.4f;
    // Pairs of curve parameter and weight. For one dancer the weight first reaches 1 at parameter
    // 1.0, which is 40% of the transition, peaks around 1.1 and is back at 1 by 2.5.
    const float knots[8][2] = {
        {0.0f, 0.0f},     {d, 0.0f},         {d + 0.6f, 1.0f},  {d + 0.7f, 1.1f},
        {d + 0.9f, 1.1f}, {d + 1.0f, 1.08f}, {d + 1.2f, 1.04f}, {kEaseLength, 1.0f},
    };
    mEaseCurve.purge();
    mEaseCurve.init(8);
    for (const auto& knot : knots) {
        mEaseCurve.addPoint(t4Vector(knot[1], 0.0f, 0.0f, 1.0f), knot[0]);
    }
    mActive = 1;
}

void GameCameraController::update() {
    // Moves are read first, so a glide starts in the update that brings its message. The fraction
    // has to be advanced before either path is evaluated with it.
    updateCameraPosition();
    if (mTransitionActive != 0) {
        calculateLerpTime();
        if (mSplineMode != 0) {
            calculateSplinePosition();
        } else {
            calculateLerpedPosition();
        }
    }
    updateTargetPosition();
    updateCamera();
}

void GameCameraController::updateCameraPosition() {
    // The draws are made every update, shaking or not, so the generator's
    // sequence does not depend on the sabotage.
    const float u1 = unitDraw();
    const float u2 = unitDraw();
    const float u3 = unitDraw();
    const float amplitude = mStage->getShakeLevel() * kShakeAmplitude;
    // Each axis lies between minus and plus the amplitude. The shake is kept in mOffset, apart
    // from mPosition, so a glide that starts during a shake does not start from a shaken point.
    mOffset = t4Vector((2.0f * u3 - 1.0f) * amplitude, (2.0f * u2 - 1.0f) * amplitude,
                       (2.0f * u1 - 1.0f) * amplitude, 0.0f);

    // The current cells stand in for a dancer without a message. When several messages arrive, the
    // last one for each dancer sets the cell and the last one read sets the duration, and a single
    // glide covers them all.
    t2Vector cells[2] = {mStage->getDancerCurrentPosition(0), mStage->getDancerCurrentPosition(1)};
    bool moved = false;
    float moveDuration = 0.0f;
    if (const cMsgBus* bus = CameraHost().bus()) {
        for (const PlayerMoveMsg* msg = bus->ReadFrameMsg<PlayerMoveMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            // Only the two dancers have cells.
            if (msg->mDancer != 0 && msg->mDancer != 1) {
                continue;
            }
            cells[msg->mDancer] = msg->mCellAfter;
            moveDuration = msg->mStepDuration;
            moved = true;
        }
    }
    if (moved) {
        t4Vector position;
        t4Vector target;
        stagePlacement(cells[0], cells[1], position, target);
        placeCamera(position, target, moveDuration);
    }
    mCamera->setFOV(kGameCameraFOV);
}

void GameCameraController::stagePlacement(const t2Vector& cell0, const t2Vector& cell1,
                                          t4Vector& position, t4Vector& target) const {
    if (mStage->isTwoDancers()) {
        position = mStage->getMultiPlayerCameraPosition(cell0, cell1);
        target = mStage->getMultiPlayerCameraTarget(cell0, cell1);
    } else {
        position = mStage->getSinglePlayerCameraPosition(cell0);
        target = mStage->getSinglePlayerCameraTarget(cell0);
    }
}

void GameCameraController::placeCamera(const t4Vector& position, const t4Vector& target,
                                       float moveDuration) {
    // Starting from the current point, not the old goal, lets a move in the middle of a glide turn
    // off without a jump.
    mFromPosition = mPosition;
    mFromTarget = mTarget;
    mToPosition = position;
    mToTarget = target;

    const iCameraHost& host = CameraHost();
    if (host.currentEventGameType() == kGameTypeAudition) {
        const float shift = host.tvDisplayFormat() == 1u ? kAuditionShiftWide : kAuditionShift;
        // Position and target shift by the same amount, so the viewing direction stays as stored.
        mToPosition.x += shift;
        mToTarget.x += shift;
    }
    const float distance = ~(mToPosition - mFromPosition);

    mElapsed = 0.0f;
    mTransitionActive = 1;
    mSplineMode = 0;
    // Time grows with the square root of the distance. A 0.5 s move over 125 units gives 1.25 s,
    // and one over 500 units gives 2.5 s. At 125 units the one-dancer curve reaches the goal after
    // 40% of that, just as the 0.5 s move ends.
    mTransitionDuration = 2.5f * moveDuration * std::sqrt(distance / 125.0f);
}

void GameCameraController::calculateLerpTime() {
    if (mTransitionDuration > 0.0f) {
        // The fraction is taken before the time advances, so a glide's first update shows its
        // starting point.
        mFraction = mElapsed / mTransitionDuration;
        if (mFraction >= 1.0f) {
            mFraction = 1.0f;
            mFromPosition = mToPosition;
            mFromTarget = mToTarget;
            // The flag has to be cleared before cutAfterIntro(), which sets it again through
            // placeCamera(). That call also leaves spline mode, and since the fraction is already
            // 1, the same update lands on the start framing.
            mTransitionActive = 0;
            if (mIntroPending != 0) {
                cutAfterIntro();
                mIntroPending = 0;
            }
        }
        mElapsed += kUpdateStep;
    } else {
        // A duration of 0 is a cut: the goal is reached in one update.
        mFraction = 1.0f;
        mFromPosition = mToPosition;
        mFromTarget = mToTarget;
        mTransitionActive = 0;
    }
}

float GameCameraController::easeWeight(float fraction) const {
    if (cCommonBE::Data.gameType == kGameTypeCutScene) {
        return fraction;
    }
    unsigned int cache = 0;
    const float weight = mEaseCurve.evaluate(kEaseLength * fraction, &cache).x;
    // Only the low side is clamped, so the camera does not back away before it starts. Weights
    // above 1 stay, because they make the overshoot: at 1.1 a glide from 0 to 100 stands at 110.
    return weight < 0.0f ? 0.0f : weight;
}

void GameCameraController::calculateLerpedPosition() {
    const float w = easeWeight(mFraction);
    mPosition = mFromPosition + (mToPosition - mFromPosition) * w;
    mTarget = mFromTarget + (mToTarget - mFromTarget) * w;
}

void GameCameraController::calculateSplinePosition() {
    if (mFraction < 1.0f && mPositionSpline != nullptr && mTargetSpline != nullptr) {
        mPosition = mPositionSpline->evaluatePoint(mFraction);
        mPosition.w = 1.0f;
        mTarget = mTargetSpline->evaluatePoint(mFraction);
        mTarget.w = 1.0f;
    } else {
        // At the end of the flight, or without splines, the position stays as it was and spline
        // mode is left. If the transition is still active, later updates use the straight glide.
        mSplineMode = 0;
    }
}

void GameCameraController::triggerSplineTransition(float duration) {
    // A running glide or flight is not interrupted.
    if (mTransitionActive != 0) {
        return;
    }
    mTransitionActive = 1;
    mSplineMode = 1;
    // A duration of 0 or less keeps the length of the previous transition.
    if (duration > 0.0f) {
        mTransitionDuration = duration;
    }
}

void GameCameraController::triggerIntroSpline() {
    buildIntroSpline();
    if (mPositionSpline == nullptr || mTargetSpline == nullptr) {
        // No flight to show: go straight to the start framing.
        cutAfterIntro();
        return;
    }
    // The flag makes calculateLerpTime() cut to the dancers when the flight ends.
    mIntroPending = 1;
    triggerSplineTransition(mStage->getIntroCamTransitionDuration());
}

void GameCameraController::buildIntroSpline() {
    // A second intro in one event must not leak the first one's curves.
    freeOwnedSplines();
    // This also drops splines the controller does not own, without deleting them. Each early
    // return below leaves both pointers null, which is how triggerIntroSpline() learns that there
    // is no flight.
    mPositionSpline = nullptr;
    mTargetSpline = nullptr;

    uint32_t count = mStage->getIntroCamCount();
    if (count < kMinIntroCameras) {
        WorldReport(
            "stage camera file: %u intro cameras, a flight needs %u; cutting to the start "
            "framing\n",
            count, kMinIntroCameras);
        return;
    }
    if (count > static_cast<uint32_t>(CatmullRomSpline::kMaxPoints)) {
        WorldReport("stage camera file: %u intro cameras, the flight uses the first %d\n", count,
                    CatmullRomSpline::kMaxPoints);
        count = static_cast<uint32_t>(CatmullRomSpline::kMaxPoints);
    }

    auto* position = new (0) CatmullRomSpline();
    auto* target = new (0) CatmullRomSpline();
    if (position == nullptr || target == nullptr) {
        WorldReport("no memory for the intro flight; cutting to the start framing\n");
        // One of the two may have been made; deleting the null one does nothing.
        delete position;
        delete target;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const t4Vector p = mStage->getIntroCamPos(i);
        const t4Vector t = mStage->getIntroCamTgt(i);
        // The clamp on count above keeps these writes within the points a spline can hold. Both
        // splines get a point for each camera, so one fraction fits both.
        position->mPoints[position->mNumPoints++] = t4Vector(p.x, p.y, p.z, 1.0f);
        target->mPoints[target->mNumPoints++] = t4Vector(t.x, t.y, t.z, 1.0f);
    }
    setSplines(position, target);
    mOwnsSplines = 1;
}

void GameCameraController::setSplines(CatmullRomSpline* position, CatmullRomSpline* target) {
    mPositionSpline = position;
    mTargetSpline = target;
}

void GameCameraController::cutAfterIntro() {
    t2Vector cell0;
    t2Vector cell1;
    const iCameraHost& host = CameraHost();
    cell0 = host.initialDancerCell(0);
    // With one dancer the second cell only repeats the first, and stagePlacement() ignores it.
    cell1 = mStage->isTwoDancers() ? host.initialDancerCell(1) : cell0;
    t4Vector position;
    t4Vector target;
    stagePlacement(cell0, cell1, position, target);
    // Zero seconds makes the transition's duration 0 whatever the distance, so the next
    // calculateLerpTime() finishes it at once.
    placeCamera(position, target, 0.0f);
}

void GameCameraController::freeOwnedSplines() {
    if (mOwnsSplines != 0) {
        delete mPositionSpline;
        delete mTargetSpline;
        // The ownership flag stays set, so the pointers have to be cleared here; otherwise a later
        // purge or a second intro would delete the same splines again.
        mPositionSpline = nullptr;
        mTargetSpline = nullptr;
    }
}

void GameCameraController::purgeSpline() {
    freeOwnedSplines();
    mEaseCurve.purge();
}
