#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/engine/engine_machine.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexFunction.h"
#include "ui/vex/VexGC.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"

namespace {

// "int:3", "float:2.5", "bool:true", "str:text", "undefined", or the kind.
std::string Describe(VexValue* value) {
    if (value == nullptr) {
        return "<none>";
    }
    if (value->isUndefined()) {
        return "undefined";
    }
    char buffer[64];
    if (value->isInteger()) {
        return "int:" + std::to_string(value->toInteger());
    }
    if (value->isFloat()) {
        std::snprintf(buffer, sizeof buffer, "float:%g", double(value->toFloat()));
        return buffer;
    }
    if (value->isBoolean()) {
        return value->toBool() ? "bool:true" : "bool:false";
    }
    if (value->getVtblIndex() == kVexKindString) {
        return "str:" + support::VexScriptRunner::TextOf(value);
    }
    return "kind:" + std::to_string(int(value->getVtblIndex()));
}

class VexInterpreterTest : public testing::Test {
protected:
    support::VexTestRuntime runtime;
    support::VexScriptRunner run{runtime};

    VexObject* AddObject(VexObject* holder, const char* name) {
        VexObject* object = VexCreateObject(8);
        JXStringC key(name);
        holder->GetHash().Set(&key, object);
        return object;
    }
    static void SetMember(VexObject* holder, const char* name, VexValue* value) {
        JXStringC key(name);
        holder->GetHash().Set(&key, value);
    }
};

struct OperatorCase {
    const char* script;
    int version;
    const char* expected;
};

TEST_F(VexInterpreterTest, OperatorsFollowTheScriptRules) {
    const std::vector<OperatorCase> cases = {
        {"Push 2147483647, 1\nAdd", 6, "int:-2147483648"},
        {"Push 1, 1.5\nAdd", 6, "float:2.5"},
        {"Push 1, 0\nDivide", 6, "undefined"},
        {"Push 6, 3\nDivide", 6, "float:2"},
        {"Push 7, 0\nModulo", 6, "undefined"},
        {"Push 0.1, 0.2\nAdd\nPush 0.3\nEquals", 6, "bool:true"},
        {"Push 1, 1.0005\nEquals", 6, "bool:true"},
        {"Push 1, 1.002\nEquals", 6, "bool:false"},
        {"Push 1, \"1.0004\"\nEquals2", 6, "bool:true"},
        {"Push 1, \"1\"\nEquals2", 6, "bool:true"},
        {"Push \"a\", \"A\"\nEquals2", 6, "bool:false"},
        {"Push \"a\", \"A\"\nStrictEquals", 6, "bool:true"},
        {"Push undefined, 1\nAdd", 7, "undefined"},
        {"Push undefined, \"x\"\nAdd2", 7, "str:undefinedx"},
        {"Push undefined, 2\nAdd2", 6, "int:2"},
        {"Push \"b\", \"a\"\nAdd2", 6, "str:ba"},
        {"Push 1, 33\nBitLShift", 6, "int:0"},
        {"Push 1, 31\nBitLShift", 6, "int:-2147483648"},
        {"Push -8, 40\nBitRShift", 6, "int:-1"},
        {"Push \"abc\", 0, 2\nSubString", 6, "str:ab"},
        {"Push \"abc\", 1, 2\nSubString", 6, "str:ab"},
        {"Push \"abc\", 2, -1\nSubString", 6, "str:bc"},
        // The most negative index starts at the first character.
        {"Push \"abc\", -2147483648, 2\nSubString", 6, "str:ab"},
        // The empty slots leave both operands for the next opcode: 5 - 7.
        {"Push 5, 7\nBitURShift\nSubtract", 6, "int:-2"},
        {"Push 5, 7\nStringLessThan\nSubtract", 6, "int:-2"},
        {"Push 0\nRandom", 6, "int:0"},
        {"Push \"3\"\nToNumber", 6, "int:3"},
        {"Push \"2.5\"\nToNumber", 6, "float:2.5"},
        {"Push \"zz\"\nToNumber", 6, "undefined"},
        {"Push \"b\", \"a\"\nLessThan2", 6, "bool:false"},
        {"Push 2, \"x\"\nLessThan2", 6, "undefined"},
        {"Push \"a\", \"b\"\nLessThan2", 6, "bool:true"},
        // Two strings compare by their bytes, the first pushed on the left.
        {"Push \"b\", \"a\"\nGreater", 6, "bool:true"},
        {"Push \"a\", \"b\"\nGreater", 6, "bool:false"},
        {"Push \"a\", \"a\"\nGreater", 6, "bool:false"},
        {"Push \"10\", \"9\"\nGreater", 6, "bool:false"},
        {"Push 10, 9\nGreater", 6, "bool:true"},
        {"Push 2147483647\nIncrement", 6, "int:-2147483648"},
        {"Push 65\nAsciiToChar", 6, "str:A"},
        {"Push \"h\xc3\xa9\"\nStringLength", 6, "int:3"},
    };
    for (const OperatorCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Describe(run.Run(std::string(c.script) + "\nReturn\nEnd", c.version)),
                  c.expected);
    }
}

