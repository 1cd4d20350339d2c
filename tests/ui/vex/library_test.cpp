// The script library classes: Color, Math, Error, Stage, TextFormat, Date,
// LoadVars, XML, Sound, the random generator and their construction by
// `new`.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/vex/vex_script.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexDate.h"
#include "ui/vex/VexError.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexLoadVars.h"
#include "ui/vex/VexMathObj.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexRand.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexScriptColour.h"
#include "ui/vex/VexSound.h"
#include "ui/vex/VexTextFormat.h"
#include "ui/vex/VexUserFunctions.h"
#include "ui/vex/VexValueVector.h"
#include "ui/vex/VexVariableLoading.h"
#include "ui/vex/VexXml.h"

namespace {

using support::VexScriptRunner;

// "int:3", "float:2.5", "bool:true", "str:text", "undefined", or the kind.
std::string Describe(VexValue* value) {
    // A missing value gets its own word, so a test can tell "no such member" from a member that
    // holds undefined, and a null result fails a comparison instead of crashing.
    if (value == nullptr) {
        return "<none>";
    }
    if (value->isUndefined()) {
        return "undefined";
    }
    if (value->isInteger()) {
        return "int:" + std::to_string(value->toInteger());
    }
    if (value->isFloat()) {
        char buffer[64];
        // Nine significant digits tell any two different floats apart. Whole numbers print without
        // a point, so 3.0f becomes "float:3", and the prefix alone separates it from "int:3".
        std::snprintf(buffer, sizeof buffer, "float:%.9g", double(value->toFloat()));
        return buffer;
    }
    if (value->isBoolean()) {
        return value->toBool() ? "bool:true" : "bool:false";
    }
    if (value->getVtblIndex() == kVexKindString) {
        return "str:" + VexScriptRunner::TextOf(value);
    }
    // Kinds without a form of their own are shown by number, as in "kind:32" for an XML parent
    // node.
    return "kind:" + std::to_string(int(value->getVtblIndex()));
}

// Each test gets its own runtime and script runner. The runtime is declared before the runner
// because the runner is built from it, and members are destroyed in reverse order. Values in held
// are released in the destructor body, while both still exist.
class VexLibraryTest : public testing::Test {
protected:
    support::VexTestRuntime runtime;
    VexScriptRunner run{runtime};
    std::vector<VexValue*> held;

    ~VexLibraryTest() override {
        for (VexValue* value : held) {
            value->Release();
        }
    }

    // Takes one reference and records it for the destructor to give back. Keeping the same value
    // twice is balanced, since it is then listed and released twice. The value must not be null.
    template <class T>
    T* Keep(T* value) {
        value->AddRef();
        held.push_back(value);
        return value;
    }

    // Calls member `method` of `self` (first argument first) as the
    // interpreter calls natives; null when there is no such member.
    VexValue* Call(VexValue* self, const char* method, const std::vector<VexValue*>& arguments) {
        JXStringC name(method);
        VexValue* function = self->objectMemberLookup(self, &name);
        if (function == nullptr || function->isUndefined()) {
            return nullptr;
        }
        VexActionInterpreter& vm = gVexActionInterpreter;
        // Arguments are pushed from last to first, which leaves the first one on top. For {a, b}
        // that means b, then a.
        for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
            vm.stackPush(*it);
        }
        vm.callFunction(self, function, int(arguments.size()));
        // The result is kept before it is popped, because the stack may hold the last reference to
        // it.
        VexValue* result = Keep(vm.stackAt(0));
        vm.stackPop();
        return result;
    }

    // Asks the object's own member lookup first and its variable table second, so built-in members
    // and ordinary variables are read the same way. Null means that neither has the name; a member
    // that holds undefined still comes back as a value.
    VexValue* Get(VexValue* self, const char* member) {
        JXStringC name(member);
        VexValue* value = self->objectMemberLookup(self, &name);
        if (value == nullptr) {
            value = self->GetNativeHashVirtual() != nullptr
                        ? self->GetNativeHashVirtual()->Lookup(&name)
                        : nullptr;
        }
        return value != nullptr ? Keep(value) : nullptr;
    }

    // Passes on the object's answer unchanged: the tests expect 1 for a name the object deals with
    // itself and 0 for one it leaves to the variable table. Nothing is stored in the table here,
    // so after a 0 the caller has to do that.
    int Set(VexValue* self, const char* member, VexValue* value) {
        JXStringC name(member);
        return self->objectMemberSet(self, &name, value);
    }

    // Puts a value among the target's variables, where a script can reach it by name with
    // GetVariable.
    void SetTargetMember(const char* name, VexValue* value) {
        JXStringC key(name);
        run.target->GetHash().Set(&key, value);
    }

    // Short forms for argument values. Unlike Keep, they add no reference of their own.
    static VexValue* I(int value) { return VexInteger::Create(value); }
    static VexValue* F(float value) { return VexFloat::Create(value); }
    static VexValue* S(const char* text) { return VexString::Create(text); }
};

// ---------------------------------------------------------------------------
// The generator

TEST(VexRandTest, SequencesFollowTheSeedingScheme) {
    // When seed is false the value is not used, and the draws come from the generator's own
    // starting state.
    struct Case {
        bool seed;
        unsigned int value;
        uint32_t first[3];
    };
    // Seeds 0 and 1 share one sequence, and a generator that was not seeded draws as if it had
    // been given 4357.
    const Case cases[] = {
        {true, 0, {3796174982u, 4182529786u, 2180050607u}},
        {true, 1, {3796174982u, 4182529786u, 2180050607u}},
        {true, 5489, {876359936u, 1965004871u, 1393879085u}},
        {true, 4357, {3510405877u, 4290933890u, 2191955339u}},
        {false, 0, {3510405877u, 4290933890u, 2191955339u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.seed ? "seed " : "unseeded ") << c.value);
        // The reset has to come before each case. Without it the unseeded case would carry on in
        // the sequence that the case before it had started.
        VexResetRandForTest();
        if (c.seed) {
            VexSeedRand(c.value);
        }
        for (uint32_t expected : c.first) {
            EXPECT_EQ(VexRand(), expected);
        }
    }
    // The loop keeps just its last draw, the 625th. The first 624 use up one generated table, so
    // this draw shows that the state carries over correctly into the next one.
    VexSeedRand(5489);
    uint32_t draw = 0;
    for (int i = 0; i < 625; ++i) {
        draw = VexRand();
    }
    EXPECT_EQ(draw, 2714958349u) << "the draw after the second regeneration";
}

// ---------------------------------------------------------------------------
// Math and Error

struct ScriptCase {
    // The script is given without its Return and End, which the test adds. The expected text is in
    // the form that Describe produces.
    const char* script;
    const char* expected;
};

