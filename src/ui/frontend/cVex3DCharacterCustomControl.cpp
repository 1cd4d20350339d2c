/*
 * Loads, animates and draws the 3D dancer inside a UI movie. Set3DCharacter and Load fill one of
 * two model slots; Update swaps that slot in once its model has loaded, then picks, advances and
 * poses the animation. Render works out the window from the movie's shape and draws the model into
 * it, with one path for player characters and another for the trainer. The shown recipe and model
 * are borrowed pointers into the slots, so code that frees a slot's contents has to keep them in
 * step.
 */
#include "ui/frontend/cVex3DCharacterCustomControl.h"

#include <algorithm>
#include <cmath>

#include "characters/anim/AnimSequence.h"
#include "characters/anim/RiderAnim.h"
#include "characters/model/AnimModel.h"
#include "core/hash/Random.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "core/tuning/TuningConstants.h"
#include "dance/moves/move_services.h"
#include "gamedata/characters/CharRecipe.h"
#include "render/DrawState.h"
#include "render/ImmediateTypes.h"
#include "render/Shader.h"
#include "ui/frontend/cFECharacterAnim.h"
#include "ui/frontend/cVexCamera.h"
#include "ui/frontend/fe_character_models.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexRenderingIntegration.h"
#include "ui/host/host_memory.h"
#include "ui/vex/VexRuntime.h"

namespace {

constexpr int32_t k3DVectorUnitKind = 1;
constexpr float k3DCharacterHeight = 155.0f;
constexpr float k3DTrainerScale43 = 1.1000493f;
constexpr float k3DTrainerScaleWide = 0.8500198f;
constexpr int32_t k3DNoAnimation = kAIAnimNone;
// Player characters' animations by mode (7 and 10 pick one of four).
constexpr int32_t k3DPlayerIdle = 125;
constexpr int32_t k3DPlayerMode8 = 124;
constexpr int32_t k3DPlayerMode9 = 126;
constexpr int32_t k3DTrainerIdle = 145;
constexpr int32_t k3DTrainerCharge = 175;
constexpr int32_t k3DTrainerSpin = 182;
constexpr int32_t k3DTrainerSwingFirst = 176;
constexpr int32_t k3DTrainerSwingOther = 181;

bool WideScreen() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->GetTVDisplayFormat()->format == 1;
}

bool FrontEndRunning() {
    return TheGraphicsMan != nullptr && TheGraphicsMan->mFrontEndActive;
}

// The moves' view of the dancer's controller.
class FEDancerAnimation final : public iDancerAnimation {
public:
    explicit FEDancerAnimation(cFECharacterAnim& anim) : mAnim(anim) {}
    int getCurrentAnimID(int layer) const override { return mAnim.getCurrentAnimID(layer); }
    void play(int animId, bool force, float blendTime) override {
        mAnim.play(animId, force, blendTime);
    }
    // The length is that of the sequence's first sub-animation, and 0 when the layer plays
    // nothing.
    float getCurrentAnimLength(int layer) const override {
        const cAnimSequence* seq = mAnim.getCurrentAnimSequence(layer);
        return seq != nullptr ? seq->m_sub[0].duration : 0.0f;
    }
    float getCurrentAnimFramePercent(int layer) const override {
        return mAnim.getCurrentAnimFramePercent(layer);
    }
    void setAnimPosition(float fraction) override { mAnim.setAnimPosition(fraction); }
    void setAnimTimescale(float scale) override { mAnim.setAnimTimescale(scale); }

private:
    cFECharacterAnim& mAnim;
};

// Builds a unit quaternion from a unit axis, which is why the half angle is used: a turn of pi
// about Z gives sin(pi/2) = 1 and cos(pi/2) = 0, so (0, 0, 1, 0).
tQuaternion AxisRotation(float x, float y, float z, float angle) {
    const float s = std::sin(angle * 0.5f);
    return tQuaternion(s * x, s * y, s * z, std::cos(angle * 0.5f));
}

}  // namespace

