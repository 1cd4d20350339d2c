/*
 * Implements the script object family on top of one embedded member table: the base passes marking
 * and teardown to the table, and derived kinds add names answered by hand before or instead of it.
 * Class data travels in two places, the interface array as a table member and its count in the
 * object's flag bits, and both are written together. Prototypes keep their constructor in a
 * counted field beside the table. Class registration fills a shared table, made on the first
 * successful call, from the operands on the value stack.
 */
#include "ui/vex/VexObject.h"

#include <cstring>

#include "ui/vex/VexArray.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexRuntimeHooks.h"
#include "ui/vex/VexScalars.h"

namespace {

const char kInterfacesName[] = "__INTERFACEs__";

VexNativeHash* TableOf(VexValue* value) {
    return value != nullptr ? value->GetNativeHashVirtual() : nullptr;
}

}  // namespace

void VexValueWithHash::RegisterReferences(VexGCMarker& marker) {
    mHash.RegisterReferences(marker);
}

void VexValueWithHash::DestroyGCPointers() {
    mHash.DestroyGCPointers();
}

VexObject::VexObject(VexVirtualFunctionTable_Indices kind, int tableSize)
    : VexValueWithHash(kind, tableSize) {
    // Clears bits 22 to 31: the method-call bit, the class bit and the eight-bit interface count.
    mFlags &= ~(0x3FFu << 22);
}

void VexObject::setHasClass(int hasClass) {
    mFlags = hasClass > 0 ? (mFlags | kHasClassBit) : (mFlags & ~kHasClassBit);
}

VexValue* VexObject::objectMemberLookup(VexValue*, const JXStringC* name) {
    // The first letter is tested to spare most names the full comparison, which is case-sensitive.
    if (name != nullptr && name->c_str()[0] == 'r' &&
        std::strcmp(name->c_str(), "registerClass") == 0) {
        return gpObjRegistrationFunc;
    }
    return nullptr;
}

void VexObject::SetImplementedObjects(VexValue* interfaces, int count) {
    JXStringC name(kInterfacesName);
    mHash.Set(&name, interfaces);
    // The count has eight bits, so 300 interfaces are recorded as 255 and a negative count as 0.
    const uint32_t clamped = count < 0 ? 0u : (count > 255 ? 255u : uint32_t(count));
    mFlags = (mFlags & ~(0xFFu << kInterfaceShift)) | (clamped << kInterfaceShift);
}

int VexObject::GetImplementedObjects(VexValue** interfaces) {
    const int count = int((mFlags >> kInterfaceShift) & 0xFF);
    if (interfaces != nullptr) {
        *interfaces = nullptr;
        // A count of zero answers without a table lookup, and the caller's pointer stays null.
        if (count != 0) {
            JXStringC name("__INTERFACES__");
            *interfaces = mHash.Lookup(&name);
        }
    }
    return count;
}

bool VexObject::DoesImplementObject(VexValue* iface) {
    // The prototype chain is tried first by identity, then the interface array, whose length is
    // checked again because the recorded count may exceed it.
    for (VexValue* p = mHash.Get__Proto__(); p != nullptr;) {
        if (p == iface) {
            return true;
        }
        VexNativeHash* table = TableOf(p);
        if (table == nullptr) {
            break;
        }
        p = table->Get__Proto__();
    }
    VexValue* interfaces = nullptr;
    const int count = GetImplementedObjects(&interfaces);
    if (count == 0 || interfaces == nullptr) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        if (!interfaces->isArray() || i >= static_cast<VexArray*>(interfaces)->GetLength()) {
            break;
        }
        VexValue* element = static_cast<VexArray*>(interfaces)->get(i);
        if (element == iface) {
            return true;
        }
    }
    return false;
}

VexValue* VexPrototype::objectMemberLookup(VexValue*, const JXStringC* name) {
    if (name != nullptr && std::strcmp(name->c_str(), "__constructor__") == 0) {
        return mConstructor;
    }
    return nullptr;
}

int VexPrototype::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    if (name == nullptr || std::strcmp(name->c_str(), "__constructor__") != 0) {
        return 0;
    }
    // The constructor lives outside the table, so RegisterReferences and DestroyGCPointers must
    // both handle it separately.
    VexAssignCounted(mConstructor, value);
    return 1;
}

void VexPrototype::RegisterReferences(VexGCMarker& marker) {
    mHash.RegisterReferences(marker);
    marker.Visit(mConstructor);
}

void VexPrototype::DestroyGCPointers() {
    VexDropCounted(mConstructor);
    mHash.DestroyGCPointers();
}

VexValue* VexGlobal::objectMemberLookup(VexValue*, const JXStringC* name) {
    if (gpGlobalExtensionObject != nullptr) {
        // An extension object hides a script member of the same name while its value is defined;
        // otherwise the table answers.
        VexValue* extension = gpGlobalExtensionObject->Lookup(name);
        if (extension != nullptr && extension->getIsDefined()) {
            return extension;
        }
    }
    return mHash.Lookup(name);
}

int VexGlobal::objectMemberSet(VexValue*, const JXStringC* name, VexValue* value) {
    // A registered extension object's name cannot be taken by a script.
    if (gpGlobalExtensionObject != nullptr && gpGlobalExtensionObject->Lookup(name) != nullptr) {
        return 1;
    }
    mHash.Set(name, value);
    return 1;
}

VexValue* _constructorObject(VexValue*, int) {
    return gpUndefinedValue;
}

VexValue* _gObjRegistrationFunc(VexValue*, int argCount) {
    // The first argument is on top of the stack, and any count but two makes the call return
    // false.
    VexValue* name = argCount == 2 ? VexHooks().StackAt(0) : nullptr;
    if (name == nullptr || !name->isString()) {
        return VexBoolean::Create(false);
    }
    if (gpObjRegistrationHash == nullptr) {
        gpObjRegistrationHash = new VexNativeHash(8);
        // The table's operator new is noexcept, so running out of memory gives null here.
        if (gpObjRegistrationHash == nullptr) {
            return VexBoolean::Create(false);
        }
    }
    JXStringC key;
    name->toString(key);
    VexValue* constructor = VexHooks().StackAt(1);
    if (constructor == nullptr || constructor->getVtblIndex() == kVexKindNone) {
        gpObjRegistrationHash->Unset(&key);
    } else {
        gpObjRegistrationHash->Set(&key, constructor);
    }
    return VexBoolean::Create(true);
}

VexObject* VexCreateObject(int tableSize) {
    return new VexObject(kVexKindObject, tableSize);
}