// A method call pushes the arguments last to first, then their count, then the object and the
// method name. "Push 10, 2, 2" for pow is therefore pow(2, 10) = 1024. For min, "Push 1, 5, 9, 3"
// passes 9, 5 and 1, and the answer 5 shows that just the first two are compared. Calls with too
// few arguments give undefined.
TEST_F(VexLibraryTest, MathMethodsByTable) {
    // Each script leaves one value; Math's methods take their arguments
    // first argument on top.
    const ScriptCase cases[] = {
        {"Push 2.5, 1, \"Math\"\nGetVariable\nPush \"round\"\nCallMethod", "int:3"},
        {"Push -2.5, 1, \"Math\"\nGetVariable\nPush \"round\"\nCallMethod", "int:-3"},
        {"Push -0.4, 1, \"Math\"\nGetVariable\nPush \"round\"\nCallMethod", "int:0"},
        {"Push 0, 1, \"Math\"\nGetVariable\nPush \"round\"\nCallMethod", "int:0"},
        {"Push 3.0, 3, 2, \"Math\"\nGetVariable\nPush \"max\"\nCallMethod", "float:3"},
        {"Push 1, 5, 9, 3, \"Math\"\nGetVariable\nPush \"min\"\nCallMethod", "float:5"},
        {"Push -5, 1, \"Math\"\nGetVariable\nPush \"abs\"\nCallMethod", "int:5"},
        {"Push -5.5, 1, \"Math\"\nGetVariable\nPush \"abs\"\nCallMethod", "float:5.5"},
        {"Push -2147483648, 1, \"Math\"\nGetVariable\nPush \"abs\"\nCallMethod",
         "float:2.14748365e+09"},
        {"Push 2.7, 1, \"Math\"\nGetVariable\nPush \"floor\"\nCallMethod", "float:2"},
        {"Push 2.1, 1, \"Math\"\nGetVariable\nPush \"ceil\"\nCallMethod", "float:3"},
        {"Push 0, \"Math\"\nGetVariable\nPush \"sqrt\"\nCallMethod", "undefined"},
        {"Push 1, \"Math\"\nGetVariable\nPush \"pow\"\nCallMethod", "undefined"},
        // atan2(y, x): the first argument is y.
        {"Push 0, 1, 2, \"Math\"\nGetVariable\nPush \"atan2\"\nCallMethod", "float:1.57079637"},
        {"Push 10, 2, 2, \"Math\"\nGetVariable\nPush \"pow\"\nCallMethod", "float:1024"},
        {"Push 16, 1, \"Math\"\nGetVariable\nPush \"sqrt\"\nCallMethod", "float:4"},
        {"Push \"Math\"\nGetVariable\nPush \"PI\"\nGetMember", "undefined"},
    };
    // The prefix of the expected text matters as much as the number: round gives an integer, while
    // floor and ceil give floats. Halves round away from zero, so -2.5 becomes -3. The absolute
    // value of -2147483648 does not fit a 32-bit integer, so it comes back as a float.
    for (const ScriptCase& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Describe(run.Run(std::string(c.script) + "\nReturn\nEnd")), c.expected);
    }
}

TEST_F(VexLibraryTest, MathMethodValuesAndRandom) {
    // Two spellings of one method show that names on the Math object are matched by exact case:
    // "sin" is found and "SIN" is not.
    JXStringC lower("sin");
    JXStringC upper("SIN");
    VexValue* first = gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, &lower);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isNativeFunction());
    EXPECT_EQ(gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, &lower), first)
        << "one shared value per method";
    EXPECT_EQ(gpGlobalMathObject->objectMemberLookup(gpGlobalMathObject, &upper), nullptr);

    // The 128 largest draws round up to 2^32 in single precision.
    EXPECT_EQ(VexRandomFraction(0xFFFFFFFFu), 1.0f);
    EXPECT_EQ(VexRandomFraction(0), 0.0f);
    // 0x80000000 is 2^31, half of the 2^32 range, and it converts without rounding.
    EXPECT_EQ(VexRandomFraction(0x80000000u), 0.5f);

    // With this seed the first two draws are known from the sequence test: 876359936 and
    // 1965004871. Math.random takes the first and the Random action the second, so the action must
    // give 1965004871 % 1000 = 871. A draw added in between would break the second check.
    VexSeedRand(5489);
    VexValue* random = Call(gpGlobalMathObject, "random", {});
    ASSERT_TRUE(random->isFloat());
    EXPECT_EQ(random->toFloat(), VexRandomFraction(876359936u));
    // The Random action draws from the same generator.
    EXPECT_EQ(Describe(run.Run("Push 1000\nRandom\nReturn\nEnd")),
              "int:" + std::to_string(1965004871u % 1000));
}

TEST_F(VexLibraryTest, ErrorFieldsAndText) {
    VexValue* error = run.Run("Push \"x\", 1, \"Error\"\nNewObject\nReturn\nEnd");
    ASSERT_EQ(error->getVtblIndex(), kVexKindError);
    EXPECT_EQ(Describe(Get(error, "message")), "str:x");
    EXPECT_EQ(Describe(Get(error, "name")), "str:Error");
    EXPECT_EQ(Describe(run.Run("Push \"boom\", 1, \"Error\"\nNewObject\nToString\nReturn\nEnd")),
              "str:boom")
        << "an error's text is its message";
    // Without an argument the message falls back to the text "Error".
    VexValue* plain = run.Run("Push 0, \"Error\"\nNewObject\nReturn\nEnd");
    EXPECT_EQ(Describe(Get(plain, "message")), "str:Error");

    // The message is kept as text, so the number 42 reads back as the string "42".
    EXPECT_EQ(Set(error, "message", I(42)), 1);
    EXPECT_EQ(Describe(Get(error, "message")), "str:42");
    EXPECT_EQ(Set(error, "code", I(7)), 0) << "an ordinary member goes to the table";
    // Set answered 0 and stored nothing, so the test puts the member into the table itself. The
    // toString method then lists the table's variables, whereas the ToString action above gave the
    // message.
    JXStringC code("code");
    error->GetNativeHashVirtual()->Set(&code, I(7));
    EXPECT_EQ(Describe(Call(error, "toString", {})), "str:code=7")
        << "message and name are not members";
}

// ---------------------------------------------------------------------------
// Stage and TextFormat

float gStageWidth = 0.0f;
// The answer grows by 100 with each call, so a width that was cached after the first read would
// show up as a repeated number.
float StageWidth() {
    gStageWidth += 100.0f;
    return gStageWidth;
}
float StageHeight() {
    return 480.0f;
}

