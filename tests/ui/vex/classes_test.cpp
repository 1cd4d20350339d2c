#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vex/vex_script.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"

namespace {

using support::VexScriptRunner;

class VexClassesTest : public testing::Test {
protected:
    support::VexTestRuntime runtime;
    VexScriptRunner run{runtime};
    std::vector<VexValue*> held;

    ~VexClassesTest() override {
        for (VexValue* value : held) {
            value->Release();
        }
    }

    VexValue* Keep(VexValue* value) {
        value->AddRef();
        held.push_back(value);
        return value;
    }

    VexArray* Array(const std::vector<const char*>& texts) {
        auto* array = new VexArray();
        for (size_t i = 0; i < texts.size(); ++i) {
            array->set(int32_t(i), VexString::Create(texts[i]));
        }
        Keep(array);
        return array;
    }

    // Calls member `method` of `self` with `arguments` (first argument
    // first) the way the interpreter calls natives.
    VexValue* Call(VexValue* self, const char* method, const std::vector<VexValue*>& arguments) {
        JXStringC name(method);
        VexValue* function = self->objectMemberLookup(self, &name);
        EXPECT_NE(function, nullptr) << method;
        VexActionInterpreter& vm = gVexActionInterpreter;
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
            vm.stackPush(*it);
        }
        vm.callFunction(self, function, int(arguments.size()));
        VexValue* result = Keep(vm.stackAt(0));
        vm.stackPop();
        return result;
    }

    static VexValue* I(int value) { return VexInteger::Create(value); }
    static VexValue* S(const char* text) { return VexString::Create(text); }
    static std::string T(VexValue* value) { return VexScriptRunner::TextOf(value); }
};

TEST_F(VexClassesTest, ArrayMembersAndMethods) {
    VexArray* sparse = Array({});
    JXStringC five("5");
    sparse->objectMemberSet(sparse, &five, S("x"));
    EXPECT_EQ(sparse->GetLength(), 6);
    EXPECT_EQ(T(Call(sparse, "join", {})), ",,,,,x");
    EXPECT_EQ(T(Call(sparse, "join", {S("-")})), "-----x");

    VexArray* named = Array({});
    JXStringC seven("007");
    JXStringC abc("abc");
    JXStringC minus("-1");
    EXPECT_EQ(named->objectMemberSet(named, &seven, S("e")), 1);
    EXPECT_EQ(T(named->get(7)), "e");
    EXPECT_EQ(named->objectMemberSet(named, &abc, S("m")), 0) << "an ordinary member";
    EXPECT_EQ(named->objectMemberSet(named, &minus, S("n")), 1);
    EXPECT_EQ(named->GetLength(), 8) << "-1 is ignored";
    JXStringC three("3");
    JXStringC threeX("3x");
    named->GetHash().Set(&threeX, S("member"));
    EXPECT_EQ(named->objectMemberLookup(named, &three), gpUndefinedValue) << "empty element 3";
    EXPECT_EQ(T(named->objectMemberLookup(named, &threeX)), "member");

    VexArray* numbers = Array({});
    numbers->set(0, I(3));
    numbers->set(1, I(1));
    numbers->set(2, I(2));
    EXPECT_EQ(Call(numbers, "sort", {}), gpUndefinedValue);
    EXPECT_EQ(T(numbers), "1,2,3");
    VexArray* text = Array({});
    text->set(0, I(10));
    text->set(1, I(9));
    Call(text, "sort", {I(5)});
    EXPECT_EQ(T(text), "10,9") << "text order; a non-function argument sorts as without one";

    struct SpliceCase {
        std::vector<VexValue*> arguments;
        const char* left;
        bool returnsArray;
    };
    const std::vector<SpliceCase> splices = {
        {{I(1)}, "a", true},
        {{I(-1), I(1)}, "a,b", true},
        {{I(-5), I(1)}, "a,b,c", false},
        {{I(0), I(-2)}, "a,b,c", true},
        {{I(1), I(1), S("x"), S("y")}, "a,x,y,c", true},
        {{I(9), I(0), S("z")}, "a,b,c,z", true},
    };
    for (const SpliceCase& c : splices) {
        VexArray* abcArray = Array({"a", "b", "c"});
        VexValue* result = Call(abcArray, "splice", c.arguments);
        EXPECT_EQ(T(abcArray), c.left);
        EXPECT_EQ(result == abcArray, c.returnsArray) << c.left;
    }
    VexArray* abcArray = Array({"a", "b", "c"});
    EXPECT_EQ(Call(abcArray, "slice", {I(2), I(1)}), gpUndefinedValue);
    EXPECT_EQ(T(Call(abcArray, "slice", {I(-2)})), "b,c");
    EXPECT_EQ(T(Call(abcArray, "concat", {S("d"), Array({"e", "f"})})), "a,b,c,d,e,f");
    EXPECT_EQ(Call(Array({}), "pop", {}), gpUndefinedValue);
    EXPECT_EQ(Call(Array({}), "shift", {}), gpUndefinedValue);
    EXPECT_EQ(T(Call(abcArray, "push", {S("d")})), "4");
    Call(abcArray, "unshift", {S("z")});
    EXPECT_EQ(T(Call(abcArray, "reverse", {})), "d,c,b,a,z");
}

