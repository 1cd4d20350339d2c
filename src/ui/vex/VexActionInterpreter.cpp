#include "ui/vex/VexActionInterpreter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexInitParms.h"
#include "ui/vex/VexMemberReads.h"
#include "ui/vex/VexMemory.h"
#include "ui/vex/VexOpcodes.h"
#include "ui/vex/VexRand.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueVector.h"

VexActionInterpreter gVexActionInterpreter;
int32_t gnCurTick = 0;

namespace {

VexValue* Undefined() {
    return gpUndefinedValue;
}

void FlushIfDrained(const VexValueStack& values) {
    if (gpValuesToRelease == nullptr || gpValuesToRelease->GetNumValues() == 0) {
        return;
    }
    const int count = values.Count();
    if (count == 0 || (count == 1 && values.Top()->isUndefined())) {
        gpValuesToRelease->ReleaseValues();
    }
}

}  // namespace

uint32_t (*gVexRandomSource)() = VexRand;

// ---------------------------------------------------------------------------
// Value stack

// The runtime's shutdown frees the stacks. A program that ends while the
// runtime still runs (a headless run stopped in the front end) reaches here
// after the arenas and their pools are gone, so nothing is given back.
VexValueStack::~VexValueStack() = default;

void VexValueStack::Init(int capacity) {
    Shutdown();
    if (capacity <= 0) {
        return;
    }
    mValues = static_cast<VexValue**>(VexNonGCAlloc(size_t(capacity) * sizeof(VexValue*)));
    mCapacity = mValues != nullptr ? capacity : 0;
    mCount = 0;
}

void VexValueStack::Shutdown() {
    PopTo(0);
    if (mValues != nullptr) {
        VexNonGCFree(mValues, size_t(mCapacity) * sizeof(VexValue*));
    }
    mValues = nullptr;
    mCapacity = 0;
    mCount = 0;
}

// ---------------------------------------------------------------------------
// Interpreter

void VexActionInterpreter::initialize(const VexInitParmsT& parameters) {
    mValues.Init(int(parameters.nValueStackSize));
    mMethodObjects.Init(int(parameters.nPtrStackSize));
    mUnusedStack.Init(int(parameters.nPtrStackSize));
    mThisStack.Init(int(parameters.nPtrStackSize));
    mFrameBase = 0;
    mCallDepth = 0;
    mCurrentFunction = nullptr;
    mPool = VexConstantPool{};
    mAborting = false;
    mAbortReported = false;
}

void VexActionInterpreter::shutdown() {
    ClearPendingException();
    VexScriptFunctionBase::DropSpareFrameStacks();
    mValues.Shutdown();
    mMethodObjects.Shutdown();
    mUnusedStack.Shutdown();
    mThisStack.Shutdown();
    mFrameBase = 0;
    mCallDepth = 0;
}

void VexActionInterpreter::Abort(const char* why) {
    if (!mAbortReported) {
        mAbortReported = true;
        if (gVexFuncs.DebugPrint != nullptr) {
            gVexFuncs.DebugPrint("ui script stopped: %s; the rest of this entry is skipped\n", why);
        }
    }
    mAborting = true;
}

bool VexActionInterpreter::NextFitsLimit(const LocalContextT& context) {
    return context.cursor->offset - context.startOffset + 1 <= uint32_t(context.limit);
}

VexValue* VexActionInterpreter::UndefinedValue() {
    return gpUndefinedValue;
}

VexValue* VexActionInterpreter::ResolveOperand(VexValue* value) const {
    if (value->isLookup()) {
        const int index = static_cast<VexLookup*>(value)->GetIndex();
        // An index past the pool pushes undefined.
        return index >= 0 && index < mPool.count && mPool.entries != nullptr ? mPool.entries[index]
                                                                             : Undefined();
    }
    return VexScriptFunctionBase::GetRegisterValue(static_cast<VexRegister*>(value)->GetNumber());
}

void VexActionInterpreter::SetPendingException(VexValue* value) {
    VexAssignCounted(mPendingException, value != nullptr ? value : Undefined());
}

