// The value operations of the module programs: triggers, counters, random
// choices, envelopes, ramps, tables, delay lines and arithmetic. Values that
// the bank data divides by or indexes with are guarded: such an operation
// leaves its output as it was or gives 0 instead of faulting.

#include "audio/legacy/oplx_operations.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/snd_numeric.h"
#include "core/files/ByteOrder.h"

namespace oplx {

// Computes the steps of a module program. An operation reads its inputs at fixed offsets in its
// own part of the instance's state, keeps what it must remember there too, and returns one
// int32_t, which RunInstance can copy to other places in the state. RunInstance picks the
// operation from kUpdateOperations by opcode, and timed operations advance by one update period
// per run. Weights and lookup tables stay in bank memory and are fetched through ReadBankWord,
// which yields 0 and false for a range that leaves the bank.
bool ReadBankWord(const BankState& bank, uint64_t offset, uint32_t width, uint32_t& value) {
    if (offset > bank.memorySize || width > bank.memorySize - offset) {
        value = 0;
        return false;
    }
    value = JX::Endian::big_get(bank.memory + offset, width);
    return true;
}

namespace {

constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();

// Keeps the low 32 bits, so sums formed in 64 bits wrap without signed overflow: 2147483647 + 1
// becomes -2147483648.
int32_t Wrap(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}
// Holds the value at the nearest int32_t limit instead: 3000000000 becomes 2147483647.
int32_t Saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, kIntMin, kIntMax));
}
// Milliseconds between two program runs. With engine calls 0.005 s apart,
// CalculateOplxTimerFrequency settles on 4 calls per run, which makes this about 20.
float Period() {
    return UpdatePeriod();
}

// Returns the trigger and clears it, so a value set in the template shows up in the first run and
// reads 0 afterwards unless something writes it again.
int32_t UpdateCreate(OperationContext& c) {
    const int32_t trigger = c.state.I32(0);
    c.state.SetI32(0, 0);
    return trigger;
}

int32_t UpdateDestroy(OperationContext& c) {
    if (c.state.I32(kDestroyTrigger) == 0) {
        return 0;
    }
    DestroyModuleInstance(c.instance);
    // The state view now points at freed bytes; this flag makes RunInstance leave before it copies
    // results.
    c.destroyed = true;
    return 0;
}

int32_t UpdateCounter(OperationContext& c) {
    StateView& s = c.state;
    const int32_t low = s.I32(0);
    const int32_t high = s.I32(4);
    const int32_t override = s.I32(20);
    // An override inside the counter's range is returned as it is and leaves the stored count
    // untouched; one outside the range has no effect.
    if (low <= override && override <= high) {
        return override;
    }
    int32_t value = s.I32(8);
    if (s.I32(16) > 0) {
        const int64_t next = int64_t{value} + s.S8(12);
        // Leaving the range lands on the opposite end with no carry: in 1 to 4, stepping 3 from 3
        // gives 1, and stepping -1 from 1 gives 4.
        value = next > high ? low : next < low ? high : static_cast<int32_t>(next);
        s.SetI32(8, value);
    }
    return value;
}

// Draws when triggered and otherwise repeats the last value. Base 10 with range 4 gives 10 to 13;
// a range of 0 or less keeps the old value, which also avoids a modulo by 0.
int32_t UpdateRandom(OperationContext& c) {
    StateView& s = c.state;
    const int32_t range = s.I32(4);
    if (s.I32(12) != 0 && range > 0) {
        const uint32_t draw = iSNDrandom() % static_cast<uint32_t>(range);
        s.SetI32(8, Wrap(int64_t{draw} + s.I32(0)));
    }
    return s.I32(8);
}

// Shuffles a list kept in the instance one draw at a time: the chosen element is swapped to the
// current position, so it cannot come up again in the same round.
int32_t UpdateRandomShuffle(OperationContext& c) {
    StateView& s = c.state;
    const int64_t trigger = s.U16(0);
    if (s.I32(trigger) != 0) {
        const uint32_t width = s.U8(2) == 1 ? 1u : 2u;
        const int64_t position = s.U16(8);
        const int64_t count = s.U16(10);
        // The byte at 3 is 1 just after a round has ended and shortens the choice by one. This
        // leaves out the last slot, which holds the element drawn last, so it is not repeated at
        // once. Four elements give spans of 4, 3, 2, 1 and then 3.
        const int64_t span = count - position - s.S8(3);
        if (span > 0) {
            const int64_t j = position + iSNDrandom() % static_cast<uint32_t>(span);
            const uint32_t drawn = s.Unsigned(16 + j * width, width);
            s.PutUnsigned(16 + j * width, s.Unsigned(16 + position * width, width), width);
            s.PutUnsigned(16 + position * width, drawn, width);
            s.SetI32(12, Wrap(int64_t{drawn} + s.I32(4)));
            const bool wrapped = position + 1 >= count;
            s.SetU16(8, wrapped ? 0 : static_cast<uint16_t>(position + 1));
            s.SetS8(3, wrapped ? 1 : 0);
        }
    }
    return s.I32(12);
}

