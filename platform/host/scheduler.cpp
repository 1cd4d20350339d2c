#include "host/scheduler.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <limits>
#include <thread>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "host/frame_times.h"
#include "host/machine_internal.h"
#include "host/wall_wait.h"

namespace host {

namespace {

int64_t SteadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadySleep(int64_t nanoseconds) {
    // One host thread runs at a time: the waits are one after another.
    static WallWait wait(
        WallClock{SteadyNanoseconds,
                  [](int64_t ns) { std::this_thread::sleep_for(std::chrono::nanoseconds(ns)); }},
        [] {
#if defined(__SSE2__)
            _mm_pause();
#else
            std::this_thread::yield();
#endif
        });
    wait.Wait(nanoseconds);
}

// Host stacks are generous whatever the game asks for: host code (and the
// sanitizers) need more room than the console's hand-sized stacks.
#if defined(ENCORE_SANITIZE)
constexpr size_t kMinimumHostStack = 8u << 20;
#else
constexpr size_t kMinimumHostStack = 1u << 20;
#endif

enum TraceKind : uint64_t {
    kTraceSwitch = 1,
    kTraceEvent = 2,
    kTraceExit = 3,
    kTraceValue = 4,
};

const char* StateName(uint16_t state) {
    switch (state) {
        case OS_THREAD_STATE_EXITED:
            return "exited";
        case OS_THREAD_STATE_READY:
            return "ready";
        case OS_THREAD_STATE_RUNNING:
            return "running";
        case OS_THREAD_STATE_WAITING:
            return "waiting";
        case OS_THREAD_STATE_MORIBUND:
            return "ended (not joined)";
        default:
            return "?";
    }
}

}  // namespace

WallClock SteadyWallClock() {
    return WallClock{SteadyNanoseconds, SteadySleep};
}

Scheduler::Scheduler(const MachineConfig& config) : config_(config), now_(config.startDate) {
    wallStartNs_ = config_.wallClock.nowNs();
    wallStartTicks_ = now_;
    lastPointNs_.store(SteadyNanoseconds());
}

// ---------------------------------------------------------------------------
// Time and interrupts

void Scheduler::noteSchedulingPoint() {
    if (config_.watchdogSeconds > 0) {
        lastPointNs_.store(SteadyNanoseconds(), std::memory_order_relaxed);
    }
}

OSTime Scheduler::wallTicks() const {
    const int64_t elapsedNs = config_.wallClock.nowNs() - wallStartNs_;
    // 60,750,000 ticks per second = 243 ticks per 4,000 ns.
    return wallStartTicks_ + elapsedNs / 4000 * 243 + (elapsedNs % 4000) * 243 / 4000;
}

// The wall clock only holds the timeline back and never moves it on, so a
// real-time run plays the virtual clock's game. A timeline that jumped to
// the wall clock after a late frame handed every event of the jump to the
// CPU at once: a dozen audio frames with no turn for the audio thread to
// refill between them, a song whose clock fell behind its music, a round
// that ended a second late. Behind the wall clock the timeline catches up
// by not sleeping.
void Scheduler::sleepUntil(OSTime at) {
    const OSTime wall = wallTicks();
    if (at > wall) {
        frame_times::Scope idle(frame_times::kIdle);
        // Rounded up: the wall clock has reached `at` when the sleep ends.
        config_.wallClock.sleepNs(((at - wall) * 4000 + 242) / 243);
    }
}

// A lag longer than the catch-up limit (a stall of the host) is forgiven,
// as if the wall clock had waited, so that the timeline does not then race
// the wall clock for as long as the stall lasted.
void Scheduler::forgiveLag(OSTime at) {
    const OSTime wall = wallTicks();
    if (wall - at > config_.realTimeCatchUp) {
        wallStartTicks_ -= wall - at - config_.realTimeCatchUp;
    }
}

void Scheduler::waitForPacedEvent() {
    // The timeline may run ahead of the wall clock (the CPU's call costs,
    // the lead taken while idle), but the screen keeps its own cadence: a
    // retrace due early on the timeline waits for its wall time, in place,
    // so that every event after it keeps its order.
    if (config_.clock == ClockMode::RealTime &&
        events_.begin()->second.pacing == EventPacing::WallClock) {
        const OSTime at = events_.begin()->first.at;
        sleepUntil(at);
        forgiveLag(at);
    }
}

void Scheduler::tick() {
    if (ending_) {
        return;
    }
    now_ += config_.callCost;
    noteSchedulingPoint();
    // With interrupts disabled too: the game's code goes on at this time.
    finishBesideReads();
    deliverDueEvents();
    reschedule();
}

void Scheduler::poll() {
    tick();
}

void Scheduler::setInterruptsEnabled(bool enabled) {
    interruptsEnabled_ = enabled;
    if (enabled && !ending_) {
        deliverDueEvents();
        reschedule();
    }
}

EventId Scheduler::scheduleEvent(OSTime at, std::function<void()> handler, const char* name,
                                 EventPacing pacing) {
    const EventId id = nextEventSequence_++;
    const EventKey key{std::max(at, now_), id, 0};
    events_.emplace(key, Event{std::move(handler), name, id, pacing});
    eventKeys_.emplace(id, key);
    return id;
}

void Scheduler::scheduleReservedEvent(OSTime at, EventOrder order, uint64_t index,
                                      std::function<void()> handler, const char* name) {
    const EventId id = nextReservedId_++;
    const EventKey key{at, order, index};
    events_.emplace(key, Event{std::move(handler), name, id});
    eventKeys_.emplace(id, key);
}

bool Scheduler::cancelEvent(EventId id) {
    auto found = eventKeys_.find(id);
    if (found == eventKeys_.end()) {
        return false;
    }
    events_.erase(found->second);
    eventKeys_.erase(found);
    return true;
}

void Scheduler::deliverDueEvents() {
    while (interruptsEnabled_ && !ending_) {
        settleBesideWork(now_);
        finishBesideReads();
        if (events_.empty() || events_.begin()->first.at > now_) {
            break;
        }
        waitForPacedEvent();
        runOneEvent();
    }
}

bool Scheduler::runOneEvent() {
    auto first = events_.begin();
    Event event = std::move(first->second);
    const OSTime at = first->first.at;
    eventKeys_.erase(event.id);
    events_.erase(first);
    traceValue(kTraceEvent);
    traceValue(static_cast<uint64_t>(at));

    const bool saved = interruptsEnabled_;
    interruptsEnabled_ = false;
    ++interruptDepth_;
    event.handler();
    --interruptDepth_;
    interruptsEnabled_ = saved;
    return true;
}

// ---------------------------------------------------------------------------
// Threads

void Scheduler::forget(OSThread* thread) {
    auto found = hostThreads_.find(thread);
    if (found != hostThreads_.end()) {
        found->second->os = nullptr;
        hostThreads_.erase(found);
    }
}

HostThread* Scheduler::hostOf(OSThread* thread) const {
    auto found = hostThreads_.find(thread);
    return found == hostThreads_.end() ? nullptr : found->second;
}

void Scheduler::createThread(OSThread* thread, OSThreadFunction entry, void* argument,
                             uint32_t /*stackSize*/) {
    if (HostThread* old = hostOf(thread)) {
        old->os = nullptr;
    }
    auto* host = new HostThread();
    host->os = thread;
    host->index = static_cast<uint32_t>(threads_.size());
    host->entry = entry;
    host->argument = argument;
    host->name = "thread " + std::to_string(host->index);
    thread->host = host;
    threads_.push_back(host);
    hostThreads_[thread] = host;
}

void Scheduler::startFirstThread(OSThread* thread) {
    HostThread* host = hostOf(thread);
    thread->suspend = 0;
    thread->state = OS_THREAD_STATE_RUNNING;
    host->readySequence = nextReadySequence_++;
    host->savedInterrupts = true;
    std::unique_lock<std::mutex> lock(handoff_);
    current_ = host;
    host->started = true;
    startHostThread(host);
}

void Scheduler::startHostThread(HostThread* host) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, kMinimumHostStack);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    const int result = pthread_create(&handle, &attributes, &Scheduler::threadMain, host);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        std::fprintf(stderr, "host: cannot start a host thread (error %d)\n", result);
        std::abort();
    }
}