void VexActionInterpreter::ClearPendingException() {
    VexDropCounted(mPendingException);
}

VexActionInterpreter::SavedState VexActionInterpreter::PrepareForExecution() {
    SavedState saved;
    saved.registers = VexScriptFunctionBase::PushStaticData();
    saved.valueDepth = mValues.Count();
    saved.thisDepth = mThisStack.Count();
    saved.methodDepth = mMethodObjects.Count();
    saved.callDepth = mCallDepth;
    return saved;
}

void VexActionInterpreter::CleanupAfterExecution(const SavedState& saved) {
    ClearPendingException();
    if (mAborting) {
        // An aborted entry may have left anything on the stacks.
        mValues.PopTo(saved.valueDepth);
        mThisStack.PopTo(saved.thisDepth);
        mMethodObjects.PopTo(saved.methodDepth);
        mCallDepth = saved.callDepth;
        mAborting = false;
        mAbortReported = false;
    }
    VexScriptFunctionBase::PopStaticData(saved.registers);
}

namespace {

// Integer arithmetic wraps like the console's 32-bit registers.
int32_t WrapToInt32(int64_t value) {
    return int32_t(uint32_t(uint64_t(value)));
}

int32_t IntegerOf(const VexValue* value) {
    return static_cast<const VexInteger*>(value)->GetInt();
}

// The instructions with a fast path, numbered densely so that the switch
// over them is one table jump.
enum FastCase : uint8_t {
    kNoFastPath,
    kFastPush,
    kFastPushInteger,
    kFastStoreRegister,
    kFastStep,
    kFastSumOrDifference,
    kFastLessThan2,
    kFastBranchAlways,
    kFastBranchIf,
    kFastPop,
    kFastReturn,
    kFastSetMember,
    kFastPushStringGetVar,
    kFastEnd,
};

struct FastCaseTable {
    uint8_t cases[256] = {};
    constexpr FastCaseTable() {
        namespace o = vex_op;
        cases[o::Push] = kFastPush;
        cases[o::PushByte] = kFastPushInteger;
        cases[o::PushWord] = kFastPushInteger;
        cases[o::PushDWord] = kFastPushInteger;
        cases[o::StoreRegister] = kFastStoreRegister;
        cases[o::Increment] = kFastStep;
        cases[o::Decrement] = kFastStep;
        cases[o::Add2] = kFastSumOrDifference;
        cases[o::Subtract] = kFastSumOrDifference;
        cases[o::LessThan2] = kFastLessThan2;
        cases[o::BranchAlways] = kFastBranchAlways;
        cases[o::BranchIfTrue] = kFastBranchIf;
        cases[o::BranchIfFalse] = kFastBranchIf;
        cases[o::Pop] = kFastPop;
        cases[o::Return] = kFastReturn;
        cases[o::SetMember] = kFastSetMember;
        cases[o::PushStringGetVar] = kFastPushStringGetVar;
        cases[0x00] = kFastEnd;
    }
};

constexpr FastCaseTable kFastCases;

}  // namespace

uint8_t VexFastCaseOf(uint8_t op) {
    return kFastCases.cases[op];
}

[[gnu::always_inline]] inline bool VexActionInterpreter::StepRegister(
    DispatchWindow window, int number, const VexInstruction*& cursor) {
    namespace o = vex_op;
    const VexInstruction& step = cursor[0];
    if (step.op != o::Increment && step.op != o::Decrement) {
        return false;
    }
    const VexInstruction& store = cursor[1];
    if (store.op != o::StoreRegister || store.arg != number) {
        return false;
    }
    // Nothing of the dispatch loop's own may come between the three (the
    // window is one range, so the store inside it puts the step inside).
    if (!window.Holds(&step) || !window.Holds(&store) || mValues.IsFull()) {
        return false;
    }
    VexValue* value = VexScriptFunctionBase::GetRegisterValue(number);
    if (!value->isInteger()) {
        return false;
    }
    const int32_t result =
        WrapToInt32(int64_t(IntegerOf(value)) + (step.op == o::Increment ? 1 : -1));
    // The register is the value's only holder and the value is not waiting
    // for the end-of-frame release: the new number goes into it in place,
    // since the register would drop it for the new value anyway. Otherwise
    // a new value replaces it, as the three instructions do.
    const uint32_t header = value->GetHeaderWord();
    const uint32_t countAndFlags =
        header & (VexValue::kRefCountMask | VexValue::kPermanentBit | VexValue::kQueuedBit);
    if (countAndFlags == (1u << VexValue::kRefCountShift)) {
        // The register keeps holding it (a register holding a value lies
        // inside the frame's count already).
        static_cast<VexInteger*>(value)->ReplaceNumber(result);
    } else {
        VexInteger* made = VexInteger::Create(result);
        if (made == nullptr) {
            return false;  // a full pool: the instructions run one by one
        }
        value = made;
        VexScriptFunctionBase::SetRegisterValue(number, value);
    }
    mValues.PushScalarUnchecked(value);
    cursor += 2;
    return true;
}

