#pragma once

// A development camera flown by hand through the stage: turn, tilt, move
// forward, backward, sideways, up and down, and step through four fields of
// view with a smooth zoom. It has no transitions, no stage and no dancers.

#include <cstdint>

#include "world/camera/QoxCameraController.h"

// The free camera's input states.
enum eFreeCamInputState : int32_t {
    QoxFreeCamForward = 166,
    QoxFreeCamBackward = 167,
    QoxFreeCamLeft = 168,
    QoxFreeCamZoomIn = 169,
    QoxFreeCamZoomOut = 170,
    QoxFreeCamRight = 171,
    QoxFreeCamYaw = 172,
    QoxFreeCamPitch = 173,
    QoxFreeCamModifier1 = 174,
    QoxFreeCamModifier2 = 175,
};

class FreeCameraController : public QoxCameraController {
public:
    static constexpr int kFOVCount = 4;
    // About ±81.8 degrees.
    static constexpr float kPitchLimit = 1.4279966f;
    // Per update at full input.
    static constexpr float kMoveStep = 25.0f;
    static constexpr float kTurnStep = 0.015f * 3.1415927f;
    // Radians per second.
    static constexpr float kZoomSpeed = 0.196349546f;

    explicit FreeCameraController(QoxCamera* camera);

    // A camera position and a viewing direction.
    void init(const t4Vector& position, const t4Vector& direction) override;
    void update() override;
    void processInput() override;

    float getYaw() const { return mFreeYaw; }
    float getPitch() const { return mFreePitch; }
    float getForwardInput() const { return mForward; }
    float getStrafeInput() const { return mStrafe; }
    float getLiftInput() const { return mLift; }
    float getYawRate() const { return mYawRate; }
    float getPitchRate() const { return mPitchRate; }
    int32_t getZoomStep() const { return mZoomStep; }
    int32_t getFOVIndex() const { return mFOVIndex; }
    bool isZooming() const { return mZooming != 0; }
    static float tableFOV(int index) { return kFOVTable[index]; }

private:
    static constexpr float kFOVTable[kFOVCount] = {0.4750088f, 0.589048624f, 0.392699093f,
                                                   0.196349546f};

    float mFreePitch;
    float mFreeYaw;
    float mFreeRoll;
    float mYawRate;
    float mPitchRate;
    float mForward;
    float mStrafe;
    float mLift;
    int32_t mZoomStep;
    int32_t mFOVIndex;
    int32_t mPreviousFOVIndex;
    uint8_t mZooming;
};
