#pragma once

// Main-thread identity, sleeps in milliseconds or timer ticks, and the
// one-shot signal.

#include <cstdint>

#include "rvl/os.h"

// An OS thread by pointer; null stands for the main thread and the all-ones
// pointer for the calling thread.
using THREAD = OSThread;
THREAD* const THREAD_CURRENT = reinterpret_cast<THREAD*>(~uintptr_t{0});

// Records the calling thread as the main thread.
void THREAD_init();
OSThread* THREAD_getmain();
bool THREAD_iscurrent(const THREAD* thread);
// Sleeps for a number of time-base ticks; 0 yields.
void THREAD_yield64(int64_t ticks);
void THREAD_yield(int32_t milliseconds);
void THREAD_yieldticks(int32_t timerTicks);

// A one-slot message queue: a set before the wait is kept, a second one is
// dropped.
struct SIGNAL {
    OSMessageQueue queue;
    OSMessage slot;
};

int SIGNAL_create(SIGNAL* signal);
void SIGNAL_set(SIGNAL* signal);
void SIGNAL_wait(SIGNAL* signal);
// Poisons the record with 0xDEADBEEF so a stale use shows.
void SIGNAL_destroy(SIGNAL* signal);