void* Scheduler::threadMain(void* argument) {
    auto* self = static_cast<HostThread*>(argument);
    Scheduler& scheduler = Sched();
    {
        std::unique_lock<std::mutex> lock(scheduler.handoff_);
        scheduler.waitUntilCurrent(lock, self);
    }
    void* result = self->entry(self->argument);
    scheduler.finishCurrent(result);
    return nullptr;
}

bool Scheduler::isRunnable(const OSThread* thread) const {
    return (thread->state == OS_THREAD_STATE_READY || thread->state == OS_THREAD_STATE_RUNNING) &&
           thread->suspend <= 0;
}

HostThread* Scheduler::pickNext() const {
    HostThread* best = nullptr;
    for (HostThread* candidate : threads_) {
        const OSThread* thread = candidate->os;
        // A host thread whose record was forgotten or handed to a newer
        // thread has ended and never runs again.
        if (thread == nullptr || thread->host != candidate || !isRunnable(thread)) {
            continue;
        }
        if (best == nullptr || thread->priority < best->os->priority ||
            (thread->priority == best->os->priority &&
             candidate->readySequence < best->readySequence)) {
            best = candidate;
        }
    }
    return best;
}

void Scheduler::makeReady(OSThread* thread) {
    if (thread->state != OS_THREAD_STATE_WAITING) {
        return;
    }
    HostThread* host = hostOf(thread);
    thread->state = OS_THREAD_STATE_READY;
    thread->queue = nullptr;
    if (host->sleepEvent != 0) {
        cancelEvent(host->sleepEvent);
        host->sleepEvent = 0;
    }
    host->readySequence = nextReadySequence_++;
}