TEST_F(VexLibraryTest, StageAsksTheHostOnEveryRead) {
    // Starting from 540, the two reads below must see 640 and then 740.
    gStageWidth = 540.0f;
    gVexFuncs.GetStageWidth = StageWidth;
    gVexFuncs.GetStageHeight = StageHeight;
    const std::string width = "Push \"Stage\"\nGetVariable\nPush \"width\"\nGetMember\nReturn\nEnd";
    EXPECT_EQ(Describe(run.Run(width)), "float:640");
    EXPECT_EQ(Describe(run.Run(width)), "float:740");
    EXPECT_EQ(Describe(run.Run("Push \"Stage\"\nGetVariable\nPush \"height\"\nGetMember\n"
                               "Return\nEnd")),
              "float:480");
    // The script may assign to Stage.align, but the value is not kept: the read that follows still
    // gives undefined. RunAction is used because this script leaves no result.
    run.RunAction("Push \"Stage\"\nGetVariable\nPush \"align\", \"TL\"\nSetMember\nEnd");
    EXPECT_EQ(Describe(run.Run("Push \"Stage\"\nGetVariable\nPush \"align\"\nGetMember\n"
                               "Return\nEnd")),
              "undefined");
    gVexFuncs.GetStageWidth = nullptr;
    EXPECT_EQ(Describe(run.Run(width)), "float:0") << "an empty slot answers 0";
}

TEST_F(VexLibraryTest, TextFormatReadsAndWrites) {
    VexValue* format = run.Run("Push 0, \"TextFormat\"\nNewObject\nReturn\nEnd");
    ASSERT_TRUE(format->isTextFormat());
    // A new format specifies nothing, so its members read as undefined and not as zero, false or
    // an empty string.
    for (const char* member : {"align", "bold", "color", "font", "indent", "italic", "leftMargin",
                               "rightMargin", "size", "underline"}) {
        EXPECT_EQ(Describe(Get(format, member)), "undefined") << member;
    }

    // The rows build on one another, since they all write to the same format. For align, "center"
    // is taken, "middle" and the capitalised "Left" leave it as it was, "true" gives "left", and
    // "none" makes it unspecified again. Reordering rows changes what later ones must read.
    struct WriteCase {
        const char* member;
        VexValue* value;
        const char* expected;
    };
    // Writes in order, each followed by a read of the same member.
    const WriteCase writes[] = {
        {"bold", S("true"), "bool:true"},
        {"bold", I(1), "bool:true"},
        {"bold", VexBoolean::Create(false), "bool:false"},
        {"align", S("center"), "str:center"},
        {"align", S("middle"), "str:center"},
        {"align", S("Left"), "str:center"},
        {"align", S("true"), "str:left"},
        {"align", S("none"), "undefined"},
        {"underline", S("true"), "bool:true"},
        {"underline", S("maybe"), "bool:true"},
        {"italic", S("true"), "bool:true"},
        {"italic", S("maybe"), "bool:false"},
        {"color", I(0x12FF8000), "int:16744448"},
        {"size", S("12.5"), "float:12.5"},
        {"font", I(7), "str:7"},
        {"indent", S("4"), "int:4"},
    };
    // Values are converted to the member's own type: the text "4" becomes the integer 4 for
    // indent, and the number 7 becomes "7" for font. A colour keeps its low 24 bits, so 0x12FF8000
    // reads back as 0xFF8000, which is 16744448. An unknown word leaves underline unchanged but
    // turns italic off.
    for (const WriteCase& w : writes) {
        SCOPED_TRACE(w.member);
        // The answer is 1 even for a value that is refused. It says that the format knows the
        // member, not that the member changed.
        EXPECT_EQ(Set(format, w.member, w.value), 1);
        EXPECT_EQ(Describe(Get(format, w.member)), w.expected);
    }
    EXPECT_EQ(Set(format, "url", S("x")), 1) << "accepted and not kept";
    EXPECT_EQ(Get(format, "url"), nullptr);
    // A name the format does not know gives 0, in contrast to "url", which is recognised and then
    // dropped.
    EXPECT_EQ(Set(format, "other", S("x")), 0);
}

TEST_F(VexLibraryTest, TextFormatConstructionAndCopy) {
    VexValue* format =
        run.Run("Push 1, 16711680, 12, \"Arial\", 4, \"TextFormat\"\nNewObject\nReturn\nEnd");
    ASSERT_TRUE(format->isTextFormat());
    // This refers to the format inside the script value, so it is valid only as long as that value
    // lives.
    const TextFormat& made = static_cast<VexTextFormat*>(format)->GetFormat();
    // The arguments, first to last, are "Arial", 12, 16711680 (0xFF0000) and 1. The fourth adds
    // two bits to the base style; italic and underline were not passed and still read as
    // undefined.
    EXPECT_EQ(made.style, TextFormat::kStyleBase | 0x10000u | 0x1u);
    EXPECT_EQ(made.colour, 0xFF0000u);
    EXPECT_EQ(made.size, 12.0f);
    EXPECT_STREQ(made.font.c_str(), "Arial");
    EXPECT_EQ(made.align, TextFormat::kNoAlign);
    EXPECT_EQ(Describe(Get(format, "italic")), "undefined");
    EXPECT_EQ(Describe(Get(format, "underline")), "undefined");

    // Alignment argument 8 and the margins 9-11 (first argument on top).
    VexValue* aligned = run.Run(
        "Push 3, 2, 1, \"right\", undefined, undefined, undefined, undefined, undefined, "
        "undefined, undefined, undefined, 12, \"TextFormat\"\nNewObject\nReturn\nEnd");
    // Twelve arguments are passed. Eight undefined ones fill positions 0 to 7, so "right" is at 8,
    // followed by 1, 2 and 3 for the left margin, right margin and indent. The alignment is stored
    // as a number, with 1 for "right".
    const TextFormat& a = static_cast<VexTextFormat*>(aligned)->GetFormat();
    EXPECT_EQ(a.align, 1);
    EXPECT_EQ(a.leftMargin, 1);
    EXPECT_EQ(a.rightMargin, 2);
    EXPECT_EQ(a.indent, 3);
    EXPECT_TRUE(a.font.IsEmpty()) << "an undefined font is not specified";

    // Merging takes over what the other format specifies and leaves the rest. The format blank
    // sets just a size, so red gains size 20 and keeps its colour.
    TextFormat red;
    red.colour = 0xFF0000;
    TextFormat blank;
    blank.size = 20.0f;
    red.copyTextFormatObj(&blank);
    EXPECT_EQ(red.colour, 0xFF0000u);
    EXPECT_EQ(red.size, 20.0f);
    // Building a format from a pointer carries over the colour and also keeps an unspecified
    // alignment unspecified.
    const TextFormat copy(&red);
    EXPECT_EQ(copy.colour, 0xFF0000u);
    EXPECT_EQ(copy.align, TextFormat::kNoAlign);
}

// ---------------------------------------------------------------------------
// Date

VexSysClock gLocalClock;
VexSysClock gUtcClock;
// Answers a clock request from the two globals, so a test must set both before a script creates a
// Date.
void TestClock(VexSysClock* out, bool local) {
    *out = local ? gLocalClock : gUtcClock;
}

