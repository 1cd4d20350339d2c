#pragma once

// The camera of karaoke events. While one player sings it shows that singer
// in a close shot, one of three framings that differ in their roll; between
// sung passages, when both sing and on request it shows the wide shot, the
// game camera's stage framing. The framing changes at random when a scoring
// page ends and when the singer changes, at most once every 0.8 s. In
// co-operative karaoke the other dancer is hidden while the singer stands
// behind it, so that the close shot is not blocked.

#include <cstdint>

#include "world/camera/GameCameraController.h"

class KaraokeCameraController : public GameCameraController {
public:
    static constexpr int32_t kGameTypeKaraoke = 2;
    static constexpr int32_t kGameTypeCoopKaraoke = 6;
    // Modes 0 to 2 are the close shots.
    static constexpr int32_t kModeWide = 3;
    // The close shots' field of view, 35 degrees stored as degrees × π/360.
    static constexpr float kCloseFOV = 0.305432618f;
    static constexpr float kCloseNearClip = 120.0f;

    explicit KaraokeCameraController(QoxCamera* camera);

    void updateCameraPosition() override;
    // Keeps the unlowered target and lowers the wide shot's by 50.
    void updateTargetPosition() override;

    void selectRandomMode();
    void resetToWide();
    void resetSolo();
    void resetDuet();
    void setupSolo(int32_t singer);
    void saveWideData();
    void restoreWideData();

    int32_t getMode() const { return mMode; }
    bool isSoloActive() const { return mSoloActive != 0; }
    bool isWideShown() const { return mWideShown != 0; }
    int32_t getLastModeChange() const { return mLastModeChange; }
    float getSavedFOV() const { return mSavedFOV; }
    float getSavedNearClip() const { return mSavedNearClip; }

private:
    // Shows both dancers, then hides the one standing in front of the
    // singer's close shot.
    void updateHideFlags(int32_t singer);

    uint8_t mSoloActive;
    uint8_t mWideShown;
    float mSavedFOV;
    float mSavedNearClip;
    t4Vector mSavedTarget;
    int32_t mLastModeChange;
    int32_t mLastSinger;
    int32_t mMode;
    // Whether saveWideData has run; a restore before it keeps the camera's values.
    uint8_t mHasWideData;
};
