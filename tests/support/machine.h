#pragma once

// Boots a fresh host machine for a test and runs the test body on the game's
// main thread (OS priority 16). Assertions inside the body use EXPECT_*, since
// the body returns the run's exit code.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/machine.h"
#include "rvl/os.h"

namespace support {

// A machine configuration for tests: virtual clock, small arenas, no watchdog.
host::MachineConfig TestMachineConfig();
// The console's arenas, for tests that boot the whole game: the front end's
// UI runtime takes a large share of MEM1.
host::MachineConfig GameMachineConfig();

// The real-time clock on a wall clock of the test's own, which stands still
// unless moved: the clock's sleeps move it on by what they ask (and add it to
// gTestSleptNs), the test moves it for host work that takes wall time.
// Starts at 1 s with nothing slept.
extern std::atomic<int64_t> gTestWallNs;
extern std::atomic<int64_t> gTestSleptNs;
host::MachineConfig TestWallClockConfig();

// Runs `body` as the game's main thread; returns the run's exit code.
int RunOnMachine(const std::function<void()>& body,
                 const host::MachineConfig& config = TestMachineConfig());

// An OS thread running a test body. The object must outlive the thread.
struct TestThread {
    OSThread thread{};
    std::function<void()> body;
};

enum class Start { Resumed, Suspended };

// Creates a joinable OS thread at `priority` that runs `body`, resumed or not.
std::unique_ptr<TestThread> CreateTestThread(int32_t priority, std::function<void()> body,
                                             Start start = Start::Resumed);

}  // namespace support
