/*
 * Chooses the karaoke framing for each update and applies it. updateCameraPosition first reads the
 * page messages, which may change mMode, then compares the singer with the previous update's.
 * setupSolo turns the mode into a camera for one singer, and the base class moves the camera while
 * a wide shot merely continues. Close shots overwrite near clip, field of view and roll, so
 * saveWideData has to run before them and restoreWideData on the way back. updateTargetPosition
 * belongs after updateCameraPosition, which undoes its lowering.
 */
#include "world/camera/KaraokeCameraController.h"

#include "core/hash/Random.h"
#include "core/message/MsgBus.h"
#include "gamedata/backend/CommonBE.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/camera_dancer.h"
#include "world/camera/camera_host.h"
#include "world/camera/camera_stage.h"

namespace {

// Rolls of the close shots 0, 1 and 2: 0, 30 and −25 degrees, stored as
// degrees × π/360 like every camera angle of the karaoke framing.
constexpr float kCloseRolls[3] = {0.0f, 0.2617994f, -0.2181662f};
// The close shot looks a little above the singer's framing point, from
// 200 units towards world −y.
constexpr float kCloseLift = 35.0f;
constexpr float kCloseDistance = 200.0f;
// The wide shot looks this far below the stage placement's target.
constexpr float kWideLowering = 50.0f;
// Seconds between two random framing changes.
constexpr float kModeChangeInterval = 0.8f;

bool isSoloSinger(int32_t singer) {
    return singer == kSingingPlayer1 || singer == kSingingPlayer2;
}

int32_t gameType() {
    return cCommonBE::Data.gameType;
}

}  // namespace

KaraokeCameraController::KaraokeCameraController(QoxCamera* camera)
    : GameCameraController(camera),
      mSoloActive(0),
      mWideShown(0),
      mSavedFOV(0.0f),
      mSavedNearClip(0.0f),
      mSavedTarget(0.0f, 0.0f, 0.0f, 0.0f),
      mLastModeChange(0),
      mLastSinger(kSingingNobody),
      mMode(kModeWide),
      mHasWideData(0) {}

void KaraokeCameraController::updateCameraPosition() {
    iCameraHost& host = CameraHost();
    if (const cMsgBus* bus = host.bus()) {
        for (const PageMsg* msg = bus->ReadFrameMsg<PageMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            if (msg->mSingerAfter == kSingingNobody) {
                resetToWide();
            } else if (msg->mSingerAfter != kSingingBoth) {
                selectRandomMode();
            }
        }
    }

    // Takes back the lowering of the last updateTargetPosition: a wide target at z 150 was shown
    // at 100 and returns to 150 here. Otherwise the 50 units would add up wherever the target is
    // not set anew.
    mTarget = mSavedTarget;
    const int32_t singer = host.currentSingingPlayer();
    if (isSoloSinger(singer)) {
        // A singer who starts after nobody or both does not count as a change, so the mode stays
        // as it was.
        if (isSoloSinger(mLastSinger) && mLastSinger != singer) {
            selectRandomMode();
        }
        // Saved once per solo passage, before setupSolo writes the close values; saving on every
        // update would store those as the wide ones.
        if (mSoloActive == 0) {
            saveWideData();
            mSoloActive = 1;
        }
        setupSolo(singer);
    } else if (mSoloActive != 0) {
        resetToWide();
        mSoloActive = 0;
    } else {
        GameCameraController::updateCameraPosition();
    }

    if (gameType() == kGameTypeCoopKaraoke) {
        updateHideFlags(singer);
    }
    mLastSinger = singer;
}

void KaraokeCameraController::updateHideFlags(int32_t singer) {
    const iCameraHost& host = CameraHost();
    // Both flags are cleared first, so a dancer hidden by an earlier update reappears when the
    // singer, the mode or the positions change.
    for (int32_t i = 0; i < 2; ++i) {
        if (iCameraDancer* dancer = host.populationDancer(i)) {
            dancer->setHidden(false);
        }
    }
    if (!isSoloSinger(singer) || mMode == kModeWide) {
        return;
    }
    const int32_t other = singer == kSingingPlayer1 ? 1 : 0;
    const t2Vector singerCell = mStage->getDancerCurrentPosition(singer);
    const t2Vector otherCell = mStage->getDancerCurrentPosition(other);
    // The close shot's eye lies towards −y, so the smaller y is nearer to it. With the singer at y
    // 3 and the other at y 1 the other is hidden; with equal y both stay visible.
    if (singerCell.y > otherCell.y) {
        if (iCameraDancer* dancer = host.populationDancer(other)) {
            dancer->setHidden(true);
        }
    }
}

