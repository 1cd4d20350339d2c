#include "characters/rider/RiderAnimModel.h"

#include <algorithm>
#include <span>

#include "characters/anim/RiderAnim.h"
#include "characters/rider/rider_render.h"
#include "render/mdf_format.h"
#include "world/world_log.h"

namespace {

// Bone names of the layouts, per model part, in eBoneID order.
constexpr const char* kGuyPart0[] = {
    "master",        "guy_spine1",     "guy_spine2",    "guy_spine3",    "guy_r_clav",
    "guy_neck",      "guy_l_clav",     "guy_l_uparm",   "guy_r_clavvol", "guy_r_uparm",
    "guy_l_clavvol", "guy_l_uparmvol", "guy_r_forearm", "guy_l_forearm", "guy_r_uparmvol",
    "guy_l_handvol", "guy_r_handvol",  "guy_r_hand",    "guy_l_hand",    "l_index_0",
    "l_thumb_0",     "r_thumb_0",      "r_ring_0",      "r_index_0",     "l_ring_0",
    "l_ring_1",      "l_index_1",      "r_index_1",     "r_thumb_1",     "l_middle_1",
    "r_ring_1",      "r_middle_1",     "l_thumb_1",     "l_middle_2",    "r_index_2",
    "r_thumb_2",     "l_index_2",      "l_ring_2",      "r_middle_2",    "r_ring_2",
    "l_thumb_2"};
constexpr const char* kGuyPart1[] = {"guy_head",     "thong",        "teeth",       "lips08",
                                     "lips01",       "lips02",       "lips04",      "lips03",
                                     "lips06",       "lips07",       "lips05",      "l_eye_lid",
                                     "l_eye",        "r_eye_lid",    "r_eye",       "r_sourcil_02",
                                     "r_sourcil_01", "l_sourcil_01", "l_sourcil_02"};
constexpr const char* kGuyPart2[] = {"guy_pelvis",  "guy_r_legroot", "guy_l_legroot", "guy_r_thigh",
                                     "guy_l_thigh", "guy_r_calf",    "guy_l_calf"};
constexpr const char* kGuyPart3[] = {"guy_r_ankle", "guy_l_ankle", "guy_r_toe", "guy_l_toe"};

constexpr const char* kGirlPart0[] = {
    "master",         "girl_submaster",  "girl_upperbody",  "s_spine_00",     "girl_pelvis",
    "girl_spine1",    "girl_spine2",     "girl_spine3",     "girl_r_clav",    "girl_neck",
    "girl_l_clav",    "girl_r_uparm",    "girl_l_clavvol",  "girl_l_uparm",   "girl_r_clavvol",
    "girl_r_forearm", "girl_r_uparmvol", "girl_l_uparmvol", "girl_l_forearm", "girl_l_hand",
    "girl_r_hand",    "girl_r_handvol",  "girl_l_handvol",  "l_thumb_0",      "r_ring_0",
    "l_index_0",      "r_index_0",       "r_thumb_0",       "l_ring_0",       "r_middle_1",
    "r_thumb_1",      "r_ring_1",        "l_middle_1",      "l_thumb_1",      "r_index_1",
    "l_index_1",      "l_ring_1",        "r_ring_2",        "l_ring_2",       "r_thumb_2",
    "r_middle_2",     "l_thumb_2",       "l_index_2",       "r_index_2",      "l_middle_2"};
constexpr const char* kGirlPart1[] = {
    "girl_head",     "l_sourcil_01",  "r_sourcil_01",  "l_eye",         "r_eye",
    "r_sourcil_02",  "l_sourcil_02",  "tongue",        "toothb",        "l_eyelid",
    "lips01",        "lips02",        "lips03",        "lips04",        "lips05",
    "lips06",        "lips07",        "lips08",        "lips09",        "lips10",
    "r_eyelid",      "hair_cloud_07", "hair_cloud_06", "hair_cloud_05", "hair_cloud_04",
    "hair_cloud_03", "hair_cloud_01", "pony_tail_01",  "hair_cloud_02", "pony_tail_02"};
constexpr const char* kGirlPart2[] = {"girl_l_legroot", "girl_r_legroot", "girl_l_thigh",
                                      "girl_r_thigh",   "girl_l_calf",    "girl_r_calf"};
constexpr const char* kGirlPart3[] = {"girl_r_ankle", "girl_l_ankle", "girl_r_toe", "girl_l_toe"};
constexpr const char* kMic[] = {"s_mic"};

constexpr const char* kTGirlPart0[] = {
    "master",         "girl_submaster", "girl_upperbody", "girl_pelvis",  "s_spine_00",
    "girl_l_legroot", "girl_spine1",    "girl_r_legroot", "girl_r_thigh", "girl_spine2",
    "girl_l_thigh",   "girl_r_calf",    "girl_spine3",    "girl_l_calf",  "girl_r_clav",
    "girl_neck",      "girl_r_ankle",   "girl_l_ankle",   "girl_l_clav",  "girl_r_toe",
    "girl_r_clavvol", "girl_l_toe",     "girl_l_uparm",   "girl_r_uparm", "girl_head"};
constexpr const char* kTGirlPart1[] = {
    "girl_l_clavvol", "girl_l_uparmvol", "girl_l_forearm", "girl_r_forearm", "girl_r_uparmvol",
    "girl_r_handvol", "girl_l_hand",     "girl_l_handvol", "girl_r_hand",    "l_thumb_0",
    "wiimote",        "r_ring_0",        "l_index_0",      "r_index_0",      "l_ring_0",
    "r_thumb_0",      "r_index_1",       "l_thumb_1",      "l_middle_1",     "r_thumb_1",
    "r_middle_1",     "r_ring_1",        "l_index_1",      "l_ring_1",       "r_middle_2",
    "r_thumb_2",      "l_ring_2",        "r_ring_2",       "l_middle_2",     "r_index_2",
    "l_index_2",      "l_thumb_2",       "pony_tail_01",   "hair_cloud_02",  "pony_tail_02"};

static_assert(std::size(kGuyPart0) == 41 && std::size(kGuyPart1) == 19 &&
              std::size(kGuyPart2) == 7 && std::size(kGuyPart3) == 4);
static_assert(std::size(kGirlPart0) == 45 && std::size(kGirlPart1) == 30 &&
              std::size(kGirlPart2) == 6 && std::size(kGirlPart3) == 4);
static_assert(std::size(kTGirlPart0) == 25 && std::size(kTGirlPart1) == 35);

// A run of consecutive ids looked up in one model part.
struct tLayoutSpan {
    int32_t firstId;
    int32_t part;
    std::span<const char* const> names;
};

constexpr tLayoutSpan kLayoutA[] = {
    {0, 0, kGuyPart0}, {41, 1, kGuyPart1}, {60, 2, kGuyPart2}, {67, 3, kGuyPart3}};
constexpr tLayoutSpan kLayoutB[] = {
    {71, 0, kGirlPart0}, {116, 1, kGirlPart1}, {146, 2, kGirlPart2}, {152, 3, kGirlPart3}};
// The lucian layout keeps the guys' legs in the head part, with a microphone.
constexpr tLayoutSpan kLayoutC[] = {{156, 0, kGuyPart0},
                                    {197, 1, kGuyPart1},
                                    {216, 1, kGuyPart2},
                                    {223, 1, kGuyPart3},
                                    {227, 1, kMic}};
constexpr tLayoutSpan kLayoutD[] = {
    {228, 0, kGuyPart0}, {269, 1, kGuyPart1}, {288, 1, kGuyPart2}, {295, 1, kGuyPart3}};
constexpr tLayoutSpan kLayoutE[] = {{299, 0, kTGirlPart0}, {324, 1, kTGirlPart1}};

enum eLayout { kLayoutIndexA, kLayoutIndexB, kLayoutIndexC, kLayoutIndexD, kLayoutIndexE };

// The layout of each roster character.
constexpr eLayout kCharacterLayout[kCharacterCount] = {
    kLayoutIndexB, kLayoutIndexB, kLayoutIndexB, kLayoutIndexB, kLayoutIndexA, kLayoutIndexA,
    kLayoutIndexE, kLayoutIndexC, kLayoutIndexD, kLayoutIndexB, kLayoutIndexB};

std::span<const tLayoutSpan> LayoutSpans(eLayout layout) {
    switch (layout) {
        case kLayoutIndexA:
            return kLayoutA;
        case kLayoutIndexB:
            return kLayoutB;
        case kLayoutIndexC:
            return kLayoutC;
        case kLayoutIndexD:
            return kLayoutD;
        case kLayoutIndexE:
            return kLayoutE;
    }
    return {};
}

// Landmark ids per layout (A, B, C, D, E); 360 where a layout lacks one.
constexpr int16_t kCommonBones[kCommonBoneCount][5] = {
    {41, 116, 197, 269, 323}, {41, 116, 197, 269, 323}, {5, 80, 161, 233, 314},
    {18, 90, 174, 246, 330},  {17, 91, 173, 245, 332},  {13, 89, 169, 241, 326},
    {12, 86, 168, 240, 327},  {6, 81, 162, 234, 360},   {4, 79, 160, 232, 360},
    {1, 76, 157, 229, 305},   {1, 76, 157, 229, 305},   {2, 77, 158, 230, 308},
    {60, 75, 216, 288, 302},  {1, 72, 157, 229, 300},   {64, 148, 220, 292, 309},
    {63, 149, 219, 291, 307}, {66, 150, 222, 294, 312}, {65, 151, 221, 293, 310},
    {68, 153, 224, 296, 316}, {67, 152, 223, 295, 315}, {70, 155, 226, 298, 320},
    {69, 154, 225, 297, 318}};

bool HasEnabledLevel(const cAnimModel* model, int32_t partId) {
    return model != nullptr && model->isPartEnabled(partId, -1, nullptr);
}

}  // namespace