[[gnu::always_inline]] inline bool VexActionInterpreter::PushItems(const VexItemList& items,
                                                                   int32_t count) {
    if (count > mValues.Capacity() - mValues.Count()) {
        // The pushes that fit go on, then the stack is full: the entry ends.
        for (int32_t i = 0; i < count && !mAborting; ++i) {
            stackPushIndirect(items.values[i]);
        }
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        VexValue* value = items.values[i];
        switch (items.kinds[i]) {
            case VexItemKind::Plain:
                mValues.PushScalarUnchecked(value);
                break;
            case VexItemKind::Uncounted:
                mValues.PushNoIncUnchecked(value);
                break;
            case VexItemKind::Register:
            case VexItemKind::Lookup:
            case VexItemKind::Other:
                if (value->isLookup() || value->isRegister()) {
                    value = ResolveOperand(value);
                }
                mValues.PushUnchecked(value != nullptr ? value : Undefined());
                break;
        }
    }
    return true;
}

bool VexActionInterpreter::ReadNamed(const LocalContextT& context, VexValue* name,
                                     const VexInstruction& read) {
    if (!name->getIsDefined() || name->getVtblIndex() != kVexKindString || mValues.IsFull()) {
        return false;
    }
    const JXStringC& text = static_cast<VexString*>(name)->GetString();
    if (read.op == vex_op::GetVariable) {
        VexValue* value = context.withObject == nullptr
                              ? ReadMember(context.target, text, true, false, read.slot)
                              : nullptr;
        if (value == nullptr) {
            value = getVariable(context.target, context.withObject, &text, 0, 1, 0);
        }
        mValues.Push(value != nullptr ? value : Undefined());
        return true;
    }
    // A member of the value on top, which the handler would read under the
    // name as a plain member (a string is never an element index).
    if (mValues.Count() < 1) {
        return false;
    }
    VexValue* object = mValues.TopUnchecked();
    if (object->isUndefined() || object->isExtern()) {
        return false;
    }
    VexValue* value = ReadMember(object, text, false, true, read.slot);
    if (value == nullptr) {
        value = getVariable(object, nullptr, &text, 0, 0, 1);
    }
    mValues.PopAndPush(1, value != nullptr ? value : Undefined());
    return true;
}

namespace {

// SetMember's operands [object, name, value] when the interpreter writes
// them itself: a generic object and a string name that is not a clip
// event's (all "on...", which change the table's event flags as well).
// Null for any other case, which is the handler's.
[[gnu::always_inline]] inline const JXStringC* PlainMemberWrite(VexValueStack& values,
                                                                VexNativeHash*& table) {
    if (values.Count() < 3) {
        return nullptr;
    }
    VexValue* name = values.SecondUnchecked();
    VexValue* object = values.At(2);
    if (!object->isObject() || !name->getIsDefined() || name->getVtblIndex() != kVexKindString) {
        return nullptr;
    }
    const JXStringC& text = static_cast<VexString*>(name)->GetString();
    if (!text.IsValid() || (text[0] == 'o' && text[1] == 'n')) {
        return nullptr;
    }
    table = &static_cast<VexObject*>(object)->GetHash();
    return &text;
}

}  // namespace

