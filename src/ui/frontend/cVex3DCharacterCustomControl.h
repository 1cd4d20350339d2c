#pragma once

// The live 3D dancer inside a UI movie: the custom character being dressed
// or upgraded on the character screens, and the trainer who shows moves in
// the tutorial and practice overlays. The character natives choose the
// character and its animation mode; the HUD mediator drives the trainer
// during play.

#include <cstdint>

#include "ui/frontend/cVexCustomControl.h"

// The animation modes the movies and the HUD mediator ask for.
enum eFE_3D_Animation : int32_t {
    kFE3DNone = -1,
    kFE3DIdle = 0,
    kFE3DSelection = 1,
    kFE3DGrooveMove = 2,
    kFE3DInstructorStep = 3,
    kFE3DCharge = 4,
    kFE3DSpin = 5,
    kFE3DSwingMove = 6,
    kFE3DIdleVariation = 7,
};

class cVex3DCharacterCustomControl final : public cVexCustomControl {
public:
    static constexpr const char* kTypeName = "3DCharacter";
    static constexpr int32_t kNoSwing = 7;

    cVex3DCharacterCustomControl(int32_t id, bool overlay);

    const char* GetTypeName() const override { return kTypeName; }
    bool MatchControl(const char* type, const char* instance, const char* query) override;

    void SetAnimationType(eFE_3D_Animation mode) {
        mAnimationMode = mode;
        mModeChanged = true;
    }
    // The HUD mediator's trainer calls: these change the mode without
    // marking it changed.
    void SetMoveAnimationType(int32_t grooveMove) {
        mAnimationMode = kFE3DGrooveMove;
        mGrooveMove = grooveMove;
    }
    void SetSwingMoveAnimationType(int32_t swingMove) {
        mAnimationMode = kFE3DSwingMove;
        mSwingMove = swingMove;
    }
    void TriggerSpinAnimation() { mAnimationMode = kFE3DSpin; }
    void TriggerIdleAnimation() { mAnimationMode = kFE3DIdle; }
    void TriggerChargeAnimation() { mAnimationMode = kFE3DCharge; }
    void SetTrainerId(int32_t id) { mTrainerId = id; }
    void SetAnimationCallback(eFE_3D_Animation animation) { mPendingCallback = animation; }

    int32_t GetId() const { return mId; }
    eFE_3D_Animation GetAnimationMode() const { return mAnimationMode; }
    bool IsModeChanged() const { return mModeChanged; }
    int32_t GetGrooveMove() const { return mGrooveMove; }
    int32_t GetSwingMove() const { return mSwingMove; }
    int32_t GetTrainerId() const { return mTrainerId; }
    eFE_3D_Animation GetPendingCallback() const { return mPendingCallback; }
    bool IsOverlay() const { return mOverlay; }

private:
    int32_t mId;
    bool mOverlay;
    int32_t mTrainerId = 0;
    eFE_3D_Animation mAnimationMode = kFE3DIdle;
    bool mModeChanged = true;
    int32_t mGrooveMove = -1;
    int32_t mSwingMove = kNoSwing;
    eFE_3D_Animation mPendingCallback = kFE3DNone;
};