cRiderAnimModel::cRiderAnimModel() = default;

cRiderAnimModel::~cRiderAnimModel() {
    purge();
}

void cRiderAnimModel::purge() {
    m_lodRecords.reset();
    m_lodRecordCount = 0;
    m_currentLOD = nullptr;
    m_model = nullptr;
}

void cRiderAnimModel::setWiiIPAnimModel(cAnimModel* model, const cRiderAnim* anim) {
    eCharacter character = kCharacterNone;
    if (anim != nullptr && anim->m_rider != nullptr) {
        character = anim->m_rider->animCharacter();
    }
    setWiiIPAnimModel(model, character);
}

void cRiderAnimModel::setWiiIPAnimModel(cAnimModel* model, eCharacter character) {
    if (m_lodRecords != nullptr) {
        purge();
    }
    m_model = model;
    const int32_t n = (HasEnabledLevel(model, 0) ? 1 : 0) + (HasEnabledLevel(model, 1) ? 1 : 0);
    m_lodRecordCount = n;
    if (n == 0) {
        // Neither body part: nothing to name, skin or draw. The character
        // stays unbound and renderClip keeps it invisible.
        m_currentLOD = nullptr;
        m_currentLODSlot = m_desiredLODSlot = 0;
        return;
    }
    m_lodRecords = std::make_unique<tAILODInfo[]>(static_cast<size_t>(n));
    for (int32_t k = 0; k < kLODSlots; ++k) {
        m_lodSlotRecord[k] = std::min(k, n - 1);
    }
    m_currentLOD = &m_lodRecords[0];
    m_currentLODSlot = m_desiredLODSlot = 0;
    m_firstBoneID = 359;
    m_lastBoneID = 0;
    // Without a plain level of the body part every render level is -1
    // (nothing is drawn as a shadow); its alternate level is still noted.
    populateRenderLODs(model, 0, false);
    if (!HasEnabledLevel(model, 0)) {
        return;
    }
    for (int32_t& index : m_currentLOD->boneIndices) {
        index = -1;
    }
    if (character < 0 || character >= kCharacterCount) {
        return;
    }
    for (const tLayoutSpan& span : LayoutSpans(kCharacterLayout[character])) {
        for (size_t j = 0; j < span.names.size(); ++j) {
            const int32_t id = span.firstId + static_cast<int32_t>(j);
            const int index = model->getBoneSkelIndex(span.part, span.names[j]);
            m_currentLOD->boneTable[id] =
                index < 0 || index >= kNoBone ? kNoBone : static_cast<uint8_t>(index);
            m_firstBoneID = std::min(m_firstBoneID, id);
            m_lastBoneID = std::max(m_lastBoneID, id);
        }
    }
}

