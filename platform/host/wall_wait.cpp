#include "host/wall_wait.h"

#include <algorithm>

#include "host/frame_times.h"

namespace host {

void WallWait::Wait(int64_t nanoseconds) {
    const int64_t start = clock_.nowNs();
    const int64_t end = start + nanoseconds;
    int64_t margin = marginNs_.load(std::memory_order_relaxed);
    margin -= margin >> 12;
    int64_t overAsleep = 0;
    if (nanoseconds > margin) {
        const int64_t woken = end - margin;
        clock_.sleepNs(woken - start);
        const int64_t back = clock_.nowNs();
        margin = std::max(margin, std::min(back - woken, kMaxMarginNs));
        overAsleep = std::max<int64_t>(0, back - end);
    }
    marginNs_.store(margin, std::memory_order_relaxed);
    int64_t now = clock_.nowNs();
    while (now < end) {
        pause_();
        now = clock_.nowNs();
    }
    // How far past its end the wait came back, and whether the sleep or the
    // awake part made it late (a core resumed late, or the thread stopped
    // while it spun).
    if (frame_times::Enabled()) {
        frame_times::Add(frame_times::kIdleOverAsleep, overAsleep);
        frame_times::Add(frame_times::kIdleOverAwake, now - end - overAsleep);
    }
}

}  // namespace host
