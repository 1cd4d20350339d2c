// The input-map parser: folding of constant sub-expressions, the name
// classes, the messages and how a bad statement is skipped.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dance/input/input_functions.h"
#include "input_map_fixture.h"
#include "input_map_print.h"

namespace {

using inputtest::Parse;

// Runs small map texts through Parse and looks at what the parser leaves behind: statements by
// name, their trees, the messages and the state of its pools. Tree turns a statement's tree into
// prefix text such as add(2, button3.pressed), so an expected shape can be written as a string; a
// name without a statement gives "missing", so a failed parse shows up as a plain mismatch. Two
// tables pair a source text with its outcome, one for texts that parse in silence and one for
// texts that are reported.
std::string Tree(const inputtest::Parsed& parsed, const char* name) {
    const cInputMapParser::tStatement* statement = parsed.parser->findStatement(name);
    return statement == nullptr ? "missing"
                                : inputmaptool::DescribeTree(*parsed.parser, statement->tree);
}

struct FoldCase {
    const char* source;  // the last statement is "s"
    const char* tree;
};

TEST(InputMapParser, FoldsConstantsAsTheTreeIsBuilt) {
    // Folding works from left to right. 2 / button1 * 3 takes the 3 into the numerator and gives 6
    // / button1; 2 - button1 - 3 gives -1 - button1. Comparisons chain the same way: 3 > 2 > 1
    // becomes 1 > 1, which is 0. The operators ==, !=, >= and <= share one level, hence the deep
    // nest under le. A name that stands for a constant is replaced by its value, while p = button1
    // stays a reference. button1 && 1 gives button1 itself, not 0 or 1.
    const FoldCase cases[] = {
        {"a = 1; s = a * 2 + button3.pressed;", "add(2, button3.pressed)"},
        {"s = max(2, 5) - 1;", "4"},
        {"s = 0 && button1;", "0"},
        {"s = 1 || button1;", "1"},
        {"s = 1 ? button1 : button2;", "button1"},
        {"s = 0 ? button1 : button2;", "button2"},
        {"s = button1 ? 1 : 0;", "cond(button1, 1, 0)"},
        {"s = 2 / button1 * 3;", "div(6, button1)"},
        {"s = button1 / 4;", "mul(button1, 0.25)"},
        {"s = button1 - 3 + 1;", "add(button1, -2)"},
        {"s = 2 - button1 - 3;", "sub(-1, button1)"},
        {"s = 1 < 2 < 3;", "1"},
        {"s = 3 > 2 > 1;", "0"},
        {"s = button1 < 2 < 3;", "lt(lt(button1, 2), 3)"},
        {"s = 2 && 3;", "1"},
        {"s = button1 && 1;", "button1"},
        {"s = 1 && button1 && button2;", "and(button1, button2)"},
        {"s = button1 && 0 && button2;", "0"},
        {"s = 0 || button1;", "button1"},
        {"s = button1 || 0 || button2;", "or(button1, button2)"},
        {"s = button1 || 5;", "1"},
        {"s = 7 || button1 || button2;", "1"},
        {"s = -(2) + +3 + !0 + !4;", "2"},
        {"s = -button1;", "neg(button1)"},
        {"s = !button1.held;", "not(button1.held)"},
        {"s = sqrt(16) + abs(-2) + floor(2.5) + ceil(0.5);", "9"},
        {"s = min(button1, 2);", "min(button1, 2)"},
        {"s = 1.5e1 + 2.f + 1E+1;", "27"},
        {"s = padtype + arg7 + Config22;", "add(add(padtype, arg7), config22)"},
        {"p = button1; s = p.pressed + P;", "add(ref(p).pressed, ref(p))"},
        {"s = BUTTON153.Repeat;", "button153.repeat"},
        {"s = button2 == 1 != 0 >= 2 <= 3;", "le(ge(ne(eq(button2, 1), 0), 2), 3)"},
        {"s = button1 ? button2 : button3 ? 4 : 5;", "cond(button1, button2, cond(button3, 4, 5))"},
        {"s = (1 + 2) * (3 - button1);", "mul(3, sub(3, button1))"},
        {"s = 1 // comment\n + 1;", "2"},
    };
    for (const FoldCase& c : cases) {
        SCOPED_TRACE(c.source);
        const auto parsed = Parse(c.source);
        EXPECT_TRUE(parsed->log.lines.empty()) << parsed->log.lines[0];
        EXPECT_EQ(Tree(*parsed, "s"), c.tree);
    }
}

TEST(InputMapParser, FoldedFunctionsUseTheLanguagesMath) {
    const auto parsed = Parse("s = sin(7.0); c = cos(-1); m = minradian(3.5);");
    // Reads the root node's value directly, which has meaning because these statements fold to a
    // single constant.
    const auto value = [&](const char* name) {
        return parsed->parser->findStatement(name)->tree->value;
    };
    // The fast approximations, not the C library's.
    EXPECT_EQ(value("s"), inputfn::sin(7.0f));
    EXPECT_NE(value("s"), std::sin(7.0f));
    EXPECT_NEAR(value("s"), std::sin(7.0f), 2e-3f);
    // cos is even, so the folded cos(-1) must equal the function's result for 1 exactly.
    EXPECT_EQ(value("c"), inputfn::cos(1.0f));
    // 3.5 lies above pi, so one full turn is taken off, giving about -2.783.
    EXPECT_FLOAT_EQ(value("m"), 3.5f - 6.2831855f);
}

struct ErrorCase {
    const char* source;
    const char* message;
    const char* survivor;  // a statement that must still be defined, or null
    const char* lost;      // a statement that must not be defined, or null
};

TEST(InputMapParser, ReportsAndSkipsTheBadStatement) {
    const ErrorCase cases[] = {
        {"h = h + 1; k = 2;", "map.cfg(1): Unexpected identifier: 'h'", "k", "h"},
        {"Button2 = 1; k = 2;", "Button name used as identifier 'Button2'", "k", nullptr},
        {"padtype = 1;", "Config name used as identifier 'padtype'", nullptr, "padtype"},
        {"a = 1; A = 2;", "Duplicate identifier name 'A'", "a", nullptr},
        {"s = button154; k = 1;", "Unexpected identifier: 'button154'", "k", "s"},
        {"s = config23;", "Unexpected identifier: 'config23'", nullptr, "s"},
        {"s = later; later = 1;", "Unexpected identifier: 'later'", "later", "s"},
        {"s = button1.down; k = 1;", "Illegal modifier on button: down.", "k", "s"},
        {"p = button1; s = p.; k = 1;", "Expected modifier after button.", "k", "s"},
        {"p = button1; s = p.up;", "Illegal modifier on reference: up.", "p", "s"},
        {"s = 1e; k = 1; m = 2;", "Malformed floating point constant.", "m", "k"},
        {"s = 1 k = 1; m = 2;", "Expected ';' to end statement.", "m", "k"},
        {"s = (1 + 2; k = 1;", "Expected ')' in expression", "k", "s"},
        {"s = max(1 2); k = 1;", "Expected ',' in expression", "k", "s"},
        {"s = max 1; k = 1;", "Expected '(' in expression", "k", "s"},
        {"s = sin(1; k = 1;", "Expected ')' in expression", "k", "s"},
        {"s = button1 ? 1; k = 1;", "Expected ':' in expression\n", "k", "s"},
        {"s = ; k = 1;", "Expected term in expression", "k", "s"},
        {"s 1; k = 1;", "Expected '=' in statement.", "k", "s"},
        {"= 1; k = 1;", "Expected identifier in statement.", "k", nullptr},
        {"s = 1 & 2; k = 1;", "Unexpected character in input '&'", "k", "s"},
        {"s = 1 $ 2; k = 1;", "Unexpected character in input '$'", "k", "s"},
        {"s = 1 ++ 2; k = 1;", "Operator '++' not defined.", "k", "s"},
        {"s = 1 -+ 2; k = 1;", "Operator '++' not defined.", "k", "s"},
        {"s = 1 \x80 2; k = 1;", "Unexpected character in input '\\x80'", "k", "s"},
        {"# 12 \"other.cfg\"\ns = ;", "other.cfg(12): Expected term in expression", nullptr, "s"},
        {"# 5 \"a.cfg\"\n# 9 \"b.cfg\"\n\ns = ;", "b.cfg(10): Expected term", nullptr, "s"},
        {"# x\ns = 1;", "malformed pre-processor line", "s", nullptr},
        {"s = 1; # 3 \"a\"\n", "Expected identifier in statement.", "s", nullptr},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        const auto parsed = Parse(c.source);
        // has accepts a part of a line, so rows may leave out the file and line prefix.
        EXPECT_TRUE(parsed->log.has(c.message))
            << (parsed->log.lines.empty() ? "no message" : parsed->log.lines[0]);
        // failed is set even when other statements were read, so a survivor does not mean a good
        // file.
        EXPECT_TRUE(parsed->parser->failed());
        if (c.survivor != nullptr) {
            EXPECT_NE(parsed->parser->findStatement(c.survivor), nullptr) << c.survivor;
        }
        if (c.lost != nullptr) {
            EXPECT_EQ(parsed->parser->findStatement(c.lost), nullptr) << c.lost;
        }
    }
}

TEST(InputMapParser, MinusMinusIsTwoMinusSigns) {
    // Unlike ++, which is reported as an undefined operator, -- reads as a subtraction and then a
    // negation: 1 - (-button1).
    const auto parsed = Parse("s = 1 --button1;");
    EXPECT_TRUE(parsed->log.lines.empty());
    EXPECT_EQ(Tree(*parsed, "s"), "sub(1, neg(button1))");
}

TEST(InputMapParser, LongNamesAndNumbersStopAt63Characters) {
    // 63 characters is the longest name accepted; one more fails the statement, and k shows that
    // the parser recovers.
    const std::string name63(63, 'n');
    const auto accepted = Parse(name63 + " = 1;");
    EXPECT_TRUE(accepted->log.lines.empty());
    EXPECT_NE(accepted->parser->findStatement(name63.c_str()), nullptr);

    // The 64th character is reported and dropped; the statement fails.
    const auto tooLong = Parse(name63 + "x = 1; k = 1;");
    EXPECT_TRUE(tooLong->log.has("Identifer exceeds 64 characters."));
    EXPECT_NE(tooLong->parser->findStatement("k"), nullptr);

    const auto longNumber = Parse("s = " + std::string(70, '1') + ";");
    EXPECT_TRUE(longNumber->log.has("Constant exceeds 64 characters."));
}

TEST(InputMapParser, NumbersReadAsFloat32WhateverTheRange) {
    // 0. with 60 zeros and a 1 is 63 characters, just within the length limit; its value 1e-61 is
    // below the smallest float32 and reads as 0. 1e99 is above the largest and reads as infinity.
    const auto parsed =
        Parse("big = 1e99; tiny = 1e-99; small = 0." + std::string(60, '0') + "1; third = 0.1;");
    const auto value = [&](const char* name) {
        return parsed->parser->findStatement(name)->tree->value;
    };
    EXPECT_TRUE(std::isinf(value("big")));
    EXPECT_EQ(value("tiny"), 0.0f);
    EXPECT_EQ(value("small"), 0.0f);
    EXPECT_EQ(value("third"), 0.1f);
}

TEST(InputMapParser, PoolsRunningOutFailTheStatement) {
    // 2,048 nodes: a statement of 1,100 buttons needs 2,199; the next one still fits.
    std::string wide = "s = button0";
    for (int i = 0; i < 1100; ++i) {
        wide += " + button1";
    }
    const auto nodes = Parse(wide + "; k = button2;");
    EXPECT_TRUE(nodes->log.has("Out of parse nodes"));
    EXPECT_EQ(nodes->parser->findStatement("s"), nullptr);
    EXPECT_NE(nodes->parser->findStatement("k"), nullptr);
    // The failed statement gives its nodes back to the pool, so just the one node of button2 is
    // missing.
    EXPECT_EQ(nodes->parser->freeNodeCount(), cInputMapParser::kNumParseNodes - 1);

    std::string many;
    // One more than the table's 512 places: s512 is reported and the count stays at the limit.
    for (int i = 0; i < 513; ++i) {
        many += "s" + std::to_string(i) + " = 1;";
    }
    const auto statements = Parse(many);
    EXPECT_TRUE(statements->log.has("Too many statements"));
    EXPECT_EQ(statements->parser->statementCount(), cInputMapParser::kMaxStatements);

    // 500 open brackets go past the parser's nesting limit, which must end in a message.
    const auto nested = Parse("s = " + std::string(500, '(') + "1" + std::string(500, ')') + ";");
    EXPECT_TRUE(nested->log.has("nested too deeply"));
}

// A full table of names: each statement refers to the one before it in the
// other letter case, every name is found in either case, and a name given
// again in another case is refused as a duplicate, first and last alike.
TEST(InputMapParser, EveryNameOfAFullTableIsFoundInEitherCase) {
    std::string text = "Name0 = button1;";
    for (int i = 1; i < cInputMapParser::kMaxStatements; ++i) {
        text += "name" + std::to_string(i) + " = NAME" + std::to_string(i - 1) + " + button2;";
    }
    // The table is already full when these two arrive, and they must still be reported as
    // duplicates.
    text += "NAME0 = 1; nAmE511 = 2;";
    const auto parsed = Parse(text);
    EXPECT_EQ(parsed->parser->statementCount(), cInputMapParser::kMaxStatements);
    EXPECT_TRUE(parsed->log.has("Duplicate identifier name 'NAME0'"));
    EXPECT_TRUE(parsed->log.has("Duplicate identifier name 'nAmE511'"));
    EXPECT_FALSE(parsed->log.has("Unexpected identifier"));
    for (int i = 0; i < cInputMapParser::kMaxStatements; ++i) {
        const std::string lower = "name" + std::to_string(i);
        const std::string upper = "NAME" + std::to_string(i);
        const cInputMapParser::tStatement* statement = parsed->parser->findStatement(lower.c_str());
        ASSERT_NE(statement, nullptr) << lower;
        EXPECT_EQ(statement, parsed->parser->findStatement(upper.c_str()));
        // Statements keep the order in which they were defined, so index i is name i.
        EXPECT_EQ(statement, &parsed->parser->statement(i));
    }
    // The printed name has the spelling of the definition, Name0, although the reference says
    // NAME0.
    EXPECT_EQ(Tree(*parsed, "name1"), "add(ref(Name0), button2)");
    EXPECT_EQ(parsed->parser->findStatement("name512"), nullptr);
}

}  // namespace