cVex3DCharacterCustomControl::cVex3DCharacterCustomControl(int32_t id, bool overlay)
    : mId(id), mOverlay(overlay) {
    mAnimation = new (vexhost::HeapFlag(overlay)) cFECharacterAnim(this);
    if (mAnimation == nullptr) {
        vexhost::OutOfMemory("3D character animation", sizeof(cFECharacterAnim));
    }
}

// The current slot goes last, and its Unload resets the controller, so mAnimation must outlive
// both calls. That Unload also clears the shown pointers before the recipes they may refer to are
// deleted.
cVex3DCharacterCustomControl::~cVex3DCharacterCustomControl() {
    Unload(1 - mCurrentSlot);
    Unload(mCurrentSlot);
    for (cCharRecipe*& recipe : mRecipe) {
        delete recipe;
        recipe = nullptr;
    }
    delete mAnimation;
    delete mShapeRect;
}

bool cVex3DCharacterCustomControl::MatchControl(const char*, const char*, const char* query) {
    return MatchesId(query, mId);
}

// Answers for the character on screen, not for the one still loading in the current slot.
eCharacter cVex3DCharacterCustomControl::GetShownCharacter() const {
    return mShownRecipe != nullptr ? mShownRecipe->GetCharacter() : kCharacterNone;
}

cCharRecipe* cVex3DCharacterCustomControl::Set3DCharacter(int32_t slot) {
    // The other slot normally holds the character on screen and this one is
    // free. When this one is still loading a choice that never showed, the
    // other slot still holds the shown character: its recipe and model stay,
    // and this slot takes the newer choice instead (Load drops the open
    // request), so nothing on screen is freed.
    const int32_t other = 1 - mCurrentSlot;
    const bool otherShown = mRecipe[other] != nullptr && mRecipe[other] == mShownRecipe;
    // With the shown character in slot 0 and slot 0 current, slot 1 does not hold the shown
    // recipe, so the current slot becomes 1. A second choice made before slot 1 has loaded finds
    // the shown recipe in slot 0 and no loaded model in slot 1, so it stays on slot 1.
    if (!otherShown || mLoadedModel[mCurrentSlot] >= 0) {
        mCurrentSlot = other;
    }
    cCharRecipe*& recipe = mRecipe[mCurrentSlot];
    // The shown pointers are dropped before the delete below; otherwise Update and Render would go
    // on using a freed recipe.
    if (recipe == mShownRecipe) {
        mShownRecipe = nullptr;
        mShownModel = nullptr;
    }
    delete recipe;
    recipe = FECharacterModels().CreateRecipe(slot);
    return recipe;
}

// Starts the request at once if a model is free, and otherwise marks the slot pending so that
// Update tries again on later frames.
void cVex3DCharacterCustomControl::StartLoad(int32_t slot) {
    iFECharacterModels& models = FECharacterModels();
    if (!models.IsFreeModel()) {
        mLoadPending[slot] = true;
        return;
    }
    mLoadPending[slot] = false;
    mModelRequest[slot] = models.SetupModel(mRecipe[slot]);
    models.LoadNewModels();
}

void cVex3DCharacterCustomControl::Load() {
    iFECharacterModels& models = FECharacterModels();
    const int32_t slot = mCurrentSlot;
    // An open request in this slot is for an earlier choice. It is purged first because StartLoad
    // overwrites the handle, and the old request could then no longer be released.
    if (mModelRequest[slot] >= 0) {
        models.PurgeModel(mModelRequest[slot]);
        mModelRequest[slot] = -1;
        models.FlushChannelCache();
    }
    mLoadPending[slot] = false;
    // A recipe without parts starts no load, so the character shown before stays on screen.
    if (mRecipe[slot] != nullptr && mRecipe[slot]->GetPartCount() > 0) {
        StartLoad(slot);
    }
    if (FrontEndRunning()) {
        TheGraphicsMan->SetupCelShading(-1);
    }
}

void cVex3DCharacterCustomControl::ResetController() {
    mAnimation->reset();
    ++mControllerResets;
}

