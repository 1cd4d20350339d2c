#pragma once

// The virtual CPU of a machine: host threads of which exactly one (the
// current one) runs game code at a time, a strict priority choice of the next
// thread, and the timeline of interrupts delivered at scheduling points.
//
// Scheduler state is touched only by the host thread that holds the virtual
// CPU (or, while no OS thread is ready, by the thread that is idling for
// it), so it needs no lock of its own; `handoff_` orders the hand-overs.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/machine.h"
#include "rvl/os.h"

namespace host {

struct HostThread {
    OSThread* os = nullptr;
    uint32_t index = 0;  // creation order, for traces and reports
    std::string name;
    OSThreadFunction entry = nullptr;
    void* argument = nullptr;
    std::condition_variable wake;
    bool started = false;
    // The thread's interrupt-enable state while it is switched out.
    bool savedInterrupts = true;
    // Order among ready threads of equal priority (smaller runs first).
    uint64_t readySequence = 0;
    // Timeline event of OSSleepTicks, 0 when not sleeping on time.
    EventId sleepEvent = 0;
};

// Whether the real-time clock may deliver an event before the wall clock
// reaches its time (MachineConfig::realTimeLead).
enum class EventPacing : uint8_t { Timeline, WallClock };

class Scheduler {
public:
    explicit Scheduler(const MachineConfig& config);

    const MachineConfig& config() const { return config_; }

    // --- time and interrupts
    OSTime now() const { return now_; }
    void tick();
    void poll();
    bool interruptsEnabled() const { return interruptsEnabled_; }
    void setInterruptsEnabled(bool enabled);
    bool inInterrupt() const { return interruptDepth_ > 0; }
    EventId scheduleEvent(OSTime at, std::function<void()> handler, const char* name,
                          EventPacing pacing = EventPacing::Timeline);
    bool cancelEvent(EventId id);
    EventOrder reserveEventOrder() { return nextEventSequence_++; }
    void scheduleReservedEvent(OSTime at, EventOrder order, uint64_t index,
                               std::function<void()> handler, const char* name);
    void beginBesideWork(OSTime bound, void (*settle)(OSTime upTo)) {
        besideBound_ = bound;
        besideSettle_ = settle;
    }
    void endBesideWork() { besideSettle_ = nullptr; }
    void setFinishBound(OSTime bound, bool (*finish)()) {
        if (finish_ == nullptr || bound < finishBound_) {
            finishBound_ = bound;
        }
        finish_ = finish;
    }

    // --- threads
    HostThread* current() const { return current_; }
    // The running thread; null while the CPU idles (an interrupt delivered
    // while no thread was ready).
    OSThread* currentOSThread() const {
        return (current_ && !idling_.load(std::memory_order_relaxed)) ? current_->os : nullptr;
    }
    void createThread(OSThread* thread, OSThreadFunction entry, void* argument, uint32_t stackSize);
    // Boots the machine's first thread; the caller (a host thread outside the
    // machine) returns at once.
    void startFirstThread(OSThread* thread);
    // Makes a waiting or newly resumed thread ready (no switch).
    void makeReady(OSThread* thread);
    // Puts the current thread to sleep on `queue` (may be null for a timed
    // sleep or suspension) and runs others until it is ready again.
    void block(OSThreadQueue* queue);
    // The two halves of block: mark the current thread waiting (on `queue`
    // when given), then run others until it is ready again.
    void enqueueCurrent(OSThreadQueue* queue);
    void dispatch();
    // Wakes every thread sleeping on the queue (no switch).
    void wakeAll(OSThreadQueue* queue);
    // Lets a more urgent ready thread run (no-op inside interrupts).
    void reschedule();
    // The next sequence number of the ready order.
    uint64_t nextReadySequence() { return nextReadySequence_++; }
    // Moves the current thread behind the ready threads of its priority.
    void yield();
    // Ends the current thread: it never runs game code again.
    [[noreturn]] void exitCurrent(void* result);
    // As exitCurrent, for a thread whose entry returned: hands the CPU on and
    // returns so that the host thread can end.
    void finishCurrent(void* result);
    // Recomputes a thread's effective priority from its base and the waiters
    // of the mutexes it holds, and follows the chain of owners.
    void updatePriority(OSThread* thread);
    void removeFromQueue(OSThread* thread);
    HostThread* hostOf(OSThread* thread) const;
    void forget(OSThread* thread);

