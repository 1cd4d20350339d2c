#pragma once

// Shared by the dance cues and feedback elements: the bus walks over the
// read window, the follower's smoothing rates, the quad flags and the
// search for a dancer's next icon event on the target timeline.

#include <cstdint>

#include "core/math/ARGBColour.h"
#include "core/message/MsgBus.h"
#include "dance/moves/MoveQuery.h"
#include "dance/moves/MoveTimeline.h"
#include "hud/hud_karaoke_draw.h"

namespace huddance {

using hudkaraoke::SortKey;
using hudkaraoke::Texture;

// Every dancer follower of the dance HUD smooths at these rates.
constexpr float kPositionRate = 0.19622411f;
constexpr float kScaleRate = 0.11457171f;

// Quad flags: centred both ways; left-aligned and vertically centred.
constexpr unsigned kCentred = 4 + 16;
constexpr unsigned kLeftMiddle = 16;

// The per-dancer tables hold dancers 0 and 1; messages naming another
// index are not for this HUD.
inline bool IsDancer(int32_t dancer) {
    return dancer == 0 || dancer == 1;
}

inline float Clamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

inline tARGB White(float alpha = 1.0f) {
    return tARGB(alpha, 1.0f, 1.0f, 1.0f);
}

// Visits the messages of type T in the read window, in posting order.
template <class T, class Visit>
void ForEachMsg(Visit visit) {
    const cMsgBus* bus = cMsgBus::ms_instance;
    if (bus == nullptr) {
        return;
    }
    for (const T* msg = bus->ReadFrameMsg<T>(); msg != nullptr; msg = bus->NextReadFrameMsg(msg)) {
        visit(*msg);
    }
}

template <class T>
const T* FirstMsg() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    return bus != nullptr ? bus->ReadFrameMsg<T>() : nullptr;
}

// Posts a message when there is a bus.
template <class T>
void PostMsg(const T& msg) {
    if (cMsgBus::ms_instance != nullptr) {
        cMsgBus::ms_instance->WriteMsg(msg);
    }
}

inline bool IsIconEvent(const MoveTimeline::Iterator& it) {
    return it.AtGroovy() || it.AtSequenceTrigger() || it.AtSequenceBegin();
}

// From the query's target iterator, the first icon event stepping forwards
// or backwards (the event it starts on is not tested); the iterator where
// the walk stops when there is none.
inline MoveTimeline::Iterator FindIconEvent(const MoveQuery* query, bool forwards) {
    if (query == nullptr) {
        return MoveTimeline::Iterator();
    }
    MoveTimeline::Iterator it = query->m_targetIt;
    while (forwards ? it.MoveToNextEvent(MoveTimeline::kEndTime)
                    : it.MoveToPreviousEvent(MoveTimeline::kBeforeStartTime)) {
        if (IsIconEvent(it)) {
            return it;
        }
    }
    return it;
}

}  // namespace huddance
