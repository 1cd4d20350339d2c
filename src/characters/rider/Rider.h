#pragma once

// One character on the stage: a local or CPU dancer or a non-playing extra.
// It ties its brain, handler and controls, its layered animation controller
// and its skinned model together with its world pose, bound box, spine and
// head aim and facial texture state; the population runs its six update
// passes, and decides and draws its visibility each frame.

#include <cstdint>

#include "characters/anim/RiderAnim.h"
#include "characters/rider/Peep.h"
#include "characters/rider/RiderFacialState.h"
#include "characters/rider/rider_services.h"
#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"

class cAnimSequence;
class cCharacterHandler;
class cFocusBox;
class cOverlapList;
struct tCharacterSpaceRecord;
class cRiderAnimModel;
class cStage;
class cComboChargeFX;
class cComboStrikeFX;
class cCharacterGlitter;
class cExplosionFX;
class cOnFireFX;
class cLuminaroFX;
class cHaloFX;
struct tRiderInitializer;
namespace nash {
struct Node;
}

// The view information of a character a game view follows.
class cRiderViewInfo {
public:
    void reset() { m_visualTargetPos = t4Vector(0.0f, 0.0f, 0.0f, 1.0f); }
    void updateVisualTargetPos(class cRider*) {}

    int32_t m_unused = 0;
    int32_t m_viewIndex = -1;
    t4Vector m_visualTargetPos = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
};

// Two words the game flow stores for the character (zero so far).
struct cRiderRules {
    int32_t m_words[2] = {};
};

class cRider final : public Population::cPeep, public iRiderAnimOwner {
public:
    using FacialState = cRiderFacialState;

    static constexpr int32_t kSpineOverrides = 309;
    static constexpr int32_t kNameLength = 32;
    // The message the local human's climax trigger posts.
    static constexpr int32_t kTriggerComboStrike = 24;
    static constexpr int32_t kTriggerExpressionClimax = 25;

    cRider();
    // Releases only the member part; the handler releases the rest.
    ~cRider() override;
    cRider(const cRider&) = delete;
    cRider& operator=(const cRider&) = delete;

    // cPeep
    const t4Vector& getPosition() const override { return m_position; }
    cBaseBrain* getBrain() const override { return m_brain; }
    int32_t getViewIndex() const override;
    int32_t getPeepIndex() const override { return m_peepIndex; }

    // iRiderAnimOwner
    eCharacter animCharacter() const override { return m_character; }
    void checkForAnimEvents(cAnimSequence* seq) override;

    void setViewIndex(int32_t view);
    cRiderControl* getCurrentControl() const;
    // kControlVoid without a control.
    eControlState getControlState() const;
    void setControlState(eControlState state);
    void resetControlStates();

    bool isLocal() const;
    bool isLocalHuman() const;
    bool isHuman() const;
    bool isNPC() const;
    bool isGuy() const;

    void setDesAILOD(int32_t slot);
    void setRiderRules(const cRiderRules& rules) { m_rules = rules; }
    t4Vector getStreamPosition() const;
    t4Vector getHeightOffset() const;
    void initAttributes(const tRiderInitializer* init);
    void teleportRider(const t4Vector& position, const t4Vector& direction, const t4Vector& up,
                       const t4Vector& velocity, eResetType type, bool flag);
    void purgeHull(unsigned int hull);
    void updateFocus();
    void updateOverlapList();
    // The character behind an entry of an overlap list's typed records, or
    // null when the entry is not a character.
    static cRider* characterOf(const nash::Node* entry);
    void resetDanceState();
    void setupSpineOverride();

    void rotateOrientation(const t4Vector& axis, float angle);
    void updateOrientationImplicit();
    // About `centre`, or the position when null.
    void updateBoundBox(const t4Vector* centre);
    void updateAnimation(float dt);
    void updateSpine();
    void updateSkeleton();

    // The six update passes, in this order, each over every character
    // before the next.
    void updateSplit2();
    void updateSplit5();
    void updateSplit6();
    void updateSplit7();
    void updateSplit8();
    void updateSplit9();

    // Visibility, level of detail and skinning, before the queue is drawn.
    void renderClip();
    void renderBody();

    int32_t m_level = 0;
    cStage* m_stage = nullptr;
    t4Vector m_resetPosition = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    t4Matrix m_transform = t4mat::Identity;
    t4Vector m_position = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    tQuaternion m_orientation = tQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    t4Vector m_motion = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    tBoundBox m_bound;
    t4Matrix m_renderTransform = t4mat::Identity;
    cBaseBrain* m_brain = nullptr;
    cCharacterHandler* m_handler = nullptr;
    cRiderAnim* m_anim = nullptr;
    cFocusBox* m_focusBox = nullptr;
    cOverlapList* m_overlapList = nullptr;
    // Its own entry in the game's hash, found by the others' overlap lists.
    tCharacterSpaceRecord* m_spaceRecord = nullptr;
    int32_t m_peepIndex = -1;
    int32_t m_modelSlot = -1;
    cRiderViewInfo* m_viewInfo = nullptr;
    int16_t m_spineOverride[kSpineOverrides] = {};
    float m_spineWeight[4] = {};
    bool m_spineEnabled = false;
    bool m_spineForce = false;
    int16_t m_spineForceBits = 0;
    float m_spineAngle[4] = {};
    float m_lookInput[2] = {};
    FacialState m_facialState;
    cRiderAnimModel* m_model = nullptr;
    char16_t m_name[kNameLength] = {};
    eCharacter m_character = kCharacterNone;
    t4Vector m_offset = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t m_lod = 0;
    bool m_visible = false;
    bool m_hidden = false;
    cRiderRules m_rules;
    cComboChargeFX* m_comboChargeFX = nullptr;
    cComboStrikeFX* m_comboStrikeFX = nullptr;
    cCharacterGlitter* m_glitterFX = nullptr;
    cExplosionFX* m_explosionFX = nullptr;
    cOnFireFX* m_onFireFX = nullptr;
    cLuminaroFX* m_luminaroFX = nullptr;
    cHaloFX* m_haloFX = nullptr;
    bool m_shadowEnabled = true;
    int32_t m_playerNumber = -1;

    // Written by the game flow for the dance, the HUD and the effects.
    int32_t m_skillLevel = 0;
    t4Vector m_inStepPosition = t4Vector(0.0f, 0.0f, 0.0f, 1.0f);
    t4Matrix m_prevTransform = t4mat::Identity;
    int32_t m_customCharacterSlot = -1;
    int32_t m_populationIndex = -1;
    bool m_inPopulation = false;
    int32_t m_avatarNumber = -1;
    int32_t m_profileIndex = -1;
};
