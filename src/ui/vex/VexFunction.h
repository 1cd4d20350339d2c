#pragma once

// Function values: host functions (VexNativeFunction), functions defined in
// byte code (VexScriptFunction1 and the register-aware VexScriptFunction2)
// and frame or event code run as a function (VexScriptFunctionByteCodeBlock);
// the frame stack that holds a call's locals; and the register file shared
// by the register-aware functions.

#include <cstdint>

#include "ui/vex/VexActionRecords.h"
#include "ui/vex/VexObject.h"

class VexCIH;
struct VexInitParmsT;

using VexNativeFunctionPointer = VexValue* (*)(VexValue* thisValue, int argCount);

class VexNativeFunction final : public VexObject {
public:
    explicit VexNativeFunction(VexNativeFunctionPointer function);
    VexNativeFunctionPointer GetFunction() const { return mFunction; }
    // A stable number per function value, for its text.
    uint32_t GetSerialNumber() const { return mSerialNumber; }

private:
    VexNativeFunctionPointer mFunction;
    uint32_t mSerialNumber;
};

// A method value shared by every value of a class (the Array and String
// methods): made on first use with one reference and a GC root, dropped by
// the class's CleanNativeFunctions at shutdown.
struct VexSharedMethod {
    const char* name;
    VexNativeFunctionPointer function;
    VexNativeFunction* value;

    VexNativeFunction* Get();
    void Drop();
};

// A call's local variables, linked to the enclosing call's frame stack.
class VexFrameStack final : public VexValueWithHash {
public:
    VexFrameStack(long tableSize, VexFrameStack* parent);
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;
    VexFrameStack* GetParent() const { return mParent; }

    // A call's frame stack that nothing but the call holds, with no parent
    // and only numbers, booleans and strings in it, can serve a later call:
    // emptied here, it answers as a new one of its capacity would.
    bool CanServeAgain() const;
    void EmptyForNextCall() { mHash.ClearKeepingSlots(); }
    int32_t GetCapacity() const { return mHash.GetCapacity(); }

private:
    VexFrameStack* mParent;
};

// What the interpreter keeps across one call.
struct _VexScriptFunctionState {
    VexFrameStack* savedFrameStack = nullptr;
    intptr_t savedRegisterFrameBase = 0;
};

class VexScriptFunctionBase : public VexObject {
public:
    // A function defined now: enclosing function (or null), defining clip.
    VexScriptFunctionBase(VexVirtualFunctionTable_Indices kind, VexScriptFunctionBase* enclosing,
                          VexValue* clip, bool makePrototype);
    // The same function bound to another clip.
    VexScriptFunctionBase(VexVirtualFunctionTable_Indices kind, VexScriptFunctionBase* source,
                          VexValue* clip);

    void PreDestroy() override {}
    void DestroyGCPointers() override;
    void RegisterReferences(VexGCMarker& marker) override;

    virtual VexScriptFunctionBase* Duplicate(VexValue* clip);
    virtual const char* GetName() const = 0;
    virtual int GetNumArguments() const = 0;
    virtual const unsigned char* GetByteCodeBase() const = 0;
    virtual int GetByteCodeSize() const = 0;
    virtual VexConstantPool GetConstantPool() const = 0;
    virtual void SetupBeforeExecution(_VexScriptFunctionState* state, VexValue* thisValue);
    virtual void SetArgument(VexValue* value, int index);
    virtual void CleanupAfterExecution(_VexScriptFunctionState* state);
    virtual void CreatingNestedFunction();

    void CreateFrameStack();

    VexValue* GetDefiningClip() const { return mDefiningClip; }
    // The interpreter drops a removed clip for the undefined value.
    void SetDefiningClip(VexValue* clip);
    VexCIH* GetRootMovie() const { return mRootMovie; }
    // The movie this function was made in has left its root clip (another
    // movie was loaded there, or the clip was emptied or removed): its code
    // is no longer the clip's and is never run again.
    bool IsStale() const;
    VexFrameStack* GetEnclosingFrameStack() const { return mEnclosingFrameStack; }
    uint16_t GetFrameStackSizeHint() const { return mFrameStackSizeHint; }