// Releases both a loaded model and an open request, since a slot can hold either. The recipe is
// kept; Set3DCharacter, Update or the destructor deletes it.
void cVex3DCharacterCustomControl::Unload(int32_t slot) {
    if (slot < 0 || slot >= kSlots) {
        return;
    }
    iFECharacterModels& models = FECharacterModels();
    if (mLoadedModel[slot] >= 0) {
        models.PurgeModel(mLoadedModel[slot]);
        mLoadedModel[slot] = -1;
    }
    if (mModelRequest[slot] >= 0) {
        models.PurgeModel(mModelRequest[slot]);
        mModelRequest[slot] = -1;
    }
    mLoadPending[slot] = false;
    mModel[slot] = nullptr;
    // Unloading the current slot takes the dancer off the screen: with the shown recipe null,
    // Update skips the animation and Render returns early.
    if (slot == mCurrentSlot) {
        ResetController();
        mShownModel = nullptr;
        mShownRecipe = nullptr;
        models.FlushChannelCache();
    }
    // The window rectangle goes with either slot; Render allocates it again when it next needs
    // one.
    delete mShapeRect;
    mShapeRect = nullptr;
}

// This changes the recipe alone. The skin offset goes to the model when UpdateBodyPartColors sends
// the palette of a part.
void cVex3DCharacterCustomControl::SetSkinColor(const t3Vector& coord) {
    if (mShownRecipe != nullptr) {
        mShownRecipe->SetPaletteCoordSkin(coord);
    }
}

void cVex3DCharacterCustomControl::UpdateBodyPartColors(eBodyPart part, const t3Vector& primary,
                                                        const t3Vector& secondary) {
    if (mShownRecipe == nullptr) {
        return;
    }
    mShownRecipe->SetPaletteCoordPrimary(part, primary);
    mShownRecipe->SetPaletteCoordSecondary(part, secondary);
    // While the current slot is still loading there is no model handle to update, so just the
    // shown recipe takes the new colours.
    if (mLoadedModel[mCurrentSlot] >= 0) {
        FECharacterModels().UpdatePalette(
            mLoadedModel[mCurrentSlot], part, mShownRecipe->GetHSLOffsetSkin(),
            mShownRecipe->GetHSLOffsetPrimary(part), mShownRecipe->GetHSLOffsetSecondary(part));
    }
}

float cVex3DCharacterCustomControl::CharacterHeight(eCharacter character) {
    return character >= 0 && character < kCharacterCount ? k3DCharacterHeight : 0.0f;
}

// An id outside the character range gives a scale of 0, as CharacterHeight gives a height of 0.
float cVex3DCharacterCustomControl::CharacterScale(eCharacter character, bool wide) {
    if (character == kTrainer) {
        return wide ? k3DTrainerScaleWide : k3DTrainerScale43;
    }
    return character >= 0 && character < kCharacterCount ? 1.0f : 0.0f;
}

float cVex3DCharacterCustomControl::getCharacterScale() const {
    return CharacterScale(GetShownCharacter(), WideScreen());
}

tARGB cVex3DCharacterCustomControl::GetTrainerColour() const {
    return mTrainerId == 0 ? cfm_sav::AI_Trainer_TRAINER_COLOR_DANCER_1
                           : cfm_sav::AI_Trainer_TRAINER_COLOR_DANCER_2;
}

// Folds the animations that share a mode into one code: 120 to 123 give 7 and 127 to 130 give 10,
// the numbers of the modes that ChooseAnimation picks them for. An animation outside the listed
// ids is returned unchanged.
int32_t cVex3DCharacterCustomControl::AnimationCallbackCode(int32_t animation) {
    if (animation == 124) {
        return 8;
    }
    if (animation >= 99 && animation <= 113) {
        return 1;
    }
    if (animation >= 120 && animation <= 123) {
        return 7;
    }
    if (animation == 125) {
        return 0;
    }
    if (animation == 126) {
        return 9;
    }
    if (animation >= 127 && animation <= 130) {
        return 10;
    }
    return animation;
}