TEST_F(VexInterpreterTest, StackAndVariableOpcodes) {
    EXPECT_EQ(run.Run("PushNULL\nReturn\nEnd"), gpUndefinedValue);
    EXPECT_EQ(run.Run("PushUndefined\nReturn\nEnd"), gpUndefinedValue);
    EXPECT_EQ(Describe(run.Run("PushNULL\nTypeOf\nReturn\nEnd")), "str:undefined");
    EXPECT_EQ(Describe(run.Run("Push 1\nStackSwap\nReturn\nEnd")), "int:1")
        << "a swap with one value does nothing";

    run.RunAction("Push \"x\"\nPushStringSetVar \"s\"\nEnd");
    EXPECT_EQ(Describe(run.Member("x")), "str:s");
    EXPECT_EQ(Describe(run.Run("Push \"missing\"\nDelete2\nReturn\nEnd")), "int:1");
    EXPECT_EQ(Describe(run.Run("Push \"x\"\nDelete2\nReturn\nEnd")), "int:1");
    EXPECT_EQ(run.Member("x"), nullptr) << "deleted";

    // Constant-pool indices beyond the pool push undefined.
    EXPECT_EQ(run.Run("DefineDictionary \"a\", \"b\", \"c\"\nPushStringDictByte 200\nReturn\nEnd"),
              gpUndefinedValue);
    EXPECT_EQ(Describe(run.Run("DefineDictionary \"a\", \"b\"\nPush pool:1\nReturn\nEnd")),
              "str:b");
}

TEST_F(VexInterpreterTest, EnumerateListsMembersAlongTheChainButNotTheLinks) {
    VexObject* object = AddObject(run.target, "obj");
    SetMember(object, "a", VexInteger::Create(1));
    SetMember(object, "b", VexInteger::Create(2));
    VexObject* parent = VexCreateObject(8);
    SetMember(parent, "c", VexInteger::Create(3));
    object->GetHash().Set__Proto__(parent);
    object->GetHash().SetPrototype(VexCreateObject(8));
    const char* script = R"(
  Push "out", ""
  SetVariable
  Push "obj"
  Enumerate
loop:
  PushDuplicate
  TypeOf
  Push "undefined"
  StringEquals
  BranchIfTrue done
  PushStringGetVar "out"
  StackSwap
  Add2
  Push "out"
  StackSwap
  SetVariable
  BranchAlways loop
done:
  Pop
  PushStringGetVar "out"
  Return
  End
)";
    std::string names = support::VexScriptRunner::TextOf(run.Run(script));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, "abc");
}

TEST_F(VexInterpreterTest, TryCatchFinallyCatchesAndRunsTheFinallyBlock) {
    const char* script = R"(
  Try 3 err catchL finL endL
  Push "boom"
  Throw
  Push "notReached", 1
  SetVariable
catchL:
  Push "caught"
  PushStringGetVar "err"
  SetVariable
finL:
  Push "fin", 1
  SetVariable
endL:
  Push "after", 1
  SetVariable
  End
)";
    run.RunAction(script);
    EXPECT_EQ(Describe(run.Member("caught")), "str:boom");
    EXPECT_EQ(Describe(run.Member("fin")), "int:1");
    EXPECT_EQ(Describe(run.Member("after")), "int:1") << "nothing is pending after the Try";
    EXPECT_EQ(run.Member("notReached"), nullptr);
    EXPECT_EQ(gVexActionInterpreter.PendingException(), nullptr);

    // Without a catch block the finally runs and the value stays thrown.
    run.RunAction(
        "Try 2 e c f x\nPush 1\nThrow\nc:\nf:\nPush \"fin2\", 1\nSetVariable\nx:\n"
        "Push \"after2\", 1\nSetVariable\nEnd");
    EXPECT_EQ(Describe(run.Member("fin2")), "int:1");
    EXPECT_EQ(run.Member("after2"), nullptr);
    EXPECT_EQ(gVexActionInterpreter.PendingException(), nullptr) << "dropped at the entry";
}

