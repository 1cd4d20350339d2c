#pragma once

// The disc event script: a text timeline of drive events (states over a span,
// the cover opening and closing, failing reads) that a test or the host
// program lays over a run. The format is described in
// docs/host-devices-storage.md. The script comes from outside, so a bad line
// is reported with its number and never taken half.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host::disc {

enum class DiscEventKind {
    Status,      // the drive reports `status` from `atMs` for `forMs` (or for good)
    CoverOpen,   // the cover opens at `atMs`
    CoverClose,  // the cover closes at `atMs`
    FailRead,    // the first read starting at or after `atMs` (of `path`, when given) fails
};

struct DiscEvent {
    DiscEventKind kind = DiscEventKind::Status;
    int64_t atMs = 0;
    int32_t status = 0;
    int64_t forMs = -1;  // -1: for good (until cleared)
    std::string path;    // FailRead only; empty: any file
};

struct DiscEventScript {
    bool ok = false;
    std::vector<DiscEvent> events;  // in the order written
    int line = 0;                   // the failing line (1-based) when not ok
    std::string message;            // why it failed
};

// Times above this (about 11.5 days) are refused, which keeps every time in
// ticks far from overflow.
constexpr int64_t kMaxScriptMilliseconds = 1'000'000'000;

DiscEventScript ParseDiscEventScript(std::string_view text);

// The drive state a script names: a number or one of "fatal", "ready",
// "busy", "no-disc", "cover-open", "wrong-disc", "motor-stopped", "paused",
// "retry". False when it is neither.
bool ParseDriveState(std::string_view word, int32_t* status);

}  // namespace host::disc
