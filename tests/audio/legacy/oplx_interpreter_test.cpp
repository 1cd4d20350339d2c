// The module interpreter: its update period, the operations with a state
// to keep (counters, shuffles, envelopes, delay lines, ramps) and the
// guarded cases where bank data would divide by zero or index outside a
// table; and a program that destroys its own instance.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "audio/legacy/Oplx.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_operations.h"
#include "audio/legacy/snd_numeric.h"
#include "oplx_fixture.h"

namespace {

using namespace oplxtest;
// The smallest value, used where negating or subtracting from it would overflow.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// One module state in an instance of its own, run operation by operation.
class OperationBench {
public:
    // The instance, class and bank hold raw pointers into this object's own members, so a bench is
    // to be used where it was built and not copied. The state bytes are copied in, so the caller's
    // set stays unchanged.
    explicit OperationBench(const StateBytes& state, std::vector<uint8_t> bankMemory = {})
        : mBytes(state.bytes), mMemory(std::move(bankMemory)) {
        // The update period is global to the runtime. Setting it for each bench keeps a period
        // left by another test from changing the times below.
        Aur9::CalculateOplxTimerFrequency(0.008f);  // 24 ms a run
        mBank.memory = mMemory.data();
        mBank.memorySize = static_cast<uint32_t>(mMemory.size());
        mClass.bank = &mBank;
        mClass.instanceSize = static_cast<uint32_t>(mBytes.size());
        mInstance.klass = &mClass;
        mInstance.bytes = mBytes.data();
    }
    // Calls the operation directly and returns its result. No program runs, so no copies happen
    // and inputs have to be written through State. The opcode indexes the table unchecked.
    int32_t Run(uint8_t opcode) {
        oplx::OperationContext context{&mInstance, &mInstruction, mInstance.View(0)};
        return oplx::kUpdateOperations[opcode](context);
    }
    // A live view of the state at offset 0. What is written here is seen by the next Run, and what
    // an operation stores stays for later runs.
    oplx::StateView State() { return mInstance.View(0); }

private:
    std::vector<uint8_t> mBytes;
    std::vector<uint8_t> mMemory;
    oplx::BankState mBank;
    oplx::ClassState mClass;
    oplx::ModuleInstance mInstance;
    oplx::Instruction mInstruction;
};

TEST(OplxInterpreter, UpdatePeriodIsTheSmallestMultipleAtLeast41Point6ASecond) {
    struct Case {
        float seconds;
        float period;
    };
    // The period is a whole number of timer calls. At 8 ms, three calls give 24 ms; at 5.3333 ms,
    // four give 21.3332, as a fifth would give 26.67 and fall below 41.6 runs a second. Calls of
    // 25 and 30 ms are already slower than that, so each one is a run, and a length of 0 gives a
    // period of 0.
    for (const Case& c : {Case{0.008f, 24.0f}, Case{0.0053333f, 21.3332f}, Case{0.025f, 25.0f},
                          Case{0.030f, 30.0f}, Case{0.0f, 0.0f}}) {
        // The argument is in seconds, while UpdatePeriod answers in milliseconds.
        Aur9::CalculateOplxTimerFrequency(c.seconds);
        EXPECT_NEAR(oplx::UpdatePeriod(), c.period, 1e-3f) << c.seconds;
    }
}

TEST(OplxInterpreter, CounterOutputsAnOverrideInsideItsRangeThenResumes) {
    // The range is 0 to 3, and the count goes from 1 to 2 on the first run. The last word is the
    // override; -1 lies outside the range and so means none.
    OperationBench bench(
        StateBytes(24).I32(0, 0).I32(4, 3).I32(8, 1).U8(12, 1).I32(16, 1).I32(20, -1));
    EXPECT_EQ(bench.Run(oplx::kOpCounter), 2);
    // While the override applies the count itself stands still, so both runs give 3 and the count
    // stays at 2.
    bench.State().SetI32(20, 3);
    EXPECT_EQ(bench.Run(oplx::kOpCounter), 3);
    EXPECT_EQ(bench.Run(oplx::kOpCounter), 3);
    // 7 is outside the range and therefore ignored: the count goes from 2 to 3, and the run after
    // that wraps to 0.
    bench.State().SetI32(20, 7);
    EXPECT_EQ(bench.Run(oplx::kOpCounter), 3) << "resumes from its own value, 2";
    EXPECT_EQ(bench.Run(oplx::kOpCounter), 0) << "wraps past the maximum";
    // A step down from the minimum wraps to the maximum.
    bench.State().SetU8(12, 0xFF);
    // The step byte is signed, so 0xFF is -1 and takes the count from 0 to below the minimum.
    EXPECT_EQ(bench.Run(oplx::kOpCounter), 3);
}

TEST(OplxInterpreter, ShuffleDrawsEachElementOncePerCycleWithoutRepeats) {
    // A fixed seed makes the sequence of draws the same each time the test runs.
    SNDI_randomseed(0);
    // Trigger word at 20 (offset 20 from the state), byte elements 10, 20, 30.
    OperationBench bench(StateBytes(24)
                             .U16(0, 20)
                             .U8(2, 1)
                             .I32(4, 100)
                             .U16(10, 3)
                             .U8(16, 10)
                             .U8(17, 20)
                             .U8(18, 30)
                             .I32(20, 1));
    // 0 is not among the possible outputs, so the very first draw passes the comparison.
    int32_t previous = 0;
    for (int cycle = 0; cycle < 200; ++cycle) {
        std::set<int32_t> seen;
        for (int draw = 0; draw < 3; ++draw) {
            const int32_t value = bench.Run(oplx::kOpRandomShuffle);
            // The previous value is carried from one cycle to the next, so this also catches a new
            // cycle that opens with the element that closed the last one.
            EXPECT_NE(value, previous) << "cycle " << cycle << " draw " << draw;
            seen.insert(value);
            previous = value;
        }
        // The base of 100 is added to each element. Three draws can only fill a set of three if
        // none of them repeats.
        EXPECT_EQ(seen, (std::set<int32_t>{110, 120, 130}));
    }
}

TEST(OplxInterpreter, WeightsSummingBelow100SometimesLeaveTheOutput) {
    SNDI_randomseed(0);
    std::vector<uint8_t> memory(32, 0);
    // Two weights of 30, which follow the table's 16-byte head. They sum to 60, so about 40 draws
    // in 100 choose neither entry; the other draws give the base of 5 plus the entry's index, 5 or
    // 6.
    memory[16] = 30;
    memory[17] = 30;
    OperationBench bench(StateBytes(20).I32(0, 0).I32(4, 5).I32(8, 2).I32(12, -1).I32(16, 1),
                         memory);
    std::set<int32_t> outputs;
    for (int i = 0; i < 400; ++i) {
        // The output is put back to -1 before each run. Otherwise a draw that leaves the output
        // alone would show the last drawn value and could not be told from a real draw.
        bench.State().SetI32(12, -1);
        outputs.insert(bench.Run(oplx::kOpRandomWeighted));
    }
    EXPECT_EQ(outputs, (std::set<int32_t>{-1, 5, 6}));
}

TEST(OplxInterpreter, EnvelopeAttacksReleasesStopsAndHolds) {
    // Gate word at 48. Segments: attack 48 ms to 1000, sustain 1e6 ms at
    // 1000, release 48 ms to 0 (segment 2).
    StateBytes state(52);
    // The order of these writes matters: the 32-bit write at 18 also covers bytes 20 and 21, so
    // the start value at 20 has to follow it.
    state.U16(0, 48).U8(16, 3).I32(18, 0).F32(20, 100.0f);
    // Names segment 2 as the release. Segments are pairs of duration and target from offset 24, so
    // segment 2 is the pair at 40.
    state.U16(18, 2);
    state.F32(24, 48.0f)
        .F32(28, 1000.0f)
        .F32(32, 1e6f)
        .F32(36, 1000.0f)
        .F32(40, 48.0f)
        .F32(44, 0.0f);
    OperationBench bench(state);
    // Sets the gate word and then runs once, so each line below is one 24 ms step.
    const auto run = [&](int32_t gate) {
        bench.State().SetI32(48, gate);
        return bench.Run(oplx::kOpEnvelope);
    };
    EXPECT_EQ(run(1), 100) << "starts at the start value";
    // From 100 towards 1000 over 48 ms, a 24 ms run covers half of the 900: 100 + 450 = 550.
    EXPECT_EQ(run(1), 550) << "half the attack in one 24 ms run";
    EXPECT_EQ(run(3), 550) << "the release segment is programmed";
    // The run that sees gate 3 only sets up the release and repeats 550. This one covers half the
    // way from 550 to 0, giving 275.
    EXPECT_EQ(run(3), 275);
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(run(2), 0) << "gate 2 holds";
    // The gate went from 0 to 2 before this 1, and that is enough to block the attack. It needs a
    // 0 in the run just before, as the next two lines show.
    EXPECT_EQ(run(1), 0) << "an attack starts only after gate 0";
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(run(1), 100) << "a new attack";
    EXPECT_EQ(run(2), 100);
    EXPECT_EQ(run(2), 100);
}

TEST(OplxInterpreter, DelayLineOfZeroGivesTheSameRunsValue) {
    // Input pair {value, delay} at 28, capacity 4.
    OperationBench bench(StateBytes(36).U16(0, 28).U16(2, 4).I32(8, -1));
    // Five values pass through a line of four, so the write position wraps within the loop.
    for (int32_t value : {5, 6, 7, 8, 9}) {
        bench.State().SetI32(28, value);
        EXPECT_EQ(bench.Run(oplx::kOpDelayLine), value);
    }
    // 48 ms is two runs.
    bench.State().SetI32(32, 48);
    std::vector<int32_t> outputs;
    for (int32_t value : {10, 11, 12, 13}) {
        bench.State().SetI32(28, value);
        outputs.push_back(bench.Run(oplx::kOpDelayLine));
    }
    // With a delay of two runs, the value 10 comes out two runs after it went in. The first two
    // outputs come from values written before it and are not checked.
    EXPECT_EQ(outputs[2], 10);
    EXPECT_EQ(outputs[3], 11);
}

TEST(OplxInterpreter, RampReachesItsTargetAndJumpsWithoutTime) {
    // From 0 to 1000 over 96 ms at normal rate: four runs.
    OperationBench bench(StateBytes(28).I32(16, 96).I32(20, 4096).I32(24, 1000).I32(8, -1));
    std::vector<int32_t> values;
    for (int i = 0; i < 5; ++i) {
        values.push_back(bench.Run(oplx::kOpRamp));
    }
    // 96 ms at 24 ms a run is four steps of 1000 / 4 = 250. The fifth run stays on the target
    // instead of going past it.
    EXPECT_EQ(values, (std::vector<int32_t>{250, 500, 750, 1000, 1000}));
    // With a duration of 0 there is no number of steps to divide by, so the output takes the new
    // target at once.
    bench.State().SetI32(16, 0);
    bench.State().SetI32(24, -20);
    EXPECT_EQ(bench.Run(oplx::kOpRamp), -20);
}

// Operations whose bank data would divide by zero, overflow or index
// outside a table give a defined value.
TEST(OplxInterpreter, GuardedValues) {
    struct Case {
        const char* name;
        uint8_t opcode;
        StateBytes state;
        int32_t expected;
    };
    // Index 10 is inside the table's index range, but at a step of 1.0 it points far past the
    // three elements, so the last one, 9, is expected.
    std::vector<uint8_t> table(32, 0);
    // Byte table: count 3, indices 0..10, step 1.0; elements 7, 8, 9.
    table[0] = 1;
    table[3] = 3;
    table[11] = 10;
    JX::Endian::big_put(table.data() + 12, std::bit_cast<uint32_t>(1.0f), 4);
    table[16] = 7;
    table[17] = 8;
    table[18] = 9;
    // Integer results wrap to 32 bits: 65536 * 65536 gives 0, and INT32_MAX + 1 gives INT_MIN. In
    // the two limit cases the first word is the limit: INT_MIN - 1 wraps to INT32_MAX, whose
    // minimum with -5 is -5, and the maximum of 100 and a product wrapped to 0 is 100.
    const std::vector<Case> cases = {
        {"divide by 0", oplx::kOpDivide, StateBytes(8).I32(0, 9).I32(4, 0), 0},
        {"INT_MIN / -1", oplx::kOpDivide, StateBytes(8).I32(0, kMin).I32(4, -1), kMin},
        {"divide truncates", oplx::kOpDivide, StateBytes(8).I32(0, -7).I32(4, 2), -3},
        {"modulo by 0", oplx::kOpModulo, StateBytes(8).I32(0, 9).I32(4, 0), 0},
        {"INT_MIN % -1", oplx::kOpModulo, StateBytes(8).I32(0, kMin).I32(4, -1), 0},
        {"modulo keeps the sign of a", oplx::kOpModulo, StateBytes(8).I32(0, -7).I32(4, 3), -1},
        {"multiply wraps", oplx::kOpMultiply, StateBytes(8).I32(0, 65536).I32(4, 65536), 0},
        {"add wraps", oplx::kOpAdd2, StateBytes(8).I32(0, INT32_MAX).I32(4, 1), kMin},
        {"random range 0 keeps the value", oplx::kOpRandom,
         StateBytes(16).I32(4, 0).I32(8, 42).I32(12, 1), 42},
        {"random range -5 keeps the value", oplx::kOpRandom,
         StateBytes(16).I32(4, -5).I32(8, 42).I32(12, 1), 42},
        {"shuffle with nothing to draw keeps the output", oplx::kOpRandomShuffle,
         StateBytes(24).U16(0, 20).U8(3, 1).U16(10, 1).I32(12, 77).I32(20, 1), 77},
        {"envelope segment of 0 ms jumps to its target", oplx::kOpEnvelope,
         StateBytes(36).U16(0, 32).U8(16, 1).F32(24, 0.0f).F32(28, 640.0f).I32(32, 1), 640},
        {"table index clamped into the table", oplx::kOpTable,
         StateBytes(16).I32(4, -1).I32(12, 10), 9},
        {"scale of NaN gives 0", oplx::kOpScale,
         StateBytes(12).U8(0, 1).F32(4, std::numeric_limits<float>::quiet_NaN()).I32(8, 3), 0},
        {"scale saturates", oplx::kOpScale, StateBytes(12).U8(0, 1).F32(4, 1e20f).I32(8, 3),
         INT32_MAX},
        {"multiplexer out of range", oplx::kOpMultiplexer, StateBytes(12).U8(0, 1).I32(4, 2), 0},
        {"oscillator without a period", oplx::kOpOscillator, StateBytes(16).I32(12, 5), 0},
        {"subtract with minimum", oplx::kOpSubtractMin,
         StateBytes(12).I32(0, -5).I32(4, kMin).I32(8, 1), -5},
        {"multiply with maximum", oplx::kOpMultiplyMax,
         StateBytes(12).I32(0, 100).I32(4, 65536).I32(8, 65536), 100},
    };
    for (const Case& c : cases) {
        // A new bench for each case, so no state carries over. The byte table goes to all of them,
        // though only the table case is about it.
        OperationBench bench(c.state, table);
        EXPECT_EQ(bench.Run(c.opcode), c.expected) << c.name;
    }
}

// A program whose destroy module fires on the first run, with modules and
// copies after it that would write into the freed instance.
TEST(OplxInterpreter, DestroyEndsTheRunOfItsInstance) {
    WithRuntime([](Harness& h) {
        const int handle = h.Load(OneClassBank("beep", 4, [](oplxasm::ClassBuilder& b) {
            const int create = b.Module(oplx::kOpCreate, StateBytes(4).I32(0, 1));
            const int destroy = b.Module(oplx::kOpDestroy, StateBytes(16));
            const int add = b.Module(oplx::kOpAdd2, StateBytes(8));
            const int out = b.Module(oplx::kOpSetGlobalVariable,
                                     StateBytes(24).I32(8, kMin).I32(12, INT32_MAX));
            b.Bind(out, 0, GlobalRef("out"), oplx::kBindGlobalVariable);
            // The create module's result fires the destroy module in the same run, ahead of the
            // add and output modules that follow in the program.
            b.Copy(create, -1, destroy, oplx::kDestroyTrigger);
            b.Copy(create, -1, add, 0);
            b.Copy(add, -1, add, 4);
            b.Copy(add, -1, out, 20);
        }));
        ASSERT_GT(handle, 0);
        Orvik::Class* first = h.Create("beep");
        // With two instances, the first is destroyed while the second has still to run, so the
        // walk over the running list must cope with losing its current entry.
        Orvik::Class* second = h.Create("beep");
        h.Pass(3);
        EXPECT_TRUE(oplx::sndoplx().running.IsEmpty());
        // 0 is the value "out" starts with in the schema, so it shows that the output module did
        // not write.
        EXPECT_EQ(h.Global("out"), 0) << "nothing after the destroy module ran";
        // The module instances are gone, but the registry references returned by Create still
        // belong to the test.
        first->Release();
        second->Release();
    });
}

}  // namespace
