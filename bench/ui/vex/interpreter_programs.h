/*
 * Pairs byte code text with JavaScript that must arrive at the same number, and builds the
 * starting data for the byte code side. A runner calls FillData on its target, runs setup once and
 * then measure as often as it needs; the JavaScript side runs jsSetup and then jsMeasure in the
 * same way. The measured code finds its functions and data by name, so it depends on those steps
 * coming first. The two sides share no memory: FillData and kJsDefinitions each build the data,
 * and a change to one needs the same change in the other.
 */
#pragma once

// The micro programs the interpreter is measured on, each as our byte code
// (for the stream assembler) and as the same JavaScript for the peer engine,
// and the data both sides start from. The benchmark times them; a test runs
// each once and checks that both sides agree.

#include <cstdint>
#include <string>

#include "ui/vex/VexArray.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"

namespace vexprograms {

struct Program {
    const char* setup;    // byte code run once (definitions)
    const char* measure;  // byte code run every time; Return leaves the check value
    const char* jsSetup;
    const char* jsMeasure;  // an expression whose value is the check value
    // Passed by the benchmark to its peer comparison.
    int repeats;
};

// Shared by all the programs as their setup. A call takes its arguments, then their count, then
// the name on the stack. The label in each function header marks the end of the body, where
// execution goes on after the definition. fib2 reads n from register 1 and fib1 looks it up by
// name; cmp returns a - b, which sorts ascending.
inline const char* const kFibDefinitions = R"(
  DefineFunction2 "fib2" 0 (1:n) end2
  Push r:1, 2
  LessThan2
  BranchIfFalse rec2
  Push r:1
  Return
rec2:
  Push r:1, 1
  Subtract
  Push 1, "fib2"
  CallFunction
  Push r:1, 2
  Subtract
  Push 1, "fib2"
  CallFunction
  Add2
  Return
end2:
  DefineFunction "fib1" (n) end1
  PushStringGetVar "n"
  Push 2
  LessThan2
  BranchIfFalse rec1
  PushStringGetVar "n"
  Return
rec1:
  PushStringGetVar "n"
  Push 1
  Subtract
  Push 1, "fib1"
  CallFunction
  PushStringGetVar "n"
  Push 2
  Subtract
  Push 1, "fib1"
  CallFunction
  Add2
  Return
end1:
  DefineFunction2 "cmp" 0 (1:a, 2:b) endCmp
  Push r:1, r:2
  Subtract
  Return
endCmp:
  End
)";

// The first seed is (12345 * 75 + 74) % 65537 = 8431. The joined string has 10,000 * 3 characters
// and 9,999 commas, 39,999 in all.
inline const char* const kJsDefinitions =
    "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }"
    "var seed = 12345; var data = [];"
    "for (var i = 0; i < 1000; i++) { seed = (seed * 75 + 74) % 65537; data.push(seed); }"
    "var parts = []; for (var i = 0; i < 10000; i++) parts.push('abc');"
    "var csv = parts.join(',');";

// StoreRegister leaves its value on the stack: the first Pop discards it, while in the loop it
// serves as the left operand of LessThan2. The test follows the increment, so the loop ends with
// register 1 at 1,000,000. The JavaScript breaks out of an endless loop to match the two branches
// of each pass.
inline const Program kCount = {
    kFibDefinitions,
    R"(
  PushByte 0
  StoreRegister 1
  Pop
loop:
  Push r:1
  Increment
  StoreRegister 1
  PushDWord 1000000
  LessThan2
  BranchIfFalse done
  BranchAlways loop
done:
  Push r:1
  Return
  End
)",
    kJsDefinitions,
    "(function () { var i = 0; while (true) { i++; if (!(i < 1000000)) break; } return i; })()", 1};

// The object and the name "x" for SetMember are pushed first and wait on the stack while o.x is
// read and incremented above them. The result is 100,000.
inline const Program kMembers = {
    kFibDefinitions,
    R"(
  Push "o", 0, "Object"
  NewObject
  SetVariable
  Push "o"
  GetVariable
  Push "x", 0
  SetMember
  PushByte 0
  StoreRegister 1
  Pop
loop:
  Push "o"
  GetVariable
  Push "x", "o"
  GetVariable
  Push "x"
  GetMember
  Increment
  SetMember
  Push r:1
  Increment
  StoreRegister 1
  PushDWord 100000
  LessThan2
  BranchIfTrue loop
  Push "o"
  GetVariable
  Push "x"
  GetMember
  Return
  End
)",
    kJsDefinitions,
    "(function () { var o = {x: 0}; for (var i = 0; i < 100000; i++) o.x = o.x + 1;"
    " return o.x; })()",
    1};

