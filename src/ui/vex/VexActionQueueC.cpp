/*
 * Keeps script work in a ring of fixed capacity and runs it in order through the shared
 * interpreter. Adding fills a slot at the tail or just before the head and takes references, which
 * go back when the entry is removed or the ring cleared. runActions walks from head to tail
 * without moving the head, hands one entry at a time to RunEntry and finally clears the ring.
 * mCurrent ties that walk to the rest: RemoveActionFor corrects it when entries shift, and
 * ClearActions sets it to -1 to stop the walk.
 */
#include "ui/vex/VexActionQueueC.h"

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexCharacterInst.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexScalars.h"

unsigned int gVexCurrentEvent = 0;

// A clip whose instance is no sprite gets tag 0. RunEntry compares frames only for negative tags,
// so such entries run whatever the frame.
int32_t VexFrameTagOf(const VexCIH* clip) {
    if (clip == nullptr) {
        return 0;
    }
    const auto* sprite = dynamic_cast<const VexCharacterSpriteInstBase*>(clip->GetInstance());
    return sprite != nullptr ? sprite->frameInProgress : 0;
}

// Zero is raised to one, since GetDequeLocation takes a remainder by the capacity. A capacity of 8
// holds 7 entries; a capacity of 1 refuses every add.
VexActionQueueC::VexActionQueueC(uint32_t capacity)
    : mRing(capacity < 1 ? 1 : capacity), mCapacity(capacity < 1 ? 1 : capacity) {}

VexActionQueueC::~VexActionQueueC() {
    ClearActions();
}

// Overwrites the slot without releasing it, so the slot must already be empty. Slots outside the
// range from head to tail are, because releases and shifts leave a default Entry behind.
void VexActionQueueC::FillAction(Entry& e, const unsigned char* block, VexCIH* clip,
                                 unsigned int event) {
    e = Entry();
    e.type = kActionBlock;
    e.event = event;
    e.frameTag = VexFrameTagOf(clip);
    e.block = block;
    e.clip = clip;
    if (clip != nullptr) {
        clip->AddRef();
    }
}

void VexActionQueueC::FillFunction(Entry& e, VexValue* thisObject, VexValue* function, int argCount,
                                   unsigned int event) {
    e = Entry();
    e.type = kFunctionCall;
    e.event = event;
    e.thisObject = thisObject;
    e.function = function;
    e.argCount = argCount;
    if (thisObject != nullptr) {
        thisObject->AddRef();
    }
    if (function != nullptr) {
        function->AddRef();
    }
}

void VexActionQueueC::AddActionBack(const unsigned char* block, VexCIH* clip, unsigned int event) {
    // Equal head and tail mean empty, so an add that would make them meet is refused before it
    // takes a reference. With capacity 4, head 0 and tail 3, Next(3) is 0 and nothing is queued.
    if (Next(mTail) == mHead) {
        return;
    }
    FillAction(mRing[mTail], block, clip, event);
    mTail = Next(mTail);
}

void VexActionQueueC::AddActionFront(const unsigned char* block, VexCIH* clip, unsigned int event) {
    if (Previous(mHead) == mTail) {
        return;
    }
    // The head names the first entry, so it steps back before the fill; the tail names a free
    // slot, so the back adds fill first. From head 0 with capacity 8 the entry lands in slot 7.
    mHead = Previous(mHead);
    FillAction(mRing[mHead], block, clip, event);
}

void VexActionQueueC::AddFunctionBack(VexValue* thisObject, VexValue* function, int argCount,
                                      unsigned int event) {
    if (Next(mTail) == mHead) {
        return;
    }
    FillFunction(mRing[mTail], thisObject, function, argCount, event);
    mTail = Next(mTail);
}

void VexActionQueueC::AddFunctionFront(VexValue* thisObject, VexValue* function, int argCount,
                                       unsigned int event) {
    if (Previous(mHead) == mTail) {
        return;
    }
    mHead = Previous(mHead);
    FillFunction(mRing[mHead], thisObject, function, argCount, event);
}

void VexActionQueueC::ReleaseEntry(Entry& e) {
    if (e.type == kActionBlock && e.clip != nullptr) {
        e.clip->Release();
    } else if (e.type == kFunctionCall) {
        if (e.thisObject != nullptr) {
            e.thisObject->Release();
        }
        if (e.function != nullptr) {
            e.function->Release();
        }
    }
    e = Entry();
}

void VexActionQueueC::ClearActions() {
    // Entries added at the front during a run sit before the head; the
    // whole ring is swept so none keeps its references.
    for (Entry& e : mRing) {
        ReleaseEntry(e);
    }
    mHead = mTail = 0;
    mCurrent = -1;
}

void VexActionQueueC::RemoveActionFor(VexCIH* clip) {
    for (uint32_t i = mHead; i != mTail; i = Next(i)) {
        Entry& e = mRing[i];
        if (e.type != kActionBlock || e.clip != clip || int64_t(i) == mCurrent) {
            continue;
        }
        ReleaseEntry(e);
        // The gap closes on the side that does not cross the end of the array. With capacity 8,
        // head 6 and tail 2, removing slot 0 moves slot 1 into it and the tail to 1; removing slot
        // 7 moves slot 6 into it and the head to 7.
        if (i < mTail) {
            // Close the gap from behind: later entries move forward.
            for (uint32_t j = i; Next(j) != mTail; j = Next(j)) {
                mRing[j] = mRing[Next(j)];
                // The running entry may be among those moved; its index follows, so runActions
                // goes on with the right successor.
                if (int64_t(Next(j)) == mCurrent) {
                    mCurrent = j;
                }
            }
            mTail = Previous(mTail);
            // The references moved along with the copies, so the leftover slot is blanked, not
            // released.
            mRing[mTail] = Entry();
        } else {
            // The entry lies after the wrap: earlier entries move back.
            for (uint32_t j = i; j != mHead; j = Previous(j)) {
                mRing[j] = mRing[Previous(j)];
                if (int64_t(Previous(j)) == mCurrent) {
                    mCurrent = j;
                }
            }
            mRing[mHead] = Entry();
            mHead = Next(mHead);
        }
        return;
    }
}

