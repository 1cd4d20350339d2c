#pragma once

// A placed animated world object playing its animation: once, in a cycle
// or back and forth, at its speed over its span of seconds, raising the
// frame-update script each step. Made by the chunk resolution for every
// instance of a model with animation.

#include <cstdint>

#include "world/cAnimNode.h"

struct cAnimObjectNodeState {
    int16_t m_mode = 0;  // 1 cycle, 2 oscillate, anything else once
    uint8_t m_playing = 0;
    uint8_t m_complete = 0;
    // Positive: updates left to wait; negative: held; 0: advancing.
    int32_t m_delayTicks = 0;
    float m_speed = 0.0f;       // seconds an update; negative plays backwards
    float m_startFrame = 0.0f;  // seconds
    float m_endFrame = 0.0f;
};

// How to play an animated object; frames count 30 a second.
struct tMakeAnimObjectData {
    int32_t m_unused = -1;
    int32_t m_mode = 1;
    int32_t m_direction = 0;       // 1 plays backwards
    float m_startFrame = -1.0f;    // below 0: the first segment's start
    float m_endFrame = -1.0f;      // below 0: the model's animation length
    float m_speed = 30.0f;         // frames a second
    float m_speedRange = 0.0f;     // 0: exactly the speed; else drawn within +- this
    float m_initialFrame = -1.0f;  // below 0: the start
    int32_t m_randomStart = 0;
    int32_t m_expire = -1;  // -1 keeps the node's expiry
};

// Playback modes.
constexpr int16_t kAnimCycle = 1;
constexpr int16_t kAnimOscillate = 2;

class cAnimObjectNode : public cAnimNode, public cAnimObjectNodeState {
public:
    cAnimObjectNode(int bucket, tObjNodeType type, tInstanceRecord* instance,
                    const tMakeAnimObjectData* data);

    bool updateNode() override;
    // Without a script of its own the node deletes itself; otherwise the
    // expire script runs and the node stays, whatever it answers.
    void expire(bool runScript) override;
    float getAnimSpeed() override { return m_complete != 0 ? 0.0f : m_speed; }
    int32_t getAnimDir() const override { return m_speed >= 0.0f ? 1 : -1; }
    bool isComplete() override { return m_complete != 0; }
    void writeToReplayFrame(cVkReplayFrame* frame) override;

private:
    void updateCycle();
    void updateOscillate();
    void updateOnce();
};
