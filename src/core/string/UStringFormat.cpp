#include <cmath>
#include <cstdint>

#include "core/string/UString.h"
#include "core/string/UStringNumber.h"

namespace {

enum FormatFlag : uint32_t {
    kFlagPlus = 1,
    kFlagAlternate = 2,
    kFlagSpace = 4,
    kFlagZeroFill = 8,
    kFlagLeft = 16,
    kFlagUnsigned = 32,
    kFlagFixedPoint = 64,
};

// Widths and precisions beyond this are no longer meaningful for screen text
// and are pinned here so that their arithmetic stays small.
constexpr int kFieldLimit = 100000;

// The number buffer: room for any double in fixed point with its sign,
// prefix and a generous fill.
constexpr int kNumberUnits = 512;

// The formatted text, cut at the caller's buffer size. `count` keeps
// counting past the cut so that "%n" reports the logical position.
struct Output {
    char16_t* text;
    size_t room;  // units before the terminator
    size_t count;

    void Put(char16_t unit) {
        if (count < room) {
            text[count] = unit;
        }
        ++count;
    }
};

// A double to int as the console converts: saturating, NaN to the most
// negative value.
int32_t TruncateToInt32(double value) {
    if (std::isnan(value) || value <= -2147483648.0) {
        return INT32_MIN;
    }
    if (value >= 2147483647.0) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

uint32_t TruncateToUint32(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(value);
}

void FillDigitTable(char16_t* table, const char* digits) {
    for (int index = 0; index < 16; ++index) {
        table[index] = static_cast<char16_t>(digits[index]);
    }
}

int output_number(Output& output, double value, uint32_t base, uint32_t flags, int width,
                  int precision, const char16_t* digits) {
    char16_t buffer[kNumberUnits];
    char16_t* const end = buffer + kNumberUnits;
    char16_t* start;
    if ((flags & kFlagFixedPoint) != 0) {
        start = format_double(end, buffer, value, precision);
    } else if ((flags & kFlagUnsigned) != 0) {
        start = format_uint(end, buffer, TruncateToUint32(value), base, digits);
    } else {
        start = format_int(end, buffer, TruncateToInt32(value), base, digits);
    }

    auto prepend = [&](char16_t unit) {
        if (start != buffer) {
            *--start = unit;
        }
    };
    auto length = [&] { return static_cast<int>(end - start); };

    // The zero fill covers the digits only, so a sign or prefix lengthens
    // the field: "%05d" of -42 is "-00042".
    if ((flags & kFlagZeroFill) != 0 && (flags & kFlagLeft) == 0) {
        while (length() < width && start != buffer) {
            prepend(u'0');
        }
    }
    if (base == 10 && (flags & kFlagUnsigned) == 0) {
        if (value < 0.0) {
            prepend(u'-');
        } else if ((flags & kFlagPlus) != 0) {
            prepend(value > 0.0 ? u'+' : u' ');
        } else if ((flags & kFlagSpace) != 0) {
            prepend(u' ');
        }
    }
    if ((flags & kFlagAlternate) != 0) {
        if (base == 8) {
            prepend(u'0');
        } else if (base == 16) {
            prepend(u'x');
            prepend(u'0');
        }
    }
    if ((flags & kFlagLeft) == 0) {
        const char16_t fill = (flags & kFlagZeroFill) != 0 ? u'0' : u' ';
        while (length() < width && start != buffer) {
            prepend(fill);
        }
    }

    int written = 0;
    for (const char16_t* cursor = start; cursor != end; ++cursor) {
        output.Put(*cursor);
        ++written;
    }
    if ((flags & kFlagLeft) != 0) {
        for (; written < width; ++written) {
            output.Put(u' ');
        }
    }
    return written;
}

bool IsDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

int ReadDecimal(const char16_t*& cursor) {
    int value = 0;
    while (IsDigit(*cursor)) {
        value = value * 10 + (*cursor - u'0');
        if (value > kFieldLimit) {
            value = kFieldLimit;
        }
        ++cursor;
    }
    return value;
}

int ClampField(int value) {
    if (value > kFieldLimit) {
        return kFieldLimit;
    }
    if (value < -kFieldLimit) {
        return -kFieldLimit;
    }
    return value;
}

}  // namespace

void USTR_vsprintf(char16_t* out, size_t outSize, const char16_t* format, va_list args) {
    if (outSize == 0) {
        return;
    }
    char16_t lower[16];
    char16_t upper[16];
    FillDigitTable(lower, "0123456789abcdef");
    FillDigitTable(upper, "0123456789ABCDEF");

    Output output{out, outSize - 1, 0};
    const char16_t* cursor = format;
    while (*cursor != 0) {
        if (*cursor != u'%') {
            output.Put(*cursor++);
            continue;
        }
        ++cursor;

        uint32_t flags = 0;
        for (bool more = true; more;) {
            switch (*cursor) {
                case u' ':
                    flags |= kFlagSpace;
                    break;
                case u'#':
                    flags |= kFlagAlternate;
                    break;
                case u'+':
                    flags |= kFlagPlus;
                    break;
                case u'-':
                    flags |= kFlagLeft;
                    break;
                case u'0':
                    flags |= kFlagZeroFill;
                    break;
                default:
                    more = false;
                    continue;
            }
            ++cursor;
        }

        int width = 0;
        if (*cursor == u'*') {
            width = ClampField(va_arg(args, int));
            ++cursor;
        } else {
            width = ReadDecimal(cursor);
        }

        int precision = 6;
        if (*cursor == u'.') {
            ++cursor;
            if (*cursor == u'*') {
                precision = ClampField(va_arg(args, int));
                ++cursor;
            } else if (IsDigit(*cursor)) {
                precision = ReadDecimal(cursor);
            }
        }

        const char16_t conversion = *cursor;
        if (conversion == 0) {
            break;  // a format that ends inside a conversion ends here
        }
        ++cursor;

        switch (conversion) {
            case u'c':
                output.Put(static_cast<char16_t>(va_arg(args, int)));
                break;
            case u'C':
                output.Put(static_cast<char16_t>(static_cast<signed char>(va_arg(args, int))));
                break;
            case u'd':
            case u'i':
                output_number(output, va_arg(args, int), 10, flags, width, precision, lower);
                break;
            case u'u':
            case u'o':
            case u'x':
            case u'X':
            case u'p':
            case u'P': {
                // Unsigned conversions see the argument's 32 bits as unsigned,
                // so 2^31 and above print as themselves.
                const double value = static_cast<uint32_t>(va_arg(args, int));
                uint32_t base = 16;
                if (conversion == u'u') {
                    base = 10;
                } else if (conversion == u'o') {
                    base = 8;
                }
                if (conversion == u'p' || conversion == u'P') {
                    width = 8;
                    flags |= kFlagZeroFill;
                }
                const bool capitals = conversion == u'X' || conversion == u'P';
                output_number(output, value, base, flags | kFlagUnsigned, width, precision,
                              capitals ? upper : lower);
                break;
            }
            case u'f': {
                const double value = va_arg(args, double);
                if (precision == 0) {
                    output_number(output, TruncateToInt32(value), 10, flags, width, precision,
                                  lower);
                } else {
                    output_number(output, value, 10, flags | kFlagFixedPoint, width, precision,
                                  lower);
                }
                break;
            }
            case u'e':
            case u'E':
            case u'g':
            case u'G':
                output_number(output, TruncateToInt32(va_arg(args, double)), 10, flags, width,
                              precision, lower);
                break;
            case u's': {
                const char16_t* text = va_arg(args, const char16_t*);
                if (text == nullptr) {
                    text = u"(null)";
                }
                for (; *text != 0; ++text) {
                    output.Put(*text);
                }
                break;
            }
            case u'S': {
                const char* text = va_arg(args, const char*);
                if (text == nullptr) {
                    text = "(null)";
                }
                for (; *text != '\0'; ++text) {
                    output.Put(static_cast<char16_t>(static_cast<signed char>(*text)));
                }
                break;
            }
            case u'n':
                *va_arg(args, int*) = static_cast<int>(output.count);
                break;
            default:
                output.Put(conversion);
                break;
        }
    }
    out[output.count < output.room ? output.count : output.room] = 0;
}

void USTR_sprintf(char16_t* out, size_t outSize, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    USTR_vsprintf(out, outSize, format, args);
    va_end(args);
}

void USTR_sprintf(char16_t* out, size_t outSize, const char* format, ...) {
    // The 8-bit format is widened into a fixed buffer; a longer format is cut
    // at its last unit rather than overrunning it.
    constexpr int kWideFormatUnits = 1024;
    char16_t wide[kWideFormatUnits];
    int length = 0;
    for (; length < kWideFormatUnits - 1 && format[length] != '\0'; ++length) {
        wide[length] = static_cast<char16_t>(static_cast<signed char>(format[length]));
    }
    wide[length] = 0;

    va_list args;
    va_start(args, format);
    USTR_vsprintf(out, outSize, wide, args);
    va_end(args);
}
