/*
 * Holds the state that running clips share: sets of counted values, the action queue, the list of
 * newly placed instances and the interval timers. Sizes come from the init parameters, and the
 * sets, the instance list and the timers refuse an add when no slot is free. What they store is
 * held by reference count and shown to the collector by RegisterReferences. Placed instances wait
 * until _tickNewInsts starts them, while tickIntervalTimers counts timers down and calls their
 * functions directly, not through the queue.
 */
#include "ui/vex/VexAnimationPoolData.h"

#include <algorithm>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexScalars.h"

VexAnimationPoolData* gpPool = nullptr;

namespace {
// Room for the parameters of a timer before its list grows.
constexpr size_t kTimerParameterRoom = 6;
}  // namespace

VexValueSet::~VexValueSet() {
    Clear();
}

bool VexValueSet::Add(VexValue* value) {
    return AddFromSlot(value, 0);
}

// Searches from start and wraps round: with 4 slots and start 3 the order is 3, 0, 1, 2. Null is
// refused because it marks a free slot. A duplicate or a full set also returns false, with no
// reference taken.
bool VexValueSet::AddFromSlot(VexValue* value, size_t start) {
    if (value == nullptr || Contains(value) || mSlots.empty()) {
        return false;
    }
    const size_t n = mSlots.size();
    for (size_t k = 0; k < n; ++k) {
        VexValue*& slot = mSlots[(start + k) % n];
        if (slot == nullptr) {
            slot = value;
            value->AddRef();
            ++mCount;
            return true;
        }
    }
    return false;
}

bool VexValueSet::Remove(VexValue* value) {
    for (VexValue*& slot : mSlots) {
        if (slot != nullptr && slot == value) {
            // The slot is emptied and the count lowered before Release, so code that the release
            // may trigger sees the set without the value.
            slot = nullptr;
            --mCount;
            value->Release();
            return true;
        }
    }
    return false;
}

bool VexValueSet::Contains(const VexValue* value) const {
    return std::find(mSlots.begin(), mSlots.end(), value) != mSlots.end();
}

void VexValueSet::Clear() {
    for (VexValue*& slot : mSlots) {
        if (slot != nullptr) {
            VexValue* value = slot;
            slot = nullptr;
            value->Release();
        }
    }
    mCount = 0;
}

void VexValueSet::RegisterReferences(VexGCMarker& marker) {
    for (VexValue* slot : mSlots) {
        marker.Visit(slot);
    }
}

VexAnimationPoolData::VexAnimationPoolData(const VexInitParmsT& p)
    : mActionQueue(p.nActionQueueSize),
      mButtonSet(p.nButtonInstanceSetSize),
      mKeyListeners(p.nListenerSetSize),
      mPointerListeners(p.nListenerSetSize),
      mClipEventSet(p.nClipEventSetSize),
      mNewInstances(p.nNewInstanceListSize, nullptr),
      mTimers(p.nIntervalTimerCount) {
    mInputQueue.assign(p.nInputQueueSize, 0u);
    mRenderedButtonCapacity = p.nButtonListSize;
    mRenderedButtons.reserve(mRenderedButtonCapacity);
    for (VexIntervalTimer& timer : mTimers) {
        timer.parameters.reserve(kTimerParameterRoom);
    }
}

VexAnimationPoolData::~VexAnimationPoolData() {
    PreDestroy();
}

// May be called ahead of the destructor, which calls it again: sets, timers and lists already
// emptied have nothing more to release. The active test matters because DropTimer lowers
// mActiveTimers on each call.
void VexAnimationPoolData::PreDestroy() {
    mButtonSet.Clear();
    for (VexIntervalTimer& timer : mTimers) {
        if (timer.active != 0) {
            DropTimer(timer);
        }
    }
    mKeyListeners.Clear();
    mPointerListeners.Clear();
    mClipEventSet.Clear();
    ReleaseInputState();
    mActionQueue.ClearActions();
    for (uint32_t i = 0; i < mNewInstanceCount; ++i) {
        mNewInstances[i]->Release();
        mNewInstances[i] = nullptr;
    }
    mNewInstanceCount = 0;
}

