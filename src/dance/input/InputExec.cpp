/*
 * Interprets a run of instruction words against a pad and leaves the answer in temporary 0.
 * execute decodes each word, fetches its operands through getRegister and stores the result in a
 * temporary. getRegister maps a single range of register numbers onto temporaries, configuration
 * values and button readings, so an instruction can use a button as an operand without loading it
 * first. Button reads depend on the pad pointer that execute stores before its first instruction.
 */
#include "dance/input/InputExec.h"

#include "dance/input/InputPad.h"
#include "dance/input/input_functions.h"

float cInputExec::getConfig(int32_t) const {
    return 0.0f;
}

float cInputExec::getButton(int32_t button, eButtonModifiers modifier) const {
    // Button numbers come out of the compiled code, so one beyond this pad's count reads 0.0
    // instead of running off the array.
    if (button < 0 || button >= mPad->mCount) {
        return 0.0f;
    }
    const cInputPad::tButton& record = mPad->mButtons[button];
    switch (modifier) {
        case kModifierValue:
            return record.value;
        case kModifierHeld:
            return record.held != 0 ? 1.0f : 0.0f;
        case kModifierPressed:
            return record.pressed != 0 ? 1.0f : 0.0f;
        case kModifierReleased:
            return record.released != 0 ? 1.0f : 0.0f;
        case kModifierRepeat:
            return record.repeat != 0 ? 1.0f : 0.0f;
        case kModifierUnspecified:
            // mDefaultModifier starts as kModifierValue and is not reassigned, so this recursion
            // ends after one step.
            return getButton(button, mDefaultModifier);
        default:
            return 0.0f;
    }
}

float cInputExec::getRegister(int32_t reg) const {
    if (reg >= 0 && reg < inputcode::kNumTempRegisters) {
        return mTemps[reg];
    }
    if (reg >= inputcode::kFirstConfigRegister && reg < inputcode::kFirstButtonRegister) {
        return getConfig(reg - inputcode::kFirstConfigRegister);
    }
    if (reg >= inputcode::kFirstButtonRegister && reg < inputcode::kFirstZeroRegister) {
        // Each button owns a row of kNumModifierRegisters registers. If that were 8, offset 19
        // would be button 2 with modifier 3.
        const int32_t offset = reg - inputcode::kFirstButtonRegister;
        return getButton(offset / inputcode::kNumModifierRegisters,
                         static_cast<eButtonModifiers>(offset % inputcode::kNumModifierRegisters));
    }
    // Negative numbers and those from kFirstZeroRegister upward end here.
    return 0.0f;
}

// The temporaries are not cleared here; the map uses a fresh machine for each query, so one that
// has not been written reads 0.0.
float cInputExec::execute(const cInputPad* pad, const tInputOpCode* code) {
    using namespace inputcode;
    mPad = pad;
    const tInputOpCode* pc = code;
    // There is no length limit: the loop stops only at OP_END, which compileStatement appends to
    // each statement it compiles.
    for (;;) {
        const tInputOpCode word = *pc++;
        const int32_t op = opcodeOf(word);
        if (op == OP_END) {
            break;
        }
        if (op == OP_LOAD_CONST) {
            // The constant fills the word after the instruction, so pc advances a second time;
            // otherwise its bits would be decoded as an instruction.
            mTemps[destOf(word)] = floatOf(*pc++);
            continue;
        }
        if (op == OP_BRANCH_IF_ZERO) {
            // Either zero branches; a NaN compares unequal and does not.
            if (getRegister(jumpRegOf(word)) == 0.0f) {
                // pc is already past the branch word, so a skip of n passes over the next n words,
                // and a constant load counts as two.
                pc += skipOf(word);
            }
            continue;
        }
        if (op == OP_JUMP) {
            pc += skipOf(word);
            continue;
        }
        if (op > OP_END) {
            continue;
        }
        // Both operands are read before the destination is written.
        const float a = getRegister(regAOf(word));
        const float b = getRegister(regBOf(word));
        float result;
        switch (op) {
            case OP_MOVE:
                result = a;
                break;
            // The logic operations take any nonzero value, NaN included, as true.
            case OP_OR:
                result = (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f;
                break;
            case OP_AND:
                result = (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f;
                break;
            case OP_GT:
                result = a > b ? 1.0f : 0.0f;
                break;
            case OP_GE:
                result = a >= b ? 1.0f : 0.0f;
                break;
            case OP_LT:
                result = a < b ? 1.0f : 0.0f;
                break;
            case OP_LE:
                result = a <= b ? 1.0f : 0.0f;
                break;
            case OP_EQ:
                result = a == b ? 1.0f : 0.0f;
                break;
            // With a NaN operand this gives 1.0, while the five comparisons above give 0.0.
            case OP_NE:
                result = a != b ? 1.0f : 0.0f;
                break;
            case OP_ADD:
                result = a + b;
                break;
            case OP_SUB:
                result = a - b;
                break;
            case OP_MUL:
                result = a * b;
                break;
            case OP_DIV:
                result = inputfn::divide(a, b);
                break;
            case OP_MAX:
                result = inputfn::max(a, b);
                break;
            case OP_MIN:
                result = inputfn::min(a, b);
                break;
            case OP_POW:
                result = inputfn::pow(a, b);
                break;
            case OP_ATAN2:
                result = inputfn::atan2(a, b);
                break;
            case OP_ATAN:
                result = inputfn::atan(a);
                break;
            case OP_SIN:
                result = inputfn::sin(a);
                break;
            case OP_COS:
                result = inputfn::cos(a);
                break;
            case OP_EXP:
                result = inputfn::exp(a);
                break;
            case OP_LOG:
                result = inputfn::log(a);
                break;
            case OP_FLOOR:
                result = inputfn::floor(a);
                break;
            case OP_CEIL:
                result = inputfn::ceil(a);
                break;
            case OP_ABS:
                result = inputfn::abs(a);
                break;
            case OP_SQRT:
                result = inputfn::sqrt(a);
                break;
            case OP_MINRADIAN:
                result = inputfn::minradian(a);
                break;
            case OP_NEG:
                result = -a;
                break;
            default:
                result = (a == 0.0f) ? 1.0f : 0.0f;
                break;  // OP_NOT
        }
        // The destination may be the same temporary as an operand, because the compiler releases
        // operands before it picks the result register.
        mTemps[destOf(word)] = result;
    }
    return mTemps[0];
}