void cVex3DCharacterCustomControl::EndAnimationType(int32_t animation) {
    if (mPendingCallback == kFE3DNone) {
        return;
    }
    // Cleared before the script is called, so that a callback armed from within the script stays
    // armed instead of being wiped on return.
    mPendingCallback = kFE3DNone;
    // One character: '0' plus the code, kept to its low 8 bits.
    const uint32_t code = static_cast<uint32_t>(AnimationCallbackCode(animation));
    // Animation 122 has code 7 and is sent as '7'. Codes above 9 run past the digits: animation
    // 128 has code 10, and 48 + 10 = 58 is ':'.
    const char text[2] = {static_cast<char>(static_cast<uint8_t>(('0' + code) & 0xFFu)), '\0'};
    // A callback set here replaces the script call altogether.
    if (sAnimationCallback != nullptr) {
        sAnimationCallback(text);
        return;
    }
    VexCallFunction("QOXMain.runAnimationCallback", nullptr, 0, nullptr, 1, text);
}

// Maps a mode to an animation without touching the control's state; the random source is passed in
// and asked just for modes 7 and 10. A result of k3DNoAnimation means that the caller should leave
// the current animation alone.
cVex3DCharacterCustomControl::tAnimationChoice cVex3DCharacterCustomControl::ChooseAnimation(
    bool trainer, int32_t mode, int32_t currentAnimation, const SwingMove& swing,
    int32_t instructorAnimation, uint32_t (*random)()) {
    int32_t animation = k3DNoAnimation;
    if (trainer) {
        switch (mode) {
            case kFE3DGrooveMove:
                // The groove move plays on the beat.
                return {k3DNoAnimation, false};
            case kFE3DInstructorStep:
                animation = instructorAnimation;
                break;
            case kFE3DCharge:
                animation = k3DTrainerCharge;
                break;
            case kFE3DSpin:
                animation = k3DTrainerSpin;
                break;
            case kFE3DSwingMove: {
                const int32_t id = swing.GetId();
                // Swing ids 0 to 4 map to animations 176 to 180, so id 2 gives 178; any other id,
                // negative ones included, gives 181.
                animation = id >= 0 && id <= 4 ? k3DTrainerSwingFirst + id : k3DTrainerSwingOther;
                break;
            }
            default:
                animation = k3DTrainerIdle;
                break;
        }
        // The trainer's choice is made again on every update, so it never asks for a restart;
        // doing so would throw her back to the first frame each time.
        return {animation, false};
    }
    switch (mode) {
        case kFE3DIdle:
            animation = k3DPlayerIdle;
            break;
        case kFE3DIdleVariation:
            animation = 120 + static_cast<int32_t>(random() & 3u);
            break;
        case 8:
            animation = k3DPlayerMode8;
            break;
        case 9:
            animation = k3DPlayerMode9;
            break;
        case 10:
            animation = 127 + static_cast<int32_t>(random() & 3u);
            break;
        default:
            // Modes the movies set only for the trainer: the current
            // animation goes on.
            return {k3DNoAnimation, false};
    }
    // A player character gets here after a mode change, so asking for the animation that already
    // plays means playing it from the start. Mode 0 while 125 is current gives {125, true}; while
    // 122 is current it gives {125, false}.
    return {animation, animation == currentAnimation};
}

void cVex3DCharacterCustomControl::SetupCharSelectAnimation(const sBeatMsg* beat) {
    const bool trainer = IsTrainerShown();
    // A player character's mode is acted on once per change, so that a random pick is not drawn
    // anew on each frame. The trainer passes every time, because the HUD mediator's calls change
    // her mode without setting the flag.
    if (!trainer && !mModeChanged) {
        return;
    }
    const int32_t current = mAnimation->getCurrentAnimID(iDancerAnimation::kDanceLayer);
    const tAnimationChoice choice =
        ChooseAnimation(trainer, mAnimationMode, current, mSwingMove,
                        mInstructorStep.GetInstructorAnim(kDanceStylePop), &VKrand);
    if (!trainer) {
        mModeChanged = false;
    }
    if (choice.animation != k3DNoAnimation) {
        mAnimation->play(choice.animation, choice.restart, -1.0f);
    }
    // The groove move starts on frames that carry a beat message. mBeatLength is stored at the end
    // of Update, so the length used here comes from an earlier beat, and the first beat ever
    // received starts no move.
    if (trainer && mAnimationMode == kFE3DGrooveMove && mBeatLength > 0.0f && beat != nullptr) {
        FEDancerAnimation dancer(*mAnimation);
        // Phase 0 restarts the cycle and -1 does not. For a move of 4 beats, beat 8 gives 0 and
        // beat 9 gives -1.
        const float phase =
            GrooveRestartsOn(beat->mBeat, mGrooveMove.GetBeatCount()) ? 0.0f : -1.0f;
        mGrooveMove.PlayAnimation(&dancer, false, kGroovyAnimInstructor, mBeatLength, -1.0f, phase);
    }
}

