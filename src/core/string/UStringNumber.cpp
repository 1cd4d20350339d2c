#include "core/string/UStringNumber.h"

#include <cmath>
#include <cstdio>

char16_t* format_uint(char16_t* end, char16_t* limit, uint32_t value, uint32_t base,
                      const char16_t* digits) {
    char16_t* cursor = end;
    do {
        if (cursor == limit) {
            break;
        }
        *--cursor = digits[value % base];
        value /= base;
    } while (value != 0);
    return cursor;
}

char16_t* format_int(char16_t* end, char16_t* limit, int32_t value, uint32_t base,
                     const char16_t* digits) {
    // The magnitude is taken in unsigned arithmetic so that INT_MIN has one.
    const uint32_t magnitude =
        value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    return format_uint(end, limit, magnitude, base, digits);
}

char16_t* format_double(char16_t* end, char16_t* limit, double value, int precision) {
    if (precision < 0) {
        precision = 0;
    }
    if (precision > 9) {
        precision = 9;
    }
    // Large enough for every double in fixed point with nine decimals.
    char text[400];
    const int length = std::snprintf(text, sizeof text, "%.*f", precision, std::fabs(value));
    char16_t* cursor = end;
    for (int index = length - 1; index >= 0 && cursor != limit; --index) {
        // Bytes are widened with their sign, as everywhere in this dialect.
        *--cursor = static_cast<char16_t>(static_cast<signed char>(text[index]));
    }
    return cursor;
}
