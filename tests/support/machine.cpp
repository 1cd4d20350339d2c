#include "support/machine.h"

namespace support {

host::MachineConfig TestMachineConfig() {
    host::MachineConfig config;
    config.mem1Size = 8u << 20;
    config.mem2Size = 16u << 20;
    config.watchdogSeconds = 0;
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
