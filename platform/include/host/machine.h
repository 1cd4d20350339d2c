#pragma once

// The host side of the console: one machine at a time, with its virtual CPU,
// its timeline of interrupts and the per-machine state of every device. Game
// code never includes this header; the host program, the devices of the host
// layer and the tests do.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>

#include "rvl/os.h"

namespace host {

// Exit codes of a run. A run ends when the game's main returns, when a host
// limit (--frames) is reached, or through one of the console's exits.
enum ExitCode : int {
    kExitOk = 0,
    kExitPanic = 3,         // OSPanic
    kExitFatal = 4,         // OSFatal
    kExitDeadlock = 5,      // no ready thread and no pending event
    kExitRestart = 6,       // OSRestart
    kExitReturnToMenu = 7,  // OSReturnToMenu
    kExitShutdown = 8,      // OSShutdownSystem
    kExitHostError = 9,     // misuse of a console service detected by the host
    kExitOutOfMemory = 10,  // the arenas are too small for the game (--mem1, --mem2)
};

enum class ClockMode {
    Virtual,   // the timeline jumps to the next event when no thread is ready
    RealTime,  // the timeline waits for the wall clock
};

// The wall clock the real-time clock follows: the host's steady clock, or a
// test's own, which can model host work that takes wall time.
struct WallClock {
    int64_t (*nowNs)() = nullptr;
    void (*sleepNs)(int64_t nanoseconds) = nullptr;
};
WallClock SteadyWallClock();

struct MachineConfig {
    ClockMode clock = ClockMode::Virtual;
    // On the real-time clock, how far the timeline may run ahead of the wall
    // clock while no thread is ready: an event due at most that much later is taken
    // at once instead of slept for (a graphics command waiting for the
    // processor's modelled time, an audio frame), so that modelled time
    // overlaps the host's work instead of adding to it. Paced events (the
    // retrace) still wait for the wall clock to reach them.
    OSTime realTimeLead = OSMillisecondsToTicks(8);
    // On the real-time clock, how far the timeline may fall behind the wall
    // clock and catch up: the wall clock never moves the timeline on (the
    // game stays the virtual clock's), so after a late frame the frames
    // after it come without waiting until the timeline is back on time. A
    // longer lag (a stall of the host) is forgiven beyond this.
    OSTime realTimeCatchUp = OSMillisecondsToTicks(50);
    WallClock wallClock = SteadyWallClock();
    uint32_t mem1Size = 24u << 20;
    uint32_t mem2Size = 64u << 20;
    // The time base at boot: the start date, in ticks since 2000-01-01
    // 00:00:00 (the console's epoch). Never taken from the host clock.
    OSTime startDate = 0;
    // Virtual time every platform call costs.
    OSTime callCost = 16;
    // A thread that runs this many host seconds without a scheduling point is
    // reported (0 turns the watchdog off).
    double watchdogSeconds = 30.0;
    // What OSGetResetCode answers (the previous run's OSRestart code).
    uint32_t resetCode = 0;
    // Record thread switches and event deliveries into the trace hash.
    bool trace = true;
};

// Boots a fresh machine and runs `gameMain` on the game's main thread (OS
// priority 16). Returns the run's exit code: gameMain's result when it
// returns, or the code given to EndRun. Threads of an ended run stay parked
// for good and never run again.
int Run(const MachineConfig& config, std::function<int()> gameMain);

// Ends the current run with a code: runs the exit hooks (screenshots, audio,
// saves are flushed there) and hands the code to Run. Called from a game
// thread or from interrupt context; never returns.
[[noreturn]] void EndRun(int code);

// True between the start of Run and the end of the run.
bool IsRunning();
const MachineConfig& Config();

// Exit hooks run at the end of a run, in the reverse order of registration.
void AddExitHook(std::function<void()> hook);

// Per-machine state of a host module: created on first use, destroyed when
// the next machine boots (after the old one's threads are parked).
template <typename T>
T& State();

// ---------------------------------------------------------------------------
// Timeline

using EventId = uint64_t;

// The current virtual time (the time base).
OSTime Now();
// Schedules `handler` to run in interrupt context at time `at` (not before
// now). Events due at the same time run in the order they were scheduled.
EventId ScheduleEvent(OSTime at, std::function<void()> handler, const char* name = "event");
// As ScheduleEvent, for an event the outside world sees at its time (the
// video retrace): on the real-time clock it is delivered only once the wall
// clock reached `at`, however far the timeline ran ahead meanwhile.
EventId SchedulePacedEvent(OSTime at, std::function<void()> handler, const char* name);
// Cancels a pending event; false when it already ran or was never scheduled.
bool CancelEvent(EventId id);

// Events whose times are known only later (work running beside the CPU on a
// host thread of its own). A place in the order of events is reserved now;
// the events scheduled later with it run, among events due at the same time,
// where events scheduled at the moment of the reservation would have run, in
// the order of their indexes.
using EventOrder = uint64_t;
EventOrder ReserveEventOrder();
// `at` is taken as it is: it must not be before the time of the reservation.
void ScheduleReservedEvent(OSTime at, EventOrder order, uint64_t index,
                           std::function<void()> handler, const char* name = "event");
// Work beside the CPU that will schedule no event before `bound`. Before the
// timeline delivers an event at or after `bound`, lets its time reach `bound`
// with interrupts enabled, or idles with no earlier event, it calls
// `settle(upTo)`, which must schedule every event of the work at or before
// `upTo` and then call BeginBesideWork with a later bound or EndBesideWork.
// One piece of work at a time.
void BeginBesideWork(OSTime bound, void (*settle)(OSTime upTo));
void EndBesideWork();
// Work beside the CPU that reads memory the game may change once the CPU's
// time reaches `bound` (the graphics processor's pixels still being shaded
// for draws it finished by then): at the first scheduling point at or after
// `bound` outside an interrupt handler the scheduler calls `finish`, which
// returns true once the work no longer reads that memory (false keeps the
// bound for the next point). An earlier bound than the one set wins.
void SetFinishBound(OSTime bound, bool (*finish)());
// The poll point: a scheduling point for loops that spin on memory without
// any other platform call. Costs virtual time and delivers due interrupts.
void Poll();
// A scheduling point taken by every platform call: costs the call's virtual
// time, delivers due interrupts when enabled and switches to a more urgent
// ready thread.
void Tick();
// True inside an interrupt handler (an event or alarm).
bool InInterrupt();

// ---------------------------------------------------------------------------
// Diagnostics

// Names a thread for the deadlock and watchdog reports.
void SetThreadName(OSThread* thread, const char* name);
// A hash of every thread switch and event delivery (with its virtual time)
// since the machine booted: equal for equal runs.
uint64_t TraceHash();
// Appends a value to the trace hash (devices record their own milestones).
void TraceValue(uint64_t value);
// Reports a misuse of a console service and ends the run with kExitHostError.
[[noreturn]] void Misuse(const char* format, ...) __attribute__((format(printf, 1, 2)));

// ---------------------------------------------------------------------------
// Memory arenas

// The arenas' host buffers, allocated at boot with the configured sizes.
uint8_t* Mem1Base();
uint8_t* Mem2Base();
// The console-style physical address of a pointer inside MEM1 (from 0) or
// MEM2 (from kMem2PhysicalBase); false for any other pointer.
constexpr uint32_t kMem2PhysicalBase = 0x10000000;
bool ToPhysical(const void* pointer, uint32_t* physical);
// The pointer for a physical address inside an arena, or null.
void* FromPhysical(uint32_t physical);

// ---------------------------------------------------------------------------
// System buttons

// Injects a press of the reset or power button (the reset and power callbacks
// run in interrupt context at the next scheduling point).
void PressResetButton();
void PressPowerButton();

// ---------------------------------------------------------------------------
// Implementation of State<T>()

void* FindState(std::type_index type);
void* AddState(std::type_index type, void* object, void (*destroy)(void*));

template <typename T>
T& State() {
    if (void* found = FindState(typeid(T))) {
        return *static_cast<T*>(found);
    }
    T* object = new T();
    AddState(typeid(T), object, [](void* pointer) { delete static_cast<T*>(pointer); });
    return *object;
}

}  // namespace host
