#pragma once

// The script Date: two broken-down clocks, local and UTC, kept consistent
// through a whole-hour offset. There is no millisecond time line: getTime
// and setTime are inert, and fields are stored as given (setMonth(14)
// stores 14); only the conversion between the clocks moves across a day.

#include <cstdint>

#include "ui/vex/VexObject.h"

// What the host's GetRealTimeClock fills.
struct VexSysClock {
    int32_t seconds = 0;
    int32_t minutes = 0;
    int32_t hours = 0;
    int32_t unused = 0;
    int32_t day = 1;    // 1-31
    int32_t month = 0;  // 0-11
    int32_t year = 1970;
    int32_t milliseconds = 0;
};

bool dateIsYearLeap(int32_t year);
// 31 for months outside 0-11.
int32_t dateGetNumDaysInMonth(int32_t month, int32_t year);
// `dst` = `src` moved by -offset hours (at most one day across).
void setDates(const VexSysClock& src, VexSysClock& dst, int32_t offset);
// 0 Sunday ... 6 Saturday, by the doomsday rule.
int32_t getDayOfWeek(int32_t year, int32_t month, int32_t day);

class VexDate final : public VexObject {
public:
    // Offsets are whole hours within this range.
    static constexpr int32_t kMaxOffset = 23;

    // Both clocks from the host (local, then UTC) and the offset between them.
    VexDate();
    // The clocks as given; `utc` is recomputed from `local`.
    VexDate(const VexSysClock& local, int32_t timezoneOffset);

    // The constructor's arguments, first argument first: year, month, day,
    // hours, minutes, seconds and milliseconds replace the local fields.
    void SetLocalFields(VexValue* const* arguments, int count);

    const VexSysClock& Local() const { return mLocal; }
    const VexSysClock& Utc() const { return mUtc; }
    int32_t TimezoneOffset() const { return mTimezoneOffset; }
    // "Ddd Mmm D HH:MM:SS GMT+HH00 YYYY" of the local clock.
    void toString(JXStringC& out) const;

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

    static void CleanNativeFunctions();

    // Internal to the methods.
    VexSysClock& MutableLocal() { return mLocal; }
    VexSysClock& MutableUtc() { return mUtc; }

private:
    VexSysClock mLocal;
    VexSysClock mUtc;
    int32_t mTimezoneOffset = 0;
};