// Months count from 0 and days from 1, so Clock(2026, 11, 10, 20) is 10 December at 20:00.
VexSysClock Clock(int year, int month, int day, int hours, int minutes = 0, int seconds = 0) {
    VexSysClock clock;
    clock.year = year;
    clock.month = month;
    clock.day = day;
    clock.hours = hours;
    clock.minutes = minutes;
    clock.seconds = seconds;
    return clock;
}

std::string Text(const VexDate& date) {
    JXStringC text;
    date.toString(text);
    return text.c_str();
}

// Writes the month counted from 1, so Clock(2026, 5, 15, 10) becomes "2026-06-15 10". Minutes and
// seconds are left out, and fields out of range are printed as they stand, as in "2026-06-40 10".
std::string DayText(const VexSysClock& c) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%d-%02d-%02d %02d", c.year, c.month + 1, c.day, c.hours);
    return buffer;
}

TEST_F(VexLibraryTest, DateTextAndWeekdays) {
    // The offset is in hours, local time minus UTC. The last field is what getTimezoneOffset must
    // return, in minutes and without a sign: 60 for +1 and 300 for -5. Weekdays count from Sunday
    // as 0, so Saturday is 6.
    struct Case {
        VexSysClock local;
        int offset;
        const char* text;
        int weekday;
        int minutesOffset;
    };
    const Case cases[] = {
        {Clock(2026, 11, 10, 20, 43, 48), 1, "Thu Dec 10 20:43:48 GMT+0100 2026", 4, 60},
        {Clock(2026, 6, 4, 9, 5, 7), 0, "Sat Jly 4 09:05:07 GMT+0000 2026", 6, 0},
        {Clock(2026, 0, 1, 0), -5, "Thu Jan 1 00:00:00 GMT-0500 2026", 4, 300},
        {Clock(2000, 2, 1, 12), 0, "Wed Mar 1 12:00:00 GMT+0000 2000", 3, 0},
        {Clock(2000, 1, 29, 12), 0, "Tue Feb 29 12:00:00 GMT+0000 2000", 2, 0},
        {Clock(1900, 0, 1, 12), 0, "Mon Jan 1 12:00:00 GMT+0000 1900", 1, 0},
        {Clock(2100, 11, 31, 12), 0, "Fri Dec 31 12:00:00 GMT+0000 2100", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VexDate* date = Keep(new VexDate(c.local, c.offset));
        EXPECT_EQ(Text(*date), c.text);
        EXPECT_EQ(Describe(Call(date, "getDay", {})), "int:" + std::to_string(c.weekday));
        EXPECT_EQ(Describe(Call(date, "getTimezoneOffset", {})),
                  "int:" + std::to_string(c.minutesOffset));
        // The same text is expected by three routes: the C++ call above, the script method here,
        // and the conversion of the value itself below.
        EXPECT_EQ(Describe(Call(date, "toString", {})), std::string("str:") + c.text);
        EXPECT_EQ(VexScriptRunner::TextOf(date), c.text) << "the value's own text";
    }
    // Fields are not normalised; out-of-range months still print.
    VexDate* odd = Keep(new VexDate(Clock(2026, 0, 1, 0), 0));
    EXPECT_EQ(Describe(Call(odd, "setMonth", {I(14)})), "int:0");
    EXPECT_EQ(Describe(Call(odd, "getMonth", {})), "int:14");
    // An extreme month must not lead outside the table of month names. The exact text is left
    // open; it just has to exist.
    EXPECT_EQ(Describe(Call(odd, "setMonth", {I(-2147483647)})), "int:0");
    EXPECT_FALSE(Text(*odd).empty());
}

TEST_F(VexLibraryTest, DateCalendarRules) {
    struct LeapCase {
        int year;
        bool leap;
    };
    // The years cover the Gregorian rules: 2024 is divisible by 4, 1900 and 2100 by 100 but not by
    // 400, and 2000 by 400. Month 1 is February, so its length has to agree with the leap answer.
    for (const LeapCase c : {LeapCase{2000, true}, LeapCase{2024, true}, LeapCase{1900, false},
                             LeapCase{2100, false}, LeapCase{2026, false}}) {
        EXPECT_EQ(dateIsYearLeap(c.year), c.leap) << c.year;
        EXPECT_EQ(dateGetNumDaysInMonth(1, c.year), c.leap ? 29 : 28) << c.year;
    }
    // Month numbers on either side of 0 to 11 are answered with 31 days.
    EXPECT_EQ(dateGetNumDaysInMonth(12, 2026), 31);
    EXPECT_EQ(dateGetNumDaysInMonth(-1, 2026), 31);
    // The arguments mean 1 March 2000, a Wednesday, because the month counts from 0 and the day
    // from 1.
    EXPECT_EQ(getDayOfWeek(2000, 2, 1), 3);
    EXPECT_EQ(getDayOfWeek(1899, 11, 31), 0) << "18xx anchor";
}

TEST_F(VexLibraryTest, DateSettersMoveTheOtherClock) {
    // UTC is local time minus the offset, and a setter on one clock must bring the other along.
    // With offset -2, local 23:00 on 15 June is 25:00 UTC, which is 01:00 on the 16th. With offset
    // -3, setting UTC to 01:00 puts local time at 22:00 the day before.
    struct Case {
        VexSysClock local;
        int offset;
        const char* method;
        int value;
        const char* expectedLocal;
        const char* expectedUtc;
    };
    const Case cases[] = {
        {Clock(2026, 5, 15, 10), -2, "setHours", 23, "2026-06-15 23", "2026-06-16 01"},
        {Clock(2026, 11, 31, 10), -2, "setHours", 23, "2026-12-31 23", "2027-01-01 01"},
        {Clock(2026, 5, 15, 10), 3, "setUTCHours", 1, "2026-06-15 04", "2026-06-15 01"},
        {Clock(2026, 5, 15, 10), -3, "setUTCHours", 1, "2026-06-14 22", "2026-06-15 01"},
        {Clock(2026, 0, 1, 10), -3, "setUTCHours", 1, "2025-12-31 22", "2026-01-01 01"},
        {Clock(2024, 2, 1, 10), -3, "setUTCHours", 1, "2024-02-29 22", "2024-03-01 01"},
        {Clock(2026, 5, 15, 10), 0, "setDate", 40, "2026-06-40 10", "2026-06-40 10"},
        {Clock(2026, 5, 15, 10), 0, "setYear", 99, "99-06-15 10", "99-06-15 10"},
    };
    // Several rows carry across a month or year end, including 1 March 2024 going back to 29
    // February. The setDate and setYear rows have no offset, and they show that day 40 and year 99
    // are stored as given.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.method << " " << c.expectedLocal);
        VexDate* date = Keep(new VexDate(c.local, c.offset));
        // The setters answer 0, not the new time, so the effect has to be read from the two
        // clocks.
        EXPECT_EQ(Describe(Call(date, c.method, {I(c.value)})), "int:0");
        EXPECT_EQ(DayText(date->Local()), c.expectedLocal);
        EXPECT_EQ(DayText(date->Utc()), c.expectedUtc);
    }

    VexDate* date = Keep(new VexDate(Clock(2026, 5, 15, 10, 30, 20), 1));
    EXPECT_EQ(Describe(Call(date, "setHours", {})), "undefined") << "no argument";
    EXPECT_EQ(Describe(Call(date, "getTime", {})), "int:0");
    EXPECT_EQ(Describe(Call(date, "setTime", {I(123456)})), "int:0");
    EXPECT_EQ(Text(*date), "Mon Jun 15 10:30:20 GMT+0100 2026") << "getTime/setTime change nothing";
    // The three arguments are year, month and day, with the month counted from 0, so 2030, 1, 3 is
    // 3 February 2030.
    EXPECT_EQ(Describe(Call(date, "setFullYear", {I(2030), I(1), I(3)})), "int:0");
    EXPECT_EQ(DayText(date->Local()), "2030-02-03 10");
    // getYear counts from 1900, so 2030 reads as 130. With offset 1, local 10:30 is 09:30 UTC,
    // which gives the 9 below.
    EXPECT_EQ(Describe(Call(date, "getYear", {})), "int:130");
    EXPECT_EQ(Describe(Call(date, "getUTCHours", {})), "int:9");
    EXPECT_EQ(Describe(Call(date, "UTC", {})), "undefined");
    EXPECT_EQ(Call(date, "gettime", {}), nullptr) << "names are exact";
}

