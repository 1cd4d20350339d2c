// Pictogram markup from outside (the locale's texts): parsing must keep to
// the text's fixed room and the picture fields' buffer, whatever the at
// signs, commas and offsets, and measuring must stay inside the elements.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/cPictoText.h"
#include "render/cPictoTextMan.h"

namespace {

volatile float gSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    // Big-endian UTF-16 units, as the locale tables store them, with the
    // terminator the texts carry.
    std::vector<char16_t> text(size / 2 + 1, 0);
    for (size_t i = 0; i + 1 < size; i += 2) {
        text[i / 2] = static_cast<char16_t>(data[i] << 8 | data[i + 1]);
    }
    cPictoTextMan manager;
    // Explicit sizes: no texture is asked for its own.
    manager.RegisterPicto("continue", 1, 64, 32);
    manager.RegisterPicto("a", 2, 16, 16);
    manager.RegisterPicto("", 3, 8, 8);
    cPictoText line(&manager, text.data(), nullptr, t2Vector(1.0f, 1.0f));
    gSink = gSink + line.Width() + line.Height();
    for (int i = 0; i < line.NumElements(); ++i) {
        const cPictoText::tElement& element = line.Element(i);
        gSink = gSink + element.width + element.centre;
        if (element.text != nullptr) {
            for (const char16_t* unit = element.text; *unit != 0; ++unit) {
                gSink = gSink + static_cast<float>(*unit);
            }
        }
    }
    return 0;
}