bool VexActionInterpreter::WriteMember(const VexInstruction& in) {
    // SetMember's write of a plain member into a generic object's table
    // where the name already has its slot; any other case is the handler's.
    VexNativeHash* hash = nullptr;
    const JXStringC* name = PlainMemberWrite(mValues, hash);
    if (name == nullptr) {
        return false;
    }
    const JXStringC& text = *name;
    VexNativeHash& table = *hash;
    VexValue* value = mValues.TopUnchecked();
    if (!table.ReplaceAt(&text, in.slot, value)) {
        in.slot = table.FindSlot(&text);
        if (!table.ReplaceAt(&text, in.slot, value)) {
            return false;
        }
    }
    mValues.Pop(3);
    FlushWhenDrained();
    return true;
}

[[gnu::noinline]] bool VexActionInterpreter::StepMember(const VexInstruction& store,
                                                        int32_t result) {
    // [object, name, number] with SetMember (`store`) next: the number is
    // written back under the name it was read from, "o.x++" as a
    // statement.
    VexNativeHash* table = nullptr;
    const JXStringC* text = PlainMemberWrite(mValues, table);
    if (text == nullptr) {
        return false;
    }
    VexValue* value = mValues.TopUnchecked();
    VexValue* name = mValues.SecondUnchecked();
    VexValue* object = mValues.At(2);
    if (table->ValueIfHeldAt(text, store.slot) != value) {
        return false;
    }
    // Held by the member and the stack alone, not waiting for the
    // end-of-frame release: the two would put a new number into the member
    // and let this one go with the stack, so the new number goes into it
    // in place and the member keeps holding it.
    const uint32_t countAndFlags =
        value->GetHeaderWord() &
        (VexValue::kRefCountMask | VexValue::kPermanentBit | VexValue::kQueuedBit);
    if (countAndFlags != (2u << VexValue::kRefCountShift)) {
        return false;
    }
    static_cast<VexInteger*>(value)->ReplaceNumber(result);
    // Pop(3) with the two kinds known: neither release looks at the stack.
    mValues.TakeTopUnchecked(3);
    value->ReleaseScalar();
    name->ReleaseScalar();
    object->Release();
    FlushWhenDrained();
    return true;
}