// A comparison feeding a conditional branch pops exactly the two operands
// and the outcome, whichever way the branch goes, and the with object still
// goes when its block ends at the branch.
TEST_F(VexInterpreterTest, ComparisonsFeedingBranchesKeepTheStackBelow) {
    VexObject* object = AddObject(run.target, "obj");
    SetMember(object, "m", VexString::Create("inner"));
    SetMember(run.target, "m", VexString::Create("outer"));
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"Push 9, 1, 2\nLessThan2\nBranchIfTrue t\nPush 0\nReturn\nt:\nReturn", "int:9"},
        {"Push 9, 2, 1\nLessThan2\nBranchIfTrue t\nPush 0\nReturn\nt:\nReturn", "int:0"},
        {"Push 9, 2, 1\nLessThan2\nBranchIfFalse f\nPush 0\nReturn\nf:\nReturn", "int:9"},
        {"Push 9, 1, 2\nLessThan2\nBranchIfFalse f\nPush 0\nReturn\nf:\nReturn", "int:0"},
        {"Push 9, -5, -4\nLessThan2\nBranchIfTrue t\nPush 0\nReturn\nt:\nReturn", "int:9"},
        {"Push 9, 3, 3\nLessThan2\nBranchIfFalse f\nPush 0\nReturn\nf:\nReturn", "int:9"},
        // Not both integers: the general rules, then the branch.
        {"Push 9, 1, 1.5\nLessThan2\nBranchIfTrue t\nPush 0\nReturn\nt:\nReturn", "int:9"},
        {"Push 9, 2, \"x\"\nLessThan2\nBranchIfFalse f\nPush 0\nReturn\nf:\nReturn", "int:9"},
        // The comparison's outcome stays when no branch follows.
        {"Push 1, 2\nLessThan2\nPush 7\nPop", "bool:true"},
        // The with block ends at the branch: the name after it is the target's.
        {"Push \"obj\"\nGetVariable\nWith wEnd\nPush 1, 2\nLessThan2\nwEnd:\n"
         "BranchIfTrue t\nPush 0\nReturn\nt:\nPushStringGetVar \"m\"",
         "str:outer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(run.Run(std::string(c.script) + "\nReturn\nEnd")), c.expected)
            << c.script;
    }
}

// A name pushed right before the read that takes it: the read finds what
// it would with the name on the stack, the values pushed with the name stay
// below, and a with block ending at the read still goes first.
TEST_F(VexInterpreterTest, NamesReadRightAfterTheirPush) {
    VexObject* object = AddObject(run.target, "obj");
    SetMember(object, "m", VexString::Create("inner"));
    SetMember(run.target, "m", VexString::Create("outer"));
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"Push \"obj\"\nGetVariable\nPush \"m\"\nGetMember", "str:inner"},
        {"Push 5, \"m\"\nGetVariable\nAdd2", "str:5outer"},
        {"Push \"obj.m\"\nGetVariable", "str:inner"},
        {"Push \"nothing\"\nGetVariable", "undefined"},
        {"PushUndefined\nPush \"m\"\nGetMember", "undefined"},
        {"Push \"m\"\nGetMember", "undefined"},
        {"Push 0, \"Array\"\nNewObject\nPush \"length\"\nGetMember", "int:0"},
        {"Push \"obj\"\nGetVariable\nWith wEnd\nPush \"m\"\nGetVariable\nwEnd:", "str:inner"},
        {"Push \"obj\"\nGetVariable\nWith wEnd\nPush \"m\"\nwEnd:\nGetVariable", "str:outer"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Describe(run.Run(std::string(c.script) + "\nReturn\nEnd")), c.expected)
            << c.script;
    }
}

TEST_F(VexInterpreterTest, NameSitesFollowTheirTablesAcrossCalls) {
    // The same instructions run again and again (a function body) while the
    // tables they read and write change between the calls.
    run.RunAction(R"(
  DefineFunction "readX" () readEnd
  Push "o"
  GetVariable
  Push "x"
  GetMember
  Return
readEnd:
  DefineFunction "writeX" (v) writeEnd
  Push "o"
  GetVariable
  Push "x"
  PushStringGetVar "v"
  SetMember
  Push 0
  Return
writeEnd:
  DefineFunction "local" (o) localEnd
  PushStringGetVar "o"
  Return
localEnd:
  DefineFunction "special" () specialEnd
  PushStringGetVar "registerClass"
  TypeOf
  Return
specialEnd:
  End
)");
    VexObject* o = AddObject(run.target, "o");
    SetMember(o, "x", VexInteger::Create(1));
    auto read = [&] { return Describe(run.Run("Push 0, \"readX\"\nCallFunction\nReturn\nEnd")); };
    auto write = [&](int v) {
        run.Run("Push " + std::to_string(v) + ", 1, \"writeX\"\nCallFunction\nReturn\nEnd");
    };
    EXPECT_EQ(read(), "int:1");
    write(2);
    EXPECT_EQ(read(), "int:2");
    // Many members make the table grow: x moves to another slot.
    for (int i = 0; i < 40; ++i) {
        SetMember(o, ("m" + std::to_string(i)).c_str(), VexInteger::Create(i));
    }
    EXPECT_EQ(read(), "int:2");
    write(3);
    EXPECT_EQ(read(), "int:3");
    // Removed, then written through the site: a new member, not the old slot.
    SetMember(o, "x", nullptr);
    EXPECT_EQ(read(), "undefined");
    write(4);
    EXPECT_EQ(read(), "int:4");
    // Another spelling of the same member.
    SetMember(o, "X", VexInteger::Create(5));
    EXPECT_EQ(read(), "int:5");
    // Another object under the same name, its x elsewhere in its table.
    o->AddRef();
    VexObject* other = AddObject(run.target, "o");
    SetMember(other, "y", VexInteger::Create(0));
    SetMember(other, "x", VexInteger::Create(6));
    EXPECT_EQ(read(), "int:6");
    JXStringC x("x");
    EXPECT_EQ(o->GetHash().Lookup(&x)->toInteger(), 5) << "the old object keeps its own x";
    o->Release();
    // A parameter named as the target's member hides it; outside the call
    // the member answers again.
    EXPECT_EQ(Describe(run.Run("Push 9, 1, \"local\"\nCallFunction\nReturn\nEnd")), "int:9");
    EXPECT_EQ(Describe(run.Run("Push \"o\"\nGetVariable\nPush \"x\"\nGetMember\nReturn\nEnd")),
              "int:6");
    // A name the object answers itself stays its own answer.
    SetMember(run.target, "registerClass", VexInteger::Create(1));
    EXPECT_EQ(Describe(run.Run("Push 0, \"special\"\nCallFunction\nReturn\nEnd")), "str:function");
    // Writing a clip-event name still sets the table's event flags.
    run.Run("Push \"o\"\nGetVariable\nPush \"onLoad\", 1\nSetMember\nPush 0\nReturn\nEnd");
    EXPECT_NE(other->GetHash().GetEventFlags() & VexEventFlagForMember("onLoad"), 0u);
}

