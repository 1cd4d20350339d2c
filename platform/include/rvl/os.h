#pragma once

// Operating-system services of the console as the game calls them: threads on
// one CPU with a strict priority scheduler, thread queues, mutexes,
// semaphores, message queues, alarms, the interrupt-enable state as the atomic
// section, the time base, the memory arenas, cache maintenance and the system
// callbacks. The host layer implements them on a virtual timeline (see
// docs/ARCHITECTURE.md); every call is a scheduling point.

#include "rvl/types.h"

// ---------------------------------------------------------------------------
// Time base

using OSTime = int64_t;   // 64-bit time base, in ticks
using OSTick = uint32_t;  // low 32 bits of the time base; wraps

constexpr uint32_t OS_BUS_CLOCK = 243'000'000;
constexpr uint32_t OS_CORE_CLOCK = 729'000'000;
constexpr uint32_t OS_TIMER_CLOCK = OS_BUS_CLOCK / 4;  // 60,750,000 ticks per second

constexpr OSTime OSSecondsToTicks(int64_t seconds) {
    return seconds * OS_TIMER_CLOCK;
}
constexpr OSTime OSMillisecondsToTicks(int64_t ms) {
    return ms * (OS_TIMER_CLOCK / 1000);
}
constexpr OSTime OSMicrosecondsToTicks(int64_t us) {
    return us * (OS_TIMER_CLOCK / 125'000) / 8;
}
constexpr OSTime OSNanosecondsToTicks(int64_t ns) {
    return ns * (OS_TIMER_CLOCK / 125'000) / 8000;
}
constexpr int64_t OSTicksToSeconds(OSTime ticks) {
    return ticks / OS_TIMER_CLOCK;
}
constexpr int64_t OSTicksToMilliseconds(OSTime ticks) {
    return ticks / (OS_TIMER_CLOCK / 1000);
}
constexpr int64_t OSTicksToMicroseconds(OSTime ticks) {
    return ticks * 8 / (OS_TIMER_CLOCK / 125'000);
}
constexpr int64_t OSTicksToNanoseconds(OSTime ticks) {
    return ticks * 8000 / (OS_TIMER_CLOCK / 125'000);
}

// Signed difference of two ticks, correct across a wrap.
constexpr int32_t OSDiffTick(OSTick later, OSTick earlier) {
    return static_cast<int32_t>(later - earlier);
}

OSTime OSGetTime();
OSTick OSGetTick();

struct OSCalendarTime {
    int32_t sec;   // 0-59 (60 on a leap second, never here)
    int32_t min;   // 0-59
    int32_t hour;  // 0-23
    int32_t mday;  // 1-31
    int32_t mon;   // 0-11
    int32_t year;  // full year, e.g. 2000
    int32_t wday;  // 0-6, Sunday = 0
    int32_t yday;  // 0-365
    int32_t msec;  // 0-999
    int32_t usec;  // 0-999
};

// Converts a time-base value (ticks since the console's epoch, 2000-01-01
// 00:00:00) to calendar fields. The time base starts at the host's start date
// (--date), so OSGetTime() converts to the current date.
void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* out);

// ---------------------------------------------------------------------------
// Start-up, arenas, cache

void OSInit();

void* OSGetMEM1ArenaLo();
void* OSGetMEM1ArenaHi();
void* OSGetMEM2ArenaLo();
void* OSGetMEM2ArenaHi();
void OSSetMEM1ArenaLo(void* address);
void OSSetMEM1ArenaHi(void* address);
void OSSetMEM2ArenaLo(void* address);
void OSSetMEM2ArenaHi(void* address);

// Cache maintenance and the paired-single quantisation registers: the host has
// coherent memory, so these are accepted and do nothing.
void DCFlushRange(void* address, uint32_t size);
void DCFlushRangeNoSync(void* address, uint32_t size);
void DCInvalidateRange(void* address, uint32_t size);
void DCStoreRange(void* address, uint32_t size);
void DCStoreRangeNoSync(void* address, uint32_t size);
void ICInvalidateRange(void* address, uint32_t size);
void PPCSync();
void OSInitFastCast();
void OSSetGQR(int index, uint32_t value);

// ---------------------------------------------------------------------------
// Interrupts: the atomic section

// Disables interrupt delivery for the calling thread and returns the previous
// state (TRUE when they were enabled).
BOOL OSDisableInterrupts();
// Enables interrupts and returns the previous state; pending interrupts are
// delivered at once.
BOOL OSEnableInterrupts();
// Restores a state returned by OSDisableInterrupts or OSEnableInterrupts and
// returns the state it replaced.
BOOL OSRestoreInterrupts(BOOL enabled);

// ---------------------------------------------------------------------------
// Threads

struct OSThread;
struct OSMutex;

struct OSThreadQueue {
    OSThread* head;
    OSThread* tail;
};

struct OSMutexLink {
    OSMutex* next;
    OSMutex* prev;
};

struct OSMutexQueue {
    OSMutex* head;
    OSMutex* tail;
};

struct OSMutex {
    OSThreadQueue queue;  // threads waiting for it
    OSThread* thread;     // owner, null when free
    int32_t count;        // lock count of the owner
    OSMutexLink link;     // in the owner's list of held mutexes
};

enum : uint16_t {
    OS_THREAD_STATE_EXITED = 0,
    OS_THREAD_STATE_READY = 1,
    OS_THREAD_STATE_RUNNING = 2,
    OS_THREAD_STATE_WAITING = 4,
    OS_THREAD_STATE_MORIBUND = 8,
};

enum : uint16_t {
    OS_THREAD_ATTR_DETACH = 0x0001,
};

constexpr int32_t OS_PRIORITY_MIN = 0;   // most urgent
constexpr int32_t OS_PRIORITY_MAX = 31;  // least urgent
constexpr int32_t OS_PRIORITY_IDLE = OS_PRIORITY_MAX;
constexpr int32_t OS_MAIN_THREAD_PRIORITY = 16;

struct OSThreadLink {
    OSThread* next;
    OSThread* prev;
};

namespace host {
struct HostThread;
}

// A thread record, owned by the caller of OSCreateThread. Only the state,
// attribute, priorities, suspend count and result are meant to be read.
struct OSThread {
    uint16_t state;
    uint16_t attr;
    int32_t suspend;          // > 0: suspended
    int32_t priority;         // effective priority (raised by mutexes it holds)
    int32_t basePriority;     // priority as set
    void* val;                // the entry's result once it has ended
    OSThreadQueue* queue;     // the queue it waits on, if any
    OSThreadLink link;        // in that queue
    OSThreadQueue queueJoin;  // threads joining it
    OSMutex* mutex;           // the mutex it waits for, if any
    OSMutexQueue queueMutex;  // mutexes it holds
    OSThreadLink linkActive;  // in the list of all threads
    uint8_t* stackBase;       // as given by the caller (top of its stack)
    uint32_t stackSize;
    host::HostThread* host;  // host side of the thread
};

using OSThreadFunction = void* (*)(void* argument);

// Creates a suspended thread; `stack` is the top (highest address) of the
// caller's stack memory, which the host does not run on: host threads get a
// host stack of at least 256 KiB.
BOOL OSCreateThread(OSThread* thread, OSThreadFunction function, void* argument, void* stack,
                    uint32_t stackSize, int32_t priority, uint16_t attribute);
// Ends the calling thread with a result, as returning from its entry does.
[[noreturn]] void OSExitThread(void* result);
void OSCancelThread(OSThread* thread);
BOOL OSJoinThread(OSThread* thread, void** result);
void OSDetachThread(OSThread* thread);
// Returns the suspend count before the call.
int32_t OSResumeThread(OSThread* thread);
int32_t OSSuspendThread(OSThread* thread);
BOOL OSIsThreadSuspended(OSThread* thread);
BOOL OSIsThreadTerminated(OSThread* thread);
OSThread* OSGetCurrentThread();
int32_t OSGetThreadPriority(OSThread* thread);
BOOL OSSetThreadPriority(OSThread* thread, int32_t priority);
void OSYieldThread();
void OSSleepTicks(OSTime ticks);

inline void OSSleepMilliseconds(int64_t ms) {
    OSSleepTicks(OSMillisecondsToTicks(ms));
}
inline void OSSleepMicroseconds(int64_t us) {
    OSSleepTicks(OSMicrosecondsToTicks(us));
}

void OSInitThreadQueue(OSThreadQueue* queue);
// Sleeps until OSWakeupThread on this queue; never wakes without one.
void OSSleepThread(OSThreadQueue* queue);
// Wakes every thread sleeping on the queue; with no sleeper the wake-up is lost.
void OSWakeupThread(OSThreadQueue* queue);

// ---------------------------------------------------------------------------
// Mutexes (recursive, with priority inheritance) and conditions

void OSInitMutex(OSMutex* mutex);
void OSLockMutex(OSMutex* mutex);
void OSUnlockMutex(OSMutex* mutex);
// FALSE when another thread holds it.
BOOL OSTryLockMutex(OSMutex* mutex);

struct OSCond {
    OSThreadQueue queue;
};

void OSInitCond(OSCond* cond);
// Releases the mutex entirely, sleeps until signalled, then takes it again
// with the same lock count.
void OSWaitCond(OSCond* cond, OSMutex* mutex);
void OSSignalCond(OSCond* cond);

// ---------------------------------------------------------------------------
// Semaphores

struct OSSemaphore {
    int32_t count;
    OSThreadQueue queue;
};

void OSInitSemaphore(OSSemaphore* semaphore, int32_t count);
// Waits until the count is positive, takes one and returns the count left.
int32_t OSWaitSemaphore(OSSemaphore* semaphore);
// Takes one if the count is positive and returns the count left; returns a
// negative value when nothing was taken.
int32_t OSTryWaitSemaphore(OSSemaphore* semaphore);
// Adds one and returns the count after the signal.
int32_t OSSignalSemaphore(OSSemaphore* semaphore);
int32_t OSGetSemaphoreCount(OSSemaphore* semaphore);

// ---------------------------------------------------------------------------
// Message queues of one-word messages

using OSMessage = void*;

enum : int32_t {
    OS_MESSAGE_NOBLOCK = 0,
    OS_MESSAGE_BLOCK = 1,
};

struct OSMessageQueue {
    OSThreadQueue queueSend;
    OSThreadQueue queueReceive;
    OSMessage* msgArray;
    int32_t msgCount;
    int32_t firstIndex;
    int32_t usedCount;
};

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* messages, int32_t count);
// Appends a message; without OS_MESSAGE_BLOCK fails (FALSE) when full.
BOOL OSSendMessage(OSMessageQueue* queue, OSMessage message, int32_t flags);
// Puts a message at the front; without OS_MESSAGE_BLOCK fails when full.
BOOL OSJamMessage(OSMessageQueue* queue, OSMessage message, int32_t flags);
// Takes the oldest message; without OS_MESSAGE_BLOCK fails when empty.
BOOL OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int32_t flags);

// ---------------------------------------------------------------------------
// Alarms: handlers run in interrupt context on the timeline

struct OSContext;  // the interrupted context; opaque on the host
struct OSAlarm;
using OSAlarmHandler = void (*)(OSAlarm* alarm, OSContext* context);

struct OSAlarm {
    OSAlarmHandler handler;
    uint32_t tag;
    OSTime fire;    // next firing time
    OSTime period;  // 0: one-shot
    OSTime start;
    void* userData;
    uint64_t eventId;  // host timeline event, 0 when not set
};

void OSCreateAlarm(OSAlarm* alarm);
void OSSetAlarm(OSAlarm* alarm, OSTime tick, OSAlarmHandler handler);
void OSSetAbsAlarm(OSAlarm* alarm, OSTime time, OSAlarmHandler handler);
void OSSetPeriodicAlarm(OSAlarm* alarm, OSTime start, OSTime period, OSAlarmHandler handler);
void OSCancelAlarm(OSAlarm* alarm);
void OSSetAlarmUserData(OSAlarm* alarm, void* data);
void* OSGetAlarmUserData(const OSAlarm* alarm);

// ---------------------------------------------------------------------------
// Fatal stops, reset, power

// Prints the message and ends the run (exit code host::kExitPanic).
[[noreturn]] void OSPanic(const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Shows a fatal message and ends the run (exit code host::kExitFatal).
[[noreturn]] void OSFatal(GXColor foreground, GXColor background, const char* message);
[[noreturn]] void OSRestart(uint32_t resetCode);
[[noreturn]] void OSReturnToMenu();
[[noreturn]] void OSShutdownSystem();

enum : uint32_t {
    OS_RESETCODE_RESTART = 0x80000000,
};

using OSResetCallback = void (*)();
using OSPowerCallback = void (*)();
// Each returns the callback it replaces.
OSResetCallback OSSetResetCallback(OSResetCallback callback);
OSPowerCallback OSSetPowerCallback(OSPowerCallback callback);
// The code given to OSRestart by the previous run; 0 on a cold start.
uint32_t OSGetResetCode();
// State of the reset button, TRUE while held.
BOOL OSGetResetButtonState();

void OSReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

#define OSHalt(message) OSPanic(__FILE__, __LINE__, "%s", message)
