// The host's flash storage settings and the injection calls on the running
// machine.

#include <cstdio>
#include <cstdlib>

#include "host/machine.h"
#include "host/nand.h"
#include "nand/nand_device.h"

namespace host::nand {

namespace {

constexpr const char* kDefaultRoot = "out/nand";

struct HostSettings {
    std::string root = kDefaultRoot;
    Capacity capacity;
};

HostSettings& Settings() {
    static HostSettings settings;
    return settings;
}

NandDevice& RunningDevice(const char* call) {
    if (!IsRunning()) {
        std::fprintf(stderr, "host: %s needs a running machine\n", call);
        std::abort();
    }
    return State<NandDevice>();
}

}  // namespace

void SetRoot(std::string_view directory) {
    Settings().root = std::string(directory);
}
const std::string& Root() {
    return Settings().root;
}

void SetCapacity(const Capacity& capacity) {
    Settings().capacity = capacity;
}
const Capacity& GetCapacity() {
    return Settings().capacity;
}

void ResetHostSettings() {
    Settings() = HostSettings{};
}

void InjectResult(Operation operation, uint32_t nth, int32_t result, uint32_t count) {
    RunningDevice("host::nand::InjectResult").InjectResult(operation, nth, result, count);
}

void InjectPowerCut(uint32_t nthWrite, uint32_t bytesKept) {
    RunningDevice("host::nand::InjectPowerCut").InjectPowerCut(nthWrite, bytesKept);
}

void ClearInjections() {
    RunningDevice("host::nand::ClearInjections").ClearInjections();
}

uint32_t PendingInjections() {
    return RunningDevice("host::nand::PendingInjections").PendingInjections();
}

}  // namespace host::nand
