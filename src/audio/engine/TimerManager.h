#pragma once

// Audio-thread timers in two stages of the command pass: stage 0 before the
// command walk, stage 1 after it.

#include "audio/engine/Collection.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

enum TimerStage : u8 {
    kTimerStageBeforeCommands = 0,
    kTimerStageAfterCommands = 1,
    kTimerStageNotRegistered = 3,
};

// Stored in the handle for whoever lists timers; the engine does not read it.
enum TimerVisibility : u8 {
    kTimerHidden = 0,
    kTimerVisible = 1,
};

using TimerCallback = void (*)(void* context, float seconds);

struct TimerHandle : Collection::ItemHandle {
    TimerCallback mCallback = nullptr;
    void* mpContext = nullptr;
    const char* mpName = "Unknown";
    u32 mTicks = 0;
    u8 mStage = kTimerStageNotRegistered;
    u8 mVisibility = kTimerHidden;
};

class TimerManager {
public:
    static constexpr int kFirstBlockNodes = 74;

    int AddTimer(TimerHandle* handle, TimerCallback callback, void* context, const char* name,
                 TimerStage stage, TimerVisibility visibility);
    // Always 3 (the handle's new stage).
    int RemoveTimer(TimerHandle* handle);
    void ExecuteTimers(TimerStage stage);
    void Defragment();
    void Release();

    Collection mCollections[2];
    float mBlockSeconds = -1.0f;
    TimerHandle* mpRunning = nullptr;
    u8 mRemovedStage = kTimerStageNotRegistered;
    Collection::ItemNode* mpRemovedNode = nullptr;
};

}  // namespace qz::audio::core
