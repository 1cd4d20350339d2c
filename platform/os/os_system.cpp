// Fatal stops, the console's exits, the reset and power buttons, reports and
// the poll point.

#include <cstdarg>
#include <cstdio>

#include "host/machine_internal.h"
#include "rvl/hostpoll.h"
#include "rvl/os.h"

namespace {

// How long an injected press holds the reset button down.
constexpr OSTime kResetPressTicks = OSMillisecondsToTicks(100);

}  // namespace

void OSPanic(const char* file, int line, const char* format, ...) {
    std::fprintf(stderr, "PANIC %s:%d: ", file, line);
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n");
    host::EndRun(host::kExitPanic);
}

void OSFatal(GXColor, GXColor, const char* message) {
    std::fprintf(stderr, "FATAL: %s\n", message);
    host::EndRun(host::kExitFatal);
}

void OSRestart(uint32_t resetCode) {
    std::fprintf(stderr, "host: the game restarted the console (code 0x%08x)\n", resetCode);
    host::EndRun(host::kExitRestart);
}

void OSReturnToMenu() {
    std::fprintf(stderr, "host: the game returned to the system menu\n");
    host::EndRun(host::kExitReturnToMenu);
}

void OSShutdownSystem() {
    std::fprintf(stderr, "host: the game shut the console down\n");
    host::EndRun(host::kExitShutdown);
}

OSResetCallback OSSetResetCallback(OSResetCallback callback) {
    host::Tick();
    host::Machine& machine = host::CurrentMachine();
    OSResetCallback previous = machine.resetCallback;
    machine.resetCallback = callback;
    return previous;
}

OSPowerCallback OSSetPowerCallback(OSPowerCallback callback) {
    host::Tick();
    host::Machine& machine = host::CurrentMachine();
    OSPowerCallback previous = machine.powerCallback;
    machine.powerCallback = callback;
    return previous;
}

uint32_t OSGetResetCode() {
    host::Tick();
    return host::CurrentMachine().config.resetCode;
}

BOOL OSGetResetButtonState() {
    host::Tick();
    return host::CurrentMachine().resetButtonHeld ? TRUE : FALSE;
}

void OSReport(const char* format, ...) {
    host::Tick();
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stdout, format, arguments);
    va_end(arguments);
}

void HOSTPoll() {
    host::Poll();
}

namespace host {

void PressResetButton() {
    Scheduler& scheduler = Sched();
    scheduler.scheduleEvent(
        scheduler.now(),
        [] {
            Machine& machine = CurrentMachine();
            machine.resetButtonHeld = true;
            if (machine.resetCallback != nullptr) {
                machine.resetCallback();
            }
            Sched().scheduleEvent(
                Sched().now() + kResetPressTicks, [] { CurrentMachine().resetButtonHeld = false; },
                "reset release");
        },
        "reset press");
}

void PressPowerButton() {
    Scheduler& scheduler = Sched();
    scheduler.scheduleEvent(
        scheduler.now(),
        [] {
            Machine& machine = CurrentMachine();
            if (machine.powerCallback != nullptr) {
                machine.powerCallback();
            }
        },
        "power press");
}

}  // namespace host
