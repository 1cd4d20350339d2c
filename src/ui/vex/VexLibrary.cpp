/*
 * Builds the script library objects that a construction by class name asks for, and drops the
 * library classes' method values at shutdown. VexCreateLibraryObject matches the name and passes
 * the work to a Make helper when the arguments need converting. The helpers read arguments from
 * the interpreter's stack by index, with 0 as the first, and leave them there, so the caller has
 * to remove them. Absent arguments become null or a default before a constructor sees them.
 */
#include "ui/vex/VexLibrary.h"

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexClipMethods.h"
#include "ui/vex/VexDate.h"
#include "ui/vex/VexError.h"
#include "ui/vex/VexKey.h"
#include "ui/vex/VexLoadVars.h"
#include "ui/vex/VexMathObj.h"
#include "ui/vex/VexScriptColour.h"
#include "ui/vex/VexSound.h"
#include "ui/vex/VexTextFormat.h"
#include "ui/vex/VexXml.h"

// Each class owns its method table, so one that gains a table needs its own call here; nothing
// finds the tables automatically.
void VexLibraryCleanNativeFunctions() {
    VexScriptColour::CleanNativeFunctions();
    VexMathObj::CleanNativeFunctions();
    VexKey::CleanNativeFunctions();
    VexClipMethodsCleanNativeFunctions();
    VexError::CleanNativeFunctions();
    VexDate::CleanNativeFunctions();
    VexLoadVars::CleanNativeFunctions();
    VexSound::CleanNativeFunctions();
    VexXmlNode::CleanNativeFunctions();
}

namespace {

// Argument i of a construction, null when not given.
VexValue* ConstructorArgument(VexActionInterpreter& vm, int i, int argCount) {
    return i < argCount ? vm.stackAt(i) : nullptr;
}

// Tests for a null pointer only: an argument given as undefined is still converted with toInteger.
int32_t IntegerOr(VexValue* value, int32_t absent) {
    return value != nullptr ? value->toInteger() : absent;
}

// Absent integer fields are passed as -1, which for the unsigned third argument becomes
// 0xFFFFFFFF; size is a float and has its own marker, kNoSize. Arguments 6 and 7 are not read, so
// later positions must keep their indices.
VexObject* MakeTextFormat(VexActionInterpreter& vm, int argCount) {
    auto at = [&](int i) { return ConstructorArgument(vm, i, argCount); };
    VexValue* size = at(1);
    const TextFormat format(at(0), size != nullptr ? size->toFloat() : TextFormat::kNoSize,
                            uint32_t(IntegerOr(at(2), -1)), IntegerOr(at(3), -1),
                            IntegerOr(at(4), -1), IntegerOr(at(5), -1), at(8), IntegerOr(at(9), -1),
                            IntegerOr(at(10), -1), IntegerOr(at(11), -1));
    return new VexTextFormat(format);
}

VexObject* MakeColour(VexActionInterpreter& vm, VexValue* context, int argCount) {
    // Without an argument the colour has no target.
    VexValue* target = ConstructorArgument(vm, 0, argCount);
    // A defined string is taken as a path and resolved from the context; any other value is used
    // directly as the target.
    if (target != nullptr && target->getVtblIndex() == kVexKindString && target->getIsDefined()) {
        JXStringC path;
        target->toString(path);
        target = vm.getObject(context, nullptr, &path);
    }
    return new VexScriptColour(target);
}

VexObject* MakeDate(VexActionInterpreter& vm, int argCount) {
    VexDate* date = new VexDate();
    if (date != nullptr) {
        // The array starts as nulls and the count is capped at its size, so with nine arguments
        // only the first seven are read, and with two the other five stay null.
        VexValue* fields[7] = {};
        const int count = argCount < 7 ? argCount : 7;
        for (int i = 0; i < count; ++i) {
            fields[i] = vm.stackAt(i);
        }
        date->SetLocalFields(fields, count);
    }
    return date;
}

VexObject* MakeError(VexActionInterpreter& vm, int argCount) {
    JXStringC message("Error");
    // Only a single argument replaces the default text; with none, or with two or more, the
    // message stays "Error".
    if (argCount == 1) {
        vm.stackAt(0)->toString(message);
    }
    return new VexError(message);
}

}  // namespace

// A null result means the name is not one of these classes, so the caller can try elsewhere. Sound
// keeps the context only if it is a clip, which makes the cast valid. XML takes its argument only
// when exactly one is given.
VexObject* VexCreateLibraryObject(VexActionInterpreter& vm, VexValue* context,
                                  const JXStringC* className, int argCount) {
    if (className == nullptr || !className->IsValid()) {
        return nullptr;
    }
    if (className->EqualNoCase("Sound")) {
        return new VexSound(context != nullptr && context->isCIH() ? static_cast<VexCIH*>(context)
                                                                   : nullptr);
    }
    if (className->EqualNoCase("Date")) {
        return MakeDate(vm, argCount);
    }
    if (className->EqualNoCase("TextFormat")) {
        return MakeTextFormat(vm, argCount);
    }
    if (className->EqualNoCase("Color")) {
        return MakeColour(vm, context, argCount);
    }
    if (className->EqualNoCase("MovieClip")) {
        // A movie clip made this way is a plain object distinguished by its kind value, not a
        // VexCIH.
        return new VexObject(kVexKindMovieClip, 8);
    }
    if (className->EqualNoCase("XML")) {
        return new VexXml(argCount == 1 ? vm.stackAt(0) : nullptr);
    }
    if (className->EqualNoCase("LoadVars")) {
        return new VexLoadVars();
    }
    if (className->EqualNoCase("Error")) {
        return MakeError(vm, argCount);
    }
    return nullptr;
}
