#pragma once

// The runtime's permanent values, made by VexValueInitialize and dropped by
// VexValueShutdown.

#include "ui/vex/VexValue.h"

class VexGlobal;
class VexGlobalExtensionObject;
class VexNativeFunction;
class VexNativeHash;
class VexNone;
class VexExtern;
class VexObject;
class VexPrototype;
class VexString;

extern VexNone* gpUndefinedValue;
extern VexExtern* gpExternValue;
extern VexObject* gpGlobalMathObject;
extern VexObject* gpGlobalKeyObject;
extern VexObject* gpGlobalStageObject;
extern VexGlobal* gpGlobalGlobalObject;
extern VexGlobalExtensionObject* gpGlobalExtensionObject;
extern VexString* gpGlobalStringObject;
extern VexPrototype* gpObjectPrototype;
extern VexPrototype* gpGlobalObjectPrototype;
extern VexPrototype* gpGlobalMovieclipPrototype;
extern VexNativeFunction* gpObjRegistrationFunc;
extern VexNativeHash* gpObjRegistrationHash;

// The interpreter's global functions as values.
extern VexNativeFunction* gpCBsetInterval;
extern VexNativeFunction* gpCBclearInterval;
extern VexNativeFunction* gpCBisNaN;
extern VexNativeFunction* gpCBunescape;
extern VexNativeFunction* gpCBescape;
extern VexNativeFunction* gpCBboolean;
extern VexNativeFunction* gpASSetPropFlags;

// The identity colour transform (four multiply terms, four add terms) and
// matrix (a, b, c, d, tx, ty).
extern const float gIdentityCXForm[8];
extern const float gIdentityMatrix[6];

using VexNativeFunctionPointer = VexValue* (*)(VexValue* thisValue, int argCount);

// The handlers behind the seven interpreter functions, in the order
// setInterval, clearInterval, isNaN, unescape, escape, Boolean,
// ASSetPropFlags. The interpreter fills them before VexValueInitialize;
// an empty one answers undefined.
extern VexNativeFunctionPointer gVexGlobalFunctionHandlers[7];

// Start of the value layer, after the pools and the string pool exist.
void VexValueInitialize();
void VexValueShutdown(int unused);
void VexValueShutdownRemaining();