TEST_F(VexInterpreterTest, WithAndSetTargetScopeNames) {
    VexObject* object = AddObject(run.target, "obj");
    SetMember(object, "m", VexString::Create("inner"));
    SetMember(run.target, "m", VexString::Create("outer"));
    SetMember(run.target, "n", VexString::Create("target"));
    // The with object goes at the block end.
    EXPECT_EQ(Describe(run.Run("Push \"obj\"\nGetVariable\nWith wEnd\nPushStringGetVar \"m\"\n"
                               "PushStringGetVar \"n\"\nAdd2\nwEnd:\nPushStringGetVar \"m\"\n"
                               "Add2\nReturn\nEnd")),
              "str:innertargetouter");
    // One set by SetTarget stays.
    EXPECT_EQ(Describe(run.Run("SetTarget \"obj\"\nPushStringGetVar \"m\"\nPushStringGetVar "
                               "\"m\"\nAdd2\nReturn\nEnd")),
              "str:innerinner");
    // With of undefined skips its block.
    EXPECT_EQ(Describe(run.Run("Push 1, undefined\nWith wEnd\nPush 2\nAdd\nwEnd:\nReturn\nEnd")),
              "int:1");
}

TEST_F(VexInterpreterTest, FunctionResultsAndArguments) {
    const char* definitions = R"(
  DefineFunction "noReturn" () a
  Push 5
a:
  DefineFunction "returnsTop" () b
  Push 1, 2, 3
  Return
b:
  DefineFunction "second" (x, y) c
  PushStringGetVar "y"
  Return
c:
  DefineFunction "first" (x, y) d
  PushStringGetVar "x"
  Return
d:
  DefineFunction "thrower" () e
  Push "up"
  Throw
e:
  End
)";
    run.RunAction(definitions);
    EXPECT_EQ(run.Run("Push 0, \"noReturn\"\nCallFunction\nReturn\nEnd"), gpUndefinedValue);
    EXPECT_EQ(Describe(run.Run("Push 0, \"returnsTop\"\nCallFunction\nReturn\nEnd")), "int:3");
    EXPECT_EQ(Describe(run.Run("Push 9, 1, \"second\"\nCallFunction\nTypeOf\nReturn\nEnd")),
              "str:undefined")
        << "a missing argument is undefined";
    EXPECT_EQ(Describe(run.Run("Push 30, 20, 10, 3, \"first\"\nCallFunction\nReturn\nEnd")),
              "int:10")
        << "extra arguments are dropped";
    // A throw without a handler leaves no result of its call.
    EXPECT_EQ(Describe(run.Run("Push \"below\"\nPush 0, \"thrower\"\nCallFunction\nReturn\nEnd")),
              "str:below");
    EXPECT_EQ(gVexActionInterpreter.PendingException(), nullptr);
    // A negative argument count pops nothing.
    EXPECT_EQ(Describe(run.Run("Push \"keep\", -4, \"noReturn\"\nCallFunction\nPop\nReturn\nEnd")),
              "str:keep");
}

