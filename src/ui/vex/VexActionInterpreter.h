#pragma once

// The one action interpreter every movie, level and function shares: its
// value stack and pointer stacks, the dispatch loop over decoded streams,
// function calls, unwinding of thrown values, and the variable paths that
// every handler resolves names through.
//
// Every push checks the stack's capacity and every pop its depth. A full
// stack or a call nested more than kMaxCallDepth deep aborts the current
// entry from outside: it unwinds like an uncaught throw, the stacks go back
// to the depth the entry started at, and one line goes to the host's debug
// print.

#include <cstdint>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexActionRecords.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexValue.h"
#include "ui/vex/VexValueVector.h"

class VexCIH;
class VexResolvedStream;
struct VexItemList;
class VexScriptFunctionBase;
struct VexInitParmsT;
struct VexInstruction;

// A value stack of fixed capacity; each slot holds one reference.
class VexValueStack {
public:
    VexValueStack() = default;
    ~VexValueStack();
    VexValueStack(const VexValueStack&) = delete;
    VexValueStack& operator=(const VexValueStack&) = delete;

    void Init(int capacity);
    void Shutdown();
    bool IsFull() const { return mCount >= mCapacity; }
    int Count() const { return mCount; }
    int Capacity() const { return mCapacity; }
    // False when the stack is full (nothing is pushed then).
    bool Push(VexValue* value) {
        if (mCount >= mCapacity || value == nullptr) {
            return false;
        }
        value->AddRef();
        mValues[mCount++] = value;
        return true;
    }
    bool PushNoInc(VexValue* value) {
        if (mCount >= mCapacity || value == nullptr) {
            return false;
        }
        mValues[mCount++] = value;
        return true;
    }
    // The value `position` places below the top; null past the bottom.
    VexValue* At(int position) const {
        return position >= 0 && position < mCount ? mValues[mCount - 1 - position] : nullptr;
    }
    VexValue* Top() const { return At(0); }
    // Releases and drops the top n; nothing when fewer are held.
    void Pop(int n = 1) {
        if (n <= 0 || n > mCount) {
            return;
        }
        for (int i = 0; i < n; ++i) {
            mValues[--mCount]->Release();
        }
    }
    // Replaces the top n by `value` (n = 0 pushes it); nothing when fewer
    // than n are held.
    bool PopAndPush(int n, VexValue* value) {
        if (n < 0 || n > mCount || value == nullptr) {
            return false;
        }
        if (n == 0) {
            return Push(value);
        }
        value->AddRef();
        for (int i = 0; i < n; ++i) {
            mValues[--mCount]->Release();
        }
        mValues[mCount++] = value;
        return true;
    }
    // The dispatch loop's fast paths: unchecked access for callers that
    // have checked the depth themselves.
    VexValue* TopUnchecked() const { return mValues[mCount - 1]; }
    VexValue* SecondUnchecked() const { return mValues[mCount - 2]; }
    // PopAndPush(1 or 2, value) for held values that are integers or
    // booleans: their release never looks at the stack, so the slots are
    // rewritten first and the count moves at most once.
    void ReplaceScalarTop(VexValue* value) {
        value->AddRefScalar();
        VexValue* old = mValues[mCount - 1];
        mValues[mCount - 1] = value;
        old->ReleaseScalar();
    }
    void ReplaceScalarTopTwo(VexValue* value) {
        value->AddRefScalar();
        VexValue* top = mValues[mCount - 1];
        VexValue* second = mValues[mCount - 2];
        mValues[mCount - 2] = value;
        --mCount;
        top->ReleaseScalar();
        second->ReleaseScalar();
    }
    // Pop(n) for a stack known to hold n such values on top.
    void DropScalarTop() { mValues[--mCount]->ReleaseScalar(); }
    void DropScalarTopTwo() {
        VexValue* top = mValues[mCount - 1];
        VexValue* second = mValues[mCount - 2];
        mCount -= 2;
        top->ReleaseScalar();
        second->ReleaseScalar();
    }
    // Push of a number, boolean or string onto a stack with room.
    void PushScalarUnchecked(VexValue* value) {
        value->AddRefScalar();
        mValues[mCount++] = value;
    }
    // Pushes of any value onto a stack with room.
    void PushUnchecked(VexValue* value) {
        value->AddRef();
        mValues[mCount++] = value;
    }
    void PushNoIncUnchecked(VexValue* value) { mValues[mCount++] = value; }
    // Takes the top n values off a stack holding at least n without
    // releasing them: their references pass to the caller.
    void TakeTopUnchecked(int n) { mCount -= n; }
    // Drops everything above `count`.
    void PopTo(int count) {
        if (count < 0) {
            count = 0;
        }
        while (mCount > count) {
            mValues[--mCount]->Release();
        }
    }

private:
    VexValue** mValues = nullptr;
    int mCount = 0;
    int mCapacity = 0;
};

