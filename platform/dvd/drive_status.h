#pragma once

// The drive states that tests and event scripts lay over the virtual
// timeline: spans of a state, the opening and closing of the cover, and the
// error state left by a failed read. The drive asks it what it reports at a
// time and whether it may transfer then.

#include <cstdint>
#include <limits>
#include <vector>

#include "rvl/os.h"

namespace host::disc {

constexpr OSTime kForever = std::numeric_limits<OSTime>::max();

struct StatusSpan {
    int32_t status = 0;
    OSTime from = 0;
    OSTime until = kForever;  // exclusive
    OSTime coverOpenedAt = -1;  // for the spans of an opened cover: when it opened
};

class DriveStatusTimeline {
public:
    // How long the drive reports an open cover before it reports no disc, and
    // how long it spins up (busy) after the cover closes.
    void SetCoverTimes(OSTime coverOpenTicks, OSTime spinUpTicks);

    // Reports `status` over [from, until). A later span wins over an earlier
    // one where they overlap.
    void AddSpan(int32_t status, OSTime from, OSTime until);
    // The cover opens at `at`: cover open, then no disc until it closes.
    void OpenCover(OSTime at);
    // The cover closes at `at`: the open-ended no-disc spans end there and the
    // drive spins up (busy) before it is ready again.
    void CloseCover(OSTime at);
    // Ends every span that covers `at` there (spans laid further ahead stay):
    // a test's way of resolving the error the drive reports now.
    void ClearAt(OSTime at);

    // The injected state at `time`, or `fallback` when no span covers it.
    int32_t StatusAt(OSTime time, int32_t fallback) const;
    // True when a span covers `time`: the drive neither starts nor finishes a
    // transfer then (a span of state 0 only changes the answer).
    bool StalledAt(OSTime time) const;
    // The first span boundary after `time`, kForever when none: where a
    // stalled drive must look again.
    OSTime NextChangeAfter(OSTime time) const;

    const std::vector<StatusSpan>& Spans() const { return spans_; }

private:
    const StatusSpan* SpanAt(OSTime time) const;

    std::vector<StatusSpan> spans_;
    OSTime coverOpenTicks_ = 0;
    OSTime spinUpTicks_ = 0;
};

}  // namespace host::disc
