#include "ui/vex/VexFunction.h"

#include <new>

#include "core/memory/MemorySystem.h"
#include "ui/vex/StringPool.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexScalars.h"

VexFrameStack* VexScriptFunctionBase::spFrameStack = nullptr;
VexValue** VexScriptFunctionBase::spRegBlockBase = nullptr;
int32_t VexScriptFunctionBase::snRegisterBlockSize = 0;
int32_t VexScriptFunctionBase::snRegBlockCurrentFrameBase = 0;
int32_t VexScriptFunctionBase::snRegBlockCurrentFrameCount = 0;

namespace {

uint32_t gNextNativeSerial = 1;

// Frame stacks of finished calls kept for the next calls, each with the one
// reference the call held and a GC root, so neither the end-of-frame
// release nor the collector takes them. A call's frame stack is otherwise
// made and freed again for every call.
constexpr int kSpareFrameStackLimit = 16;
VexFrameStack* gSpareFrameStacks[kSpareFrameStackLimit];
int gSpareFrameStackCount = 0;

VexFrameStack* TakeSpareFrameStack(long size) {
    for (int i = gSpareFrameStackCount - 1; i >= 0; --i) {
        VexFrameStack* frames = gSpareFrameStacks[i];
        if (frames->GetCapacity() != size) {
            continue;
        }
        gSpareFrameStacks[i] = gSpareFrameStacks[--gSpareFrameStackCount];
        frames->setGCRoot(0);
        return frames;
    }
    return nullptr;
}

// Keeps `frames` (its call is over) for a later call when nothing can tell
// it from a new one; false leaves it to be released.
bool KeepSpareFrameStack(VexFrameStack* frames) {
    if (gSpareFrameStackCount >= kSpareFrameStackLimit || !frames->CanServeAgain()) {
        return false;
    }
    frames->EmptyForNextCall();
    frames->setGCRoot(1);
    gSpareFrameStacks[gSpareFrameStackCount++] = frames;
    return true;
}

VexValue* Undefined() {
    return static_cast<VexValue*>(gpUndefinedValue);
}

VexValue* OrUndefined(VexValue* value) {
    return value != nullptr ? value : Undefined();
}

VexValue* FindChildByName(VexValue* on, const char* name) {
    if (on == nullptr) {
        return nullptr;
    }
    JXStringC text(name);
    return on->findChild(&text, nullptr);
}

}  // namespace

VexNativeFunction::VexNativeFunction(VexNativeFunctionPointer function)
    : VexObject(kVexKindNativeFunction, 8),
      mFunction(function),
      mSerialNumber(gNextNativeSerial++) {}

VexNativeFunction* VexSharedMethod::Get() {
    if (value == nullptr) {
        value = new VexNativeFunction(function);
        if (value != nullptr) {
            value->setGCRoot(1);
            value->AddRef();
        }
    }
    return value;
}

void VexSharedMethod::Drop() {
    VexNativeFunction* old = value;
    value = nullptr;
    if (old != nullptr) {
        old->setGCRoot(0);
        old->Release();
    }
}

VexFrameStack::VexFrameStack(long tableSize, VexFrameStack* parent)
    : VexValueWithHash(kVexKindFrameStack, tableSize), mParent(parent) {
    if (mParent != nullptr) {
        mParent->AddRef();
    }
}

bool VexFrameStack::CanServeAgain() const {
    // Held only by the finished call: the count is 1 and nothing roots it.
    const uint32_t header = GetHeaderWord();
    const uint32_t holders = header & (kRefCountMask | kPermanentBit | kGCRootMask);
    return holders == (1u << kRefCountShift) && mParent == nullptr && mHash.HoldsOnlyPlainValues();
}

void VexFrameStack::RegisterReferences(VexGCMarker& marker) {
    marker.Visit(mParent);
    mHash.RegisterReferences(marker);
}

void VexFrameStack::DestroyGCPointers() {
    VexDropCounted(mParent);
    mHash.DestroyGCPointers();
}

VexScriptFunctionBase::VexScriptFunctionBase(VexVirtualFunctionTable_Indices kind,
                                             VexScriptFunctionBase* enclosing, VexValue* clip,
                                             bool makePrototype)
    : VexObject(kind, 8) {
    if (enclosing != nullptr) {
        enclosing->CreatingNestedFunction();
        mEnclosingFrameStack = spFrameStack;
        if (mEnclosingFrameStack != nullptr) {
            mEnclosingFrameStack->AddRef();
        }
    }
    BindToClip(clip);
    if (makePrototype) {
        VexPrototype* prototype = new VexPrototype(8);
        if (prototype != nullptr) {
            prototype->setDeferredRelease(false);
            prototype->GetHash().Set__Proto__(gpObjectPrototype);
            mHash.SetPrototype(prototype);
        }
    }
}

