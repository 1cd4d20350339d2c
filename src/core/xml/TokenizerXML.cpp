#include "core/xml/TokenizerXML.h"

#include <cstring>
#include <new>

#include "core/files/VKFileSystem.h"
#include "core/xml/StrICmp.h"

namespace {

bool IsBlank(int c) {
    return c == '\t' || c == '\r' || c == '\n' || c == ' ';
}

bool IsDigit(int c) {
    return c >= '0' && c <= '9';
}

int PunctuationKind(int c) {
    switch (c) {
        case '/':
            return kXMLTokenSlash;
        case '!':
            return kXMLTokenBang;
        case '=':
            return kXMLTokenEquals;
        case '<':
            return kXMLTokenLess;
        case '>':
            return kXMLTokenGreater;
        case '(':
            return kXMLTokenLeftParen;
        case ')':
            return kXMLTokenRightParen;
        case '{':
            return kXMLTokenLeftBrace;
        case '}':
            return kXMLTokenRightBrace;
        case '[':
            return kXMLTokenLeftBracket;
        case ']':
            return kXMLTokenRightBracket;
        case ',':
            return kXMLTokenComma;
        case ';':
            return kXMLTokenSemicolon;
        case '?':
            return kXMLTokenQuestion;
        default:
            return kXMLTokenNone;
    }
}

// The character an entity's name stands for. Numeric entities keep the low
// eight bits of their value as a byte from 0 to 255: "&#255;" is the data
// byte 0xFF, never the end of input.
int DecodeEntity(const char* name) {
    if (name[0] == '#') {
        const uint32_t value = name[1] == 'x'
                                   ? cTokenizerXML::atox(name + 2)
                                   : static_cast<uint32_t>(cTokenizerXML::DecimalToInt(name + 1));
        return static_cast<int>(value & 0xFFu);
    }
    if (std::strcmp(name, "quot") == 0) {
        return '"';
    }
    if (std::strcmp(name, "amp") == 0) {
        return '&';
    }
    if (std::strcmp(name, "apos") == 0) {
        return '\'';
    }
    if (std::strcmp(name, "lt") == 0) {
        return '<';
    }
    if (std::strcmp(name, "gt") == 0) {
        return '>';
    }
    return ';';
}

}  // namespace

cTokenizerXML::cTokenizerXML() : mFileBuffer(nullptr) {
    Init();
}

cTokenizerXML::~cTokenizerXML() {
    // The reader closes after every file; this only catches a tokenizer that
    // is dropped while it still holds one.
    delete[] mFileBuffer;
}

void cTokenizerXML::Init() {
    mToken[0] = '\0';
    mTokenLength = 0;
    mKind = kXMLTokenNone;
    mFileBuffer = nullptr;
    mFileSize = 0;
    mPosition = 0;
    mEndOfInput = false;
}

bool cTokenizerXML::Open(const char* fileName) {
    // The text lives only while one file is read: a temporary buffer from
    // the top of the second arena keeps it clear of the lasting data.
    uint32_t size = 0;
    char* buffer = static_cast<char*>(
        cVKFileSystem::Load(fileName, &size, cVKFileSystem::kFlagTemporary, false));
    if (buffer == nullptr) {
        return false;
    }
    if (size > static_cast<uint32_t>(INT32_MAX)) {
        delete[] buffer;
        return false;
    }
    AdoptBuffer(buffer, static_cast<int>(size));
    return true;
}

bool cTokenizerXML::OpenBuffer(const char* bytes, int size) {
    if (bytes == nullptr || size < 0) {
        return false;
    }
    // The text is copied because UnGetChar writes decoded characters back
    // into the buffer.
    char* copy = new (std::nothrow) char[size > 0 ? size : 1];
    if (copy == nullptr) {
        return false;
    }
    if (size > 0) {
        std::memcpy(copy, bytes, static_cast<size_t>(size));
    }
    AdoptBuffer(copy, size);
    return true;
}

void cTokenizerXML::AdoptBuffer(char* buffer, int size) {
    delete[] mFileBuffer;
    mFileBuffer = buffer;
    mFileSize = size;
    mPosition = 0;
    mEndOfInput = false;
}

bool cTokenizerXML::Close() {
    delete[] mFileBuffer;
    mFileBuffer = nullptr;
    Init();
    return true;
}

int cTokenizerXML::RawGetChar() {
    if (mPosition >= mFileSize) {
        return kEndOfInput;
    }
    return static_cast<unsigned char>(mFileBuffer[mPosition++]);
}

void cTokenizerXML::UnGetChar(int c) {
    if (c == kEndOfInput || mPosition <= 0) {
        return;
    }
    --mPosition;
    mFileBuffer[mPosition] = static_cast<char>(c);
}

int cTokenizerXML::GetChar() {
    const int c = RawGetChar();
    if (c != '&') {
        return c;
    }
    char name[kMaxTokenLength + 1];
    int length = 0;
    while (length < kMaxTokenLength) {
        const int next = RawGetChar();
        if (next == kEndOfInput) {
            return kEndOfInput;
        }
        if (next == ';') {
            break;
        }
        name[length++] = static_cast<char>(next);
    }
    name[length] = '\0';
    return DecodeEntity(name);
}