void Scheduler::removeFromQueue(OSThread* thread) {
    OSThreadQueue* queue = thread->queue;
    if (queue == nullptr) {
        return;
    }
    if (thread->link.prev) {
        thread->link.prev->link.next = thread->link.next;
    } else {
        queue->head = thread->link.next;
    }
    if (thread->link.next) {
        thread->link.next->link.prev = thread->link.prev;
    } else {
        queue->tail = thread->link.prev;
    }
    thread->link.next = nullptr;
    thread->link.prev = nullptr;
    thread->queue = nullptr;
}

void Scheduler::enqueueCurrent(OSThreadQueue* queue) {
    if (interruptDepth_ > 0) {
        Misuse("a blocking call inside an interrupt handler");
    }
    OSThread* thread = current_->os;
    thread->state = OS_THREAD_STATE_WAITING;
    if (queue != nullptr) {
        thread->queue = queue;
        thread->link.next = nullptr;
        thread->link.prev = queue->tail;
        if (queue->tail) {
            queue->tail->link.next = thread;
        } else {
            queue->head = thread;
        }
        queue->tail = thread;
    }
}

void Scheduler::block(OSThreadQueue* queue) {
    enqueueCurrent(queue);
    dispatch();
}

void Scheduler::wakeAll(OSThreadQueue* queue) {
    while (OSThread* thread = queue->head) {
        removeFromQueue(thread);
        makeReady(thread);
    }
}

void Scheduler::reschedule() {
    if (interruptDepth_ > 0 || current_ == nullptr || ending_) {
        return;
    }
    HostThread* next = pickNext();
    if (next != nullptr && next != current_) {
        switchTo(next, SwitchKind::Preempt);
    } else if (next == nullptr || !isRunnable(current_->os)) {
        dispatch();
    }
}