// Every call starts with locals of its own: nothing one call defined or
// was given is seen by a later one, whether its locals were numbers and
// strings or objects, and a collection between calls changes nothing. A
// function defined inside a call keeps that call's locals.
TEST_F(VexInterpreterTest, EachCallStartsWithLocalsOfItsOwn) {
    run.RunAction(R"(
  DefineFunction "leaves" (a) leavesEnd
  Push "t", 7
  DefineLocal
  Push "s", "text"
  DefineLocal
  PushStringGetVar "t"
  Return
leavesEnd:
  DefineFunction "leavesObject" (a) objectEnd
  Push "t", 0, "Object"
  NewObject
  DefineLocal
  Push 8
  Return
objectEnd:
  DefineFunction "reads" (b) readsEnd
  PushStringGetVar "t"
  TypeOf
  PushStringGetVar "s"
  TypeOf
  Add2
  PushStringGetVar "a"
  TypeOf
  Add2
  PushStringGetVar "b"
  TypeOf
  Add2
  Return
readsEnd:
  DefineFunction "outer" (x) outerEnd
  DefineFunction "" () innerEnd
  PushStringGetVar "x"
  Return
innerEnd:
  Return
outerEnd:
  End
)");
    const std::string fresh = "str:undefinedundefinedundefinedundefined";
    const std::pair<const char*, const char*> leavers[] = {{"leaves", "int:7"},
                                                           {"leavesObject", "int:8"}};
    for (const auto& [leaver, result] : leavers) {
        SCOPED_TRACE(leaver);
        for (int round = 0; round < 3; ++round) {
            const std::string call = std::string("Push 1, 1, \"") + leaver + "\"\nCallFunction\n";
            EXPECT_EQ(Describe(run.Run(call + "Return\nEnd")), result);
            EXPECT_EQ(Describe(run.Run("Push 0, \"reads\"\nCallFunction\nReturn\nEnd")), fresh);
            run.Run(call + "Pop\nPush 1\nReturn\nEnd");
            VexGC::CleanUnreachable();
            EXPECT_EQ(Describe(run.Run("Push 0, \"reads\"\nCallFunction\nReturn\nEnd")), fresh);
        }
    }
    EXPECT_EQ(Describe(run.Run(R"(
  Push "f", 42, 1, "outer"
  CallFunction
  SetVariable
  Push 5, 1, "leaves"
  CallFunction
  Pop
  Push 6, 1, "reads"
  CallFunction
  Pop
  Push 0, "f"
  CallFunction
  Return
  End
)")),
              "int:42");
}

TEST_F(VexInterpreterTest, ConstructionCallsAndClasses) {
    const char* definitions = R"(
  DefineFunction "Foo" () fooEnd
  Push "this"
  GetVariable
  Push "made", 1
  SetMember
  Push 42
  Return
fooEnd:
  DefineFunction "sum" (a, b) sumEnd
  Push "this"
  GetVariable
  Push "total"
  PushStringGetVar "a"
  PushStringGetVar "b"
  Add2
  SetMember
sumEnd:
  End
)";
    run.RunAction(definitions);
    auto* array = run.Run("Push 3, 1, \"Array\"\nNewObject\nReturn\nEnd");
    ASSERT_TRUE(array->isArray());
    EXPECT_EQ(static_cast<VexArray*>(array)->GetLength(), 3);
    for (const char* argument : {"3.5", "\"3\""}) {
        VexValue* one = run.Run(std::string("Push ") + argument +
                                ", 1, \"Array\"\nNewObject\n"
                                "Return\nEnd");
        ASSERT_TRUE(one->isArray());
        EXPECT_EQ(static_cast<VexArray*>(one)->GetLength(), 1) << argument;
    }
    VexValue* pair = run.Run("Push 2, 1, 2, \"Array\"\nNewObject\nReturn\nEnd");
    EXPECT_EQ(support::VexScriptRunner::TextOf(pair), "1,2");
    VexValue* huge = run.Run("Push 5000000, 1, \"Array\"\nNewObject\nReturn\nEnd");
    EXPECT_EQ(static_cast<VexArray*>(huge)->GetLength(), 0) << "no room asked for 5 million";

    VexValue* foo = run.Run("Push 0, \"Foo\"\nNewObject\nReturn\nEnd");
    ASSERT_TRUE(foo->isObject()) << Describe(foo);
    JXStringC made("made");
    EXPECT_EQ(Describe(foo->GetNativeHashVirtual()->Lookup(&made)), "int:1");
    VexValue* fooFunction = run.Member("Foo");
    ASSERT_NE(fooFunction, nullptr);
    EXPECT_EQ(foo->GetNativeHashVirtual()->Get__Proto__(),
              fooFunction->GetNativeHashVirtual()->GetPrototype());

    VexObject* o = AddObject(run.target, "o");
    JXStringC total("total");
    run.RunAction(
        "Push 2, 1\nPush \"o\"\nGetVariable\nPush 3, \"sum\"\nGetVariable\n"
        "Push \"call\"\nCallMethodPop\nEnd");
    EXPECT_EQ(Describe(o->GetHash().Lookup(&total)), "int:3") << "call: this is o";
    o->GetHash().Unset(&total);
    run.RunAction(
        "Push 20, 10, 2\nInitArray\nPush \"o\"\nGetVariable\nPush 2, \"sum\"\n"
        "GetVariable\nPush \"apply\"\nCallMethodPop\nEnd");
    EXPECT_EQ(Describe(o->GetHash().Lookup(&total)), "int:30") << "apply: this is o";

    // ImplementsOp with a constructor that is not a function.
    EXPECT_EQ(Describe(run.Run("Push \"marker\", \"iface\", 1, 99\nImplementsOp\nReturn\nEnd")),
              "str:marker");
    // Methods of built-in values through CallMethod.
    EXPECT_EQ(Describe(run.Run("Push \"l\", 1, \"hello\", \"indexOf\"\nCallMethod\nReturn\nEnd")),
              "int:2");
    // pop hands over the array's reference: the element survives the array.
    EXPECT_EQ(Describe(run.Run("Push \"x\", \"y\", 2\nInitArray\nPush 0\nStackSwap\nPush "
                               "\"pop\"\nCallMethod\nReturn\nEnd")),
              "str:x");
}

