#pragma once

// One playing animation of a layer: up to three clips (sub-animations) with
// their own clocks, a weight that fades, and triggers that fire when clip 0's
// clock crosses marked times or reaches an end. Sequences and their triggers
// live in the engine's fixed-size pools, so starting and ending animations
// takes nothing from the general heaps in the normal case.

#include <cstddef>
#include <cstdint>

#include "characters/anim/AnimID.h"
#include "core/math/Pose.h"

struct tSubAnim {
    tAnimID anim = kAnimIDInvalid;
    float time = 0.0f;
    float rate = 1.0f;
    float duration = 0.0f;  // (frame count - 1) / 30 of the clip
    float weight = 1.0f;
    bool active = false;
    int32_t type = 0;  // cAnimSequence::eSequenceType
};

struct tAnimSeqTrigger {
    int id = 0;  // bit number in the sequence's masks, 0-63
    bool isEnd = false;
    float time = 0.0f;  // seconds; 0 for end triggers
    tAnimSeqTrigger* next = nullptr;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;
};

class cAnimSequence {
public:
    enum eSequenceType : int32_t {
        kHold = 0,  // the clock clamps at both ends
        kLoop = 1,  // the clock wraps (so does any other non-zero value)
    };
    static constexpr int kSubAnimCount = 3;

    explicit cAnimSequence(int id);
    ~cAnimSequence();
    cAnimSequence(const cAnimSequence&) = delete;
    cAnimSequence& operator=(const cAnimSequence&) = delete;

    // From the 256-byte pool, or from its parent heap when the pool is used
    // up; null when neither has room.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // Sets the clip and its duration (0 when its bank is not loaded). A
    // sub-animation that was inactive starts at time 0, rate and weight 1,
    // holding; an active one keeps its clock.
    void setSubAnim(int i, tAnimID anim);
    void setSubAnimTime(int i, float t);
    void setSubAnimWeight(int i, float w) { m_sub[i].weight = w; }
    void setSubAnimType(int i, eSequenceType type) { m_sub[i].type = type; }
    // Advances sub-animation i by dt seconds (scaled by the time scale and
    // its rate); only sub-animation 0 fires triggers. Always 0: the end of a
    // clip shows in m_ended.
    int updateSubAnim(int i, float dt);
    // Advances the weight fade; 1 when the sequence asked to be expired at
    // the end of its fade and that end has come.
    int updateWeight(float dt);
    void fadeWeight(float target, float time);
    // Fades to 0 and expires; a fade to 0 already running that ends sooner
    // is kept.
    void fadeOutAndExpire(float time);
    void addTrigger(float time, int id);
    void addEndTrigger(int id);
    void removeEndTrigger(int id);
    void removeAllTriggers();
    // The sequence weight times the sub-animation's, limited by the fade-in
    // ramp at the clip's start and the fade-out ramp at its end.
    float getNetWeight(int i) const;

    int m_id;
    tSubAnim m_sub[kSubAnimCount];
    tPose m_pose;
    bool m_mirror = false;
    int m_priority = 0;
    uint64_t m_boneMask = ~uint64_t{0};
    float m_timeScale = 1.0f;
    float m_weight = 1.0f;
    float m_targetWeight = 1.0f;
    float m_fadeTime = 0.0f;
    bool m_expireOnFade = false;
    float m_fadeOutTime = 0.0f;
    float m_fadeInTime = 0.0f;
    tAnimSeqTrigger* m_triggers = nullptr;
    uint64_t m_firedMask = 0;
    uint64_t m_newMask = 0;
    bool m_ended = false;
    bool m_timeSet = false;
    cAnimSequence* m_next = nullptr;

private:
    // Fires the time triggers in (a, b] when a <= b, in [b, a) otherwise.
    void checkTriggers(float a, float b);
    void checkTriggersAtTime(float t);
    void setEndTriggers();
    void fire(int id);
};

static_assert(sizeof(cAnimSequence) <= 256, "a sequence must fit its pool block");
static_assert(sizeof(tAnimSeqTrigger) <= 32, "a trigger must fit its pool block");
