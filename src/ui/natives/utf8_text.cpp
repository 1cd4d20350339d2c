#include "ui/natives/utf8_text.h"

#include <cstddef>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

}  // namespace

int32_t WidenUtf8(const char* text, char16_t* out, int32_t units) {
    int32_t written = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text != nullptr ? text : "");
    std::size_t i = 0;
    while (bytes[i] != 0 && written < units - 1) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            out[written++] = lead;
            i += 1;
        } else if ((lead & 0xE0) == 0xC0 && IsContinuation(bytes[i + 1])) {
            out[written++] = static_cast<char16_t>((lead & 0x1F) << 6 | (bytes[i + 1] & 0x3F));
            i += 2;
        } else if ((lead & 0xF0) == 0xE0 && IsContinuation(bytes[i + 1]) &&
                   IsContinuation(bytes[i + 2])) {
            out[written++] = static_cast<char16_t>(
                (lead & 0x0F) << 12 | (bytes[i + 1] & 0x3F) << 6 | (bytes[i + 2] & 0x3F));
            i += 3;
        } else if ((lead & 0xF8) == 0xF0 && IsContinuation(bytes[i + 1]) &&
                   IsContinuation(bytes[i + 2]) && IsContinuation(bytes[i + 3])) {
            out[written++] = kReplacement;
            i += 4;
        } else {
            out[written++] = kReplacement;
            i += 1;
        }
    }
    out[written] = 0;
    return written;
}
