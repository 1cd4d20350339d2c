#pragma once

// Scripts for tests of the UI runtime's interpreter: text assembled with
// the stream assembler, decoded, and run on the interpreter against a
// generic object standing in for the target clip.

#include <string>
#include <vector>

#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexActionInterpreter.h"
#include "vexasm.h"

class VexObject;
class VexResolvedStream;

namespace support {

// One assembled and decoded stream; unresolved when it goes.
class VexScript {
public:
    explicit VexScript(const std::string& text, int version = 6);
    ~VexScript();
    VexScript(const VexScript&) = delete;
    VexScript& operator=(const VexScript&) = delete;

    bool ok = false;
    std::string error;
    vexasm::Assembly assembly;
    VexResolvedStream* stream = nullptr;
    int itemCounter = 0;

    const unsigned char* Begin() const;
    int Length() const;
};

// The interpreter's hooks over the test hooks, and a target object; every
// value a run hands back is kept until the runner goes.
class VexScriptRunner {
public:
    explicit VexScriptRunner(VexTestRuntime& runtime);
    ~VexScriptRunner();

    // Runs `text` as a block that leaves one result (what Return leaves, or
    // undefined) and returns that result. Null when the text fails to
    // assemble or decode (the test then fails with the reason).
    VexValue* Run(const std::string& text, int version = 6);
    // Runs `text` as a top-level action (nothing stays on the stack).
    void RunAction(const std::string& text);
    // The target's member `name`, or null.
    VexValue* Member(const char* name);
    // Text of a value.
    static std::string TextOf(VexValue* value);

    VexTestRuntime& runtime;
    VexInterpreterHooks hooks;
    VexObject* target = nullptr;

private:
    std::vector<VexScript*> mScripts;
    std::vector<VexValue*> mHeld;
};

}  // namespace support
