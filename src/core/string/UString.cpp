#include "core/string/UString.h"

#include <climits>

int USTR_length(const char16_t* text) {
    int length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

int USTR_findchar(const char16_t* text, char16_t unit) {
    for (int index = 0; text[index] != 0; ++index) {
        if (text[index] == unit) {
            return index;
        }
    }
    return 65535;
}

int USTR_ncompare(const char16_t* a, const char16_t* b, int count) {
    for (int index = 0; index < count; ++index) {
        if (a[index] != b[index] || a[index] == 0) {
            return static_cast<int>(a[index]) - static_cast<int>(b[index]);
        }
    }
    return 0;
}

int USTR_compare(const char16_t* a, const char16_t* b) {
    return USTR_ncompare(a, b, INT_MAX);
}

void USTR_ncopy(char16_t* destination, const char16_t* source, int count) {
    int index = 0;
    for (; index < count && source[index] != 0; ++index) {
        destination[index] = source[index];
    }
    destination[index] = 0;
}

void USTR_copy(char16_t* destination, const char16_t* source) {
    USTR_ncopy(destination, source, INT_MAX);
}

void USTR_copycstr(char16_t* destination, const char* source) {
    int index = 0;
    for (; source[index] != '\0'; ++index) {
        destination[index] = static_cast<unsigned char>(source[index]);
    }
    destination[index] = 0;
}

void USTR_ncopycstr(char16_t* destination, const char* source, int count) {
    for (int index = 0; index < count && source[index] != '\0'; ++index) {
        destination[index] = static_cast<unsigned char>(source[index]);
    }
}

namespace {

// The value of a lower-case hexadecimal digit, or -1. Upper-case digits are
// not part of the escape form.
int HexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    return -1;
}

// The code unit of an escape at `text` ("\x" + four digits), or -1. Each
// digit is checked before the next is read, so the scan never passes the
// terminator.
int32_t ReadEscape(const char* text) {
    if (text[0] != '\\' || text[1] != 'x') {
        return -1;
    }
    int32_t unit = 0;
    for (int index = 2; index < 6; ++index) {
        const int digit = HexDigitValue(text[index]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

void USTR_strcpyA(char16_t* destination, const char* source) {
    int out = 0;
    for (int in = 0; source[in] != '\0';) {
        const int32_t escaped = ReadEscape(source + in);
        if (escaped >= 0) {
            destination[out++] = static_cast<char16_t>(escaped);
            in += 6;
        } else {
            destination[out++] = static_cast<unsigned char>(source[in]);
            ++in;
        }
    }
    destination[out] = 0;
}

void USTR_strcpyW(char* destination, size_t destinationSize, const char16_t* source) {
    if (destinationSize == 0) {
        return;
    }
    static const char kDigits[] = "0123456789abcdef";
    const size_t room = destinationSize - 1;  // bytes before the terminator
    size_t out = 0;
    for (int in = 0; source[in] != 0; ++in) {
        const char16_t unit = source[in];
        // A backslash that precedes an "x" would read back as the start of
        // an escape, so it travels escaped itself.
        const bool escape = unit >= 256 || (unit == u'\\' && source[in + 1] == u'x');
        if (escape) {
            if (room - out < 6) {
                break;
            }
            destination[out++] = '\\';
            destination[out++] = 'x';
            destination[out++] = kDigits[(unit >> 12) & 0xF];
            destination[out++] = kDigits[(unit >> 8) & 0xF];
            destination[out++] = kDigits[(unit >> 4) & 0xF];
            destination[out++] = kDigits[unit & 0xF];
        } else {
            if (room - out < 1) {
                break;
            }
            destination[out++] = static_cast<char>(static_cast<unsigned char>(unit));
        }
    }
    destination[out] = '\0';
}
