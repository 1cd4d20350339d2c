#pragma once

// The runtime's view of the parts built on top of the value layer: the
// interpreter's stacks and variable search, the animation pool's levels and
// roots, and the texts of classes that live in their own files (clip paths,
// arrays, dates, errors). Those parts install a VexRuntimeHooks of their own;
// until then the defaults answer "nothing": no stack values, no levels, no
// text.

class JXStringC;
class VexGCMarker;
class VexScriptFunctionBase;
class VexValue;

class VexRuntimeHooks {
public:
    virtual ~VexRuntimeHooks() = default;

    // Interpreter: the value `position` places below the top of the value
    // stack (0 = top), null past the bottom.
    virtual VexValue* StackAt(int position);
    // Top of the this stack and of the method-object stack; null when empty.
    virtual VexValue* TopOfThisStack();
    virtual VexValue* TopOfMethodObjectStack();
    // The script function whose body is running; null at top level.
    virtual VexScriptFunctionBase* CurrentFunction();
    // Variable read and write with scope search; null when not found.
    virtual VexValue* GetVariable(VexValue* context, const JXStringC* name);
    virtual VexValue* SetVariable(VexValue* context, const JXStringC* name, VexValue* value);

    // Movies: the movie at a level (null without an animation pool).
    virtual VexValue* AnimationAtLevel(int level);
    // Marks the animation pool's references for the collector.
    virtual void RegisterAnimationPoolReferences(VexGCMarker& marker);

    // Text of values whose classes hold it (instances' target paths,
    // dates, errors): false when this hook has none.
    virtual bool AppendValueText(const VexValue& value, JXStringC& out);
};

// The hooks in use; never null.
VexRuntimeHooks& VexHooks();
// Installs hooks (null restores the defaults). The caller keeps ownership.
void VexSetRuntimeHooks(VexRuntimeHooks* hooks);