TEST_F(VexInterpreterTest, HostileScriptsEndTheirEntryCleanly) {
    // Pushes without end fill the stack; the entry stops.
    run.RunAction("loop:\nPush 1\nBranchAlways loop\nEnd");
    EXPECT_NE(runtime.printLog.find("value stack full"), std::string::npos) << runtime.printLog;
    EXPECT_EQ(gVexActionInterpreter.stackCount(), 0);
    // Unbounded recursion stops at the call-depth limit.
    runtime.printLog.clear();
    run.RunAction(
        "DefineFunction \"r\" () rEnd\nPush 0, \"r\"\nCallFunction\nReturn\nrEnd:\n"
        "Push 0, \"r\"\nCallFunction\nPop\nEnd");
    // The this stack (32 entries by default) or the call depth ends it, whichever
    // comes first.
    EXPECT_NE(runtime.printLog.find("ui script stopped"), std::string::npos);
    EXPECT_EQ(gVexActionInterpreter.CallDepth(), 0);
    // The next entry runs normally.
    EXPECT_EQ(Describe(run.Run("Push 1, 2\nAdd\nReturn\nEnd")), "int:3");
}

// Argument counts come from the script and may be as large as an int goes:
// the handler pops what the stack holds and leaves nothing of the call behind.
TEST_F(VexInterpreterTest, ArgumentCountsAtTheLargestIntPopWhatTheStackHolds) {
    run.RunAction("DefineFunction \"f\" () fEnd\nfEnd:\nEnd");
    struct CountCase {
        const char* name;
        const char* script;
    };
    const std::vector<CountCase> cases = {
        {"a method of undefined",
         "Push \"marker\", 2147483647, undefined, \"m\"\nCallMethod\nPop\nReturn\nEnd"},
        {"interfaces of a value",
         "Push \"marker\", \"iface\", 2147483647, 99\nImplementsOp\nReturn\nEnd"},
        {"apply with an array of three",
         "Push 1, 2, 3, 3\nInitArray\nPush \"below\", 2147483647, \"self\", \"f\"\n"
         "GetVariable\nPush \"apply\"\nCallMethod\nPop\nReturn\nEnd"},
    };
    for (const CountCase& c : cases) {
        EXPECT_EQ(Describe(run.Run(c.script)), "undefined") << c.name;
        EXPECT_EQ(gVexActionInterpreter.stackCount(), 0) << c.name;
    }
}

TEST_F(VexInterpreterTest, ExtendsLinksPrototypesForInstanceOf) {
    run.RunAction(R"(
  DefineFunction "A" () aEnd
aEnd:
  DefineFunction "B" () bEnd
bEnd:
  DefineFunction "C" () cEnd
cEnd:
  Push "B"
  GetVariable
  Push "A"
  GetVariable
  Extends
  Push "inst", 0, "B"
  NewObject
  SetVariable
  End
)");
    const char* check =
        "Push \"inst\"\nGetVariable\nPush \"%s\"\nGetVariable\nInstanceOf\nReturn\nEnd";
    char script[128];
    for (const auto& [name, expected] :
         {std::pair{"A", "bool:true"}, std::pair{"B", "bool:true"}, std::pair{"C", "bool:false"}}) {
        std::snprintf(script, sizeof script, check, name);
        EXPECT_EQ(Describe(run.Run(script)), expected) << name;
    }
    EXPECT_EQ(Describe(run.Run("Push \"inst\"\nGetVariable\nTypeOf\nReturn\nEnd")), "str:object");
}

TEST_F(VexInterpreterTest, SetTargetWithParentStepsMovesUpOneLevelPerLeadingPair) {
    std::vector<VexCIH*> clips = support::MakeClipChain(3);
    std::vector<VexNativeHash*> tables;
    const char* names[] = {"root", "middle", "leaf"};
    for (size_t i = 0; i < clips.size(); ++i) {
        tables.push_back(new VexNativeHash(8));
        clips[i]->SetInstanceTable(tables.back());
        JXStringC m("m");
        tables.back()->Set(&m, VexString::Create(names[i]));
    }
    VexActionInterpreter& vm = gVexActionInterpreter;
    for (const auto& [path, expected] :
         {std::pair{"..", "middle"}, std::pair{"../..", "middle"}, std::pair{"....", "root"}}) {
        support::VexScript script(std::string("SetTarget \"") + path +
                                  "\"\nPushStringGetVar \"m\"\nReturn\nEnd");
        ASSERT_TRUE(script.ok) << script.error;
        const auto saved = vm.PrepareForExecution();
        vm.runStream(script.Begin(), clips[2], script.Length(), nullptr);
        EXPECT_EQ(support::VexScriptRunner::TextOf(vm.stackAt(0)), expected) << path;
        vm.Values().PopTo(0);
        vm.CleanupAfterExecution(saved);
    }
    for (size_t i = 0; i < clips.size(); ++i) {
        clips[i]->SetInstanceTable(nullptr);
        delete tables[i];
        clips[i]->decGCRoot();
    }
}

