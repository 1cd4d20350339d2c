#include "world/tModifierBlock.h"

#include <cstring>

#include "world/cInstanceNode.h"
#include "world/cTexFlipModifier.h"
#include "world/cUVScrollModifier.h"

void cEffectLink::linkBefore(cEffectLink& head) {
    unlink();
    m_next = &head;
    m_prev = head.m_prev;
    head.m_prev->m_next = this;
    head.m_prev = this;
}

void cEffectLink::unlink() {
    m_prev->m_next = m_next;
    m_next->m_prev = m_prev;
    m_next = this;
    m_prev = this;
}

tModifierBlock::~tModifierBlock() {
    remTransformModifier();
    remUVScrollModifier();
    remTexFlipModifier();
    remPhysicsModifier();
    remEffectModifier();
}

void tModifierBlock::preUpdate() {
    if (m_transform != nullptr) {
        m_transform->preUpdate();
    }
    if (m_uvScroll != nullptr) {
        m_uvScroll->update();
    }
    if (m_texFlip != nullptr) {
        m_texFlip->update();
    }
    if (m_physics != nullptr) {
        m_physics->update();
        if (!m_physics->isActive()) {
            remPhysicsModifier();
        }
    }
}

void tModifierBlock::postUpdate() {
    // A link may delete itself as it runs: its successor is read first.
    for (cEffectLink* link = m_effects.m_next; link != &m_effects;) {
        cEffectLink* next = link->m_next;
        link->postUpdate();
        link = next;
    }
    if (m_transform != nullptr) {
        m_transform->postUpdate();
    }
}

void tModifierBlock::render() {
    for (cEffectLink* link = m_effects.m_next; link != &m_effects;) {
        cEffectLink* next = link->m_next;
        link->render();
        link = next;
    }
    if (m_transform != nullptr) {
        m_transform->render();
    }
}

bool tModifierBlock::isRootTransformDirty() const {
    return m_transform != nullptr && m_transform->isRootTransformDirty();
}

bool tModifierBlock::isComplete() {
    return m_transform != nullptr && m_transform->isComplete();
}

void tModifierBlock::clearComplete() {
    if (m_transform != nullptr) {
        m_transform->clearComplete();
    }
}

const tBoundBox* tModifierBlock::getBoundBox() const {
    return m_transform != nullptr ? m_transform->getBoundBox() : nullptr;
}

void tModifierBlock::setBoundBox(const tBoundBox& box) {
    if (m_transform != nullptr) {
        m_transform->setBoundBox(box);
    }
}

void tModifierBlock::setRadius(float radius) {
    if (m_transform != nullptr) {
        m_transform->setRadius(radius);
    }
}

void tModifierBlock::updateIntersectInfo(tIntersectInfo& info) {
    if (m_transform != nullptr) {
        m_transform->updateIntersectInfo(info);
    }
}

void tModifierBlock::applyForce(const tIntersectInfo& info, const t4Vector& force) {
    if (m_transform == nullptr) {
        return;
    }
    if (cInstanceNode* node = m_transform->applyForce(info, force)) {
        node->applyForce(info, force);
    }
}

void tModifierBlock::remTransformModifier() {
    delete m_transform;
    m_transform = nullptr;
}

void tModifierBlock::remUVScrollModifier() {
    if (m_uvScroll != nullptr) {
        --cUVScrollModifier::NumUVScrollModifiers;
        delete m_uvScroll;
        m_uvScroll = nullptr;
    }
}

void tModifierBlock::remTexFlipModifier() {
    if (m_texFlip != nullptr) {
        --cTexFlipModifier::NumTexFlipModifiers;
        delete m_texFlip;
        m_texFlip = nullptr;
    }
}

void tModifierBlock::remPhysicsModifier() {
    delete m_physics;
    m_physics = nullptr;
}

void tModifierBlock::remEffectModifier() {
    while (m_effects.m_next != &m_effects) {
        delete m_effects.m_next;
    }
}

void tModifierBlock::writeToReplayFrame(cVkReplayFrame* frame) const {
    uint8_t summary[kModifierSummaryBytes] = {};
    uint32_t mask = 0;
    mask |= m_transform != nullptr ? 1u : 0u;
    mask |= m_uvScroll != nullptr ? 2u : 0u;
    mask |= m_texFlip != nullptr ? 4u : 0u;
    mask |= m_physics != nullptr ? 8u : 0u;
    mask |= m_effects.m_next != &m_effects ? 16u : 0u;
    const int32_t transformType = m_transform != nullptr ? m_transform->getType() : 0;
    const int32_t physicsType = m_physics != nullptr ? m_physics->getType() : 0;
    int32_t links = 0;
    constexpr uint32_t kTypesAt = 16;
    for (const cEffectLink* link = m_effects.m_next; link != &m_effects; link = link->m_next) {
        // The summary holds the first 32 links' types.
        if (kTypesAt + static_cast<uint32_t>(links) < kModifierSummaryBytes) {
            summary[kTypesAt + static_cast<uint32_t>(links)] =
                static_cast<uint8_t>(link->getType());
        }
        ++links;
    }
    std::memcpy(summary, &mask, 4);
    std::memcpy(summary + 4, &transformType, 4);
    std::memcpy(summary + 8, &physicsType, 4);
    std::memcpy(summary + 12, &links, 4);
    frame->writeBytes(summary, sizeof(summary));
    if (m_transform != nullptr) {
        m_transform->writeToReplayFrame(frame);
    }
    if (m_uvScroll != nullptr) {
        m_uvScroll->writeToReplayFrame(frame);
    }
    if (m_texFlip != nullptr) {
        m_texFlip->writeToReplayFrame(frame);
    }
    if (m_physics != nullptr) {
        m_physics->writeToReplayFrame(frame);
    }
    for (cEffectLink* link = m_effects.m_next; link != &m_effects; link = link->m_next) {
        link->writeToReplayFrame(frame);
    }
}
