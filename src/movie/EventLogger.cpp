/*
 * Records timed spans in two fixed arrays and turns them into text. LogStart registers an event on
 * first use and appends an entry; LogStop finds that entry again by event and key and closes it;
 * Report reads both arrays without changing them, and Dump writes its result to a file. The arrays
 * store Event pointers rather than copies, so the events and their names must outlive the log.
 */
#include "movie/EventLogger.h"

#include <cstdarg>
#include <cstdio>

namespace qz::movie {

EventLogger* gEventLogger = nullptr;

namespace {

constexpr const char* kRule = "----------------------------------------------------\n";

// Formats through a 512-byte buffer, so one call adds at most 511 characters and cuts off the
// rest. The attribute lets the compiler check the arguments against the format.
void AppendFormat(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void AppendFormat(std::string* out, const char* format, ...) {
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof(line), format, arguments);
    va_end(arguments);
    if (length > 0) {
        out->append(line, static_cast<size_t>(length) < sizeof(line) ? static_cast<size_t>(length)
                                                                     : sizeof(line) - 1);
    }
}

// Turns a period into a rate: 20 ms gives 50 Hz. Zero or less gives 0, which covers events without
// a finished span.
float Hertz(float milliseconds) {
    return milliseconds > 0.0f ? 1000.0f / milliseconds : 0.0f;
}

}  // namespace

EventLogger::EventLogger(JX::Allocator::ICoreAllocator* allocator, uint32_t eventCapacity,
                         uint32_t entryCapacity)
    : mpAllocator(allocator), mClock(qz::core::timer::Stopwatch::kUnitsMilliseconds, true) {
    if (mpAllocator == nullptr) {
        return;
    }
    mpEvents = static_cast<Event**>(
        mpAllocator->Alloc(sizeof(Event*) * eventCapacity, "EventLogger events", 0, 16, 0));
    mpEntries = static_cast<Entry*>(
        mpAllocator->Alloc(sizeof(Entry) * entryCapacity, "EventLogger entries", 0, 16, 0));
    // The capacities stay 0 unless both arrays were obtained. RegisterEvent and LogStart then
    // refuse everything, so neither array is touched.
    if (mpEvents != nullptr && mpEntries != nullptr) {
        mEventCapacity = eventCapacity;
        mEntryCapacity = entryCapacity;
    }
}

// Returns both arrays to the allocator they came from, which must therefore still exist.
EventLogger::~EventLogger() {
    if (mpAllocator != nullptr) {
        mpAllocator->Free(mpEvents, 0);
        mpAllocator->Free(mpEntries, 0);
    }
}

float EventLogger::Now() const {
    return mClock.GetElapsedTimeFloat();
}

bool EventLogger::RegisterEvent(Event* event) {
    if (event == nullptr || mEventCount >= mEventCapacity) {
        return false;
    }
    // The tag is the event's slot in mpEvents, and being no longer negative it keeps LogStart from
    // registering the event twice.
    event->mTag = static_cast<int32_t>(mEventCount);
    mpEvents[mEventCount++] = event;
    return true;
}

void EventLogger::LogStart(Event* event, int32_t key) {
    if (event == nullptr || (event->mTag < 0 && !RegisterEvent(event))) {
        return;
    }
    // A full log drops new starts and keeps the oldest entries; Report adds a notice when this
    // limit is reached.
    if (mEntryCount >= mEntryCapacity) {
        return;
    }
    const float now = Now();
    // Start and stop are equal and the duration flag is 0, so an entry that is never stopped is
    // reported as a single moment.
    mpEntries[mEntryCount++] = Entry{now, event, key, now, now, 0};
}

void EventLogger::LogStop(Event* event, int32_t key) {
    // The time is taken before the search, so a long scan does not lengthen the span.
    const float now = Now();
    // Searches from the newest entry back, so when a key was used more than once the latest start
    // is closed. A stop that matches no entry changes nothing.
    for (uint32_t index = mEntryCount; index > 0; --index) {
        Entry& entry = mpEntries[index - 1];
        if (entry.mpEvent == event && entry.mKey == key) {
            entry.mStop = now;
            entry.mValue = now - entry.mStart;
            entry.mIsDuration = 1;
            return;
        }
    }
}

// The first part goes through all entries once per event for the statistics; the second lists the
// entries in the order they were started.
std::string EventLogger::Report() const {
    std::string out;
    for (uint32_t tag = 0; tag < mEventCount; ++tag) {
        const Event* event = mpEvents[tag];
        uint32_t count = 0;
        float total = 0.0f;
        float shortest = 0.0f;
        float longest = 0.0f;
        for (uint32_t index = 0; index < mEntryCount; ++index) {
            const Entry& entry = mpEntries[index];
            // Entries without a stop are left out of the count and the averages.
            if (entry.mpEvent != event || entry.mIsDuration == 0) {
                continue;
            }
            const float duration = entry.mStop - entry.mStart;
            // The first span sets both extremes; otherwise the initial 0 would remain the minimum.
            // Spans of 10 and 30 ms give an average of 20 ms (50 Hz), a minimum of 10 ms and a
            // maximum of 30 ms.
            shortest = count == 0 || duration < shortest ? duration : shortest;
            longest = count == 0 || duration > longest ? duration : longest;
            total += duration;
            ++count;
        }
        const float average = count != 0 ? total / static_cast<float>(count) : 0.0f;
        out += kRule;
        AppendFormat(&out, "%s\n", event->mpName);
        AppendFormat(&out,
                     "NumberEvents: %5d, TotalDuration: %12.4f ms\nAve: %12.4f ms = %6.2f Hz\n"
                     "Min: %12.4f ms = %6.2f Hz\nMax: %12.4f ms = %6.2f Hz\n",
                     static_cast<int>(count), static_cast<double>(total),
                     static_cast<double>(average), static_cast<double>(Hertz(average)),
                     static_cast<double>(shortest), static_cast<double>(Hertz(shortest)),
                     static_cast<double>(longest), static_cast<double>(Hertz(longest)));
        out += kRule;
    }
    out += "EVENT LOGGER DUMP ----------------------------------\n";
    out += "Time (ms): \n";
    for (uint32_t index = 0; index < mEntryCount; ++index) {
        const Entry& entry = mpEntries[index];
        if (entry.mIsDuration != 0) {
            AppendFormat(&out, "<%12.4f : %12.4f> = %12.4f: %s%d\n",
                         static_cast<double>(entry.mStart), static_cast<double>(entry.mStop),
                         static_cast<double>(entry.mStop - entry.mStart), entry.mpEvent->mpName,
                         static_cast<int>(entry.mKey));
        } else {
            AppendFormat(&out, "%12.4f: %s%d\n", static_cast<double>(entry.mStart),
                         entry.mpEvent->mpName, static_cast<int>(entry.mKey));
        }
    }
    if (mEntryCapacity != 0 && mEntryCount >= mEntryCapacity) {
        out += "**Entries log capacity reached.  Increase number of entries**\n";
    }
    return out;
}

bool EventLogger::Dump(const std::string& folder) const {
    // An empty folder means the current directory.
    const std::string path = folder.empty() ? kReportName : folder + "/" + kReportName;
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        std::fprintf(stderr, "movie: cannot write the timing log %s; it is not saved\n",
                     path.c_str());
        return false;
    }
    const std::string text = Report();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // The file is closed even after a short write, and a failing close counts as a failure because
    // buffered text may only reach the disk then.
    return std::fclose(file) == 0 && written;
}

}  // namespace qz::movie
