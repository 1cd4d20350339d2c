/*
 * Advances an object's animation time by m_speed per update and tells the script which frames went
 * by. The constructor converts settings in frames to seconds; the time stands still until
 * m_playing is set and m_delayTicks is 0. updateNode then steps the time by mode, runs the script,
 * marks the matrices stale and, on completion, calls expire. The script and expire can both delete
 * the node, so a caller must not touch it after a false answer.
 */
#include "world/cAnimObjectNode.h"

#include <algorithm>
#include <limits>

#include "core/hash/Random.h"
#include "world/world_records.h"

namespace {

constexpr float kFramesPerSecond = 30.0f;
// Model flags whose instances start unlit: the flourish lights set them.
constexpr uint32_t kModelFlourishLit = kModelOnFireLit | kModelLuminaroLit;

// A 32-bit creation value in a 16-bit field, kept non-zero when it was.
int16_t Narrow(int32_t value) {
    // A plain cast would turn 65536 into 0; the clamp gives 32767.
    return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                    std::numeric_limits<int16_t>::max()));
}

}  // namespace

cAnimObjectNode::cAnimObjectNode(int bucket, tObjNodeType type, tInstanceRecord* instance,
                                 const tMakeAnimObjectData* data)
    : cAnimNode(bucket, type, instance) {
    const tMakeAnimObjectData defaults;
    const tMakeAnimObjectData& d = data != nullptr ? *data : defaults;
    const tModelRecord* model = instance->m_model;
    if (model != nullptr && (model->m_flags & kModelFlourishLit) != 0) {
        instance->m_visibility = 0.0f;
    }
    if (d.m_expire != -1) {
        m_expireWithoutScript = Narrow(d.m_expire);
    }
    m_mode = Narrow(d.m_mode);
    const float firstStart = m_animFrames.empty() ? 0.0f : m_animFrames[0].getStartTime();
    const float length = model != nullptr ? model->m_animationLength : 0.0f;
    const float start = d.m_startFrame >= 0.0f ? d.m_startFrame / kFramesPerSecond : firstStart;
    const float end = d.m_endFrame >= 0.0f ? d.m_endFrame / kFramesPerSecond : length;
    float initial = d.m_initialFrame >= 0.0f ? d.m_initialFrame / kFramesPerSecond : start;
    // The end is applied last, so it wins if start and end are crossed. With a span of 0.5 to 2
    // seconds, an initial frame of 90 is 3 seconds and becomes 2.
    if (initial < start) {
        initial = start;
    }
    if (initial > end) {
        initial = end;
    }
    if (d.m_randomStart != 0) {
        initial = AIfrand(start, end);
    }
    // Frames a second become animation seconds per update: 30 gives 1 / kObjectUpdateRate.
    float speed = d.m_speedRange == 0.0f ? (d.m_speed / kFramesPerSecond) / kObjectUpdateRate
                                         : AIrangernd(d.m_speed / kFramesPerSecond,
                                                      d.m_speedRange / kFramesPerSecond) /
                                               kObjectUpdateRate;
    if (d.m_direction == 1) {
        speed = -speed;
    }
    m_startFrame = start;
    m_endFrame = end;
    m_speed = speed;
    m_frame = initial;
    m_cachedFrame = initial;
    m_delayTicks = 0;
    m_playing = 0;
    m_complete = 0;
}

bool cAnimObjectNode::updateNode() {
    if (m_complete != 0) {
        return true;
    }
    if (m_playing != 0 && m_delayTicks > 0) {
        // A delay of 2 uses up two updates and the third one advances; a negative delay matches
        // neither branch and holds the object.
        --m_delayTicks;
    } else if (m_playing != 0 && m_delayTicks == 0) {
        // Taken before the step changes m_frame. The second value is neither wrapped nor clamped,
        // so it can lie past the span.
        const float from = kFramesPerSecond * m_frame;
        float to = kFramesPerSecond * (m_frame + m_speed);
        if (m_frame == m_endFrame) {
            to += 1e-6f;
        }
        if (m_mode == kAnimCycle) {
            updateCycle();
        } else if (m_mode == kAnimOscillate) {
            updateOscillate();
        } else {
            updateOnce();
        }
        // The script may delete or replace this node: nothing of it is
        // touched once it is no longer the record's node.
        tInstanceRecord* instance = m_instance;
        const cInstanceNode* self = this;
        runFrameUpdateScript(instance, from, to);
        if (ActiveNode(instance) != self) {
            return false;
        }
    }
    // Also reached while waiting or held, so the matrices are rebuilt on the next request even if
    // the time stood still.
    m_flags |= 1u;
    m_cachedFrame = m_frame;
    if (m_complete != 0) {
        expire(true);
        return false;
    }
    return true;
}

void cAnimObjectNode::updateCycle() {
    float& f = m_frame;
    f += m_speed;
    if (m_speed >= 0.0f) {
        if (f > m_endFrame) {
            f = m_startFrame + (f - m_endFrame);
        }
    } else if (f < m_startFrame) {
        f = m_endFrame - (m_startFrame - f);
    }
}

// Reflects the overshoot: with an end of 2, a time of 2.1 becomes 1.9 and the speed changes sign.
void cAnimObjectNode::updateOscillate() {
    float& f = m_frame;
    f += m_speed;
    if (m_speed >= 0.0f) {
        if (f > m_endFrame) {
            m_speed = -m_speed;
            f = m_endFrame - (f - m_endFrame);
        }
    } else if (f < m_startFrame) {
        m_speed = -m_speed;
        f = m_startFrame + (m_startFrame - f);
    }
}

// Completion comes one update after the end is reached. From 0.9 at speed 0.2 with an end of 1,
// the first step clamps to 1; the next finds the time equal to the end and sets m_complete. The
// exact comparison works because the clamp stores the end itself.
void cAnimObjectNode::updateOnce() {
    float& f = m_frame;
    if (m_speed >= 0.0f) {
        if (f == m_endFrame) {
            m_complete = 1;
        }
        f += m_speed;
        if (f > m_endFrame) {
            f = m_endFrame;
        }
    } else {
        if (f == m_startFrame) {
            m_complete = 1;
        }
        f += m_speed;
        if (f < m_startFrame) {
            f = m_startFrame;
        }
    }
}

void cAnimObjectNode::expire(bool runScript) {
    if (m_expireWithoutScript != 0) {
        delete this;
        return;
    }
    if (runScript) {
        runExpireScript();
    }
}

void cAnimObjectNode::writeToReplayFrame(cVkReplayFrame* frame) {
    cAnimNode::writeToReplayFrame(frame);
    frame->writeBytes(&m_mode, sizeof(m_mode));
    frame->writeBytes(&m_playing, sizeof(m_playing));
    frame->writeBytes(&m_complete, sizeof(m_complete));
    frame->writeBytes(&m_delayTicks, sizeof(m_delayTicks));
    frame->writeBytes(&m_speed, sizeof(m_speed));
    frame->writeBytes(&m_startFrame, sizeof(m_startFrame));
    frame->writeBytes(&m_endFrame, sizeof(m_endFrame));
}