// Picks an index by weight. With weights 50, 30 and 20, a draw of 65 passes the sum 50 and stops
// at 80, giving the base plus 1. If the weights end before the sum exceeds the draw, the previous
// output stays.
int32_t UpdateRandomWeighted(OperationContext& c) {
    StateView& s = c.state;
    if (s.I32(16) != 0) {
        const BankState& bank = *c.instance->klass->bank;
        const uint32_t holder = s.Unsigned(0, 4);
        const uint32_t draw = iSNDrandom() % 100u;
        const int32_t count = s.I32(8);
        int64_t sum = 0;
        for (int32_t i = 0; i < count; ++i) {
            uint32_t weight = 0;
            // A weight outside the bank ends the search with the output unchanged.
            if (!ReadBankWord(bank, uint64_t{holder} + 16u + uint32_t(i), 1, weight)) {
                break;
            }
            sum += static_cast<int8_t>(weight);
            if (static_cast<uint32_t>(sum) > draw) {
                s.SetI32(12, Wrap(int64_t{s.I32(4)} + i));
                break;
            }
        }
    }
    return s.I32(12);
}

// Fires once on entering the first range and then waits until the input has been in the second.
// Firing at 80 to 100 and re-arming at 0 to 50, the inputs 90, 60, 90, 40, 90 give 1, 0, 0, 0, 1.
int32_t UpdateRangeTrigger(OperationContext& c) {
    StateView& s = c.state;
    const int32_t input = s.I32(20);
    if (s.I32(0) <= input && input <= s.I32(4)) {
        if (s.S8(16) == 0) {
            s.SetS8(16, 1);
            s.SetS8(17, 1);
            return 1;
        }
        s.SetS8(17, 0);
        return 0;
    }
    if (s.I32(8) <= input && input <= s.I32(12)) {
        s.SetS8(16, 0);
    }
    s.SetS8(17, 0);
    return 0;
}

int32_t UpdateDelayTrigger(OperationContext& c) {
    StateView& s = c.state;
    // A trigger restarts the wait even if one is running; a trigger held nonzero starts it anew in
    // each run.
    if (s.I32(8) != 0) {
        s.SetF32(0, 0.0f);
    }
    const float elapsed = s.F32(0);
    if (elapsed >= 0.0f) {
        // The time is tested before it is advanced, so a delay of 0 fires in the triggering run.
        // With a period of 20, a delay of 50 fires three runs later, when the elapsed time reads
        // 60.
        if (elapsed >= static_cast<float>(s.I32(12))) {
            s.SetU8(4, 1);
            // A negative time means idle, so the operation does not fire again until the next
            // trigger.
            s.SetF32(0, -1.0f);
            return 1;
        }
        s.SetF32(0, elapsed + Period());
    }
    s.SetU8(4, 0);
    return 0;
}

int32_t UpdateStateGenerator(OperationContext& c) {
    StateView& s = c.state;
    const int64_t triggers = s.U16(0);
    const uint32_t count = s.U8(2);
    for (uint32_t i = 0; i < count; ++i) {
        // The lowest nonzero trigger wins and selects the value of the same index; without one the
        // last value is held.
        if (s.I32(triggers + 4 * int64_t{i}) != 0) {
            s.SetI32(4, s.I32(8 + 4 * int64_t{i}));
            break;
        }
    }
    return s.I32(4);
}

// Gives 1 if one or more inputs are nonzero, else 0, also for a count of 0.
int32_t UpdateMerge(OperationContext& c) {
    const uint32_t count = c.state.U8(0);
    for (uint32_t i = 0; i < count; ++i) {
        if (c.state.I32(4 + 4 * int64_t{i}) != 0) {
            return 1;
        }
    }
    return 0;
}

