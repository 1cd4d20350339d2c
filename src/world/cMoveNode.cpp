/*
 * Runs the frame of a movable instance and routes its optional modifier block into updating,
 * drawing, bounds and forces. An update counts down the debounce, checks focus, then runs the
 * modifiers' pre-update, the node's own update and the modifiers' post-update, in that order.
 * Completed modifiers expire the node, which may delete it. Drawing takes materials, texture
 * matrix and bounds from the block where it supplies them and otherwise falls back to the instance
 * record.
 */
#include "world/cMoveNode.h"

#include "core/shell/gx_colour.h"
#include "world/cTexFlipModifier.h"
#include "world/cUVScrollModifier.h"
#include "world/tModifierBlock.h"
#include "world/world_records.h"

cMoveNode::cMoveNode(int bucket, tObjNodeType type, tInstanceRecord* instance)
    : cInstanceNode(bucket, type, instance) {
    m_flags |= 1u;  // the root transform is built before first use
}

cMoveNode::~cMoveNode() {
    restoreOverlapSystem();
    delete m_modifiers;
}

void cMoveNode::preUpdateModifierBlock() {
    if (m_modifiers == nullptr) {
        return;
    }
    m_modifiers->preUpdate();
    // Bit 0 of m_flags marks the root transform as stale; updateRootTransform clears it.
    if (m_modifiers->isRootTransformDirty()) {
        m_flags |= 1u;
    }
}

void cMoveNode::postUpdateModifierBlock() {
    if (m_modifiers != nullptr) {
        m_modifiers->postUpdate();
    }
}

void cMoveNode::update() {
    if (m_debounceTicks > 0) {
        --m_debounceTicks;
    }
    // Applies only to node types that count focus. A true result from the script keeps the node
    // and lets the frame go on; otherwise loseFocus deletes it, so the return must follow at once.
    if (hasFocusCount() && getFocusCount() < 1 && !runOnLoseFocusScript()) {
        loseFocus();
        return;
    }
    preUpdateModifierBlock();
    if (!updateNode()) {
        return;
    }
    postUpdateModifierBlock();
    if (m_modifiers != nullptr && m_modifiers->isComplete()) {
        // Cleared before expire because the node may be gone afterwards. If the expire script
        // keeps it alive, a flag still set would expire it again on the next update.
        m_modifiers->clearComplete();
        expire(true);
    }
}

const t4Matrix* cMoveNode::textureMatrix(t4Matrix& storage) const {
    if (m_modifiers == nullptr || m_modifiers->m_uvScroll == nullptr) {
        return nullptr;
    }
    m_modifiers->m_uvScroll->getTextureMat(storage);
    return &storage;
}

const tMaterialBlockRecord* cMoveNode::drawnMaterials() const {
    if (m_modifiers != nullptr && m_modifiers->m_texFlip != nullptr) {
        return &m_modifiers->m_texFlip->m_materials;
    }
    return m_instance->m_materialBlock;
}

void cMoveNode::updateIntersectInfo(tIntersectInfo& info) {
    if (m_modifiers != nullptr) {
        m_modifiers->updateIntersectInfo(info);
    }
}

void cMoveNode::applyForce(const tIntersectInfo& info, const t4Vector& force) {
    if (m_modifiers != nullptr) {
        m_modifiers->applyForce(info, force);
    }
}

bool cMoveNode::hasBoundBox() {
    return getBoundBox() != nullptr;
}

const tBoundBox* cMoveNode::getBoundBox() const {
    return m_modifiers != nullptr ? m_modifiers->getBoundBox() : nullptr;
}

