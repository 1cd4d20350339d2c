/*
 * Runs the clocks, weight fade and triggers of one playing sequence. updateSubAnim moves a clip's
 * clock and, for clip 0 only, works out which trigger times the step passed; fire collects their
 * ids as bits in m_firedMask and m_newMask. updateWeight moves the fade separately and tells the
 * caller when the sequence should expire. m_newMask and m_ended describe the latest update of clip
 * 0 and must be read before the next one.
 */
#include "characters/anim/AnimSequence.h"

#include <new>

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/anim/adf_format.h"
#include "core/memory/Allocators.h"
#include "core/shell/gx_colour.h"

namespace {

// Ids wrap at 64, so id 66 shares bit 2 with id 2.
uint64_t TriggerBit(int id) {
    return uint64_t{1} << (static_cast<unsigned>(id) & 63u);
}

// The clip's length in seconds, read from its bank entry; 0 when the bank
// is not loaded or holds no such entry.
float ClipDuration(tAnimID anim) {
    if (cAnimDataBase::TheAnimDataBase == nullptr) {
        return 0.0f;
    }
    const cAdfDataSource* source = cAnimDataBase::TheAnimDataBase->sourceOf(anim);
    if (source == nullptr || AnimIDEntry(anim) >= source->entryCount()) {
        return 0.0f;
    }
    // The length counts the intervals between frames: 31 frames at 30 a second last 1 second.
    return static_cast<float>(source->entry(AnimIDEntry(anim)).frames - 1) / adf::kFramesPerSecond;
}

}  // namespace

// As operator new is noexcept, a null result makes the new expression yield null without running
// the constructor, which is why the callers test for it.
void* tAnimSeqTrigger::operator new(std::size_t size) noexcept {
    return vkNew(size, 0, fixedSizeAllocator_VK_32);
}

void tAnimSeqTrigger::operator delete(void* block) noexcept {
    vkDelete(block, fixedSizeAllocator_VK_32);
}

void* cAnimSequence::operator new(std::size_t size) noexcept {
    return vkNew(size, 0, fixedSizeAllocator_VK_256);
}

void cAnimSequence::operator delete(void* block) noexcept {
    vkDelete(block, fixedSizeAllocator_VK_256);
}

cAnimSequence::cAnimSequence(int id) : m_id(id), m_pose(tPose::Identity) {}

cAnimSequence::~cAnimSequence() {
    removeAllTriggers();
}

void cAnimSequence::setSubAnim(int i, tAnimID anim) {
    tSubAnim& sub = m_sub[i];
    sub.anim = anim;
    sub.duration = ClipDuration(anim);
    if (!sub.active) {
        sub.time = 0.0f;
        sub.rate = 1.0f;
        sub.weight = 1.0f;
        sub.active = true;
        sub.type = kHold;
        // Interval checks leave out their starting point, so a trigger exactly at the start time
        // fires through this flag at clip 0's next update.
        m_timeSet = true;
    }
}

void cAnimSequence::setSubAnimTime(int i, float t) {
    m_sub[i].time = t;
    m_timeSet = true;
}

// An id counts as new only while its bit is absent from m_firedMask. Nothing here clears that
// mask, so a looping clip does not report the same id as new on each pass.
void cAnimSequence::fire(int id) {
    const uint64_t bit = TriggerBit(id);
    if ((m_firedMask & bit) == 0) {
        m_newMask |= bit;
    }
    m_firedMask |= bit;
}

void cAnimSequence::checkTriggers(float a, float b) {
    if (a == b) {
        return;
    }
    for (const tAnimSeqTrigger* trigger = m_triggers; trigger != nullptr; trigger = trigger->next) {
        if (trigger->isEnd) {
            continue;
        }
        const float t = trigger->time;
        // The start is left out and the end included, so a trigger at 0.5 fires in the step from
        // 0.4 to 0.5 and not again from 0.5 to 0.6.
        if (a <= b ? (a < t && t <= b) : (b <= t && t < a)) {
            fire(trigger->id);
        }
    }
}

void cAnimSequence::checkTriggersAtTime(float t) {
    for (const tAnimSeqTrigger* trigger = m_triggers; trigger != nullptr; trigger = trigger->next) {
        if (!trigger->isEnd && trigger->time == t) {
            fire(trigger->id);
        }
    }
}

void cAnimSequence::setEndTriggers() {
    m_ended = true;
    for (const tAnimSeqTrigger* trigger = m_triggers; trigger != nullptr; trigger = trigger->next) {
        if (trigger->isEnd) {
            fire(trigger->id);
        }
    }
}

