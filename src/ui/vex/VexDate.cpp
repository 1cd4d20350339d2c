/*
 * Implements the script date object as two broken-down clocks, together with the calendar
 * arithmetic beneath it. A script call reaches it through objectMemberLookup, which finds the name
 * in gMethods; the function found there recovers the date from the this value and reads or writes
 * its fields. Code that writes one clock must call setDates afterwards to rebuild the other,
 * passing the offset as it is from local to UTC and negated the other way. Fields are stored
 * without a range check, so helpers that index a table fold or test the month first.
 */
#include "ui/vex/VexDate.h"

#include <cstring>
#include <iterator>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

// A month index for the name and weekday tables: scripts may store any
// month, and the tables only have twelve rows.
int32_t MonthRow(int32_t month) {
    // The second modulo brings a negative remainder back into range: 14 gives 2, and -1 gives -1 +
    // 12 = 11.
    return int32_t(((int64_t(month) % 12) + 12) % 12);
}

// For a positive divisor the result lies in 0 to divisor - 1, whereas the plain % keeps the sign
// of the value: Modulo(-1, 4) is 3. getDayOfWeek needs this for centuries before 1900 and for its
// table index.
int64_t Modulo(int64_t value, int64_t divisor) {
    return ((value % divisor) + divisor) % divisor;
}

// Narrows a field moved by one step, wrapping as the console's 32-bit
// arithmetic does instead of overflowing.
int32_t Wrap(int64_t value) {
    return int32_t(uint32_t(uint64_t(value)));
}

// Orders two clocks by calendar day alone, year first, giving -1, 0 or 1. The host constructor
// uses the sign to tell whether local time is a day ahead of UTC or behind it.
int CompareDays(const VexSysClock& a, const VexSysClock& b) {
    const int32_t left[] = {a.year, a.month, a.day};
    const int32_t right[] = {b.year, b.month, b.day};
    for (int i = 0; i < 3; ++i) {
        if (left[i] != right[i]) {
            return left[i] < right[i] ? -1 : 1;
        }
    }
    return 0;
}

// Keeps the offset below one day in either direction, which setDates depends on because it moves
// the date by a single day.
int32_t ClampOffset(int64_t offset) {
    if (offset > VexDate::kMaxOffset) {
        return VexDate::kMaxOffset;
    }
    if (offset < -VexDate::kMaxOffset) {
        return -VexDate::kMaxOffset;
    }
    return int32_t(offset);
}

// The kind test must come before the cast, since a method can be called with a this value that is
// no date. Null tells the caller there is no date to work on.
VexDate* DateOf(VexValue* thisValue) {
    if (thisValue == nullptr || !thisValue->getIsDefined() ||
        thisValue->getVtblIndex() != kVexKindDate) {
        return nullptr;
    }
    return static_cast<VexDate*>(thisValue);
}

// Date is the day of the month and Day is the weekday, as in the script names getDate and getDay.
enum class Field { Date, Day, FullYear, Hours, Milliseconds, Minutes, Month, Seconds };

// The clock field a method reads or writes; null for the weekday, which is
// computed.
template <class Clock>
auto* FieldSlot(Clock& clock, Field field) {
    // The pointer type follows the clock, so a const clock yields a pointer to const and getters
    // and setters can share this one mapping.
    decltype(&clock.day) slot = nullptr;
    switch (field) {
        case Field::Date:
            slot = &clock.day;
            break;
        case Field::FullYear:
            slot = &clock.year;
            break;
        case Field::Hours:
            slot = &clock.hours;
            break;
        case Field::Milliseconds:
            slot = &clock.milliseconds;
            break;
        case Field::Minutes:
            slot = &clock.minutes;
            break;
        case Field::Month:
            slot = &clock.month;
            break;
        case Field::Seconds:
            slot = &clock.seconds;
            break;
        case Field::Day:
            break;
    }
    return slot;
}

int32_t FieldOf(const VexSysClock& clock, Field field) {
    // The weekday must be taken out first, because FieldSlot has no slot for it and the
    // dereference below would hit null.
    if (field == Field::Day) {
        return getDayOfWeek(clock.year, clock.month, clock.day);
    }
    return *FieldSlot(clock, field);
}

