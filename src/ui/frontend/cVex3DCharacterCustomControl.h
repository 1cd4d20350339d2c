#pragma once

// The live 3D dancer inside a UI movie: the custom character being dressed
// or upgraded on the character screens, and the trainer who shows moves in
// the tutorial and practice overlays. A newly chosen character loads into
// the second of two model slots and replaces the shown one only once it
// has loaded. The character natives choose the character and its animation
// mode; the HUD mediator drives the trainer during play.

#include <cstdint>

#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "dance/moves/DisplacementMove.h"
#include "dance/moves/GroovyMove.h"
#include "dance/moves/SwingMove.h"
#include "gamedata/characters/CharacterTypes.h"
#include "render/ngc_graphics_man.h"
#include "ui/frontend/cVexCustomControl.h"

class cAnimModel;
class cCharRecipe;
class cFECharacterAnim;
class cVexShape;
struct sBeatMsg;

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
    static constexpr eCharacter kTrainer = kCharacterTGirl;
    static constexpr int32_t kSlots = 2;
    static constexpr uint32_t kModelLayer = 14;
    static constexpr uint32_t kTrainerLayer = 16;
    static constexpr int32_t kMaxRenderParts = 32;
    static constexpr float kWideScreenExtra = 107.0f;
    static constexpr float kQuadDepth = 1023.0f / 1024.0f;

    cVex3DCharacterCustomControl(int32_t id, bool overlay);
    ~cVex3DCharacterCustomControl() override;
    cVex3DCharacterCustomControl(const cVex3DCharacterCustomControl&) = delete;
    cVex3DCharacterCustomControl& operator=(const cVex3DCharacterCustomControl&) = delete;

    const char* GetTypeName() const override { return kTypeName; }
    bool MatchControl(const char* type, const char* instance, const char* query) override;
    void Update(unsigned int milliseconds) override;
    void Render(cVexShape* shape, const t4Matrix& matrix, float depth, tARGB& scale,
                tARGB& translate) override;

    // A profile slot, or -1 for the trainer: prepares the other model slot's
    // recipe and makes it current. Nothing loads before Load.
    cCharRecipe* Set3DCharacter(int32_t slot);
    void Load();
    void Unload(int32_t slot);

    void SetAnimationType(eFE_3D_Animation mode) {
        mAnimationMode = mode;
        mModeChanged = true;
    }
    // The HUD mediator's trainer calls: these change the mode without
    // marking it changed.
    void SetMoveAnimationType(const GroovyMove& grooveMove) {
        mAnimationMode = kFE3DGrooveMove;
        mGrooveMove = grooveMove;
    }
    void SetSwingMoveAnimationType(const SwingMove& swingMove) {
        mAnimationMode = kFE3DSwingMove;
        mSwingMove = swingMove;
    }
    void TriggerSpinAnimation() { mAnimationMode = kFE3DSpin; }
    void TriggerIdleAnimation() { mAnimationMode = kFE3DIdle; }
    void TriggerChargeAnimation() { mAnimationMode = kFE3DCharge; }
    void SetTrainerId(int32_t id) { mTrainerId = id; }
    void SetAnimationCallback(eFE_3D_Animation animation) { mPendingCallback = animation; }
    void SetSkinColor(const t3Vector& coord);
    void UpdateBodyPartColors(eBodyPart part, const t3Vector& primary, const t3Vector& secondary);

    // An animation whose expire rule ends a selection ended: the scripts
    // hear of it once per SetAnimationCallback.
    void EndAnimationType(int32_t animation);
    // The callback code of an ending animation.
    static int32_t AnimationCallbackCode(int32_t animation);

    float getCharacterHeight() const { return CharacterHeight(GetShownCharacter()); }
    float getCharacterScale() const;
    static float CharacterHeight(eCharacter character);
    // The trainer is drawn smaller on a wide screen.
    static float CharacterScale(eCharacter character, bool wide);
    // The trainer's colour: dancer 1's for id 0, dancer 2's otherwise.
    tARGB GetTrainerColour() const;

    // The animation that the dancer's mode asks for this frame and whether
    // it restarts when already current; kAIAnimNone (310) keeps the
    // current one. `random` gives the engine's random numbers.
    struct tAnimationChoice {
        int32_t animation;
        bool restart;
    };
    static tAnimationChoice ChooseAnimation(bool trainer, int32_t mode, int32_t currentAnimation,
                                            const SwingMove& swing, int32_t instructorAnimation,
                                            uint32_t (*random)());
    // Whether a groove move restarts its cycle on this beat.
    static bool GrooveRestartsOn(int32_t beat, int32_t beatCount) {
        return beatCount > 0 && beat % beatCount == 0;
    }
    // The dancer's orientation on a screen: rotations about X, Y, then Z
    // (the screen's angle plus the turn), multiplied in that order.
    static tQuaternion Orientation(const t4Vector& angles, float turn);
    // The drawn rectangle of the shape's first strip (x, y, width, height),
    // its points placed by the movie's matrix for the shape; false,
    // rectangle untouched, when the shape has no solid fill with a strip.
    // On a wide screen the UI host lays every movie, front end and overlay
    // alike, over an 854-unit frame, and the rectangle follows it.
    static bool GetShapeRectCoord(cVexShape* shape, const t4Matrix& placement, bool wide,
                                  float screenWidth, float screenHeight, tRect& rect);
    // The corners (x, y) of the black full-screen quad in UI units.
    static void FullScreenQuadCorners(bool wide, float (&corners)[4][2]);

    int32_t GetId() const { return mId; }
    eFE_3D_Animation GetAnimationMode() const { return mAnimationMode; }
    bool IsModeChanged() const { return mModeChanged; }
    const GroovyMove& GetGrooveMove() const { return mGrooveMove; }
    const SwingMove& GetSwingMove() const { return mSwingMove; }
    int32_t GetTrainerId() const { return mTrainerId; }
    eFE_3D_Animation GetPendingCallback() const { return mPendingCallback; }
    bool IsOverlay() const { return mOverlay; }
    int32_t GetCurrentSlot() const { return mCurrentSlot; }
    const cCharRecipe* GetShownRecipe() const { return mShownRecipe; }
    eCharacter GetShownCharacter() const;
    bool IsTrainerShown() const { return GetShownCharacter() == kTrainer; }
    int32_t GetLoadedModel(int32_t slot) const { return mLoadedModel[slot]; }
    bool IsCurrentCharacterLoaded() const { return mLoadedModel[mCurrentSlot] >= 0; }
    float GetBeatLength() const { return mBeatLength; }
    cFECharacterAnim* GetAnimation() const { return mAnimation; }
    // Times the controller was reset (a new character was shown).
    int32_t GetControllerResets() const { return mControllerResets; }

    // The script call of the animation callback ("QOXMain.runAnimationCallback"
    // by default).
    static inline void (*sAnimationCallback)(const char* code) = nullptr;