// Starts segment `segment`; one of duration 0 or less goes straight to its
// target and ends with the next run.
void ProgramSegment(StateView& s, uint32_t segment) {
    // A segment is 8 bytes, its duration followed by its target, so segment 2 starts at 40.
    const int64_t at = 24 + 8 * int64_t{segment};
    const float duration = s.F32(at);
    const float target = s.F32(at + 4);
    // Written as a negation so that a duration that is not a number takes this path as well.
    if (!(duration > 0.0f)) {
        s.SetF32(12, target);
        s.SetF32(4, 0.0f);
        s.SetF32(8, 0.0f);
        return;
    }
    s.SetF32(4, duration);
    // The step is per run: going from 0 to 100 in 200 ms with a period of 20 adds 10 each time.
    s.SetF32(8, (target - s.F32(12)) / duration * Period());
}

// Follows the gate: 1 starts and runs the segments, 3 moves on to the release segment, 2 freezes
// the level and other values silence it. The run that starts a timed segment does not advance it
// yet.
int32_t UpdateEnvelope(OperationContext& c) {
    StateView& s = c.state;
    const int32_t gate = s.I32(s.U16(0));
    const int8_t previous = s.S8(2);
    const uint32_t count = s.U8(16);
    const int16_t release = s.S16(18);
    uint32_t segment = s.U8(3);
    // Only a change of the gate from 0 to 1 restarts the envelope; going from 3 back to 1
    // continues with the current segment.
    if (gate == 1 && previous == 0) {
        segment = 0;
        s.SetU8(3, 0);
        s.SetF32(12, s.F32(20));
        if (count > 0) {
            ProgramSegment(s, 0);
        }
    } else if (gate == 3 && previous != 3 && static_cast<int32_t>(segment) < release) {
        // A release segment past the last one has nothing to program.
        if (static_cast<uint32_t>(release) < count) {
            s.SetU8(3, static_cast<uint8_t>(release));
            // The release ramp starts from the level reached so far, so there is no jump.
            ProgramSegment(s, static_cast<uint32_t>(release));
        }
    } else if ((gate == 1 || gate == 3) && segment < count) {
        const float remaining = s.F32(4) - Period();
        s.SetF32(4, remaining);
        if (remaining <= 0.0f) {
            // Sets the exact target at the end of a segment, which removes rounding error gathered
            // by the steps.
            s.SetF32(12, s.F32(24 + 8 * int64_t{segment} + 4));
            ++segment;
            s.SetU8(3, static_cast<uint8_t>(segment));
            if (segment >= count) {
                // Past the last segment the level is 0 whatever the last target was, and it stays
                // 0 in later runs with gate 1 or 3.
                s.SetF32(12, 0.0f);
            } else {
                ProgramSegment(s, segment);
            }
        } else {
            s.SetF32(12, s.F32(12) + s.F32(8));
        }
    } else if (gate != 2) {
        s.SetF32(12, 0.0f);
    }
    s.SetS8(2, static_cast<int8_t>(gate));
    return SNDI_ftoiround(s.F32(12));
}

// Elements start 16 bytes into the table and are signed: type 1 has one byte, type 2 two bytes and
// other types four. An element outside the bank reads as 0.
int32_t TableElement(const BankState& bank, uint32_t table, uint32_t type, int64_t index) {
    uint32_t value = 0;
    if (type == 1) {
        ReadBankWord(bank, uint64_t{table} + 16u + uint64_t(index), 1, value);
        return static_cast<int8_t>(value);
    }
    if (type == 2) {
        ReadBankWord(bank, uint64_t{table} + 16u + 2u * uint64_t(index), 2, value);
        return static_cast<int16_t>(value);
    }
    ReadBankWord(bank, uint64_t{table} + 16u + 4u * uint64_t(index), 4, value);
    return static_cast<int32_t>(value);
}