    // The register file.
    static void InitializeStaticData(const VexInitParmsT& parameters);
    static void ShutdownStaticData();
    // Gives back the frame stacks kept for later calls (before the
    // collector's last pass).
    static void DropSpareFrameStacks();
    static void* PushStaticData();
    static void PopStaticData(void* saved);
    // Registers outside the block read as undefined; writes there are dropped.
    static VexValue* GetRegisterValue(int index) {
        const int64_t slot = int64_t(snRegBlockCurrentFrameBase) + index;
        if (index < 0 || slot >= snRegisterBlockSize || spRegBlockBase == nullptr) {
            return UndefinedRegister();
        }
        return spRegBlockBase[slot];
    }
    static void SetRegisterValue(int index, VexValue* value) {
        const int64_t slot = int64_t(snRegBlockCurrentFrameBase) + index;
        if (index < 0 || slot >= snRegisterBlockSize || spRegBlockBase == nullptr) {
            return;
        }
        if (value == nullptr) {
            value = UndefinedRegister();
        }
        if (index + 1 > snRegBlockCurrentFrameCount) {
            snRegBlockCurrentFrameCount = index + 1;
        }
        VexAssignCounted(spRegBlockBase[slot], value);
    }
    static int32_t GetRegisterFrameCount() { return snRegBlockCurrentFrameCount; }
    static int32_t GetRegisterFrameBase() { return snRegBlockCurrentFrameBase; }

    static VexFrameStack* spFrameStack;
    static VexValue** spRegBlockBase;
    static int32_t snRegisterBlockSize;
    static int32_t snRegBlockCurrentFrameBase;
    static int32_t snRegBlockCurrentFrameCount;

protected:
    void BindToClip(VexValue* clip);

private:
    static VexValue* UndefinedRegister();

    VexValue* mDefiningClip = nullptr;
    VexCIH* mRootMovie = nullptr;
    uint32_t mRootGeneration = 0;
    VexFrameStack* mEnclosingFrameStack = nullptr;
    uint16_t mFrameStackSizeHint = 0;
};

// The accessors of the two functions that a define-function record makes.
template <class Record, VexVirtualFunctionTable_Indices Kind>
class VexRecordFunction : public VexScriptFunctionBase {
public:
    VexRecordFunction(VexScriptFunctionBase* enclosing, const Record* record, VexValue* clip)
        : VexScriptFunctionBase(Kind, enclosing, clip, true), mRecord(record) {}
    // The same function bound to another clip.
    VexRecordFunction(VexRecordFunction* source, VexValue* clip)
        : VexScriptFunctionBase(Kind, source, clip),
          mRecord(source->mRecord),
          mPool(source->mPool),
          mHasPool(source->mHasPool) {}

    // The constant pool in force when the define-function action ran; the
    // function's body runs with it.
    void CaptureConstantPool(VexConstantPool pool) {
        mPool = pool;
        mHasPool = true;
    }

    const char* GetName() const override { return mRecord != nullptr ? mRecord->name.c_str() : ""; }
    int GetNumArguments() const override { return mRecord != nullptr ? mRecord->numParams : 0; }
    const unsigned char* GetByteCodeBase() const override {
        return mRecord != nullptr ? mRecord->body : nullptr;
    }
    int GetByteCodeSize() const override { return mRecord != nullptr ? mRecord->bodySize : 0; }
    VexConstantPool GetConstantPool() const override {
        if (mHasPool) {
            return mPool;
        }
        return mRecord != nullptr ? mRecord->pool : VexConstantPool{};
    }

protected:
    const Record* mRecord;
    VexConstantPool mPool;
    bool mHasPool = false;
};

class VexScriptFunction1 final
    : public VexRecordFunction<VexAction_DefineFunction, kVexKindScriptFunction1> {
public:
    using VexRecordFunction::VexRecordFunction;

    VexScriptFunctionBase* Duplicate(VexValue* clip) override;
    void SetArgument(VexValue* value, int index) override;
};

class VexScriptFunction2 final
    : public VexRecordFunction<VexAction_DefineFunction2, kVexKindScriptFunction2> {
public:
    using VexRecordFunction::VexRecordFunction;

    VexScriptFunctionBase* Duplicate(VexValue* clip) override;
    void SetupBeforeExecution(_VexScriptFunctionState* state, VexValue* thisValue) override;
    void SetArgument(VexValue* value, int index) override;
    void CleanupAfterExecution(_VexScriptFunctionState* state) override;
};

class VexScriptFunctionByteCodeBlock final : public VexScriptFunctionBase {
public:
    VexScriptFunctionByteCodeBlock(const unsigned char* code, int size, VexConstantPool pool,
                                   const char* name, VexValue* clip,
                                   VexScriptFunctionBase* enclosing);

    VexScriptFunctionBase* Duplicate(VexValue*) override { return nullptr; }
    const char* GetName() const override { return mName; }
    int GetNumArguments() const override { return 0; }
    const unsigned char* GetByteCodeBase() const override { return mCode; }
    int GetByteCodeSize() const override { return mSize; }
    VexConstantPool GetConstantPool() const override { return mPool; }
    void SetArgument(VexValue*, int) override {}

private:
    const unsigned char* mCode;
    int mSize;
    VexConstantPool mPool;
    const char* mName;
};
