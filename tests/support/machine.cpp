#include "support/machine.h"

namespace support {

host::MachineConfig TestMachineConfig() {
    host::MachineConfig config;
    config.mem1Size = 8u << 20;
    config.mem2Size = 16u << 20;
    config.watchdogSeconds = 0;
    return config;
}

std::atomic<int64_t> gTestWallNs{0};
std::atomic<int64_t> gTestSleptNs{0};

host::MachineConfig TestWallClockConfig() {
    gTestWallNs = 1'000'000'000;
    gTestSleptNs = 0;
    host::MachineConfig config = TestMachineConfig();
    config.clock = host::ClockMode::RealTime;
    config.wallClock = host::WallClock{[] { return gTestWallNs.load(); },
                                       [](int64_t nanoseconds) {
                                           gTestWallNs += nanoseconds;
                                           gTestSleptNs += nanoseconds;
                                       }};
    return config;
}

host::MachineConfig GameMachineConfig() {
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    return config;
}

int RunOnMachine(const std::function<void()>& body, const host::MachineConfig& config) {
    return host::Run(config, [&body] {
        body();
        return 0;
    });
}

namespace {

void* TestThreadEntry(void* argument) {
    static_cast<TestThread*>(argument)->body();
    return nullptr;
}

}  // namespace

std::unique_ptr<TestThread> CreateTestThread(int32_t priority, std::function<void()> body,
                                             Start start) {
    auto test = std::make_unique<TestThread>();
    test->body = std::move(body);
    OSCreateThread(&test->thread, &TestThreadEntry, test.get(), nullptr, 0, priority, 0);
    if (start == Start::Resumed) {
        OSResumeThread(&test->thread);
    }
    return test;
}

}  // namespace support
