/*
 * Checks how script functions set up and tear down a call, and how native objects offer functions
 * to scripts. A call is bracketed by SetupBeforeExecution and CleanupAfterExecution, which share
 * one state record and work on static data: the register block with its current frame, and the
 * frame stack holding the locals. Because that data is shared by all functions, each test pairs
 * the two steps and looks at what the cleanup leaves behind. The last test needs no registers and
 * runs on a plain test runtime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/engine/engine_machine.h"
#include "support/vex/vex_runtime_fixture.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexExtObject.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

namespace {

// The register block comes from the engine heap, so these tests run on a
// machine with the memory system started.
void RunWithRegisters(uint32_t registerBlockSize,
                      const std::function<void(support::VexTestRuntime&)>& body) {
    // The runtime is built and destroyed inside the callback, so its register block is returned
    // while the engine heap still exists. The exit code is checked as well, since a failure of the
    // machine would not show in the body's own expectations.
    const int code = support::RunWithEngineHeap([&] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = registerBlockSize;
        support::VexTestRuntime runtime(options);
        body(runtime);
    });
    EXPECT_EQ(code, 0);
}

VexAction_DefineFunction2 RegisterRecord(uint16_t flags) {
    VexAction_DefineFunction2 record;
    record.name = "f";
    record.flags = flags;
    record.registerCount = 4;
    return record;
}

// Preloaded values fill the registers from 1 upwards in the order of their flags, with no gaps for
// flags that are not set. The frame count covers register 0 too: two values give 3 and one gives
// 2, whatever register count the record asks for.
TEST(VexScriptFunction, RegistersArePreloadedByFlagsFromRegisterOne) {
    RunWithRegisters(256, [](support::VexTestRuntime& runtime) {
        VexCIH* clip = support::MakeClipChain(2)[1];
        // The function finds its "this" through the hook's stack, so the clip has to be there
        // before the first setup. The stack is emptied again at the end.
        runtime.hooks.thisStack.push_back(clip);

        const VexAction_DefineFunction2 thisAndGlobal = RegisterRecord(0x001 | 0x100);
        auto* function = new VexScriptFunction2(nullptr, &thisAndGlobal, clip);
        function->AddRef();
        _VexScriptFunctionState state;
        function->SetupBeforeExecution(&state, clip);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(1), clip);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(2), gpGlobalGlobalObject);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterFrameCount(), 3);
        function->CleanupAfterExecution(&state);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(1), gpUndefinedValue)
            << "the frame's registers are released";

        // The arguments flag takes up register 1 even though the value reads as undefined here, so
        // the frame count is 2 and not 1.
        const VexAction_DefineFunction2 argumentsOnly = RegisterRecord(0x004);
        auto* second = new VexScriptFunction2(nullptr, &argumentsOnly, clip);
        second->AddRef();
        second->SetupBeforeExecution(&state, clip);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(1), gpUndefinedValue);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterFrameCount(), 2);
        second->CleanupAfterExecution(&state);

        const VexAction_DefineFunction2 parentAndRoot = RegisterRecord(0x040 | 0x080);
        auto* third = new VexScriptFunction2(nullptr, &parentAndRoot, clip);
        third->AddRef();
        third->SetupBeforeExecution(&state, clip);
        // In a chain of two clips the parent is also the root, so both registers hold the same
        // object.
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(1), clip->GetParent());
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(2), clip->GetParent());
        third->CleanupAfterExecution(&state);
        // After three calls the base is back at 0, which shows that each cleanup undid the frame
        // its setup had pushed.
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterFrameBase(), 0);
        runtime.hooks.thisStack.clear();
    });
}

// The block holds 256 registers, so 255 is the last valid index. Writes beyond it must not take a
// reference, since no later release would give it back.
TEST(VexScriptFunction, RegisterIndicesPastTheBlockAreIgnored) {
    RunWithRegisters(256, [](support::VexTestRuntime&) {
        VexValue* value = VexInteger::Create(5);
        value->AddRef();
        VexScriptFunctionBase::SetRegisterValue(300, value);
        EXPECT_EQ(value->getRefCount(), 1) << "the write was dropped";
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(300), gpUndefinedValue);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(-1), gpUndefinedValue);
        VexScriptFunctionBase::SetRegisterValue(255, value);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(255), value);
        // Writing register 255 made the current frame 256 registers long, so the next frame starts
        // at 256. Its register 0 already lies outside the block.
        void* saved = VexScriptFunctionBase::PushStaticData();
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterFrameBase(), 256);
        EXPECT_EQ(VexScriptFunctionBase::GetRegisterValue(0), gpUndefinedValue)
            << "a frame past the block reads undefined";
        VexScriptFunctionBase::PopStaticData(saved);
        // The first pop returns to the outer frame, the second ends that frame too and drops the
        // reference held by register 255. The count returns to the one reference the test holds.
        VexScriptFunctionBase::PopStaticData(nullptr);
        EXPECT_EQ(value->getRefCount(), 1) << "popping the frame released register 255";
    });
}

// The frame stack costs nothing until a local is written. Its final capacity is remembered by the
// function, so the next call starts at that size and need not grow again.
TEST(VexScriptFunction, FrameStacksAreMadeOnDemandAndRememberTheirSize) {
    RunWithRegisters(64, [](support::VexTestRuntime&) {
        VexCIH* clip = support::MakeClipChain(1)[0];
        const JXStringC names[2] = {JXStringC("a"), JXStringC("b")};
        VexAction_DefineFunction record;
        record.name = "g";
        record.numParams = 2;
        record.paramNames = names;
        auto* function = new VexScriptFunction1(nullptr, &record, clip);
        function->AddRef();
        EXPECT_EQ(function->getVtblIndex(), kVexKindScriptFunction1);
        EXPECT_FALSE(function->getReleaseAtEnd()) << "script functions start unqueued";
        ASSERT_NE(function->GetHash().GetPrototype(), nullptr);
        EXPECT_EQ(function->GetHash().GetPrototype()->GetNativeHashVirtual()->Get__Proto__(),
                  gpObjectPrototype);

        _VexScriptFunctionState state;
        function->SetupBeforeExecution(&state, clip);
        EXPECT_EQ(VexScriptFunctionBase::spFrameStack, nullptr);
        function->CleanupAfterExecution(&state);
        EXPECT_EQ(function->GetFrameStackSizeHint(), 0) << "no local, no frame stack";

        function->SetupBeforeExecution(&state, clip);
        function->SetArgument(VexInteger::Create(1), 0);
        ASSERT_NE(VexScriptFunctionBase::spFrameStack, nullptr);
        VexNativeHash& locals = VexScriptFunctionBase::spFrameStack->GetHash();
        EXPECT_EQ(locals.GetCapacity(), 4);
        // Locals are added until the table has grown from 4 to 16 slots. The assertion after the
        // loop guards the numbers below against a different growth pattern.
        for (int i = 0; locals.GetCapacity() < 16; ++i) {
            JXStringC name(("local" + std::to_string(i)).c_str());
            locals.Set(&name, VexInteger::Create(i));
        }
        ASSERT_EQ(locals.GetCapacity(), 16);
        function->CleanupAfterExecution(&state);
        EXPECT_EQ(function->GetFrameStackSizeHint(), 16);

        function->SetupBeforeExecution(&state, clip);
        // The index selects the parameter name, so argument 1 is stored under "b" in the new frame
        // stack.
        function->SetArgument(VexInteger::Create(2), 1);
        EXPECT_EQ(VexScriptFunctionBase::spFrameStack->GetHash().GetCapacity(), 16);
        JXStringC b("b");
        EXPECT_EQ(VexScriptFunctionBase::spFrameStack->GetHash().Lookup(&b)->toInteger(), 2);

        // A function defined inside the call captures its locals.
        auto* nested = new VexScriptFunction1(function, &record, clip);
        EXPECT_EQ(nested->GetEnclosingFrameStack(), VexScriptFunctionBase::spFrameStack);
        function->CleanupAfterExecution(&state);
        EXPECT_EQ(nested->GetEnclosingFrameStack()->getRefCount(), 1);
        // A duplicate bound to another clip shares the captured locals and the prototype with its
        // source; neither is copied.
        VexScriptFunctionBase* bound = nested->Duplicate(support::MakeClipChain(1)[0]);
        EXPECT_EQ(bound->GetEnclosingFrameStack(), nested->GetEnclosingFrameStack());
        EXPECT_EQ(bound->GetHash().GetPrototype(), nested->GetHash().GetPrototype());
        EXPECT_EQ(VexScriptFunctionBase::spFrameStack, nullptr);
    });
}

VexValue* Answer(VexValue*, int) {
    return VexInteger::Create(1);
}

VexValue* OtherAnswer(VexValue*, int) {
    return VexInteger::Create(2);
}

// The smallest usable native object: it adds no members in Initialize, so the test decides what is
// registered.
class Commands : public VexExtObject {
public:
    Commands() : VexExtObject(8) {}
    const char* GetName() override { return "Flow"; }
    void Initialize() override {}
};

// Host code may replace a function by setting it again, but a script's write to that name is
// reported as handled and has no effect. Names that are not taken accept script values normally.
TEST(VexExtObject, FunctionsParametersAndScriptWrites) {
    support::VexTestRuntime runtime;
    auto* commands = new Commands();
    commands->incGCRoot();
    JXStringC go("go");
    VexNativeFunction* first = VexExtObject::CreateNewVexFunction(Answer);
    VexNativeFunction* second = VexExtObject::CreateNewVexFunction(OtherAnswer);
    commands->SetFunction("go", first);
    commands->SetFunction("go", second);
    EXPECT_EQ(commands->objectMemberLookup(nullptr, &go), second);

    EXPECT_EQ(commands->objectMemberSet(nullptr, &go, VexInteger::Create(9)), 1);
    EXPECT_EQ(commands->objectMemberLookup(nullptr, &go), second) << "scripts cannot replace it";
    JXStringC fresh("fresh");
    VexValue* value = VexInteger::Create(3);
    commands->objectMemberSet(nullptr, &fresh, value);
    EXPECT_EQ(commands->objectMemberLookup(nullptr, &fresh), value);

    VexValue* text = VexString::Create("t");
    runtime.hooks.SetCallArguments({text, gpUndefinedValue});
    EXPECT_EQ(VexExtObject::GetParam(0), text);
    // A native function cannot tell an argument passed as undefined from one left out: both come
    // back as null, so one check covers the two cases.
    EXPECT_EQ(VexExtObject::GetParam(1), nullptr) << "undefined reads as null";
    EXPECT_EQ(VexExtObject::GetParam(2), nullptr) << "missing reads as null";
    EXPECT_EQ(VexExtObject::GetUndefinedValue(), gpUndefinedValue);
    EXPECT_EQ(VexExtObject::CreateNewVexObject(16)->GetNativeHashVirtual()->GetCapacity(), 16);

    JXStringC firstText, secondText;
    first->toString(firstText);
    second->toString(secondText);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What follows the prefix has to differ between the two functions.
    EXPECT_EQ(std::string(firstText.c_str()).rfind("[native function 0x", 0), 0u);
    EXPECT_NE(std::string(firstText.c_str()), std::string(secondText.c_str()));
}

}  // namespace
