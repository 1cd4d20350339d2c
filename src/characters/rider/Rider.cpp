#include "characters/rider/Rider.h"

#include <algorithm>
#include <cmath>

#include "characters/anim/AIAnimEventMap.h"
#include "characters/anim/AnimSequence.h"
#include "characters/rider/CharacterHandler.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/RiderFX.h"
#include "characters/rider/rider_render.h"
#include "core/math/CameraMath.h"
#include "core/math/SinCos.h"
#include "core/math/skeleton_math.h"
#include "core/message/MsgBus.h"
#include "effects/cRenderStateMan.h"
#include "gamedata/backend/CommonBE.h"
#include "world/cFocusMan.h"
#include "world/cObjectInterface.h"
#include "world/cOverlapList.h"
#include "world/character_space_record.h"

namespace {

constexpr float kOccluderRadius = 250.0f;
// The overlap list keeps no records of this node type.
constexpr uint32_t kOverlapPurgedType = 5;

bool TriggerFired(const cAnimSequence* seq, int trigger) {
    const uint64_t bit = uint64_t{1} << trigger;
    return (seq->m_firedMask & bit) != 0 && (seq->m_newMask & bit) != 0;
}

// Whether a sphere of the occluder radius about `position` hides behind
// an active curtain.
bool Occluded(const t4Vector& position) {
    const iActiveCurtains* curtains = ObjectServices().m_curtains;
    if (curtains == nullptr) {
        return false;
    }
    const t4Vector p(position.x, position.y, position.z, 1.0f);
    const uint32_t mask = curtains->activeMask();
    const int32_t count = std::min(curtains->curtainCount(), 32);
    for (int32_t i = 0; i < count; ++i) {
        if ((mask & (1u << i)) == 0) {
            continue;
        }
        const tVisCurtain& curtain = curtains->curtain(i);
        if (!(p * curtain.m_front > kOccluderRadius)) {
            continue;
        }
        bool inside = true;
        for (const t4Vector& side : curtain.m_sides) {
            if (!(p * side > kOccluderRadius)) {
                inside = false;
                break;
            }
        }
        if (inside) {
            return true;
        }
    }
    return false;
}

}  // namespace

cRider::cRider() {
    m_bound.min = m_position;
    m_bound.max = m_position;
    resetDanceState();
}

cRider::~cRider() = default;

int32_t cRider::getViewIndex() const {
    return m_viewInfo != nullptr ? m_viewInfo->m_viewIndex : -1;
}

void cRider::setViewIndex(int32_t view) {
    if (view < 0) {
        delete m_viewInfo;
        m_viewInfo = nullptr;
        return;
    }
    if (m_viewInfo == nullptr) {
        m_viewInfo = new cRiderViewInfo;
    }
    m_viewInfo->m_viewIndex = view;
    m_viewInfo->reset();
}

cRiderControl* cRider::getCurrentControl() const {
    return m_handler != nullptr ? m_handler->currentControl() : nullptr;
}

eControlState cRider::getControlState() const {
    const cRiderControl* control = getCurrentControl();
    return control != nullptr ? control->m_state : kControlVoid;
}

void cRider::setControlState(eControlState state) {
    if (m_handler != nullptr) {
        m_handler->setControlState(state);
    }
}

void cRider::resetControlStates() {
    if (getControlState() != kControlReset) {
        setControlState(kControlReset);
    }
}

bool cRider::isLocal() const {
    if (m_brain == nullptr) {
        return false;
    }
    return m_brain->getType() != kBrainLocalDancer || m_brain->isLocal();
}

bool cRider::isLocalHuman() const {
    return m_brain != nullptr && m_brain->getType() == kBrainLocalDancer && m_brain->isLocal();
}

bool cRider::isHuman() const {
    return m_brain != nullptr &&
           (m_brain->getType() == kBrainLocalDancer || m_brain->getType() == kBrainSinger);
}

bool cRider::isNPC() const {
    return m_brain != nullptr && m_brain->getType() == kBrainNPC;
}

bool cRider::isGuy() const {
    const int32_t filter = cRiderAnim::getGenericAnimFilter(m_character);
    return filter > 0 && (filter & 0x2a8) != 0;
}

void cRider::setDesAILOD(int32_t slot) {
    if (m_model != nullptr) {
        m_model->m_desiredLODSlot = slot;
    }
}

