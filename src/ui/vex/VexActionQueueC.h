#pragma once

// The ordered queue through which every piece of script that timelines,
// clip events, input and timers trigger is run: a ring of fixed capacity
// that keeps capacity − 1 entries. Entries hold references on their clip,
// this object and function until the queue is cleared.

#include <cstdint>
#include <vector>

class VexCIH;
class VexGCMarker;
class VexValue;

// The event word of entries no input caused.
constexpr unsigned int gNullInput = 0;

// The interpreter's current event, read by class Key.
extern unsigned int gVexCurrentEvent;

class VexActionQueueC {
public:
    enum EntryType : uint32_t { kFree = 0, kActionBlock = 1, kFunctionCall = 2 };
    struct Entry {
        uint32_t type = kFree;
        unsigned int event = 0;
        int32_t frameTag = 0;
        const unsigned char* block = nullptr;  // type 1
        VexCIH* clip = nullptr;                // type 1
        VexValue* thisObject = nullptr;        // type 2
        VexValue* function = nullptr;          // type 2
        int32_t argCount = 0;                  // type 2
    };

    explicit VexActionQueueC(uint32_t capacity);
    ~VexActionQueueC();
    VexActionQueueC(const VexActionQueueC&) = delete;
    VexActionQueueC& operator=(const VexActionQueueC&) = delete;

    void AddActionBack(const unsigned char* block, VexCIH* clip, unsigned int event);
    void AddActionFront(const unsigned char* block, VexCIH* clip, unsigned int event);
    void AddFunctionBack(VexValue* thisObject, VexValue* function, int argCount,
                         unsigned int event);
    void AddFunctionFront(VexValue* thisObject, VexValue* function, int argCount,
                          unsigned int event);
    // Removes the first action-block entry of `clip` that is not running.
    void RemoveActionFor(VexCIH* clip);
    void ClearActions();
    int32_t GetDequeSize() const;
    Entry* GetDequeLocation(long i);
    void RegisterReferences(VexGCMarker& marker);

    // Runs every entry, including those queued while running, then clears.
    void runActions();

    uint32_t Capacity() const { return mCapacity; }

private:
    uint32_t Next(uint32_t i) const { return i + 1 == mCapacity ? 0 : i + 1; }
    uint32_t Previous(uint32_t i) const { return i == 0 ? mCapacity - 1 : i - 1; }
    void FillAction(Entry& e, const unsigned char* block, VexCIH* clip, unsigned int event);
    void FillFunction(Entry& e, VexValue* thisObject, VexValue* function, int argCount,
                      unsigned int event);
    static void ReleaseEntry(Entry& e);
    void RunEntry(Entry& e);

    std::vector<Entry> mRing;
    uint32_t mHead = 0;
    uint32_t mTail = 0;
    int64_t mCurrent = -1;  // the entry being run, -1 outside runActions
    uint32_t mCapacity;
};

// The frame tag an entry of `clip` takes (its timeline's frame in
// progress; negative while that timeline queues its frame actions).
int32_t VexFrameTagOf(const VexCIH* clip);
