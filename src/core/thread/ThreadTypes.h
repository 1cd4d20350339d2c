#pragma once

// Shared vocabulary of the portable thread library: ids, library time in
// milliseconds, deadlines and results.

#include <cstdint>

#include "rvl/os.h"

namespace JX::Thread {

// The calling OS thread; opaque to callers.
using ThreadId = OSThread*;

// Library time and deadlines: milliseconds since the time base started.
using ThreadTime = uint64_t;

// A deadline of all ones waits without limit; 0 tries once; any other value
// keeps trying until the library time reaches it.
constexpr ThreadTime kTimeoutNone = ~ThreadTime{0};
constexpr ThreadTime kTimeoutImmediate = 0;

// Results of timed operations: 0 or more is success.
constexpr int32_t kResultError = -1;
constexpr int32_t kResultTimeout = -2;

ThreadId GetThreadId();

// Sleeps for `milliseconds`; 0 yields to threads of the same priority.
void ThreadSleep(const ThreadTime& milliseconds);

// Milliseconds since the time base started.
int64_t GetThreadTime();

// Whether a timed retry loop may try again: the deadline is neither "once"
// nor reached.
bool DeadlineAllowsRetry(const ThreadTime& deadline);

}  // namespace JX::Thread
