// Threads on the one virtual CPU.

#include <algorithm>

#include "host/machine_internal.h"
#include "rvl/os.h"

using host::Sched;

namespace {

bool ValidPriority(int32_t priority) {
    return priority >= OS_PRIORITY_MIN && priority <= OS_PRIORITY_MAX;
}

}  // namespace

BOOL OSCreateThread(OSThread* thread, OSThreadFunction function, void* argument, void* stack,
                    uint32_t stackSize, int32_t priority, uint16_t attribute) {
    host::Tick();
    if (thread == nullptr || function == nullptr || !ValidPriority(priority)) {
        return FALSE;
    }
    *thread = OSThread{};
    thread->state = OS_THREAD_STATE_READY;
    thread->attr = attribute & OS_THREAD_ATTR_DETACH;
    thread->suspend = 1;
    thread->priority = priority;
    thread->basePriority = priority;
    thread->stackBase = static_cast<uint8_t*>(stack);
    thread->stackSize = stackSize;
    Sched().createThread(thread, function, argument, stackSize);
    return TRUE;
}

void OSExitThread(void* result) {
    host::Tick();
    Sched().exitCurrent(result);
}

void OSCancelThread(OSThread* thread) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    if (thread == scheduler.currentOSThread()) {
        scheduler.exitCurrent(nullptr);
    }
    if (thread->state == OS_THREAD_STATE_EXITED || thread->state == OS_THREAD_STATE_MORIBUND) {
        return;
    }
    // The cancelled thread's host thread stays parked for good.
    scheduler.removeFromQueue(thread);
    host::ReleaseHeldMutexes(thread);
    // A detached thread ends for good; a joinable one waits for its joiner.
    thread->state =
        (thread->attr & OS_THREAD_ATTR_DETACH) ? OS_THREAD_STATE_EXITED : OS_THREAD_STATE_MORIBUND;
    scheduler.wakeAll(&thread->queueJoin);
    scheduler.reschedule();
}

BOOL OSJoinThread(OSThread* thread, void** result) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    if (thread == nullptr || thread == scheduler.currentOSThread() ||
        thread->state == OS_THREAD_STATE_EXITED) {
        return FALSE;
    }
    if (thread->attr & OS_THREAD_ATTR_DETACH) {
        return FALSE;
    }
    while (thread->state != OS_THREAD_STATE_MORIBUND) {
        scheduler.block(&thread->queueJoin);
        if (thread->attr & OS_THREAD_ATTR_DETACH) {
            return FALSE;
        }
    }
    if (result != nullptr) {
        *result = thread->val;
    }
    thread->state = OS_THREAD_STATE_EXITED;
    Sched().forget(thread);
    return TRUE;
}

void OSDetachThread(OSThread* thread) {
    host::Tick();
    thread->attr |= OS_THREAD_ATTR_DETACH;
    if (thread->state == OS_THREAD_STATE_MORIBUND) {
        thread->state = OS_THREAD_STATE_EXITED;
        Sched().forget(thread);
    }
    host::Scheduler& scheduler = Sched();
    scheduler.wakeAll(&thread->queueJoin);
    scheduler.reschedule();
}

int32_t OSResumeThread(OSThread* thread) {
    host::Tick();
    const int32_t previous = thread->suspend;
    if (previous > 0) {
        thread->suspend = previous - 1;
        if (thread->suspend == 0 && thread->state == OS_THREAD_STATE_READY) {
            // A thread becomes ready when its last suspension is lifted: it
            // queues behind the ready threads of its priority.
            Sched().hostOf(thread)->readySequence = Sched().nextReadySequence();
        }
        Sched().reschedule();
    }
    return previous;
}

int32_t OSSuspendThread(OSThread* thread) {
    host::Tick();
    const int32_t previous = thread->suspend;
    if (thread->state == OS_THREAD_STATE_EXITED || thread->state == OS_THREAD_STATE_MORIBUND) {
        return previous;
    }
    thread->suspend = previous + 1;
    host::Scheduler& scheduler = Sched();
    if (thread == scheduler.currentOSThread() && previous == 0) {
        scheduler.dispatch();
    }
    return previous;
}

BOOL OSIsThreadSuspended(OSThread* thread) {
    host::Tick();
    return thread->suspend > 0 ? TRUE : FALSE;
}

BOOL OSIsThreadTerminated(OSThread* thread) {
    host::Tick();
    return (thread->state == OS_THREAD_STATE_MORIBUND || thread->state == OS_THREAD_STATE_EXITED)
               ? TRUE
               : FALSE;
}

OSThread* OSGetCurrentThread() {
    host::Tick();
    return Sched().currentOSThread();
}

int32_t OSGetThreadPriority(OSThread* thread) {
    host::Tick();
    return thread->basePriority;
}

BOOL OSSetThreadPriority(OSThread* thread, int32_t priority) {
    host::Tick();
    if (!ValidPriority(priority)) {
        return FALSE;
    }
    if (thread->state == OS_THREAD_STATE_EXITED || thread->state == OS_THREAD_STATE_MORIBUND) {
        return FALSE;
    }
    thread->basePriority = priority;
    host::Scheduler& scheduler = Sched();
    // Recompute from scratch: the effective priority may only be raised by
    // waiters of mutexes the thread holds.
    thread->priority = OS_PRIORITY_MAX + 1;
    scheduler.updatePriority(thread);
    scheduler.reschedule();
    return TRUE;
}

void OSYieldThread() {
    host::Tick();
    Sched().yield();
}

void OSSleepTicks(OSTime ticks) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    OSThread* thread = scheduler.currentOSThread();
    if (thread == nullptr || scheduler.inInterrupt()) {
        host::Misuse("OSSleepTicks called outside a thread");
    }
    host::HostThread* self = scheduler.hostOf(thread);
    self->sleepEvent = scheduler.scheduleEvent(
        scheduler.now() + std::max<OSTime>(ticks, 0),
        [thread, self] {
            self->sleepEvent = 0;
            Sched().makeReady(thread);
        },
        "sleep");
    scheduler.block(nullptr);
}

// ---------------------------------------------------------------------------
// Thread queues

void OSInitThreadQueue(OSThreadQueue* queue) {
    host::Tick();
    queue->head = nullptr;
    queue->tail = nullptr;
}

void OSSleepThread(OSThreadQueue* queue) {
    host::Tick();
    Sched().block(queue);
}

void OSWakeupThread(OSThreadQueue* queue) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    scheduler.wakeAll(queue);
    scheduler.reschedule();
}
