#pragma once

// A timing log for the movie core: start and stop times of named events,
// keyed by an integer (the frame number), and a text report of them. Nothing
// in the game creates one; tools and tests do.

#include <cstdint>
#include <string>

#include "core/memory/AllocatorInterfaces.h"
#include "core/system/stopwatch.h"

namespace qz::movie {

struct Event {
    int32_t mTag = -1;  // -1 until registered
    const char* mpName = "";
};

class EventLogger {
public:
    static constexpr uint32_t kDefaultEventCapacity = 64;
    static constexpr uint32_t kDefaultEntryCapacity = 4096;
    static constexpr const char* kReportName = "QZMovieEventsLog.txt";

    EventLogger(JX::Allocator::ICoreAllocator* allocator,
                uint32_t eventCapacity = kDefaultEventCapacity,
                uint32_t entryCapacity = kDefaultEntryCapacity);
    ~EventLogger();
    EventLogger(const EventLogger&) = delete;
    EventLogger& operator=(const EventLogger&) = delete;

    // Gives the event the next tag; false when every slot is taken.
    bool RegisterEvent(Event* event);
    void LogStart(Event* event, int32_t key);
    void LogStop(Event* event, int32_t key);
    // The report as text, and written to kReportName in `folder`; false
    // when the file could not be written.
    std::string Report() const;
    bool Dump(const std::string& folder) const;

    uint32_t GetEntryCount() const { return mEntryCount; }

    // Milliseconds since the log was created.
    float Now() const;

private:
    struct Entry {
        float mValue;
        Event* mpEvent;
        int32_t mKey;
        float mStart;
        float mStop;
        uint8_t mIsDuration;
    };

    JX::Allocator::ICoreAllocator* mpAllocator;
    Event** mpEvents = nullptr;
    Entry* mpEntries = nullptr;
    uint32_t mEventCapacity = 0;
    uint32_t mEntryCapacity = 0;
    uint32_t mEventCount = 0;
    uint32_t mEntryCount = 0;
    qz::core::timer::Stopwatch mClock;
};

// The log the decode glue records into; always null in the game.
extern EventLogger* gEventLogger;

}  // namespace qz::movie