TEST_F(VexClassesTest, ArrayLimitsAndSelfReference) {
    // A huge index is an ordinary member, not a request for gigabytes.
    VexObject* holder = VexCreateObject(8);
    JXStringC name("a");
    holder->GetHash().Set(&name, new VexArray());
    run.target->GetHash().Set(&name, holder->GetHash().Lookup(&name));
    run.RunAction("Push \"a\"\nGetVariable\nPush 2000000000, 1\nSetMember\nEnd");
    auto* array = static_cast<VexArray*>(run.Member("a"));
    EXPECT_EQ(array->GetLength(), 0);
    JXStringC big("2000000000");
    EXPECT_EQ(T(array->GetHash().Lookup(&big)), "1");
    EXPECT_EQ(T(run.Run("Push \"a\"\nGetVariable\nPush 2000000000\nGetMember\nReturn\nEnd")), "1");

    VexArray* loop = Array({"1"});
    loop->set(1, loop);
    loop->set(2, S("2"));
    EXPECT_EQ(T(Call(loop, "join", {})), "1,,2");
    loop->set(1, gpUndefinedValue);  // break the cycle for the collector-free teardown
}

TEST_F(VexClassesTest, SortWithAScriptCompareFunction) {
    run.RunAction(R"(
  DefineFunction "descending" (x, y) end
  PushStringGetVar "y"
  PushStringGetVar "x"
  Subtract
  Return
end:
  End
)");
    VexArray* numbers = Array({});
    const int values[] = {4, 9, 1, 7, 3, 8};
    for (int i = 0; i < 6; ++i) {
        numbers->set(i, I(values[i]));
    }
    Call(numbers, "sort", {run.Member("descending")});
    EXPECT_EQ(T(numbers), "9,8,7,4,3,1");
}

struct StringCase {
    const char* text;
    const char* method;
    std::vector<VexValue*> arguments;
    const char* expected;  // null: undefined
};

