#include "core/string/TextParser.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr int8_t kCarriageReturn = 13;

// The C locale's white space, tested on the six bytes themselves: `isspace`
// of a negative character would be undefined.
bool IsWhiteSpace(int8_t character) {
    return character == ' ' || (character >= 9 && character <= 13);
}

bool EndsToken(int8_t character) {
    return character == 0 || IsWhiteSpace(character) || character == ',' || character == '(' ||
           character == ')' || character == ':';
}

}  // namespace

cTextParser::cTextParser() = default;

void cTextParser::Init(const char* text, int length) {
    mText = text;
    mLength = length;
    mPosition = 0;
    mEndOfText = false;
    mToken[0] = '\0';
    if (length <= 0 || text == nullptr) {
        mCurrent = 0;
        mEndOfText = true;
        return;
    }
    mCurrent = static_cast<int8_t>(text[0]);
    mPosition = 1;
    if (mCurrent == kCarriageReturn) {
        readByte();
    }
}

int8_t cTextParser::readByte() {
    // A loop rather than the recursive step, so a long run of CRs costs no
    // stack.
    for (;;) {
        if (mPosition >= mLength) {
            mEndOfText = true;
            mCurrent = 0;
            return mCurrent;
        }
        mCurrent = static_cast<int8_t>(mText[mPosition]);
        ++mPosition;
        if (mCurrent != kCarriageReturn) {
            return mCurrent;
        }
    }
}

void cTextParser::SkipSpace() {
    while (IsWhiteSpace(mCurrent)) {
        readByte();
    }
}

template <typename Keep>
void cTextParser::ReadInto(Keep keep) {
    int used = 0;
    while (keep(mCurrent)) {
        if (used < kTokenBufferSize - 1) {
            mToken[used++] = static_cast<char>(mCurrent);
        }
        readByte();
    }
    mToken[used] = '\0';
}

const char* cTextParser::GetToken() {
    SkipSpace();
    ReadInto([](int8_t character) { return !EndsToken(character); });
    return mToken;
}

const char* cTextParser::GetTokenStripQuotes() {
    SkipSpace();
    SkipToken("\"");
    ReadInto([](int8_t character) { return character != 0 && character != '"'; });
    readByte();
    return mToken;
}

void cTextParser::SkipToken(const char* token) {
    SkipSpace();
    for (const char* character = token; *character != '\0'; ++character) {
        readByte();
    }
}

void cTextParser::SkipLine() {
    while (mCurrent != 0 && mCurrent != '\n') {
        readByte();
    }
    readByte();
}

int32_t cTextParser::GetInteger() {
    SkipSpace();
    // strtol rather than atoi: the same digits, but a number too large for
    // 32 bits saturates instead of being undefined.
    const long value = std::strtol(GetToken(), nullptr, 10);
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

float cTextParser::GetFloat() {
    SkipSpace();
    const double value = std::atof(GetToken());
    // A value beyond single range becomes an infinity, as the console's
    // narrowing gives, rather than an undefined conversion.
    if (value > std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::infinity();
    }
    if (value < -std::numeric_limits<float>::max()) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}
