#pragma once

// Builds ".gfn" font images by hand: a header, a table of glyph records and
// a 4-bit glyph sheet shape, with every field where the font reader looks.
// Header-only, so only the tests that link the renderer pay for it.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/files/ByteOrder.h"
#include "render/cFont.h"
#include "render/shape/Shape.h"

namespace support {

struct FontFixture {
    std::vector<tFontGlyph> glyphs;
    int sheetWidth = 16;
    int sheetHeight = 16;
    int8_t originX = 0;
    int8_t originY = 0;
    bool tiledSheet = true;
    // Every sheet texel's 4-bit coverage; with `pattern` set, linear byte i
    // of the sheet holds (7 × i) & 0xFF instead.
    uint8_t coverage = 15;
    bool pattern = false;

    // A glyph for every code in [first, last], w × h at the sheet's origin,
    // advancing `advance`.
    void AddRun(int first, int last, int w, int h, int advance) {
        for (int code = first; code <= last; ++code) {
            glyphs.push_back(tFontGlyph{static_cast<uint16_t>(code), static_cast<uint8_t>(w),
                                        static_cast<uint8_t>(h), 0, 0, static_cast<int8_t>(advance),
                                        0, 0});
        }
    }

    std::vector<uint8_t> Image() const {
        constexpr int kTable = cFont::kHeaderBytes;
        const int tableBytes = static_cast<int>(glyphs.size()) * cFont::kRecordBytes;
        const int sheet = (kTable + tableBytes + 31) / 32 * 32;
        KilnShape::CreateStruct request(sheetWidth, sheetHeight, 4, 0);
        request.elementMask = KilnShape::kKindTexture;
        request.swizzled = tiledSheet ? 1 : 0;
        const int shapeBytes = KilnShape::Shape::GetCreateSize(request);
        std::vector<uint8_t> image(static_cast<size_t>(sheet + shapeBytes), 0);
        image[0] = 'F';
        image[1] = 'n';
        image[2] = 't';
        const auto total = static_cast<uint32_t>(image.size());
        for (int i = 0; i < 4; ++i) {
            image[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(total >> (8 * i));
        }
        JX::Endian::big_put(&image[10], static_cast<uint16_t>(glyphs.size()), 2);
        image[16] = static_cast<uint8_t>(originX);
        image[17] = static_cast<uint8_t>(originY);
        JX::Endian::big_put(&image[20], kTable, 4);
        JX::Endian::big_put(&image[48], static_cast<uint32_t>(sheet), 4);
        for (size_t i = 0; i < glyphs.size(); ++i) {
            uint8_t* r = &image[kTable + i * cFont::kRecordBytes];
            const tFontGlyph& g = glyphs[i];
            JX::Endian::big_put(r, g.code, 2);
            r[2] = g.width;
            r[3] = g.height;
            JX::Endian::big_put(r + 4, g.u, 2);
            JX::Endian::big_put(r + 6, g.v, 2);
            r[8] = static_cast<uint8_t>(g.advance);
            r[9] = static_cast<uint8_t>(g.xOffset);
            r[10] = static_cast<uint8_t>(g.yOffset);
        }
        unsigned char* at = &image[static_cast<size_t>(sheet)];
        const KilnShape::BlockExtent block{at, image.data() + image.size(), false};
        KilnShape::Shape::CreateAt(at, block, request);
        const KilnShape::Shape shape(at, block);
        unsigned char* texels = shape.GetTexture().GetData();
        if (texels != nullptr) {
            const int bytes = sheetWidth * sheetHeight / 2;
            std::vector<uint8_t> linear(static_cast<size_t>(bytes));
            for (int i = 0; i < bytes; ++i) {
                linear[static_cast<size_t>(i)] =
                    pattern ? static_cast<uint8_t>(7 * i)
                            : static_cast<uint8_t>(coverage << 4 | coverage);
            }
            if (tiledSheet) {
                KilnShape::TextureElement::Swizzle4(texels, linear.data(), sheetWidth, sheetHeight);
            } else {
                std::copy(linear.begin(), linear.end(), texels);
            }
        }
        return image;
    }
};

}  // namespace support
