#pragma once

// Shared pieces of the script library classes (Color, Math, Error, Stage,
// TextFormat, Date, LoadVars, XML, Sound): method tables looked up by exact
// name, and the shutdown that drops every class's method values.

#include <cstddef>
#include <cstring>

#include "ui/vex/JXStringC.h"
#include "ui/vex/VexFunction.h"

// The method of `table` whose name equals `name` exactly, made on first use;
// null for any other name.
template <size_t N>
VexNativeFunction* VexSharedMethodNamed(VexSharedMethod (&table)[N], const JXStringC* name) {
    if (name == nullptr || !name->IsValid()) {
        return nullptr;
    }
    for (VexSharedMethod& slot : table) {
        if (std::strcmp(slot.name, name->c_str()) == 0) {
            return slot.Get();
        }
    }
    return nullptr;
}

template <size_t N>
void VexDropSharedMethods(VexSharedMethod (&table)[N]) {
    for (VexSharedMethod& slot : table) {
        slot.Drop();
    }
}

class JXStringC;
class VexActionInterpreter;
class VexObject;
class VexValue;

// The object `new <className>(...)` makes for the library classes (Sound,
// Date, TextFormat, Color, MovieClip, XML, LoadVars, Error; names without
// regard to case), reading, not popping, the argCount arguments on top of
// the interpreter's stack. Null for any other name.
VexObject* VexCreateLibraryObject(VexActionInterpreter& vm, VexValue* context,
                                  const JXStringC* className, int argCount);

// Drops the method values of every library class (runtime shutdown).
void VexLibraryCleanNativeFunctions();