// Each case does exactly what its handler does for the operands it takes
// (the handlers settle two integers, a boolean condition and a register
// push before any conversion rule), with the stack touched directly; any
// other operand falls through to the handler. A case that may have run
// anything with effects beyond the numbers on the stack (a lookup, a
// release, a flush of the end-of-frame list) answers kFastChecked, so the
// loop looks for a thrown value or an abort after it, as it does after
// every handler.
[[gnu::always_inline]] inline VexActionInterpreter::FastStep VexActionInterpreter::RunFastPath(
    LocalContextT& context, DispatchWindow window, const VexInstruction& in,
    const VexInstruction*& cursor, const VexInstruction* instructions) {
    namespace o = vex_op;
    switch (in.fastCase) {
        case kFastPush: {
            const VexItemList* items = in.items;
            if (items->count == 1 && items->values[0]->isRegister() &&
                StepRegister(window, static_cast<VexRegister*>(items->values[0])->GetNumber(),
                             cursor)) {
                return kFastDone;
            }
            const int32_t count = items->count;
            const VexInstruction& next = *cursor;
            if (count > 0 && (next.op == o::GetVariable || next.op == o::GetMember) &&
                window.Holds(&next)) {
                if (!PushItems(*items, count - 1)) {
                    return kFastChecked;
                }
                if (ReadNamed(context, items->values[count - 1], next)) {
                    ++cursor;
                    return kFastChecked;
                }
                stackPushIndirect(items->values[count - 1]);
                return kFastChecked;
            }
            return PushItems(*items, count) ? kFastDone : kFastChecked;
        }
        case kFastPushInteger:
            if (in.literal != nullptr && !mValues.IsFull()) {
                mValues.PushScalarUnchecked(in.literal);
                return kFastDone;
            }
            stackPush(in.literal != nullptr ? in.literal : VexInteger::Create(in.arg));
            return kFastChecked;
        case kFastStoreRegister: {
            VexValue* top = mValues.At(0);
            VexScriptFunctionBase::SetRegisterValue(in.arg, top != nullptr ? top : Undefined());
            return kFastChecked;
        }
        case kFastStep: {
            if (mValues.Count() < 1 || !mValues.TopUnchecked()->isInteger()) {
                return kFastNone;
            }
            const int64_t delta = in.op == o::Increment ? 1 : -1;
            const int32_t result = WrapToInt32(int64_t(IntegerOf(mValues.TopUnchecked())) + delta);
            const VexInstruction& next = *cursor;
            if (next.op == o::SetMember && window.Holds(&next) && StepMember(next, result)) {
                ++cursor;
                return kFastChecked;
            }
            VexInteger* made = VexInteger::Create(result);
            if (made == nullptr) {
                return kFastNone;  // a full pool: the handler answers
            }
            mValues.ReplaceScalarTop(made);
            return kFastDone;
        }
        case kFastSumOrDifference: {
            if (mValues.Count() < 2) {
                return kFastNone;
            }
            VexValue* a = mValues.TopUnchecked();
            VexValue* b = mValues.SecondUnchecked();
            if (!a->isInteger() || !b->isInteger()) {
                return kFastNone;
            }
            const int64_t sum = in.op == o::Add2 ? int64_t(IntegerOf(b)) + IntegerOf(a)
                                                 : int64_t(IntegerOf(b)) - IntegerOf(a);
            VexInteger* made = VexInteger::Create(WrapToInt32(sum));
            if (made == nullptr) {
                return kFastNone;
            }
            mValues.ReplaceScalarTopTwo(made);
            return kFastDone;
        }
        case kFastLessThan2: {
            if (mValues.Count() < 2) {
                return kFastNone;
            }
            VexValue* a = mValues.TopUnchecked();
            VexValue* b = mValues.SecondUnchecked();
            if (!a->isInteger() || !b->isInteger()) {
                return kFastNone;
            }
            const bool less = IntegerOf(b) < IntegerOf(a);
            // A conditional branch right after takes the outcome without
            // the boolean it would pop at once, when the dispatch loop
            // would run it next with nothing of its own in between.
            const VexInstruction& next = *cursor;
            if ((next.op == o::BranchIfTrue || next.op == o::BranchIfFalse) &&
                window.Holds(&next)) {
                mValues.DropScalarTopTwo();
                ++cursor;
                if (less == (next.op == o::BranchIfTrue)) {
                    cursor = instructions + next.arg;
                }
                return FlushWhenDrained() ? kFastChecked : kFastDone;
            }
            VexBoolean* made = VexBoolean::Create(less);
            if (made == nullptr) {
                return kFastNone;
            }
            mValues.ReplaceScalarTopTwo(made);
            return kFastDone;
        }
        case kFastBranchAlways:
            cursor = instructions + in.arg;
            return FlushWhenDrained() ? kFastChecked : kFastDone;
        case kFastBranchIf: {
            if (mValues.Count() < 1 || !mValues.TopUnchecked()->isBoolean()) {
                return kFastNone;
            }
            const bool value = static_cast<const VexBoolean*>(mValues.TopUnchecked())->GetBool();
            mValues.DropScalarTop();
            if (value == (in.op == o::BranchIfTrue)) {
                cursor = instructions + in.arg;
            }
            return FlushWhenDrained() ? kFastChecked : kFastDone;
        }
        case kFastPop: {
            const int count = mValues.Count();
            if (count > mFrameBase) {
                mValues.Pop(1);
            }
            if (count == 1 && gpValuesToRelease != nullptr &&
                gpValuesToRelease->GetNumValues() != 0) {
                gpValuesToRelease->ReleaseValues();
            }
            return kFastChecked;
        }
        case kFastReturn:
            context.stop = true;
            return kFastChecked;
        case kFastEnd:
            if (context.limit >= 0) {
                stackPush(Undefined());
            }
            return kFastLeave;
        case kFastSetMember:
            return WriteMember(in) ? kFastChecked : kFastNone;
        case kFastPushStringGetVar: {
            if (context.withObject != nullptr) {
                return kFastNone;
            }
            VexValue* value = ReadMember(context.target, *in.text, true, false, in.slot);
            stackPush(value != nullptr ? value
                                       : getVariable(context.target, nullptr, in.text, 0, 1, 0));
            return kFastChecked;
        }
        default:
            return kFastNone;
    }
}

