#pragma once

// Timers of the hardware voice layer, run once per hardware audio frame from
// the auxiliary-bus callback; each handle runs every `period` frames.

#include "audio/engine/Collection.h"
#include "audio/engine/TimerManager.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

struct HwTimerHandle : Collection::ItemHandle {
    TimerCallback mCallback = nullptr;
    void* mpContext = nullptr;
    const char* mpName = "Unknown";
    u32 mTicks = 0;
    u32 mCountdown = 0;
    u32 mPeriod = 0;
};

class HwTimerManager {
public:
    int AddTimer(HwTimerHandle* handle, TimerCallback callback, void* context, const char* name,
                 u32 period);
    void RemoveTimer(HwTimerHandle* handle);
    void ExecuteTimers();
    void Release();

    Collection mCollection;
    float mSeconds = 0.0f;
    HwTimerHandle* mpRunning = nullptr;
    Collection::ItemNode* mpRemovedNode = nullptr;
};

}  // namespace qz::audio::core