t4Vector cRider::getStreamPosition() const {
    if (getControlState() == kControlReset && m_handler != nullptr &&
        m_handler->resetControl() != nullptr) {
        return m_handler->resetControl()->getStreamPosition();
    }
    return m_position;
}

t4Vector cRider::getHeightOffset() const {
    if (m_character >= 0 && m_character < kCharacterCount) {
        return t4Vector(0.0f, 0.0f, 70.0f, 0.0f);
    }
    return t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
}

void cRider::initAttributes(const tRiderInitializer* init) {
    if (init == nullptr) {
        return;
    }
    // The initializer's name is a fixed field: copied up to its own size and
    // always terminated.
    int32_t k = 0;
    for (; k < kNameLength - 1 && init->name[k] != 0; ++k) {
        m_name[k] = init->name[k];
    }
    m_name[k] = 0;
}

void cRider::teleportRider(const t4Vector& position, const t4Vector& direction, const t4Vector& up,
                           const t4Vector& velocity, eResetType type, bool flag) {
    if (m_handler != nullptr) {
        m_handler->setResetParams(position, direction, up, velocity, type, flag);
    }
    m_position = position;
    m_resetPosition = position;
    if (isNPC()) {
        if (getControlState() != kControlReset) {
            setControlState(kControlReset);
        }
        if (cRiderControl* control = getCurrentControl()) {
            control->update();
        }
    }
}

void cRider::purgeHull(unsigned int hull) {
    if (m_overlapList != nullptr) {
        m_overlapList->purgehull(hull);
    }
}

void cRider::updateFocus() {
    if (m_focusBox != nullptr) {
        m_focusBox->setPosition(m_position);
    }
}

void cRider::updateOverlapList() {
    if (m_overlapList != nullptr && m_overlapList->m_nash != nullptr) {
        m_overlapList->geteverything(m_bound);
        m_overlapList->purgetype(static_cast<eSpaceNodeType>(kOverlapPurgedType));
        // The character's own entry is no neighbour of its own.
        if (m_spaceRecord != nullptr && m_overlapList->m_numTyped > 0) {
            int32_t kept = 0;
            for (int32_t i = 0; i < m_overlapList->m_numTyped; ++i) {
                if (m_overlapList->m_typed[i] != &m_spaceRecord->m_node) {
                    m_overlapList->m_typed[kept++] = m_overlapList->m_typed[i];
                }
            }
            m_overlapList->m_numTyped = kept;
        }
    }
}

cRider* cRider::characterOf(const nash::Node* entry) {
    const tCharacterSpaceRecord* record = CharacterRecordOf(entry);
    return record != nullptr ? static_cast<cRider*>(record->m_owner) : nullptr;
}

void cRider::resetDanceState() {
    m_spineForce = false;
    m_spineForceBits = 0;
    for (int k = 0; k < 4; ++k) {
        m_spineWeight[k] = 0.0f;
        m_spineAngle[k] = 0.0f;
    }
    m_lookInput[0] = m_lookInput[1] = 0.0f;
}

void cRider::setupSpineOverride() {
    for (int32_t a = 0; a < kSpineOverrides; ++a) {
        const tAnimPlayAttr* attrs = cAIAnimEventMap::getAnimPlayAttr(static_cast<tAIAnimID>(a));
        const int32_t category = attrs != nullptr ? attrs->category : 0;
        m_spineOverride[a] = category == 12 ? 15 : (category == 5 ? 12 : 0);
    }
}

void cRider::rotateOrientation(const t4Vector& axis, float angle) {
    const float h = static_cast<float>(
        std::fmod(0.5 * static_cast<double>(angle), 2.0 * 3.14159265358979323846));
    float s = 0.0f;
    float c = 1.0f;
    vkSinCos(h, s, c);
    const tQuaternion r(s * axis.x, s * axis.y, s * axis.z, c);
    m_orientation = r * m_orientation;
    updateOrientationImplicit();
}

void cRider::updateOrientationImplicit() {
    tquat& q = m_orientation;
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (n > 0.01f) {
        // An exact division: the console's reciprocal estimate would let the
        // length drift a little every frame.
        q.x /= n;
        q.y /= n;
        q.z /= n;
        q.w /= n;
    } else {
        q = tquat::Identity;
    }
    m_transform = skeleton::PoseMatrix(q, m_position);
}

