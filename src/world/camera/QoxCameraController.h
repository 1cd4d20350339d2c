#pragma once

// The base of every camera controller: it holds the camera, the framed
// dancers, the eye position and look-at point, and turns them into the
// camera's pose and view matrix each update.

#include <cstdint>

#include "core/math/Vector4.h"
#include "world/camera/QoxCameraTarget.h"

class QoxCamera;

// The controller kinds the camera mediator creates.
enum QoxCamControllerType : int32_t {
    kQoxCamGame = 0,
    kQoxCamNone = 1,
    kQoxCamFree = 2,
    kQoxCamKaraoke = 3,
    kQoxCamCutScene = 4,
};

// The game camera's usual field of view (54.432 degrees, stored as
// degrees × π/360).
inline constexpr float kGameCameraFOV = 0.4750088f;

class QoxCameraController {
public:
    explicit QoxCameraController(QoxCamera* camera);
    virtual ~QoxCameraController() = default;
    QoxCameraController(const QoxCameraController&) = delete;
    QoxCameraController& operator=(const QoxCameraController&) = delete;

    virtual void init(const t4Vector& position, const t4Vector& target) = 0;
    virtual void update() = 0;
    virtual void reset() {}
    virtual void processInput() {}

    // Yaw and pitch of the look direction, roll from the camera.
    void calculatePOVAngles();
    // Pose (position + offset, orientation of the three angles), view matrix,
    // then the camera's own update.
    void updateCamera();

    QoxCamera* getCamera() const { return mCamera; }
    QoxCameraTarget& targets() { return mTargets; }
    const QoxCameraTarget& targets() const { return mTargets; }
    bool isActive() const { return mActive != 0; }
    const t4Vector& getPosition() const { return mPosition; }
    const t4Vector& getTarget() const { return mTarget; }
    const t4Vector& getOffset() const { return mOffset; }

protected:
    QoxCamera* mCamera;
    QoxCameraTarget mTargets;
    uint8_t mActive;
    t4Vector mPosition;
    t4Vector mTarget;
    float mYaw;
    float mPitch;
    float mRoll;
    t4Vector mOffset;
};