    // --- run control
    [[noreturn]] void endRun(int code);
    bool ended() const { return ended_.load(); }
    // Blocks the calling outside host thread until the run ends.
    int waitForEnd();

    // --- diagnostics
    uint64_t traceHash() const { return traceHash_; }
    void traceValue(uint64_t value);
    std::string describeThreads() const;
    void watchdogCheck();

private:
    struct Event {
        std::function<void()> handler;
        const char* name;
        EventId id;
        EventPacing pacing = EventPacing::Timeline;
    };
    // Time, then the order of scheduling, then the index within a
    // reservation (0 for an event scheduled at once).
    struct EventKey {
        OSTime at;
        uint64_t order;
        uint64_t index;
        auto operator<=>(const EventKey&) const = default;
    };

    enum class SwitchKind { Preempt, AfterIdle, Exit };

    void deliverDueEvents();
    // Lets the work beside the CPU schedule its events up to `time` when it
    // may have one there.
    void settleBesideWork(OSTime time) {
        if (besideSettle_ != nullptr && besideBound_ <= time) {
            besideSettle_(time);
        }
    }
    // Lets the work beside the CPU finish reading memory once the CPU's time
    // reached its bound (never inside a handler: the work may be its caller).
    void finishBesideReads() {
        if (finish_ != nullptr && finishBound_ <= now_ && interruptDepth_ == 0 && finish_()) {
            finish_ = nullptr;
        }
    }
    bool runOneEvent();
    void switchTo(HostThread* next, SwitchKind kind);
    void startHostThread(HostThread* host);
    void waitUntilCurrent(std::unique_lock<std::mutex>& lock, HostThread* self);
    HostThread* pickNext() const;
    bool isRunnable(const OSThread* thread) const;
    // Runs the timeline while no thread is ready; returns the thread to run.
    HostThread* idle();
    // The wall clock as a time on the timeline.
    OSTime wallTicks() const;
    // Sleeps until the wall clock reaches `at` (the real-time clock's idle).
    // The wall clock only ever holds the timeline back: the timeline's own
    // time stays as it is.
    void sleepUntil(OSTime at);
    // An event due at `at` taken with the wall clock more than the catch-up
    // limit past it: the excess is forgiven (MachineConfig::realTimeCatchUp).
    void forgiveLag(OSTime at);
    // Before a paced event on the real-time clock: waits for its time.
    void waitForPacedEvent();
    static void* threadMain(void* argument);
    void noteSchedulingPoint();

    MachineConfig config_;
    OSTime now_ = 0;
    bool interruptsEnabled_ = true;
    int interruptDepth_ = 0;
    bool ending_ = false;
    std::atomic<bool> idling_{false};
    uint64_t nextReadySequence_ = 1;
    uint64_t nextEventSequence_ = 1;
    // Ids of reserved events (never cancelled by their owners), apart from
    // the others'.
    EventId nextReservedId_ = EventId{1} << 63;
    OSTime besideBound_ = 0;
    void (*besideSettle_)(OSTime upTo) = nullptr;
    OSTime finishBound_ = 0;
    bool (*finish_)() = nullptr;
    std::map<EventKey, Event> events_;
    std::unordered_map<EventId, EventKey> eventKeys_;
    std::vector<HostThread*> threads_;
    std::unordered_map<const OSThread*, HostThread*> hostThreads_;
    HostThread* current_ = nullptr;
    uint64_t traceHash_ = 14695981039346656037ull;

    std::mutex handoff_;
    std::condition_variable endSignal_;
    std::condition_variable parked_;
    std::atomic<bool> ended_{false};
    int exitCode_ = 0;

    // Wall-clock bookkeeping for the real-time clock and the watchdog.
    int64_t wallStartNs_ = 0;
    OSTime wallStartTicks_ = 0;
    std::atomic<int64_t> lastPointNs_{0};
    std::atomic<bool> watchdogReported_{false};
};

// The scheduler of the running machine (fails loudly when none is booted).
Scheduler& Sched();
bool HasMachine();

}  // namespace host
