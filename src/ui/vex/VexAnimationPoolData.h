#pragma once

// The runtime's one world: the action queue, the interval timers, the
// list of new instances and the sets of clips and objects that listen for
// input. All tables are sized by the start parameters; ticking allocates
// nothing.

#include <cstdint>
#include <vector>

#include "ui/vex/VexActionQueueC.h"
#include "ui/vex/VexInitParms.h"

class VexCIH;
class VexGCMarker;
class VexValue;

// A fixed set of referenced values (null slots are free).
class VexValueSet {
public:
    explicit VexValueSet(uint32_t capacity) : mSlots(capacity, nullptr) {}
    ~VexValueSet();
    VexValueSet(const VexValueSet&) = delete;
    VexValueSet& operator=(const VexValueSet&) = delete;

    // False when full or already held.
    bool Add(VexValue* value);
    bool Remove(VexValue* value);
    bool Contains(const VexValue* value) const;
    void Clear();
    uint16_t Count() const { return mCount; }
    void RegisterReferences(VexGCMarker& marker);

private:
    std::vector<VexValue*> mSlots;
    uint16_t mCount = 0;
};

struct VexIntervalTimer {
    uint32_t active = 0;
    VexValue* function = nullptr;
    float interval = 0.0f;
    float timeLeft = 0.0f;
    VexValue* thisObject = nullptr;
    // Every extra argument of setInterval, in the order given; the list
    // grows past the six slots it starts with.
    std::vector<VexValue*> parameters;
};

class VexAnimationPoolData {
public:
    explicit VexAnimationPoolData(const VexInitParmsT& parameters);
    ~VexAnimationPoolData();
    VexAnimationPoolData(const VexAnimationPoolData&) = delete;
    VexAnimationPoolData& operator=(const VexAnimationPoolData&) = delete;

    void PreDestroy();
    void RegisterReferences(VexGCMarker& marker);
    void runActions() { mActionQueue.runActions(); }
    void _tickNewInsts();
    // False when the list is full (the clip is not ticked by the queue).
    bool AddNewInstance(VexCIH* clip);
    // Drops a holder from the list of new instances (swapped with the last).
    void RemoveNewInstance(VexCIH* clip);

    // Interval timers: the slot index is the id; -1 when every slot is used.
    int AddIntervalTimer(VexValue* function, float interval, VexValue* thisObject,
                         const std::vector<VexValue*>& parameters);
    void ClearIntervalTimer(int id);
    void tickIntervalTimers(int ms);
    void removeTimerFunctions(VexCIH* clip);
    const VexIntervalTimer* Timer(int id) const;
    int ActiveTimerCount() const { return mActiveTimers; }

    VexActionQueueC mActionQueue;
    VexValueSet mButtonSet;
    VexValueSet mKeyListeners;
    VexValueSet mPointerListeners;
    VexValueSet mClipEventSet;
    // The controller of the event being handled (13: none).
    int32_t mCurrentEventController = 13;
    // The clip under each pointer (input handling fills them).
    VexValue* mClipUnderPointer[2] = {nullptr, nullptr};

private:
    void DropTimer(VexIntervalTimer& timer);

    std::vector<VexCIH*> mNewInstances;
    uint32_t mNewInstanceCount = 0;
    std::vector<VexIntervalTimer> mTimers;
    int mActiveTimers = 0;
};

// The runtime's pool, made at start-up; null before.
extern VexAnimationPoolData* gpPool;
