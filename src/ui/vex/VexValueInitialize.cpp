// The runtime's permanent values: created once at start, after the pools
// and the string pool, and dropped at shutdown.

#include <iterator>

#include "ui/vex/StringPool.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexKey.h"
#include "ui/vex/VexMathObj.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexStage.h"
#include "ui/vex/VexValueVector.h"

VexNone* gpUndefinedValue = nullptr;
VexExtern* gpExternValue = nullptr;
VexObject* gpGlobalMathObject = nullptr;
VexObject* gpGlobalKeyObject = nullptr;
VexObject* gpGlobalStageObject = nullptr;
VexGlobal* gpGlobalGlobalObject = nullptr;
VexGlobalExtensionObject* gpGlobalExtensionObject = nullptr;
VexString* gpGlobalStringObject = nullptr;
VexPrototype* gpObjectPrototype = nullptr;
VexPrototype* gpGlobalObjectPrototype = nullptr;
VexPrototype* gpGlobalMovieclipPrototype = nullptr;
VexNativeFunction* gpObjRegistrationFunc = nullptr;
VexNativeHash* gpObjRegistrationHash = nullptr;
VexNativeFunction* gpCBsetInterval = nullptr;
VexNativeFunction* gpCBclearInterval = nullptr;
VexNativeFunction* gpCBisNaN = nullptr;
VexNativeFunction* gpCBunescape = nullptr;
VexNativeFunction* gpCBescape = nullptr;
VexNativeFunction* gpCBboolean = nullptr;
VexNativeFunction* gpASSetPropFlags = nullptr;