// The factors do not commute, so their order is part of the result. The turn is added to the Z
// angle before the quaternion is built, which makes it a rotation about the same axis.
tQuaternion cVex3DCharacterCustomControl::Orientation(const t4Vector& angles, float turn) {
    const tQuaternion x = AxisRotation(1.0f, 0.0f, 0.0f, angles.x);
    const tQuaternion y = AxisRotation(0.0f, 1.0f, 0.0f, angles.y);
    const tQuaternion z = AxisRotation(0.0f, 0.0f, 1.0f, angles.z + turn);
    return (x * y) * z;
}

// Without a camera the angles and the turn are zero, so the model stands unrotated, and no scale
// or height is passed on.
void cVex3DCharacterCustomControl::PoseModel() {
    cVexCamera* camera = cVexRenderingIntegration::VexCamera;
    const t4Vector angles =
        camera != nullptr ? camera->GetScreenInfo().orientation : t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    const float turn = camera != nullptr ? camera->GetCurrentRotation() : 0.0f;
    const tPose pose(t4Vector(0.0f, 0.0f, 0.0f, 1.0f), Orientation(angles, turn));
    // The screen's orientation reaches her once, through the model's roots.
    // The clips' root offset stays the identity: a clip with motion writes
    // its root bone turned by that offset, so giving it the orientation too
    // would turn her twice (plain to see in the upgrade screen's tilted
    // view), while a clip without motion would turn her once.
    mAnimation->m_pose = tPose::Identity;
    if (mShownModel != nullptr) {
        const tPose roots[2] = {pose, pose};
        // The roots are placed first so that the skeleton matrices built next carry this frame's
        // orientation.
        mShownModel->transform(roots, 2, ~uint64_t{0});
        mShownModel->buildSkelMatrices();
    }
    if (camera != nullptr) {
        camera->SetCharacterScale(getCharacterScale());
        camera->SetPointOfInterestHeight(getCharacterHeight());
    }
}

// Runs in a fixed order: retry a waiting load, swap in a finished one, animate the shown
// character, then store the beat length. The elapsed time is not used; the animation advances by
// one frame per call.
void cVex3DCharacterCustomControl::Update(unsigned int) {
    iFECharacterModels& models = FECharacterModels();
    const int32_t slot = mCurrentSlot;
    const int32_t other = 1 - slot;
    if (mLoadPending[slot] && models.IsFreeModel()) {
        StartLoad(slot);
    }
    // The swap waits for the load to finish, so the old character stays visible until the new
    // model can replace it.
    if (mModelRequest[slot] >= 0 && models.IsModelLoaded(mModelRequest[slot])) {
        if (mLoadedModel[other] >= 0) {
            const eCharacter shown = GetShownCharacter();
            const eCharacter next =
                mRecipe[slot] != nullptr ? mRecipe[slot]->GetCharacter() : kCharacterNone;
            // The controller is reset when a different character takes over. The same character in
            // new clothes keeps her animation running without a jump. Both ids are read here
            // because the old recipe is deleted just below.
            if (mShownRecipe != nullptr && shown != next) {
                ResetController();
            }
            if (mLoadedModel[other] >= 0) {
                models.PurgeModel(mLoadedModel[other]);
                mLoadedModel[other] = -1;
            }
            delete mRecipe[other];
            mRecipe[other] = nullptr;
            mModel[other] = nullptr;
        }
        mModel[slot] = models.GetModel(mModelRequest[slot]);
        if (mModel[slot] != nullptr) {
            mModel[slot]->blend(0, nullptr, ~uint64_t{0});
        }
        // The handle moves from the request to the loaded entry and the request is cleared, so
        // Unload purges it once rather than twice.
        mLoadedModel[slot] = mModelRequest[slot];
        mModelRequest[slot] = -1;
        mShownModel = mModel[slot];
        mShownRecipe = mRecipe[slot];
        // This has to follow the assignment of mShownRecipe, from which GetShownCharacter reads
        // the character; earlier, the filter would be chosen from the outgoing one.
        mAnimation->SetAnimFilter(cRiderAnim::getGenericAnimFilter(GetShownCharacter()));
    }
    const sBeatMsg* beat = nullptr;
    if (const cMsgBus* bus = cMsgBus::ms_instance) {
        beat = bus->ReadFrameMsg<sBeatMsg>();
    }
    if (mShownRecipe != nullptr) {
        if (mShownModel != nullptr) {
            mShownModel->enableAllParts();
        }
        // The mode's choice comes first so that it is advanced and posed in this same frame.
        // Expiry comes after the model has been posed, so an ending animation still supplies this
        // frame's pose and its follow-up takes effect from the next one.
        SetupCharSelectAnimation(beat);
        mAnimation->updateAnimation(1.0f);
        if (mShownModel != nullptr) {
            mAnimation->setupAnimation(mShownModel, GetShownCharacter(), ~uint64_t{0});
        }
        mAnimation->expireAnimation();
        PoseModel();
    }
    // Milliseconds become seconds, so 500 is stored as 0.5. Frames without a beat keep the last
    // length.
    if (beat != nullptr) {
        mBeatLength = static_cast<float>(beat->mBeatLengthMs) / 1000.0f;
    }
}