int32_t UpdateTable(OperationContext& c) {
    StateView& s = c.state;
    const int32_t input = s.I32(12);
    // The lookup runs only when the input differs from the last one seen; otherwise the stored
    // output is returned.
    if (input != s.I32(4)) {
        s.SetI32(4, input);
        const BankState& bank = *c.instance->klass->bank;
        const uint32_t table = s.Unsigned(0, 4);
        uint32_t header[4] = {};
        ReadBankWord(bank, table, 1, header[0]);
        ReadBankWord(bank, uint64_t{table} + 2u, 2, header[1]);
        uint32_t low = 0;
        uint32_t high = 0;
        uint32_t stepBits = 0;
        ReadBankWord(bank, uint64_t{table} + 4u, 4, low);
        ReadBankWord(bank, uint64_t{table} + 8u, 4, high);
        ReadBankWord(bank, uint64_t{table} + 12u, 4, stepBits);
        const int64_t count = header[1];
        if (count > 0) {
            const int64_t last = count - 1;
            // Turns the input into an index from the low bound: with bounds 10 and 20, an input of
            // 25 is clipped to 20 and gives index 10, which is then held to the last element.
            const int64_t index =
                std::clamp<int64_t>(int64_t{SNDI_clipint32(input, static_cast<int32_t>(low),
                                                           static_cast<int32_t>(high))} -
                                        static_cast<int32_t>(low),
                                    0, last);
            const float step = std::bit_cast<float>(stepBits);
            int32_t output = 0;
            if (step == 1.0f) {
                output = TableElement(bank, table, header[0], index);
            } else {
                const float x = static_cast<float>(index) * step;
                // Rounding x - 0.5 finds the element below x. For a whole x inside the table
                // either rounding of the half gives the same output, since the fraction becomes 0
                // or 1 to match.
                const int64_t first = std::clamp<int64_t>(SNDI_ftoiround(x - 0.5f), 0, last);
                const int64_t second = std::min(first + 1, last);
                const float fraction = x - static_cast<float>(first);
                const float a = static_cast<float>(TableElement(bank, table, header[0], first));
                const float b = static_cast<float>(TableElement(bank, table, header[0], second));
                // With a step of 0.5, index 3 gives x = 1.5, so elements 10 and 20 at positions 1
                // and 2 give 15.
                output = SNDI_ftoiround(a + fraction * (b - a));
            }
            s.SetI32(8, output);
        }
    }
    return s.I32(8);
}

// A ring of words from 12 on, with the input and its delay in a separate pair of words found
// through the offset at 0. The delay is the distance the write position keeps ahead of the read
// position.
int32_t UpdateDelayLine(OperationContext& c) {
    StateView& s = c.state;
    const uint32_t capacity = s.U16(2);
    // An empty ring would make the wrap below divide by 0.
    if (capacity == 0) {
        return 0;
    }
    const int64_t input = s.U16(0);
    const int32_t delay = s.I32(input + 4);
    uint32_t write = s.U16(4);
    uint32_t read = s.U16(6);
    if (delay != s.I32(8)) {
        s.SetI32(8, delay);
        const int32_t used = std::max(delay, 0);
        if (delay < 0) {
            s.SetI32(input + 4, 0);
        }
        // Converts milliseconds to whole runs, rounded: a delay of 45 with a period of 20 gives
        // 2.75 and so 2 runs.
        const float runs = 0.5f + static_cast<float>(used) / Period();
        // The range is tested before the cast, because converting a float too large for the
        // integer type is undefined. Too long a delay, or a quotient that is not a number, becomes
        // the longest the ring can hold.
        const int64_t n = std::min<int64_t>(runs >= static_cast<float>(capacity) || !(runs == runs)
                                                ? capacity - 1
                                                : static_cast<int64_t>(runs),
                                            capacity - 1);
        write = static_cast<uint32_t>(read + n);
    }
    // Stored positions may equal the capacity and are folded back here: in a ring of 8, reading at
    // 6 with 3 runs of delay writes at 9, which is slot 1.
    if (write >= capacity) {
        write -= capacity;
        if (write >= capacity) {
            write %= capacity;
        }
    }
    if (read >= capacity) {
        read = 0;
    }
    // Written before the read, so that with a delay of 0 the current input comes out in the same
    // run.
    s.SetI32(12 + 4 * int64_t{write}, s.I32(input));
    const int32_t result = s.I32(12 + 4 * int64_t{read});
    s.SetU16(4, static_cast<uint16_t>(write + 1));
    s.SetU16(6, static_cast<uint16_t>(read + 1));
    return result;
}

int32_t UpdateMultiplexer(OperationContext& c) {
    const int32_t selector = c.state.I32(4);
    // Selectors count from 1, so 2 takes the word at 12; 0 or a value past the count gives 0.
    if (selector >= 1 && selector <= c.state.U8(0)) {
        return c.state.I32(8 + 4 * int64_t{selector - 1});
    }
    return 0;
}

