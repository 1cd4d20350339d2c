// The atomic section, mutexes, conditions, semaphores and message queues.

#include "host/machine_internal.h"
#include "rvl/os.h"

using host::Sched;

// ---------------------------------------------------------------------------
// Interrupts

BOOL OSDisableInterrupts() {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    const bool previous = scheduler.interruptsEnabled();
    scheduler.setInterruptsEnabled(false);
    return previous ? TRUE : FALSE;
}

BOOL OSEnableInterrupts() {
    host::Scheduler& scheduler = Sched();
    const bool previous = scheduler.interruptsEnabled();
    scheduler.setInterruptsEnabled(true);
    host::Tick();
    return previous ? TRUE : FALSE;
}

BOOL OSRestoreInterrupts(BOOL enabled) {
    host::Scheduler& scheduler = Sched();
    const bool previous = scheduler.interruptsEnabled();
    scheduler.setInterruptsEnabled(enabled != FALSE);
    host::Tick();
    return previous ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Mutexes

namespace {

void PushHeld(OSThread* owner, OSMutex* mutex) {
    mutex->link.next = nullptr;
    mutex->link.prev = owner->queueMutex.tail;
    if (owner->queueMutex.tail) {
        owner->queueMutex.tail->link.next = mutex;
    } else {
        owner->queueMutex.head = mutex;
    }
    owner->queueMutex.tail = mutex;
}

void RemoveHeld(OSThread* owner, OSMutex* mutex) {
    if (mutex->link.prev) {
        mutex->link.prev->link.next = mutex->link.next;
    } else {
        owner->queueMutex.head = mutex->link.next;
    }
    if (mutex->link.next) {
        mutex->link.next->link.prev = mutex->link.prev;
    } else {
        owner->queueMutex.tail = mutex->link.prev;
    }
    mutex->link.next = nullptr;
    mutex->link.prev = nullptr;
}

// Frees a mutex whatever its count and readies its waiters (no switch).
void Release(OSMutex* mutex) {
    host::Scheduler& scheduler = Sched();
    OSThread* owner = mutex->thread;
    RemoveHeld(owner, mutex);
    mutex->thread = nullptr;
    mutex->count = 0;
    owner->priority = OS_PRIORITY_MAX + 1;
    scheduler.updatePriority(owner);
    scheduler.wakeAll(&mutex->queue);
}

void Acquire(OSMutex* mutex, int32_t count) {
    host::Scheduler& scheduler = Sched();
    OSThread* self = scheduler.currentOSThread();
    if (self == nullptr) {
        host::Misuse("a mutex was locked outside a thread");
    }
    while (mutex->thread != nullptr && mutex->thread != self) {
        self->mutex = mutex;
        scheduler.enqueueCurrent(&mutex->queue);
        scheduler.updatePriority(mutex->thread);
        scheduler.dispatch();
        self->mutex = nullptr;
    }
    if (mutex->thread == self) {
        mutex->count += count;
        return;
    }
    mutex->thread = self;
    mutex->count = count;
    PushHeld(self, mutex);
}

}  // namespace

namespace host {

void ReleaseHeldMutexes(OSThread* thread) {
    while (OSMutex* mutex = thread->queueMutex.head) {
        Release(mutex);
    }
}

}  // namespace host

void OSInitMutex(OSMutex* mutex) {
    host::Tick();
    *mutex = OSMutex{};
}

void OSLockMutex(OSMutex* mutex) {
    host::Tick();
    Acquire(mutex, 1);
}

void OSUnlockMutex(OSMutex* mutex) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    if (mutex->thread != scheduler.currentOSThread() || mutex->count <= 0) {
        // Unlocking a mutex one does not hold is ignored, as on the console.
        return;
    }
    if (--mutex->count == 0) {
        Release(mutex);
        scheduler.reschedule();
    }
}