bool cVex3DCharacterCustomControl::GetShapeRectCoord(cVexShape* shape, const t4Matrix& placement,
                                                     bool wide, float screenWidth,
                                                     float screenHeight, tRect& rect) {
    // The rectangle comes from the first strip of the shape's first unit; later units and strips
    // are not looked at. The kind is checked before the cast to the vector unit below.
    if (shape == nullptr || shape->mUnitCount < 1 || shape->mUnits == nullptr ||
        shape->mUnits[0] == nullptr || shape->mUnits[0]->mKind != k3DVectorUnitKind) {
        return false;
    }
    const auto* unit = static_cast<const cVexVectorUnit*>(shape->mUnits[0]);
    if (unit->StripCount() < 1 || unit->GetStrip(0).count < 1 ||
        unit->GetStrip(0).points == nullptr) {
        return false;
    }
    // The strip's opposite corners: the extremes of its points where the
    // movie places them. The overlay's trainer panel is moved by the game
    // (left or right of the stage), and her window has to move with it.
    const tVexStrip& strip = unit->GetStrip(0);
    // Points are treated as row vectors with z = 0: the translation sits in row 3 of the matrix,
    // and rows 0 and 1 hold the scale and rotation.
    const auto placedX = [&placement](const t2Vector& p) {
        return placement.m[0][0] * p.x + placement.m[1][0] * p.y + placement.m[3][0];
    };
    const auto placedY = [&placement](const t2Vector& p) {
        return placement.m[0][1] * p.x + placement.m[1][1] * p.y + placement.m[3][1];
    };
    float left = placedX(strip.points[0]);
    float right = left;
    float top = placedY(strip.points[0]);
    float bottom = top;
    // Taking the extremes of the placed points keeps the width and height from going negative when
    // the matrix mirrors the shape, and encloses the strip when it is rotated.
    for (int32_t i = 1; i < strip.count; ++i) {
        const float x = placedX(strip.points[i]);
        const float y = placedY(strip.points[i]);
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    // Vertical values go from the 480-unit frame to screen pixels; at a height of 960 the scale is
    // 2. Horizontal values stay in UI units unless the wide branch below converts them.
    const float scale = screenHeight / 480.0f;
    rect.x = left;
    rect.y = scale * top;
    rect.w = right - left;
    rect.h = scale * (bottom - top);
    if (wide) {
        // The host draws the movie's shapes over the 854-unit frame (the
        // front end's as well as the overlay's), so the dancer's window is
        // mapped the same way: moved by an eighth of its width instead, it
        // would leave the shape that masks it and not show.
        rect.x = (rect.x + kWideScreenExtra) * screenWidth / 854.0f;
        rect.w = rect.w * screenWidth / 854.0f;
    }
    return true;
}

// The wide quad runs from -107 to 747, which is the 854-unit frame seen from the 640-unit frame's
// origin.
void cVex3DCharacterCustomControl::FullScreenQuadCorners(bool wide, float (&corners)[4][2]) {
    const float extra = wide ? kWideScreenExtra : 0.0f;
    const float left = -extra;
    const float right = 640.0f + extra;
    // Strip order: top left, top right, bottom left, bottom right.
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {0.0f, 0.0f, 480.0f, 480.0f};
    for (int i = 0; i < 4; ++i) {
        corners[i][0] = xs[i];
        corners[i][1] = ys[i];
    }
}

// The four vertices share one depth and are opaque black; what they do to the picture depends on
// the blend and pixel test that the caller has set.
void cVex3DCharacterCustomControl::DrawFullScreenQuad(uint32_t sortKey) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    float corners[4][2];
    FullScreenQuadCorners(WideScreen(), corners);
    tVkVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        tVkVertex& v = vertices[i];
        v.uv[0] = 0.0f;
        v.uv[1] = 0.0f;
        v.uv[2] = 1.0f;
        v.uv[3] = 0.0f;
        v.colour[0] = 0;
        v.colour[1] = 0;
        v.colour[2] = 0;
        v.colour[3] = 255;
        v.pos = t4Vector(corners[i][0], corners[i][1], kQuadDepth, 1.0f);
    }
    DS_SET(*man.CurrentDrawState(), 1, ASORT, 3u);
    // The sort key places the quad relative to the trainer's parts, which are drawn with key 100.
    DS_SET(*man.CurrentDrawState(), 2, ALPHASORTKEY, sortKey);
    man.SetTexture(-1, 0);
    man.RenderTriStrip(4, vertices, true, false);
}

