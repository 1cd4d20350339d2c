#include "world/cTexFlipModifier.h"

#include <cmath>

#include "core/hash/Random.h"
#include "world/cInstanceNode.h"
#include "world/cObjNode.h"

int32_t cTexFlipModifier::NumTexFlipModifiers = 0;

namespace {

// Ten quick steps a second.
constexpr float kQuickStepsPerSecond = 10.0f;

// Uniform in [0, 1) from 23 random mantissa bits.
float RandomFraction() {
    return static_cast<float>(VKrand() & 0x7FFFFFu) / 8388608.0f;
}

}  // namespace

cTexFlipModifier::cTexFlipModifier(tInstanceRecord* instance, int32_t frames)
    : m_instance(instance), m_numFrames(frames) {
    ++NumTexFlipModifiers;
    const tMaterialBlockRecord* block = instance != nullptr ? instance->m_materialBlock : nullptr;
    if (block == nullptr) {
        return;
    }
    m_materials.m_materials = block->m_materials;
    m_copies.reserve(block->m_records.size());
    for (const tMaterialRecord* record : block->m_records) {
        m_copies.push_back(record != nullptr ? *record : tMaterialRecord{});
    }
    for (size_t k = 0; k < block->m_records.size(); ++k) {
        m_materials.m_records.push_back(block->m_records[k] != nullptr ? &m_copies[k] : nullptr);
    }
    m_numMaterials = static_cast<int32_t>(m_copies.size());
}

void cTexFlipModifier::update() {
    if (!(m_rate > 0.0f)) {
        return;
    }
    m_accum += m_rate;
    if (m_accum < 1.0f) {
        return;
    }
    m_accum -= 1.0f;
    if (m_numFrames < 1) {
        return;  // nothing to step through
    }
    const int32_t next = m_index + 1 >= m_numFrames || m_index + 1 < 0 ? 0 : m_index + 1;
    switch (m_mode) {
        case kTexFlipSteady:
            if (m_reverse != 0) {
                m_index =
                    m_index - 1 < 0 || m_index - 1 >= m_numFrames ? m_numFrames - 1 : m_index - 1;
            } else {
                m_index = next;
            }
            break;
        case kTexFlipHold:
            m_mode = kTexFlipStep;
            m_index = next;
            m_rate = kQuickStepsPerSecond / kObjectUpdateRate;
            break;
        case kTexFlipStep:
            m_mode = kTexFlipHold;
            m_index = next;
            m_rate = m_baseRate * (0.25f + 0.75f * RandomFraction());
            break;
        default:
            break;
    }
    setTexIndex(m_index);
}

void cTexFlipModifier::setTexIndex(int32_t index) {
    if (m_numFrames < 1) {
        return;
    }
    if (index < 0) {
        index =
            static_cast<int32_t>(std::ceil(RandomFraction() * static_cast<float>(m_numFrames - 1)));
    }
    if (index >= m_numFrames) {
        index = m_numFrames - 1;
    }
    m_index = index;
    setupMaterialRecords();
}

void cTexFlipModifier::setupMaterialRecords() {
    const tMaterialBlockRecord* block =
        m_instance != nullptr ? m_instance->m_materialBlock : nullptr;
    if (block == nullptr || m_index < 0) {
        return;
    }
    for (int32_t k = 0; k < m_numMaterials; ++k) {
        const size_t slot = static_cast<size_t>(k);
        const tMaterialRecord* source =
            slot < block->m_records.size() ? block->m_records[slot] : nullptr;
        // A list shorter than the frame leaves its material alone.
        if (source == nullptr || !source->m_hasFlipList ||
            static_cast<size_t>(m_index) >= source->m_flipList.size() || slot >= m_copies.size()) {
            continue;
        }
        m_copies[slot].m_textureIds[0] = source->m_flipList[static_cast<size_t>(m_index)];
    }
}

void cTexFlipModifier::writeToReplayFrame(cVkReplayFrame* frame) const {
    frame->writeBytes(&m_mode, sizeof(m_mode));
    frame->writeBytes(&m_accum, sizeof(m_accum));
    frame->writeBytes(&m_rate, sizeof(m_rate));
    frame->writeBytes(&m_baseRate, sizeof(m_baseRate));
    frame->writeBytes(&m_reverse, sizeof(m_reverse));
    frame->writeBytes(&m_index, sizeof(m_index));
    if (m_instance != nullptr) {
        frame->instance(ActiveNode(m_instance));
    }
}
