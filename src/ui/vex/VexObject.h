#pragma once

// Script objects: the value with an embedded member table, the generic
// object, prototypes, the global object "_global", the table of registered
// host extension objects and class registration ("registerClass").

#include <cstdint>

#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexValue.h"

class VexValueWithHash : public VexValueGC {
public:
    VexValueWithHash(VexVirtualFunctionTable_Indices kind, long tableSize)
        : VexValueGC(kind), mHash(tableSize) {}
    VexValueWithHash(VexVirtualFunctionTable_Indices kind, long tableSize, CIHOnly tag)
        : VexValueGC(kind, tag), mHash(tableSize) {}

    VexNativeHash* GetNativeHashVirtual() override { return &mHash; }
    bool ContainsNativeHashVirtual() const override { return true; }
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

    VexNativeHash& GetHash() { return mHash; }

protected:
    VexNativeHash mHash;
};

class VexObject : public VexValueWithHash {
public:
    static constexpr uint32_t kMethodCallBit = 1u << 22;
    static constexpr uint32_t kHasClassBit = 1u << 23;
    static constexpr int kInterfaceShift = 24;

    VexObject(VexVirtualFunctionTable_Indices kind, int tableSize);

    bool getHasClass() const override { return (mFlags & kHasClassBit) != 0; }
    void setHasClass(int hasClass) override;
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;

    // Set while the object receives a running method call or is under
    // construction (the interpreter keeps it).
    bool getMethodCall() const { return (mFlags & kMethodCallBit) != 0; }
    void setMethodCall(bool on) {
        mFlags = on ? (mFlags | kMethodCallBit) : (mFlags & ~kMethodCallBit);
    }
    uint32_t GetObjectFlags() const { return mFlags; }

    // The interfaces of the object's class, as an array value and a count.
    void SetImplementedObjects(VexValue* interfaces, int count);
    int GetImplementedObjects(VexValue** interfaces);
    bool DoesImplementObject(VexValue* iface);

private:
    uint32_t mFlags = 0;
};

class VexPrototype final : public VexValueWithHash {
public:
    explicit VexPrototype(long tableSize = 8) : VexValueWithHash(kVexKindPrototype, tableSize) {}

    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

    VexValue* GetConstructor() const { return mConstructor; }

private:
    VexValue* mConstructor = nullptr;
};

class VexGlobal final : public VexObject {
public:
    VexGlobal() : VexObject(kVexKindGlobal, 11) {}
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void Set(const JXStringC* name, VexValue* value) { mHash.Set(name, value); }
    VexValue* Lookup(const JXStringC* name) { return mHash.Lookup(name); }
};

class VexGlobalExtensionObject final : public VexObject {
public:
    VexGlobalExtensionObject() : VexObject(kVexKindGlobalExtensionObject, 8) {}
    void Set(const JXStringC* name, VexValue* value) { mHash.Set(name, value); }
    VexValue* Lookup(const JXStringC* name) { return mHash.Lookup(name); }
};

// The native behind "registerClass": (name, constructor) maps a class name
// to its constructor; an undefined constructor removes the name.
VexValue* _gObjRegistrationFunc(VexValue* thisValue, int argCount);
// The native behind the built-in constructors' placeholders.
VexValue* _constructorObject(VexValue* thisValue, int argCount);

// A new generic object (kind 27) with a table of `tableSize` slots.
VexObject* VexCreateObject(int tableSize = 8);