const unsigned char* VexActionInterpreter::runStream(const unsigned char* stream, VexValue* target,
                                                     int limit, VexValue* inst) {
    const VexResolvedStream* resolved = VexFindResolvedStream(stream);
    const int32_t first = resolved != nullptr ? resolved->InstructionAt(stream) : -1;
    if (first < 0 || mAborting) {
        if (limit >= 0) {
            stackPush(Undefined());
        }
        return stream;
    }
    if (target == nullptr) {
        target = Undefined();
    }
    if (limit == -1 && !mThisStack.Push(target)) {
        Abort("this stack full");
        return stream;
    }
    LocalContextT context;
    context.stream = resolved;
    const std::vector<VexInstruction>& all = resolved->Instructions();
    const VexInstruction* instructions = all.data();
    context.cursor = instructions + first;
    context.target = target;
    context.inst = inst;
    const uint32_t startOffset = context.cursor->offset;
    // Only method calls compare their receiver with "super". The lookup has
    // no effect of its own, so a run that can reach no method call (a
    // block runs only offsets below its limit; a top-level action may
    // branch anywhere in its stream) leaves it out.
    const bool callsMethod =
        limit >= 0 ? resolved->CallsMethodBefore(first, uint64_t(startOffset) + uint64_t(limit))
                   : resolved->CallsMethodBefore(0, UINT64_MAX);
    if (callsMethod) {
        static const JXStringC* const pkSuper = VexPredefinedName("super");
        const JXStringC& kSuper = *pkSuper;
        context.super = getVariable(target, nullptr, &kSuper, 0, 1, 0);
    }

    const int savedFrameBase = mFrameBase;
    mFrameBase = mValues.Count();
    context.limit = limit;
    context.startOffset = startOffset;
    Handler* const table = sGlobalTable;

    // Without a limit no offset passes the largest count.
    const uint32_t limitBytes = limit >= 0 ? uint32_t(limit) : UINT32_MAX;
    // The window: the instructions whose offset passes the limit test
    // below. Offsets grow with the index, so they are one range: from the
    // first (or the one just before it, whose offset counts as 0 bytes in)
    // up to the first one past the budget.
    const VexInstruction* windowEnd = instructions + all.size();
    const VexInstruction* windowBegin = instructions + first;
    if (limit >= 0) {
        // Function bodies run the same block again and again: the first
        // instruction keeps where the last one with its budget ended.
        const VexInstruction& head = *windowBegin;
        if (head.blockBudget != limit) {
            head.blockEnd =
                int32_t(std::partition_point(windowBegin, windowEnd,
                                             [&](const VexInstruction& i) {
                                                 return i.offset - startOffset + 1 <= limitBytes;
                                             }) -
                        instructions);
            head.blockBudget = limit;
        }
        windowEnd = instructions + head.blockEnd;
        if (first > 0 && instructions[first - 1].offset - startOffset + 1 <= limitBytes) {
            --windowBegin;
        }
    } else {
        windowBegin = instructions;
    }
    // Only the fuzz target sets a budget, and never while a stream runs;
    // with one every instruction takes the full checks.
    const bool budgeted = mInstructionBudget >= 0;
    if (budgeted) {
        windowEnd = windowBegin;
    }
    context.windowBegin = reinterpret_cast<uintptr_t>(windowBegin);
    context.windowBytes = uintptr_t(windowEnd - windowBegin) * sizeof(VexInstruction);
    // The cursor lives in a register while the fast paths run; handlers
    // see and move it through the context.
    const VexInstruction* cursor = context.cursor;
    // A value already thrown when the stream starts runs nothing of it.
    // The loop looks for a thrown value, an abort and a stop after each
    // step that can cause one, so a step that cannot goes straight on.
    DispatchWindow window{context.windowBegin, context.windowBytes, context.withEnd};
    bool running = mPendingException == nullptr;
    while (running) {
        // The cursor is never null, so an unset with end never matches.
        if (cursor == window.withEnd) {
            VexDropCounted(context.withObject);
            context.withEnd = nullptr;
            window.withEnd = nullptr;
        }
        const VexInstruction& in = *cursor++;
        if (reinterpret_cast<uintptr_t>(&in) - window.begin >= window.bytes) {
            if (in.offset - startOffset + 1 > limitBytes) {
                stackPush(Undefined());
                break;
            }
            if (budgeted && mInstructionBudget >= 0 && mInstructionBudget-- == 0) {
                Abort("instruction budget spent");
                break;
            }
        }
        const FastStep step = RunFastPath(context, window, in, cursor, instructions);
        if (step == kFastDone) {
            continue;
        }
        if (step == kFastLeave) {
            break;
        }
        if (step == kFastNone) {
            context.cursor = cursor;
            table[in.op](*this, context, in);
            cursor = context.cursor;
            window.withEnd = context.withEnd;
        }
        if (mPendingException != nullptr || mAborting) {
            break;
        }
        if (context.stop) {
            // As the next turn would: the with block may end here, and the
            // cursor passes the instruction it would have read.
            if (cursor == context.withEnd) {
                VexDropCounted(context.withObject);
                context.withEnd = nullptr;
            }
            ++cursor;
            running = false;
        }
    }
    context.cursor = cursor;

    // Tidy: a block with a limit leaves its top value as its one result.
    const int above = mValues.Count() - mFrameBase;
    if (limit >= 0) {
        if (above > 1) {
            VexValue* result = mValues.Top();
            result->AddRef();
            mValues.PopTo(mFrameBase);
            mValues.PushNoInc(result);
        } else if (above <= 0 && mPendingException == nullptr && !mAborting) {
            stackPush(Undefined());
        }
    } else if (above > 0) {
        mValues.PopTo(mFrameBase);
    }
    mFrameBase = savedFrameBase;
    VexDropCounted(context.withObject);
    if (limit == -1) {
        mThisStack.Pop(1);
    }
    FlushIfDrained(mValues);
    const size_t index = size_t(context.cursor - instructions);
    return resolved->Begin() + (index < all.size() ? all[index].offset : resolved->Length());
}

