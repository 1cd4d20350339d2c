#pragma once

// An on-stage character's view of its skinned model: stable numbers for the
// bones of the roster's five skeleton layouts (eBoneID), a short list of body
// landmarks every character has (CommonBoneName), the level-of-detail
// records with the named-bone table, the cloth bones and the render levels,
// and the three lists through which the character is drawn normally, as a
// floor reflection and as a shadow.

#include <cstdint>
#include <memory>

#include "characters/model/AnimModel.h"
#include "characters/rider/PerlinNoiseOscillator.h"
#include "characters/rider/RiderFacialState.h"
#include "core/math/Matrix4.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector4.h"
#include "gamedata/characters/CharacterTypes.h"
#include "world/cAIFwdDiffCache.h"

class cRiderAnim;

// One number per bone name of each layout: A 0-70 (characters 4, 5), B
// 71-155 (0-3, 9, 10), C 156-227 (7), D 228-298 (8), E 299-358 (6). No
// layout binds 359; 360 is "no bone".
enum eBoneID : int32_t {
    kBoneIDFirstLayoutA = 0,
    kBoneIDFirstLayoutB = 71,
    kBoneIDFirstLayoutC = 156,
    kBoneIDFirstLayoutD = 228,
    kBoneIDFirstLayoutE = 299,
    kBoneIDCount = 360,
    kBoneIDNone = 360,
};

// Body landmarks, answered per layout by getModelBoneIDFromName.
enum CommonBoneName : int32_t {
    kCommonBoneHead = 0,
    kCommonBoneHeadAim = 1,
    kCommonBoneNeck = 2,
    kCommonBoneLeftHand = 3,
    kCommonBoneRightHand = 4,
    kCommonBoneLeftForearm = 5,
    kCommonBoneRightForearm = 6,
    kCommonBoneLeftClavicle = 7,
    kCommonBoneRightClavicle = 8,
    kCommonBoneSpine = 9,
    kCommonBoneSpine1 = 10,
    kCommonBoneSpine2 = 11,
    kCommonBonePelvis = 12,
    kCommonBoneRoot = 13,
    kCommonBoneLeftThigh = 14,
    kCommonBoneRightThigh = 15,
    kCommonBoneLeftCalf = 16,
    kCommonBoneRightCalf = 17,
    kCommonBoneLeftAnkle = 18,
    kCommonBoneRightAnkle = 19,
    kCommonBoneLeftToe = 20,
    kCommonBoneRightToe = 21,
    kCommonBoneCount = 22,
};

// The cloth part ids of a model.
inline constexpr int32_t kClothAnimationPartID[10] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36};

// A slot's cloth entries as the model streaming hands them out: per cloth
// part its values (value 2 to value 6 are the limits and the stiffness).
struct tRiderClothEntry {
    int32_t partId = 0;
    const int32_t* values = nullptr;
    int32_t valueCount = 0;
};
struct tRiderClothData {
    int32_t count = 0;
    const tRiderClothEntry* entries = nullptr;
};

struct tAIClothBone {
    int32_t skelIndex = -1;
    int32_t parentSkelIndex = -1;
    float minAngles[3] = {};
    float maxAngles[3] = {};
    float stiffness[3] = {};
    cPerlinNoiseOscillator noise[2];
};

class cRiderAnimModel {
public:
    static constexpr int32_t kLODSlots = 3;
    static constexpr int32_t kRenderLevels = 6;
    static constexpr int32_t kMaxParts = cAnimModel::kMaxRenderParts;
    static constexpr uint8_t kNoBone = 255;

    struct tAILODInfo {
        uint8_t boneTable[kBoneIDCount] = {};
        std::unique_ptr<tAIClothBone[]> clothBones;
        int32_t clothCount = 0;
        int32_t boneIndices[4] = {};
        cRiderSphereTree sphereTree;
        int32_t renderLevels[kRenderLevels] = {};
        int32_t alternateLevel = 0;
    };