void cRider::updateBoundBox(const t4Vector* centre) {
    const t4Vector c = centre != nullptr ? *centre : m_position;
    m_bound.min = c;
    m_bound.max = c;
    const t4Vector row0(m_transform.m[0][0], m_transform.m[0][1], m_transform.m[0][2], 0.0f);
    const t4Vector row1(m_transform.m[1][0], m_transform.m[1][1], m_transform.m[1][2], 0.0f);
    const t4Vector row2(m_transform.m[2][0], m_transform.m[2][1], m_transform.m[2][2], 0.0f);
    for (float sx : {100.0f, -100.0f}) {
        for (float sy : {150.0f, -150.0f}) {
            for (float sz : {250.0f, -50.0f}) {
                const t4Vector p = c + row0 * sx + row1 * sy + row2 * sz;
                m_bound.min.x = std::min(m_bound.min.x, p.x);
                m_bound.min.y = std::min(m_bound.min.y, p.y);
                m_bound.min.z = std::min(m_bound.min.z, p.z);
                m_bound.max.x = std::max(m_bound.max.x, p.x);
                m_bound.max.y = std::max(m_bound.max.y, p.y);
                m_bound.max.z = std::max(m_bound.max.z, p.z);
            }
        }
    }
    if (m_spaceRecord != nullptr) {
        MoveCharacterRecord(*m_spaceRecord, m_bound);
    }
}

void cRider::updateAnimation(float dt) {
    if (m_anim == nullptr) {
        return;
    }
    m_anim->updateAnimation(dt);
    m_anim->setupAnimation(m_model != nullptr ? m_model->m_model : nullptr, m_character,
                           ~uint64_t{0});
    m_anim->expireAnimation();
}

void cRider::updateSpine() {
    if (m_anim == nullptr) {
        return;
    }
    const tAIAnimID a = m_anim->getCurrentAnimID(3);
    if (a == kAIAnimNone) {
        return;
    }
    int32_t bits = m_spineForceBits;
    if (!m_spineForce) {
        bits = a >= 0 && a < kSpineOverrides ? m_spineOverride[a] : 0;
    }
    for (int k = 0; k < 4; ++k) {
        if ((bits & (1 << k)) != 0) {
            m_spineWeight[k] += 0.06f * (1.0f - m_spineWeight[k]);
        } else {
            m_spineWeight[k] -= 0.12f * m_spineWeight[k];
        }
    }
    float t[4];
    t[0] = m_lookInput[0];
    if ((bits & 3) != 0) {
        t[0] = std::clamp(t[0], -0.6f, 0.6f);
    }
    t[1] = std::min(m_lookInput[1], 0.3f);
    t[2] = m_lookInput[0];
    t[3] = std::min(m_lookInput[1], 0.07f);
    for (int k = 0; k < 4; ++k) {
        m_spineAngle[k] += std::clamp(0.13f * (t[k] - m_spineAngle[k]), -0.1f, 0.1f);
    }
    tQuaternion q1;
    tQuaternion q2;
    cCameraMath::calcQuatFromYawPitchRoll(&q1, -1.4f * m_spineAngle[1], 0.0f,
                                          2.4f * m_spineAngle[0]);
    cCameraMath::calcQuatFromYawPitchRoll(&q2, -1.2f * m_spineAngle[3], 0.0f,
                                          2.0f * m_spineAngle[2]);
    if (m_model == nullptr) {
        return;
    }
    struct tAim {
        CommonBoneName landmark;
        const tQuaternion* aim;
        float share;
    };
    const tAim aims[4] = {{kCommonBoneSpine1, &q2, 0.25f},
                          {kCommonBoneSpine2, &q2, 0.35f},
                          {kCommonBoneNeck, &q1, 0.18f},
                          {kCommonBoneHead, &q1, 0.5f}};
    for (int k = 0; k < 4; ++k) {
        const eBoneID id = cRiderAnimModel::getModelBoneIDFromName(aims[k].landmark, m_character);
        if (m_model->boneSkelIndex(id) < 0) {
            continue;  // a landmark the model lacks keeps its pose
        }
        const tQuaternion b = m_model->getBoneQuaternion(id);
        const tQuaternion target = b.slerp(aims[k].share, b * *aims[k].aim);
        m_model->setBoneQuaternion(id, b.slerp(m_spineWeight[k], target));
    }
}

void cRider::updateSkeleton() {
    if (m_model != nullptr && m_model->m_model != nullptr) {
        const tPose root(m_position, m_orientation);
        const tPose roots[4] = {root, root, root, root};
        m_model->m_model->transform(roots, 4, m_model->currentBoneMask());
    }
    m_renderTransform = skeleton::PoseMatrix(m_orientation, m_position);
}

