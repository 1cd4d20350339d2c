/*
 * Turns UTF-8 bytes into a bounded, zero-terminated UTF-16 buffer, one decoded unit per step.
 */
#include "ui/natives/utf8_text.h"

#include <cstring>

#include "core/string/Utf8Decode.h"

int32_t WidenUtf8(const char* text, char16_t* out, int32_t units) {
    const char* source = text != nullptr ? text : "";
    const auto* bytes = reinterpret_cast<const unsigned char*>(source);
    const std::size_t length = std::strlen(source);
    int32_t written = 0;
    std::size_t i = 0;
    // One unit is held back for the terminator: with units 4, at most 3 are decoded.
    while (i < length && written < units - 1) {
        std::size_t used = 1;
        out[written++] = utf8::DecodeUnit(bytes + i, length - i, &used, true);
        i += used;
    }
    out[written] = 0;
    return written;
}
