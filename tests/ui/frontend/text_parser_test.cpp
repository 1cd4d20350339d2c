// The text tokenizer: one table of texts with the reads a loader would make
// and what each read must give, including the end flag after it.

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "core/string/TextParser.h"

namespace {

// Runs a text parser through scripted reads and checks the end flag after each one, along with the
// value where the read gives one. A Case pairs a text with its Steps, which the small builder
// functions fill, and the table test uses a Step's Read to choose the parser call. The steps of a
// case share one parser, so their order matters: each read starts where the one before it stopped.
// Separate tests cover a second Init on a used parser and the loop that reads records line by
// line.
enum class Read { Token, Quoted, Integer, Float, SkipComma, SkipLine, Current };

struct Step {
    Read read;
    std::string text;     // Token, Quoted: the token
    // A double holds every int32_t exactly, so one field can serve integers, floats and character
    // codes.
    double number = 0.0;  // Integer, Float: the value; Current: the character
    bool endAfter = false;
};

struct Case {
    const char* name;
    std::string text;
    // The marker is -2 because -1 is itself an input under test, the negative length.
    int length;  // -2: the text's size
    // True also for a text that has bytes but nothing to read, such as three CRs.
    bool endAtInit;
    std::vector<Step> steps;
};

Step Token(std::string text, bool end = false) {
    return {Read::Token, std::move(text), 0.0, end};
}
Step Quoted(std::string text, bool end = false) {
    return {Read::Quoted, std::move(text), 0.0, end};
}
Step Integer(double value, bool end = false) {
    return {Read::Integer, "", value, end};
}
Step Float(double value, bool end = false) {
    return {Read::Float, "", value, end};
}
Step SkipComma(bool end = false) {
    return {Read::SkipComma, "", 0.0, end};
}
Step SkipLine(bool end = false) {
    return {Read::SkipLine, "", 0.0, end};
}
Step Current(char character, bool end = false) {
    // Going through signed char gives the same number whether plain char is signed or not: '\xE9'
    // becomes -23, which fits the int8_t it is compared as, while 233 would not.
    return {Read::Current, "", static_cast<double>(static_cast<signed char>(character)), end};
}

TEST(TextParser, ReadsEachTextAsTheLoadersExpect) {
    // 300 bytes exceed the 255 a token keeps. Both overlong cases then expect "after" as the next
    // token, so the 45 surplus bytes must be consumed, not returned as a token of their own.
    const std::string longToken(300, 'q');
    const Case cases[] = {
        {"empty buffer", "", -2, true, {Token("", true), Integer(0, true), Float(0.0, true)}},
        {"negative length", "abc", -1, true, {Token("", true)}},
        {"zero length over text", "abc", 0, true, {Token("", true)}},
        {"last token reaches the end", "a b", -2, false, {Token("a"), Token("b", true)}},
        {"a line end keeps the end flag down",
         "a b\n",
         -2,
         false,
         {Token("a"), Token("b", false), SkipLine(true)}},
        {"a comma is not consumed",
         "x,y",
         -2,
         false,
         {Token("x"), Token(""), Current(','), SkipComma(), Token("y", true)}},
        {"integer stops at a parenthesis", "12(3)", -2, false, {Integer(12), Current('(')}},
        {"CR LF reads as LF",
         "one\r\ntwo\r\n",
         -2,
         false,
         {Token("one"), SkipLine(), Token("two"), SkipLine(true)}},
        {"LF alone",
         "one\ntwo\n",
         -2,
         false,
         {Token("one"), SkipLine(), Token("two"), SkipLine(true)}},
        {"CRs alone are an empty text", "\r\r\r", -2, true, {Token("", true)}},
        {"signs", "-7 +7", -2, false, {Integer(-7), Integer(7, true)}},
        {"exponent", "1.5e2", -2, false, {Float(150.0, true)}},
        {"trailing letters after digits", "12abc", -2, false, {Integer(12, true)}},
        {"not a number", "abc", -2, false, {Integer(0, true)}},
        {"quoted string keeps separators",
         "  \"a, (b): c\" next",
         -2,
         false,
         {Quoted("a, (b): c"), Current(' '), Token("next", true)}},
        {"unclosed quote reads to the end",
         "\"open to the end",
         -2,
         false,
         {Quoted("open to the end", true)}},
        {"NUL ends a token without the end flag",
         std::string("ab\0cd", 5),
         -2,
         false,
         {Token("ab"), Current('\0'), SkipLine(), Token("cd", true)}},
        {"high bytes are token characters",
         "caf\xE9 x",
         -2,
         false,
         {Token("caf\xE9"), Token("x", true)}},
        {"length shorter than the text",
         "abc def",
         3,
         false,
         {Token("abc", true), Token("", true)}},
        {"an overlong token keeps 255 bytes",
         longToken + " after",
         -2,
         false,
         {Token(std::string(255, 'q')), Token("after", true)}},
        {"an overlong quoted string keeps 255 bytes",
         "\"" + longToken + "\" after",
         -2,
         false,
         {Quoted(std::string(255, 'q')), Token("after", true)}},
    };

    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The parser may only read `length` bytes: give it exactly those.
        const int length = test.length == -2 ? static_cast<int>(test.text.size()) : test.length;
        // The copy has no NUL after the last byte, unlike the string, so the length alone marks
        // the end. A case with its own length still passes the whole text: "abc def" with length 3
        // must stop before the space.
        const std::vector<char> bytes(test.text.begin(), test.text.end());
        cTextParser parser;
        // data() of an empty vector may or may not be null; passing nullptr outright makes the
        // empty case the same everywhere.
        parser.Init(bytes.empty() ? nullptr : bytes.data(), length);
        EXPECT_EQ(parser.mEndOfText, test.endAtInit);
        for (size_t index = 0; index < test.steps.size(); ++index) {
            const Step& step = test.steps[index];
            SCOPED_TRACE("step " + std::to_string(index));
            switch (step.read) {
                case Read::Token:
                    EXPECT_EQ(std::string(parser.GetToken()), step.text);
                    break;
                case Read::Quoted:
                    EXPECT_EQ(std::string(parser.GetTokenStripQuotes()), step.text);
                    break;
                case Read::Integer:
                    EXPECT_EQ(parser.GetInteger(), static_cast<int32_t>(step.number));
                    break;
                case Read::Float:
                    // Allows a few units in the last place, so rounding in the decimal conversion
                    // does not fail the step.
                    EXPECT_FLOAT_EQ(parser.GetFloat(), static_cast<float>(step.number));
                    break;
                case Read::SkipComma:
                    // Gives no value to compare; the steps after it show its effect, as in "x,y",
                    // where "y" can be read only once the comma is gone.
                    parser.SkipToken(",");
                    break;
                case Read::SkipLine:
                    parser.SkipLine();
                    break;
                case Read::Current:
                    EXPECT_EQ(parser.mCurrent, static_cast<int8_t>(step.number));
                    break;
            }
            // Outside the switch, so skips and Current are checked too.
            EXPECT_EQ(parser.mEndOfText, step.endAfter);
        }
    }
}

