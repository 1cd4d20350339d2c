// The time base and its calendar conversion.

#include "host/machine_internal.h"
#include "rvl/os.h"

OSTime OSGetTime() {
    host::Tick();
    return host::Sched().now();
}

OSTick OSGetTick() {
    host::Tick();
    return static_cast<OSTick>(host::Sched().now());
}

namespace {

constexpr int64_t kSecondsPerDay = 86'400;

bool IsLeapYear(int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int64_t FloorDivide(int64_t value, int64_t divisor) {
    int64_t quotient = value / divisor;
    if ((value % divisor != 0) && ((value < 0) != (divisor < 0))) {
        --quotient;
    }
    return quotient;
}

}  // namespace

void OSTicksToCalendarTime(OSTime ticks, OSCalendarTime* out) {
    host::Tick();
    const int64_t totalSeconds = FloorDivide(ticks, OS_TIMER_CLOCK);
    const int64_t subTicks = ticks - totalSeconds * OS_TIMER_CLOCK;
    const int64_t subMicroseconds = OSTicksToMicroseconds(subTicks);
    out->msec = static_cast<int32_t>(subMicroseconds / 1000);
    out->usec = static_cast<int32_t>(subMicroseconds % 1000);

    int64_t days = FloorDivide(totalSeconds, kSecondsPerDay);
    const int64_t secondOfDay = totalSeconds - days * kSecondsPerDay;
    out->hour = static_cast<int32_t>(secondOfDay / 3600);
    out->min = static_cast<int32_t>((secondOfDay % 3600) / 60);
    out->sec = static_cast<int32_t>(secondOfDay % 60);

    // 2000-01-01 was a Saturday.
    out->wday = static_cast<int32_t>(((days % 7) + 7 + 6) % 7);

    int64_t year = 2000;
    while (days < 0) {
        --year;
        days += IsLeapYear(year) ? 366 : 365;
    }
    for (;;) {
        const int64_t length = IsLeapYear(year) ? 366 : 365;
        if (days < length) {
            break;
        }
        days -= length;
        ++year;
    }
    out->year = static_cast<int32_t>(year);
    out->yday = static_cast<int32_t>(days);

    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    for (; month < 12; ++month) {
        const int length = kMonthDays[month] + ((month == 1 && IsLeapYear(year)) ? 1 : 0);
        if (days < length) {
            break;
        }
        days -= length;
    }
    out->mon = month;
    out->mday = static_cast<int32_t>(days + 1);
}
