// The host's disc settings and the injection calls on the running machine.

#include <cstdio>
#include <cstdlib>

#include "dvd/disc_drive.h"
#include "host/disc.h"
#include "host/host_file.h"

namespace host::disc {

namespace {

struct HostSettings {
    std::string root;
    Timing timing;
    DiscEventScript script{.ok = true};
};

HostSettings& Settings() {
    static HostSettings settings;
    return settings;
}

DiscDrive& RunningDrive(const char* call) {
    if (!IsRunning()) {
        std::fprintf(stderr, "host: %s needs a running machine\n", call);
        std::abort();
    }
    return State<DiscDrive>();
}

}  // namespace

void SetRoot(std::string_view directory) {
    Settings().root = std::string(directory);
}
const std::string& Root() {
    return Settings().root;
}

void SetTiming(const Timing& timing) {
    Settings().timing = timing;
}
const Timing& GetTiming() {
    return Settings().timing;
}

const DiscEventScript& HostEventScript() {
    return Settings().script;
}

bool SetEventScript(std::string_view text, std::string* error) {
    DiscEventScript script = ParseDiscEventScript(text);
    if (!script.ok) {
        if (error != nullptr) {
            *error = "line " + std::to_string(script.line) + ": " + script.message;
        }
        return false;
    }
    Settings().script = std::move(script);
    return true;
}

bool LoadEventScriptFile(const std::string& path, std::string* error) {
    std::string text;
    std::string reason;
    if (!host::ReadHostFile(path, text, &reason)) {
        if (error != nullptr) {
            *error = reason;
        }
        return false;
    }
    return SetEventScript(text, error);
}

void ClearEventScript() {
    Settings().script = DiscEventScript{.ok = true};
}

void ResetHostSettings() {
    Settings() = HostSettings{};
}

void InjectStatus(int32_t status, OSTime from, OSTime until) {
    RunningDrive("host::disc::InjectStatus").InjectStatus(status, from, until);
}

void OpenCover(OSTime at) {
    RunningDrive("host::disc::OpenCover").OpenCover(at);
}

void CloseCover(OSTime at) {
    RunningDrive("host::disc::CloseCover").CloseCover(at);
}

void InjectReadFailure(const ReadFailure& failure) {
    RunningDrive("host::disc::InjectReadFailure").InjectReadFailure(failure);
}

void ClearStatus() {
    RunningDrive("host::disc::ClearStatus").ClearStatus();
}

uint64_t ReadsStarted() {
    return RunningDrive("host::disc::ReadsStarted").ReadsStarted();
}

}  // namespace host::disc