void cRiderAnimModel::populateRenderLODs(cAnimModel* model, int32_t partId, bool alignToEnd) {
    if (m_currentLOD == nullptr) {
        return;
    }
    tAILODInfo& record = *m_currentLOD;
    record.alternateLevel = -1;
    int32_t list[cAnimModel::kLevels];
    int32_t count = 0;
    for (int32_t level = 0; level < cAnimModel::kLevels; ++level) {
        bool alternate = false;
        if (model == nullptr || !model->isPartEnabled(partId, level, &alternate)) {
            continue;
        }
        if (alternate) {
            record.alternateLevel = level;
        } else {
            list[count++] = level;
        }
    }
    for (int32_t i = 0; i < kRenderLevels; ++i) {
        if (count == 0) {
            record.renderLevels[i] = -1;
        } else if (!alignToEnd) {
            record.renderLevels[i] = list[std::min(i, count - 1)];
        } else {
            // The coarsest levels go to the far end.
            const int32_t j = kRenderLevels - 1 - i;
            record.renderLevels[i] = list[std::max(count - 1 - j, 0)];
        }
    }
}

void cRiderAnimModel::setClothData(const tRiderClothData* data) {
    if (m_currentLOD == nullptr) {
        return;
    }
    tAILODInfo& record = *m_currentLOD;
    record.clothCount = 0;
    record.clothBones.reset();
    int32_t total = 0;
    for (int32_t part : kClothAnimationPartID) {
        if (HasEnabledLevel(m_model, part)) {
            total += m_model->getTotalBones(part);
        }
    }
    if (total == 0) {
        return;
    }
    record.clothBones = std::make_unique<tAIClothBone[]>(static_cast<size_t>(total));
    for (int32_t part : kClothAnimationPartID) {
        if (!HasEnabledLevel(m_model, part)) {
            continue;
        }
        const int32_t* values = nullptr;
        if (data != nullptr && data->entries != nullptr) {
            for (int32_t e = 0; e < data->count; ++e) {
                if (data->entries[e].partId == part) {
                    // An entry too short to hold the limits is treated as
                    // absent rather than read past its end.
                    if (data->entries[e].values != nullptr && data->entries[e].valueCount >= 7) {
                        values = data->entries[e].values;
                    }
                    break;
                }
            }
        }
        const int32_t bones = m_model->getTotalBones(part);
        for (int32_t j = 0; j < bones && record.clothCount < total; ++j) {
            tAIClothBone& bone = record.clothBones[static_cast<size_t>(record.clothCount)];
            bone.skelIndex = m_model->getBoneSkelIndex(part, j);
            bone.parentSkelIndex = m_model->getBoneParentSkelIndex(part, j);
            if (values != nullptr) {
                const float a = static_cast<float>(values[2]);
                const float b = static_cast<float>(values[3]);
                const float c = static_cast<float>(values[4]);
                const float d = static_cast<float>(values[5]);
                const float s = static_cast<float>(values[6]) / 100.0f;
                const float minimum[3] = {0.0f, -a, -c};
                const float maximum[3] = {0.0f, b, d};
                for (int axis = 0; axis < 3; ++axis) {
                    bone.minAngles[axis] = minimum[axis];
                    bone.maxAngles[axis] = maximum[axis];
                    bone.stiffness[axis] = s;
                }
            } else {
                for (int axis = 0; axis < 3; ++axis) {
                    bone.minAngles[axis] = -100.0f;
                    bone.maxAngles[axis] = 100.0f;
                    bone.stiffness[axis] = 0.0f;
                }
            }
            bone.noise[0].reset(0, 2, 1);
            bone.noise[1].reset(0, 2, 1);
            ++record.clothCount;
        }
    }
}