bool cTokenizerXML::ReadToNextLine() {
    // Comments are raw text: an ampersand inside one starts no entity, so it
    // cannot swallow the line end.
    for (;;) {
        const int c = RawGetChar();
        if (c == kEndOfInput) {
            mEndOfInput = true;
            return false;
        }
        if (c == '\n') {
            return true;
        }
    }
}

bool cTokenizerXML::Take(int c) {
    if (c == kEndOfInput) {
        return false;
    }
    if (mTokenLength >= kMaxTokenLength) {
        UnGetChar(c);
        return false;
    }
    mToken[mTokenLength++] = static_cast<char>(c);
    mToken[mTokenLength] = '\0';
    return true;
}

void cTokenizerXML::SetSingle(int c, int kind) {
    mToken[0] = static_cast<char>(c);
    mToken[1] = '\0';
    mTokenLength = 1;
    mKind = kind;
}

int cTokenizerXML::ReadToken() {
    mToken[0] = '\0';
    mTokenLength = 0;

    int c = GetChar();
    while (IsBlank(c) || c == '#') {
        if (c == '#') {
            ReadToNextLine();
        }
        c = GetChar();
    }

    if (c == kEndOfInput) {
        std::memcpy(mToken, "EOF", 4);
        mTokenLength = 3;
        mKind = kXMLTokenEOF;
        mEndOfInput = true;
        return 1;
    }
    if (const int kind = PunctuationKind(c); kind != kXMLTokenNone) {
        SetSingle(c, kind);
    } else if (c == '"') {
        ReadQuoted();
    } else if (c == '+' || c == '-' || IsDigit(c)) {
        ReadNumber(c);
    } else if (IsStringableChar(c)) {
        ReadName(c);
    } else {
        SetSingle(c, kXMLTokenOther);
    }
    return 1;
}

void cTokenizerXML::ReadQuoted() {
    mKind = kXMLTokenString;
    while (mTokenLength < kMaxTokenLength) {
        const int c = GetChar();
        if (c == kEndOfInput || c == '"') {
            return;
        }
        Take(c);
    }
}

void cTokenizerXML::ReadNumber(int first) {
    mKind = kXMLTokenInteger;
    Take(first);
    int c = GetChar();
    while (IsDigit(c)) {
        if (!Take(c)) {
            return;
        }
        c = GetChar();
    }
    if (c != '.' && c != 'E' && c != 'e') {
        UnGetChar(c);
        return;
    }
    mKind = kXMLTokenFloat;
    if (c == '.') {
        if (!Take(c)) {
            return;
        }
        c = GetChar();
        while (IsDigit(c)) {
            if (!Take(c)) {
                return;
            }
            c = GetChar();
        }
    }
    if (c == 'E' || c == 'e') {
        if (!Take(c)) {
            return;
        }
        c = GetChar();
        if (c == '+' || c == '-') {
            if (!Take(c)) {
                return;
            }
            c = GetChar();
        }
        // The character after the mark and its sign belongs to the number,
        // whatever it is; the digits after it follow.
        if (c == kEndOfInput || !Take(c)) {
            return;
        }
        c = GetChar();
        while (IsDigit(c)) {
            if (!Take(c)) {
                return;
            }
            c = GetChar();
        }
    }
    UnGetChar(c);
}

void cTokenizerXML::ReadName(int first) {
    Take(first);
    int c = GetChar();
    while (IsStringableChar(c)) {
        if (!Take(c)) {
            break;
        }
        c = GetChar();
    }
    if (!IsStringableChar(c)) {
        UnGetChar(c);
    }
    mKind = stricmp(mToken, "END") == 0 ? kXMLTokenEnd : kXMLTokenString;
}

bool cTokenizerXML::IsStringableChar(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsDigit(c) || c == '_' || c == '-' ||
           c == '\\' || c == ':';
}

unsigned char cTokenizerXML::ctox(char c) {
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned char>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned char>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned char>(c - 'A' + 10);
    }
    return 255;
}

unsigned int cTokenizerXML::atox(const char* text) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text += 2;
    }
    unsigned int value = 0;
    int digits = 0;
    for (; *text != '\0' && *text != ' ' && *text != '\n' && *text != '\r' && *text != ',';
         ++text) {
        const unsigned char digit = ctox(*text);
        if (digit == 255 || ++digits > 8) {
            return 0;
        }
        value = value * 16 + digit;
    }
    return value;
}

int32_t cTokenizerXML::DecimalToInt(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        ++text;
    }
    bool negative = false;
    if (*text == '+' || *text == '-') {
        negative = *text == '-';
        ++text;
    }
    // Accumulate as a negative number, whose range is the larger one.
    int64_t value = 0;
    for (; IsDigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 - (*text - '0');
        if (value < INT32_MIN) {
            return negative ? INT32_MIN : INT32_MAX;
        }
    }
    if (negative) {
        return static_cast<int32_t>(value);
    }
    return value < -INT32_MAX ? INT32_MAX : static_cast<int32_t>(-value);
}
