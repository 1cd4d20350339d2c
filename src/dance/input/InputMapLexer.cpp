// The input-map parser's lexer: tokens, line markers and the name classes.
// Characters are read as unsigned bytes, as the console's char is unsigned.

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "dance/input/InputMapParser.h"
#include "dance/input/input_functions.h"

namespace {

// Text bytes are read as 0 to 255, so -1 can't be confused with a byte of the input, not even with
// a zero byte or 0xFF.
constexpr int32_t kEndOfText = -1;

// The newline is left out on purpose: readToken counts lines on it and readLineMarker needs it as
// the marker's end. Counting '\r' as a blank lets lines ending in "\r\n" read like those ending in
// "\n".
bool isBlank(int32_t c) {
    return c == ' ' || c == '\t' || c == '\r';
}
bool isDigit(int32_t c) {
    return c >= '0' && c <= '9';
}
bool isLetter(int32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Works on ASCII alone, so the result doesn't hang on the locale and bytes from 0x80 up come back
// unchanged.
unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Whether `text` starts with the lower-case `prefix` in any letter case; the
// rest of the text is returned in `rest`.
bool startsWithNoCase(const char* text, const char* prefix, const char** rest) {
    // A text shorter than the prefix fails at its own terminator, which can't equal a prefix
    // letter, so nothing past its end is read. `rest` is written only on success.
    for (; *prefix != '\0'; ++prefix, ++text) {
        if (lowerAscii(static_cast<unsigned char>(*text)) != static_cast<unsigned char>(*prefix)) {
            return false;
        }
    }
    *rest = text;
    return true;
}

// A decimal number that runs to the end of the text, no larger than `limit`.
bool wholeNumber(const char* text, int32_t limit, int32_t* number) {
    // Without this test a bare "button" or "arg" would pass as number 0.
    if (*text == '\0') {
        return false;
    }
    int32_t value = 0;
    for (; *text != '\0'; ++text) {
        if (!isDigit(static_cast<unsigned char>(*text))) {
            return false;
        }
        // Checking the limit after each digit keeps `value` at or below `limit` before the next
        // multiplication, so with the small limits used here a long run of digits can't overflow.
        // Leading zeros are accepted: "007" gives 7.
        value = value * 10 + (*text - '0');
        if (value > limit) {
            return false;
        }
    }
    *number = value;
    return true;
}

// Only `a` is folded to lower case, so `lowerB` has to be written in lower case already or it
// won't match.
bool equalsNoCase(const char* a, const char* lowerB) {
    const char* rest = nullptr;
    return startsWithNoCase(a, lowerB, &rest) && *rest == '\0';
}

struct tKeyword {
    const char* text;
    cInputMapParser::eTokenType token;
};

// readIdentifier compares the whole name and its exact case with these. "max" is therefore a
// function while "Max" stays an ordinary identifier, and "atan" can't claim the front of "atan2",
// whatever the order of the entries.
constexpr tKeyword kFunctionKeywords[] = {
    {"max", cInputMapParser::kTokenMax},   {"min", cInputMapParser::kTokenMin},
    {"pow", cInputMapParser::kTokenPow},   {"atan2", cInputMapParser::kTokenAtan2},
    {"atan", cInputMapParser::kTokenAtan}, {"sin", cInputMapParser::kTokenSin},
    {"cos", cInputMapParser::kTokenCos},   {"exp", cInputMapParser::kTokenExp},
    {"log", cInputMapParser::kTokenLog},   {"floor", cInputMapParser::kTokenFloor},
    {"ceil", cInputMapParser::kTokenCeil}, {"abs", cInputMapParser::kTokenAbs},
    {"sqrt", cInputMapParser::kTokenSqrt}, {"minradian", cInputMapParser::kTokenMinradian},
};

// A number's text as float32 whatever the host's locale. Text beyond the
// float range gives an infinity or zero, as the C library's reading does.
float convertNumber(const char* text, size_t length) {
    // Where the text doesn't fit a float, from_chars reports a range error and leaves `value`
    // alone. The second reading as double then covers texts such as "1e39", which a double can
    // hold, and leaves the conversion to inputfn::narrow.
    float value = 0.0f;
    const auto [end, status] = std::from_chars(text, text + length, value);
    if (status == std::errc()) {
        return value;
    }
    double wide = 0.0;
    const auto [wideEnd, wideStatus] = std::from_chars(text, text + length, wide);
    if (wideStatus == std::errc()) {
        return inputfn::narrow(wide);
    }
    // Reached when a double can't hold the number either. The sign of the exponent tells the two
    // ends apart: "1e-400" gives zero and "1e999" infinity. The search runs to a terminator, so
    // `text` must be zero-terminated as well as `length` long.
    const bool negativeExponent =
        std::strstr(text, "e-") != nullptr || std::strstr(text, "E-") != nullptr;
    return negativeExponent ? 0.0f : std::numeric_limits<float>::infinity();
}

}  // namespace

// A number past the last button makes this return false, so such a name is then treated like any
// other identifier. `button` is set only when the name matches.
bool cInputMapParser::lookupButtonName(const char* text, int32_t* button) {
    const char* rest = nullptr;
    return startsWithNoCase(text, "button", &rest) &&
           wholeNumber(rest, inputcode::kNumButtons - 1, button);
}

// Packs three groups of names into one index range: "padtype" is 0, "arg0" to "arg7" are 1 to 8,
// and "config0" to "config22" are 9 to 31. So "arg3" gives 4. Changing a limit here means moving
// the offsets of the groups after it.
bool cInputMapParser::lookupConfigName(const char* text, int32_t* index) {
    const char* rest = nullptr;
    int32_t number = 0;
    if (equalsNoCase(text, "padtype")) {
        *index = 0;
        return true;
    }
    if (startsWithNoCase(text, "arg", &rest) && wholeNumber(rest, 7, &number)) {
        *index = 1 + number;
        return true;
    }
    if (startsWithNoCase(text, "config", &rest) && wholeNumber(rest, 22, &number)) {
        *index = 9 + number;
        return true;
    }
    return false;
}

// The position in the list is cast straight to the enum, so the names must stand in the order of
// the enum's values, starting from 0.
eButtonModifiers cInputMapParser::lookupModifierName(const char* text) {
    static constexpr const char* kNames[] = {"value", "held", "pressed", "released", "repeat"};
    for (int32_t i = 0; i < 5; ++i) {
        if (equalsNoCase(text, kNames[i])) {
            return static_cast<eButtonModifiers>(i);
        }
    }
    return kModifierIllegal;
}

// Gives the byte at the read position without moving it. At the end it keeps returning kEndOfText,
// so callers may look again without a check of their own.
int32_t cInputMapParser::currentChar() const {
    return mPosition < mLength ? mText[mPosition] : kEndOfText;
}

// Stops at the end of the text, so mPosition can't pass mLength. It doesn't count lines; whoever
// steps over a newline has to see to mLine.
void cInputMapParser::advance() {
    if (mPosition < mLength) {
        mPosition += 1;
    }
}

// readToken calls this on a '#' that is the first thing on its line other than blanks. The new
// line number and file name are gathered in locals and stored only once the whole marker has
// proved well formed, so a bad one leaves the old position for later messages.
void cInputMapParser::readLineMarker() {
    // "#", blanks, the line number, blanks, a quoted file name, blanks and
    // the newline; the number is that of the line after the marker.
    advance();
    while (isBlank(currentChar())) {
        advance();
    }
    bool wellFormed = isDigit(currentChar());
    int32_t line = 0;
    while (isDigit(currentChar())) {
        const int32_t digit = currentChar() - '0';
        // Clamps instead of overflowing. With digit 8 the bound is (2147483647 - 8) / 10 =
        // 214748363, so 214748364 followed by 8 becomes the maximum, while 214748364 followed by 7
        // still fits exactly.
        line = line > (std::numeric_limits<int32_t>::max() - digit) / 10
                   ? std::numeric_limits<int32_t>::max()
                   : line * 10 + digit;
        advance();
    }
    while (isBlank(currentChar())) {
        advance();
    }
    // The array starts zeroed and its last byte is never written, so the name stays terminated.
    // Characters beyond the room are skipped, not treated as an error.
    char name[kFileNameSize] = {};
    if (wellFormed && currentChar() == '"') {
        advance();
        int32_t stored = 0;
        while (currentChar() != '"' && currentChar() != '\n' && currentChar() != kEndOfText) {
            if (stored < kFileNameSize - 1) {
                name[stored++] = static_cast<char>(currentChar());
            }
            advance();
        }
        wellFormed = currentChar() == '"';
        advance();
        while (isBlank(currentChar())) {
            advance();
        }
        wellFormed = wellFormed && currentChar() == '\n';
    } else {
        wellFormed = false;
    }
    if (!wellFormed) {
        error("malformed pre-processor line");
        while (currentChar() != '\n' && currentChar() != kEndOfText) {
            advance();
        }
        return;
    }
    // The newline is consumed here without adding one to the line, because `line` already belongs
    // to the text that follows. mAtLineStart is still true, so a second marker directly below is
    // recognised too.
    advance();
    mLine = line;
    std::memcpy(mFileName, name, sizeof(mFileName));
}

// An overlong name is reported once and still yields a token, so parsing goes on with the
// shortened text. That shortened text is also what gets compared with the keywords.
void cInputMapParser::readIdentifier() {
    int32_t stored = 0;
    bool reported = false;
    while (isLetter(currentChar()) || isDigit(currentChar()) || currentChar() == '_') {
        if (stored < kTokenSize - 1) {
            mTokenText[stored++] = static_cast<char>(currentChar());
        } else if (!reported) {
            // Characters past the 63rd are dropped; the name keeps the rest.
            error("Identifer exceeds 64 characters.");
            reported = true;
        }
        advance();
    }
    mTokenText[stored] = '\0';
    mToken = kTokenIdentifier;
    for (const tKeyword& keyword : kFunctionKeywords) {
        if (std::strcmp(mTokenText, keyword.text) == 0) {
            mToken = keyword.token;
            return;
        }
    }
}

// Called on a digit, so ".5" doesn't come here but starts with a dot token. For "1.5e-3f" the
// stored text is "1.5e-3"; the suffix is consumed but not kept, as convertNumber has no use for
// it. Digits after the point may be missing: "2." is 2.
void cInputMapParser::readNumber() {
    int32_t stored = 0;
    bool reported = false;
    // Consumes one character in either case and stores it if `keep` is set and there is room. The
    // last byte of mTokenText is held back for the terminator.
    auto take = [&](bool keep) {
        if (keep) {
            if (stored < kTokenSize - 1) {
                mTokenText[stored++] = static_cast<char>(currentChar());
            } else if (!reported) {
                error("Constant exceeds 64 characters.");
                reported = true;
            }
        }
        advance();
    };
    while (isDigit(currentChar())) {
        take(true);
    }
    if (currentChar() == '.') {
        take(true);
        while (isDigit(currentChar())) {
            take(true);
        }
    }
    if (currentChar() == 'e' || currentChar() == 'E') {
        take(true);
        if (currentChar() == '+' || currentChar() == '-') {
            take(true);
        }
        if (!isDigit(currentChar())) {
            // The character after the bad exponent goes into the constant
            // all the same.
            error("Malformed floating point constant.");
            if (currentChar() != kEndOfText) {
                take(true);
            }
        }
        while (isDigit(currentChar())) {
            take(true);
        }
    }
    if (currentChar() == 'f') {
        take(false);
    }
    mTokenText[stored] = '\0';
    mNumber = convertNumber(mTokenText, static_cast<size_t>(stored));
    mToken = kTokenNumber;
}

// Moves the parser's single token of lookahead: mToken, mTokenText and, for numbers, mNumber
// describe the current token and are overwritten by the next call. A caller that needs the text or
// value later must copy it first.
void cInputMapParser::readToken() {
    for (;;) {
        const int32_t c = currentChar();
        if (c == '\n') {
            advance();
            mLine += 1;
            mAtLineStart = true;
        } else if (c == '#' && mAtLineStart) {
            // Blanks don't clear mAtLineStart, so an indented '#' counts as a marker. After any
            // token on the line, '#' falls through to the unexpected character report.
            readLineMarker();
        } else if (c == '/' && mPosition + 1 < mLength && mText[mPosition + 1] == '/') {
            // Stops in front of the newline so that the branch above counts the line.
            while (currentChar() != '\n' && currentChar() != kEndOfText) {
                advance();
            }
            mAtLineStart = false;
        } else if (isBlank(c)) {
            advance();
        } else {
            break;
        }
    }
    mAtLineStart = false;
    const int32_t c = currentChar();
    mTokenText[0] = c == kEndOfText ? '\0' : static_cast<char>(c);
    mTokenText[1] = '\0';
    if (c == kEndOfText) {
        mToken = kTokenEnd;
        return;
    }
    if (isLetter(c)) {
        readIdentifier();
        return;
    }
    if (isDigit(c)) {
        readNumber();
        return;
    }
    advance();
    const int32_t next = currentChar();
    // Decides between a one and a two character operator. For "<=" the second character is
    // consumed as well; for "<5" the '5' stays for the next token.
    auto pair = [&](int32_t second, eTokenType both, eTokenType single) {
        if (next == second) {
            mTokenText[1] = static_cast<char>(second);
            mTokenText[2] = '\0';
            advance();
            mToken = both;
        } else {
            mToken = single;
        }
    };
    switch (c) {
        case '!':
            pair('=', kTokenNotEqual, kTokenNot);
            return;
        case '=':
            pair('=', kTokenEqual, kTokenAssign);
            return;
        case '<':
            pair('=', kTokenLessEqual, kTokenLess);
            return;
        case '>':
            pair('=', kTokenGreaterEqual, kTokenGreater);
            return;
        case '&':
            // A single '&' or '|' has no meaning and yields kTokenError. These two cases leave by
            // `break` so that the shared report below is reached; a proper "&&" passes it
            // untouched.
            pair('&', kTokenAnd, kTokenError);
            break;
        case '|':
            pair('|', kTokenOr, kTokenError);
            break;
        case '+':
        case '-':
            // Only a '+' directly behind counts: "a + +b" is an addition with a unary plus. This
            // case returns early because it has given its own message, and the shared report would
            // add a second one.
            if (next == '+') {
                // "-+" is refused like "++"; "--" is two minus signs.
                advance();
                error("Operator '++' not defined.");
                mToken = kTokenError;
            } else {
                mToken = c == '+' ? kTokenPlus : kTokenMinus;
            }
            return;
        case '.':
            mToken = kTokenDot;
            return;
        case '*':
            mToken = kTokenMultiply;
            return;
        case '/':
            mToken = kTokenDivide;
            return;
        case '(':
            mToken = kTokenOpen;
            return;
        case ')':
            mToken = kTokenClose;
            return;
        case ',':
            mToken = kTokenComma;
            return;
        case '?':
            mToken = kTokenQuestion;
            return;
        case ';':
            mToken = kTokenSemicolon;
            return;
        case ':':
            mToken = kTokenColon;
            return;
        default:
            mToken = kTokenError;
            break;
    }
    if (mToken == kTokenError) {
        // Bytes that may not print, such as 0xE9, are shown in hexadecimal as \xE9. The character
        // has already been consumed, so the next readToken call moves on.
        if (c >= 0x20 && c < 0x7F) {
            error("Unexpected character in input '%c'", static_cast<char>(c));
        } else {
            error("Unexpected character in input '\\x%02X'", static_cast<unsigned>(c));
        }
    }
}
