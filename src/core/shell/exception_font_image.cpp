#include "core/shell/exception_font_image.h"

#include <array>
#include <cstddef>

namespace {

namespace img = exception_font_image;

constexpr char kGlyphSource[] =
#include "core/shell/exception_font_glyphs.inc"
    ;

using Image = std::array<unsigned char, img::kSize>;

// One glyph as the readable source gives it.
struct SourceGlyph {
    uint32_t code = 0;
    int32_t advance = 0;
    int32_t x = 0;
    int32_t y = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    std::size_t rows = 0;  // position of the first row in the source
};

constexpr bool IsSpace(char c) {
    return c == ' ' || c == '\t';
}

// A small reader over the source text. Malformed text stops the build: a
// constant expression that throws does not compile.
struct SourceReader {
    const char* text;
    std::size_t size;
    std::size_t at = 0;

    constexpr bool AtEnd() const { return at >= size; }
    constexpr void SkipSpaces() {
        while (!AtEnd() && IsSpace(text[at]))
            ++at;
    }
    constexpr void SkipNewlines() {
        while (!AtEnd() && (text[at] == '\n' || text[at] == '\r'))
            ++at;
    }
    constexpr bool StartsWith(const char* word) const {
        std::size_t i = 0;
        for (; word[i] != 0; ++i) {
            if (at + i >= size || text[at + i] != word[i])
                return false;
        }
        return true;
    }
    constexpr void Expect(const char* word) {
        SkipSpaces();
        if (!StartsWith(word))
            throw "glyph source: unexpected word";
        while (*word != 0) {
            ++word;
            ++at;
        }
    }
    constexpr int32_t Number(int base) {
        SkipSpaces();
        bool negative = false;
        if (!AtEnd() && text[at] == '-') {
            negative = true;
            ++at;
        }
        int32_t value = 0;
        int digits = 0;
        while (!AtEnd()) {
            char c = text[at];
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0 || digit >= base)
                break;
            value = value * base + digit;
            ++digits;
            ++at;
        }
        if (digits == 0)
            throw "glyph source: number expected";
        return negative ? -value : value;
    }
    constexpr std::size_t LineEnd() const {
        std::size_t end = at;
        while (end < size && text[end] != '\n')
            ++end;
        return end;
    }
};