// Field and clock are template arguments so that each combination is a plain function that fits a
// gMethods entry.
template <Field F, bool Utc>
VexValue* Getter(VexValue* thisValue, int) {
    const VexDate* date = DateOf(thisValue);
    if (date == nullptr) {
        return gpUndefinedValue;
    }
    return VexInteger::Create(FieldOf(Utc ? date->Utc() : date->Local(), F));
}

// Writes one field of one clock (setFullYear also month and day when
// given), then recomputes the other clock.
template <Field F, bool Utc>
VexValue* Setter(VexValue* thisValue, int argCount) {
    VexDate* date = DateOf(thisValue);
    if (date == nullptr || argCount < 1) {
        return gpUndefinedValue;
    }
    VexSysClock& clock = Utc ? date->MutableUtc() : date->MutableLocal();
    *FieldSlot(clock, F) = VexNativeArgument(0, argCount)->toInteger();
    // setYear shares this instantiation, so setYear(2024, 1, 29) sets all three fields. Arguments
    // that are absent leave month and day as they were.
    if (F == Field::FullYear) {
        if (argCount > 1) {
            clock.month = VexNativeArgument(1, argCount)->toInteger();
        }
        if (argCount > 2) {
            clock.day = VexNativeArgument(2, argCount)->toInteger();
        }
    }
    // setDates subtracts its offset, hence the negation on the way to local time: with offset 2,
    // 23:00 UTC becomes 23 + 2 = 25, which is 01:00 on the next local day. The written clock is
    // not normalised: setHours(30) with offset 0 leaves 30 in the local clock and gives 6 on the
    // next day in the UTC clock.
    if (Utc) {
        setDates(date->Utc(), date->MutableLocal(), -date->TimezoneOffset());
    } else {
        setDates(date->Local(), date->MutableUtc(), date->TimezoneOffset());
    }
    return VexInteger::Create(0);
}

VexValue* Method_getYear(VexValue* thisValue, int) {
    const VexDate* date = DateOf(thisValue);
    if (date == nullptr) {
        return gpUndefinedValue;
    }
    // Years count from 1900, so 2024 gives 124. The subtraction is done in 64 bits because a
    // script may have stored a year near the lower limit.
    return VexInteger::Create(Wrap(int64_t(date->Local().year) - 1900));
}

VexValue* Method_getTimezoneOffset(VexValue* thisValue, int) {
    const VexDate* date = DateOf(thisValue);
    if (date == nullptr) {
        return gpUndefinedValue;
    }
    const int32_t offset = date->TimezoneOffset();
    // The result is the magnitude in minutes: offsets of 5 and -5 both give 300.
    return VexInteger::Create((offset < 0 ? -offset : offset) * 60);
}

// getTime and setTime: the date has no time line.
VexValue* Method_zero(VexValue*, int) {
    return VexInteger::Create(0);
}

// Each call makes a new string value. When the this value is no date, that string is returned
// without being written to.
VexValue* Method_toString(VexValue* thisValue, int) {
    const VexDate* date = DateOf(thisValue);
    VexString* text = VexString::Create();
    if (text == nullptr) {
        return gpUndefinedValue;
    }
    if (date != nullptr) {
        date->toString(text->GetString());
    }
    return text;
}

VexValue* Method_UTC(VexValue*, int) {
    return gpUndefinedValue;
}