VexScriptFunctionBase::VexScriptFunctionBase(VexVirtualFunctionTable_Indices kind,
                                             VexScriptFunctionBase* source, VexValue* clip)
    : VexObject(kind, 8) {
    mEnclosingFrameStack = source->mEnclosingFrameStack;
    if (mEnclosingFrameStack != nullptr) {
        mEnclosingFrameStack->AddRef();
    }
    BindToClip(clip);
    mHash.SetPrototype(source->mHash.GetPrototype());
    mHash.Set__Proto__(source->mHash.Get__Proto__());
}

void VexScriptFunctionBase::BindToClip(VexValue* clip) {
    mDefiningClip = clip;
    VexValue* root = nullptr;
    if (clip != nullptr && clip->isCIH(true)) {
        root = static_cast<VexCIH*>(clip)->getRootAnimation();
    } else {
        root = VexHooks().AnimationAtLevel(0);
    }
    mRootMovie = (root != nullptr && root->isCIH(true)) ? static_cast<VexCIH*>(root) : nullptr;
    if (mDefiningClip != nullptr) {
        mDefiningClip->AddRef();
    }
    if (mRootMovie != nullptr) {
        mRootMovie->AddRef();
        mRootMovie->incZombieCount();
        mRootGeneration = mRootMovie->GetInstanceGeneration();
    }
}

bool VexScriptFunctionBase::IsStale() const {
    return mRootMovie != nullptr && mRootMovie->GetInstanceGeneration() != mRootGeneration;
}

void VexScriptFunctionBase::SetDefiningClip(VexValue* clip) {
    VexAssignCounted(mDefiningClip, clip);
}

void VexScriptFunctionBase::RegisterReferences(VexGCMarker& marker) {
    mHash.RegisterReferences(marker);
    marker.Visit(mEnclosingFrameStack);
    marker.Visit(mDefiningClip);
    marker.Visit(mRootMovie);
}

void VexScriptFunctionBase::DestroyGCPointers() {
    VexDropCounted(mEnclosingFrameStack);
    VexDropCounted(mDefiningClip);
    VexCIH* root = mRootMovie;
    mRootMovie = nullptr;
    if (root != nullptr) {
        root->decZombieCount();
        root->Release();
    }
    mHash.DestroyGCPointers();
}

VexScriptFunctionBase* VexScriptFunctionBase::Duplicate(VexValue*) {
    return nullptr;
}

void VexScriptFunctionBase::CreateFrameStack() {
    const long size = mFrameStackSizeHint != 0 ? mFrameStackSizeHint : 4;
    if (mEnclosingFrameStack == nullptr) {
        if (VexFrameStack* spare = TakeSpareFrameStack(size)) {
            spFrameStack = spare;  // its one reference passes to the call
            return;
        }
    }
    VexFrameStack* frames = new VexFrameStack(size, mEnclosingFrameStack);
    if (frames == nullptr) {
        return;
    }
    frames->AddRef();
    spFrameStack = frames;
}

void VexScriptFunctionBase::CreatingNestedFunction() {
    if (spFrameStack == nullptr) {
        CreateFrameStack();
    }
}

void VexScriptFunctionBase::SetupBeforeExecution(_VexScriptFunctionState* state, VexValue*) {
    state->savedFrameStack = spFrameStack;
    spFrameStack = nullptr;
}

void VexScriptFunctionBase::SetArgument(VexValue*, int) {}

void VexScriptFunctionBase::CleanupAfterExecution(_VexScriptFunctionState* state) {
    if (spFrameStack != nullptr) {
        mFrameStackSizeHint = uint16_t(spFrameStack->GetHash().GetCapacity() & 0xFFFF);
        if (!KeepSpareFrameStack(spFrameStack)) {
            spFrameStack->Release();
        }
    }
    spFrameStack = state->savedFrameStack;
}

void VexScriptFunctionBase::DropSpareFrameStacks() {
    while (gSpareFrameStackCount > 0) {
        VexFrameStack* frames = gSpareFrameStacks[--gSpareFrameStackCount];
        frames->setGCRoot(0);
        frames->Release();
    }
}

void VexScriptFunctionBase::InitializeStaticData(const VexInitParmsT& parameters) {
    // Kept frame stacks of an earlier runtime went with its memory.
    gSpareFrameStackCount = 0;
    const int32_t size = int32_t(parameters.nRegisterBlockSize);
    spRegBlockBase = nullptr;
    snRegisterBlockSize = 0;
    if (size > 0) {
        spRegBlockBase = new (0) VexValue*[size_t(size)];
    }
    if (spRegBlockBase != nullptr) {
        snRegisterBlockSize = size;
        for (int32_t i = 0; i < size; ++i) {
            spRegBlockBase[i] = Undefined();
        }
    }
    snRegBlockCurrentFrameBase = 0;
    snRegBlockCurrentFrameCount = 0;
}

void VexScriptFunctionBase::ShutdownStaticData() {
    delete[] spRegBlockBase;
    spRegBlockBase = nullptr;
    snRegisterBlockSize = 0;
    snRegBlockCurrentFrameBase = 0;
    snRegBlockCurrentFrameCount = 0;
}