constexpr int Coverage(char c) {
    if (c == '.')
        return 0;
    if (c >= '1' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    throw "glyph source: bad pixel";
}

constexpr std::array<SourceGlyph, img::kGlyphCount> ReadGlyphs() {
    std::array<SourceGlyph, img::kGlyphCount> glyphs{};
    SourceReader reader{kGlyphSource, sizeof(kGlyphSource) - 1};
    std::size_t count = 0;
    reader.SkipNewlines();
    while (!reader.AtEnd()) {
        if (count == glyphs.size())
            throw "glyph source: too many glyphs";
        SourceGlyph& glyph = glyphs[count++];
        reader.Expect("glyph");
        glyph.code = static_cast<uint32_t>(reader.Number(16));
        reader.Expect("advance");
        glyph.advance = reader.Number(10);
        reader.Expect("x");
        glyph.x = reader.Number(10);
        reader.Expect("y");
        glyph.y = reader.Number(10);
        reader.at = reader.LineEnd();
        reader.SkipNewlines();
        glyph.rows = reader.at;
        while (!reader.AtEnd() && !reader.StartsWith("glyph")) {
            std::size_t end = reader.LineEnd();
            uint32_t width = static_cast<uint32_t>(end - reader.at);
            if (glyph.height != 0 && width != glyph.width)
                throw "glyph source: rows of one glyph differ in length";
            for (std::size_t i = reader.at; i < end; ++i)
                Coverage(reader.text[i]);
            glyph.width = width;
            ++glyph.height;
            reader.at = end;
            reader.SkipNewlines();
        }
        if (count > 1 && glyph.code <= glyphs[count - 2].code)
            throw "glyph source: codes out of order";
        if (glyph.advance < -128 || glyph.advance > 127 || glyph.x < -128 || glyph.x > 127 ||
            glyph.y < -128 || glyph.y > 127 || glyph.width > 255 || glyph.height > 255)
            throw "glyph source: metric out of range";
    }
    if (count != glyphs.size())
        throw "glyph source: too few glyphs";
    return glyphs;
}

constexpr void Put16(Image& image, uint32_t at, uint32_t value) {
    image[at] = static_cast<unsigned char>(value >> 8);
    image[at + 1] = static_cast<unsigned char>(value);
}

constexpr void Put32(Image& image, uint32_t at, uint32_t value) {
    Put16(image, at, value >> 16);
    Put16(image, at + 2, value & 0xFFFF);
}

// Stores a 4-bit texel in the tiled order: 8 x 8 texel tiles of 32 bytes,
// tiles row by row, rows of 4 bytes inside a tile, the even texel in the high
// nibble.
constexpr void PutTexel(Image& image, uint32_t x, uint32_t y, int value) {
    uint32_t tilesPerRow = (img::kTextureWidth + 7) >> 3;
    uint32_t byte = ((x & 7) >> 1) + (y & 7) * 4 + ((x >> 3) + (y >> 3) * tilesPerRow) * 32;
    uint32_t at = img::kShape + img::kTextureElementHeaderSize + byte;
    if (x & 1)
        image[at] = static_cast<unsigned char>((image[at] & 0xF0) | value);
    else
        image[at] = static_cast<unsigned char>((image[at] & 0x0F) | (value << 4));
}

constexpr Image BuildImage() {
    Image image{};
    const auto glyphs = ReadGlyphs();

    image[0] = 'F';
    image[1] = 'n';
    image[2] = 't';
    image[3] = 'G';
    Put16(image, img::kGlyphCountOffset, img::kGlyphCount);
    image[img::kPenStartXOffset] = 0;
    image[img::kPenStartYOffset] = 0;
    Put32(image, img::kGlyphTableFieldOffset, img::kGlyphTable);
    Put32(image, img::kShapeFieldOffset, img::kShape);

    // Glyph boxes are packed on shelves one line high, with one empty texel
    // between neighbours so that filtering never picks up the next glyph.
    constexpr uint32_t kShelfHeight = 16;
    constexpr uint32_t kGap = 1;
    uint32_t shelfX = kGap;
    uint32_t shelfY = kGap;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        const SourceGlyph& glyph = glyphs[i];
        if (glyph.height > kShelfHeight - kGap)
            throw "glyph source: glyph taller than a shelf";
        if (shelfX + glyph.width + kGap > img::kTextureWidth) {
            shelfX = kGap;
            shelfY += kShelfHeight;
        }
        if (shelfY + kShelfHeight > img::kTextureHeight)
            throw "glyph source: glyphs do not fit the texture";
        uint32_t boxX = glyph.width == 0 ? 0 : shelfX;
        uint32_t boxY = glyph.width == 0 ? 0 : shelfY;

        uint32_t record = img::kGlyphTable + static_cast<uint32_t>(i) * img::kGlyphRecordSize;
        Put16(image, record + 0, glyph.code);
        image[record + 2] = static_cast<unsigned char>(glyph.width);
        image[record + 3] = static_cast<unsigned char>(glyph.height);
        Put16(image, record + 4, boxX);
        Put16(image, record + 6, boxY);
        image[record + 8] = static_cast<unsigned char>(glyph.advance & 0xFF);
        image[record + 9] = static_cast<unsigned char>(glyph.x & 0xFF);
        image[record + 10] = static_cast<unsigned char>(glyph.y & 0xFF);

        std::size_t at = glyph.rows;
        for (uint32_t row = 0; row < glyph.height; ++row) {
            for (uint32_t column = 0; column < glyph.width; ++column)
                PutTexel(image, boxX + column, boxY + row, Coverage(kGlyphSource[at + column]));
            at += glyph.width;
            while (kGlyphSource[at] == '\n' || kGlyphSource[at] == '\r')
                ++at;
        }
        if (glyph.width != 0)
            shelfX += glyph.width + kGap;
    }

    // The texture element of the shape format: type, flags, no next element,
    // data right after its 32-byte header.
    constexpr uint32_t kTexelBytes = img::kTextureWidth * img::kTextureHeight / 2;
    static_assert(img::kShape + img::kTextureElementHeaderSize + kTexelBytes <= img::kSize);
    Put32(image, img::kShape + 0,
          img::kTexelType4BitIndex << 24 | img::kElementSwizzledFlag | img::kElementCreatedFlag);
    Put32(image, img::kShape + 4, 0);
    Put32(image, img::kShape + 8, img::kTextureElementHeaderSize);
    Put32(image, img::kShape + 12, kTexelBytes);
    Put32(image, img::kShape + 24, img::kTextureWidth);
    Put32(image, img::kShape + 28, img::kTextureHeight);
    return image;
}

static_assert(img::kGlyphTable + img::kGlyphCount * img::kGlyphRecordSize <= img::kShape);

constexpr Image kImage = BuildImage();

}  // namespace

const char* const kExceptionFontData = reinterpret_cast<const char*>(kImage.data());