private:
    void StartLoad(int32_t slot);
    void ResetController();
    void SetupCharSelectAnimation(const sBeatMsg* beat);
    void PoseModel();
    void Render3DCharacter();
    void DrawFullScreenQuad(uint32_t sortKey);

    int32_t mId;
    bool mLoadPending[kSlots] = {false, false};
    int32_t mModelRequest[kSlots] = {-1, -1};
    int32_t mLoadedModel[kSlots] = {-1, -1};
    cAnimModel* mModel[kSlots] = {nullptr, nullptr};
    cAnimModel* mShownModel = nullptr;
    cFECharacterAnim* mAnimation = nullptr;
    cCharRecipe* mRecipe[kSlots] = {nullptr, nullptr};
    cCharRecipe* mShownRecipe = nullptr;
    cVexShape* mShape = nullptr;
    tRect* mShapeRect = nullptr;
    int32_t mCurrentSlot = 0;
    bool mOverlay;
    int32_t mTrainerId = 0;
    eFE_3D_Animation mAnimationMode = kFE3DIdle;
    bool mModeChanged = true;
    GroovyMove mGrooveMove{-1};
    SwingMove mSwingMove{kSwingNone};
    DisplacementMove mInstructorStep{kMoveNone};
    eFE_3D_Animation mPendingCallback = kFE3DNone;
    float mBeatLength = 0.0f;
    int32_t mControllerResets = 0;
};