TEST_F(VexClassesTest, StringMethodsCountCharacters) {
    VexValue* hello = Keep(S("h\xc3\xa9llo"));
    JXStringC length("length");
    EXPECT_EQ(T(hello->objectMemberLookup(hello, &length)), "5");
    const std::vector<StringCase> cases = {
        {"h\xc3\xa9llo", "charAt", {I(1)}, "\xc3\xa9"},
        {"h\xc3\xa9llo", "charCodeAt", {I(1)}, "233"},
        {"h\xc3\xa9llo", "charAt", {I(5)}, ""},
        {"h\xc3\xa9llo", "charAt", {I(6)}, nullptr},
        {"h\xc3\xa9llo", "charAt", {I(-1)}, nullptr},
        {"hello", "indexOf", {S("l"), I(3)}, "3"},
        {"hello", "indexOf", {S("l"), I(3), I(9)}, "2"},
        {"hello", "indexOf", {S("z")}, "-1"},
        {"hello", "indexOf", {}, nullptr},
        {"hello", "lastIndexOf", {S("l")}, nullptr},
        {"abcdef", "slice", {I(-3)}, "def"},
        {"abcdef", "slice", {I(4), I(2)}, ""},
        {"abcdef", "substring", {I(4), I(1)}, "bcd"},
        {"abcdef", "substring", {I(-2), I(2)}, "ab"},
        {"abcdef", "substr", {I(-2)}, "ef"},
        {"abcdef", "substr", {I(1), I(3)}, "bcd"},
        {"AbC", "toLowerCase", {}, "abc"},
        {"ab", "concat", {S("c"), I(1)}, "abc1"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + "." + c.method);
        VexValue* result = Call(Keep(S(c.text)), c.method, c.arguments);
        if (c.expected == nullptr) {
            EXPECT_EQ(result, gpUndefinedValue);
        } else {
            if (std::string(c.method) == "indexOf") {
                EXPECT_TRUE(result->isInteger());
            } else {
                EXPECT_TRUE(result->isString()) << "results are strings, charCodeAt's too";
            }
            EXPECT_EQ(T(result), c.expected);
        }
    }
    VexValue* parts = Call(Keep(S("a,b,")), "split", {S(",")});
    ASSERT_TRUE(parts->isArray());
    EXPECT_EQ(static_cast<VexArray*>(parts)->GetLength(), 3);
    EXPECT_EQ(static_cast<VexArray*>(Call(hello, "split", {S("")}))->GetLength(), 5);
    EXPECT_EQ(T(Call(Keep(S("a,b,c")), "split", {S(","), I(2)})), "a,b");
    EXPECT_EQ(T(Call(gpGlobalStringObject, "fromCharCode", {I(72), I(233)})), "H\xc3\xa9");

    // charAt without arguments reads undefined (position 0), not the value
    // that lies below its call on the stack.
    gVexActionInterpreter.stackPush(I(3));
    EXPECT_EQ(T(Call(Keep(S("hello")), "charAt", {})), "h");
    gVexActionInterpreter.stackPop();
}

TEST_F(VexClassesTest, PathsSplitIntoHolderAndName) {
    VexActionInterpreter& vm = gVexActionInterpreter;
    VexObject* menu = VexCreateObject(8);
    JXStringC menuName("menu");
    run.target->GetHash().Set(&menuName, menu);
    JXStringC score("score");
    menu->GetHash().Set(&score, I(7));
    run.target->GetHash().Set(&score, I(3));
    VexObject* b = VexCreateObject(8);
    JXStringC bName("b");
    menu->GetHash().Set(&bName, b);

    EXPECT_EQ(T(run.Run("PushStringGetVar \"$version\"\nReturn\nEnd")), "$version");
    EXPECT_EQ(T(run.Run("PushStringGetVar \"menu:score\"\nReturn\nEnd")), "7");
    EXPECT_EQ(T(run.Run("PushStringGetVar \"nomenu:score\"\nReturn\nEnd")), "3");
    EXPECT_EQ(T(run.Run("PushStringGetVar \"menu.score\"\nReturn\nEnd")), "7");
    JXStringC dotted("menu.b");
    JXStringC trailing("menu.b.");
    EXPECT_EQ(vm.getObject(run.target, nullptr, &dotted), b);
    EXPECT_EQ(vm.getObject(run.target, nullptr, &trailing), nullptr);
    JXStringC colonClip("menu:");
    VexValue* object = nullptr;
    JXStringC name;
    vm.getContext(run.target, nullptr, &colonClip, &object, name);
    EXPECT_EQ(object, menu) << "a colon after a clip name gives the clip";
    EXPECT_TRUE(name.IsEmpty());
    // A component longer than the splitting buffer names nothing.
    const std::string longPath = "menu." + std::string(300, 'q') + ".score";
    JXStringC longText(longPath.c_str());
    EXPECT_EQ(vm.getObject(run.target, nullptr, &longText), nullptr);
    EXPECT_EQ(vm.getVariable(run.target, nullptr, &longText, 0, 1, 0), gpUndefinedValue);
    EXPECT_EQ(vm.setVariable(run.target, nullptr, &longText, I(1), 1, 1, 0), 0);

    // An assignment to an enclosing function's local overwrites the local.
    VexValue* result = run.Run(R"(
  DefineFunction "outer" () outerEnd
  Push "v", 1
  DefineLocal
  DefineFunction "inner" () innerEnd
  Push "v", 2
  SetVariable
innerEnd:
  Push 0, "inner"
  CallFunction
  Pop
  PushStringGetVar "v"
  Return
outerEnd:
  Push 0, "outer"
  CallFunction
  Return
  End
)");
    EXPECT_EQ(T(result), "2");
    EXPECT_EQ(run.Member("v"), nullptr) << "no member was made";
}

}  // namespace