void cVex3DCharacterCustomControl::Render3DCharacter() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    cVexCamera* camera = cVexRenderingIntegration::VexCamera;
    // The rectangle is filled in by Render before this is called, and is null after Unload until
    // the next Render.
    if (mShownModel == nullptr || camera == nullptr || mShapeRect == nullptr) {
        return;
    }
    camera->Render();
    man.PushViewport();
    man.PushView();
    man.PushDrawState();
    // The reference is taken after PushDrawState, so the changes made through it end with the
    // matching pop and do not reach the movie's own drawing.
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, kModelLayer);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_GREATER, 20);
    DS_SET(state, 1, ZWRITE, 1u);
    man.SetViewportWindow(*mShapeRect, false);
    // The aspect follows the window rather than the screen, so a rectangle of 200 by 400 gives 0.5
    // and the dancer is not stretched. A height of 0 falls back to 1 to avoid the division.
    float aspect = mShapeRect->h > 0.0f ? mShapeRect->w / mShapeRect->h : 1.0f;
    if (WideScreen()) {
        // On a wide screen this cancels the screenHeight / 480 factor that GetShapeRectCoord put
        // into the rectangle's height.
        aspect *= static_cast<float>(man.GetScreenHeight()) / 480.0f;
    }
    man.SetViewportPerspective(camera->GetCameraFOV(), 10.0f, 100000.0f, aspect);
    man.SetView(camera->GetCameraMatrix());

    tAnimModelRenderPart parts[kMaxRenderParts];
    const int count = mShownModel->buildRenderPartList(0, parts, kMaxRenderParts, nullptr, 0, 0);
    man.SetCullingEnabled(true);
    if (!IsTrainerShown()) {
        const t4Vector white(1.0f, 1.0f, 1.0f, 1.0f);
        for (int i = 0; i < count; ++i) {
            cVexRenderingIntegration::IncrementDrawOrder();
            man.DrawCharModel(&parts[i], gShaderMan.mPlayerQOX, false, 1.0f, white);
        }
        // The same parts are drawn a second time with the glitter shader, blended over the first
        // pass. They lie at equal depth, which the less-or-equal test lets through.
        DS_SET(state, 1, ABLEND, 2u);
        DS_SET(state, 2, LAYER, kModelLayer);
        DS_SET(state, 1, ZWRITE, 1u);
        man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
        for (int i = 0; i < count; ++i) {
            man.DrawCharModel(&parts[i], gShaderMan.mPlayerQOXGlittering, false, 1.0f, white);
        }
    } else {
        DS_SET(state, 2, LAYER, kTrainerLayer);
        // The black quads around her only reach the depth buffer (blend
        // mode 3 keeps the colour); she herself blends as drawing does by
        // default, or she would not show at all.
        DS_SET(state, 1, ABLEND, DS_GET(sDrawState::s_defaultDrawState, 1, ABLEND));
        const tARGB colour = GetTrainerColour();
        // The channels are clamped to 0 to 1, so a tuned value such as 1.2 reaches the shader as
        // 1.
        const t4Vector tint(std::clamp(colour.r, 0.0f, 1.0f), std::clamp(colour.g, 0.0f, 1.0f),
                            std::clamp(colour.b, 0.0f, 1.0f), std::clamp(colour.a, 0.0f, 1.0f));
        DS_SET(state, 1, ASORT, 3u);
        // Key 100 lies between the 101 and 99 of the two quads that Render draws around her.
        DS_SET(state, 2, ALPHASORTKEY, 100u);
        for (int i = 0; i < count; ++i) {
            man.DrawCharModel(&parts[i], gShaderMan.mTrainer, false, 1.0f, tint);
        }
    }
    man.PopDrawState();
    man.PopView();
    man.PopViewport();
}