TEST(VexInterpreterRegisters, RegistersOutsideTheBlockReadUndefined) {
    const int code = support::RunWithEngineHeap([] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = 128;
        support::VexTestRuntime runtime(options);
        support::VexScriptRunner run(runtime);
        EXPECT_EQ(run.Run("Push 7\nStoreRegister 255\nPop\nPush r:255\nReturn\nEnd"),
                  gpUndefinedValue);
        EXPECT_EQ(run.Run("Push 7\nStoreRegister 3\nPop\nPush r:3\nReturn\nEnd")->toInteger(), 7);
        // The register-aware function takes its parameter in register 1.
        VexValue* result = run.Run(R"(
  DefineFunction2 "twice" 0 (1:n) end
  Push r:1, r:1
  Add
  Return
end:
  Push 21, 1, "twice"
  CallFunction
  Return
  End
)");
        EXPECT_EQ(result->toInteger(), 42);
    });
    EXPECT_EQ(code, 0);
}

TEST(VexInterpreterRegisters, StepsLeaveOtherHoldersTheirNumbers) {
    const int code = support::RunWithEngineHeap([] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = 128;
        support::VexTestRuntime runtime(options);
        support::VexScriptRunner run(runtime);
        // r:1 holds a computed 5 that has outlived a release of the frame's
        // temporaries (the branch with an empty stack), so the register is
        // its only holder.
        const std::string computedFive =
            "PushByte 5\nPushByte 0\nAdd2\nStoreRegister 1\nPop\nBranchAlways settled\n"
            "settled:\n";
        const std::string stepOne = "Push r:1\nIncrement\nStoreRegister 1\n";
        struct Case {
            std::string script;
            const char* expected;
        };
        const Case cases[] = {
            {computedFive + stepOne + "Pop\n" + stepOne, "int:7"},
            {computedFive + "Push \"v\", r:1\nSetVariable\n" + stepOne +
                 "Pop\nPushStringGetVar \"v\"",
             "int:5"},
            {computedFive + "Push r:1\nStoreRegister 2\nPop\n" + stepOne + "Pop\nPush r:2",
             "int:5"},
            {computedFive + "Push r:1\nIncrement\nStoreRegister 2\nPop\nPush r:1", "int:5"},
            {"PushDWord -2147483648\nStoreRegister 1\nPop\nPush r:1\nDecrement\nStoreRegister 1",
             "int:2147483647"},
            {"Push 1.5\nStoreRegister 1\nPop\n" + stepOne, "float:2.5"},
            // A literal push keeps its number however often its value is
            // stepped (the loop counts in a variable).
            {"Push \"k\", 0\nSetVariable\nloop:\nPushByte 5\nStoreRegister 1\nPop\n" + stepOne +
                 "Pop\nPush \"k\"\nPushStringGetVar \"k\"\nIncrement\nSetVariable\n"
                 "PushStringGetVar \"k\"\nPushByte 3\nLessThan2\nBranchIfTrue loop\nPush r:1",
             "int:6"},
            {"PushFloat 0.5\nStoreRegister 1\nPop\nPush r:1\nIncrement\nStoreRegister 1\nPop\n"
             "PushFloat 0.5",
             "float:0.5"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(Describe(run.Run(c.script + "\nReturn\nEnd")), c.expected) << c.script;
        }
    });
    EXPECT_EQ(code, 0);
}

