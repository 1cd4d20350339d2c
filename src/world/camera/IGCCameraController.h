#pragma once

// The camera of cutscene events, driven by the cutscene script: a camera cut
// places it at a recorded camera at once; a camera spline flies it along a
// position curve while it looks along a target curve. The curves belong to
// the script. No shake, no dancers, no intro; every glide is a cut.

#include <cstdint>

#include "gamedata/igcdb/IGCTypes.h"
#include "world/camera/GameCameraController.h"

// What the cutscene camera is doing.
enum VideoCamType : int32_t {
    kVideoCamSpline = 3,
    kVideoCamCut = 4,
    kVideoCamInitial = 5,
};

class IGCCameraController : public GameCameraController {
public:
    // A record's field-of-view value in degrees to the camera's (× π/360).
    static constexpr float kRecordFOVScale = 0.0087266462f;

    explicit IGCCameraController(QoxCamera* camera);

    // The script's initial camera position and target.
    void init(const t4Vector& position, const t4Vector& target) override;
    void switchCamera(VideoCamType mode) { mMode = mode; }
    // Starts the stored flight once, the first time a spline is followed.
    void updateCameraPosition() override;
    void updateTargetPosition() override {}
    // A camera cut: shown from the next update.
    void updateDataFromIGCCameraData(IGCCamera camera);
    // The script's curves (borrowed) and the flight's duration in seconds.
    void setSpline(CatmullRomSpline* position, CatmullRomSpline* target, float duration);

    VideoCamType getMode() const { return mMode; }
    bool isSplineTriggered() const { return mSplineTriggered != 0; }
    float getSplineDuration() const { return mSplineDuration; }

private:
    VideoCamType mMode;
    uint8_t mSplineTriggered;
};
