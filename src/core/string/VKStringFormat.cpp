#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "core/string/VKString.h"

namespace {

// The length modifiers that decide how wide an argument is.
enum class eArgSize {
    kDefault,
    kChar,
    kShort,
    kLong,
    kLongLong,
    kMax,
    kSize,
    kPtrDiff,
    kLongDouble
};

// How many characters one format's output may need, reading the arguments
// with their true types. The estimate keeps the game's size classes (so a
// formatted string lands in the block it always did); the measured length
// from the C library guards the rest.
int EstimateFormattedLength(const char* format, va_list args) {
    int64_t estimate = 1;  // the terminator
    const char* cursor = format;
    while (*cursor != '\0') {
        if (*cursor != '%') {
            ++estimate;
            ++cursor;
            continue;
        }
        ++cursor;
        if (*cursor == '%') {
            ++estimate;
            ++cursor;
            continue;
        }

        int64_t width = 0;
        int64_t precision = 0;
        bool hasPrecision = false;
        bool starWidth = false;
        for (bool more = true; more && *cursor != '\0';) {
            switch (*cursor) {
                case '#':
                    estimate += 2;
                    break;
                case '*':
                    width = va_arg(args, int);
                    starWidth = true;
                    break;
                case '-':
                case '+':
                case '0':
                case ' ':
                    break;
                default:
                    more = false;
                    continue;
            }
            ++cursor;
        }
        if (!starWidth) {
            while (*cursor >= '0' && *cursor <= '9') {
                width = width * 10 + (*cursor - '0');
                if (width > INT32_MAX) {
                    width = INT32_MAX;
                }
                ++cursor;
            }
        }
        if (*cursor == '.') {
            ++cursor;
            hasPrecision = true;
            if (*cursor == '*') {
                precision = va_arg(args, int);
                ++cursor;
            } else {
                while (*cursor >= '0' && *cursor <= '9') {
                    precision = precision * 10 + (*cursor - '0');
                    if (precision > INT32_MAX) {
                        precision = INT32_MAX;
                    }
                    ++cursor;
                }
            }
        }

        eArgSize size = eArgSize::kDefault;
        for (bool more = true; more;) {
            switch (*cursor) {
                case 'h':
                    size = size == eArgSize::kShort ? eArgSize::kChar : eArgSize::kShort;
                    break;
                case 'l':
                    size = size == eArgSize::kLong ? eArgSize::kLongLong : eArgSize::kLong;
                    break;
                case 'q':
                    size = eArgSize::kLongLong;
                    break;
                case 'j':
                    size = eArgSize::kMax;
                    break;
                case 'z':
                    size = eArgSize::kSize;
                    break;
                case 't':
                    size = eArgSize::kPtrDiff;
                    break;
                case 'L':
                    size = eArgSize::kLongDouble;
                    break;
                case 'N':
                    break;
                default:
                    more = false;
                    continue;
            }
            ++cursor;
        }

        const char conversion = *cursor;
        if (conversion == '\0') {
            break;
        }
        ++cursor;

        int64_t item = 0;
        switch (conversion) {
            case 'c':
            case 'C':
                if (size == eArgSize::kLong) {
                    (void)va_arg(args, wint_t);
                } else {
                    (void)va_arg(args, int);
                }
                item = 2;
                break;
            case 's':
            case 'S': {
                const char* text = va_arg(args, const char*);
                // A precision bounds the read: such strings need no terminator.
                if (text == nullptr) {
                    item = 6;
                } else if (hasPrecision && precision >= 0) {
                    item = static_cast<int64_t>(strnlen(text, static_cast<size_t>(precision)));
                } else {
                    item = static_cast<int64_t>(std::strlen(text));
                }
                if (item < 1) {
                    item = 1;
                }
                break;
            }
            case 'd':
            case 'i':
            case 'o':
            case 'u':
            case 'x':
            case 'X':
            case 'p':
                switch (conversion == 'p' ? eArgSize::kSize : size) {
                    case eArgSize::kLong:
                        (void)va_arg(args, long);
                        break;
                    case eArgSize::kLongLong:
                        (void)va_arg(args, long long);
                        break;
                    case eArgSize::kMax:
                        (void)va_arg(args, intmax_t);
                        break;
                    case eArgSize::kSize:
                        (void)va_arg(args, size_t);
                        break;
                    case eArgSize::kPtrDiff:
                        (void)va_arg(args, ptrdiff_t);
                        break;
                    default:
                        (void)va_arg(args, int);
                        break;
                }
                item = width + precision > 32 ? width + precision : 32;
                break;
            case 'e':
            case 'E':
            case 'f':
            case 'F':
            case 'g':
            case 'G':
            case 'a':
            case 'A':
                if (size == eArgSize::kLongDouble) {
                    (void)va_arg(args, long double);
                } else {
                    (void)va_arg(args, double);
                }
                item = width + precision > 64 ? width + precision : 64;
                break;
            case 'n':
                (void)va_arg(args, void*);
                item = 0;
                break;
            default:
                item = 0;
                break;
        }
        if (conversion == 'c' || conversion == 'C' || conversion == 's' || conversion == 'S') {
            if (hasPrecision && precision >= 0 && item > precision) {
                item = precision;
            }
            if (item < width) {
                item = width;
            }
        }
        estimate += item;
        if (estimate > INT32_MAX) {
            estimate = INT32_MAX;
        }
    }
    return static_cast<int>(estimate);
}

}  // namespace

void cVKString::printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void cVKString::vprintf(const char* format, va_list args) {
    va_list scan;
    va_copy(scan, args);
    const int estimate = EstimateFormattedLength(format, scan);
    va_end(scan);

    va_list measure;
    va_copy(measure, args);
    const int measured = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (measured < 0) {
        *this = "";  // the C library cannot format it
        return;
    }

    // The arguments may point into this string's own buffer, so the text is
    // written into a fresh buffer while the old one is still alive.
    const int count = estimate > measured + 1 ? estimate : measured + 1;
    const cVKString old(*this);
    char* buffer = getBuffer(count);
    if (getCapacity() < measured + 1) {
        return;  // no memory for it; the allocator has reported
    }
    va_list write;
    va_copy(write, args);
    std::vsnprintf(buffer, static_cast<size_t>(measured) + 1, format, write);
    va_end(write);
    releaseBuffer(-1);
}