int32_t UpdateDemultiplexer(OperationContext& c) {
    StateView& s = c.state;
    const int32_t count = s.U8(0);
    const int16_t previous = s.S16(2);
    if (previous >= 1 && previous <= count) {
        // Clears the output fed last time before the new one is set, so that a change of selector
        // leaves no old value behind.
        s.SetI32(12 + 4 * int64_t{previous - 1}, 0);
    }
    const int32_t selector = s.I32(4);
    if (selector >= 1 && selector <= count) {
        s.SetI32(12 + 4 * int64_t{selector - 1}, s.I32(8));
        s.SetS16(2, static_cast<int16_t>(selector));
    }
    // The result is the first output; the others stay in the state, where the program's copies can
    // fetch them.
    return s.I32(12);
}

// The largest or smallest of the inputs from 4 on. The first input is read in any case, so a count
// of 0 returns that word.
template <bool kLargest>
int32_t UpdateExtreme(OperationContext& c) {
    const uint32_t count = c.state.U8(0);
    int32_t best = c.state.I32(4);
    for (uint32_t i = 1; i < count; ++i) {
        const int32_t value = c.state.I32(4 + 4 * int64_t{i});
        best = kLargest ? std::max(best, value) : std::min(best, value);
    }
    return best;
}

// Inputs 50 and 80 with a factor of 0.01 give 40. With a count of 0 the product stays 1 and the
// result is the rounded factor.
int32_t UpdateScale(OperationContext& c) {
    const uint32_t count = c.state.U8(0);
    float product = 1.0f;
    for (uint32_t i = 0; i < count; ++i) {
        product *= static_cast<float>(c.state.I32(8 + 4 * int64_t{i}));
    }
    return SNDI_ftoiround(product * c.state.F32(4));
}

// Callers pass a count from a single byte, so at most 255 words are added and the 64-bit sum
// cannot overflow.
int64_t Sum(const StateView& s, int64_t first, uint32_t count) {
    int64_t sum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        sum += s.I32(first + 4 * int64_t{i});
    }
    return sum;
}

int32_t UpdateAdd(OperationContext& c) {
    return Wrap(Sum(c.state, 4, c.state.U8(0)));
}
int32_t UpdateSubtract(OperationContext& c) {
    return Wrap(int64_t{c.state.I32(0)} - c.state.I32(4));
}
int32_t UpdateMultiply(OperationContext& c) {
    return Wrap(int64_t{c.state.I32(0)} * c.state.I32(4));
}
int32_t UpdateDivide(OperationContext& c) {
    const int32_t a = c.state.I32(0);
    const int32_t b = c.state.I32(4);
    if (b == 0) {
        return 0;
    }
    // The smallest int32_t divided by -1 does not fit and is undefined in C++, so that divisor is
    // handled by a wrapping negation.
    return b == -1 ? Wrap(-int64_t{a}) : a / b;
}
int32_t UpdateModulo(OperationContext& c) {
    const int32_t a = c.state.I32(0);
    const int32_t b = c.state.I32(4);
    // A remainder by -1 is 0 in any case, and computing it for the smallest int32_t would be
    // undefined. Otherwise the sign follows the dividend: -7 by 3 gives -1.
    return b == 0 || b == -1 ? 0 : a % b;
}

int32_t UpdateOscillator(OperationContext& c) {
    StateView& s = c.state;
    const int32_t period = s.I32(8);
    if (period < 1) {
        return 0;
    }
    float phase = s.F32(4);
    // Phase lives in state that a copy can overwrite, so it is brought back to 0 up to 1 before
    // use; a negative or non-finite one restarts the cycle.
    if (!std::isfinite(phase) || phase < 0.0f) {
        phase = 0.0f;
    } else if (phase >= 1.0f) {
        phase -= std::floor(phase);
    }
    const float amplitude = static_cast<float>(s.I32(12));
    float value = 0.0f;
    switch (s.U8(0)) {
        case 0:
            // The sine takes 1024 steps to a cycle, so phase 0.25 asks for step 256; the division
            // by 65536 removes the sine's fixed-point scale.
            value =
                static_cast<float>(iSNDsin(SNDI_ftoiround(1024.0f * phase))) * amplitude / 65536.0f;
            break;
        case 1:
            value = phase >= 0.5f ? amplitude : 0.0f;
            break;
        case 2:
            value = phase * amplitude;
            break;
        default:
            // Rises to the amplitude at phase 0.5 and falls again: with amplitude 100, phases 0.25
            // and 0.75 both give 50.
            value = phase < 0.5f ? 2.0f * phase * amplitude : 2.0f * (1.0f - phase) * amplitude;
            break;
    }
    // Advances after the value is taken: a period of 1000 with runs 20 ms apart adds 0.02. A
    // result of 1 or more is folded back in the next run.
    s.SetF32(4, phase + Period() / static_cast<float>(period));
    return SNDI_ftoiround(value);
}