// Nothing is drawn until a character has been shown and the shape yields a rectangle. The
// rectangle is allocated on first use and then reused, so later frames just overwrite its values.
void cVex3DCharacterCustomControl::Render(cVexShape* shape, const t4Matrix& matrix, float depth,
                                          tARGB& scale, tARGB& translate) {
    mShape = shape;
    if (mShownRecipe == nullptr || TheGraphicsMan == nullptr ||
        TheGraphicsMan->CurrentDrawState() == nullptr) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    tRect rect{};
    if (!GetShapeRectCoord(shape, matrix, WideScreen(), static_cast<float>(man.GetScreenWidth()),
                           static_cast<float>(man.GetScreenHeight()), rect)) {
        return;
    }
    if (mShapeRect == nullptr) {
        mShapeRect = new (vexhost::HeapFlag(mOverlay)) tRect();
        if (mShapeRect == nullptr) {
            vexhost::OutOfMemory("3D character rectangle", sizeof(tRect));
        }
    }
    *mShapeRect = rect;
    if (!IsTrainerShown()) {
        // The movie's shape masks the dancer through the depth buffer.
        cVexRenderingIntegration::SetupZBuffer(VexMaskRenderOperation{1}, true);
        shape->Draw(matrix, depth, scale, translate);
        cVexRenderingIntegration::FinishZBuffer(VexMaskRenderOperation{1}, true);
        Render3DCharacter();
        for (int i = 0; i < 14; ++i) {
            cVexRenderingIntegration::IncrementDrawOrder();
        }
        // The mask operation of -1 is the counterpart of the 1 above and comes after the dancer,
        // who needs the mask while she is drawn.
        cVexRenderingIntegration::SetupZBuffer(VexMaskRenderOperation{-1}, true);
        cVexRenderingIntegration::FinishZBuffer(VexMaskRenderOperation{-1}, true);
        return;
    }
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 2, LAYER, kTrainerLayer);
    DS_SET(state, 1, ABLEND, 3u);
    // The first quad respects the depth already there, while the shape and the closing quad are
    // drawn with a test that always passes.
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 0);
    DrawFullScreenQuad(101);
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 0);
    shape->Draw(matrix, depth, scale, translate);
    // She is drawn inside this pushed state; Render3DCharacter pushes its own on top, so her blend
    // and sort settings are gone again before the closing quad.
    Render3DCharacter();
    DS_SET(*man.CurrentDrawState(), 1, ABLEND, 3u);
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 0);
    DrawFullScreenQuad(99);
    man.PopDrawState();
}
