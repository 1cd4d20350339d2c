#include <cstring>

#include "core/files/stdc/StdC.h"

namespace qz::core::stdc {

namespace {

// The output side of the formatter: a bounded buffer that remembers whether
// anything was cut.
struct Output {
    char* buffer;
    unsigned int capacity;  // characters that may be written, the NUL excluded
    unsigned int written = 0;
    bool cut = false;

    void Put(char c) {
        if (written < capacity) {
            buffer[written++] = c;
        } else {
            cut = true;
        }
    }
    void Put(const char* text, unsigned int length) {
        for (unsigned int index = 0; index < length; ++index) {
            Put(text[index]);
        }
    }
    void Fill(char c, int count) {
        for (int index = 0; index < count; ++index) {
            Put(c);
        }
    }
};

struct Arguments {
    va_list list;
};

enum class Alignment { kRight, kLeft };

struct FormatField {
    Alignment alignment = Alignment::kRight;
    bool zeroFill = false;
    int width = 0;
    int precision = 6;
    bool wide = false;  // "I64"
};

// One flag character at most; characters 0x20-0x30 other than the five
// flags are not flags.
const char* VSNPrintFProcessFlags(const char* format, FormatField& field) {
    switch (*format) {
        case '-':
            field.alignment = Alignment::kLeft;
            return format + 1;
        case '0':
            field.zeroFill = true;
            return format + 1;
        case ' ':
        case '#':
        case '+':
            return format + 1;
        default:
            return format;
    }
}

const char* VSNPrintFProcessAlignment(const char* format, FormatField& field,
                                      Arguments& arguments) {
    if (*format == '*') {
        field.width = va_arg(arguments.list, int);
        if (field.width < 0) {
            field.alignment = Alignment::kLeft;
            field.width = field.width == -2147483647 - 1 ? 0 : -field.width;
        }
        return format + 1;
    }
    int width = 0;
    while (*format >= '0' && *format <= '9') {
        if (width < 100000) {
            width = width * 10 + (*format - '0');
        }
        ++format;
    }
    field.width = width;
    return format;
}

const char* VSNPrintFProcessPrecision(const char* format, FormatField& field) {
    if (*format != '.') {
        return format;
    }
    ++format;
    int precision = 0;
    while (*format >= '0' && *format <= '9') {
        if (precision < 1000) {
            precision = precision * 10 + (*format - '0');
        }
        ++format;
    }
    field.precision = precision > 10 ? 10 : precision;
    return format;
}

// Writes `text` padded to the width. Zero filling applies only where the
// conversion allows it; a leading '-' then goes before the zeros.
void Emit(Output& out, const FormatField& field, const char* text, bool zeroAllowed) {
    const auto length = static_cast<int>(std::strlen(text));
    const int padding = field.width > length ? field.width - length : 0;
    if (field.alignment == Alignment::kLeft) {
        out.Put(text, static_cast<unsigned>(length));
        out.Fill(' ', padding);
        return;
    }
    if (field.zeroFill && zeroAllowed) {
        if (text[0] == '-') {
            out.Put('-');
            ++text;
            out.Fill('0', padding);
            out.Put(text, static_cast<unsigned>(length - 1));
            return;
        }
        out.Fill('0', padding);
        out.Put(text, static_cast<unsigned>(length));
        return;
    }
    out.Fill(' ', padding);
    out.Put(text, static_cast<unsigned>(length));
}

void EmitString(Output& out, const FormatField& field, const char* text, unsigned int length) {
    const int padding =
        field.width > static_cast<int>(length) ? field.width - static_cast<int>(length) : 0;
    if (field.alignment == Alignment::kLeft) {
        out.Put(text, length);
        out.Fill(' ', padding);
        return;
    }
    out.Fill(field.zeroFill ? '0' : ' ', padding);
    out.Put(text, length);
}

// Formats into `out`; false when the output was cut.
bool Format(Output& out, const char* format, Arguments& arguments) {
    char text[96];
    while (*format != '\0') {
        if (out.cut) {
            return false;
        }
        if (*format != '%') {
            out.Put(*format++);
            continue;
        }
        ++format;
        FormatField field;
        format = VSNPrintFProcessFlags(format, field);
        format = VSNPrintFProcessAlignment(format, field, arguments);
        format = VSNPrintFProcessPrecision(format, field);
        if (format[0] == 'I' && format[1] == '6' && format[2] == '4') {
            field.wide = true;
            format += 3;
        }
        const char conversion = *format;
        if (conversion == '\0') {
            break;
        }
        ++format;
        switch (conversion) {
            case 'd':
            case 'i':
                if (field.wide) {
                    ConvertI64ToA(va_arg(arguments.list, long long), text, 10);
                } else {
                    ConvertIToA(va_arg(arguments.list, int), text, 10);
                }
                Emit(out, field, text, true);
                break;
            case 'u':
                if (field.wide) {
                    ConvertUI64ToA(va_arg(arguments.list, unsigned long long), text);
                } else {
                    ConvertUI64ToA(va_arg(arguments.list, unsigned int), text);
                }
                Emit(out, field, text, true);
                break;
            case 'o':
                ConvertIToA(va_arg(arguments.list, int), text, 8);
                Emit(out, field, text, true);
                break;
            case 'x':
            case 'X': {
                const HexFormat hex = conversion == 'X' ? kHexUpper : kHexLower;
                if (field.wide) {
                    ConvertX64ToA(va_arg(arguments.list, unsigned long long), text, hex);
                } else {
                    ConvertXToA(va_arg(arguments.list, unsigned int), text, hex);
                }
                Emit(out, field, text, true);
                break;
            }
            case 'p': {
                char digits[24];
                ConvertX64ToA(reinterpret_cast<uintptr_t>(va_arg(arguments.list, void*)), digits,
                              kHexUpper);
                const auto length = static_cast<int>(std::strlen(digits));
                int at = 0;
                for (int index = length; index < 8; ++index) {
                    text[at++] = '0';
                }
                std::strcpy(text + at, digits);
                Emit(out, field, text, false);
                break;
            }
            case 'c':
                text[0] = static_cast<char>(va_arg(arguments.list, int));
                EmitString(out, field, text, 1);
                break;
            case 's': {
                const char* string = va_arg(arguments.list, const char*);
                if (string == nullptr) {
                    string = "(null)";
                }
                EmitString(out, field, string, StringLength(string));
                break;
            }
            case 'S': {
                const char16_t* wide = va_arg(arguments.list, const char16_t*);
                if (wide == nullptr) {
                    EmitString(out, field, "(null)", 6);
                    break;
                }
                const unsigned int length = WStringLength(wide);
                const int padding = field.width > static_cast<int>(length)
                                        ? field.width - static_cast<int>(length)
                                        : 0;
                if (field.alignment == Alignment::kRight) {
                    out.Fill(' ', padding);
                }
                for (unsigned int index = 0; index < length; ++index) {
                    out.Put(static_cast<char>(wide[index] & 0xFF));
                }
                if (field.alignment == Alignment::kLeft) {
                    out.Fill(' ', padding);
                }
                break;
            }
            case 'e':
                ConverteToA(text, va_arg(arguments.list, double), field.precision);
                Emit(out, field, text, false);
                break;
            case 'E':
                ConvertEToA(text, va_arg(arguments.list, double), field.precision);
                Emit(out, field, text, false);
                break;
            case 'f':
                ConvertfToA(text, va_arg(arguments.list, double), field.precision);
                Emit(out, field, text, false);
                break;
            case 'g':
            case 'G':
                ConvertgToA(text, va_arg(arguments.list, double), field.precision,
                            conversion == 'G');
                Emit(out, field, text, false);
                break;
            case 'n':
                *va_arg(arguments.list, int*) = static_cast<int>(out.written);
                break;
            case '%':
                out.Put('%');
                break;
            default:
                // An unknown conversion consumes one 32-bit argument and writes
                // nothing; the next character is ordinary text again.
                (void)va_arg(arguments.list, int);
                break;
        }
    }
    return !out.cut;
}

}  // namespace

int Vsprintf(char* buffer, const char* format, va_list arguments) {
    Output out{buffer, 0xFFFFFFFEu};
    Arguments copy;
    va_copy(copy.list, arguments);
    Format(out, format, copy);
    va_end(copy.list);
    buffer[out.written] = '\0';
    return static_cast<int>(out.written);
}

int Vsnprintf(char* buffer, unsigned int size, const char* format, va_list arguments) {
    if (size == 0) {
        return -1;
    }
    Output out{buffer, size - 1};
    Arguments copy;
    va_copy(copy.list, arguments);
    const bool complete = Format(out, format, copy);
    va_end(copy.list);
    buffer[out.written] = '\0';
    return complete ? static_cast<int>(out.written) : -1;
}

int Sprintf(char* buffer, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = Vsprintf(buffer, format, arguments);
    va_end(arguments);
    return result;
}

int Snprintf(char* buffer, unsigned int size, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    const int result = Vsnprintf(buffer, size, format, arguments);
    va_end(arguments);
    return result;
}

}  // namespace qz::core::stdc