const float gIdentityCXForm[8] = {1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
const float gIdentityMatrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

VexNativeFunctionPointer gVexGlobalFunctionHandlers[7] = {
    VexActionInterpreter::cbCallMethod_setInterval,
    VexActionInterpreter::cbCallMethod_clearInterval,
    VexActionInterpreter::cbCallMethod_isNaN,
    VexActionInterpreter::cbCallMethod_unescape,
    VexActionInterpreter::cbCallMethod_escape,
    VexActionInterpreter::cbCallMethod_boolean,
    VexActionInterpreter::cbCallMethod_ASSetPropFlags,
};

namespace {

void RunReleaseVector() {
    if (gpValuesToRelease != nullptr) {
        gpValuesToRelease->ReleaseValues();
    }
}

template <class T>
T* Permanent(T* value) {
    if (value != nullptr) {
        value->setGCRoot(1);
        value->AddRef();
    }
    return value;
}

VexNativeFunction* GlobalFunction(int index) {
    VexNativeFunctionPointer handler = gVexGlobalFunctionHandlers[index];
    return Permanent(new VexNativeFunction(handler != nullptr ? handler : _constructorObject));
}

// Drops the references a permanent value holds, then its own reference.
template <class T>
void DropPermanent(T*& value) {
    if (value == nullptr) {
        return;
    }
    T* held = value;
    value = nullptr;
    held->DestroyGCPointers();
    held->setGCRoot(0);
    held->Release();
}

// The built-in constructors in the order their prototypes are made.
constexpr StringCode kConstructorNames[] = {
    kStringObject,    kStringArray, kStringSound,    kStringColor, kStringDate,   kStringTextFormat,
    kStringMovieclip, kStringXML,   kStringLoadVars, kStringError, kStringString,
};

}  // namespace

void VexValueInitialize() {
    gpUndefinedValue = new VexNone();
    if (gpUndefinedValue != nullptr) {
        gpUndefinedValue->ClearReleaseAtEnd();
        gpUndefinedValue->setIsDefined(false);
        gpUndefinedValue->setRefCount(VexValue::kMaxRefCount);
    }
    // The rendering context belongs to the drawing code, which makes it.
    gpExternValue = new VexExtern();
    if (gpExternValue != nullptr) {
        gpExternValue->ClearReleaseAtEnd();
        gpExternValue->setGCRoot(1);
        gpExternValue->setRefCount(VexValue::kMaxRefCount);
    }
    // The release vector may hold the two values above; they must not be
    // popped later as strangers, so they leave it here.
    RunReleaseVector();

    gpGlobalMathObject = Permanent(new VexMathObj());
    gpGlobalKeyObject = Permanent(new VexKey());
    gpGlobalStageObject = Permanent(new VexStage());
    gpGlobalGlobalObject = Permanent(new VexGlobal());
    gpGlobalExtensionObject = Permanent(new VexGlobalExtensionObject());
    gpGlobalStringObject = Permanent(VexString::Create());

    gpObjRegistrationHash = nullptr;
    RunReleaseVector();

    VexNativeFunction* constructors[std::size(kConstructorNames)] = {};
    for (size_t i = 0; i < std::size(kConstructorNames); ++i) {
        constructors[i] = new VexNativeFunction(_constructorObject);
        if (constructors[i] == nullptr || gpGlobalGlobalObject == nullptr) {
            continue;
        }
        gpGlobalGlobalObject->Set(StringPool::GetString(kConstructorNames[i]), constructors[i]);
    }
    for (size_t i = 0; i < std::size(kConstructorNames); ++i) {
        if (constructors[i] == nullptr) {
            continue;
        }
        VexPrototype* prototype = new VexPrototype(8);
        if (prototype == nullptr) {
            continue;
        }
        if (i == 0) {
            gpObjectPrototype = prototype;
            gpGlobalObjectPrototype = prototype;
        } else {
            prototype->GetHash().Set__Proto__(gpObjectPrototype);
        }
        if (kConstructorNames[i] == kStringMovieclip) {
            gpGlobalMovieclipPrototype = prototype;
        }
        constructors[i]->GetHash().SetPrototype(prototype);
        constructors[i]->setGCRoot(1);
        prototype->setGCRoot(1);
    }

    gpObjRegistrationFunc = Permanent(new VexNativeFunction(_gObjRegistrationFunc));
    RunReleaseVector();

    gpCBsetInterval = GlobalFunction(0);
    gpCBclearInterval = GlobalFunction(1);
    gpCBisNaN = GlobalFunction(2);
    gpCBunescape = GlobalFunction(3);
    gpCBescape = GlobalFunction(4);
    gpCBboolean = GlobalFunction(5);
    gpASSetPropFlags = GlobalFunction(6);
    RunReleaseVector();
}

void VexValueShutdown(int) {
    if (gpObjRegistrationHash != nullptr) {
        VexNativeHash* table = gpObjRegistrationHash;
        gpObjRegistrationHash = nullptr;
        table->DestroyGCPointers();
        delete table;
    }
    DropPermanent(gpGlobalExtensionObject);
    DropPermanent(gpGlobalGlobalObject);
    DropPermanent(gpGlobalMathObject);
    DropPermanent(gpGlobalKeyObject);
    DropPermanent(gpGlobalStageObject);
    DropPermanent(gpGlobalStringObject);
    DropPermanent(gpCBsetInterval);
    DropPermanent(gpCBclearInterval);
    DropPermanent(gpCBisNaN);
    DropPermanent(gpCBunescape);
    DropPermanent(gpCBescape);
    DropPermanent(gpCBboolean);
    DropPermanent(gpASSetPropFlags);
    DropPermanent(gpObjRegistrationFunc);
    // The constructors and prototypes keep their roots until the collector's
    // final pass destroys every GC value.
    gpObjectPrototype = nullptr;
    gpGlobalObjectPrototype = nullptr;
    gpGlobalMovieclipPrototype = nullptr;
}

void VexValueShutdownRemaining() {
    if (gpUndefinedValue != nullptr) {
        VexNone* value = gpUndefinedValue;
        gpUndefinedValue = nullptr;
        delete value;
    }
    if (gpExternValue != nullptr) {
        VexExtern* value = gpExternValue;
        gpExternValue = nullptr;
        delete value;
    }
}
