#include <bit>
#include <cstdio>
#include <cstring>

#include "core/files/stdc/StdC.h"

namespace qz::core::stdc {

namespace {

constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Writes the digits of `value` in `radix` (2 to 36) and terminates.
char* WriteUnsigned(unsigned long long value, char* buffer, unsigned radix, bool upper) {
    char reversed[72];
    int count = 0;
    do {
        char digit = kDigits[value % radix];
        if (upper && digit >= 'a') {
            digit = static_cast<char>(digit - 'a' + 'A');
        }
        reversed[count++] = digit;
        value /= radix;
    } while (value != 0);
    for (int index = 0; index < count; ++index) {
        buffer[index] = reversed[count - 1 - index];
    }
    buffer[count] = '\0';
    return buffer;
}

bool RadixValid(long long radix) {
    return radix >= 2 && radix <= 36;
}

// The exponent field of a double says whether it is a value the formatter
// prints: the largest finite exponent and NaNs print as "#NAN".
bool IsNaNClass(double value) {
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    const uint32_t exponent = static_cast<uint32_t>(bits >> 52) & 0x7FF;
    const bool infinity = (bits & 0x7FFFFFFFFFFFFFFFull) == 0x7FF0000000000000ull;
    return (exponent == 0x7FE || exponent == 0x7FF) && !infinity;
}

bool IsInfinity(double value) {
    return (std::bit_cast<uint64_t>(value) & 0x7FFFFFFFFFFFFFFFull) == 0x7FF0000000000000ull;
}

constexpr int kMaxIntegerDigits = 45;
constexpr int kMaxPrecision = 40;

}  // namespace

char* ConvertIToA(int value, char* buffer, int radix) {
    if (radix == 10) {
        if (value < 0) {
            buffer[0] = '-';
            WriteUnsigned(0ull - static_cast<unsigned long long>(static_cast<long long>(value)),
                          buffer + 1, 10, false);
            return buffer;
        }
        return WriteUnsigned(static_cast<unsigned>(value), buffer, 10, false);
    }
    if (!RadixValid(radix)) {
        buffer[0] = '0';
        buffer[1] = '\0';
        return buffer;
    }
    return WriteUnsigned(static_cast<unsigned int>(value), buffer, static_cast<unsigned>(radix),
                         false);
}

char* ConvertI64ToA(long long value, char* buffer, long long radix) {
    if (radix == 10) {
        if (value < 0) {
            buffer[0] = '-';
            WriteUnsigned(0ull - static_cast<unsigned long long>(value), buffer + 1, 10, false);
            return buffer;
        }
        return WriteUnsigned(static_cast<unsigned long long>(value), buffer, 10, false);
    }
    if (!RadixValid(radix)) {
        buffer[0] = '0';
        buffer[1] = '\0';
        return buffer;
    }
    return WriteUnsigned(static_cast<unsigned long long>(value), buffer,
                         static_cast<unsigned>(radix), false);
}

char* ConvertUI64ToA(unsigned long long value, char* buffer) {
    return WriteUnsigned(value, buffer, 10, false);
}

char* ConvertXToA(unsigned int value, char* buffer, HexFormat format) {
    return WriteUnsigned(value, buffer, 16, format == kHexUpper);
}

char* ConvertX64ToA(unsigned long long value, char* buffer, HexFormat format) {
    return WriteUnsigned(value, buffer, 16, format == kHexUpper);
}

char* ConvertfToA(char* buffer, double value, int precision) {
    if (precision < 0) {
        precision = 0;
    }
    if (precision > kMaxPrecision) {
        precision = kMaxPrecision;
    }
    if (IsNaNClass(value)) {
        std::strcpy(buffer, "#NAN");
        return buffer;
    }
    const bool tooLarge = IsInfinity(value) || value >= 1e45 || value <= -1e45;
    if (tooLarge) {
        char* out = buffer;
        *out++ = '?';
        if (precision > 0) {
            *out++ = '.';
            for (int index = 0; index < precision; ++index) {
                *out++ = '?';
            }
        }
        *out = '\0';
        return buffer;
    }
    // The exact decimal expansion, well past the shown digits; the digit after
    // the last shown one then rounds half up, as the console's formatter does.
    char exact[160];
    std::snprintf(exact, sizeof exact, "%.*f", precision + 30, value < 0 ? -value : value);
    const char* point = std::strchr(exact, '.');
    const int integerDigits = static_cast<int>(point - exact);
    if (integerDigits > kMaxIntegerDigits) {
        return ConvertfToA(buffer, 1e46, precision);
    }
    char digits[128];
    int count = 0;
    for (int index = 0; index < integerDigits; ++index) {
        digits[count++] = exact[index];
    }
    for (int index = 0; index < precision; ++index) {
        digits[count++] = point[1 + index];
    }
    const bool roundUp = point[1 + precision] >= '5';
    int carryIntegerDigits = integerDigits;
    if (roundUp) {
        int index = count - 1;
        while (index >= 0 && digits[index] == '9') {
            digits[index] = '0';
            --index;
        }
        if (index >= 0) {
            ++digits[index];
        } else {
            std::memmove(digits + 1, digits, static_cast<size_t>(count));
            digits[0] = '1';
            ++count;
            ++carryIntegerDigits;
        }
    }
    bool allZero = true;
    for (int index = 0; index < count; ++index) {
        allZero = allZero && digits[index] == '0';
    }
    char* out = buffer;
    if (value < 0 && !allZero) {
        *out++ = '-';
    }
    for (int index = 0; index < carryIntegerDigits; ++index) {
        *out++ = digits[index];
    }
    if (precision > 0) {
        *out++ = '.';
        for (int index = carryIntegerDigits; index < count; ++index) {
            *out++ = digits[index];
        }
    }
    *out = '\0';
    return buffer;
}

void GetExpValue(double value, double& mantissa, int& exponent) {
    exponent = 0;
    if (value == 0.0) {
        mantissa = 0.0;
        return;
    }
    if (IsNaNClass(value) || IsInfinity(value)) {
        mantissa = 0.0;
        exponent = 999;
        return;
    }
    const bool negative = value < 0;
    double magnitude = negative ? -value : value;
    while (magnitude >= 1e10) {
        magnitude /= 1e10;
        exponent += 10;
    }
    while (magnitude < 1e-10) {
        magnitude *= 1e10;
        exponent -= 10;
    }
    while (magnitude >= 10.0) {
        magnitude /= 10.0;
        ++exponent;
    }
    while (magnitude < 1.0) {
        magnitude *= 10.0;
        --exponent;
    }
    mantissa = negative ? -magnitude : magnitude;
}

namespace {
char* ConvertExponentForm(char* buffer, double value, int precision, char letter) {
    double mantissa = 0;
    int exponent = 0;
    GetExpValue(value, mantissa, exponent);
    ConvertfToA(buffer, mantissa, precision);
    char* out = buffer + std::strlen(buffer);
    *out++ = letter;
    if (exponent == 999) {
        std::strcpy(out, "??");
    } else {
        ConvertIToA(exponent, out, 10);
    }
    return buffer;
}
}  // namespace

char* ConverteToA(char* buffer, double value, int precision) {
    return ConvertExponentForm(buffer, value, precision, 'e');
}

char* ConvertEToA(char* buffer, double value, int precision) {
    return ConvertExponentForm(buffer, value, precision, 'E');
}

void RemoveLeadingZeros(char* buffer) {
    char* point = std::strchr(buffer, '.');
    if (point == nullptr) {
        return;
    }
    char* end = buffer + std::strlen(buffer);
    while (end > point + 1 && end[-1] == '0') {
        --end;
    }
    if (end == point + 1) {
        end = point;
    }
    *end = '\0';
}

char* ConvertgToA(char* buffer, double value, int precision, bool upperCase) {
    double mantissa = 0;
    int exponent = 0;
    GetExpValue(value, mantissa, exponent);
    if (exponent != 999 && exponent >= -4 && exponent < precision) {
        ConvertfToA(buffer, value, precision);
        RemoveLeadingZeros(buffer);
        return buffer;
    }
    ConvertfToA(buffer, mantissa, precision);
    RemoveLeadingZeros(buffer);
    char* out = buffer + std::strlen(buffer);
    *out++ = upperCase ? 'E' : 'e';
    if (exponent == 999) {
        std::strcpy(out, "??");
    } else {
        ConvertIToA(exponent, out, 10);
    }
    return buffer;
}

}  // namespace qz::core::stdc