int32_t cRiderAnimModel::boneSkelIndex(eBoneID id) const {
    if (id < 0 || id >= kBoneIDCount || m_currentLOD == nullptr || m_model == nullptr) {
        return -1;
    }
    const uint8_t index = m_currentLOD->boneTable[id];
    if (index == kNoBone || index >= m_model->mSkelMatrices.size()) {
        return -1;
    }
    return index;
}

t4Matrix cRiderAnimModel::getBoneMatrix(eBoneID id) const {
    const int32_t index = boneSkelIndex(id);
    if (index < 0) {
        WorldReport("character bone %d is not in its model; the identity stands in\n",
                    static_cast<int>(id));
        return t4mat::Identity;
    }
    return m_model->mSkelMatrices[static_cast<size_t>(index)];
}

tQuaternion cRiderAnimModel::getBoneQuaternion(eBoneID id) const {
    const int32_t index = boneSkelIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= m_model->mLocalRotations.size()) {
        WorldReport("character bone %d is not in its model; the identity stands in\n",
                    static_cast<int>(id));
        return tquat::Identity;
    }
    return m_model->mLocalRotations[static_cast<size_t>(index)];
}

bool cRiderAnimModel::setBoneQuaternion(eBoneID id, const tQuaternion& rotation) {
    const int32_t index = boneSkelIndex(id);
    if (index < 0 || static_cast<size_t>(index) >= m_model->mLocalRotations.size()) {
        return false;
    }
    m_model->mLocalRotations[static_cast<size_t>(index)] = rotation;
    return true;
}

