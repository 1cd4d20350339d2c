#include "host/machine.h"

#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/machine_internal.h"

namespace host {

namespace {

Machine* gMachine = nullptr;

void* MainThreadEntry(void* argument) {
    auto* machine = static_cast<Machine*>(argument);
    const int code = machine->gameMain();
    EndRun(code);
}

// Arenas start on a page boundary, so that every layout inside them (pools
// aligned up to 1 KiB, heap padding) is the same on every run whatever the
// host's addresses.
constexpr size_t kArenaAlignment = 4096;

uint8_t* AlignArena(uint8_t* pointer) {
    const auto address = reinterpret_cast<uintptr_t>(pointer);
    return pointer + ((kArenaAlignment - (address % kArenaAlignment)) % kArenaAlignment);
}

// Releases what an ended machine owns apart from its threads: the device
// states and the arenas. Its scheduler and thread records stay allocated,
// since the parked host threads still refer to them.
void Retire(Machine* machine) {
    for (auto entry = machine->states.rbegin(); entry != machine->states.rend(); ++entry) {
        entry->destroy(entry->object);
    }
    machine->states.clear();
    std::free(machine->mem1Allocation);
    std::free(machine->mem2Allocation);
    machine->mem1Allocation = nullptr;
    machine->mem2Allocation = nullptr;
}

// Checks the running thread four times a second until the run ends; the
// stop signal wakes it at once so that a run ends without waiting.
struct Watchdog {
    std::mutex mutex;
    std::condition_variable stop;
    bool stopping = false;

    void loop(Scheduler* scheduler) {
        std::unique_lock<std::mutex> lock(mutex);
        while (!stopping) {
            stop.wait_for(lock, std::chrono::milliseconds(250));
            if (!stopping) {
                scheduler->watchdogCheck();
            }
        }
    }
};

}  // namespace

Machine& CurrentMachine() {
    if (gMachine == nullptr) {
        std::fprintf(stderr, "host: a console service was called with no machine booted\n");
        std::abort();
    }
    return *gMachine;
}

bool HasMachine() {
    return gMachine != nullptr;
}

Scheduler& Sched() {
    return *CurrentMachine().scheduler;
}

int Run(const MachineConfig& config, std::function<int()> gameMain) {
    if (config.mem1Size > kMem2PhysicalBase || config.mem2Size > 0xF0000000u - kMem2PhysicalBase) {
        std::fprintf(stderr, "host: arena sizes do not fit the console's address space\n");
        return kExitHostError;
    }
    if (gMachine != nullptr) {
        Retire(gMachine);
    }
    auto* machine = new Machine();
    machine->config = config;
    machine->gameMain = std::move(gameMain);
    machine->scheduler = new Scheduler(config);

    machine->mem1Allocation =
        static_cast<uint8_t*>(std::calloc(config.mem1Size + kArenaAlignment, 1));
    machine->mem2Allocation =
        static_cast<uint8_t*>(std::calloc(config.mem2Size + kArenaAlignment, 1));
    if (machine->mem1Allocation == nullptr || machine->mem2Allocation == nullptr) {
        std::fprintf(stderr, "host: cannot allocate the memory arenas\n");
        return kExitHostError;
    }
    machine->mem1 = AlignArena(machine->mem1Allocation);
    machine->mem2 = AlignArena(machine->mem2Allocation);
    machine->mem1Lo = machine->mem1;
    machine->mem1Hi = machine->mem1 + config.mem1Size;
    machine->mem2Lo = machine->mem2;
    machine->mem2Hi = machine->mem2 + config.mem2Size;
    gMachine = machine;

    Scheduler& scheduler = *machine->scheduler;
    OSThread* main = &machine->mainThread;
    *main = OSThread{};
    main->state = OS_THREAD_STATE_READY;
    main->suspend = 1;
    main->priority = OS_MAIN_THREAD_PRIORITY;
    main->basePriority = OS_MAIN_THREAD_PRIORITY;
    scheduler.createThread(main, &MainThreadEntry, machine, 0);
    SetThreadName(main, "main");

    Watchdog watchdog;
    std::thread watchdogThread;
    if (config.watchdogSeconds > 0) {
        watchdogThread = std::thread([&] { watchdog.loop(&scheduler); });
    }
    scheduler.startFirstThread(main);
    const int code = scheduler.waitForEnd();
    if (watchdogThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(watchdog.mutex);
            watchdog.stopping = true;
        }
        watchdog.stop.notify_all();
        watchdogThread.join();
    }
    return code;
}