void VexAnimationPoolData::RegisterReferences(VexGCMarker& marker) {
    marker.Visit(mClipUnderPointer[0]);
    marker.Visit(mClipUnderPointer[1]);
    RegisterInputReferences(marker);
    for (uint32_t i = 0; i < mNewInstanceCount; ++i) {
        marker.Visit(mNewInstances[i]);
    }
    mButtonSet.RegisterReferences(marker);
    mKeyListeners.RegisterReferences(marker);
    mPointerListeners.RegisterReferences(marker);
    mClipEventSet.RegisterReferences(marker);
    mActionQueue.RegisterReferences(marker);
    for (const VexIntervalTimer& timer : mTimers) {
        if (timer.active != 0) {
            marker.Visit(timer.function);
            marker.Visit(timer.thisObject);
            for (VexValue* parameter : timer.parameters) {
                marker.Visit(parameter);
            }
        }
    }
}

// The list takes its own reference, and only on success. Duplicates are not checked, so a clip
// added twice is held twice and RemoveNewInstance takes out one of the two.
bool VexAnimationPoolData::AddNewInstance(VexCIH* clip) {
    if (clip == nullptr || mNewInstanceCount >= mNewInstances.size()) {
        return false;
    }
    clip->AddRef();
    mNewInstances[mNewInstanceCount++] = clip;
    return true;
}

void VexAnimationPoolData::RemoveNewInstance(VexCIH* clip) {
    for (uint32_t i = 0; i < mNewInstanceCount; ++i) {
        if (mNewInstances[i] == clip) {
            // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves
            // C, B.
            mNewInstances[i] = mNewInstances[mNewInstanceCount - 1];
            mNewInstances[--mNewInstanceCount] = nullptr;
            clip->Release();
            return;
        }
    }
}

void VexAnimationPoolData::_tickNewInsts() {
    // Ticking may place more instances; those join this same walk.
    for (uint32_t i = 0; i < mNewInstanceCount; ++i) {
        VexCIH* clip = mNewInstances[i];
        // Only instances that have not started are moved on: a button in state 0 goes to state 1,
        // and a sprite at frame -1 gets a tick. Others just leave the list.
        if (clip->getIsDefined()) {
            if (clip->getVtblIndex() == kVexKindButtonInstance) {
                const auto* button =
                    dynamic_cast<const VexCharacterButtonInst*>(clip->GetInstance());
                if (button != nullptr && button->state == 0) {
                    clip->gotoState(1);
                }
            } else if (clip->getVtblIndex() == kVexKindSpriteInstance) {
                const auto* sprite =
                    dynamic_cast<const VexCharacterSpriteInstBase*>(clip->GetInstance());
                if (sprite != nullptr && sprite->currentFrame == -1) {
                    clip->tick();
                }
            }
        }
    }
    // References are given back after the whole walk, so listed clips stay held while others tick.
    const uint32_t count = mNewInstanceCount;
    mNewInstanceCount = 0;
    for (uint32_t i = 0; i < count; ++i) {
        VexCIH* clip = mNewInstances[i];
        mNewInstances[i] = nullptr;
        clip->Release();
    }
}

// Returns the index of the first idle slot as the timer's id, or -1 when all are active. Once a
// timer is dropped its id can be given out again, so an id must not be used beyond that.
int VexAnimationPoolData::AddIntervalTimer(VexValue* function, float interval, VexValue* thisObject,
                                           const std::vector<VexValue*>& parameters) {
    for (size_t i = 0; i < mTimers.size(); ++i) {
        VexIntervalTimer& timer = mTimers[i];
        if (timer.active != 0) {
            continue;
        }
        timer.active = 1;
        timer.function = function;
        if (function != nullptr) {
            function->AddRef();
        }
        timer.interval = interval;
        timer.timeLeft = interval;
        // The timer keeps its this-object alive: nothing else may.
        timer.thisObject = thisObject;
        if (thisObject != nullptr) {
            thisObject->AddRef();
        }
        timer.parameters.clear();
        for (VexValue* parameter : parameters) {
            // Nulls are left out, so DropTimer can release each stored parameter untested, and the
            // call passes just the remaining ones.
            if (parameter != nullptr) {
                parameter->AddRef();
                timer.parameters.push_back(parameter);
            }
        }
        ++mActiveTimers;
        return int(i);
    }
    return -1;
}

