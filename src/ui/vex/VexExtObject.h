#pragma once

// A host extension object: a named global whose members are host
// functions (the front end's command objects derive from it). The host
// subclass names the object and registers its functions; scripts can read
// its members but never replace one.

#include <cstdint>

#include "ui/vex/VexValue.h"

class JXStringC;
class VexNativeFunction;
class VexNativeHash;
class VexObject;

using VexNativeFunctionPointer = VexValue* (*)(VexValue* thisValue, int argCount);

class VexExtObject : public VexValueGC {
public:
    explicit VexExtObject(long tableSize);
    ~VexExtObject() override;

    // The global name and the registration of the object's functions.
    virtual const char* GetName() = 0;
    virtual void Initialize() = 0;

    void SetFunction(const char* name, VexNativeFunction* function);

    VexNativeHash* GetNativeHashVirtual() override { return mTable; }
    bool ContainsNativeHashVirtual() const override { return true; }
    VexValue* objectMemberLookup(VexValue* target, const JXStringC* name) override;
    int objectMemberSet(VexValue* target, const JXStringC* name, VexValue* value) override;
    void RegisterReferences(VexGCMarker& marker) override;
    void DestroyGCPointers() override;

    // The helpers a host function uses.
    // Argument i of the running native call (0 = first); null when missing
    // or undefined.
    static VexValue* GetParam(long index);
    static VexValue* GetUndefinedValue();
    static VexObject* CreateNewVexObject();
    static VexObject* CreateNewVexObject(long tableSize);
    static VexNativeFunction* CreateNewVexFunction(VexNativeFunctionPointer function);
    static VexValue* GetVariable(VexValue* context, const JXStringC* name);
    static VexValue* SetVariable(VexValue* context, const JXStringC* name, VexValue* value);

    size_t GetRecordedAllocationSize() const { return mAllocationSize; }

    // The host stores the byte size of the object it is about to construct.
    static size_t gnLastEXTObjectAllocSize;

private:
    VexNativeHash* mTable;
    size_t mAllocationSize;
};

// Publishes an extension object under its name in the global extension
// table: GetName, then Initialize, then the table.
void VexRegisterExtension(VexExtObject* extension);
