#pragma once

// The glue sabotage's two world objects: a blob that falls onto the glued
// cell ("glue_1") and the puddle it leaves ("glue_2"). Either may be missing
// from the world; then nothing is drawn.

#include "core/math/Vector2.h"

class cStage;
struct tInstanceRecord;

class GlueObject {
public:
    // The blob falls this many world units per second.
    static constexpr float kFallSpeed = 500.0f;
    // The puddle sits this high over the floor.
    static constexpr float kPuddleHeight = 10.0f;

    GlueObject();

    // Places the blob or the puddle over `cell` for song time `time`
    // (seconds) of a glue lasting from `start` to `end`.
    void Update(cStage* stage, t2Vector cell, float time, float start, float end);
    // Hides both objects.
    void Reset();

    tInstanceRecord* GetFallingGlue() const { return m_falling; }
    tInstanceRecord* GetPuddle() const { return m_puddle; }

private:
    tInstanceRecord* m_falling = nullptr;
    tInstanceRecord* m_puddle = nullptr;
};
