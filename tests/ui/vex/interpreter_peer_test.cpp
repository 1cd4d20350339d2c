// Every program the interpreter benchmark times, run once as our byte code
// and once as the same JavaScript in Duktape: both must give the same
// value, so a speed-up that changes a result fails here rather than only
// skipping a benchmark.

#include <gtest/gtest.h>

#include <duktape.h>

#include "interpreter_programs.h"
#include "support/engine/engine_machine.h"
#include "support/vex/vex_runtime_fixture.h"
#include "support/vex/vex_script.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexValueVector.h"

namespace {

// The two starting values differ, so a run that fills in neither side cannot pass as equal.
struct Outcome {
    bool assembled = false;
    std::string error;
    double ours = -1;
    double peer = -2;
};

// Runs setup and then measure on each side and returns both numbers. The byte code runs in a
// runtime that lives only inside the lambda, so its result leaves as a plain double in outcome.
Outcome RunBothSides(const vexprograms::Program& program) {
    Outcome outcome;
    const int code = support::RunWithEngineHeap([&] {
        support::VexTestRuntimeOptions options;
        options.parameters.nRegisterBlockSize = 128;
        support::VexTestRuntime runtime(options);
        VexInterpreterHooks hooks(&runtime.hooks);
        VexSetRuntimeHooks(&hooks);
        VexObject* target = VexCreateObject(8);
        // The root and the reference hold target across both entries; each is given back after the
        // last run.
        target->incGCRoot();
        target->AddRef();
        vexprograms::FillData(target);
        VexActionInterpreter& vm = gVexActionInterpreter;
        support::VexScript setup(program.setup);
        support::VexScript measure(program.measure);
        outcome.assembled = setup.ok && measure.ok;
        outcome.error = setup.error + measure.error;
        if (outcome.assembled) {
            const auto saved = vm.PrepareForExecution();
            vm.runStream(setup.Begin(), target, -1, nullptr);
            vm.CleanupAfterExecution(saved);
            const auto entry = vm.PrepareForExecution();
            vm.runStream(measure.Begin(), target, measure.Length(), nullptr);
            // The result has to be read before PopTo drops it. An empty stack counts as -1.
            outcome.ours = vm.stackAt(0) != nullptr ? vm.stackAt(0)->toFloat() : -1;
            vm.Values().PopTo(0);
            vm.CleanupAfterExecution(entry);
            gpValuesToRelease->ReleaseValues();
        }
        target->decGCRoot();
        target->Release();
        // The local hooks object is destroyed before runtime, so the runtime's own hooks go back
        // in first.
        VexSetRuntimeHooks(&runtime.hooks);
    });
    EXPECT_EQ(code, 0) << "engine heap";

    duk_context* duk = duk_create_heap_default();
    duk_eval_string_noresult(duk, program.jsSetup);
    duk_eval_string(duk, program.jsMeasure);
    // A result that is not a number reads as NaN, which equals nothing and so fails the caller's
    // comparison.
    outcome.peer = duk_get_number(duk, -1);
    duk_pop(duk);
    duk_destroy_heap(duk);
    return outcome;
}

TEST(VexInterpreterPeer, EveryBenchmarkProgramGivesThePeersValue) {
    for (const vexprograms::NamedProgram& named : vexprograms::kAllPrograms) {
        SCOPED_TRACE(named.name);
        const Outcome outcome = RunBothSides(*named.program);
        // Stops on an assembly error, since ours would still be its starting -1 and the comparison
        // would say nothing useful.
        ASSERT_TRUE(outcome.assembled) << outcome.error;
        EXPECT_EQ(outcome.ours, outcome.peer);
    }
}

}  // namespace
