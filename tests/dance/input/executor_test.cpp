// The input-map executor on hand-written code and on compiled states, and
// the language's math functions.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dance/input/InputExec.h"
#include "dance/input/InputPad.h"
#include "dance/input/input_functions.h"
#include "input_map_fixture.h"

namespace {

using namespace inputtest;
using Code = std::vector<tInputOpCode>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The executor is given no length, so the code must bring its own END word. A new executor for
// each call keeps register values from one run out of the next.
float Execute(const Code& code, const cInputPad& pad) {
    cInputExec exec;
    return exec.execute(&pad, code.data());
}

// Puts a in temporary 1 and b in temporary 2, so that op sees them in that order and leaves its
// result in register 0.
Code LoadTwo(float a, float b, eInputOpCodes op) {
    return {Op(OP_LOAD_CONST, 1, 0), Const(a), Op(OP_LOAD_CONST, 2, 0), Const(b),
            Op(op, 0, 1, 2),         End()};
}

// Comparisons with NaN give 0.0 except OP_NE, while OP_AND and OP_OR count NaN as true and -0.0 as
// false. OP_MAX and OP_MIN yield the second operand when either one is NaN: max(NaN, 1) is 1, but
// min(1, NaN) is NaN.
TEST(InputExec, OperationsAndTheirNaNRules) {
    const cInputPad pad;
    struct Case {
        float a, b;
        eInputOpCodes op;
        float expected;
    };
    const Case cases[] = {
        {kNaN, 1.0f, OP_GT, 0.0f},      {1.0f, kNaN, OP_GT, 0.0f},    {kNaN, 1.0f, OP_GE, 0.0f},
        {kNaN, 1.0f, OP_LT, 0.0f},      {kNaN, kNaN, OP_LE, 0.0f},    {kNaN, kNaN, OP_EQ, 0.0f},
        {kNaN, kNaN, OP_NE, 1.0f},      {2.0f, 1.0f, OP_GT, 1.0f},    {1.0f, 1.0f, OP_GE, 1.0f},
        {1.0f, 1.0f, OP_NE, 0.0f},      {0.0f, -0.0f, OP_EQ, 1.0f},   {kNaN, 0.0f, OP_OR, 1.0f},
        {0.0f, -0.0f, OP_OR, 0.0f},     {kNaN, 2.0f, OP_AND, 1.0f},   {3.0f, 0.0f, OP_AND, 0.0f},
        {5.0f, 3.0f, OP_SUB, 2.0f},     {1.0f, 0.0f, OP_DIV, kInf},   {-1.0f, 0.0f, OP_DIV, -kInf},
        {1.0f, -0.0f, OP_DIV, -kInf},   {kNaN, 1.0f, OP_MAX, 1.0f},   {1.0f, kNaN, OP_MIN, kNaN},
        {2.0f, 10.0f, OP_POW, 1024.0f}, {10.0f, 50.0f, OP_POW, kInf}, {3.0f, 4.0f, OP_MUL, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " " + std::to_string(c.a) + " " + std::to_string(c.b));
        const float result = Execute(LoadTwo(c.a, c.b, c.op), pad);
        // NaN has many bit patterns, so an expected NaN is tested by kind and not by bits.
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(result));
        } else {
            // Comparing bits tells 0.0 from -0.0, which a float comparison would treat as equal.
            EXPECT_EQ(std::bit_cast<uint32_t>(result), std::bit_cast<uint32_t>(c.expected));
        }
    }
    EXPECT_TRUE(std::isnan(Execute(LoadTwo(0.0f, 0.0f, OP_DIV), pad)));
}

TEST(InputExec, RegistersJumpsAndUnknownOpcodes) {
    const cInputPad pad;
    // Register 1020 and a configuration register read 0.0.
    EXPECT_EQ(Execute({Op(OP_LOAD_CONST, 0, 0), Const(5.0f), Op(OP_MOVE, 0, 1020), End()}, pad),
              0.0f);
    // Register 0 holds 5.0 beforehand, so a result of 0.0 must come from the MOVE and cannot be a
    // leftover.
    EXPECT_EQ(Execute({Op(OP_LOAD_CONST, 0, 0), Const(5.0f), Op(OP_MOVE, 0, 70), End()}, pad),
              0.0f);
    // The destination may be an operand: both are read first.
    EXPECT_EQ(Execute({Op(OP_LOAD_CONST, 0, 0), Const(3.0f), Op(OP_MUL, 0, 0, 0), End()}, pad),
              9.0f);

    // Gives 1.0 when the branch is taken, since it then skips the two-word load of 2.0, and 2.0
    // when it is not.
    const auto branchOn = [&](float tested) {
        return Execute(
            {Op(OP_LOAD_CONST, 0, 0), Const(1.0f), Op(OP_LOAD_CONST, 1, 0), Const(tested),
             Jump(OP_BRANCH_IF_ZERO, 1, 2), Op(OP_LOAD_CONST, 0, 0), Const(2.0f), End()},
            pad);
    };
    EXPECT_EQ(branchOn(0.0f), 1.0f);
    EXPECT_EQ(branchOn(-0.0f), 1.0f) << "-0.0 branches";
    EXPECT_EQ(branchOn(kNaN), 2.0f) << "NaN does not branch";
    EXPECT_EQ(branchOn(0.5f), 2.0f);

    // A jump of 0 goes on with the next word; an opcode above 32 does nothing.
    EXPECT_EQ(Execute({Op(OP_LOAD_CONST, 0, 0), Const(4.0f), Jump(OP_JUMP, 0, 0), 0xFC000000u,
                       Op(OP_NEG, 0, 0), End()},
                      pad),
              -4.0f);
}