// Moves the current value towards the target by one step per run and returns it rounded.
int32_t UpdateRamp(OperationContext& c) {
    StateView& s = c.state;
    const int32_t target = s.I32(24);
    const float goal = static_cast<float>(target);
    float current = s.F32(0);
    if (current == goal) {
        return target;
    }
    const int32_t time = s.I32(16);
    // A new target or time plans the step afresh from the present value, so a change halfway does
    // not jump; a time of 0 or less goes to the target at once.
    if (target != s.I32(8) || time != s.I32(12)) {
        s.SetI32(8, target);
        s.SetI32(12, time);
        if (time <= 0) {
            s.SetF32(0, goal);
            return target;
        }
        // The factor at 20 is scaled so that 4096 means normal speed. From 0 to 100 in 1000 ms
        // with a period of 20 moves by 2 a run, and by 4 with a factor of 8192.
        s.SetF32(4, (goal - current) * Period() / static_cast<float>(time) / 4096.0f);
    }
    const float step = s.F32(4);
    current += step * static_cast<float>(s.I32(20));
    // Stops at the target instead of overshooting; the sign of the step tells which side counts as
    // past it.
    if (step >= 0.0f ? current > goal : current < goal) {
        current = goal;
    }
    s.SetF32(0, current);
    return SNDI_ftoiround(current);
}

// Caps the sum at the word at 4: 70 + 50 with a limit of 100 gives 100. Saturation then catches a
// sum below the int32_t range.
int32_t UpdateAddMax(OperationContext& c) {
    return Saturate(std::min<int64_t>(Sum(c.state, 8, c.state.U8(0)), c.state.I32(4)));
}
// The word at 0 is a floor: 10 - 30 with a floor of 0 gives 0.
int32_t UpdateSubtractMin(OperationContext& c) {
    return Saturate(std::max<int64_t>(int64_t{c.state.I32(4)} - c.state.I32(8), c.state.I32(0)));
}
int32_t UpdateMultiplyMax(OperationContext& c) {
    return Saturate(std::min<int64_t>(int64_t{c.state.I32(4)} * c.state.I32(8), c.state.I32(0)));
}
int32_t UpdateMin2(OperationContext& c) {
    return std::min(c.state.I32(0), c.state.I32(4));
}
int32_t UpdateMax2(OperationContext& c) {
    return std::max(c.state.I32(0), c.state.I32(4));
}
int32_t UpdateScale2(OperationContext& c) {
    // Multiplied exactly in 64 bits first, so the rounding to float happens once on the finished
    // product.
    const float product = static_cast<float>(int64_t{c.state.I32(4)} * c.state.I32(8));
    return SNDI_ftoiround(c.state.F32(0) * product);
}
int32_t UpdateAdd2(OperationContext& c) {
    return Wrap(int64_t{c.state.I32(0)} + c.state.I32(4));
}

}  // namespace

// The opcode is the index, so the order is part of the bank format: inserting or moving an entry
// changes what existing programs do. RunInstance indexes without a test, so opcodes must lie below
// 40.
const UpdateOperation kUpdateOperations[40] = {
    UpdateClassDestructor,
    UpdateClassData,
    UpdateGlobalVariable,
    UpdateCreate,
    UpdateDestroy,
    UpdateCallFunction,
    UpdateCounter,
    UpdateRandom,
    UpdateRandomShuffle,
    UpdateRandomWeighted,
    UpdateRangeTrigger,
    UpdateDelayTrigger,
    UpdateStateGenerator,
    UpdateMerge,
    UpdateEnvelope,
    UpdateTable,
    UpdateDelayLine,
    UpdateMultiplexer,
    UpdateDemultiplexer,
    UpdateExtreme<false>,
    UpdateExtreme<true>,
    UpdateScale,
    UpdateAdd,
    UpdateSubtract,
    UpdateMultiply,
    UpdateDivide,
    UpdateModulo,
    UpdatePlayer,
    UpdateOscillator,
    UpdateRamp,
    UpdateAddMax,
    UpdateSubtractMin,
    UpdateMultiplyMax,
    UpdateMin2,
    UpdateMax2,
    UpdateScale2,
    UpdateAdd2,
    UpdateFunction,
    UpdateControlClass,
    UpdateSetGlobalVariable,
};

}  // namespace oplx
