#include <gtest/gtest.h>

#include <string>

#include "support/vex/vex_script.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"

namespace {

// The target's prototype chain is target -> A -> B -> C, with B given a
// class by its own "__proto__" write, and B.who returning the `this` it
// sees; D is another object whose "__proto__" is B. A call through "super" (which is B here) puts
// the running `this` on the method stack, so who() sees the target rather than B. Each run looks
// "super" up when it starts; these cases call through it from a top-level action and from a
// function body, the method call sitting at the end of what runs.
class VexSuperCallTest : public testing::Test {
protected:
    support::VexTestRuntime runtime;
    support::VexScriptRunner run{runtime};

    void SetUp() override {
        run.RunAction(R"(
  Push "A", 0, "Object"
  NewObject
  SetVariable
  Push "B", 0, "Object"
  NewObject
  SetVariable
  Push "C", 0, "Object"
  NewObject
  SetVariable
  Push "B"
  GetVariable
  Push "__proto__", "C"
  GetVariable
  SetMember
  Push "A"
  GetVariable
  Push "__proto__", "B"
  GetVariable
  SetMember
  Push "this"
  GetVariable
  Push "__proto__", "A"
  GetVariable
  SetMember
  Push "D", 0, "Object"
  NewObject
  SetVariable
  Push "D"
  GetVariable
  Push "__proto__", "B"
  GetVariable
  SetMember
  Push "B"
  GetVariable
  Push "who"
  DefineFunction "" () whoEnd
  Push "this"
  GetVariable
  Return
whoEnd:
  SetMember
  End
)");
    }

    // Which of the holders the script's "result" is.
    std::string Result() {
        VexValue* result = run.Member("result");
        if (result == nullptr) {
            return "<none>";
        }
        if (result == run.target) {
            return "target";
        }
        for (const char* name : {"A", "B", "C", "D"}) {
            if (result == run.Member(name)) {
                return name;
            }
        }
        return result->isUndefined() ? "undefined" : "other";
    }
};

TEST_F(VexSuperCallTest, AMethodCalledThroughSuperSeesTheRunningThis) {
    // A receiver other than "super" for comparison: D (a B by its own
    // "__proto__") sees itself.
    run.RunAction(R"(
  Push "result", 0, "D"
  GetVariable
  Push "who"
  CallMethod
  SetVariable
  End
)");
    EXPECT_EQ(Result(), "D") << "D.who()";

    run.RunAction(R"(
  Push "result", 0, "super"
  GetVariable
  Push "who"
  CallMethod
  SetVariable
  End
)");
    EXPECT_EQ(Result(), "target") << "super.who() from a top-level action";

    // The same from a function body whose last instruction is the call;
    // the definition's stream holds no other method call.
    run.RunAction(R"(
  DefineFunction "viaSuper" () viaEnd
  Push 0, "super"
  GetVariable
  Push "who"
  CallMethod
  Return
viaEnd:
  End
)");
    run.RunAction(R"(
  Push "result", 0, "viaSuper"
  CallFunction
  SetVariable
  End
)");
    EXPECT_EQ(Result(), "target") << "super.who() from a function body";
}

}  // namespace
