/*
 * Turns a model's animation into one world matrix and one velocity per part. The constructor sizes
 * the per-part arrays and binds each animated part to a frame; cacheFrame then evaluates the
 * frames at m_cachedFrame, and makeAnimMats combines them with the root transform. Bit 0 of
 * m_flags marks the matrices stale and m_velocityStale the velocities, so matrices should be read
 * through getAnimMats or getAnimMat, which rebuild them when needed.
 */
#include "world/cAnimNode.h"

#include "world/fsincos.h"
#include "world/tIntersectInfo.h"
#include "world/world_records.h"

namespace {

constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;

// A direction (w 0) as a row vector times the matrix's rotation rows.
t4Vector RowTimes(const t4Vector& v, const t4Matrix& m) {
    t4Vector out(0.0f, 0.0f, 0.0f, 0.0f);
    out.x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0];
    out.y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1];
    out.z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2];
    return out;
}

// The record's own pointer comes first, then a lookup by id. Null is a valid answer: the node then
// has no parts and its loops over them do nothing.
const tModelRecord* ModelOf(const tInstanceRecord* instance) {
    if (instance->m_model != nullptr) {
        return instance->m_model;
    }
    iObjectWorld* world = cObjectInterface::getWorld();
    return world != nullptr ? world->findModel(instance->m_modelId) : nullptr;
}

}  // namespace

cAnimNode::cAnimNode(int bucket, tObjNodeType type, tInstanceRecord* instance)
    : cMoveNode(bucket, type, instance), m_model(ModelOf(instance)) {
    const size_t parts = m_model != nullptr ? m_model->m_parts.size() : 0;
    // Sized before setAnimMeshCache, which takes its part count from this array.
    m_animMats.assign(parts, t4Matrix(t4mat::Identity));
    setAnimMeshCache();
    m_frame = m_animFrames.empty() ? 0.0f : m_animFrames[0].getStartTime();
    // Set before cacheFrame below, which evaluates the frames at this time.
    m_cachedFrame = m_frame;
    m_velocityStale = 1;
    instance->m_flags = (instance->m_flags & ~0x4u) | kInstanceVisible;
    cacheFrame();
}

cAnimNode::~cAnimNode() = default;

void cAnimNode::setAnimMeshCache() {
    const size_t parts = m_animMats.size();
    // Frames are handed out in part order, not by animation number: parts with m_anim -1, 5, -1, 2
    // get m_partFrames -1, 0, -1, 1 and two frames.
    m_partFrames.assign(parts, -1);
    m_partLocals.assign(parts, nullptr);
    m_meshVelocities.assign(parts, tMeshVelocity{});
    size_t animated = 0;
    for (size_t p = 0; p < parts; ++p) {
        if (m_model->m_parts[p].m_anim >= 0) {
            ++animated;
        }
    }
    m_numAnimFrames = static_cast<int32_t>(animated);
    // Sized once: the parts' local pointers below point into it.
    m_animFrames.assign(animated, cMeshAnimFrame());
    size_t k = 0;
    for (size_t p = 0; p < parts; ++p) {
        const int32_t anim = m_model->m_parts[p].m_anim;
        if (anim < 0) {
            continue;
        }
        // An animation number past the model's list still takes up a frame, with a null record, so
        // k stays in step with the count above.
        const tAnimRecord* record = static_cast<size_t>(anim) < m_model->m_animations.size()
                                        ? &m_model->m_animations[static_cast<size_t>(anim)]
                                        : nullptr;
        m_animFrames[k].setAnimRecord(record);
        m_partFrames[p] = static_cast<int32_t>(k);
        m_partLocals[p] = &m_animFrames[k].m_matrix;
        ++k;
    }
}

// Evaluates at m_cachedFrame, so a change to m_frame has no effect here until it is copied there.
void cAnimNode::cacheFrame() {
    for (cMeshAnimFrame& frame : m_animFrames) {
        frame.update(m_cachedFrame);
    }
    m_velocityStale = 1;
}

void cAnimNode::updateRootTransform() {
    // The frames come first, because makeAnimMats reads their matrices through m_partLocals.
    cacheFrame();
    makeAnimMats(getRootTransform(), m_animMats.data());
    m_flags &= static_cast<uint16_t>(~1u);
}

t4Matrix* cAnimNode::getAnimMats() {
    if ((m_flags & 1u) != 0) {
        updateRootTransform();
    }
    return m_animMats.data();
}

t4Matrix* cAnimNode::getAnimMat(int part) {
    if (part < 0 || part >= partCount()) {
        return nullptr;
    }
    return &getAnimMats()[part];
}

void cAnimNode::makeAnimMats(const t4Matrix* root, t4Matrix* out) {
    if (m_model == nullptr || root == nullptr || out == nullptr) {
        return;
    }
    MakePartMatrices(*m_model, m_instance->m_scale, *root, m_partLocals.data(), out);
}

const t4mat& cAnimNode::getFrameMat(int k) const {
    if (k < 0 || static_cast<size_t>(k) >= m_animFrames.size()) {
        return t4mat::Identity;
    }
    return m_animFrames[static_cast<size_t>(k)].m_matrix;
}