// The second template argument picks the clock, true for UTC. The weekday has getters only: Setter
// writes through FieldSlot, which is null for Field::Day.
VexSharedMethod gMethods[] = {
    {"getDate", Getter<Field::Date, false>, nullptr},
    {"getDay", Getter<Field::Day, false>, nullptr},
    {"getFullYear", Getter<Field::FullYear, false>, nullptr},
    {"getHours", Getter<Field::Hours, false>, nullptr},
    {"getMilliseconds", Getter<Field::Milliseconds, false>, nullptr},
    {"getMinutes", Getter<Field::Minutes, false>, nullptr},
    {"getMonth", Getter<Field::Month, false>, nullptr},
    {"getSeconds", Getter<Field::Seconds, false>, nullptr},
    {"getTime", Method_zero, nullptr},
    {"getTimezoneOffset", Method_getTimezoneOffset, nullptr},
    {"getUTCDate", Getter<Field::Date, true>, nullptr},
    {"getUTCDay", Getter<Field::Day, true>, nullptr},
    {"getUTCFullYear", Getter<Field::FullYear, true>, nullptr},
    {"getUTCHours", Getter<Field::Hours, true>, nullptr},
    {"getUTCMilliseconds", Getter<Field::Milliseconds, true>, nullptr},
    {"getUTCMinutes", Getter<Field::Minutes, true>, nullptr},
    {"getUTCMonth", Getter<Field::Month, true>, nullptr},
    {"getUTCSeconds", Getter<Field::Seconds, true>, nullptr},
    {"getYear", Method_getYear, nullptr},
    {"setDate", Setter<Field::Date, false>, nullptr},
    {"setFullYear", Setter<Field::FullYear, false>, nullptr},
    {"setHours", Setter<Field::Hours, false>, nullptr},
    {"setMilliseconds", Setter<Field::Milliseconds, false>, nullptr},
    {"setMinutes", Setter<Field::Minutes, false>, nullptr},
    {"setMonth", Setter<Field::Month, false>, nullptr},
    {"setSeconds", Setter<Field::Seconds, false>, nullptr},
    {"setTime", Method_zero, nullptr},
    {"setUTCDate", Setter<Field::Date, true>, nullptr},
    {"setUTCFullYear", Setter<Field::FullYear, true>, nullptr},
    {"setUTCHours", Setter<Field::Hours, true>, nullptr},
    {"setUTCMilliseconds", Setter<Field::Milliseconds, true>, nullptr},
    {"setUTCMinutes", Setter<Field::Minutes, true>, nullptr},
    {"setUTCMonth", Setter<Field::Month, true>, nullptr},
    {"setUTCSeconds", Setter<Field::Seconds, true>, nullptr},
    // The year is stored as given: setYear(99) is the year 99.
    {"setYear", Setter<Field::FullYear, false>, nullptr},
    {"toString", Method_toString, nullptr},
    {"UTC", Method_UTC, nullptr},
};

}  // namespace

bool dateIsYearLeap(int32_t year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

// The range test guards the table index as well. Month 1 is February, so (1, 2024) gives 29 and
// (1, 2023) gives 28.
int32_t dateGetNumDaysInMonth(int32_t month, int32_t year) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 0 || month > 11) {
        return 31;
    }
    return month == 1 && dateIsYearLeap(year) ? 29 : kDays[month];
}

// Copies the date, then corrects it if the shifted hour leaves 0-23. Forward: 31 December 2023
// 22:00 with offset -5 gives hour 27, so 03:00, and day, month and year roll over to 1 January
// 2024. Backward: 1 March 2024 03:00 with offset 5 gives -2, so 22:00 on 29 February.
void setDates(const VexSysClock& src, VexSysClock& dst, int32_t offset) {
    dst.year = src.year;
    dst.month = src.month;
    dst.day = src.day;
    const int64_t hours = int64_t(src.hours) - offset;
    dst.hours = Wrap(hours);
    if (hours >= 24) {
        dst.hours = int32_t(hours % 24);
        if (int64_t(src.day) + 1 > dateGetNumDaysInMonth(src.month, src.year)) {
            dst.day = 1;
            if (int64_t(src.month) + 1 > 11) {
                dst.month = 0;
                dst.year = Wrap(int64_t(src.year) + 1);
            } else {
                dst.month = src.month + 1;
            }
        } else {
            dst.day = src.day + 1;
        }
    } else if (hours < 0) {
        dst.hours = Wrap(hours + 24);
        if (int64_t(src.day) - 1 < 1) {
            if (int64_t(src.month) - 1 < 0) {
                dst.month = 11;
                dst.year = Wrap(int64_t(src.year) - 1);
            } else {
                dst.month = src.month - 1;
            }
            // The month length is read from dst, so its month and year must already have been
            // stepped back.
            dst.day = dateGetNumDaysInMonth(dst.month, dst.year);
        } else {
            dst.day = src.day - 1;
        }
    }
    // The offset is in whole hours, so these fields carry over unchanged.
    dst.seconds = src.seconds;
    dst.minutes = src.minutes;
    dst.milliseconds = src.milliseconds;
}