BOOL OSTryLockMutex(OSMutex* mutex) {
    host::Tick();
    OSThread* self = Sched().currentOSThread();
    if (mutex->thread == nullptr) {
        mutex->thread = self;
        mutex->count = 1;
        PushHeld(self, mutex);
        return TRUE;
    }
    if (mutex->thread == self) {
        ++mutex->count;
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Conditions

void OSInitCond(OSCond* cond) {
    host::Tick();
    cond->queue = OSThreadQueue{};
}

void OSWaitCond(OSCond* cond, OSMutex* mutex) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    OSThread* self = scheduler.currentOSThread();
    if (mutex->thread != self) {
        host::Misuse("OSWaitCond with a mutex the thread does not hold");
    }
    const int32_t count = mutex->count;
    Release(mutex);
    scheduler.block(&cond->queue);
    Acquire(mutex, count);
}

void OSSignalCond(OSCond* cond) {
    host::Tick();
    host::Scheduler& scheduler = Sched();
    scheduler.wakeAll(&cond->queue);
    scheduler.reschedule();
}

// ---------------------------------------------------------------------------
// Semaphores

void OSInitSemaphore(OSSemaphore* semaphore, int32_t count) {
    host::Tick();
    semaphore->count = count;
    semaphore->queue = OSThreadQueue{};
}

int32_t OSWaitSemaphore(OSSemaphore* semaphore) {
    host::Tick();
    while (semaphore->count <= 0) {
        Sched().block(&semaphore->queue);
    }
    return --semaphore->count;
}

int32_t OSTryWaitSemaphore(OSSemaphore* semaphore) {
    host::Tick();
    if (semaphore->count <= 0) {
        return -1;
    }
    return --semaphore->count;
}

int32_t OSSignalSemaphore(OSSemaphore* semaphore) {
    host::Tick();
    const int32_t count = ++semaphore->count;
    host::Scheduler& scheduler = Sched();
    scheduler.wakeAll(&semaphore->queue);
    scheduler.reschedule();
    return count;
}

int32_t OSGetSemaphoreCount(OSSemaphore* semaphore) {
    host::Tick();
    return semaphore->count;
}

// ---------------------------------------------------------------------------
// Message queues

void OSInitMessageQueue(OSMessageQueue* queue, OSMessage* messages, int32_t count) {
    host::Tick();
    queue->queueSend = OSThreadQueue{};
    queue->queueReceive = OSThreadQueue{};
    queue->msgArray = messages;
    queue->msgCount = count;
    queue->firstIndex = 0;
    queue->usedCount = 0;
}

namespace {

// Waits for room (or fails without blocking); false when it gave up.
bool WaitForRoom(OSMessageQueue* queue, int32_t flags) {
    while (queue->usedCount >= queue->msgCount) {
        if (!(flags & OS_MESSAGE_BLOCK)) {
            return false;
        }
        Sched().block(&queue->queueSend);
    }
    return true;
}

void MessageAdded(OSMessageQueue* queue) {
    host::Scheduler& scheduler = Sched();
    scheduler.wakeAll(&queue->queueReceive);
    scheduler.reschedule();
}

}  // namespace

BOOL OSSendMessage(OSMessageQueue* queue, OSMessage message, int32_t flags) {
    host::Tick();
    if (queue->msgCount <= 0 || !WaitForRoom(queue, flags)) {
        return FALSE;
    }
    const int32_t index = (queue->firstIndex + queue->usedCount) % queue->msgCount;
    queue->msgArray[index] = message;
    ++queue->usedCount;
    MessageAdded(queue);
    return TRUE;
}

BOOL OSJamMessage(OSMessageQueue* queue, OSMessage message, int32_t flags) {
    host::Tick();
    if (queue->msgCount <= 0 || !WaitForRoom(queue, flags)) {
        return FALSE;
    }
    queue->firstIndex = (queue->firstIndex + queue->msgCount - 1) % queue->msgCount;
    queue->msgArray[queue->firstIndex] = message;
    ++queue->usedCount;
    MessageAdded(queue);
    return TRUE;
}

BOOL OSReceiveMessage(OSMessageQueue* queue, OSMessage* message, int32_t flags) {
    host::Tick();
    while (queue->usedCount == 0) {
        if (!(flags & OS_MESSAGE_BLOCK)) {
            return FALSE;
        }
        Sched().block(&queue->queueReceive);
    }
    if (message != nullptr) {
        *message = queue->msgArray[queue->firstIndex];
    }
    queue->firstIndex = (queue->firstIndex + 1) % queue->msgCount;
    --queue->usedCount;
    host::Scheduler& scheduler = Sched();
    scheduler.wakeAll(&queue->queueSend);
    scheduler.reschedule();
    return TRUE;
}
