// Font images from outside: linking must refuse what does not fit the image,
// and the glyph lookup and measuring of whatever was linked stay inside the
// glyph table.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/cFont.h"

namespace {

volatile float gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // A copy of exactly `size` bytes, so reading past it is caught.
    const std::vector<char> image(data, data + size);
    cFont font("fuzz", image.data(), static_cast<int>(size), 0);
    char text[64];
    char16_t wide[64];
    for (int i = 0; i < 63; ++i) {
        text[i] = static_cast<char>(32 + i * 4);
        wide[i] = static_cast<char16_t>(i * 1031 + 32);
    }
    text[63] = 0;
    wide[63] = 0;
    for (uint32_t code = 0; code < 0x10000; code += 97) {
        const tFontGlyph* glyph = font.FindGlyph(code);
        gSink = gSink + (glyph != nullptr ? glyph->advance : 0);
    }
    gSink = gSink + font.textExtent(1.5f, 1.0f, text, nullptr, false);
    gSink = gSink + font.textExtent(1.0f, 2.0f, wide, nullptr, true);
    gSink = gSink + font.charAdvance(0xAC, true);
    return 0;
}
