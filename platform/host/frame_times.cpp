#include "host/frame_times.h"

namespace host::frame_times {

namespace {

std::atomic<bool> gEnabled{false};
std::atomic<int64_t> gTotals[kPartCount];

}  // namespace

void Enable(bool on) {
    gEnabled.store(on, std::memory_order_relaxed);
}

bool Enabled() {
    return gEnabled.load(std::memory_order_relaxed);
}

void Add(Part part, int64_t nanoseconds) {
    gTotals[part].fetch_add(nanoseconds, std::memory_order_relaxed);
}

Totals Read() {
    Totals totals;
    for (int part = 0; part < kPartCount; ++part) {
        totals.ns[part] = gTotals[part].load(std::memory_order_relaxed);
    }
    return totals;
}

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace host::frame_times
