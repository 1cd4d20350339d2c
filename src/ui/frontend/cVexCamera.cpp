#include "ui/frontend/cVexCamera.h"

#include <cmath>
#include <cstring>

#include "dance/input/Input.h"
#include "render/ngc_graphics_man.h"
#include "ui/natives/ui_host_links.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

void FillScreen(cVexCamera::tScreenInfo& info, const char* name, const char* path,
                const t4Vector& pointOfInterest, const t4Vector& orientation, float zDistance,
                float xDistance, float fieldOfView, const t4Vector& light, float level) {
    std::memset(info.name, 0, sizeof(info.name));
    std::memset(info.screenPath, 0, sizeof(info.screenPath));
    std::strncpy(info.name, name, sizeof(info.name) - 1);
    std::strncpy(info.screenPath, path, sizeof(info.screenPath) - 1);
    info.pointOfInterest = pointOfInterest;
    info.orientation = orientation;
    info.zDistance = zDistance;
    info.xDistance = xDistance;
    info.fieldOfView = fieldOfView;
    info.light = light;
    info.lightLevel = level;
}

// The remote whose pointer and buttons both drive the UI, remote 0 first.
const cInput* TurningInput() {
    if (TheGraphicsMan == nullptr || !TheGraphicsMan->mFrontEndActive) {
        return nullptr;
    }
    for (int32_t player = 0; player < 2; ++player) {
        const cInput* input = UiHostLinks().GetInput(player);
        if (input != nullptr && input->mRemotePointerEnabled && input->mButtonsToUI) {
            return input;
        }
    }
    return nullptr;
}

}  // namespace

cVexCamera::tScreenInfo cVexCamera::ScreenInfoList[k3DScreenCount] = {};

cVexCamera::cVexCamera() {
    // The dancer's lit colour is the light's level times her texture: the
    // dressing room and the upgrade screen light her at the default's full
    // level, since at 0 she would stand black and the colours the player
    // picks for her would not show.
    FillScreen(ScreenInfoList[0], "Default", "", t4Vector(0.0f, -0.604825f, 0.204142f, 0.0f),
               t4Vector(0.0f, 0.0f, 0.0f, 0.0f), 80.758057f, 265.051758f, 0.314159f,
               t4Vector(101.310738f, 446.810089f, 605.702393f, 0.0f), 255.0f);
    FillScreen(ScreenInfoList[1], "Dressing", "screens/S04_DressingRoom/S04_DressingRoom",
               t4Vector(0.0f, 8.40833f, 6.468122f, 0.0f),
               t4Vector(-0.000072f, 0.000748f, -0.053581f, 0.0f), 105.744957f, 263.299988f,
               0.35619f, t4Vector(98.576981f, 123.03257f, 212.927933f, 0.0f), 255.0f);
    FillScreen(ScreenInfoList[2], "Upgrade", "screens/A03_Upgrade/A03_Upgrade",
               t4Vector(0.0f, 17.575695f, 9.100036f, 0.0f),
               t4Vector(-0.01131f, 0.557239f, 0.030612f, 0.0f), 1.0f, 206.713547f, 0.51f,
               t4Vector(98.0f, 123.0f, 212.0f, 0.0f), 255.0f);
    sCurrent = this;
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->mCelScreenLight = &ScreenLight;
    }
}

cVexCamera::~cVexCamera() {
    if (sCurrent == this) {
        sCurrent = nullptr;
        if (TheGraphicsMan != nullptr && TheGraphicsMan->mCelScreenLight == &ScreenLight) {
            TheGraphicsMan->mCelScreenLight = nullptr;
        }
    }
}

bool cVexCamera::ScreenLight(t3Vector& direction, float& level) {
    if (sCurrent == nullptr) {
        return false;
    }
    const tScreenInfo& info = sCurrent->GetScreenInfo();
    direction = t3Vector(info.light.x, info.light.y, info.light.z);
    level = info.lightLevel;
    return true;
}

void cVexCamera::Update() {
    UpdateWithInput(TurningInput());
}

void cVexCamera::UpdateWithInput(const cInput* input) {
    const tScreenInfo& info = GetScreenInfo();
    mCameraPosition = t4Vector(mCharacterScale * info.xDistance, 0.0f, info.zDistance, 0.0f);
    mPointOfInterest = info.pointOfInterest;
    mPointOfInterest.z += 0.5f * mPointOfInterestHeight;
    mTargetFOV = info.fieldOfView;
    if (input != nullptr) {
        const float speed = kStickTurn * input->getValue(eInputStates::VexRStickX);
        if (std::fabs(speed) > kTurnThreshold) {
            mCurrentRotation += speed;
            ClampCharacterRotation(mCurrentRotation);
            mTargetRotation = mCurrentRotation;
        }
    }
    mCamera.setNewPointOfInterest(mPointOfInterest, mCameraPosition, mCurrentFOV);
    mCamera.update();
    if (mRendered) {
        mCurrentRotation = kEaseKeep * mCurrentRotation + kEaseTarget * mTargetRotation;
        mCurrentFOV = kEaseKeep * mCurrentFOV + kEaseTarget * mTargetFOV;
    }
    mRendered = false;
}

void cVexCamera::ChangeScreen(const char* path) {
    mTargetRotation = 0.0f;
    mCurrentRotation = 0.0f;
    mScreenInfo = k3DScreenDefault;
    if (path == nullptr) {
        return;
    }
    for (int32_t i = 0; i < k3DScreenCount; ++i) {
        if (std::strcmp(ScreenInfoList[i].screenPath, path) == 0) {
            mScreenInfo = static_cast<e3DScreenInfo>(i);
            return;
        }
    }
}

void cVexCamera::Set3DScreenInfo(e3DScreenInfo info) {
    if (info >= 0 && info < k3DScreenCount) {
        mScreenInfo = info;
    }
}

void cVexCamera::ClampCharacterRotation(float& rotation) {
    if (rotation > kPi) {
        rotation -= kTwoPi;
    } else if (rotation < -kPi) {
        rotation += kTwoPi;
    }
}
