#include "world/visible_stage_objects.h"

#include "world/cAnimObjectNode.h"
#include "world/world_records.h"

void ApplyFlourishOpacities(tInstanceRecord* const* visible, int32_t count, float onFire,
                            float luminaro) {
    for (int32_t i = 0; i < count; ++i) {
        tInstanceRecord* instance = visible[i];
        const tModelRecord* model = instance != nullptr ? instance->m_model : nullptr;
        if (model == nullptr) {
            continue;
        }
        if ((model->m_flags & kModelOnFireLit) != 0) {
            instance->m_visibility = onFire;
        } else if ((model->m_flags & kModelLuminaroLit) != 0) {
            instance->m_visibility = luminaro;
        }
    }
}

void StepBeatAnimations(tInstanceRecord* const* visible, int32_t count, float beatSeconds,
                        bool lastBeat) {
    if (!(beatSeconds > 0.0f)) {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        tInstanceRecord* instance = visible[i];
        const tModelRecord* model = instance != nullptr ? instance->m_model : nullptr;
        if (model == nullptr || model->m_beatSteps <= 0) {
            continue;
        }
        auto* node = dynamic_cast<cAnimObjectNode*>(ActiveNode(instance));
        if (node == nullptr) {
            continue;  // not animated: nothing to step
        }
        node->m_playing = lastBeat ? 0 : 1;
        if (instance->m_beatStep >= model->m_beatSteps) {
            instance->m_beatStep = 0;
            node->m_frame = 0.0f;
            node->m_cachedFrame = 0.0f;
            node->m_flags |= 1u;
        }
        const float steps = static_cast<float>(model->m_beatSteps);
        node->m_speed = model->m_animationLength / (steps * beatSeconds * kObjectUpdateRate);
        ++instance->m_beatStep;
    }
}
