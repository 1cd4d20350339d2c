#pragma once

// Periodic tasks that run on the main thread only, inside whichever
// main-thread loop calls SYNCTASK_run.

#include <cstdint>

// Called with the user pointer and how many ticks late the call is.
using SYNCTASKFUNC = void (*)(void* user, int32_t ticksLate);

constexpr int kSyncTaskSlots = 16;

// Registers the function, or re-registers it in its own slot. Period -1 runs
// it at every SYNCTASK_run, 0 and 1 every tick; the first run is due `delay`
// ticks from now. False when all 16 slots hold other functions: the task is
// refused.
bool SYNCTASK_add(SYNCTASKFUNC function, int32_t period, int32_t delay, void* user);
// Runs the due tasks; does nothing on any thread but the main thread, and
// never re-enters a task that is running.
void SYNCTASK_run();
