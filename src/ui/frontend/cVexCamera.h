#pragma once

// The 3D camera of the front end's character scenes. A small table of
// per-screen settings places the scene camera around the dancer; the
// remote's stick turns the dancer, and the turn and the field of view ease
// toward their targets after each drawn frame. While a camera exists it is
// the cel shading's front-end light.

#include <cstdint>

#include "core/math/Matrix4.h"
#include "core/math/Vector3.h"
#include "core/math/Vector4.h"
#include "world/camera/cKVT4FECamera.h"

class cInput;

enum e3DScreenInfo : int32_t {
    k3DScreenDefault = 0,
    k3DScreenDressing = 1,
    k3DScreenUpgrade = 2,
    k3DScreenCount = 3,
};

class cVexCamera {
public:
    static constexpr float kStickTurn = -0.085f;
    static constexpr float kTurnThreshold = 0.0001f;
    static constexpr float kEaseKeep = 0.95f;
    static constexpr float kEaseTarget = 0.05f;

    struct tScreenInfo {
        char name[64];
        char screenPath[64];
        t4Vector pointOfInterest;
        // Angles in radians about X, Y and Z.
        t4Vector orientation;
        float zDistance;
        float xDistance;
        float fieldOfView;
        t4Vector light;
        float lightLevel;
    };
    static tScreenInfo ScreenInfoList[k3DScreenCount];

    cVexCamera();
    ~cVexCamera();
    cVexCamera(const cVexCamera&) = delete;
    cVexCamera& operator=(const cVexCamera&) = delete;

    // Once per frame. The remote that drives the UI turns the dancer while
    // the front end runs.
    void Update();
    // The same with the turning input given (null: none).
    void UpdateWithInput(const cInput* input);
    void Render() { mRendered = true; }
    void ChangeScreen(const char* path);
    void Set3DScreenInfo(e3DScreenInfo info);
    void SetCharacterScale(float scale) { mCharacterScale = scale; }
    void SetPointOfInterestHeight(float height) { mPointOfInterestHeight = height; }
    // Wraps once into -pi..pi.
    static void ClampCharacterRotation(float& rotation);

    const t4Matrix& GetCameraMatrix() const { return mCamera.getViewMatrix(); }
    float GetCameraFOV() const { return mCurrentFOV; }
    e3DScreenInfo Get3DScreenInfo() const { return mScreenInfo; }
    const tScreenInfo& GetScreenInfo() const { return ScreenInfoList[mScreenInfo]; }
    float GetCurrentRotation() const { return mCurrentRotation; }
    float GetTargetRotation() const { return mTargetRotation; }
    const t4Vector& GetCameraPosition() const { return mCameraPosition; }
    const t4Vector& GetPointOfInterest() const { return mPointOfInterest; }

    // The live camera, or null.
    static cVexCamera* Current() { return sCurrent; }
    // The cel shading's front-end light: the current screen's light vector
    // and level; false without a camera.
    static bool ScreenLight(t3Vector& direction, float& level);

private:
    e3DScreenInfo mScreenInfo = k3DScreenDefault;
    float mTargetRotation = 0.0f;
    float mCurrentRotation = 0.0f;
    float mCharacterScale = 1.0f;
    t4Vector mCameraPosition{200.0f, 0.0f, 0.0f, 0.0f};
    t4Vector mPointOfInterest{0.0f, 0.0f, 0.0f, 0.0f};
    float mTargetFOV = 1.570796f;
    float mCurrentFOV = 1.570796f;
    bool mRendered = false;
    float mPointOfInterestHeight = 0.0f;
    cKVT4FECamera mCamera;

    static inline cVexCamera* sCurrent = nullptr;
};
