#include "support/vex/vex_script.h"

#include <gtest/gtest.h>

#include "ui/vex/VexByteCode.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"

namespace support {

VexScript::VexScript(const std::string& text, int version) {
    VexSetSwfVersion(version);
    if (!vexasm::Assemble(text, assembly, &error, version)) {
        return;
    }
    stream = VexResolveStream(
        {assembly.image.data(), uint32_t(assembly.image.size())}, assembly.streamOffset,
        {assembly.constants.data(), uint32_t(assembly.constants.size())}, &itemCounter, &error);
    ok = stream != nullptr;
}

VexScript::~VexScript() {
    int counter = 0;
    VexUnresolveStream(stream, &counter);
}

const unsigned char* VexScript::Begin() const {
    return assembly.image.data() + assembly.streamOffset;
}

int VexScript::Length() const {
    return int(assembly.image.size() - assembly.streamOffset);
}

VexScriptRunner::VexScriptRunner(VexTestRuntime& rt) : runtime(rt), hooks(&rt.hooks) {
    VexSetRuntimeHooks(&hooks);
    target = VexCreateObject(8);
    target->incGCRoot();
    target->AddRef();
}

VexScriptRunner::~VexScriptRunner() {
    for (VexValue* value : mHeld) {
        value->Release();
    }
    target->decGCRoot();
    target->Release();
    for (VexScript* script : mScripts) {
        delete script;
    }
    VexSetRuntimeHooks(&runtime.hooks);
    VexSetSwfVersion(0);
}

VexValue* VexScriptRunner::Run(const std::string& text, int version) {
    auto* script = new VexScript(text, version);
    mScripts.push_back(script);
    EXPECT_TRUE(script->ok) << script->error;
    if (!script->ok) {
        return nullptr;
    }
    VexActionInterpreter& vm = gVexActionInterpreter;
    const int before = vm.stackCount();
    const auto saved = vm.PrepareForExecution();
    vm.runStream(script->Begin(), target, script->Length(), nullptr);
    VexValue* result = nullptr;
    if (vm.stackCount() > before) {
        result = vm.stackAt(0);
        result->AddRef();
        mHeld.push_back(result);
    }
    vm.Values().PopTo(before);
    vm.CleanupAfterExecution(saved);
    EXPECT_EQ(vm.stackCount(), before) << "the entry leaves the stack as it found it";
    return result != nullptr ? result : static_cast<VexValue*>(gpUndefinedValue);
}

void VexScriptRunner::RunAction(const std::string& text) {
    auto* script = new VexScript(text);
    mScripts.push_back(script);
    ASSERT_TRUE(script->ok) << script->error;
    VexActionInterpreter& vm = gVexActionInterpreter;
    const int before = vm.stackCount();
    const auto saved = vm.PrepareForExecution();
    vm.runStream(script->Begin(), target, -1, nullptr);
    vm.CleanupAfterExecution(saved);
    EXPECT_EQ(vm.stackCount(), before);
}

VexValue* VexScriptRunner::Member(const char* name) {
    JXStringC key(name);
    return target->GetHash().Lookup(&key);
}

std::string VexScriptRunner::TextOf(VexValue* value) {
    if (value == nullptr) {
        return "<null>";
    }
    JXStringC text;
    value->toString(text);
    return text.c_str();
}

}  // namespace support