template <class Function>
void VexActionInterpreter::RunScriptBody(Function* script, VexValue* thisValue, VexValue* clip,
                                         int argCount, int base) {
    script->AddRef();
    _VexScriptFunctionState state;
    script->SetupBeforeExecution(&state, thisValue);
    const int n = script->GetNumArguments();
    for (int i = 0; i < n; ++i) {
        script->SetArgument(i < argCount ? mValues.At(i) : Undefined(), i);
    }
    mValues.PopTo(base);
    VexValue* inst = nullptr;
    if (VexCIH* root = script->GetRootMovie()) {
        inst = root->getRootAnimation();
    }
    runStream(script->GetByteCodeBase(), clip, script->GetByteCodeSize(), inst);
    script->CleanupAfterExecution(&state);
    script->Release();
}

void VexActionInterpreter::callFunction(VexValue* thisValue, VexValue* function, int argCount) {
    if (argCount < 0) {
        argCount = 0;  // a negative count pops nothing
    }
    if (argCount > mValues.Count()) {
        argCount = mValues.Count();
    }
    const int base = mValues.Count() - argCount;
    if (thisValue == nullptr) {
        thisValue = Undefined();
    }
    if (mCallDepth >= kMaxCallDepth) {
        Abort("calls nested too deep");
        return;
    }
    ++mCallDepth;
    if (function != nullptr && function->isNativeFunction()) {
        const VexConstantPool savedPool = mPool;
        VexValue* result =
            static_cast<VexNativeFunction*>(function)->GetFunction()(thisValue, argCount);
        if (!mValues.PopAndPush(mValues.Count() - base, result != nullptr ? result : Undefined())) {
            Abort("value stack full");
        }
        mPool = savedPool;
    } else if (function != nullptr && function->isScriptFunction()) {
        auto* script = static_cast<VexScriptFunctionBase*>(function);
        const VexConstantPool savedPool = mPool;
        VexScriptFunctionBase* savedFunction = mCurrentFunction;
        VexValue* clip = script->GetDefiningClip();
        bool loading = false;
        if (clip != nullptr && clip->getIsDefined() &&
            clip->getVtblIndex() == kVexKindLoadingMovieInstance) {
            const uint32_t removal = (static_cast<VexCIH*>(clip)->GetHolderFlags() >> 12) & 3u;
            loading = removal == 0 || removal == 2;
        }
        if (clip == nullptr || clip->isUndefined() || loading || script->IsStale()) {
            mValues.PopTo(base);
            stackPushNoInc(Undefined());
            script->SetDefiningClip(Undefined());
        } else {
            mCurrentFunction = script;
            mPool = script->GetConstantPool();
            if (!mThisStack.Push(thisValue)) {
                Abort("this stack full");
            } else {
                // The two kinds a define-function action makes are final
                // classes: their calls go to the class's own operations.
                switch (script->getVtblIndex()) {
                    case kVexKindScriptFunction1:
                        RunScriptBody(static_cast<VexScriptFunction1*>(script), thisValue, clip,
                                      argCount, base);
                        break;
                    case kVexKindScriptFunction2:
                        RunScriptBody(static_cast<VexScriptFunction2*>(script), thisValue, clip,
                                      argCount, base);
                        break;
                    default:
                        RunScriptBody(script, thisValue, clip, argCount, base);
                        break;
                }
                mThisStack.Pop(1);
            }
        }
        mCurrentFunction = savedFunction;
        mPool = savedPool;
    } else {
        mValues.PopTo(base);
        stackPushNoInc(Undefined());
    }
    --mCallDepth;
    if ((mPendingException != nullptr || mAborting) && mValues.Count() > base) {
        mValues.PopTo(base);
    }
}