    cRiderAnimModel();
    ~cRiderAnimModel();
    cRiderAnimModel(const cRiderAnimModel&) = delete;
    cRiderAnimModel& operator=(const cRiderAnimModel&) = delete;

    void purge();
    // The character is the one owning `anim` (kCharacterNone when there is
    // none: nothing is named).
    void setWiiIPAnimModel(cAnimModel* model, const cRiderAnim* anim);
    void setWiiIPAnimModel(cAnimModel* model, eCharacter character);
    void setClothData(const tRiderClothData* data);

    // The skeleton matrix and local rotation of a bone; the identity for an
    // id outside 0-359, a bone the model lacks or an unbound model.
    t4Matrix getBoneMatrix(eBoneID id) const;
    t4Matrix getBoneMatrixScaled(eBoneID id) const { return getBoneMatrix(id); }
    tQuaternion getBoneQuaternion(eBoneID id) const;
    // Writes the local rotation of a bone; false (nothing written) where
    // getBoneQuaternion answers the identity.
    bool setBoneQuaternion(eBoneID id, const tQuaternion& rotation);
    // The skeleton index of a bone, -1 when there is none.
    int32_t boneSkelIndex(eBoneID id) const;

    static eBoneID getModelBoneIDFromName(CommonBoneName name, eCharacter character);

    // The mouth bones the facial animation moves, by skeleton index:
    // characters 0-3 (the girls' skeleton) the tongue, the teeth and the ten
    // lips bones at 52, 53 and 55-64 (54 is an eyelid); characters 4 and 5
    // (the guys' skeleton) 42-51; nobody else.
    static constexpr bool isBonePartOfFacialAnimation(eCharacter character, int skelIndex) {
        if (character >= kCharacterKit && character <= kCharacterOren) {
            return skelIndex == 52 || skelIndex == 53 || (skelIndex >= 55 && skelIndex <= 64);
        }
        if (character == kCharacterCody || character == kCharacterTavi) {
            return skelIndex >= 42 && skelIndex <= 51;
        }
        return false;
    }

    void populateRenderLODs(cAnimModel* model, int32_t partId, bool alignToEnd);

    int32_t skin(int32_t level, const cRiderFacialState& face);
    void skinReflection(int32_t level, const cRiderFacialState& face);
    int32_t skinShadow(int32_t level);

    // `shader` is the shader table index the parts are drawn with.
    void renderNormal(int32_t shader) const;
    void renderReflection(int32_t shader) const;
    void renderShadow(float strength) const;

    // The record of an LOD slot (0-2), null before binding or for a model
    // with neither body part.
    tAILODInfo* lodRecord(int32_t slot) const;
    // Selects the record of the current LOD slot (clamped to 0-2).
    void selectCurrentLODRecord();
    // The 64-bit bone mask kept in the current record's last two bone-index
    // words (all bones before binding).
    uint64_t currentBoneMask() const;
    bool isBound() const { return m_currentLOD != nullptr; }

    int32_t m_firstBoneID = -1;
    int32_t m_lastBoneID = -1;
    // 0 unused, 1 glitter, 2 floor reflection: the dancer handler sets the
    // last two after binding.
    uint8_t m_flags[3] = {};
    float m_fade = 0.0f;
    t4Vector m_tint = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    int32_t m_lodSlotRecord[kLODSlots] = {};
    int32_t m_currentLODSlot = 3;
    int32_t m_desiredLODSlot = 3;
    std::unique_ptr<tAILODInfo[]> m_lodRecords;
    int32_t m_lodRecordCount = 0;
    tAILODInfo* m_currentLOD = nullptr;
    cAnimModel* m_model = nullptr;
    int32_t m_normalCount = 0;
    int32_t m_reflectionCount = 0;
    int32_t m_shadowCount = 0;
    tAnimModelRenderPart m_normalParts[kMaxParts] = {};
    tAnimModelRenderPart m_reflectionParts[kMaxParts] = {};
    tAnimModelRenderPart m_shadowParts[kMaxParts] = {};

private:
    int32_t buildList(int32_t level, const cRiderFacialState& face, tAnimModelRenderPart* out);
};
