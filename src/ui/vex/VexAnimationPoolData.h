#pragma once

// The runtime's one world: the action queue, the interval timers, the
// list of new instances and the sets of clips and objects that listen for
// input. All tables are sized by the start parameters; ticking allocates
// nothing.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/vex/VexActionQueueC.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexMatrix.h"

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
    // The same, probing for a free slot from `start` upward and wrapping.
    bool AddFromSlot(VexValue* value, size_t start);
    bool Remove(VexValue* value);
    bool Contains(const VexValue* value) const;
    // Slots in order (null: free); walks stop after Count() live entries.
    const std::vector<VexValue*>& Slots() const { return mSlots; }
    void Clear();
    uint16_t Count() const { return mCount; }
    void RegisterReferences(VexGCMarker& marker);

private:
    std::vector<VexValue*> mSlots;
    uint16_t mCount = 0;
};

// What each pointer tracks across ticks.
struct VexPointerState {
    int32_t x = 0;
    int32_t y = 0;
    // The clip being dragged and its limits (-9999: no limit) and offset.
    VexCIH* dragged = nullptr;
    float dragLeft = -9999.0f;
    float dragTop = -9999.0f;
    float dragRight = -9999.0f;
    float dragBottom = -9999.0f;
    float dragOffsetX = 0.0f;
    float dragOffsetY = 0.0f;
    // Clips used as buttons: pressed and rolled over.
    VexCIH* pressed = nullptr;
    VexCIH* rolledOver = nullptr;
    // Buttons: hovered and active; a press that started on no button keeps
    // `pressOutside` set until the release.
    VexCIH* hovered = nullptr;
    VexCIH* active = nullptr;
    bool pressOutside = false;
};

struct VexStickRecord {
    float x = 0.0f;
    float y = 0.0f;
    uint8_t controller = 0;
};

// A button as last drawn, with its global matrix, for hit tests.
struct VexRenderedButton {
    VexCIH* button = nullptr;
    VexMatrix matrix;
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

    // Input (VexInput.cpp). Queueing answers whether the word was taken:
    // a full queue and a repeat of the last queued word drop it.
    bool addInput(uint32_t word);
    bool addInput(int32_t type, int32_t state, int32_t controller);
    bool addInput(int32_t x, int32_t y, uint8_t pointer);
    bool addAnalogInput(const VexAnalogStickInfo& info);
    void FlushInputs() { mInputCount = 0; }
    uint32_t InputCount() const { return mInputCount; }
    uint32_t InputAt(uint32_t i) const { return i < mInputCount ? mInputQueue[i] : 0; }
    // Told of every word taken into the queue (input recording).
    void (*mInputRecorder)(uint32_t word) = nullptr;

    // One tick's input: drags, then every queued word; the queue empties.
    void ProcessInputs();
    void ProcessVexInput(uint32_t word, bool hitTest);
    void dragMovieClip();
    const VexPointerState& Pointer(int p) const { return mPointers[p & 1]; }
    VexPointerState& Pointer(int p) { return mPointers[p & 1]; }
    const VexStickRecord& Stick(int32_t type) const {
        return mSticks[type == kVexInputStickRight ? 1 : 0];
    }

    // The buttons drawn by the last render, in drawing order.
    void clearBIL();
    void appendButtonToBIL(VexCIH* button, const VexMatrix& matrix);
    void removeFromBIL(VexCIH* button);
    uint32_t RenderedButtonCount() const { return uint32_t(mRenderedButtons.size()); }
    // The button under a point: the last drawn is hit first; null when none.
    VexCIH* _getButton(int32_t x, int32_t y) const;

    // Only the mask clip and its descendants take input while a mask is set.
    void SetInputMask(VexCIH* clip);
    bool isInputMasked(const VexCIH* clip) const;
    // Drops a holder being cleared from every pointer slot.
    void ForgetInputHolder(VexCIH* clip);

private:
    void DropTimer(VexIntervalTimer& timer);
    void ProcessInputSet(const VexDecodedInput& in, uint32_t word, bool hitTest);
    void ProcessDPDState(int p, int32_t c, bool pressed, bool released);
    void ProcessButtonState(int p, int32_t c, int32_t state);
    void ProcessListenerEvents(const VexDecodedInput& in, uint32_t word);
    void AddListenerToQueue(VexValue* listener, uint32_t bits, uint32_t word);
    void _doButtonActions(VexCIH* button, uint32_t condition, int32_t controller);
    bool _pointHits(VexCIH* clip, int p) const;
    void ReleaseInputState();
    void RegisterInputReferences(VexGCMarker& marker);

    std::vector<uint32_t> mInputQueue;
    uint32_t mInputCount = 0;
    VexPointerState mPointers[2];
    VexStickRecord mSticks[2];
    VexCIH* mInputMask = nullptr;
    std::vector<VexRenderedButton> mRenderedButtons;
    uint32_t mRenderedButtonCapacity = 0;

    std::vector<VexCIH*> mNewInstances;
    uint32_t mNewInstanceCount = 0;
    std::vector<VexIntervalTimer> mTimers;
    int mActiveTimers = 0;
};

// The runtime's pool, made at start-up; null before.
extern VexAnimationPoolData* gpPool;
