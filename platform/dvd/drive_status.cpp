#include "dvd/drive_status.h"

#include <algorithm>

#include "rvl/dvd.h"

namespace host::disc {

void DriveStatusTimeline::SetCoverTimes(OSTime coverOpenTicks, OSTime spinUpTicks) {
    coverOpenTicks_ = std::max<OSTime>(coverOpenTicks, 0);
    spinUpTicks_ = std::max<OSTime>(spinUpTicks, 0);
}

void DriveStatusTimeline::AddSpan(int32_t status, OSTime from, OSTime until) {
    if (until <= from) {
        return;
    }
    spans_.push_back(StatusSpan{status, from, until});
}

void DriveStatusTimeline::OpenCover(OSTime at) {
    const OSTime noDiscFrom = (at > kForever - coverOpenTicks_) ? kForever : at + coverOpenTicks_;
    if (noDiscFrom > at) {
        spans_.push_back(StatusSpan{DVD_STATE_COVER_OPEN, at, noDiscFrom, at});
    }
    if (noDiscFrom < kForever) {
        spans_.push_back(StatusSpan{DVD_STATE_NO_DISK, noDiscFrom, kForever, at});
    }
}

void DriveStatusTimeline::CloseCover(OSTime at) {
    // Closing ends what every earlier opening started, also a no-disc span
    // that had not begun yet (the cover was shut again at once).
    for (StatusSpan& span : spans_) {
        if (span.coverOpenedAt >= 0 && span.coverOpenedAt <= at && span.until > at) {
            span.until = std::max(at, span.from);
        }
    }
    std::erase_if(spans_, [](const StatusSpan& span) { return span.until <= span.from; });
    AddSpan(DVD_STATE_BUSY, at, (at > kForever - spinUpTicks_) ? kForever : at + spinUpTicks_);
}

void DriveStatusTimeline::ClearAt(OSTime at) {
    for (StatusSpan& span : spans_) {
        if (span.from <= at && at < span.until) {
            span.until = std::max(at, span.from);
        }
    }
    std::erase_if(spans_, [](const StatusSpan& span) { return span.until <= span.from; });
}

const StatusSpan* DriveStatusTimeline::SpanAt(OSTime time) const {
    for (auto it = spans_.rbegin(); it != spans_.rend(); ++it) {
        if (it->from <= time && time < it->until) {
            return &*it;
        }
    }
    return nullptr;
}

int32_t DriveStatusTimeline::StatusAt(OSTime time, int32_t fallback) const {
    const StatusSpan* span = SpanAt(time);
    return span ? span->status : fallback;
}

bool DriveStatusTimeline::StalledAt(OSTime time) const {
    const StatusSpan* span = SpanAt(time);
    return span != nullptr && span->status != DVD_STATE_END;
}

OSTime DriveStatusTimeline::NextChangeAfter(OSTime time) const {
    OSTime next = kForever;
    for (const StatusSpan& span : spans_) {
        if (span.from > time) {
            next = std::min(next, span.from);
        }
        if (span.until > time) {
            next = std::min(next, span.until);
        }
    }
    return next;
}

}  // namespace host::disc
