// The save banner: cleared whole, its header written big-endian field by field.

#include <cstring>

#include "host/machine.h"
#include "rvl/nand.h"

namespace {

void PutBigEndian32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

// One line of text: at most 32 units, zero-filled; a line with no units is a
// single space, so that the console's data screen never shows a blank.
void PutLine(uint8_t* out, const char16_t* line) {
    uint32_t count = 0;
    if (line != nullptr) {
        while (count < NAND_BANNER_TEXT_UNITS && line[count] != u'\0') {
            const auto unit = static_cast<uint16_t>(line[count]);
            out[count * 2] = static_cast<uint8_t>(unit >> 8);
            out[count * 2 + 1] = static_cast<uint8_t>(unit);
            ++count;
        }
    }
    if (count == 0) {
        out[0] = 0;
        out[1] = ' ';
    }
}

}  // namespace

void NANDInitBanner(NANDBanner* banner, uint32_t flags, const char16_t* title,
                    const char16_t* comment) {
    if (host::IsRunning()) {
        host::Tick();
    }
    if (banner == nullptr) {
        return;
    }
    // The whole banner is cleared, so that nothing of an earlier buffer's
    // contents can reach the file through an icon the caller leaves out.
    std::memset(banner, 0, sizeof(NANDBanner));
    PutBigEndian32(banner->header, NAND_BANNER_SIGNATURE);
    PutBigEndian32(banner->header + NAND_BANNER_FLAGS_OFFSET, flags);
    PutLine(banner->header + NAND_BANNER_TITLE_OFFSET, title);
    PutLine(banner->header + NAND_BANNER_COMMENT_OFFSET, comment);
}