void Scheduler::dispatch() {
    if (interruptDepth_ > 0) {
        Misuse("a thread switch was needed inside an interrupt handler");
    }
    HostThread* next = pickNext();
    if (next == nullptr) {
        current_->savedInterrupts = interruptsEnabled_;
        next = idle();
        if (next == current_) {
            interruptsEnabled_ = current_->savedInterrupts;
            current_->os->state = OS_THREAD_STATE_RUNNING;
            return;
        }
        switchTo(next, SwitchKind::AfterIdle);
        return;
    }
    if (next != current_) {
        switchTo(next, SwitchKind::Preempt);
    }
}

void Scheduler::yield() {
    current_->readySequence = nextReadySequence_++;
    reschedule();
}

HostThread* Scheduler::idle() {
    idling_ = true;
    for (;;) {
        noteSchedulingPoint();
        if (besideSettle_ != nullptr) {
            // The work beside the CPU may hold the next event (or the only one).
            settleBesideWork(events_.empty() ? std::numeric_limits<OSTime>::max()
                                             : std::max(now_, events_.begin()->first.at));
        }
        if (events_.empty()) {
            std::fprintf(stderr,
                         "host: deadlock at tick %" PRId64
                         ": no thread is ready and no interrupt is pending\n%s",
                         now_, describeThreads().c_str());
            endRun(kExitDeadlock);
        }
        const OSTime at = events_.begin()->first.at;
        if (config_.clock == ClockMode::RealTime) {
            // Measured from the wall clock now, not from the last scheduling
            // point: the handlers delivered since (a GX run, an audio frame)
            // took wall time. An event within the lead is taken at once: the
            // CPU has nothing to do until it, so nothing can tell it came
            // early, and the graphics processor's modelled time then
            // overlaps the host's work instead of adding to it.
            const bool paced = events_.begin()->second.pacing == EventPacing::WallClock;
            sleepUntil(paced ? at : at - config_.realTimeLead);
            forgiveLag(at);
        }
        now_ = std::max(now_, at);
        interruptsEnabled_ = true;
        deliverDueEvents();
        if (HostThread* next = pickNext()) {
            idling_ = false;
            return next;
        }
    }
}

void Scheduler::switchTo(HostThread* next, SwitchKind kind) {
    HostThread* self = current_;
    if (kind == SwitchKind::Preempt) {
        self->savedInterrupts = interruptsEnabled_;
    }
    if (self->os != nullptr && self->os->state == OS_THREAD_STATE_RUNNING) {
        self->os->state = OS_THREAD_STATE_READY;
    }
    next->os->state = OS_THREAD_STATE_RUNNING;
    interruptsEnabled_ = next->savedInterrupts;
    traceValue(kTraceSwitch);
    traceValue(next->index);
    traceValue(static_cast<uint64_t>(now_));

    std::unique_lock<std::mutex> lock(handoff_);
    current_ = next;
    if (!next->started) {
        next->started = true;
        startHostThread(next);
    } else {
        next->wake.notify_one();
    }
    if (kind == SwitchKind::Exit) {
        return;
    }
    waitUntilCurrent(lock, self);
}

void Scheduler::waitUntilCurrent(std::unique_lock<std::mutex>& lock, HostThread* self) {
    // After the run has ended, no thread runs again: the waiters stay parked.
    self->wake.wait(lock, [&] { return current_ == self && !ended_.load(); });
}

void Scheduler::finishCurrent(void* result) {
    OSThread* thread = current_->os;
    thread->val = result;
    ReleaseHeldMutexes(thread);
    wakeAll(&thread->queueJoin);
    if (thread->attr & OS_THREAD_ATTR_DETACH) {
        thread->state = OS_THREAD_STATE_EXITED;
        forget(thread);
    } else {
        thread->state = OS_THREAD_STATE_MORIBUND;
    }
    traceValue(kTraceExit);
    traceValue(current_->index);

    HostThread* next = pickNext();
    if (next == nullptr) {
        next = idle();
    }
    switchTo(next, SwitchKind::Exit);
}