class VexActionInterpreter {
public:
    static constexpr int kMaxCallDepth = 256;

    struct LocalContextT {
        const VexResolvedStream* stream = nullptr;
        const VexInstruction* cursor = nullptr;
        VexValue* target = nullptr;
        VexValue* withObject = nullptr;  // counted
        const VexInstruction* withEnd = nullptr;
        VexValue* super = nullptr;
        bool stop = false;
        VexValue* inst = nullptr;
        // The byte budget of a block with a result (-1: none) and the
        // offset it counts from.
        int limit = -1;
        uint32_t startOffset = 0;
        // The instructions the block's budget lets run, as a range of the
        // decoded stream (offsets grow with the index, so the budget test
        // of an instruction is a test of its position); empty while an
        // instruction budget counts, so every instruction takes the full
        // checks then.
        uintptr_t windowBegin = 0;
        uintptr_t windowBytes = 0;
        // True when the instruction `next` would run next with nothing of
        // the dispatch loop's own before it: inside the window and not the
        // end of a with block.
        bool InWindow(const VexInstruction* next) const {
            return reinterpret_cast<uintptr_t>(next) - windowBegin < windowBytes && next != withEnd;
        }
    };

    using Handler = void (*)(VexActionInterpreter& vm, LocalContextT& context,
                             const VexInstruction& in);

    void initialize(const VexInitParmsT& parameters);
    void shutdown();

    // Runs the decoded stream starting at `stream`; limit -1 for a
    // top-level action, a byte count for a block that leaves one result.
    // Returns where it stopped (the stream itself when nothing runs there).
    const unsigned char* runStream(const unsigned char* stream, VexValue* target, int limit,
                                   VexValue* inst);
    // Calls `function` with the argCount values on top (first argument on
    // top) and leaves exactly one result in their place, or none when a
    // thrown value unwinds through the call.
    void callFunction(VexValue* thisValue, VexValue* function, int argCount);

    struct SavedState {
        void* registers;
        int valueDepth;
        int thisDepth;
        int methodDepth;
        int callDepth;
    };
    // Brackets every entry from outside; the cleanup drops a pending throw
    // and an abort and restores the stacks.
    SavedState PrepareForExecution();
    void CleanupAfterExecution(const SavedState& saved);

    // Stack access for handlers and natives.
    VexValue* stackAt(int i) const { return mValues.At(i); }
    void stackPush(VexValue* value) {
        if (!mValues.Push(value != nullptr ? value : UndefinedValue())) {
            Abort("value stack full");
        }
    }
    void stackPushNoInc(VexValue* value) {
        if (!mValues.PushNoInc(value != nullptr ? value : UndefinedValue())) {
            Abort("value stack full");
        }
    }
    void stackPop() { mValues.Pop(1); }
    void stackSafePop(int n) {
        if (n > 0 && n <= mValues.Count()) {
            mValues.Pop(n);
        }
    }
    void stackPushIndirect(VexValue* value) {
        if (value->isLookup() || value->isRegister()) {
            value = ResolveOperand(value);
        }
        stackPush(value);
    }
    int stackCount() const { return mValues.Count(); }

    // Variable paths.
    // A path without any character below '0' and without ':' names a
    // member of its context itself.
    static bool IsPlainPath(const char* text);
    int getContext(VexValue* context, VexValue* context2, const JXStringC* path, VexValue** object,
                   JXStringC& name);
    VexValue* getVariable(VexValue* context, VexValue* context2, const JXStringC* path,
                          int reserved, int searchScope, int plainName);
    int setVariable(VexValue* context, VexValue* context2, const JXStringC* path, VexValue* value,
                    int searchScope, int useFrameStack, int plainName);
    VexValue* getObject(VexValue* context, VexValue* context2, const JXStringC* path);
    // getVariable(holder, nullptr, name, 0, searchScope, plainName) where it
    // is quick: a plain name found in the running call's scope chain or in
    // the own member table of a generic object, with the read site's
    // remembered slot (`slot`). Null where it is not quick; getVariable
    // answers then.
    // The remembered slot's answer is tried inline (VexMemberReads.h), the
    // rest out of line.
    inline VexValue* ReadMember(VexValue* holder, const JXStringC& name, bool searchScope,
                                bool plainName, int32_t& slot);
    VexValue* ReadMemberLookingUp(VexValue* holder, const JXStringC& name, bool searchScope,
                                  bool plainName, int32_t& slot);
    // What a name read needs to know of a name, kept in its text record's
    // facts byte (bits 0-2; the Array methods keep their codes above).
    static constexpr uint8_t kNameFactsKnown = 1;
    // Not "$..." (a literal), not "registerClass" (a generic object's own
    // answer), not a name findChild answers by itself.
    static constexpr uint8_t kOrdinaryName = 2;
    // A path naming a member of its context itself.
    static constexpr uint8_t kPlainPathName = 4;
    int valueToObject(VexValue* context, VexValue* context2, VexValue* value, VexValue** object);