// Pushes the argument 20, the argument count 1 and the name; the result is 6765.
inline const Program kFib2 = {kFibDefinitions, "Push 20, 1, \"fib2\"\nCallFunction\nReturn\nEnd",
                              kJsDefinitions, "fib(20)", 1};
inline const Program kFib1 = {kFibDefinitions, "Push 20, 1, \"fib1\"\nCallFunction\nReturn\nEnd",
                              kJsDefinitions, "fib(20)", 1};

// The name "s" stays below the operands of Add2, so SetVariable finds name and value in order.
// 6,000 appends of ten characters give a length of 60,000.
inline const Program kConcat = {
    kFibDefinitions,
    R"(
  Push "s", ""
  SetVariable
  PushByte 0
  StoreRegister 1
  Pop
loop:
  Push "s"
  PushStringGetVar "s"
  Push "0123456789"
  Add2
  SetVariable
  Push r:1
  Increment
  StoreRegister 1
  PushWord 6000
  LessThan2
  BranchIfTrue loop
  PushStringGetVar "s"
  StringLength
  Return
  End
)",
    kJsDefinitions,
    "(function () { var s = ''; for (var i = 0; i < 6000; i++) s = s + '0123456789';"
    " return s.length; })()",
    1};

// CallMethod wants arguments, count, object and name in that order. split leaves its array on top,
// so the swaps move "-" and then the count 1 beneath it before join. Replacing one separator
// character by another keeps the length at 39,999.
inline const Program kSplitJoin = {kFibDefinitions, R"(
  Push ",", 1
  PushStringGetVar "csv"
  Push "split"
  CallMethod
  Push "-"
  StackSwap
  Push 1
  StackSwap
  Push "join"
  CallMethod
  StringLength
  Return
  End
)",
                                   kJsDefinitions, "csv.split(',').join('-').length", 1};

// Register 1 is both the counter and the pushed value, and register 2 holds the array.
// CallMethodPop discards what push returns, which would otherwise pile up on the stack for 100,000
// passes.
inline const Program kPush = {
    kFibDefinitions, R"(
  Push 0, "Array"
  NewObject
  StoreRegister 2
  Pop
  PushByte 0
  StoreRegister 1
  Pop
loop:
  Push r:1, 1, r:2, "push"
  CallMethodPop
  Push r:1
  Increment
  StoreRegister 1
  PushDWord 100000
  LessThan2
  BranchIfTrue loop
  Push r:2, "length"
  GetMember
  Return
  End
)",
    kJsDefinitions,
    "(function () { var a = []; for (var i = 0; i < 100000; i++) a.push(i);"
    " return a.length; })()",
    1};

// slice copies the data first, so every run sorts the same unsorted order instead of an array
// sorted by the run before. Only the smallest element is returned and checked.
inline const Program kSort = {kFibDefinitions, R"(
  Push 0
  PushStringGetVar "data"
  Push "slice"
  CallMethod
  StoreRegister 3
  Pop
  PushStringGetVar "cmp"
  Push 1, r:3, "sort"
  CallMethodPop
  Push r:3, 0
  GetMember
  Return
  End
)",
                              kJsDefinitions,
                              "data.slice().sort(function (a, b) { return a - b; })[0]", 1};

// The same data as the JavaScript side: the runtime's "data" and "csv".
inline void FillData(VexObject* target) {
    auto* data = new VexArray();
    int64_t seed = 12345;
    for (int i = 0; i < 1000; ++i) {
        // Must stay the same recurrence as in kJsDefinitions, with the seed stepped before it is
        // stored, so that element 0 is 8431 on both sides.
        seed = (seed * 75 + 74) % 65537;
        data->set(i, VexInteger::Create(int32_t(seed)));
    }
    JXStringC dataName("data");
    target->GetHash().Set(&dataName, data);
    std::string csv;
    for (int i = 0; i < 10000; ++i) {
        // The comma goes before every part but the first, which gives the same text as join(',').
        csv += i == 0 ? "abc" : ",abc";
    }
    JXStringC csvName("csv");
    target->GetHash().Set(&csvName, VexString::Create(csv.c_str()));
}

struct NamedProgram {
    const char* name;
    const Program* program;
};

// A test or tool that walks this table sees only what is listed, so a new program needs an entry
// here too.
inline const NamedProgram kAllPrograms[] = {
    {"counting loop", &kCount},     {"member read/write", &kMembers},
    {"fib with registers", &kFib2}, {"plain fib", &kFib1},
    {"concatenation", &kConcat},    {"split/join", &kSplitJoin},
    {"array push", &kPush},         {"sort with a script compare", &kSort},
};

}  // namespace vexprograms
