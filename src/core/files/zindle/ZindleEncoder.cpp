#include "core/files/zindle/ZindleEncoder.h"

namespace qz::core::codec {

void WriteZindleHeader(ZindleWriter& writer, size_t size) {
    if (size >= 16777216) {
        writer.Put(0x90);
        writer.Put(0xFB);
        writer.Put(static_cast<uint8_t>(size >> 24));
    } else {
        writer.Put(0x10);
        writer.Put(0xFB);
    }
    writer.Put(static_cast<uint8_t>(size >> 16));
    writer.Put(static_cast<uint8_t>(size >> 8));
    writer.Put(static_cast<uint8_t>(size));
}

size_t WriteZindleLiteralRuns(ZindleWriter& writer, const uint8_t* literals, size_t count) {
    while (count > 3) {
        size_t run = count & ~size_t{3};
        if (run > 112) {
            run = 112;
        }
        writer.Put(static_cast<uint8_t>(0xDF + run / 4));
        writer.Put(literals, run);
        literals += run;
        count -= run;
    }
    return count;
}

void WriteZindleCopy(ZindleWriter& writer, const uint8_t* literals, uint32_t literalCount,
                     const ZindleMatch& match) {
    const uint32_t d = match.distance;
    const uint32_t length = match.length;
    if (match.size == 2) {
        writer.Put(static_cast<uint8_t>(((d >> 8) << 5) | ((length - 3) << 2) | literalCount));
        writer.Put(static_cast<uint8_t>(d));
    } else if (match.size == 3) {
        writer.Put(static_cast<uint8_t>(0x80 | (length - 4)));
        writer.Put(static_cast<uint8_t>((literalCount << 6) | (d >> 8)));
        writer.Put(static_cast<uint8_t>(d));
    } else {
        writer.Put(static_cast<uint8_t>(0xC0 | ((d >> 16) << 4) | (((length - 5) >> 8) << 2) |
                                        literalCount));
        writer.Put(static_cast<uint8_t>(d >> 8));
        writer.Put(static_cast<uint8_t>(d));
        writer.Put(static_cast<uint8_t>(length - 5));
    }
    writer.Put(literals, literalCount);
}

void WriteZindleEnd(ZindleWriter& writer, const uint8_t* literals, size_t count) {
    const size_t left = WriteZindleLiteralRuns(writer, literals, count);
    writer.Put(static_cast<uint8_t>(0xFC + left));
    writer.Put(literals + (count - left), left);
}

}  // namespace qz::core::codec
