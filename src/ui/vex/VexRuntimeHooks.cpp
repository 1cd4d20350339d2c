/*
 * Supplies the empty answers given until real hooks are installed, and holds the pointer through
 * which the value layer reaches the set in use.
 */
#include "ui/vex/VexRuntimeHooks.h"

namespace {
VexRuntimeHooks gDefaultHooks;
// It starts at the defaults and goes back to them when null is installed, so VexHooks can
// dereference it without a test.
VexRuntimeHooks* gHooks = &gDefaultHooks;
}  // namespace

VexValue* VexRuntimeHooks::StackAt(int) {
    return nullptr;
}

VexValue* VexRuntimeHooks::TopOfThisStack() {
    return nullptr;
}

VexValue* VexRuntimeHooks::TopOfMethodObjectStack() {
    return nullptr;
}

VexScriptFunctionBase* VexRuntimeHooks::CurrentFunction() {
    return nullptr;
}

VexValue* VexRuntimeHooks::GetVariable(VexValue*, const JXStringC*) {
    return nullptr;
}

VexValue* VexRuntimeHooks::SetVariable(VexValue*, const JXStringC*, VexValue*) {
    return nullptr;
}

VexValue* VexRuntimeHooks::AnimationAtLevel(int) {
    return nullptr;
}

void VexRuntimeHooks::RegisterAnimationPoolReferences(VexGCMarker&) {}

bool VexRuntimeHooks::AppendValueText(const VexValue&, JXStringC&) {
    return false;
}

VexRuntimeHooks& VexHooks() {
    return *gHooks;
}

void VexSetRuntimeHooks(VexRuntimeHooks* hooks) {
    gHooks = hooks != nullptr ? hooks : &gDefaultHooks;
}
