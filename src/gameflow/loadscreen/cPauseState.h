#pragma once

// The in-game pause states as a small stack: entry 0 is the base state, the
// top entry decides the pause flags the game reads each update. Controller
// pauses push state 2, the load-screen transition pushes 13 while it hands
// input back, and each removes its own entry again.

#include <cstdint>

class cPauseState {
public:
    static constexpr int kStackSize = 8;
    static constexpr int kStateCount = 14;

    // Flag bits the game reads.
    static constexpr uint32_t kFreezeLogic = 1;
    static constexpr uint32_t kFreezeAnimation = 2;
    static constexpr uint32_t kSkipBucket3 = 4;
    static constexpr uint32_t kSkipBucket2 = 16;

    // The load-screen transition's state while input comes back.
    static constexpr int32_t kLoadScreenState = 13;

    // Entry 0 becomes state 0 and the only entry.
    static void Clear();
    // The top entry becomes `state`.
    static void SetBase(int32_t state);
    // One entry more, holding `state`; a full stack replaces its top entry.
    static void Push(int32_t state);
    // Removes `state` from the stack: at the top it is popped and the flags
    // follow the new top; each lower entry holding it is cut out with the
    // flags left as they are. The walk stops at the popped top entry.
    static void Remove(int32_t state);

    // The flag word of a state; 0 for a state outside the table.
    static uint32_t FlagsOf(int32_t state);

    static int32_t Stack[kStackSize];
    static int32_t StackIdx;
    static uint32_t Flags;
    static const uint32_t FlagsTable[kStateCount];
};