// The steps depend on each other, because pressed is 1.0 for a single update while held stays at
// 1.0. Each check therefore belongs to the exact number of updates made before it.
TEST(InputExec, ButtonsReadThePadRecords) {
    cInputPad pad;
    const Code plain = {Op(OP_MOVE, 0, 119), End()};    // button 3, unspecified
    const Code pressed = {Op(OP_MOVE, 0, 116), End()};  // button 3, pressed
    const float three[] = {0.0f, 0.0f, 0.0f};
    pad.update(3, three);
    EXPECT_EQ(Execute(plain, pad), 0.0f);

    const float four[] = {0.0f, 0.0f, 0.0f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        pad.update(4, four);  // the new record settles first
    }
    // The plain register gives the analog value itself, whereas pressed and held give 0.0 or 1.0.
    EXPECT_EQ(Execute(plain, pad), 0.75f);
    EXPECT_EQ(Execute(pressed, pad), 0.0f);
    pad.update(4, four);
    EXPECT_EQ(Execute(pressed, pad), 1.0f);
    pad.update(4, four);
    EXPECT_EQ(Execute(pressed, pad), 0.0f);
    EXPECT_EQ(Execute({Op(OP_MOVE, 0, 115), End()}, pad), 1.0f) << "held";

    // The array still has 0.75 at index 3, but a count of 3 leaves button 3 out, so it must read
    // 0.0.
    pad.update(3, four);
    EXPECT_EQ(Execute(plain, pad), 0.0f) << "beyond the count";
}

// The symmetry checks are exact: cosine must ignore the sign of its argument and sine must carry
// it over. Only the shift by a full turn gets a tolerance, as the subtraction itself rounds.
TEST(InputFunctions, FastSineAndCosine) {
    EXPECT_NEAR(inputfn::sin(7.0f), inputfn::sin(7.0f - 6.2831855f), 1e-6f);
    EXPECT_EQ(inputfn::cos(-1.0f), inputfn::cos(1.0f));
    EXPECT_EQ(inputfn::sin(-1.0f), -inputfn::sin(1.0f));
    EXPECT_TRUE(std::isnan(inputfn::sin(kInf)));
    // Each quarter turn of the table, within the polynomials' accuracy.
    for (float a = -20.0f; a <= 20.0f; a += 0.01f) {
        // ASSERT stops at the first bad angle, which keeps one fault from printing thousands of
        // failures.
        ASSERT_NEAR(inputfn::sin(a), std::sin(a), 2e-3f) << a;
        ASSERT_NEAR(inputfn::cos(a), std::cos(a), 2e-3f) << a;
    }
}

TEST(InputFunctions, Minradian) {
    // 3.5 lies above pi, so one full turn is taken off: 3.5 - 6.2831855 = -2.7831855. The
    // comparison is exact, so the result must match a single rounding.
    EXPECT_EQ(inputfn::minradian(3.5f), std::fmaf(-6.2831855f, 1.0f, 3.5f));
    EXPECT_NEAR(inputfn::minradian(3.5f), -2.7831855f, 1e-6f);
    EXPECT_EQ(inputfn::minradian(1.0f), 1.0f);
    for (float a = -50.0f; a <= 50.0f; a += 0.37f) {
        const float r = inputfn::minradian(a);
        // The range is half open: -pi may be returned, +pi may not.
        ASSERT_GE(r, -3.1415927f) << a;
        ASSERT_LT(r, 3.1415927f) << a;
    }
}

// Each function is computed twice, once by the parser on a literal and once by the executor on
// button0, and both must agree to the bit. Otherwise a statement could change its value merely
// because an operand became constant.
TEST(InputExec, FoldedConstantsAgreeWithRunTimeValues) {
    const char* functions[] = {"sin",   "cos",  "atan", "exp",  "log",
                               "floor", "ceil", "abs",  "sqrt", "minradian"};
    const float arguments[] = {7.0f, -1.0f, 0.3f, 2.5f, 100.25f, -3.75f, 1e-3f};
    for (const char* function : functions) {
        for (const float argument : arguments) {
            // to_string keeps six decimals, so the pad value is read back from this same text and
            // both sides start from one number.
            const std::string literal = std::to_string(argument);
            SCOPED_TRACE(std::string(function) + "(" + literal + ")");
            const auto parsed = Parse(std::string("r = ") + function +
                                      "(button0); c = " + function + "(" + literal + ");");
            // The constant is read straight from the root of the tree, without compiling c, so
            // this relies on the parser having folded the whole expression.
            const float value = parsed->parser->findStatement("c")->tree->value;
            cInputPad pad;
            const float padValue = std::stof(literal);
            pad.update(1, &padValue);
            const Code code = Compile(*parsed, "r");
            // Execution must not start on an empty vector, which has no END word.
            ASSERT_FALSE(code.empty());
            const float run = Execute(code, pad);
            // Bits are compared because log and sqrt of the negative arguments give NaN, which
            // never equals itself as a float.
            EXPECT_EQ(std::bit_cast<uint32_t>(run), std::bit_cast<uint32_t>(value));
        }
    }
    const auto parsed = Parse(
        "r = pow(button0, 2.5) + atan2(button0, 3) + max(button0, 1.5);"
        "c = pow(2.25, 2.5) + atan2(2.25, 3) + max(2.25, 1.5);");
    // 2.25 is exact in binary, so the pad value and the literal agree without a trip through text.
    cInputPad pad;
    const float padValue = 2.25f;
    pad.update(1, &padValue);
    EXPECT_EQ(std::bit_cast<uint32_t>(Execute(Compile(*parsed, "r"), pad)),
              std::bit_cast<uint32_t>(parsed->parser->findStatement("c")->tree->value));
}

}  // namespace