TEST(TextParser, InitStartsOverOnAnotherBuffer) {
    // Neither array ends in a NUL, so the lengths given to Init must match their sizes.
    const char first[] = {'a'};
    const char second[] = {'\r', 'b', ' ', 'c'};
    cTextParser parser;
    parser.Init(first, 1);
    EXPECT_STREQ(parser.GetToken(), "a");
    EXPECT_TRUE(parser.mEndOfText);
    // The flag is still set from the first buffer here, so Init has to clear it.
    parser.Init(second, 4);
    EXPECT_FALSE(parser.mEndOfText);
    EXPECT_EQ(parser.mCurrent, 'b');  // the leading CR is dropped at once
    EXPECT_STREQ(parser.GetToken(), "b");
    EXPECT_STREQ(parser.GetToken(), "c");
}

TEST(TextParser, LoaderLoopReadsRecordsUntilTheEnd) {
    // The form every client uses: read one record, then skip the line.
    const std::string text = "skin 1 0.25\r\nhair 2 0.5\r\n\r\n";
    cTextParser parser;
    parser.Init(text.data(), static_cast<int>(text.size()));
    std::vector<std::string> names;
    std::vector<int32_t> numbers;
    std::vector<float> values;
    while (!parser.mEndOfText) {
        const std::string name = parser.GetToken();
        const int32_t number = parser.GetInteger();
        const float value = parser.GetFloat();
        parser.SkipLine();
        // The blank last line yields an empty name, which would otherwise add a third record.
        if (!name.empty()) {
            names.push_back(name);
            numbers.push_back(number);
            values.push_back(value);
        }
    }
    EXPECT_EQ(names, (std::vector<std::string>{"skin", "hair"}));
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2}));
    // Exact comparison works because 0.25 and 0.5 have exact binary forms; a value like 0.1 would
    // need a tolerance.
    EXPECT_EQ(values, (std::vector<float>{0.25f, 0.5f}));
}

}  // namespace