void* VexScriptFunctionBase::PushStaticData() {
    const intptr_t saved = snRegBlockCurrentFrameBase;
    snRegBlockCurrentFrameBase += snRegBlockCurrentFrameCount;
    snRegBlockCurrentFrameCount = 0;
    return reinterpret_cast<void*>(saved);
}

void VexScriptFunctionBase::PopStaticData(void* saved) {
    // Counting does nothing to the undefined value, so each slot only
    // drops what it held.
    VexValue* const undefined = Undefined();
    for (int32_t i = 0; i < snRegBlockCurrentFrameCount; ++i) {
        const int32_t slot = snRegBlockCurrentFrameBase + i;
        if (slot < 0 || slot >= snRegisterBlockSize) {
            continue;
        }
        VexValue* old = spRegBlockBase[slot];
        spRegBlockBase[slot] = undefined;
        if (old != nullptr && old != undefined) {
            old->Release();
        }
    }
    const int32_t savedBase = int32_t(reinterpret_cast<intptr_t>(saved));
    snRegBlockCurrentFrameCount = snRegBlockCurrentFrameBase - savedBase;
    snRegBlockCurrentFrameBase = savedBase;
}

VexValue* VexScriptFunctionBase::UndefinedRegister() {
    return Undefined();
}

VexScriptFunctionBase* VexScriptFunction1::Duplicate(VexValue* clip) {
    return new VexScriptFunction1(this, clip);
}

void VexScriptFunction1::SetArgument(VexValue* value, int index) {
    if (mRecord == nullptr || index < 0 || index >= mRecord->numParams) {
        return;
    }
    if (spFrameStack == nullptr) {
        CreateFrameStack();
    }
    if (spFrameStack != nullptr) {
        spFrameStack->GetHash().Set(&mRecord->paramNames[index], OrUndefined(value));
    }
}

VexScriptFunctionBase* VexScriptFunction2::Duplicate(VexValue* clip) {
    return new VexScriptFunction2(this, clip);
}

void VexScriptFunction2::SetupBeforeExecution(_VexScriptFunctionState* state, VexValue* thisValue) {
    VexScriptFunctionBase::SetupBeforeExecution(state, thisValue);
    state->savedRegisterFrameBase = reinterpret_cast<intptr_t>(PushStaticData());
    const uint16_t flags = mRecord != nullptr ? mRecord->flags : 0;
    VexValue* clip = GetDefiningClip();
    int next = 1;
    if ((flags & kVexPreloadThis) != 0) {
        SetRegisterValue(next++, OrUndefined(FindChildByName(clip, "this")));
    }
    if ((flags & kVexPreloadArguments) != 0) {
        SetRegisterValue(next++, Undefined());
    }
    if ((flags & kVexPreloadSuper) != 0) {
        VexValue* super = FindChildByName(thisValue, "super");
        if (super == nullptr || super->isUndefined()) {
            super = FindChildByName(clip, "super");
        }
        SetRegisterValue(next++, OrUndefined(super));
    }
    if ((flags & kVexPreloadRoot) != 0) {
        SetRegisterValue(next++, OrUndefined(FindChildByName(clip, "_root")));
    }
    if ((flags & kVexPreloadParent) != 0) {
        SetRegisterValue(next++, OrUndefined(FindChildByName(clip, "_parent")));
    }
    if ((flags & kVexPreloadGlobal) != 0) {
        SetRegisterValue(next++, OrUndefined(gpGlobalGlobalObject));
    }
}

void VexScriptFunction2::SetArgument(VexValue* value, int index) {
    if (mRecord == nullptr || index < 0 || index >= mRecord->numParams) {
        return;
    }
    const VexFunctionParameter& parameter = mRecord->params[index];
    if (parameter.registerNumber != 0) {
        SetRegisterValue(parameter.registerNumber, OrUndefined(value));
        return;
    }
    if (spFrameStack == nullptr) {
        CreateFrameStack();
    }
    if (spFrameStack != nullptr) {
        spFrameStack->GetHash().Set(&parameter.name, OrUndefined(value));
    }
}

void VexScriptFunction2::CleanupAfterExecution(_VexScriptFunctionState* state) {
    VexScriptFunctionBase::CleanupAfterExecution(state);
    PopStaticData(reinterpret_cast<void*>(state->savedRegisterFrameBase));
}

VexScriptFunctionByteCodeBlock::VexScriptFunctionByteCodeBlock(const unsigned char* code, int size,
                                                               VexConstantPool pool,
                                                               const char* name, VexValue* clip,
                                                               VexScriptFunctionBase* enclosing)
    : VexScriptFunctionBase(kVexKindScriptFunctionByteCodeBlock, enclosing, clip, false),
      mCode(code),
      mSize(size),
      mPool(pool),
      mName(name != nullptr ? name : "") {}