int32_t VexActionQueueC::GetDequeSize() const {
    int64_t size = int64_t(mTail) - int64_t(mHead);
    if (size < 0) {
        size += mCapacity;
    }
    return int32_t(size);
}

// Head 6 and index 3 in a ring of 8 give slot 1. Only negative indexes yield null, so a caller has
// to stay below GetDequeSize to get a queued entry.
VexActionQueueC::Entry* VexActionQueueC::GetDequeLocation(long i) {
    if (i < 0) {
        return nullptr;
    }
    return &mRing[(uint64_t(mHead) + uint64_t(i)) % mCapacity];
}

void VexActionQueueC::RegisterReferences(VexGCMarker& marker) {
    for (uint32_t i = mHead; i != mTail; i = Next(i)) {
        const Entry& e = mRing[i];
        if (e.type == kActionBlock) {
            marker.Visit(e.clip);
        } else if (e.type == kFunctionCall) {
            marker.Visit(e.thisObject);
            marker.Visit(e.function);
        }
    }
}

void VexActionQueueC::RunEntry(Entry& e) {
    VexActionInterpreter& vm = gVexActionInterpreter;
    if (e.type == kActionBlock) {
        gVexCurrentEvent = e.event;
        VexCIH* clip = e.clip;
        if (clip == nullptr || clip->isUndefined() ||
            clip->getVtblIndex() == kVexKindLoadingMovieInstance) {
            return;
        }
        // A negative tag ties the block to one frame: tag -5 runs only while the sprite's
        // currentFrame is 5.
        if (e.frameTag < 0) {
            const auto* sprite =
                dynamic_cast<const VexCharacterSpriteInstBase*>(clip->GetInstance());
            if (sprite != nullptr && -e.frameTag != sprite->currentFrame) {
                return;
            }
        }
        const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
        vm.runStream(e.block, clip, -1, clip->getRootAnimation());
        vm.CleanupAfterExecution(saved);
        if (gpPool != nullptr) {
            gpPool->_tickNewInsts();
        }
    } else if (e.type == kFunctionCall) {
        vm.ThisStack().Push(e.thisObject);
        gVexCurrentEvent = e.event;
        const VexActionInterpreter::SavedState saved = vm.PrepareForExecution();
        int argCount = e.argCount;
        if (e.event != 0 && gpPool != nullptr) {
            const int controller = int((e.event >> 2) & 0xFFu);
            gpPool->mCurrentEventController = controller;
            const int state = int((e.event >> 10) & 0x7u);
            int declared = 0;
            if (e.function != nullptr && e.function->isScriptFunction()) {
                declared = static_cast<VexScriptFunctionBase*>(e.function)->GetNumArguments();
            }
            // Such an event adds one or two arguments. Event 787465 has low bits 1, controller 2,
            // state 1 and type 6: a script function declaring two parameters gets
            // mClipUnderPointer[0] pushed, then 6, and argCount grows by 2. With state 4 the
            // number would be -6. The type goes last because the first parameter is taken from the
            // top of the stack.
            if ((e.event & 3u) == 1u && (controller == 2 || controller == 3) && declared >= 1 &&
                state != 0) {
                if (declared >= 2) {
                    VexValue* under = gpPool->mClipUnderPointer[controller - 2];
                    vm.stackPush(under != nullptr ? under
                                                  : static_cast<VexValue*>(gpUndefinedValue));
                    ++argCount;
                }
                const int type = int(e.event >> 17);
                vm.stackPush(VexInteger::Create(state == 4 ? -type : type));
                ++argCount;
            }
        }
        vm.callFunction(e.thisObject, e.function, argCount);
        if (gpPool != nullptr) {
            gpPool->mCurrentEventController = 13;
        }
        vm.CleanupAfterExecution(saved);
        vm.ThisStack().Pop(1);
        if (vm.stackCount() > 0) {
            vm.stackPop();
        }
    }
}

void VexActionQueueC::runActions() {
    VexActionInterpreter& vm = gVexActionInterpreter;
    // The tail is read again after every entry: what runs may queue more,
    // and that runs in this same pass.
    for (uint32_t i = mHead; i != mTail;) {
        mCurrent = i;
        // RunEntry works on a copy because the script may shift or clear the ring slot meanwhile.
        Entry copy = mRing[i];
        // Key reads the event of the entry running; outside one there is
        // none.
        const unsigned int outerEvent = gVexCurrentEvent;
        RunEntry(copy);
        gVexCurrentEvent = outerEvent;
        if (copy.type == kActionBlock || copy.type == kFunctionCall) {
            if (vm.stackCount() > 0) {
                vm.stackPop();
            }
        }
        if (mCurrent < 0) {
            break;  // the queue was cleared under the run
        }
        // Counted from mCurrent, not i, since a removal during the run may have moved the entry.
        i = Next(uint32_t(mCurrent));
    }
    if (gpPool != nullptr) {
        gpPool->_tickNewInsts();
    }
    ClearActions();
}
