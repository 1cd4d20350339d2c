// Each micro program runs as our byte code (assembled with the stream
// assembler) and as JavaScript in Duktape, one after the other in the same
// process. Counters: ours_ns and duktape_ns per run, vs_duktape (Duktape's
// time over ours) and ours_over_duktape (our time over Duktape's).

#include <benchmark/benchmark.h>

#include <duktape.h>

#include <cstdio>
#include <functional>
#include <string>

#include "interpreter_programs.h"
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

using vexprograms::FillData;
using vexprograms::kConcat;
using vexprograms::kCount;
using vexprograms::kFib1;
using vexprograms::kFib2;
using vexprograms::kMembers;
using vexprograms::kPush;
using vexprograms::kSort;
using vexprograms::kSplitJoin;
using vexprograms::Program;

// Runs one program on both engines inside the engine heap. The setup code runs once for each side,
// then CompareWithPeer times the two measure bodies, and their last results must agree or the
// benchmark is marked as failed.
void RunProgram(benchmark::State& state, const Program& program) {
    const int code = support::RunWithEngineHeap([&] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = 128;
        support::VexTestRuntime runtime(options);
        // Built on the runtime's own hooks and living on this stack frame, so the runtime's hooks
        // are put back below before this object is destroyed.
        VexInterpreterHooks hooks(&runtime.hooks);
        VexSetRuntimeHooks(&hooks);
        VexObject* target = VexCreateObject(8);
        // The target owns the data and the definitions through the whole run, so it is held both
        // as a collector root and by a reference count; both holds are dropped at the end.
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
            // Defines fib1, fib2 and cmp once, outside the timing; the measured stream then finds
            // them by name through the same target.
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
                    // An empty stack yields -1, which no program returns, so a run that leaves no
                    // result shows up as a mismatch.
                    oursValue = vm.stackAt(0) != nullptr ? vm.stackAt(0)->toFloat() : -1;
                    // Clears the stack so that the next run's result is again found in slot 0.
                    vm.Values().PopTo(0);
                    vm.CleanupAfterExecution(entry);
                    // Releasing the values that the run left behind is part of our measured body,
                    // so its cost counts against us.
                    gpValuesToRelease->ReleaseValues();
                },
                [&] {
                    duk_eval_string(duk, program.jsMeasure);
                    peerValue = duk_get_number(duk, -1);
                    // The evaluation pushes one result each time; without the pop Duktape's stack
                    // would grow with every repeat.
                    duk_pop(duk);
                });
            duk_destroy_heap(duk);
            // Exact comparison works because the results are whole numbers no larger than
            // 1,000,000, which even a float holds exactly.
            if (oursValue != peerValue) {
                char message[96];
                std::snprintf(message, sizeof message, "results differ: ours %g, duktape %g",
                              oursValue, peerValue);
                state.SkipWithError(message);
            }
            // CompareWithPeer has to have filled both counters by now. With ours_ns at 200 and
            // vs_duktape at 3, Duktape took 600 ns and ours_over_duktape is 0.33.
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
// The same fib(20) as BM_FibPlain, but with n in a register instead of looked up by name, so the
// two together show what named parameters cost.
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
// The comparison function is itself byte code, so this measures calls from the sort back into the
// interpreter.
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