VexValue* VexNativeArgument(int i, int argCount) {
    VexValue* value = i < argCount ? gVexActionInterpreter.stackAt(i) : nullptr;
    return value != nullptr ? value : Undefined();
}

// ---------------------------------------------------------------------------
// Hooks

VexValue* VexInterpreterHooks::StackAt(int position) {
    return gVexActionInterpreter.stackAt(position);
}

VexValue* VexInterpreterHooks::TopOfThisStack() {
    return gVexActionInterpreter.TopOfThisStack();
}

VexValue* VexInterpreterHooks::TopOfMethodObjectStack() {
    return gVexActionInterpreter.TopOfMethodObjectStack();
}

VexScriptFunctionBase* VexInterpreterHooks::CurrentFunction() {
    return gVexActionInterpreter.CurrentFunction();
}

VexValue* VexInterpreterHooks::GetVariable(VexValue* context, const JXStringC* name) {
    return gVexActionInterpreter.getVariable(context, nullptr, name, 0, 1, 0);
}

VexValue* VexInterpreterHooks::SetVariable(VexValue* context, const JXStringC* name,
                                           VexValue* value) {
    gVexActionInterpreter.setVariable(context, nullptr, name, value, 1, 1, 0);
    return value;
}

VexValue* VexInterpreterHooks::AnimationAtLevel(int level) {
    return mNext != nullptr ? mNext->AnimationAtLevel(level) : nullptr;
}

void VexInterpreterHooks::RegisterAnimationPoolReferences(VexGCMarker& marker) {
    for (int i = 0; i < gVexActionInterpreter.stackCount(); ++i) {
        marker.Visit(gVexActionInterpreter.stackAt(i));
    }
    marker.Visit(gVexActionInterpreter.PendingException());
    if (mNext != nullptr) {
        mNext->RegisterAnimationPoolReferences(marker);
    }
}

bool VexInterpreterHooks::AppendValueText(const VexValue& value, JXStringC& out) {
    return mNext != nullptr && mNext->AppendValueText(value, out);
}
