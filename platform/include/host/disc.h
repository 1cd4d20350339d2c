#pragma once

// Host side of the disc drive: which host directory is the disc, how fast the
// modelled drive is, and the injection of drive states and failing reads for
// tests and for the host program's event script.
//
// The settings (root, timing, script) belong to the host and last across
// machines; each machine applies them when the game calls DVDInit. The
// injection calls act on the running machine and need one.

#include <cstdint>
#include <string>
#include <string_view>

#include "rvl/dvd.h"
#include "rvl/os.h"

namespace host::disc {

struct Timing {
    // Moving the head: paid when a read does not start where the last ended.
    OSTime seekTicks = OSMillisecondsToTicks(10);
    // Transfer rate once the head is in place.
    uint32_t bytesPerSecond = 8u << 20;
    // An opened cover reports "cover open" this long, then "no disc".
    OSTime coverOpenTicks = OSMillisecondsToTicks(100);
    // A closed cover reports "busy" this long while the disc spins up.
    OSTime spinUpTicks = OSMillisecondsToTicks(500);
};

// The host directory that is the disc's root (--disc). An empty or missing
// directory gives a disc with no files (reported once at DVDInit).
void SetRoot(std::string_view directory);
const std::string& Root();

// Reads the table the disc root holds of its own bytes (each file's length
// and a hash of each 32 KiB block; see docs/host-devices-storage.md), once
// for the root set. True when the root holds none or it parses; false with
// the reason on `error` (when given) otherwise, and a machine whose game
// starts the drive on that root then stops at DVDInit. The host program asks
// before the machine boots.
bool LoadTable(std::string* error = nullptr);

void SetTiming(const Timing& timing);
const Timing& GetTiming();

// Sets the event script laid over every following machine, from its text or
// from a file (see docs/host-devices-storage.md). On a bad script nothing is
// kept and `error` (when given) says which line and why.
bool SetEventScript(std::string_view text, std::string* error = nullptr);
bool LoadEventScriptFile(const std::string& path, std::string* error = nullptr);
void ClearEventScript();

// Restores the defaults above, no root and no script (for tests).
void ResetHostSettings();

// --- Injection into the running machine (times are virtual time) ---------

// For good, until ClearStatus.
constexpr OSTime kUntilCleared = INT64_MAX;

// The drive reports `status` over [from, until): it neither starts nor
// finishes a transfer meanwhile (a status of 0 only changes the answer).
void InjectStatus(int32_t status, OSTime from, OSTime until = kUntilCleared);
// The cover opens at `at` (cover open, then no disc) / closes at `at` (the
// disc spins up, busy, then ready).
void OpenCover(OSTime at);
void CloseCover(OSTime at);

struct ReadFailure {
    OSTime armedAt = 0;                // the first read starting at or after this fails
    std::string path;                  // only reads of this disc path; empty: any
    int32_t status = DVD_STATE_RETRY;  // the state the drive reports after it
    OSTime duration = kUntilCleared;   // how long it reports that state
};
// Arms a failing read: it completes with the error result (-1) and leaves
// the drive in `status` for `duration`.
void InjectReadFailure(const ReadFailure& failure);

// Ends the injected state the drive reports now (a failed read's error, a
// status span, an open cover without its spin-up); states laid further ahead
// stay. Queued reads go on.
void ClearStatus();

// Reads started by the drive since the machine booted (for tests).
uint64_t ReadsStarted();

// What the drive's check of blocks against the disc's table has cost on the
// running machine: the blocks hashed (each at most once a run) and the host
// time spent reading and hashing them, in nanoseconds.
uint64_t BlocksChecked();
int64_t CheckHostNanoseconds();

}  // namespace host::disc