// Finds a day of the month known to share the year's doomsday weekday, then counts from it. For 29
// February 2024 the century anchor is 2, the doomsday is 28 + 1 = 29, the year part is (6 + 2 +
// 24) mod 7 = 4 and the distance is 0, so the result is 4, Thursday.
int32_t getDayOfWeek(int32_t year, int32_t month, int32_t day) {
    static constexpr int64_t kAnchors[] = {3, 2, 0, 5};
    static constexpr int64_t kDoomsdays[] = {31, 28, 7, 4, 9, 6, 11, 8, 5, 10, 7, 12};
    const int64_t anchor = kAnchors[Modulo(int64_t(year) / 100 - 19, 4)];
    const int32_t row = MonthRow(month);
    int64_t doomsday = kDoomsdays[row];
    // In a leap year the January and February doomsdays fall one day later.
    if (row <= 1 && dateIsYearLeap(year)) {
        doomsday += 1;
    }
    int64_t d = day;
    // A day before the doomsday is moved past it by whole weeks, which keeps its weekday. For 1
    // January 2000 the doomsday is 32, so d becomes 32 + 7 - 3 = 36, five weeks after day 1.
    if (doomsday > d) {
        d = doomsday + 7 - Modulo(doomsday - d, 7);
    }
    const int64_t y = int64_t(year) % 100;
    const int64_t yearPart = Modulo(y / 4 + anchor + y, 7);
    return int32_t(Modulo(Modulo(d - doomsday, 7) + yearPart, 7));
}

VexDate::VexDate() : VexObject(kVexKindDate, 8) {
    VexHostCall(gVexFuncs.GetRealTimeClock, &mLocal, true);
    VexHostCall(gVexFuncs.GetRealTimeClock, &mUtc, false);
    // The hour difference alone is off by 24 when the two clocks show different days: 01:00 local
    // on the 2nd against 23:00 UTC on the 1st gives 1 - 23 = -22, and adding 24 yields 2.
    // Comparing year and month too keeps this right across a month or year end.
    int64_t offset = int64_t(mLocal.hours) - mUtc.hours;
    const int dayOrder = CompareDays(mLocal, mUtc);
    if (dayOrder > 0) {
        offset += 24;
    } else if (dayOrder < 0) {
        offset -= 24;
    }
    mTimezoneOffset = ClampOffset(offset);
    // The host's UTC reading serves only to find the offset. Rebuilding mUtc from mLocal makes the
    // two clocks agree in minutes, seconds and milliseconds.
    setDates(mLocal, mUtc, mTimezoneOffset);
}

VexDate::VexDate(const VexSysClock& local, int32_t timezoneOffset)
    : VexObject(kVexKindDate, 8), mLocal(local), mTimezoneOffset(ClampOffset(timezoneOffset)) {
    setDates(mLocal, mUtc, mTimezoneOffset);
}

void VexDate::SetLocalFields(VexValue* const* arguments, int count) {
    // The pointers follow the script's argument order, which differs from the field order in
    // VexSysClock.
    int32_t* const fields[] = {&mLocal.year,    &mLocal.month,   &mLocal.day,         &mLocal.hours,
                               &mLocal.minutes, &mLocal.seconds, &mLocal.milliseconds};
    // Arguments beyond the seventh are ignored, and null or absent ones keep the present field, so
    // giving only year and month leaves the day of the month as it was.
    for (int i = 0; i < count && i < int(std::size(fields)); ++i) {
        if (arguments[i] != nullptr) {
            *fields[i] = arguments[i]->toInteger();
        }
    }
    setDates(mLocal, mUtc, mTimezoneOffset);
}

// getDayOfWeek returns 0 to 6 and MonthRow 0 to 11 whatever is stored, so both table lookups stay
// in range. The day, hour and year are printed as stored.
void VexDate::toString(JXStringC& out) const {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jly", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int32_t weekday = getDayOfWeek(mLocal.year, mLocal.month, mLocal.day);
    // The sign is printed separately, so the number must be positive: -5 comes out as GMT-0500.
    const int32_t offset = mTimezoneOffset < 0 ? -mTimezoneOffset : mTimezoneOffset;
    out.Format("%s %s %d %02d:%02d:%02d GMT%c%02d00 %d", kDays[weekday],
               kMonths[MonthRow(mLocal.month)], mLocal.day, mLocal.hours, mLocal.minutes,
               mLocal.seconds, mTimezoneOffset < 0 ? '-' : '+', offset, mLocal.year);
}

// With a target, a built-in method name wins over whatever the base lookup would find under it.
VexValue* VexDate::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target != nullptr) {
        if (VexNativeFunction* method = VexSharedMethodNamed(gMethods, name)) {
            return method;
        }
    }
    return VexObject::objectMemberLookup(target, name);
}

void VexDate::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
