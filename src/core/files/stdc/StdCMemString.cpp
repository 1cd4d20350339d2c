#include <cstring>

#include "core/files/stdc/StdC.h"

namespace qz::core::stdc {

void MemFill32(void* destination, unsigned int pattern, unsigned int byteCount) {
    auto* out = static_cast<unsigned char*>(destination);
    // The unaligned head is written byte by byte, the pattern rotating so that
    // the aligned words that follow still carry it in the same byte order.
    while (byteCount > 0 && (reinterpret_cast<uintptr_t>(out) & 3) != 0) {
        *out++ = static_cast<unsigned char>(pattern >> 24);
        pattern = (pattern << 8) | (pattern >> 24);
        --byteCount;
    }
    const unsigned char word[4] = {
        static_cast<unsigned char>(pattern >> 24), static_cast<unsigned char>(pattern >> 16),
        static_cast<unsigned char>(pattern >> 8), static_cast<unsigned char>(pattern)};
    while (byteCount >= 4) {
        std::memcpy(out, word, 4);
        out += 4;
        byteCount -= 4;
    }
    for (unsigned int index = 0; index < byteCount; ++index) {
        out[index] = word[index];
    }
}

void MemFill8(void* destination, unsigned char value, unsigned int byteCount) {
    const unsigned int pattern = value * 0x01010101u;
    MemFill32(destination, pattern, byteCount);
}

void MemClear(void* destination, unsigned int byteCount) {
    MemFill32(destination, 0, byteCount);
}

void MemCopy(void* destination, const void* source, unsigned int byteCount) {
    if (byteCount != 0) {
        std::memcpy(destination, source, byteCount);
    }
}

char* StringCopy(char* destination, const char* source) {
    char* out = destination;
    while ((*out++ = *source++) != '\0') {
    }
    return destination;
}

char* StringnCopy(char* destination, const char* source, unsigned int n) {
    unsigned int index = 0;
    for (; index < n && source[index] != '\0'; ++index) {
        destination[index] = source[index];
    }
    if (index < n) {
        destination[index] = '\0';
    }
    return destination;
}

namespace {
int Sign(int difference) {
    return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
}

signed char Fold(signed char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<signed char>(c - 'A' + 'a') : c;
}
}  // namespace

int StringCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto ca = static_cast<signed char>(*a);
        const auto cb = static_cast<signed char>(*b);
        if (ca != cb || ca == 0) {
            return Sign(ca - cb);
        }
    }
}

int StringnCompare(const char* a, const char* b, unsigned int n) {
    for (unsigned int index = 0; index < n; ++index) {
        const auto ca = static_cast<signed char>(a[index]);
        const auto cb = static_cast<signed char>(b[index]);
        if (ca != cb || ca == 0) {
            return Sign(ca - cb);
        }
    }
    return 0;
}

int StringNoCaseCompare(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const signed char ca = Fold(static_cast<signed char>(*a));
        const signed char cb = Fold(static_cast<signed char>(*b));
        if (ca != cb || ca == 0) {
            return Sign(ca - cb);
        }
    }
}

unsigned int StringLength(const char* text) {
    unsigned int length = 0;
    while (text[length] != '\0') {
        ++length;
    }
    return length;
}

unsigned int WStringLength(const char16_t* text) {
    unsigned int length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

const char* FindFirstCharInString(const char* text, char c) {
    for (;; ++text) {
        if (*text == c) {
            return text;
        }
        if (*text == '\0') {
            return nullptr;
        }
    }
}

const char* FindLastCharInString(const char* text, char c) {
    const char* found = nullptr;
    for (;; ++text) {
        if (*text == c) {
            found = text;
        }
        if (*text == '\0') {
            return found;
        }
    }
}

char16_t* ConvertAToW(char16_t* destination, const char* source) {
    char16_t* out = destination;
    while (*source != '\0') {
        *out++ = static_cast<unsigned char>(*source++);
    }
    *out = 0;
    return destination;
}

}  // namespace qz::core::stdc
