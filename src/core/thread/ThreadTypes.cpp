#include "core/thread/ThreadTypes.h"

namespace JX::Thread {

namespace {
constexpr int64_t kTicksPerMillisecond = OS_TIMER_CLOCK / 1000;
}

ThreadId GetThreadId() {
    return OSGetCurrentThread();
}

void ThreadSleep(const ThreadTime& milliseconds) {
    if (milliseconds == 0) {
        OSYieldThread();
        return;
    }
    // Sleeps beyond the time base's range are as good as forever.
    const ThreadTime limit = static_cast<ThreadTime>(INT64_MAX / kTicksPerMillisecond);
    const ThreadTime clamped = milliseconds < limit ? milliseconds : limit;
    OSSleepTicks(static_cast<OSTime>(clamped) * kTicksPerMillisecond);
}

int64_t GetThreadTime() {
    return OSGetTime() / kTicksPerMillisecond;
}

bool DeadlineAllowsRetry(const ThreadTime& deadline) {
    if (deadline == kTimeoutImmediate) {
        return false;
    }
    const int64_t now = GetThreadTime();
    return now < 0 || static_cast<ThreadTime>(now) < deadline;
}

}  // namespace JX::Thread
