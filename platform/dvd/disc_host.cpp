// The host's disc settings and the injection calls on the running machine.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "dvd/disc_drive.h"
#include "host/disc.h"
#include "host/host_file.h"

namespace host::disc {

namespace {

struct HostSettings {
    std::string root;
    Timing timing;
    DiscEventScript script{.ok = true};
    // The root's table, read the first time it is asked for: none when the
    // root holds no table, `tableError` when it does not parse.
    bool tableRead = false;
    std::shared_ptr<const DiscTable> table;
    std::string tableError;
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
    HostSettings& settings = Settings();
    settings.root = std::string(directory);
    settings.tableRead = false;
    settings.table.reset();
    settings.tableError.clear();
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

bool LoadTable(std::string* error) {
    HostSettings& settings = Settings();
    if (!settings.tableRead) {
        settings.tableRead = true;
        const std::filesystem::path path = std::filesystem::path(settings.root) / kDiscTableName;
        std::error_code missing;
        if (!settings.root.empty() &&
            std::filesystem::symlink_status(path, missing).type() !=
                std::filesystem::file_type::not_found &&
            !missing) {
            std::vector<uint8_t> bytes;
            std::string why;
            auto table = std::make_shared<DiscTable>();
            if (!host::ReadHostFile(path.string(), bytes, &why)) {
                settings.tableError = std::string("its table ") + kDiscTableName + " " + why;
            } else if (!table->Parse(std::move(bytes), &why)) {
                settings.tableError =
                    std::string("its table ") + kDiscTableName + " does not parse: " + why;
            } else {
                settings.table = std::move(table);
            }
        }
    }
    if (!settings.tableError.empty() && error != nullptr) {
        *error = settings.tableError;
    }
    return settings.tableError.empty();
}

std::shared_ptr<const DiscTable> HostDiscTable() {
    return Settings().table;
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

uint64_t BlocksChecked() {
    return RunningDrive("host::disc::BlocksChecked").BlocksChecked();
}

int64_t CheckHostNanoseconds() {
    return RunningDrive("host::disc::CheckHostNanoseconds").CheckHostNanoseconds();
}

}  // namespace host::disc