void cMoveNode::render() {
    // The modifiers draw before the flag and culling tests, so a hidden or culled instance does
    // not suppress them.
    if (m_modifiers != nullptr) {
        m_modifiers->render();
    }
    const tInstanceRecord* instance = m_instance;
    // Both bits are required; either one alone draws nothing.
    if ((instance->m_flags & (kInstanceDrawn | kInstanceVisible)) !=
        (kInstanceDrawn | kInstanceVisible)) {
        return;
    }
    iObjectRenderer* renderer = ObjectServices().m_renderer;
    if (renderer == nullptr) {
        return;
    }
    const bool ownBox = hasBoundBox();
    tBoundBox box;
    if (ownBox) {
        box = *getBoundBox();
    } else {
        box.min =
            t4Vector(instance->m_box.min.x, instance->m_box.min.y, instance->m_box.min.z, 1.0f);
        box.max =
            t4Vector(instance->m_box.max.x, instance->m_box.max.y, instance->m_box.max.z, 1.0f);
    }
    if (renderer->ClipBoundBox(box, renderer->GetNetMatrix()) == 1) {
        return;
    }
    // A node with a box of its own moves away from where the record's
    // sphere says it is, so the occluders cannot judge it.
    if (!ownBox && isSphereOccluded(instance->m_sphere)) {
        return;
    }
    const t4Matrix* partMatrices = nullptr;
    t4Matrix transform;
    if (hasAnimMats()) {
        partMatrices = getAnimMats();
        // Drawn under an identity root, so the animation matrices themselves have to carry the
        // instance's placement.
        transform = t4mat::Identity;
    } else {
        transform = *getRootTransform();
    }
    // textureMatrix may return a pointer to this local, so it has to outlive the draw call.
    t4Matrix storage;
    renderer->RenderModel(instance, drawnMaterials(), transform, m_alpha, partMatrices,
                          textureMatrix(storage), 0);
}

// Makes no visibility or culling test, unlike render; that decision is left to the caller.
void cMoveNode::renderModel(const t4Matrix* partMatrices, int flags) {
    iObjectRenderer* renderer = ObjectServices().m_renderer;
    if (renderer == nullptr) {
        return;
    }
    const t4Matrix identity = t4mat::Identity;
    t4Matrix storage;
    renderer->RenderModel(m_instance, drawnMaterials(), identity, m_alpha, partMatrices,
                          textureMatrix(storage), flags);
}

void cMoveNode::expire(bool runScript) {
    // A nonzero value deletes the node directly, even when the caller asked for the script.
    if (m_expireWithoutScript == 0) {
        cInstanceNode::expire(runScript);
        return;
    }
    delete this;
}

void cMoveNode::onCollide(const tCollideInfo* collide, const tIntersectInfo* intersect,
                          cBeing* being) {
    // Reports pass only at exactly 0, so a negative count blocks them just as a running one does.
    if (m_debounceTicks == 0) {
        runCollideScript(collide, intersect, being);
    }
}

void cMoveNode::setDebounce(float seconds, bool force) {
    if (!force && m_debounceTicks > 0) {
        return;
    }
    if (seconds < 0.0f) {
        // update decrements positive counts only, so -1 never runs out. It does not count as a
        // running debounce either, so a later call replaces it without force.
        m_debounceTicks = -1;
        return;
    }
    // Truncated toward zero; NaN counts as no debounce.
    m_debounceTicks = shell::SaturateToInt(static_cast<double>(seconds * kObjectUpdateRate));
}

void cMoveNode::writeToReplayFrame(cVkReplayFrame* frame) {
    cInstanceNode::writeToReplayFrame(frame);
    frame->writeBytes(&m_debounceTicks, sizeof(m_debounceTicks));
    frame->writeBytes(&m_alpha, sizeof(m_alpha));
    // The order and sizes of these writes form the replay layout: after the base data come the
    // debounce, the alpha, two 16-bit values with the first fixed at 0, and a byte telling whether
    // modifier data follows.
    const int16_t shorts[2] = {0, m_expireWithoutScript};
    frame->writeBytes(shorts, sizeof(shorts));
    const uint8_t hasModifiers = m_modifiers != nullptr ? 1 : 0;
    frame->writeBytes(&hasModifiers, sizeof(hasModifiers));
    if (m_modifiers != nullptr) {
        m_modifiers->writeToReplayFrame(frame);
    }
}