void cAnimNode::calcPosition(tInstanceRecord* instance, int part, t4Vector& out) {
    if (part < 0 || part >= partCount()) {
        out = instance != nullptr ? instance->m_matrix.getOffset() : t4Vector(0, 0, 0, 1);
        return;
    }
    if (instance == nullptr || instance == m_instance) {
        out = getAnimMat(part)->getOffset();
        return;
    }
    // Another record of the same model: its parts built on its own root.
    // Models of up to 24 parts need no allocation; larger ones take the heap
    // rather than write past the temporary.
    t4Matrix inPlace[kAnimPositionParts];
    std::vector<t4Matrix> onHeap;
    t4Matrix* matrices = inPlace;
    // 24 parts fit in place and 25 go to the vector, which is declared outside this block so that
    // it lives until the result is read.
    if (partCount() > kAnimPositionParts) {
        onHeap.resize(static_cast<size_t>(partCount()));
        matrices = onHeap.data();
    }
    makeAnimMats(&instance->m_matrix, matrices);
    out = matrices[part].getOffset();
}

// Goes through the parts in index order, turning each frame's rates into world axes and adding the
// parent's motion. The matrices are refreshed first, since the axes and the offsets between parts
// come from them.
void cAnimNode::updateMeshVelocity() {
    if ((m_flags & 1u) != 0) {
        updateRootTransform();
    }
    // Animation seconds per update times updates per second: an object playing 30 frames a second
    // has speed 1 / kObjectUpdateRate, which gives 1 here.
    const float perSecond = getAnimSpeed() * kObjectUpdateRate;
    for (size_t p = 0; p < m_meshVelocities.size(); ++p) {
        tMeshVelocity& velocity = m_meshVelocities[p];
        velocity = tMeshVelocity{};
        const int32_t k = m_partFrames[p];
        if (k < 0) {
            continue;  // still parts do not move with their parents
        }
        cMeshAnimFrame& frame = m_animFrames[static_cast<size_t>(k)];
        t4Vector linear;
        t4Vector angular;
        frame.getDeriv(m_cachedFrame, linear, angular);
        linear *= perSecond;
        angular *= perSecond * kRadiansPerDegree;
        // The angular rates are about the frame's own turned axes: take
        // them to the part's axes before the part's matrix.
        float sy;
        float cy;
        float sz;
        float cz;
        fsincos(-frame.m_values[4] * kRadiansPerDegree, sy, cy);
        fsincos(-frame.m_values[5] * kRadiansPerDegree, sz, cz);
        t4Matrix euler = t4mat::Identity;
        // The rows say where a rate about each axis goes; they are not perpendicular in general,
        // so this is no plain rotation. With m_values[4] at 0 and m_values[5] at 90, sz is -1 and
        // cz is 0, and a rate of 2 about x becomes 2 about y.
        euler.m[0][0] = cy * cz;
        euler.m[0][1] = -cy * sz;
        euler.m[0][2] = sy;
        euler.m[1][0] = sz;
        euler.m[1][1] = cz;
        euler.m[1][2] = 0.0f;
        angular = RowTimes(angular, euler);
        const t4Matrix& matrix = m_animMats[p];
        linear = RowTimes(linear, matrix);
        angular = RowTimes(angular, matrix);
        const int32_t parent = m_model->m_parts[p].m_parent;
        // A parent with a lower index is already finished in this pass; a higher one would still
        // hold values from an earlier pass, so it is left out.
        if (parent >= 0 && static_cast<size_t>(parent) < p) {
            const tMeshVelocity& above = m_meshVelocities[static_cast<size_t>(parent)];
            t4Vector offset =
                matrix.getOffset() - m_animMats[static_cast<size_t>(parent)].getOffset();
            offset.w = 0.0f;
            angular += above.m_angular;
            linear += above.m_linear + (offset % above.m_angular);
        }
        velocity.m_linear = linear;
        velocity.m_angular = angular;
    }
    m_velocityStale = 0;
}

void cAnimNode::updateIntersectInfo(tIntersectInfo& info) {
    cMoveNode::updateIntersectInfo(info);
    if (info.m_part < 0 || info.m_part >= partCount()) {
        return;
    }
    if (m_velocityStale != 0) {
        updateMeshVelocity();
    }
    t4Vector position;
    calcPosition(info.m_instance, info.m_part, position);
    t4Vector arm = info.m_contactPoint - position;
    arm.w = 0.0f;
    const tMeshVelocity& velocity = m_meshVelocities[static_cast<size_t>(info.m_part)];
    info.m_contactVelocity += velocity.m_linear + (arm % velocity.m_angular);
    info.m_angularVelocity += velocity.m_angular;
}

void cAnimNode::writeToReplayFrame(cVkReplayFrame* frame) {
    // The base's bytes come first, then 10 from here: 4 + 4 + 1 + 1. Writing field by field keeps
    // struct padding out, and a reader has to take the same order.
    cMoveNode::writeToReplayFrame(frame);
    frame->writeBytes(&m_frame, sizeof(m_frame));
    frame->writeBytes(&m_cachedFrame, sizeof(m_cachedFrame));
    frame->writeBytes(&m_velocityStale, sizeof(m_velocityStale));
    const uint8_t spare = 0;
    frame->writeBytes(&spare, sizeof(spare));
}
