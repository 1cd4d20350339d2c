// The input-map compiler: the instruction words of small statements, the
// temporaries it hands out and its failures.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_map_fixture.h"
#include "input_map_print.h"

namespace {

using namespace inputtest;
using Code = std::vector<tInputOpCode>;

// One row of the table. The source may hold several statements, but only the code of the one named
// s is compared, with its END word.
struct CodeCase {
    const char* source;  // compiles statement "s"
    Code expected;
};

TEST(InputMapCompiler, WordsOfSmallStatements) {
    // Skips count the words after the jump, and a constant load takes two. In the first
    // conditional the branch skips 3 (load and JUMP) and the JUMP skips 1 (the other arm's MOVE).
    // Division by 2 is expected as multiplication by 0.5, and || and && compute both sides without
    // branching.
    const CodeCase cases[] = {
        {"s = button3;", {Op(OP_MOVE, 0, 119), End()}},
        {"s = 2.5;", {Op(OP_LOAD_CONST, 0, 0), Const(2.5f), End()}},
        {"s = button1 + button2;", {Op(OP_ADD, 0, 107, 113), End()}},
        {"s = (button1 + 1) * button2;",
         {Op(OP_LOAD_CONST, 1, 0), Const(1.0f), Op(OP_ADD, 1, 107, 1), Op(OP_MUL, 0, 1, 113),
          End()}},
        {"p = button1; s = p.pressed;", {Op(OP_MOVE, 0, 104), End()}},
        {"p = button1.held; s = p.pressed;", {Op(OP_MOVE, 0, 103), End()}},
        {"p = button1 + button2.value; q = p.released; s = q;", {Op(OP_ADD, 0, 105, 108), End()}},
        {"s = button1 ? 2 : button2;",
         {Jump(OP_BRANCH_IF_ZERO, 107, 3), Op(OP_LOAD_CONST, 0, 0), Const(2.0f),
          Jump(OP_JUMP, 0, 1), Op(OP_MOVE, 0, 113), End()}},
        {"s = (button1 ? button2 : 3) + 1;",
         {Jump(OP_BRANCH_IF_ZERO, 107, 2), Op(OP_MOVE, 1, 113), Jump(OP_JUMP, 0, 2),
          Op(OP_LOAD_CONST, 1, 0), Const(3.0f), Op(OP_LOAD_CONST, 2, 0), Const(1.0f),
          Op(OP_ADD, 0, 1, 2), End()}},
        {"s = (button1 - button2) ? 1 : 0;",
         {Op(OP_SUB, 1, 107, 113), Jump(OP_BRANCH_IF_ZERO, 1, 3), Op(OP_LOAD_CONST, 0, 0),
          Const(1.0f), Jump(OP_JUMP, 0, 2), Op(OP_LOAD_CONST, 0, 0), Const(0.0f), End()}},
        {"s = -sin(button0) + !arg0 * config1;",
         {Op(OP_SIN, 1, 101), Op(OP_NEG, 1, 1), Op(OP_NOT, 2, 65), Op(OP_MUL, 2, 2, 74),
          Op(OP_ADD, 0, 1, 2), End()}},
        {"s = minradian(atan2(button0, padtype));",
         {Op(OP_ATAN2, 1, 101, 64), Op(OP_MINRADIAN, 0, 1), End()}},
        {"s = button0 || button1 && button2 >= button3 / 2;",
         {Op(OP_LOAD_CONST, 1, 0), Const(0.5f), Op(OP_MUL, 1, 119, 1), Op(OP_GE, 1, 113, 1),
          Op(OP_AND, 1, 107, 1), Op(OP_OR, 0, 101, 1), End()}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.source);
        const auto parsed = Parse(c.source);
        const Code code = Compile(*parsed, "s");
        EXPECT_EQ(code, c.expected)
            << inputmaptool::Disassemble(code.data(), static_cast<int32_t>(code.size()));
        // The streamed text is evaluated only when the check fails, so lines[0] is not read from
        // an empty log.
        EXPECT_TRUE(parsed->log.lines.empty()) << parsed->log.lines[0];
    }
}

// 146 is button1's pressed register, 104, plus six registers for each of the seven buttons in
// between.
TEST(InputMapCompiler, LookupIgnoresLetterCase) {
    const auto parsed = Parse("MenuButton = button8.pressed;");
    EXPECT_EQ(Compile(*parsed, "menubutton"), (Code{Op(OP_MOVE, 0, 146), End()}));
}

// (((...(button0 + button0) ...) with the right operand of every level a
// sub-sum that must wait: each "+ (button0 + button0)" on the left keeps one
// temporary alive.
std::string Deep(int liveTemporaries) {
    std::string text = "button1";
    for (int i = 0; i < liveTemporaries; ++i) {
        // Deep(2) gives (button0 + button0) + ((button0 + button0) + (button1)): the outer left
        // sum waits in temporary 1 while the inner one takes temporary 2.
        text = "(button0 + button0) + (" + text + ")";
    }
    return "s = " + text + "; k = button2;";
}

// The limit follows from the register layout: 0 takes the result and 64 is padtype, which leaves 1
// to 63.
TEST(InputMapCompiler, Sixty3TemporariesFitAndSixty4Fail) {
    const auto fits = Parse(Deep(63));
    EXPECT_FALSE(Compile(*fits, "s").empty());
    EXPECT_TRUE(fits->log.lines.empty());

    const auto fails = Parse(Deep(64));
    EXPECT_TRUE(Compile(*fails, "s").empty());
    EXPECT_TRUE(fails->log.has("failed to allocate temporary register"));
    // The failure does not leave the next statement short of temporaries.
    EXPECT_EQ(Compile(*fails, "k"), (Code{Op(OP_MOVE, 0, 113), End()}));
    // Unlike k, this statement needs a temporary. Its five words are a two-word load, ADD, MUL and
    // END.
    const auto sum = Parse("t = (button1 + 1) * button2;");
    EXPECT_EQ(Compile(*sum, "t").size(), 5u);
}

TEST(InputMapCompiler, Failures) {
    const auto parsed = Parse("s = button1 + 2.5; c = button1 ? button2 : button3;");
    EXPECT_TRUE(Compile(*parsed, "missing").empty());
    EXPECT_TRUE(parsed->log.has("unknown identifier 'missing'\n"));

    // LOAD_CONST (2) + ADD (1) + END (1) = 4 words.
    for (int32_t space = 0; space < 4; ++space) {
        SCOPED_TRACE(space);
        inputtest::MessageLog& log = parsed->log;
        // Without this, the message from the previous size would satisfy the check below.
        log.lines.clear();
        EXPECT_TRUE(Compile(*parsed, "s", space).empty());
        EXPECT_TRUE(log.has("opcode buffer overflow"));
    }
    EXPECT_EQ(Compile(*parsed, "s", 4).size(), 4u);
    for (int32_t space = 0; space < 5; ++space) {
        SCOPED_TRACE(space);
        parsed->log.lines.clear();
        EXPECT_TRUE(Compile(*parsed, "c", space).empty());
        EXPECT_TRUE(parsed->log.has("opcode buffer overflow"));
    }
    // Branch, MOVE, JUMP, MOVE and END take one word each.
    EXPECT_EQ(Compile(*parsed, "c", 5).size(), 5u);
}

TEST(InputMapCompiler, BranchOffsetsAbove65535Fail) {
    // Every reference is expanded in place, so a16's code doubles 16 times:
    // a first branch of 131,071 words.
    std::string text = "a0 = button1 + button2;";
    for (int i = 1; i <= 16; ++i) {
        const std::string previous = "a" + std::to_string(i - 1);
        // Each level is two copies of the previous one plus an ADD: 1, 3, 7 and so on, or 32,767
        // words for a14.
        text += " a" + std::to_string(i) + " = " + previous + " + " + previous + ";";
    }
    text += " s = button0 ? a16 : 1; t = button0 ? a14 : 1;";
    const auto parsed = Parse(text);
    ASSERT_TRUE(parsed->log.lines.empty()) << parsed->log.lines[0];
    // The five extra words are the branch, the JUMP, a two-word load and END. The branch skips a14
    // and the JUMP, 32,768 words, which still fits.
    EXPECT_EQ(Compile(*parsed, "t", 200000).size(), 32767u + 5u);
    // The whole of s would take 131,076 words, so the buffer is large enough and the skip of
    // 131,072 is what fails.
    EXPECT_TRUE(Compile(*parsed, "s", 200000).empty());
    EXPECT_TRUE(parsed->log.has("branch offset overflow"));
}

}  // namespace