    // The global script functions (VexGlobalFunctions.cpp).
    static VexValue* cbCallMethod_setInterval(VexValue* self, int argCount);
    static VexValue* cbCallMethod_clearInterval(VexValue* self, int argCount);
    static VexValue* cbCallMethod_isNaN(VexValue* self, int argCount);
    static VexValue* cbCallMethod_unescape(VexValue* self, int argCount);
    static VexValue* cbCallMethod_escape(VexValue* self, int argCount);
    static VexValue* cbCallMethod_boolean(VexValue* self, int argCount);
    static VexValue* cbCallMethod_ASSetPropFlags(VexValue* self, int argCount);
    // Loads variables from the host into `target` (null url: the host's
    // own source).
    static void loadVariables(VexValue* target, VexValue* context2, const JXStringC* url);
    // The URL names a host command ("FSCommand:" prefix, case kept).
    static bool isFSCommand(const char* url);

    // A holder's dot path ("_level0.a.b") and slash path ("/a/b", or
    // "_level1/a" outside level 0).
    static void getName(const VexCIH* holder, JXStringC& out);
    static void getName2(const VexCIH* holder, JXStringC& out);

    VexValue* _createObject(VexValue* context, VexValue* context2, const JXStringC* className,
                            int argCount, bool callConstructor);
    bool isObjectOfType(VexValue* object, VexValue* type);

    // Thrown and not yet caught (counted), or null.
    VexValue* PendingException() const { return mPendingException; }
    void SetPendingException(VexValue* value);
    void ClearPendingException();
    bool Aborting() const { return mAborting; }
    // Ends the current outside entry (full stack, calls too deep).
    void Abort(const char* why);

    VexScriptFunctionBase* CurrentFunction() const { return mCurrentFunction; }
    VexConstantPool CurrentPool() const { return mPool; }
    void SetCurrentPool(VexConstantPool pool) { mPool = pool; }
    VexValue* TopOfThisStack() const { return mThisStack.Top(); }
    VexValue* TopOfMethodObjectStack() const { return mMethodObjects.Top(); }
    int FrameBase() const { return mFrameBase; }
    // Instructions the interpreter may still dispatch before it aborts the
    // running entry; negative for no limit. The fuzz target bounds its runs
    // with it.
    void SetInstructionBudget(int64_t budget) { mInstructionBudget = budget; }
    int CallDepth() const { return mCallDepth; }
    // True when the dispatch loop would run the instruction at the cursor
    // next with nothing of its own in between (no with block ends there, no
    // block limit or instruction budget stops it), so a handler may carry
    // it out itself.
    bool RunsNextUnchecked(const LocalContextT& context) const {
        const VexInstruction* next = context.cursor;
        return mInstructionBudget < 0 && context.withEnd != next &&
               (context.limit < 0 || NextFitsLimit(context));
    }

    // The handler slots, one per opcode.
    static Handler sGlobalTable[185];

