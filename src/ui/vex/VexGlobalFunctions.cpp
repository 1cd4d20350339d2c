// The global functions scripts call by name (setInterval, clearInterval,
// isNaN, Boolean, escape, unescape, ASSetPropFlags) and the interpreter's
// variable loading by URL.

#include <cstring>
#include <vector>

#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexVariableLoading.h"

namespace {

VexValue* Arg(int i, int argCount) {
    return VexNativeArgument(i, argCount);
}

// Dereferences its argument, so it must not be handed null.
bool IsFunction(const VexValue* v) {
    return v->isScriptFunction() || v->isNativeFunction();
}

// A new string: argument 0's text passed through `recode` when it is a
// string, else empty.
VexValue* Recoded(int argCount, void (*recode)(JXStringC&)) {
    VexString* result = VexString::Create();
    // A failed allocation answers undefined instead of a null pointer, so the caller still gets a
    // value.
    if (result == nullptr) {
        return gpUndefinedValue;
    }
    if (argCount >= 1 && Arg(0, argCount)->isString()) {
        Arg(0, argCount)->toString(result->GetString());
        recode(result->GetString());
    }
    return result;
}

}  // namespace

VexValue* VexActionInterpreter::cbCallMethod_setInterval(VexValue*, int argCount) {
    VexAnimationPoolData* pool = gpPool;
    // Having no first argument, an undefined one or no pool yet is answered with 0, while later
    // failures are answered with the table capacity.
    if (argCount < 1 || Arg(0, argCount)->isUndefined() || pool == nullptr) {
        return VexInteger::Create(0);
    }
    const int capacity = int(VexGetInitParms().nIntervalTimerCount);
    VexValue* first = Arg(0, argCount);
    VexValue* function = nullptr;
    VexValue* thisObject = nullptr;
    int intervalAt = 1;
    if (IsFunction(first)) {
        // In this form the arguments are (function, interval, ...), and the timer is given a null
        // `this` object.
        function = first;
    } else {
        // (object, member name, interval, ...): the object's member is
        // called with the object as `this`.
        thisObject = first;
        JXStringC name;
        Arg(1, argCount)->toString(name);
        function = first->findChild(&name, first);
        // For (object, "tick", 100, 5) the interval is argument 2 and the parameters start at
        // argument 3.
        intervalAt = 2;
        if (function == nullptr || !function->getIsDefined()) {
            return VexInteger::Create(capacity);
        }
    }
    std::vector<VexValue*> parameters;
    for (int i = intervalAt + 1; i < argCount; ++i) {
        parameters.push_back(Arg(i, argCount));
    }
    const float interval = Arg(intervalAt, argCount)->toFloat();
    const int id = pool->AddIntervalTimer(function, interval, thisObject, parameters);
    // On failure the script gets the capacity, 64 by default, which clearInterval treats as an
    // index that names no timer.
    return VexInteger::Create(id < 0 ? capacity : id);
}

VexValue* VexActionInterpreter::cbCallMethod_clearInterval(VexValue*, int argCount) {
    if (argCount >= 1 && !Arg(0, argCount)->isUndefined() && gpPool != nullptr) {
        // An index outside the table names no timer and clears nothing.
        gpPool->ClearIntervalTimer(Arg(0, argCount)->toInteger());
    }
    return gpUndefinedValue;
}

VexValue* VexActionInterpreter::cbCallMethod_isNaN(VexValue*, int argCount) {
    // A call without arguments counts as not a number and answers true.
    return VexBoolean::Create(argCount < 1 || _isNaN(Arg(0, argCount)));
}

VexValue* VexActionInterpreter::cbCallMethod_boolean(VexValue*, int argCount) {
    if (argCount < 1) {
        return gpUndefinedValue;
    }
    VexValue* v = Arg(0, argCount);
    // Clips and defined objects are true by kind alone; this comes first so that they are never
    // put through the number conversion below.
    if (v->isCIH() || (v->getIsDefined() && v->getVtblIndex() == kVexKindObject)) {
        return VexBoolean::Create(true);
    }
    if (v->isUndefined()) {
        return VexBoolean::Create(false);
    }
    if (v->isBoolean()) {
        return VexBoolean::Create(v->toBool());
    }
    if (!v->isInteger() && !v->isFloat()) {
        // Other kinds, strings among them, are true only when they read as a number other than
        // zero.
        return VexBoolean::Create(!_isNaN(v) && v->toFloat() != 0.0f);
    }
    return VexBoolean::Create(v->toFloat() != 0.0f);
}

VexValue* VexActionInterpreter::cbCallMethod_ASSetPropFlags(VexValue*, int) {
    // Accepts the call and ignores its arguments, so scripts that use it carry on.
    return gpUndefinedValue;
}

VexValue* VexActionInterpreter::cbCallMethod_escape(VexValue*, int argCount) {
    return Recoded(argCount, _escape);
}

VexValue* VexActionInterpreter::cbCallMethod_unescape(VexValue*, int argCount) {
    return Recoded(argCount, _unEscape);
}

void VexActionInterpreter::loadVariables(VexValue* target, VexValue* context2,
                                         const JXStringC* url) {
    VexLoadVariables(target, context2, url);
}

bool VexActionInterpreter::isFSCommand(const char* url) {
    // The 10 is the length of the prefix including the colon. The comparison is case-sensitive,
    // and what follows the colon is not looked at.
    return url != nullptr && std::strncmp(url, "FSCommand:", 10) == 0;
}