int cAnimSequence::updateSubAnim(int i, float dt) {
    tSubAnim& sub = m_sub[i];
    const bool fires = i == 0;
    const float t0 = sub.time;
    const float length = sub.duration;
    float t1 = t0 + dt * m_timeScale * sub.rate;
    if (fires) {
        m_newMask = 0;
        m_ended = false;
        if (m_timeSet) {
            checkTriggersAtTime(t0);
            m_timeSet = false;
        }
    }
    if (sub.type == kHold) {
        // Reaching either bound is an end, and a clock held there ends again at every update.
        if (t1 <= 0.0f) {
            t1 = 0.0f;
            if (fires) {
                setEndTriggers();
            }
        } else if (t1 >= length) {
            t1 = length;
            if (fires) {
                setEndTriggers();
            }
        }
        if (fires) {
            checkTriggers(t0, t1);
        }
    } else if (!(length > 0.0f)) {
        // A clip without length (or not loaded) cannot wrap: its clock stays
        // at the start and every update is an end, instead of a division by
        // zero.
        t1 = 0.0f;
        if (fires) {
            setEndTriggers();
        }
    } else if (t1 >= 0.0f && t1 < length) {
        if (fires) {
            checkTriggers(t0, t1);
        }
    } else {
        // With length 2, a clock of 5 gives 2 loops and wraps to 1; a clock of -0.5 gives -1 and
        // wraps to 1.5.
        const int loops = shell::FloorToInt(t1 / length);
        t1 = t1 - length * static_cast<float>(loops);
        if (fires) {
            setEndTriggers();
            if (loops > 1) {
                checkTriggers(0.0f, length);
            } else if (loops < -1) {
                checkTriggers(length, 0.0f);
            } else if (loops == 1) {
                // Ending at or beyond the old time after one wrap means a whole length was
                // covered, so one full pass finds every trigger. Otherwise the step splits at the
                // seam: with length 2, going from 1.5 to 0.5 checks 1.5 to 2, then 0 to 0.5.
                if (t1 >= t0) {
                    checkTriggers(0.0f, length);
                } else {
                    checkTriggers(t0, length);
                    checkTriggers(0.0f, t1);
                }
            } else if (loops == -1) {
                if (t1 <= t0) {
                    checkTriggers(length, 0.0f);
                } else {
                    checkTriggers(t0, 0.0f);
                    checkTriggers(length, t1);
                }
            }
        }
    }
    sub.time = t1;
    return 0;
}

int cAnimSequence::updateWeight(float dt) {
    if (m_fadeTime == 0.0f) {
        // Zero means no fade is running, so a finished fade reports its expiry just once.
        return 0;
    }
    if (m_fadeTime <= dt) {
        m_weight = m_targetWeight;
        m_fadeTime = 0.0f;
        return m_expireOnFade ? 1 : 0;
    }
    // Taking dt's share of the time left keeps the fade linear: from 1 to 0 over 1 second, steps
    // of 0.25 give 0.75, then 0.5. The share needs the old m_fadeTime, so that is reduced
    // afterwards.
    m_weight = m_weight + (dt / m_fadeTime) * (m_targetWeight - m_weight);
    m_fadeTime = m_fadeTime - dt;
    return 0;
}

void cAnimSequence::fadeWeight(float target, float time) {
    m_targetWeight = target;
    m_fadeTime = time;
    // A new fade calls off an expiry requested earlier.
    m_expireOnFade = false;
}

void cAnimSequence::fadeOutAndExpire(float time) {
    // With 0.2 seconds left of a fade to 0, a request for 0.5 keeps the 0.2; with 0.5 left, a
    // request for 0.2 shortens it.
    const bool shorterFadeToZero =
        m_targetWeight == 0.0f && m_fadeTime > 0.0f && m_fadeTime <= time;
    if (!shorterFadeToZero) {
        m_fadeTime = time;
    }
    m_targetWeight = 0.0f;
    m_expireOnFade = true;
}

void cAnimSequence::addTrigger(float time, int id) {
    auto* trigger = new tAnimSeqTrigger;
    if (trigger == nullptr) {
        return;
    }
    trigger->id = id;
    trigger->isEnd = false;
    trigger->time = time;
    trigger->next = m_triggers;
    m_triggers = trigger;
}

void cAnimSequence::addEndTrigger(int id) {
    auto* trigger = new tAnimSeqTrigger;
    if (trigger == nullptr) {
        return;
    }
    trigger->id = id;
    trigger->isEnd = true;
    trigger->time = 0.0f;
    trigger->next = m_triggers;
    m_triggers = trigger;
}

void cAnimSequence::removeEndTrigger(int id) {
    // Walking the links rather than the nodes lets the head be removed like any other. Only the
    // first match goes, which is the one added last.
    for (tAnimSeqTrigger** link = &m_triggers; *link != nullptr; link = &(*link)->next) {
        if ((*link)->isEnd && (*link)->id == id) {
            tAnimSeqTrigger* gone = *link;
            *link = gone->next;
            delete gone;
            return;
        }
    }
}

void cAnimSequence::removeAllTriggers() {
    while (m_triggers != nullptr) {
        tAnimSeqTrigger* gone = m_triggers;
        m_triggers = gone->next;
        delete gone;
    }
}

float cAnimSequence::getNetWeight(int i) const {
    const tSubAnim& sub = m_sub[i];
    float w = m_weight * sub.weight;
    if (m_fadeInTime > 0.0f && sub.time < m_fadeInTime) {
        const float ramp = sub.time / m_fadeInTime;
        // The ramp is a ceiling, not a factor: at weight 0.8, a ramp of 0.2 gives 0.2, while a
        // ramp of 0.9 leaves 0.8.
        w = ramp < w ? ramp : w;
    }
    const float left = sub.duration - sub.time;
    if (m_fadeOutTime > 0.0f && left < m_fadeOutTime) {
        const float ramp = left / m_fadeOutTime;
        w = ramp < w ? ramp : w;
    }
    return w;
}
