/*
 * Host extension objects keep their functions in an owned member table that scripts read by name.
 * Registration lets the subclass fill that table and then puts the object in the global extension
 * table. The static helpers let a host function reach its arguments and script variables and
 * create values; GetParam and GetVariable turn undefined into null, so their callers need one
 * test.
 */
#include "ui/vex/VexExtObject.h"

#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexScalars.h"

size_t VexExtObject::gnLastEXTObjectAllocSize = 0;

// A table size of zero or less becomes 1. The allocation size is copied from the static here, so
// the host must store it before construction starts.
VexExtObject::VexExtObject(long tableSize)
    : VexValueGC(kVexKindExtObject),
      mTable(new VexNativeHash(tableSize > 0 ? tableSize : 1)),
      mAllocationSize(gnLastEXTObjectAllocSize) {}

VexExtObject::~VexExtObject() {
    delete mTable;
}

void VexExtObject::SetFunction(const char* name, VexNativeFunction* function) {
    if (mTable == nullptr) {
        return;
    }
    JXStringC key(name);
    mTable->Set(&key, function);
}

VexValue* VexExtObject::objectMemberLookup(VexValue*, const JXStringC* name) {
    return mTable != nullptr ? mTable->Lookup(name) : nullptr;
}

// Adds a member only when the name is still free: if "play" is registered, writing "play" leaves
// the function in place. The result is 1 either way, so it doesn't show whether anything was
// stored. SetFunction has no such check.
int VexExtObject::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (mTable != nullptr && mTable->Lookup(name) == nullptr) {
        mTable->Set(name, value);
    }
    return 1;
}

void VexExtObject::RegisterReferences(VexGCMarker& marker) {
    if (mTable != nullptr) {
        mTable->RegisterReferences(marker);
    }
}

void VexExtObject::DestroyGCPointers() {
    if (mTable != nullptr) {
        mTable->DestroyGCPointers();
    }
}

VexValue* VexExtObject::GetParam(long index) {
    if (index < 0) {
        return nullptr;
    }
    VexValue* value = VexHooks().StackAt(int(index));
    if (value == nullptr || value->isUndefined()) {
        return nullptr;
    }
    return value;
}

VexValue* VexExtObject::GetUndefinedValue() {
    return gpUndefinedValue;
}

VexObject* VexExtObject::CreateNewVexObject() {
    return VexCreateObject(8);
}

VexObject* VexExtObject::CreateNewVexObject(long tableSize) {
    return VexCreateObject(int(tableSize > 0 ? tableSize : 1));
}

VexNativeFunction* VexExtObject::CreateNewVexFunction(VexNativeFunctionPointer function) {
    return new VexNativeFunction(function);
}

VexValue* VexExtObject::GetVariable(VexValue* context, const JXStringC* name) {
    VexValue* value = VexHooks().GetVariable(context, name);
    if (value == nullptr || value->isUndefined()) {
        return nullptr;
    }
    return value;
}

VexValue* VexExtObject::SetVariable(VexValue* context, const JXStringC* name, VexValue* value) {
    return VexHooks().SetVariable(context, name, value);
}

// The object is published only after Initialize returns, so a lookup through the global table
// cannot find it before its functions are registered. Without a global table, Initialize does not
// run at all.
void VexRegisterExtension(VexExtObject* extension) {
    if (extension == nullptr || gpGlobalExtensionObject == nullptr) {
        return;
    }
    JXStringC name(extension->GetName());
    extension->Initialize();
    gpGlobalExtensionObject->Set(&name, extension);
}
