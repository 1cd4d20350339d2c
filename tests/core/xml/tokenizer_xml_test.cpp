#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/xml/TokenizerXML.h"

namespace {

struct Token {
    int kind;
    std::string text;
    bool operator==(const Token&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Token& token) {
    return out << "{" << token.kind << ", \"" << token.text << "\"}";
}

// Every token of `text` up to and including the end token.
std::vector<Token> Tokens(const std::string& text) {
    cTokenizerXML tokenizer;
    EXPECT_TRUE(tokenizer.OpenBuffer(text.data(), static_cast<int>(text.size())));
    std::vector<Token> tokens;
    for (int guard = 0; guard < 100000; ++guard) {
        EXPECT_EQ(tokenizer.ReadToken(), 1);
        tokens.push_back({tokenizer.GetTokenKind(),
                          std::string(tokenizer.GetToken(), tokenizer.GetTokenLength())});
        if (tokenizer.IsEndOfInput()) {
            break;
        }
    }
    tokenizer.Close();
    return tokens;
}

const Token kEof{kXMLTokenEOF, "EOF"};

Token Name(const std::string& text) {
    return {kXMLTokenString, text};
}

TEST(TokenizerXML, TokensOfShortTexts) {
    struct Case {
        const char* text;
        std::vector<Token> tokens;
    };
    const std::vector<Case> cases = {
        {"", {kEof}},
        {" \t\r\n ", {kEof}},
        {"<a>b</a>",
         {{kXMLTokenLess, "<"},
          Name("a"),
          {kXMLTokenGreater, ">"},
          Name("b"),
          {kXMLTokenLess, "<"},
          {kXMLTokenSlash, "/"},
          Name("a"),
          {kXMLTokenGreater, ">"},
          kEof}},
        {"()[]{}!=,;?",
         {{kXMLTokenLeftParen, "("},
          {kXMLTokenRightParen, ")"},
          {kXMLTokenLeftBracket, "["},
          {kXMLTokenRightBracket, "]"},
          {kXMLTokenLeftBrace, "{"},
          {kXMLTokenRightBrace, "}"},
          {kXMLTokenBang, "!"},
          {kXMLTokenEquals, "="},
          {kXMLTokenComma, ","},
          {kXMLTokenSemicolon, ";"},
          {kXMLTokenQuestion, "?"},
          kEof}},
        // A name ends at the end of input and still comes whole.
        {"name", {Name("name"), kEof}},
        {"Ab_9-\\:x.y", {Name("Ab_9-\\:x"), {kXMLTokenOther, "."}, Name("y"), kEof}},
        {"-x", {{kXMLTokenInteger, "-"}, Name("x"), kEof}},
        {"+", {{kXMLTokenInteger, "+"}, kEof}},
        {"-12 +3 45",
         {{kXMLTokenInteger, "-12"}, {kXMLTokenInteger, "+3"}, {kXMLTokenInteger, "45"}, kEof}},
        {"12abc", {{kXMLTokenInteger, "12"}, Name("abc"), kEof}},
        {"1.5e-3<", {{kXMLTokenFloat, "1.5e-3"}, {kXMLTokenLess, "<"}, kEof}},
        {"2E10 3. -.5 7e+",
         {{kXMLTokenFloat, "2E10"},
          {kXMLTokenFloat, "3."},
          {kXMLTokenFloat, "-.5"},
          {kXMLTokenFloat, "7e+"},
          kEof}},
        // The character after the exponent mark is taken whatever it is.
        {"1ex2", {{kXMLTokenFloat, "1ex2"}, kEof}},
        {"end End END ending",
         {{kXMLTokenEnd, "end"},
          {kXMLTokenEnd, "End"},
          {kXMLTokenEnd, "END"},
          Name("ending"),
          kEof}},
        {"\"a b # <c>\" d", {Name("a b # <c>"), Name("d"), kEof}},
        {"\"unterminated", {Name("unterminated"), kEof}},
        {"\"\"", {Name(""), kEof}},
        // A comment runs from "#" to the line end wherever a token could begin.
        {"# note <a>\nb#c\n d", {Name("b"), Name("d"), kEof}},
        {"a # last line without end", {Name("a"), kEof}},
        // An ampersand in a comment starts no entity that could eat lines.
        {"# a & b\nc;", {Name("c"), {kXMLTokenSemicolon, ";"}, kEof}},
        {"'*$%|~^",
         {{kXMLTokenOther, "'"},
          {kXMLTokenOther, "*"},
          {kXMLTokenOther, "$"},
          {kXMLTokenOther, "%"},
          {kXMLTokenOther, "|"},
          {kXMLTokenOther, "~"},
          {kXMLTokenOther, "^"},
          kEof}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Tokens(item.text), item.tokens) << item.text;
    }
}

TEST(TokenizerXML, LineBreaksBetweenTokensChangeNothing) {
    EXPECT_EQ(Tokens("<SONG>\n  <G_ID>\n7\n</G_ID>\r\n</SONG>"),
              Tokens("<SONG><G_ID>7</G_ID></SONG>"));
}

TEST(TokenizerXML, EntitiesDecodeToCharactersWithTheirOrdinaryMeaning) {
    struct Case {
        const char* text;
        std::vector<Token> tokens;
    };
    const std::vector<Case> cases = {
        {"&#65;", {Name("A"), kEof}},
        {"&#x41;", {Name("A"), kEof}},
        {"x&#x41;&#66;y", {Name("xABy"), kEof}},
        {"&lt;a&gt;", {{kXMLTokenLess, "<"}, Name("a"), {kXMLTokenGreater, ">"}, kEof}},
        {"\"&amp;&apos;&lt;\"", {Name("&'<"), kEof}},
        // A quote entity ends the string it stands in.
        {"\"ab&quot;cd\"", {Name("ab"), Name("cd"), Name(""), kEof}},
        // Unknown names, upper-case names and an empty entity read as ";".
        {"&nbsp;", {{kXMLTokenSemicolon, ";"}, kEof}},
        {"&LT;&;", {{kXMLTokenSemicolon, ";"}, {kXMLTokenSemicolon, ";"}, kEof}},
        // Entity 35 is "#" and starts a comment.
        {"a &#35; b\nc", {Name("a"), Name("c"), kEof}},
        // Only the low eight bits of a number count.
        {"&#321;", {Name("A"), kEof}},
        // The end of input inside an entity is the end of input.
        {"a &amp", {Name("a"), kEof}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(Tokens(item.text), item.tokens) << item.text;
    }
}

TEST(TokenizerXML, ByteFFIsDataAndNeverTheEndOfInput) {
    const std::string raw = std::string("a") + '\xFF' + "b <c>";
    const std::vector<Token> expected = {
        Name("a"), {kXMLTokenOther, "\xFF"}, Name("b"), {kXMLTokenLess, "<"},
        Name("c"), {kXMLTokenGreater, ">"},  kEof};
    EXPECT_EQ(Tokens(raw), expected);
    // The same byte from a numeric entity, decimal, negative or hexadecimal.
    EXPECT_EQ(Tokens("a&#255;b <c>"), expected);
    EXPECT_EQ(Tokens("a&#-1;b <c>"), expected);
    EXPECT_EQ(Tokens("a&#xff;b <c>"), expected);
    // Inside a string the byte is kept.
    EXPECT_EQ(Tokens("\"x&#255;y\""), (std::vector<Token>{Name("x\xFFy"), kEof}));

    cTokenizerXML tokenizer;
    const char bytes[] = {'\xFF'};
    ASSERT_TRUE(tokenizer.OpenBuffer(bytes, 1));
    EXPECT_EQ(tokenizer.RawGetChar(), 255);
    EXPECT_EQ(tokenizer.RawGetChar(), cTokenizerXML::kEndOfInput);
    tokenizer.Close();
}

TEST(TokenizerXML, LongTextsAreCutAndTheRestStartsTheNextToken) {
    const int kMax = cTokenizerXML::kMaxTokenLength;
    const std::string name(5000, 'n');
    EXPECT_EQ(Tokens(name), (std::vector<Token>{Name(std::string(kMax, 'n')),
                                                Name(std::string(5000 - kMax, 'n')), kEof}));

    const std::string digits(5000, '7');
    EXPECT_EQ(Tokens(digits + " x"),
              (std::vector<Token>{{kXMLTokenInteger, std::string(kMax, '7')},
                                  {kXMLTokenInteger, std::string(5000 - kMax, '7')},
                                  Name("x"),
                                  kEof}));

    // A float cut inside its fraction.
    const std::string fraction = "1." + std::string(4998, '5');
    EXPECT_EQ(Tokens(fraction),
              (std::vector<Token>{{kXMLTokenFloat, "1." + std::string(kMax - 2, '5')},
                                  {kXMLTokenInteger, std::string(5000 - kMax, '5')},
                                  kEof}));

    // A quoted string: the rest reads as a name, and its closing quote opens
    // a string that runs to the end.
    const std::string quoted = "\"" + std::string(5000, 'q') + "\"";
    EXPECT_EQ(Tokens(quoted),
              (std::vector<Token>{Name(std::string(kMax, 'q')), Name(std::string(5000 - kMax, 'q')),
                                  Name(""), kEof}));

    // An entity name is cut at the same length and reads as ";", the rest
    // being ordinary text.
    const std::string entity = "&" + std::string(5000, 'e') + ";";
    EXPECT_EQ(Tokens(entity), (std::vector<Token>{{kXMLTokenSemicolon, ";"},
                                                  Name(std::string(5000 - kMax, 'e')),
                                                  {kXMLTokenSemicolon, ";"},
                                                  kEof}));
}

TEST(TokenizerXML, CharacterLevelOperations) {
    cTokenizerXML tokenizer;
    EXPECT_FALSE(tokenizer.OpenBuffer(nullptr, 4));
    EXPECT_FALSE(tokenizer.OpenBuffer("abc", -1));

    const char text[] = "&lt;x\nyz";
    ASSERT_TRUE(tokenizer.OpenBuffer(text, 8));
    EXPECT_EQ(tokenizer.GetChar(), '<');
    // Putting a decoded character back makes it the next raw character.
    tokenizer.UnGetChar('<');
    EXPECT_EQ(tokenizer.RawGetChar(), '<');
    EXPECT_EQ(tokenizer.RawGetChar(), 'x');
    EXPECT_TRUE(tokenizer.ReadToNextLine());
    EXPECT_EQ(tokenizer.RawGetChar(), 'y');
    EXPECT_FALSE(tokenizer.IsEndOfInput());
    EXPECT_FALSE(tokenizer.ReadToNextLine());
    EXPECT_TRUE(tokenizer.IsEndOfInput());
    // Putting the end of input back leaves the position at the end.
    tokenizer.UnGetChar(cTokenizerXML::kEndOfInput);
    EXPECT_EQ(tokenizer.RawGetChar(), cTokenizerXML::kEndOfInput);
    EXPECT_TRUE(tokenizer.Close());
    EXPECT_EQ(tokenizer.GetTokenKind(), kXMLTokenNone);
    EXPECT_FALSE(tokenizer.IsEndOfInput());
    EXPECT_EQ(tokenizer.RawGetChar(), cTokenizerXML::kEndOfInput);

    // Putting back at the start of the text writes nothing.
    ASSERT_TRUE(tokenizer.OpenBuffer("q", 1));
    tokenizer.UnGetChar('z');
    EXPECT_EQ(tokenizer.RawGetChar(), 'q');
    tokenizer.Close();
}

TEST(TokenizerXML, HexConversions) {
    struct Case {
        const char* text;
        unsigned int value;
    };
    const Case cases[] = {
        {"0x1F", 31},
        {"1F", 31},
        {"0X10", 16},
        {"ff,12", 255},
        {"a b", 10},
        {"c\nd", 12},
        {"7\r", 7},
        {"12345678", 0x12345678u},
        {"ffffffff", 0xFFFFFFFFu},
        {"123456789", 0},
        {"0x123456789", 0},
        {"1G", 0},
        {"", 0},
        {"0x", 0},
        {"1\t", 0},
        {"-1", 0},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(cTokenizerXML::atox(item.text), item.value) << item.text;
    }
    const std::string digits = "0123456789abcdefABCDEF";
    for (size_t i = 0; i < digits.size(); ++i) {
        EXPECT_EQ(int{cTokenizerXML::ctox(digits[i])}, static_cast<int>(i < 16 ? i : i - 6))
            << digits[i];
    }
    for (char c : {'g', 'G', ' ', '/', ':', '@', '`', '\xFF'}) {
        EXPECT_EQ(int{cTokenizerXML::ctox(c)}, 255) << c;
    }
}

TEST(TokenizerXML, DecimalConversionFollowsAtoiAndSaturates) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"42", 42},
        {"  \t-17xyz", -17},
        {"+8", 8},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"1.9", 1},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", INT32_MAX},
        {"-99999999999999999999", INT32_MIN},
        {"99999999999999999999", INT32_MAX},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(cTokenizerXML::DecimalToInt(item.text), item.value) << item.text;
    }
}

}  // namespace
