// Class Key. Its methods read the event word of the queue entry running
// (none outside one); listeners join the pool's key-listener set.

#include "ui/vex/VexKey.h"

#include <cstring>
#include <iterator>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexActionQueueC.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexLibrary.h"
#include "ui/vex/VexScalars.h"

namespace {

// The published button key-press codes to key codes (-1: none).
constexpr int BUTTONACTIONCODE_TO_KEYCODE[20] = {-1, 37, 39, 36, 35, 45, 46, -1, 8, -1,
                                                 -1, -1, -1, 13, 38, 40, 33, 34, 9, 27};

// Pairs a script-visible name with the key code that a lookup of that name returns.
struct KeyConstant {
    const char* name;
    int value;
};

// Searched from the front with strcmp by objectMemberLookup, so order affects only speed. The
// values share one numbering with the button table above: LEFT is 37, which is also what input
// type 1 maps to.
constexpr KeyConstant kConstants[] = {
    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40},
    {"END", 35},      {"ENTER", 13},    {"ESCAPED", 27}, {"HOME", 36},      {"INSERT", 45},
    {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},     {"SHIFT", 16},
    {"SPACE", 32},    {"TAB", 9},       {"UP", 38},
};

// The low two bits tag the word: 01 is a button event and 00 a pointer position. A zero word,
// meaning no event, therefore fails this test too.
bool CurrentIsButtonEvent() {
    return (gVexCurrentEvent & 3u) == 1u;
}

// Decodes afresh on every call, so a method that needs several fields keeps the result in a local.
VexDecodedInput Current() {
    return VexDecodeInput(gVexCurrentEvent);
}

// Compares the argument with the key code of the event being handled; no table of held keys is
// consulted. Pointer words, no event and a missing argument all give false before anything is
// decoded.
VexValue* Method_isDown(VexValue*, int argCount) {
    if (!CurrentIsButtonEvent() || argCount < 1) {
        return VexBoolean::Create(false);
    }
    const int code = VexKeyCodeOfInputType(Current().type);
    return VexBoolean::Create(VexNativeArgument(0, argCount)->toInteger() == code);
}

VexValue* Method_isToggled(VexValue*, int) {
    return VexBoolean::Create(false);
}

VexValue* Method_getCode(VexValue*, int) {
    return VexInteger::Create(VexKeyCodeOfInputType(Current().type));
}

// Differs from getCode in two ways: letters keep their case, and types below 20 are mapped only
// when the controller is not 0. Type 14 from controller 4 gives 38, while from controller 0 it
// stays 14.
VexValue* Method_getAscii(VexValue*, int) {
    const VexDecodedInput in = Current();
    int type = in.type;
    if (in.controller != 0 && type >= 0 && type < 20) {
        type = BUTTONACTIONCODE_TO_KEYCODE[type];
    }
    return VexInteger::Create(type);
}

// Script numbering starts at internal controller 4, which reads as 0; the pointer controllers 2
// and 3 come out as -2 and -1.
VexValue* Method_getController(VexValue*, int) {
    return VexInteger::Create(Current().controller - 4);
}

// Only a clip handle has a removal state, so the isCIH test must come before the cast; other
// values are never gone.
bool IsGone(VexValue* v) {
    if (!v->isCIH()) {
        return false;
    }
    return static_cast<VexCIH*>(v)->GetRemovalState() != VexCIH::kLive;
}

// Returns undefined whether or not the listener was added, so a script cannot tell a refusal from
// a success. Undefined values and clips that are no longer live are turned away before they reach
// the set.
VexValue* Method_addListener(VexValue*, int argCount) {
    if (argCount != 1 || gpPool == nullptr) {
        return gpUndefinedValue;
    }
    VexValue* listener = VexNativeArgument(0, argCount);
    if (!listener->getIsDefined() || IsGone(listener)) {
        return gpUndefinedValue;
    }
    // A full set refuses the listener (there is no free slot to probe for).
    VexValueSet& set = gpPool->mKeyListeners;
    set.AddFromSlot(listener, size_t(set.Count()) + 1);
    return gpUndefinedValue;
}

// Unlike addListener, this does not test for a removed clip, so a listener whose clip has gone can
// still be taken out. The && keeps undefined values away from the set.
VexValue* Method_removeListener(VexValue*, int argCount) {
    if (argCount != 1 || gpPool == nullptr) {
        return VexBoolean::Create(false);
    }
    VexValue* listener = VexNativeArgument(0, argCount);
    return VexBoolean::Create(listener->getIsDefined() && gpPool->mKeyListeners.Remove(listener));
}

// The event word says only which stick and controller moved; the axis values come from the pool's
// record for that stick. The axis members are set only for a stick event, so otherwise the
// returned object holds just the controller.
VexValue* Method_getAnalogStickInfo(VexValue*, int) {
    VexObject* info = VexCreateObject(8);
    if (info == nullptr) {
        return gpUndefinedValue;
    }
    const VexDecodedInput in = Current();
    const JXStringC controller("controller");
    // With no event the controller is set to -4 outright rather than taken from decoding a zero
    // word.
    info->GetHash().Set(&controller,
                        VexInteger::Create(gVexCurrentEvent != 0 ? in.controller - 4 : -4));
    if (gVexCurrentEvent != 0 && !in.pointer &&
        (in.type == kVexInputStickLeft || in.type == kVexInputStickRight) && gpPool != nullptr) {
        const VexStickRecord& stick = gpPool->Stick(in.type);
        const JXStringC xName("fXAxisValue");
        const JXStringC yName("fYAxisValue");
        info->GetHash().Set(&xName, VexFloat::Create(stick.x));
        info->GetHash().Set(&yName, VexFloat::Create(stick.y));
    }
    return info;
}

// Not const, because a slot makes its method value on first use and drops it at shutdown.
VexSharedMethod gMethods[] = {
    {"isDown", Method_isDown, nullptr},
    {"isToggled", Method_isToggled, nullptr},
    {"getCode", Method_getCode, nullptr},
    {"getController", Method_getController, nullptr},
    {"addListener", Method_addListener, nullptr},
    {"removeListener", Method_removeListener, nullptr},
    {"getAnalogStickInfo", Method_getAnalogStickInfo, nullptr},
    {"getAscii", Method_getAscii, nullptr},
};

}  // namespace

// The letter range lies above 20, so the two mappings cannot overlap: 'a' (97) becomes 65 and type
// 13 stays 13 through the table. Anything else passes unchanged, such as stick type 501, and
// unmapped entries below 20 give -1.
int VexKeyCodeOfInputType(int type) {
    if (type >= 'a' && type <= 'z') {
        return type - 'a' + 'A';
    }
    if (type >= 0 && type < 20) {
        return BUTTONACTIONCODE_TO_KEYCODE[type];
    }
    return type;
}

// Constants are tried before methods, so a constant would hide a method of the same name. The
// target is only checked for null; the result does not depend on it.
VexValue* VexKey::objectMemberLookup(VexValue* target, const JXStringC* name) {
    if (target == nullptr || name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    for (const KeyConstant& constant : kConstants) {
        if (std::strcmp(constant.name, name->c_str()) == 0) {
            return VexInteger::Create(constant.value);
        }
    }
    return VexSharedMethodNamed(gMethods, name);
}

void VexKey::CleanNativeFunctions() {
    VexDropSharedMethods(gMethods);
}