void KaraokeCameraController::updateTargetPosition() {
    mSavedTarget = mTarget;
    if (mMode == kModeWide) {
        mTarget.z -= kWideLowering;
    }
}

void KaraokeCameraController::selectRandomMode() {
    const iCameraHost& host = CameraHost();
    const int32_t now = static_cast<int32_t>(host.updateCounter());
    // The subtraction is widened to 64 bits because the difference of two int32_t values can
    // overflow. At 60 updates per second the limit is 0.8 × 60 = 48, so 47 updates are too few and
    // 48 are enough.
    const int64_t since = static_cast<int64_t>(now) - static_cast<int64_t>(mLastModeChange);
    if (static_cast<float>(since) < kModeChangeInterval * static_cast<float>(host.updateRate())) {
        return;
    }
    // Only solo karaoke draws the wide shot among the framings.
    const uint32_t choices = gameType() == kGameTypeKaraoke ? 4u : 3u;
    mLastModeChange = now;
    // Four choices can yield 3, which is kModeWide; three yield 0 to 2, the valid indices of
    // kCloseRolls. The draw may repeat the current mode and still restarts the interval.
    mMode = static_cast<int32_t>(VKrand() % choices);
}

void KaraokeCameraController::resetToWide() {
    // Going wide counts as a framing change too, so random draws are held off for the next 0.8 s.
    mLastModeChange = static_cast<int32_t>(CameraHost().updateCounter());
    if (gameType() == kGameTypeKaraoke) {
        resetSolo();
    } else {
        resetDuet();
    }
}

void KaraokeCameraController::resetSolo() {
    const t2Vector cell = mStage->getDancerCurrentPosition(0);
    const t4Vector position = mStage->getSinglePlayerCameraPosition(cell);
    const t4Vector target = mStage->getSinglePlayerCameraTarget(cell);
    mMode = kModeWide;
    restoreWideData();
    placeCamera(position, target, 0.0f);
}

void KaraokeCameraController::resetDuet() {
    const t2Vector cell0 = mStage->getDancerCurrentPosition(0);
    const t2Vector cell1 = mStage->getDancerCurrentPosition(1);
    const t4Vector position = mStage->getMultiPlayerCameraPosition(cell0, cell1);
    const t4Vector target = mStage->getMultiPlayerCameraTarget(cell0, cell1);
    mMode = kModeWide;
    restoreWideData();
    placeCamera(position, target, 0.0f);
}

void KaraokeCameraController::setupSolo(int32_t singer) {
    if (mMode == kModeWide) {
        // mWideShown is 0 on the first wide update after a close shot, when the stage framing has
        // to be placed again; later wide updates leave the movement to the base class.
        if (mWideShown != 0) {
            GameCameraController::updateCameraPosition();
        } else {
            resetToWide();
            mWideShown = 1;
        }
        return;
    }
    if (mWideShown != 0) {
        // The camera still holds the wide values at this switch; the setters below replace them.
        saveWideData();
        mWideShown = 0;
    }
    // For a framing point of (10, 20, 150) the look-at point is (10, 20, 185) and the eye (10,
    // -180, 185), so the view is horizontal.
    const t4Vector base = mTargets.getTargetPosition(singer);
    const t4Vector lookAt = base + t4Vector(0.0f, 0.0f, kCloseLift, 0.0f);
    const t4Vector eye = lookAt + t4Vector(0.0f, -kCloseDistance, 0.0f, 0.0f);
    mCamera->setNearClip(kCloseNearClip);
    mCamera->setFOV(kCloseFOV);
    mCamera->setRoll(kCloseRolls[mMode]);
    // A cut every update: the close shot follows the singer exactly.
    placeCamera(eye, lookAt, 0.0f);
}

void KaraokeCameraController::saveWideData() {
    mSavedFOV = mCamera->getFOV();
    mSavedNearClip = mCamera->getNearClip();
    mHasWideData = 1;
}

void KaraokeCameraController::restoreWideData() {
    if (mHasWideData != 0) {
        mCamera->setNearClip(mSavedNearClip);
        mCamera->setFOV(mSavedFOV);
    }
    // The roll is not among the saved values: the wide shot is level even if nothing was saved.
    mCamera->setRoll(0.0f);
}