void Scheduler::exitCurrent(void* result) {
    finishCurrent(result);
    pthread_exit(nullptr);
}

void Scheduler::updatePriority(OSThread* thread) {
    // Bounded walk along the chain of owners: a cycle would be a deadlock of
    // the game's own making, which the deadlock report then shows.
    for (int depth = 0; thread != nullptr && depth < 64; ++depth) {
        int32_t priority = thread->basePriority;
        for (OSMutex* mutex = thread->queueMutex.head; mutex != nullptr; mutex = mutex->link.next) {
            for (OSThread* waiter = mutex->queue.head; waiter != nullptr;
                 waiter = waiter->link.next) {
                priority = std::min(priority, waiter->priority);
            }
        }
        if (priority == thread->priority) {
            return;
        }
        thread->priority = priority;
        thread = (thread->state == OS_THREAD_STATE_WAITING && thread->mutex != nullptr)
                     ? thread->mutex->thread
                     : nullptr;
    }
}

// ---------------------------------------------------------------------------
// Run control

void Scheduler::endRun(int code) {
    if (!ending_) {
        ending_ = true;
        RunExitHooks();
        {
            std::lock_guard<std::mutex> lock(handoff_);
            exitCode_ = code;
            ended_.store(true);
        }
        endSignal_.notify_all();
    }
    // The run is over: this thread never runs game code again.
    std::unique_lock<std::mutex> lock(handoff_);
    for (;;) {
        parked_.wait(lock);
    }
}

int Scheduler::waitForEnd() {
    std::unique_lock<std::mutex> lock(handoff_);
    endSignal_.wait(lock, [&] { return ended_.load(); });
    return exitCode_;
}

// ---------------------------------------------------------------------------
// Diagnostics

void Scheduler::traceValue(uint64_t value) {
    if (!config_.trace) {
        return;
    }
    for (int byte = 0; byte < 8; ++byte) {
        traceHash_ ^= (value >> (byte * 8)) & 0xFF;
        traceHash_ *= 1099511628211ull;
    }
}

std::string Scheduler::describeThreads() const {
    std::string text;
    char line[256];
    for (const HostThread* host : threads_) {
        const OSThread* thread = host->os;
        if (thread == nullptr || thread->state == OS_THREAD_STATE_EXITED) {
            continue;
        }
        const char* waitingOn = "";
        if (thread->state == OS_THREAD_STATE_WAITING) {
            if (thread->mutex != nullptr) {
                waitingOn = " on a mutex";
            } else if (host->sleepEvent != 0) {
                waitingOn = " on a timed sleep";
            } else if (thread->queue != nullptr) {
                waitingOn = " on a thread queue";
            } else {
                waitingOn = " (no queue)";
            }
        }
        std::snprintf(line, sizeof line, "  %s: priority %d (base %d), %s%s%s\n",
                      host->name.c_str(), thread->priority, thread->basePriority,
                      StateName(thread->state), waitingOn,
                      thread->suspend > 0 ? ", suspended" : "");
        text += line;
    }
    return text;
}

void Scheduler::watchdogCheck() {
    if (config_.watchdogSeconds <= 0 || ended_.load() || idling_) {
        return;
    }
    const int64_t silentNs = SteadyNanoseconds() - lastPointNs_.load(std::memory_order_relaxed);
    if (silentNs > static_cast<int64_t>(config_.watchdogSeconds * 1e9) &&
        !watchdogReported_.exchange(true)) {
        std::fprintf(stderr,
                     "host: watchdog: a thread has run for %.0f host seconds without a scheduling "
                     "point (a loop spinning on memory should call the poll point)\n",
                     static_cast<double>(silentNs) / 1e9);
    } else if (silentNs <= static_cast<int64_t>(config_.watchdogSeconds * 1e9)) {
        watchdogReported_.store(false);
    }
}

}  // namespace host
