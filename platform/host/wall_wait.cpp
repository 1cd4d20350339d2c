#include "host/wall_wait.h"

#include <algorithm>

namespace host {

void WallWait::Wait(int64_t nanoseconds) {
    const int64_t start = clock_.nowNs();
    const int64_t end = start + nanoseconds;
    int64_t margin = marginNs_.load(std::memory_order_relaxed);
    margin -= margin >> 12;
    if (nanoseconds > margin) {
        const int64_t woken = end - margin;
        clock_.sleepNs(woken - start);
        const int64_t late = clock_.nowNs() - woken;
        margin = std::max(margin, std::min(late, kMaxMarginNs));
    }
    marginNs_.store(margin, std::memory_order_relaxed);
    while (clock_.nowNs() < end) {
        pause_();
    }
}

}  // namespace host