// "o.x++" as a statement: a member's number stepped where it is only
// when nothing else holds it, in loops so the write site has learned its
// slot.
TEST(VexInterpreterMembers, StepsLeaveOtherHoldersTheirNumbers) {
    const int code = support::RunWithEngineHeap([] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = 128;
        support::VexTestRuntime runtime(options);
        support::VexScriptRunner run(runtime);
        const std::string newObject = "Push \"o\", 0, \"Object\"\nNewObject\nSetVariable\n";
        // A computed 5 that outlives the release of the frame's temporaries
        // (the write empties the stack), so the member is its only holder.
        const std::string computedFive = newObject +
                                         "Push \"o\"\nGetVariable\nPush \"x\"\nPushByte 5\n"
                                         "PushByte 0\nAdd2\nSetMember\n";
        const auto step = [](const char* op) {
            return std::string(
                       "Push \"o\"\nGetVariable\nPush \"x\", \"o\"\nGetVariable\n"
                       "Push \"x\"\nGetMember\n") +
                   op + "\nSetMember\n";
        };
        const auto threeTimes = [](const std::string& body) {
            return "PushByte 0\nStoreRegister 3\nPop\nagain:\n" + body +
                   "Push r:3\nIncrement\nStoreRegister 3\nPushByte 3\nLessThan2\n"
                   "BranchIfTrue again\n";
        };
        const std::string readX = "Push \"o\"\nGetVariable\nPush \"x\"\nGetMember\n";
        const std::string up = threeTimes(step("Increment"));
        struct Case {
            std::string script;
            const char* expected;
        };
        const Case cases[] = {
            {computedFive + up + readX, "int:8"},
            // Another holder takes the number before each step: the last
            // pass leaves it the 7 the member had.
            {computedFive +
                 threeTimes("Push \"v\", \"o\"\nGetVariable\nPush \"x\"\nGetMember\nSetVariable\n" +
                            step("Increment")) +
                 "PushStringGetVar \"v\"",
             "int:7"},
            {computedFive +
                 threeTimes("Push \"o\"\nGetVariable\nPush \"y\", \"o\"\nGetVariable\n"
                            "Push \"x\"\nGetMember\nSetMember\n" +
                            step("Increment")) +
                 "Push \"o\"\nGetVariable\nPush \"y\"\nGetMember\n",
             "int:7"},
            {computedFive + threeTimes(readX + "StoreRegister 1\nPop\n" + step("Increment")) +
                 "Push r:1",
             "int:7"},
            {computedFive + threeTimes(readX + "StoreRegister 1\nPop\n" + step("Increment")) +
                 readX,
             "int:8"},
            // A value below keeps the temporaries queued: every step makes
            // a new number.
            {"PushByte 9\n" + computedFive + up + readX + "Add2", "int:17"},
            // A literal keeps its number however often its value is stepped.
            {newObject +
                 threeTimes("Push \"o\"\nGetVariable\nPush \"x\"\nPushByte 0\nSetMember\n" +
                            step("Increment")) +
                 readX,
             "int:1"},
            {newObject + "Push \"o\"\nGetVariable\nPush \"x\"\nPushDWord -2147483647\nSetMember\n" +
                 threeTimes(step("Decrement")) + readX,
             "int:2147483646"},
            {newObject + "Push \"o\"\nGetVariable\nPush \"x\", 1.5\nSetMember\n" + up + readX,
             "float:4.5"},
        };
        for (const Case& c : cases) {
            EXPECT_EQ(Describe(run.Run(c.script + "\nReturn\nEnd")), c.expected) << c.script;
        }
    });
    EXPECT_EQ(code, 0);
}

}  // namespace

// CallMethod of an array's own methods: results, argument counts taken
// from the script, and the stacks and reference counts left as they were,
// with and without a class on the array.
TEST_F(VexInterpreterTest, ArrayMethodCallsLeaveStacksAndCountsAsTheyWere) {
    for (const bool withClass : {false, true}) {
        run.RunAction("Push \"a\", 0, \"Array\"\nNewObject\nSetVariable\nEnd");
        VexValue* array = run.Member("a");
        ASSERT_NE(array, nullptr);
        ASSERT_TRUE(array->isArray());
        static_cast<VexObject*>(array)->setHasClass(withClass ? 1 : 0);
        const int count = array->getRefCount();
        const std::string call = "\"a\"\nGetVariable\nPush ";
        struct Step {
            const char* name;
            std::string script;
            const char* expected;
        };
        const std::vector<Step> steps = {
            {"push of two answers the length", "Push 6, 5, 2, " + call + "\"push\"\nCallMethod",
             "int:2"},
            {"a count past the stack pushes what it holds",
             "Push 2147483647, " + call + "\"push\"\nCallMethod", "int:2"},
            {"a negative count pushes nothing", "Push -3, " + call + "\"push\"\nCallMethod",
             "int:2"},
            {"shift hands over the first", "Push 0, " + call + "\"shift\"\nCallMethod", "int:5"},
            {"pop hands over the last", "Push 0, " + call + "\"pop\"\nCallMethod", "int:6"},
            {"pop of an empty array", "Push 0, " + call + "\"pop\"\nCallMethod", "undefined"},
            {"a count that is not an integer", "Push 9, 1.0, " + call + "\"push\"\nCallMethod",
             "int:1"},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(step.name) + (withClass ? ", with a class" : ""));
            EXPECT_EQ(Describe(run.Run(step.script + "\nReturn\nEnd")), step.expected);
            EXPECT_EQ(gVexActionInterpreter.stackCount(), 0);
            EXPECT_EQ(gVexActionInterpreter.TopOfMethodObjectStack(), nullptr);
            EXPECT_EQ(array->getRefCount(), count);
        }
        run.RunAction("Push \"a\"\nPush undefined\nSetVariable\nEnd");
    }
}
