#include "dance/stage/GlueObject.h"

#include <algorithm>

#include "core/hash/HashName.h"
#include "dance/stage/Stage.h"
#include "dance/stage/dance_stage_host.h"
#include "world/world_records.h"

namespace {

// An instance's display value is its visibility: 0 hides it, 1 shows it.
void Show(tInstanceRecord* instance, bool shown) {
    instance->m_visibility = shown ? 1.0f : 0.0f;
}

float Clamp01(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

}  // namespace

GlueObject::GlueObject() {
    const iDanceStageHost& host = DanceStageHost();
    m_falling = host.worldInstance(GetHashValue64("glue_1"));
    m_puddle = host.worldInstance(GetHashValue64("glue_2"));
    for (tInstanceRecord* instance : {m_falling, m_puddle}) {
        if (instance != nullptr) {
            Show(instance, false);
            // No usable bounds: culling never drops the glue wherever it is moved.
            instance->m_enabled = 0;
        }
    }
}

void GlueObject::Reset() {
    for (tInstanceRecord* instance : {m_falling, m_puddle}) {
        if (instance != nullptr) {
            Show(instance, false);
        }
    }
}

void GlueObject::Update(cStage* stage, t2Vector cell, float time, float start, float end) {
    if (m_falling == nullptr || m_puddle == nullptr || stage == nullptr) {
        return;
    }
    const t4Vector p = stage->getWorldPositionFromStagePosition(cell);
    if (time < start) {
        Show(m_puddle, false);
        Show(m_falling, true);
        t4Matrix matrix = t4mat::Identity;
        matrix.setOffset(t4Vector(p.x, p.y, p.z + kFallSpeed * (start - time), p.w));
        m_falling->m_matrix = matrix;
        return;
    }
    Show(m_falling, false);
    Show(m_puddle, true);
    // The puddle spreads in half a second and dries up in the last half second.
    const float scale = std::min(Clamp01(2.0f * (time - start)), Clamp01(0.5f + (end - time)));
    t4Matrix matrix = t4mat::Identity;
    for (int column = 0; column < 4; ++column) {
        matrix.m[0][column] *= scale;
        matrix.m[2][column] *= scale;
    }
    matrix.setOffset(t4Vector(p.x, p.y, p.z + kPuddleHeight, p.w));
    m_puddle->m_matrix = matrix;
}