TEST_F(VexLibraryTest, DateConstructionReadsTheHostClocks) {
    gVexFuncs.GetRealTimeClock = TestClock;
    // The offset has to be worked out from the two clocks. In the second row the hours give 1 - 22
    // = -21, but the local day is one later, so 24 is added and the result is 3. The third row
    // does the same across a year end. In the fourth the local day is one earlier: 20 - 1 - 24 =
    // -5.
    struct Case {
        VexSysClock local;
        VexSysClock utc;
        int offset;
    };
    const Case cases[] = {
        {Clock(2026, 11, 10, 20), Clock(2026, 11, 10, 19), 1},
        {Clock(2026, 11, 10, 1), Clock(2026, 11, 9, 22), 3},
        {Clock(2026, 0, 1, 1), Clock(2025, 11, 31, 23), 2},
        {Clock(2026, 11, 9, 20), Clock(2026, 11, 10, 1), -5},
        // A host answer two days apart still gives an offset within a day.
        {Clock(2026, 11, 12, 23), Clock(2026, 11, 10, 0), 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Both clocks are set before the script runs, because the Date reads them while it is
        // being constructed.
        gLocalClock = c.local;
        gUtcClock = c.utc;
        VexValue* date = run.Run("Push 0, \"Date\"\nNewObject\nReturn\nEnd");
        ASSERT_EQ(date->getVtblIndex(), kVexKindDate);
        EXPECT_EQ(static_cast<VexDate*>(date)->TimezoneOffset(), c.offset);
        EXPECT_EQ(DayText(static_cast<VexDate*>(date)->Local()), DayText(c.local));
    }

    gLocalClock = Clock(2026, 11, 10, 20, 43, 48);
    gUtcClock = Clock(2026, 11, 10, 19, 43, 48);
    // The arguments are year 2020 and month 5, which is June. Day, hour and minute still come from
    // the host clock, and the UTC side moves to the same month with its own hour, 19.
    VexValue* two = run.Run("Push 5, 2020, 2, \"Date\"\nNewObject\nReturn\nEnd");
    const VexDate* date = static_cast<VexDate*>(two);
    EXPECT_EQ(DayText(date->Local()), "2020-06-10 20") << "only year and month change";
    EXPECT_EQ(DayText(date->Utc()), "2020-06-10 19");
    EXPECT_EQ(date->Local().minutes, 43);
}

// ---------------------------------------------------------------------------
// LoadVars and the variable text

const char* gReply = nullptr;
// Records the host calls in order, one line per call, so that a test can check which calls were
// made as well as their arguments.
std::vector<std::string> gHostCalls;
// A null gReply plays a host that has no answer.
VexValue* LoadVariables(const char* url) {
    gHostCalls.push_back(std::string("load ") + url);
    return gReply != nullptr ? static_cast<VexValue*>(VexString::Create(gReply)) : nullptr;
}
// Logs a bare "load", which sets it apart from the request with an address.
VexValue* LoadVariablesNoUrl() {
    gHostCalls.push_back("load");
    return gReply != nullptr ? static_cast<VexValue*>(VexString::Create(gReply)) : nullptr;
}
// Joins the fields with bars, so an argument that was left out shows as an empty field. The last
// number tells whether a reply is wanted.
void SendVariables(const char* url, const char* target, const char* method, const char* body,
                   int loadBack) {
    gHostCalls.push_back(std::string("send ") + url + "|" + target + "|" + method + "|" + body +
                         "|" + std::to_string(loadBack));
}

TEST(VexVariableTextTest, UnescapeAndPairs) {
    // This test does not use the fixture, so it brings up a runtime of its own.
    support::VexTestRuntime runtime;
    const std::pair<const char*, const char*> escapes[] = {
        {"a%20b+c", "a b c"}, {"100%", "100%"}, {"%4G", "\x04"}, {"%zq", "q"},
        {"x%4", "x\x04"},     {"x%", "x%"},     {"%00a", "a"},   {"%C3%A9", "\xC3\xA9"},
    };
    // Escapes are decoded in place. A percent sign at the very end stays, one hex digit is enough
    // ("x%4" becomes x and byte 4), and a zero byte leaves nothing behind ("%00a" becomes "a").
    // The two bytes of a UTF-8 letter are decoded one after the other.
    for (const auto& [input, expected] : escapes) {
        JXStringC text(input);
        _unEscape(text);
        EXPECT_STREQ(text.c_str(), expected) << input;
    }

    // The pairs try the splitting rules. "x=y=z" splits at its last '=', giving the name "x=y",
    // and "=skip" is a pair with an empty name. "c" has no '=', so it ends the reading and "d=2"
    // is not reached.
    const std::string reply = "a=1&b=x%20y&x=y=z&=skip&c&d=2";
    const char* p = reply.c_str();
    const char* const end = p + reply.size();
    JXStringC name;
    JXStringC value;
    std::vector<std::string> pairs;
    // Each call returns the place where the next one continues, or null when there is no further
    // pair. Name and value are overwritten each time, so they are copied out straight away.
    while ((p = urlDecode(p, end, name, value)) != nullptr) {
        pairs.push_back(std::string(name.c_str()) + "->" + value.c_str());
    }
    EXPECT_EQ(pairs, (std::vector<std::string>{"a->1", "b->x y", "x=y->z", "->skip"}))
        << "reading stops at the pair without '='";
}

TEST_F(VexLibraryTest, LoadVarsExchangesVariablesWithTheHost) {
    // The log is a global, so entries from earlier tests have to go before this sequence is
    // recorded.
    gHostCalls.clear();
    gVexFuncs.LoadVariables = LoadVariables;
    gVexFuncs.LoadVariablesNULL = LoadVariablesNoUrl;
    gVexFuncs.SendVariables = SendVariables;
    VexValue* vars = run.Run("Push 0, \"LoadVars\"\nNewObject\nReturn\nEnd");
    ASSERT_EQ(vars->getVtblIndex(), kVexKindLoadVars);
    EXPECT_EQ(Describe(Get(vars, "contentType")), "str:application/x-www-form-urlencoded");
    EXPECT_EQ(Describe(Get(vars, "loaded")), "bool:false");

    // Loaded variables live in this table. The test plants an old variable and a prototype there,
    // to show that a load clears the first and leaves the second.
    VexNativeHash* table = vars->GetNativeHashVirtual();
    JXStringC old("old");
    table->Set(&old, I(1));
    VexObject* prototype = Keep(VexCreateObject(8));
    table->SetPrototype(prototype);
    gReply = "a=1&b=x%20y";
    EXPECT_EQ(Describe(Call(vars, "load", {S("vars.txt")})), "bool:true");
    EXPECT_EQ(Describe(Get(vars, "loaded")), "bool:true");
    EXPECT_EQ(table->Lookup(&old), nullptr) << "earlier variables are removed";
    EXPECT_EQ(table->GetPrototype(), prototype) << "the prototype link stays";
    EXPECT_EQ(Describe(Get(vars, "b")), "str:x y");
    EXPECT_EQ(Describe(Call(vars, "toString", {})), "str:a=1&b=x y") << "values as they stand";

    // The result of load says that a request was made, while the loaded member says whether a
    // reply came. With no reply they differ. Without an address the call gives false and the host
    // is not asked.
    gReply = nullptr;
    EXPECT_EQ(Describe(Call(vars, "load", {S("gone.txt")})), "bool:true");
    EXPECT_EQ(Describe(Get(vars, "loaded")), "bool:false") << "no reply, not loaded";
    EXPECT_EQ(Describe(Call(vars, "load", {})), "bool:false");

    // The failed load has already removed a and b, which is why the body sent below is just
    // "score=12".
    JXStringC score("score");
    table->Set(&score, I(12));
    EXPECT_EQ(Describe(Call(vars, "send", {S("post.cgi"), S("_self")})), "bool:true");
    EXPECT_EQ(Describe(Call(vars, "send", {})), "bool:false");

    // The reply to sendAndLoad goes into the receiver and not into the sender, yet it is the
    // sender whose loaded member turns true and whose own variables are cleared.
    VexObject* receiver = Keep(VexCreateObject(8));
    gReply = "ok=yes";
    EXPECT_EQ(Describe(Call(vars, "sendAndLoad", {S("ask.cgi"), receiver, S("POST")})),
              "bool:true");
    EXPECT_EQ(Describe(Get(vars, "loaded")), "bool:true");
    EXPECT_EQ(Describe(Get(receiver, "ok")), "str:yes");
    EXPECT_EQ(table->Lookup(&score), nullptr);
    // The calls made without arguments left no entry. sendAndLoad shows as two: a send that asks
    // for a reply, then a load without an address.
    EXPECT_EQ(gHostCalls, (std::vector<std::string>{
                              "load vars.txt",
                              "load gone.txt",
                              "send post.cgi|_self||score=12|0",
                              "send ask.cgi||POST|score=12|1",
                              "load",
                          }));
    EXPECT_EQ(Describe(Call(vars, "getBytesTotal", {})), "float:0") << "slot 37 is empty";
    // The reply is a global as well, so it is cleared for the tests that follow.
    gReply = nullptr;
}

// ---------------------------------------------------------------------------
// Sound

// Sound objects are tested over a loaded movie's exports with the display
// list (display_list_test.cpp).

// ---------------------------------------------------------------------------
// XML

// A two-level tree: the document <a x="1"> with the children <b/> and
// text "t".
class TestXml final : public IVexXmlNode {
public:
    // A node does not own its parent or its children; the pointers refer to members of the
    // enclosing TestXml. The address of a node also serves as the handle given to the script
    // classes.
    struct Node {
        std::string name;
        std::string value;
        int type;
        Node* parent;
        std::vector<Node*> children;
        std::map<std::string, std::string> attributes;
    };
    // The children are left empty here because b and t are not constructed yet. Types 1 and 3 are
    // the DOM numbers for an element and a text node.
    Node document{"a", "", 1, nullptr, {}, {{"x", "1"}}};
    Node b{"b", "", 1, &document, {}, {}};
    Node t{"", "t", 3, &document, {}, {}};
    // Records only the calls that create, release, parse or load a document; reads and edits of
    // nodes are not listed.
    std::vector<std::string> calls;

    // Completes the tree once all three nodes exist.
    TestXml() { document.children = {&b, &t}; }

    static Node* N(void* handle) { return static_cast<Node*>(handle); }

    // Hands out the same fixed tree whatever the text is, and accepts null for a document created
    // without text.
    void* CreateDocument(const char* text) override {
        calls.push_back(std::string("create ") + (text != nullptr ? text : "null"));
        return &document;
    }
    // Nothing is freed, since the tree is part of this object; the call is just noted.
    void ReleaseDocument(void*) override { calls.push_back("release"); }
    void Parse(void*, const char* text) override { calls.push_back(std::string("parse ") + text); }
    void Load(void*, const char* url) override { calls.push_back(std::string("load ") + url); }
    // False means that there is no such text, which a script then reads as "null".
    bool GetContentType(void*, JXStringC&) override { return false; }
    bool GetDocTypeDecl(void*, JXStringC& out) override {
        out = "<!DOCTYPE a>";
        return true;
    }
    bool GetIgnoreWhite(void*) override { return true; }
    bool GetLoaded(void*) override { return true; }
    // The status and the two byte counts are all different, so answers that were mixed up would be
    // noticed.
    int32_t GetStatus(void*) override { return -2; }
    int32_t GetBytesTotal(void*) override { return 99; }
    int32_t GetBytesLoaded(void*) override { return 98; }
    int32_t ChildCount(void* node) override { return int32_t(N(node)->children.size()); }
    // The index is not checked and must lie between 0 and ChildCount - 1.
    void* ChildAt(void* node, int32_t index) override { return N(node)->children[size_t(index)]; }
    void* Related(void* node, Relation relation) override {
        Node* n = N(node);
        switch (relation) {
            case Relation::FirstChild:
                return n->children.empty() ? nullptr : n->children.front();
            case Relation::LastChild:
                return n->children.empty() ? nullptr : n->children.back();
            case Relation::Parent:
                return n->parent;
            // Sibling relations end up here, so a script sees nextSibling as undefined even for b,
            // which t follows.
            default:
                return nullptr;
        }
    }
    // An empty name is reported as absent and not as an empty string. GetValue treats values the
    // same way, which is why the document's nodeValue reads as "null".
    bool GetName(void* node, JXStringC& out) override {
        if (N(node)->name.empty()) {
            return false;
        }
        out = N(node)->name.c_str();
        return true;
    }
    bool GetValue(void* node, JXStringC& out) override {
        if (N(node)->value.empty()) {
            return false;
        }
        out = N(node)->value.c_str();
        return true;
    }
    int32_t GetNodeType(void* node) override { return N(node)->type; }
    void SetName(void* node, const char* name) override { N(node)->name = name; }
    void SetValue(void* node, const char* value) override { N(node)->value = value; }
    // The text is fixed and ignores both the node asked about and earlier edits.
    bool ToText(void*, JXStringC& out) override {
        out = "<a x=\"1\"><b />t</a>";
        return true;
    }
    int32_t AttributeCount(void* node) override { return int32_t(N(node)->attributes.size()); }
    bool AttributeAt(void* node, int32_t index, JXStringC& name, JXStringC& value) override {
        // Attributes are numbered in the sorted order of the map. The index must be below
        // AttributeCount, because the iterator is advanced without a check.
        auto it = N(node)->attributes.begin();
        std::advance(it, index);
        name = it->first.c_str();
        value = it->second.c_str();
        return true;
    }
    void SetAttribute(void* node, const char* name, const char* value) override {
        N(node)->attributes[name] = value;
    }
};

TEST_F(VexLibraryTest, XmlWithoutAnImplementationIsEmpty) {
    // With no implementation installed, an XML object can still be created, and its members give
    // neutral answers: the text "null", 0, false, undefined or an empty array. Writes are still
    // accepted with 1.
    gpVexXmlImpl = nullptr;
    VexValue* xml = run.Run("Push \"<a/>\", 1, \"XML\"\nNewObject\nReturn\nEnd");
    ASSERT_TRUE(xml->isXml());
    EXPECT_EQ(Describe(Get(xml, "nodeName")), "str:null");
    EXPECT_EQ(Describe(Call(xml, "hasChildNodes", {})), "bool:false");
    EXPECT_EQ(Describe(Get(xml, "status")), "int:0");
    EXPECT_EQ(Describe(Get(xml, "firstChild")), "undefined");
    EXPECT_EQ(Describe(Call(xml, "toString", {})), "str:null");
    EXPECT_EQ(Describe(Call(xml, "getBytesTotal", {})), "int:0");
    VexValue* children = Get(xml, "childNodes");
    ASSERT_TRUE(children->isArray());
    EXPECT_EQ(static_cast<VexArray*>(children)->GetLength(), 0);
    EXPECT_EQ(Describe(Get(xml, "createElement")), "undefined");
    EXPECT_EQ(Set(xml, "nodeValue", S("v")), 1);
}

TEST_F(VexLibraryTest, XmlOverATestImplementation) {
    TestXml impl;
    gpVexXmlImpl = &impl;
    {
        // The text "<a/>" is recorded but not parsed; the answers below come from the fixed tree
        // in impl.
        VexValue* xml = run.Run("Push \"<a/>\", 1, \"XML\"\nNewObject\nReturn\nEnd");
        ASSERT_TRUE(xml->isXml());
        EXPECT_EQ(Describe(Get(xml, "nodeName")), "str:a");
        EXPECT_EQ(Describe(Get(xml, "nodeValue")), "str:null");
        EXPECT_EQ(Describe(Get(xml, "docTypeDecl")), "str:<!DOCTYPE a>");
        EXPECT_EQ(Describe(Get(xml, "contentType")), "str:null");
        EXPECT_EQ(Describe(Get(xml, "status")), "int:-2");
        EXPECT_EQ(Describe(Get(xml, "loaded")), "bool:true");
        EXPECT_EQ(Describe(Call(xml, "getBytesLoaded", {})), "int:98");
        EXPECT_EQ(Describe(Call(xml, "hasChildNodes", {})), "bool:true");
        EXPECT_EQ(Describe(Call(xml, "toString", {})), "str:<a x=\"1\"><b />t</a>");

        VexValue* children = Get(xml, "childNodes");
        ASSERT_TRUE(children->isArray());
        auto* array = static_cast<VexArray*>(children);
        ASSERT_EQ(array->GetLength(), 2);
        VexValue* first = array->get(0);
        ASSERT_TRUE(first->isXmlNode());
        EXPECT_NE(first, array->get(1));
        // The handle shows which tree node a value stands for.
        EXPECT_EQ(static_cast<VexXmlNode*>(first)->GetHandle(), &impl.b);
        EXPECT_EQ(Describe(Get(array->get(1), "nodeValue")), "str:t");
        EXPECT_EQ(Describe(Get(array->get(1), "nodeType")), "int:3");
        // Both values are kept alive by Get, so they cannot share an address by chance. Comparing
        // node values therefore does not tell whether two of them mean the same tree node; their
        // handles do.
        EXPECT_NE(Get(xml, "firstChild"), Get(xml, "firstChild")) << "a new node value each read";
        EXPECT_EQ(Describe(Get(first, "parentNode")), "kind:32");
        EXPECT_EQ(Describe(Get(first, "nextSibling")), "undefined");

        VexValue* text = array->get(1);
        // The write is answered with 1 although the number is ignored, so the node itself has to
        // be checked. The next write shows that member names are matched without regard to case
        // here.
        EXPECT_EQ(Set(text, "nodeValue", I(5)), 1);
        EXPECT_EQ(impl.t.value, "t") << "a number changes nothing";
        EXPECT_EQ(Set(text, "NODEVALUE", S("u")), 1);
        EXPECT_EQ(impl.t.value, "u");
        EXPECT_EQ(Set(first, "nodeName", S("c")), 1);
        EXPECT_EQ(impl.b.name, "c");

        VexValue* attributes = Get(xml, "attributes");
        ASSERT_TRUE(attributes->isXmlAttributes());
        EXPECT_EQ(Describe(Get(attributes, "x")), "str:1");
        // The attributes value writes straight through to the implementation. The string for y
        // arrives, while the number for z is dropped, so the map ends up with x and y.
        Set(attributes, "y", S("2"));
        Set(attributes, "z", I(3));
        EXPECT_EQ(impl.document.attributes,
                  (std::map<std::string, std::string>{{"x", "1"}, {"y", "2"}}));

        Call(xml, "parseXml", {S("<q/>")});
        // A number is not taken as XML text, so this call must leave no entry in the list compared
        // at the end.
        Call(xml, "parseXml", {I(1)});
        Call(xml, "load", {S("a.xml")});
    }
    // A document that goes hands its tree back; a node does not.
    auto* node = new VexXmlNode(&impl.b);
    // Taking a reference and giving it back brings each value to the end of its use without the
    // fixture holding it.
    node->AddRef();
    node->Release();
    auto* document = new VexXml(nullptr);
    document->AddRef();
    document->Release();
    // Pending releases are carried out before the calls are compared, so that the document's
    // release is in the list.
    gpValuesToRelease->ReleaseValues();
    // The pointer is cleared while impl still exists. Values held by the fixture are released
    // later, after the locals of this function are gone.
    gpVexXmlImpl = nullptr;
    EXPECT_EQ(impl.calls, (std::vector<std::string>{"create <a/>", "parse <q/>", "load a.xml",
                                                    "create null", "release"}));
}

// ---------------------------------------------------------------------------
// Color

TEST_F(VexLibraryTest, ColourReadsAndWritesTheTargetTransform) {
    std::vector<VexCIH*> clips = support::MakeClipChain(2);
    VexCIH* sprite = clips[1];
    // Makes the second clip of the chain reachable for the script under the name "clip".
    SetTargetMember("clip", sprite);
    VexValue* colour = run.Run(
        "Push \"clip\"\nGetVariable\nPush 1, \"Color\"\nNewObject\n"
        "Return\nEnd");
    ASSERT_EQ(colour->getVtblIndex(), kVexKindScriptColour);
    ASSERT_EQ(static_cast<VexScriptColour*>(colour)->GetTarget(), sprite);

    // 0xFF8000 is red 255, green 128 and blue 0. setRGB turns the multipliers of the colour
    // channels to 0 and stores the parts as fractions in the add terms, so green becomes 128 /
    // 255. Reading them back gives the same number, 16744448.
    EXPECT_EQ(Describe(Call(colour, "setRGB", {I(0xFF8000)})), "undefined");
    EXPECT_EQ(Describe(Call(colour, "getRGB", {})), "int:16744448");
    // The holder keeps alpha first.
    EXPECT_EQ(sprite->colourTransform.multiplier[1], 0.0f);
    EXPECT_FLOAT_EQ(sprite->colourTransform.term[2], 128.0f / 255.0f);
    EXPECT_EQ(sprite->colourTransform.multiplier[0], 1.0f) << "alpha is not touched";
    EXPECT_FLOAT_EQ(sprite->GetProceduralProperty(8), 255.0f) << "the red add term";
    // The clip is also marked as having had its colour set by a script.
    EXPECT_NE(sprite->GetHolderFlags() & VexScriptColour::kColourSetByScriptFlag, 0u);

    VexObject* transform = Keep(VexCreateObject(8));
    JXStringC ra("ra");
    transform->GetHash().Set(&ra, I(50));
    // Starts again from the default transform, so that nothing set by setRGB above can show in the
    // results below.
    sprite->colourTransform = VexCXForm();
    // The upper-case spelling is deliberate: methods of a Color are found without regard to case.
    Call(colour, "SETTRANSFORM", {transform});
    const VexCXForm& set = sprite->colourTransform;
    // The members of the argument are percentages, so ra = 50 becomes a red multiplier of 0.5.
    // Members that were not given leave the defaults: green stays at 1 and the red term at 0.
    EXPECT_EQ(set.multiplier[1], 0.5f);
    EXPECT_EQ(set.multiplier[2], 1.0f);
    EXPECT_EQ(set.term[1], 0.0f);
    VexValue* read = Call(colour, "getTransform", {});
    ASSERT_TRUE(read->isObject());
    // Reading converts back to percentages: the multiplier 0.5 gives 50 and the untouched ones
    // give 100. Names ending in a are multipliers and those ending in b are add terms.
    const std::pair<const char*, const char*> members[] = {
        {"ra", "int:50"}, {"ga", "int:100"}, {"ba", "int:100"}, {"aa", "int:100"},
        {"rb", "int:0"},  {"gb", "int:0"},   {"bb", "int:0"},   {"ab", "int:0"},
    };
    for (const auto& [name, expected] : members) {
        EXPECT_EQ(Describe(Get(read, name)), expected) << name;
    }
    // getTransform takes no arguments and answers undefined when it is given one.
    EXPECT_EQ(Describe(Call(colour, "getTransform", {I(1)})), "undefined");

    // setRGB without an argument does nothing.
    sprite->colourTransform = VexCXForm();
    Call(colour, "setRGB", {});
    EXPECT_EQ(sprite->colourTransform, VexCXForm());

    // A colour for a number, and one without arguments, have no target.
    for (const char* script : {"Push 5, 1, \"Color\"\nNewObject\nReturn\nEnd",
                               "Push 0, \"Color\"\nNewObject\nReturn\nEnd"}) {
        SCOPED_TRACE(script);
        VexValue* loose = run.Run(script);
        ASSERT_EQ(loose->getVtblIndex(), kVexKindScriptColour);
        EXPECT_EQ(static_cast<VexScriptColour*>(loose)->GetTarget(), nullptr);
        for (const char* method : {"getRGB", "getTransform", "setRGB", "setTransform"}) {
            EXPECT_EQ(Describe(Call(loose, method, {I(0x00FF00)})), "undefined") << method;
        }
        // The clip was reset to the default transform above, so this shows that a colour without a
        // target did not change it.
        EXPECT_EQ(sprite->colourTransform, VexCXForm());
    }
}

// ---------------------------------------------------------------------------
// Construction

TEST_F(VexLibraryTest, NewMakesEveryLibraryClass) {
    struct Case {
        const char* className;
        int kind;
    };
    // The last two names are in lower case and still make a movie clip and a date, so class names
    // are matched without regard to case.
    const Case cases[] = {
        {"Color", kVexKindScriptColour},
        {"Date", kVexKindDate},
        {"Sound", kVexKindSound},
        {"TextFormat", kVexKindTextFormat},
        {"LoadVars", kVexKindLoadVars},
        {"Error", kVexKindError},
        {"XML", kVexKindXml},
        {"movieclip", kVexKindMovieClip},
        {"date", kVexKindDate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        // The common part stops before Return, so it can be finished in two ways: once to return
        // the object itself and once to return its TypeOf.
        const std::string make = std::string("Push 0, \"") + c.className + "\"\nNewObject\n";
        VexValue* object = run.Run(make + "Return\nEnd");
        EXPECT_EQ(int(object->getVtblIndex()), c.kind);
        EXPECT_NE(object->GetNativeHashVirtual()->Get__Proto__(), nullptr)
            << "linked to the class prototype";
        // None of these classes has a type name of its own.
        EXPECT_EQ(Describe(run.Run(make + "TypeOf\nReturn\nEnd")), "str:");
    }
}

}  // namespace