void cRider::updateSplit2() {
    m_offset = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
    if (m_brain != nullptr) {
        m_brain->updateState();
        m_brain->generateDanceInput();
    }
    if (m_handler != nullptr) {
        m_handler->updateControl();
    }
}

void cRider::updateSplit5() {
    if (m_handler != nullptr) {
        m_handler->stepMotion();
    }
}

void cRider::updateSplit6() {
    updateAnimation(1.0f);
}

void cRider::updateSplit7() {
    if (m_spineEnabled) {
        updateSpine();
    }
    updateSkeleton();
}

void cRider::updateSplit8() {
    if (m_handler != nullptr) {
        m_handler->resolveMotion();
    }
    if (m_offset != t4Vector(0.0f, 0.0f, 0.0f, 0.0f) && m_model != nullptr &&
        m_model->m_model != nullptr) {
        m_model->m_model->applyOffset(m_offset);
    }
}

void cRider::updateSplit9() {
    if (m_model != nullptr && m_model->m_model != nullptr) {
        m_model->m_model->buildSkelMatrices();
    }
}

void cRider::renderClip() {
    bool visible = true;
    if (cCommonBE::Data.gameType != kGameTypeCutScene) {
        visible = RiderRenderer().ClipBoundBox(m_bound.min, m_bound.max) != 1;
        if (visible && Occluded(m_position)) {
            visible = false;
        }
    }
    if (m_hidden) {
        visible = false;
    }
    // A model that never bound has nothing to skin or draw.
    if (m_model == nullptr || !m_model->isBound()) {
        visible = false;
    }
    m_visible = visible;
    if (visible) {
        m_lod = m_model->m_currentLOD->renderLevels[0];
        m_model->skin(m_lod, m_facialState);
    }
}

void cRider::renderBody() {
    if (!m_visible || m_model == nullptr || !m_model->isBound()) {
        return;
    }
    // The painted light where the character stands, taken at once.
    const auto query = static_cast<eRenderStateQueryId>(getPeepIndex());
    cRenderStateMan::update(query, m_position.x, m_position.y, kWPFreshDistance);
    const float c = cRenderStateMan::CelShadingContribution(query);
    const float b = cRenderStateMan::IrradianceB(query);
    const float g = cRenderStateMan::IrradianceG(query);
    const float r = cRenderStateMan::IrradianceR(query);
    m_model->m_tint = t4Vector(r, g, b, c);

    iRiderRenderer& renderer = RiderRenderer();
    tRiderDrawState body;
    body.layer = 6;
    body.culling = true;
    body.alphaSort = 1;
    body.alphaSortKey = 0;
    const bool trainer = m_character == kCharacterTGirl;
    body.alphaBlend = trainer ? -1 : 5;
    renderer.PushDrawState(body);
    m_model->renderNormal(renderer.ShaderIndex(trainer ? kRiderShaderTrainer : kRiderShaderPlayer));
    renderer.PopDrawState();

    if (m_model->m_flags[2] == 0 || renderer.CharacterReflectionsDisabled()) {
        return;
    }
    float tint[3];
    renderer.ReflectionTint(tint);
    if (tint[0] <= 0.0f && tint[1] <= 0.0f && tint[2] <= 0.0f) {
        return;
    }
    m_model->skinReflection(m_lod, m_facialState);
    tRiderDrawState mirror;
    mirror.layer = 3;
    mirror.culling = false;
    mirror.alphaSort = 1;
    mirror.alphaSortKey = 0;
    renderer.PushDrawState(mirror);
    m_model->renderReflection(renderer.ShaderIndex(kRiderShaderReflection));
    renderer.PopDrawState();
}

void cRider::checkForAnimEvents(cAnimSequence* seq) {
    if (seq == nullptr || !isLocalHuman()) {
        return;
    }
    if (TriggerFired(seq, kTriggerComboStrike) && m_comboStrikeFX != nullptr) {
        m_comboStrikeFX->onComboStrike();
    }
    if (TriggerFired(seq, kTriggerExpressionClimax) && cMsgBus::ms_instance != nullptr) {
        ExpressionClimaxMsg msg;
        msg.mDancer = getPeepIndex();
        cMsgBus::ms_instance->WriteMsg(msg);
    }
}
