#include "world/visible_stage_objects.h"

#include "world/cAnimObjectNode.h"
#include "world/world_records.h"

void ApplyFlourishOpacity(tInstanceRecord& instance, float onFire, float luminaro) {
    const tModelRecord* model = instance.m_model;
    if (model == nullptr) {
        return;
    }
    if ((model->m_flags & kModelOnFireLit) != 0) {
        instance.m_visibility = onFire;
    } else if ((model->m_flags & kModelLuminaroLit) != 0) {
        instance.m_visibility = luminaro;
    }
}

void ApplyFlourishOpacities(tInstanceRecord* const* visible, int32_t count, float onFire,
                            float luminaro) {
    for (int32_t i = 0; i < count; ++i) {
        if (visible[i] != nullptr) {
            ApplyFlourishOpacity(*visible[i], onFire, luminaro);
        }
    }
}

void StepBeatAnimation(tInstanceRecord& instance, float beatSeconds, bool lastBeat) {
    const tModelRecord* model = instance.m_model;
    if (!(beatSeconds > 0.0f) || model == nullptr || model->m_beatSteps <= 0) {
        return;
    }
    auto* node = dynamic_cast<cAnimObjectNode*>(ActiveNode(&instance));
    if (node == nullptr) {
        return;  // not animated: nothing to step
    }
    node->m_playing = lastBeat ? 0 : 1;
    if (instance.m_beatStep >= model->m_beatSteps) {
        instance.m_beatStep = 0;
        node->m_frame = 0.0f;
        node->m_cachedFrame = 0.0f;
        node->m_flags |= 1u;
    }
    const float steps = static_cast<float>(model->m_beatSteps);
    node->m_speed = model->m_animationLength / (steps * beatSeconds * kObjectUpdateRate);
    ++instance.m_beatStep;
}

void StepBeatAnimations(tInstanceRecord* const* visible, int32_t count, float beatSeconds,
                        bool lastBeat) {
    for (int32_t i = 0; i < count; ++i) {
        if (visible[i] != nullptr) {
            StepBeatAnimation(*visible[i], beatSeconds, lastBeat);
        }
    }
}
