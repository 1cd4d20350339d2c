#include "save_text.h"

#include <cstdio>

namespace savedump {

namespace {

uint16_t Unit(const uint8_t* field, size_t index) {
    return static_cast<uint16_t>((field[2 * index] << 8) | field[2 * index + 1]);
}

void AppendUtf8(std::string& text, uint32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (code >> 18));
        text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool IsHighSurrogate(uint16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}

bool IsLowSurrogate(uint16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

}  // namespace

std::string QuoteUtf16(const uint8_t* field, size_t units) {
    std::string text = "\"";
    for (size_t index = 0; index < units; ++index) {
        const uint16_t unit = Unit(field, index);
        if (unit == 0) {
            break;
        }
        uint32_t code = unit;
        if (IsHighSurrogate(unit) && index + 1 < units && IsLowSurrogate(Unit(field, index + 1))) {
            code = 0x10000 + ((unit - 0xD800u) << 10) + (Unit(field, index + 1) - 0xDC00u);
            ++index;
        } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
            code = 0xFFFD;
        }
        if (code == '"' || code == '\\') {
            text += '\\';
            text += static_cast<char>(code);
        } else if (code < 0x20 || (code >= 0x7F && code < 0xA0)) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(code));
            text += escape;
        } else {
            AppendUtf8(text, code);
        }
    }
    text += '"';
    return text;
}

std::string Grouped(uint64_t value) {
    std::string digits = std::to_string(value);
    std::string text;
    for (size_t index = 0; index < digits.size(); ++index) {
        if (index > 0 && (digits.size() - index) % 3 == 0) {
            text += ',';
        }
        text += digits[index];
    }
    return text;
}

}  // namespace savedump