    // Internal to the handlers.
    VexValueStack& Values() { return mValues; }
    VexValueStack& ThisStack() { return mThisStack; }
    VexValueStack& MethodObjects() { return mMethodObjects; }
    void SetCurrentFunction(VexScriptFunctionBase* function) { mCurrentFunction = function; }

private:
    static bool NextFitsLimit(const LocalContextT& context);
    // Carries out the most frequent instructions in their common cases
    // (integer operands, register pushes, branches); false leaves the
    // instruction to its handler.
    enum FastStep : uint8_t {
        kFastNone,     // not taken: the handler runs
        kFastDone,     // done, with no effect beyond the stack's numbers
        kFastChecked,  // done; may have thrown, aborted or stopped
        kFastLeave,    // the stream ends here
    };
    // The dispatch loop's copy of the context's window and with end, kept
    // in registers: the window never changes while a stream runs, and only
    // handlers move the with end (the loop copies it again after each).
    struct DispatchWindow {
        uintptr_t begin;
        uintptr_t bytes;
        const VexInstruction* withEnd;
        bool Holds(const VexInstruction* next) const {
            return reinterpret_cast<uintptr_t>(next) - begin < bytes && next != withEnd;
        }
    };
    FastStep RunFastPath(LocalContextT& context, DispatchWindow window, const VexInstruction& in,
                         const VexInstruction*& cursor, const VexInstruction* instructions);
    // Empties the end-of-frame release list once the value stack is empty,
    // as the branch handlers do; true when it did.
    [[gnu::always_inline]] bool FlushWhenDrained() {
        if (mValues.Count() == 0 && gpValuesToRelease != nullptr &&
            gpValuesToRelease->GetNumValues() != 0) {
            gpValuesToRelease->ReleaseValues();
            return true;
        }
        return false;
    }
    // "Push r:N; Increment (or Decrement); StoreRegister N" on an integer
    // register, carried out at once; false leaves the three instructions
    // to run one by one.
    bool StepRegister(DispatchWindow window, int number, const VexInstruction*& cursor);
    // Pushes the first `count` items of a push list; false when the stack
    // could not take them all (the entry is aborted then).
    bool PushItems(const VexItemList& items, int32_t count);
    // "Push ..., NAME" followed by GetVariable or GetMember (`read`) with a
    // string NAME: the value read under NAME takes the place the name would
    // have had, without the name itself going on and off the stack. False
    // (nothing done) for any other name or a stack without the room or the
    // holder the read needs; the push then runs as it stands.
    bool ReadNamed(const LocalContextT& context, VexValue* name, const VexInstruction& read);
    // SetMember where the member already has its slot in a generic
    // object's table; false leaves the instruction to its handler.
    bool WriteMember(const VexInstruction& in);
    // "Increment (or Decrement); SetMember" (`store`, next in the window)
    // on an integer read from the member it goes back to, carried out at
    // once as `result`; false (nothing done) leaves the two instructions to
    // run one by one.
    bool StepMember(const VexInstruction& store, int32_t result);
    // A script call's set-up, body and clean-up (the arguments on top).
    template <class Function>
    void RunScriptBody(Function* script, VexValue* thisValue, VexValue* clip, int argCount,
                       int base);
    static VexValue* UndefinedValue();
    // The value a register or constant-pool operand stands for.
    VexValue* ResolveOperand(VexValue* operand) const;

    VexValueStack mValues;
    VexValueStack mMethodObjects;
    VexValueStack mUnusedStack;
    VexValueStack mThisStack;
    VexScriptFunctionBase* mCurrentFunction = nullptr;
    VexConstantPool mPool;
    VexValue* mPendingException = nullptr;
    int mFrameBase = 0;
    int mCallDepth = 0;
    bool mAborting = false;
    bool mAbortReported = false;
    int64_t mInstructionBudget = -1;

public:
    uint8_t mShuttingDown = 0;
};

extern VexActionInterpreter gVexActionInterpreter;

// The interpreter's answers to the runtime's seams (stacks, running
// function, array elements and texts); levels go to `next`.
class VexInterpreterHooks : public VexRuntimeHooks {
public:
    explicit VexInterpreterHooks(VexRuntimeHooks* next = nullptr) : mNext(next) {}
    VexValue* StackAt(int position) override;
    VexValue* TopOfThisStack() override;
    VexValue* TopOfMethodObjectStack() override;
    VexScriptFunctionBase* CurrentFunction() override;
    VexValue* GetVariable(VexValue* context, const JXStringC* name) override;
    VexValue* SetVariable(VexValue* context, const JXStringC* name, VexValue* value) override;
    VexValue* AnimationAtLevel(int level) override;
    void RegisterAnimationPoolReferences(VexGCMarker& marker) override;
    bool AppendValueText(const VexValue& value, JXStringC& out) override;

private:
    VexRuntimeHooks* mNext;
};

// Argument i of the running native call (0 = first). Positions at or above
// the argument count read undefined rather than the values below the call.
VexValue* VexNativeArgument(int i, int argCount);

// The string pool's copy of a predefined name ("this", "super", ...); the
// handlers look names up through these rather than through statics of
// their own, which would outlive the runtime's memory.
const JXStringC* VexPredefinedName(const char* text);

// The runtime clock (milliseconds) that GetTimer reads.
extern int32_t gnCurTick;
// The 32-bit random source of the Random opcode.
extern uint32_t (*gVexRandomSource)();