eBoneID cRiderAnimModel::getModelBoneIDFromName(CommonBoneName name, eCharacter character) {
    if (name < 0 || name >= kCommonBoneCount || character < 0 || character >= kCharacterCount) {
        return kBoneIDNone;
    }
    return static_cast<eBoneID>(kCommonBones[name][kCharacterLayout[character]]);
}

int32_t cRiderAnimModel::buildList(int32_t level, const cRiderFacialState& face,
                                   tAnimModelRenderPart* out) {
    if (m_model == nullptr || m_currentLOD == nullptr) {
        return 0;
    }
    float offsets[8];
    face.GenerateUVOffsets(offsets);
    // The eye parts (kind 1) read the eye state with its first two values
    // exchanged; the kind-2 parts read it as it is.
    const int32_t e = face.m_eyeState;
    const int32_t swapped = e == 1 ? 2 : (e == 2 ? 1 : e);
    return m_model->buildRenderPartList(level, out, kMaxParts, offsets, swapped, e);
}

int32_t cRiderAnimModel::skin(int32_t level, const cRiderFacialState& face) {
    m_normalCount = buildList(level, face, m_normalParts);
    return m_normalCount;
}

void cRiderAnimModel::skinReflection(int32_t level, const cRiderFacialState& face) {
    if (m_model == nullptr || m_currentLOD == nullptr) {
        m_reflectionCount = 0;
        return;
    }
    m_model->mirrorSkelMatrices();
    m_reflectionCount = buildList(level, face, m_reflectionParts);
    m_model->mirrorSkelMatrices();
}

int32_t cRiderAnimModel::skinShadow(int32_t level) {
    if (m_model == nullptr || m_currentLOD == nullptr) {
        m_shadowCount = 0;
        return 0;
    }
    m_shadowCount = m_model->buildRenderPartList(level, m_shadowParts, kMaxParts, nullptr, 0, 0);
    return m_shadowCount;
}

void cRiderAnimModel::renderNormal(int32_t shader) const {
    iRiderRenderer& renderer = RiderRenderer();
    for (int32_t k = 0; k < m_normalCount; ++k) {
        renderer.DrawCharModel(m_normalParts[k], shader, 1.0f - m_fade, m_tint);
    }
}

void cRiderAnimModel::renderReflection(int32_t shader) const {
    iRiderRenderer& renderer = RiderRenderer();
    for (int32_t k = 0; k < m_reflectionCount; ++k) {
        renderer.DrawCharModel(m_reflectionParts[k], shader, 1.0f,
                               t4Vector(1.0f, 1.0f, 1.0f, 1.0f));
    }
}

void cRiderAnimModel::renderShadow(float strength) const {
    if (m_currentLOD == nullptr || m_currentLOD->renderLevels[1] < 0) {
        return;
    }
    iRiderRenderer& renderer = RiderRenderer();
    for (int32_t k = 0; k < m_shadowCount; ++k) {
        renderer.DrawCharShadowModel(m_shadowParts[k], strength);
    }
}

cRiderAnimModel::tAILODInfo* cRiderAnimModel::lodRecord(int32_t slot) const {
    if (m_lodRecords == nullptr || slot < 0 || slot >= kLODSlots) {
        return nullptr;
    }
    return &m_lodRecords[static_cast<size_t>(m_lodSlotRecord[slot])];
}

void cRiderAnimModel::selectCurrentLODRecord() {
    const int32_t slot = std::clamp(m_currentLODSlot, 0, kLODSlots - 1);
    if (m_lodRecords != nullptr) {
        m_currentLOD = lodRecord(slot);
    }
}

uint64_t cRiderAnimModel::currentBoneMask() const {
    if (m_currentLOD == nullptr) {
        return ~uint64_t{0};
    }
    return (uint64_t{static_cast<uint32_t>(m_currentLOD->boneIndices[2])} << 32) |
           static_cast<uint32_t>(m_currentLOD->boneIndices[3]);
}

void cRiderFacialState::GenerateUVOffsets(float* out) const {
    out[0] = out[1] = 0.0f;
    out[2] = out[4] = static_cast<float>(m_cellX) / 5.0f;
    out[3] = out[5] = static_cast<float>(m_cellY) / 5.0f;
    out[6] = static_cast<float>(m_cell % 5) / 5.0f;
    out[7] = 0.25f * static_cast<float>(m_cell / 5);
}
