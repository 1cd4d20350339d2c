// Each micro program runs as our byte code (assembled with the stream
// assembler) and as JavaScript in Duktape, one after the other in the same
// process. Counters: ours_ns and duktape_ns per run, vs_duktape (Duktape's
// time over ours) and ours_over_duktape (our time over Duktape's).

#include <benchmark/benchmark.h>

#include <duktape.h>

#include <cstdio>
#include <functional>
#include <string>

#include "peer_ratio.h"
#include "support/engine/engine_machine.h"
#include "support/vex/vex_runtime_fixture.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexArray.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexObject.h"
#include "ui/vex/VexScalars.h"
#include "ui/vex/VexValueVector.h"

namespace {

struct Program {
    const char* setup;    // byte code run once (definitions)
    const char* measure;  // byte code run every time; Return leaves the check value
    const char* jsSetup;
    const char* jsMeasure;  // an expression whose value is the check value
    int repeats;
};

const char* const kFibDefinitions = R"(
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

const char* const kJsDefinitions =
    "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }"
    "var seed = 12345; var data = [];"
    "for (var i = 0; i < 1000; i++) { seed = (seed * 75 + 74) % 65537; data.push(seed); }"
    "var parts = []; for (var i = 0; i < 10000; i++) parts.push('abc');"
    "var csv = parts.join(',');";

const Program kCount = {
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
    "(function () { var i = 0; while (true) { i++; if (!(i < 1000000)) break; } return i; })()",
    1};

const Program kMembers = {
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

const Program kFib2 = {kFibDefinitions, "Push 20, 1, \"fib2\"\nCallFunction\nReturn\nEnd",
                       kJsDefinitions, "fib(20)", 1};
const Program kFib1 = {kFibDefinitions, "Push 20, 1, \"fib1\"\nCallFunction\nReturn\nEnd",
                       kJsDefinitions, "fib(20)", 1};

const Program kConcat = {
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

const Program kSplitJoin = {kFibDefinitions, R"(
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

const Program kPush = {kFibDefinitions, R"(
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

const Program kSort = {kFibDefinitions, R"(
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
void FillData(VexObject* target) {
    auto* data = new VexArray();
    int64_t seed = 12345;
    for (int i = 0; i < 1000; ++i) {
        seed = (seed * 75 + 74) % 65537;
        data->set(i, VexInteger::Create(int32_t(seed)));
    }
    JXStringC dataName("data");
    target->GetHash().Set(&dataName, data);
    std::string csv;
    for (int i = 0; i < 10000; ++i) {
        csv += i == 0 ? "abc" : ",abc";
    }
    JXStringC csvName("csv");
    target->GetHash().Set(&csvName, VexString::Create(csv.c_str()));
}

void RunProgram(benchmark::State& state, const Program& program) {
    const int code = support::RunWithEngineHeap([&] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = 128;
        support::VexTestRuntime runtime(options);
        VexInterpreterHooks hooks(&runtime.hooks);
        VexSetRuntimeHooks(&hooks);
        VexObject* target = VexCreateObject(8);
        target->incGCRoot();
        target->AddRef();
        FillData(target);
        VexActionInterpreter& vm = gVexActionInterpreter;
        support::VexScript setup(program.setup);
        support::VexScript measure(program.measure);
        if (!setup.ok || !measure.ok) {
            state.SkipWithError((setup.error + measure.error).c_str());
        } else {
            const auto saved = vm.PrepareForExecution();
            vm.runStream(setup.Begin(), target, -1, nullptr);
            vm.CleanupAfterExecution(saved);

            duk_context* duk = duk_create_heap_default();
            duk_eval_string_noresult(duk, program.jsSetup);
            double oursValue = 0;
            double peerValue = 0;
            benchpeer::CompareWithPeer(
                state, "duktape", program.repeats,
                [&] {
                    const auto entry = vm.PrepareForExecution();
                    vm.runStream(measure.Begin(), target, measure.Length(), nullptr);
                    oursValue = vm.stackAt(0) != nullptr ? vm.stackAt(0)->toFloat() : -1;
                    vm.Values().PopTo(0);
                    vm.CleanupAfterExecution(entry);
                    gpValuesToRelease->ReleaseValues();
                },
                [&] {
                    duk_eval_string(duk, program.jsMeasure);
                    peerValue = duk_get_number(duk, -1);
                    duk_pop(duk);
                });
            duk_destroy_heap(duk);
            if (oursValue != peerValue) {
                char message[96];
                std::snprintf(message, sizeof message, "results differ: ours %g, duktape %g",
                              oursValue, peerValue);
                state.SkipWithError(message);
            }
            const double vs = state.counters["vs_duktape"];
            state.counters["ours_over_duktape"] = vs > 0 ? 1.0 / vs : 0.0;
            state.counters["duktape_ns"] = benchmark::Counter(state.counters["ours_ns"] * vs);
        }
        target->decGCRoot();
        target->Release();
        VexSetRuntimeHooks(&runtime.hooks);
    });
    if (code != 0) {
        state.SkipWithError("engine heap failed");
    }
}

void BM_CountingLoop(benchmark::State& state) {
    RunProgram(state, kCount);
}
void BM_MemberReadWrite(benchmark::State& state) {
    RunProgram(state, kMembers);
}
void BM_FibRegisters(benchmark::State& state) {
    RunProgram(state, kFib2);
}
void BM_FibPlain(benchmark::State& state) {
    RunProgram(state, kFib1);
}
void BM_Concatenate60K(benchmark::State& state) {
    RunProgram(state, kConcat);
}
void BM_SplitJoin10K(benchmark::State& state) {
    RunProgram(state, kSplitJoin);
}
void BM_ArrayPush100K(benchmark::State& state) {
    RunProgram(state, kPush);
}
void BM_SortScriptCompare(benchmark::State& state) {
    RunProgram(state, kSort);
}

BENCHMARK(BM_CountingLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibRegisters)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Concatenate60K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitJoin10K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayPush100K)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortScriptCompare)->Unit(benchmark::kMillisecond);

}  // namespace