void EndRun(int code) {
    Sched().endRun(code);
}

bool IsRunning() {
    return gMachine != nullptr && !gMachine->scheduler->ended();
}

const MachineConfig& Config() {
    return CurrentMachine().config;
}

void AddExitHook(std::function<void()> hook) {
    CurrentMachine().exitHooks.push_back(std::move(hook));
}

void RunExitHooks() {
    Machine& machine = CurrentMachine();
    // Hooks may add hooks; take them newest first until none is left.
    while (!machine.exitHooks.empty()) {
        std::function<void()> hook = std::move(machine.exitHooks.back());
        machine.exitHooks.pop_back();
        hook();
    }
}

void* FindState(std::type_index type) {
    for (const auto& entry : CurrentMachine().states) {
        if (entry.type == type) {
            return entry.object;
        }
    }
    return nullptr;
}

void* AddState(std::type_index type, void* object, void (*destroy)(void*)) {
    CurrentMachine().states.push_back(Machine::StateEntry{type, object, destroy});
    return object;
}

// ---------------------------------------------------------------------------
// Timeline

OSTime Now() {
    return Sched().now();
}

EventId ScheduleEvent(OSTime at, std::function<void()> handler, const char* name) {
    return Sched().scheduleEvent(at, std::move(handler), name);
}

EventId SchedulePacedEvent(OSTime at, std::function<void()> handler, const char* name) {
    return Sched().scheduleEvent(at, std::move(handler), name, EventPacing::WallClock);
}

bool CancelEvent(EventId id) {
    return Sched().cancelEvent(id);
}

EventOrder ReserveEventOrder() {
    return Sched().reserveEventOrder();
}

void ScheduleReservedEvent(OSTime at, EventOrder order, uint64_t index,
                           std::function<void()> handler, const char* name) {
    Sched().scheduleReservedEvent(at, order, index, std::move(handler), name);
}

void BeginBesideWork(OSTime bound, void (*settle)(OSTime upTo)) {
    Sched().beginBesideWork(bound, settle);
}

void EndBesideWork() {
    Sched().endBesideWork();
}

void SetFinishBound(OSTime bound, bool (*finish)()) {
    Sched().setFinishBound(bound, finish);
}

void Poll() {
    Sched().poll();
}

void Tick() {
    Sched().tick();
}

bool InInterrupt() {
    return Sched().inInterrupt();
}

// ---------------------------------------------------------------------------
// Diagnostics

void SetThreadName(OSThread* thread, const char* name) {
    if (HostThread* host = Sched().hostOf(thread)) {
        host->name = name;
    }
}

uint64_t TraceHash() {
    return Sched().traceHash();
}

void TraceValue(uint64_t value) {
    Sched().traceValue(value);
}

void Misuse(const char* format, ...) {
    std::fprintf(stderr, "host: misuse of a console service: ");
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n");
    EndRun(kExitHostError);
}

// ---------------------------------------------------------------------------
// Arenas

uint8_t* Mem1Base() {
    return CurrentMachine().mem1;
}
uint8_t* Mem2Base() {
    return CurrentMachine().mem2;
}

bool ToPhysical(const void* pointer, uint32_t* physical) {
    const Machine& machine = CurrentMachine();
    const auto* byte = static_cast<const uint8_t*>(pointer);
    if (byte >= machine.mem1 && byte < machine.mem1 + machine.config.mem1Size) {
        *physical = static_cast<uint32_t>(byte - machine.mem1);
        return true;
    }
    if (byte >= machine.mem2 && byte < machine.mem2 + machine.config.mem2Size) {
        *physical = kMem2PhysicalBase + static_cast<uint32_t>(byte - machine.mem2);
        return true;
    }
    return false;
}

void* FromPhysical(uint32_t physical) {
    Machine& machine = CurrentMachine();
    if (physical < machine.config.mem1Size) {
        return machine.mem1 + physical;
    }
    if (physical >= kMem2PhysicalBase && physical - kMem2PhysicalBase < machine.config.mem2Size) {
        return machine.mem2 + (physical - kMem2PhysicalBase);
    }
    return nullptr;
}

}  // namespace host