// Call it on an active timer only, since it lowers mActiveTimers without a test. Clearing the
// parameter list keeps its room for the slot's next timer.
void VexAnimationPoolData::DropTimer(VexIntervalTimer& timer) {
    if (timer.function != nullptr) {
        timer.function->Release();
    }
    for (VexValue* parameter : timer.parameters) {
        parameter->Release();
    }
    timer.parameters.clear();
    timer.function = nullptr;
    VexDropCounted(timer.thisObject);
    timer.active = 0;
    --mActiveTimers;
}

void VexAnimationPoolData::ClearIntervalTimer(int id) {
    if (id >= 0 && size_t(id) < mTimers.size() && mTimers[size_t(id)].active != 0) {
        DropTimer(mTimers[size_t(id)]);
    }
}

// Idle slots are returned too, so the caller has to look at active.
const VexIntervalTimer* VexAnimationPoolData::Timer(int id) const {
    return id >= 0 && size_t(id) < mTimers.size() ? &mTimers[size_t(id)] : nullptr;
}

void VexAnimationPoolData::tickIntervalTimers(int ms) {
    VexActionInterpreter& vm = gVexActionInterpreter;
    // The count of active timers lets the walk stop early, once that many have been met.
    int toVisit = mActiveTimers;
    for (size_t i = 0; i < mTimers.size() && toVisit > 0; ++i) {
        VexIntervalTimer& timer = mTimers[i];
        if (timer.active == 0) {
            continue;
        }
        --toVisit;
        timer.timeLeft -= float(ms);
        // Time left must fall below zero; exactly zero waits for a later tick. An interval of 100
        // with ticks of 40 goes 60, 20, -20, fires and continues from 80, so the overshoot counts
        // towards the next round. One pass calls a timer at most once, even if several intervals
        // have gone by.
        if (!(timer.timeLeft < 0.0f)) {
            continue;
        }
        VexValue* function = timer.function;
        VexValue* target = nullptr;
        if (function != nullptr && function->isScriptFunction()) {
            target = static_cast<VexScriptFunctionBase*>(function)->GetDefiningClip();
        }
        const bool native = function != nullptr && function->isNativeFunction();
        // A function that is not native needs a defining clip that is neither undefined nor still
        // loading. A timer that fails this is dropped for good, not retried.
        if (function == nullptr ||
            (!native && (target == nullptr || target->isUndefined() ||
                         target->getVtblIndex() == kVexKindLoadingMovieInstance))) {
            DropTimer(timer);
            continue;
        }
        VexValue* thisObject = timer.thisObject;
        if (thisObject == nullptr || thisObject == gpUndefinedValue) {
            thisObject = target;
        }
        const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
        // The first parameter ends on top of the stack.
        for (size_t p = timer.parameters.size(); p > 0; --p) {
            vm.stackPush(timer.parameters[p - 1]);
        }
        vm.callFunction(thisObject, function, int(timer.parameters.size()));
        vm.CleanupAfterExecution(saved);
        // The state was saved before the parameters were pushed, so this takes off whatever the
        // call left above that depth.
        while (vm.stackCount() > saved.valueDepth) {
            vm.stackPop();
        }
        // The call may have cleared this timer.
        if (timer.active != 0) {
            timer.timeLeft += timer.interval;
        }
    }
}

// Drops timers whose script function was defined in the given clip. Instances are compared, not
// handles, so another VexCIH with the same instance matches too. Timers whose defining clip is
// missing or has no instance go as well, whichever clip is passed; native functions are left
// alone.
void VexAnimationPoolData::removeTimerFunctions(VexCIH* clip) {
    if (clip == nullptr || clip->GetInstance() == nullptr) {
        return;
    }
    for (VexIntervalTimer& timer : mTimers) {
        if (timer.active == 0 || timer.function == nullptr || !timer.function->isScriptFunction()) {
            continue;
        }
        VexValue* target = static_cast<VexScriptFunctionBase*>(timer.function)->GetDefiningClip();
        const VexCIH* targetClip = nullptr;
        if (target != nullptr) {
            const int kind = target->getVtblIndex();
            // The cast holds only for the instance kinds, so the range is tested first; another
            // kind leaves targetClip null and the timer is dropped.
            if (kind >= kVexKindShapeInstance && kind <= kVexKindLoadingMovieInstance) {
                targetClip = static_cast<const VexCIH*>(target);
            }
        }
        if (targetClip == nullptr || targetClip->GetInstance() == nullptr ||
            targetClip->GetInstance() == clip->GetInstance()) {
            DropTimer(timer);
        }
    }
}
