/*
 * Ties a node's lifetime to its instance record and builds the world matrices of a model's parts.
 * Construction stores the node in the record; destruction unlinks it and restores the record's
 * flags, or hands a custom record back. Expiry and loss of focus both end in the node deleting
 * itself, so nodes must be heap-allocated and callers must not touch one after such a call unless
 * they know it survived.
 */
#include "world/cInstanceNode.h"

#include <cmath>
#include <cstring>

#include "world/world_records.h"

cInstanceNode* ActiveNode(const tInstanceRecord* instance) {
    return static_cast<cInstanceNode*>(instance->m_objectNode);
}

cInstanceNode::cInstanceNode(int bucket, tObjNodeType type, tInstanceRecord* instance)
    : cSortObjNode(bucket, type), m_instance(instance) {
    setActiveNode(instance);
}

cInstanceNode::~cInstanceNode() {
    tInstanceRecord* instance = m_instance;
    if ((instance->m_flags & kInstanceCustom) != 0) {
        freeCustomInstance(instance);
        // The record has been handed back, so nothing below may touch it.
        return;
    }
    clearActiveNode(instance);
    if ((instance->m_flags & kInstanceKeepFlags) == 0) {
        const uint32_t before = instance->m_flags;
        // The upper 16 bits hold the initial flags. Bits 0-5 and 11-15 are cleared and the initial
        // ones laid over, while live bits 6-10 survive: 0x00090048 becomes 0x00090040, then
        // 0x00090049.
        uint32_t flags = before & ~kInstanceRestoreMask;
        flags |= before >> 16;
        if ((flags & kInstanceKeepBit0) != 0) {
            flags = (flags & ~1u) | (before & 1u);
        }
        instance->m_flags = flags;
    }
    // Cleared on both paths, so a request to keep the flags covers one deletion only.
    instance->m_flags &= ~kInstanceKeepFlags;
}

void cInstanceNode::writeToReplayFrame(cVkReplayFrame* frame) {
    cSortObjNode::writeToReplayFrame(frame);
    frame->instance(this);
}

t4Matrix* cInstanceNode::getRootTransform() {
    return &m_instance->m_matrix;
}

t4Matrix* cInstanceNode::getRootTransform(tInstanceRecord*) {
    return &m_instance->m_matrix;
}

void MakeStillPartMatrices(const tModelRecord& model, float scale, const t4Matrix& root,
                           t4Matrix* out) {
    MakePartMatrices(model, scale, root, nullptr, out);
}

void MakePartMatrices(const tModelRecord& model, float scale, const t4Matrix& root,
                      const t4Matrix* const* locals, t4Matrix* out) {
    // Parts are handled in index order because a child reads its parent's finished matrix from
    // out, which needs room for one matrix per part.
    for (size_t index = 0; index < model.m_parts.size(); ++index) {
        const tModelPart& part = model.m_parts[index];
        t4Matrix local;
        if (locals != nullptr && locals[index] != nullptr) {
            local = *locals[index];
        } else {
            std::memcpy(local.m, part.m_matrix, sizeof(local.m));
        }
        // Only the translation row is scaled, for supplied locals as well as stored ones: at scale
        // 2 an offset of (1, 2, 3) becomes (2, 4, 6), and the rotation part is unchanged.
        for (int axis = 0; axis < 3; ++axis) {
            local.m[3][axis] *= scale;
        }
        // Parents come before their children; a parent index that does not
        // (bad data) falls back to the root rather than an unset matrix.
        const bool hasParent = part.m_parent >= 0 && static_cast<size_t>(part.m_parent) < index;
        t4Matrix product = hasParent ? out[part.m_parent] : root;
        product *= local;  // local first, then the parent's transform
        out[index] = product;
    }
}

void cInstanceNode::makeAnimMats(const t4Matrix* root, t4Matrix* out) {
    iObjectWorld* world = getWorld();
    const tModelRecord* model =
        world != nullptr ? world->findModel(m_instance->m_modelId) : nullptr;
    // With no world or no model, out is left unwritten.
    if (model == nullptr) {
        return;
    }
    MakeStillPartMatrices(*model, m_instance->m_scale, *root, out);
}

void cInstanceNode::expire(bool runScript) {
    // A true result from the script keeps the node alive.
    if (runScript && runExpireScript()) {
        return;
    }
    delete this;
}

void cInstanceNode::loseFocus() {
    delete this;
}

void cInstanceNode::setActiveNode(tInstanceRecord* instance) {
    instance->m_objectNode = this;
}

void cInstanceNode::clearActiveNode(tInstanceRecord* instance) {
    // Another node may have taken over the record since; its link must not be cut by the older
    // node's deletion.
    if (instance != nullptr && instance->m_objectNode == this) {
        instance->m_objectNode = nullptr;
    }
}

bool cInstanceNode::runExpireScript() {
    return cObjectInterface::runExpireScript(m_instance);
}

bool cInstanceNode::runOnLoseFocusScript() {
    return cObjectInterface::runOnLoseFocusScript(m_instance);
}

void cInstanceNode::runCollideScript(const tCollideInfo* collide, const tIntersectInfo* intersect,
                                     cBeing* being) {
    cObjectInterface::runCollideScript(collide, intersect, being);
}

void cInstanceNode::getBoundBoxInfo(tBoundBox& box, float& radius) const {
    const tBoundBox& own = m_instance->m_box;
    box.min = t4Vector(own.min.x, own.min.y, own.min.z, 1.0f);
    box.max = t4Vector(own.max.x, own.max.y, own.max.z, 1.0f);
    const t4Vector centre = m_instance->m_matrix.getOffset();
    radius = 0.0f;
    // Bits 0, 1 and 2 of corner pick min or max on x, y and z. The distance runs from the
    // transform's position, not the box centre: from the origin, a box spanning (0, 0, 0) to (3,
    // 4, 12) gives 13.
    for (int corner = 0; corner < 8; ++corner) {
        const float x = (corner & 1) != 0 ? box.min.x : box.max.x;
        const float y = (corner & 2) != 0 ? box.min.y : box.max.y;
        const float z = corner >= 4 ? box.min.z : box.max.z;
        const float dx = x - centre.x;
        const float dy = y - centre.y;
        const float dz = z - centre.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance > radius) {
            radius = distance;
        }
    }
}
