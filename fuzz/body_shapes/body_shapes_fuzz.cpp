// Feeds arbitrary bytes to the body-shape table's reader: no read may leave
// the text, and every row it leaves, of every character and of values
// outside the roster, is held to its limits.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "characters/appearance/CharTexture.h"

namespace {

bool Within(float value, float low, float high) {
    return std::isfinite(value) && value >= low && value <= high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The table on the disc is a few hundred bytes; a longer text only
    // repeats its rows.
    if (size > 4096) {
        return 0;
    }
    // An exact-size heap copy without a terminator, so that any read past
    // the length is caught.
    const std::vector<char> text(data, data + size);
    CharTexture table;
    table.readBodyShapes(text.empty() ? nullptr : text.data(), static_cast<int>(text.size()));
    for (int c = -2; c <= kCharacterCount + 1; ++c) {
        const tCharBodyRow& row = table.getBodyRow(static_cast<eCharacter>(c));
        if (!Within(row.bodyShape, -1.0f, 1.0f)) {
            std::abort();
        }
        for (const float scale : row.scale) {
            if (!Within(scale, CharTexture::kMinBodyScale, CharTexture::kMaxBodyScale)) {
                std::abort();
            }
        }
    }
    return 0;
}
