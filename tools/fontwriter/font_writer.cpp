/*
 * Builds a bitmap font image in memory. FontCodesFor settles the character codes, RasterGlyphs
 * draws them, and WriteFont adds a box for missing glyphs, packs everything onto a sheet of 4-bit
 * texels and writes a header, a record per glyph and a shape holding the sheet. Codes, placed
 * glyphs and records all keep the same order, which is what ties them together.
 */
#include "font_writer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "core/files/ByteOrder.h"
#include "font_raster.h"
#include "render/shape/CreateStruct.h"
#include "render/shape/Shape.h"

namespace fontwriter {

namespace {

constexpr int kSheetWidth = 256;
constexpr int kHeaderBytes = 52;
constexpr int kRecordBytes = 12;
// The font stores the euro sign under code 128, while the face is asked for U+20AC.
constexpr uint32_t kEuroCode = 128;
constexpr uint32_t kEuroSign = 0x20AC;
// This code's picture is drawn by MissingBox and never requested from the face.
constexpr uint32_t kMissingCode = 172;

// `code` is the font's own code and can differ from glyph.code, as for the euro sign. `u` and `v`
// are the glyph's top-left texel on the sheet.
struct Placed {
    uint32_t code = 0;
    fontraster::Glyph glyph;
    int u = 0;
    int v = 0;
};

// A hollow box as tall as a capital, one pixel thick.
fontraster::Glyph MissingBox(const fontraster::Glyph& capital) {
    fontraster::Glyph box;
    box.code = kMissingCode;
    // At least 3 by 3, so that the one-pixel frame still has a hole. A capital 9 wide and 12 high
    // gives a box of 7 by 12.
    box.width = std::max(3, capital.width - 2);
    box.height = std::max(3, capital.height);
    box.x = std::max(0, capital.x);
    box.y = capital.y;
    box.advance = box.x + box.width + 2;
    box.coverage.assign(static_cast<size_t>(box.width * box.height), 0);
    for (int y = 0; y < box.height; ++y) {
        for (int x = 0; x < box.width; ++x) {
            if (x == 0 || y == 0 || x == box.width - 1 || y == box.height - 1) {
                // 15 is full coverage at the 16 levels WriteFont asks for.
                box.coverage[static_cast<size_t>(y * box.width + x)] = 15;
            }
        }
    }
    return box;
}

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

// "U+00E9 (é)": the code and the character itself, as UTF-8.
std::string CodeName(uint32_t code) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
    std::string text = std::string(name) + " (";
    if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
    } else {
        // Three bytes from U+0800 on: U+20AC becomes E2 82 AC.
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    }
    text += static_cast<char>(0x80 | (code & 0x3F));
    return text + ")";
}

// The limits are those of the record fields: unsigned bytes for the size, signed bytes for advance
// and offsets, 16 bits for the sheet position. Unchecked, an advance of 130 would be stored as
// -126.
bool FitsRecord(const Placed& p) {
    const auto fitsS8 = [](int v) { return v >= -128 && v <= 127; };
    return p.glyph.width <= 255 && p.glyph.height <= 255 && fitsS8(p.glyph.advance) &&
           fitsS8(p.glyph.x) && fitsS8(p.glyph.y) && p.u <= 0xFFFF && p.v <= 0xFFFF;
}

}  // namespace

// The codes must stay in ascending order, because FontCodesFor searches this list with
// binary_search.
std::vector<uint32_t> FontCodes() {
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c <= 126; ++c) {
        codes.push_back(c);
    }
    codes.push_back(kEuroCode);
    for (uint32_t c = 160; c <= 255; ++c) {
        codes.push_back(c);
    }
    return codes;
}

bool FontCodesFor(const std::string& face, const TextCodes& textCodes, std::vector<uint32_t>& codes,
                  std::string* error) {
    codes = FontCodes();
    const std::vector<uint32_t> base = codes;
    std::vector<uint32_t> added;
    for (const auto& [code, where] : textCodes) {
        // Tested before the search, since 172 lies within 160 to 255 and would otherwise pass as
        // an ordinary code.
        if (code == kMissingCode) {
            return Fail(error, where + " uses U+00AC, the code kept for the missing-glyph box");
        }
        if (!std::binary_search(base.begin(), base.end(), code)) {
            added.push_back(code);
        }
    }
    std::vector<uint32_t> missing;
    // Only the added codes are looked up here. A standard code the face lacks makes RasterGlyphs
    // fail later.
    if (!fontraster::FindMissingCodes(face, added, missing, error)) {
        return false;
    }
    if (!missing.empty()) {
        // Names the first missing code and where it is used, and counts the others: three missing
        // codes end in "(and 2 more)".
        return Fail(
            error,
            textCodes.at(missing.front()) + " uses " + CodeName(missing.front()) + ", which " +
                std::filesystem::path(face).filename().string() + " has no glyph for" +
                (missing.size() > 1 ? " (and " + std::to_string(missing.size() - 1) + " more)"
                                    : std::string()));
    }
    codes.insert(codes.end(), added.begin(), added.end());
    return true;
}

bool WriteFont(const FontRequest& request, std::vector<uint8_t>& image, std::string* error) {
    fontraster::RasterSettings settings;
    settings.fontFile = request.face;
    settings.pixelSize = request.pixelSize;
    // The line's top sits a fifth of the em above the capitals.
    settings.baseline = request.pixelSize - request.pixelSize / 5;
    // Sixteen levels, 0 to 15, fill a 4-bit texel exactly.
    settings.coverageLevels = 16;
    std::vector<uint32_t> codes;
    if (!FontCodesFor(request.face, request.textCodes, codes, error)) {
        return false;
    }
    std::vector<uint32_t> faceCodes;
    for (uint32_t code : codes) {
        if (code == kMissingCode) {
            continue;
        }
        // The no-break space, 160, is drawn with the glyph of the ordinary space.
        faceCodes.push_back(code == kEuroCode ? kEuroSign : code == 160 ? 32u : code);
    }
    std::vector<fontraster::Glyph> glyphs;
    if (!fontraster::RasterGlyphs(settings, faceCodes, glyphs, error)) {
        return false;
    }
    std::vector<Placed> placed;
    size_t next = 0;
    const fontraster::Glyph* capital = nullptr;
    for (uint32_t code : codes) {
        Placed p;
        p.code = code;
        if (code == kMissingCode) {
            placed.push_back(p);  // drawn once the capital is known
            continue;
        }
        // `next` counts only codes that were sent to the face. Both loops must skip the same code,
        // or every later glyph would go to the wrong character.
        p.glyph = glyphs[next++];
        placed.push_back(p);
    }
    // The pointer is taken in a second pass because push_back may move the elements while the list
    // is still growing.
    for (const Placed& p : placed) {
        if (p.code == 'H') {
            capital = &p.glyph;
        }
    }
    fontraster::Glyph fallback;
    fallback.width = request.pixelSize / 2;
    fallback.height = request.pixelSize / 2;
    for (Placed& p : placed) {
        if (p.code == kMissingCode) {
            p.glyph = MissingBox(capital != nullptr ? *capital : fallback);
        }
    }

    // Shelf packing in code order, one texel of gap so filtering never
    // reaches a neighbour.
    int x = 0;
    int y = 0;
    int shelf = 0;
    for (Placed& p : placed) {
        // The gap counts towards the width: at x = 250 a glyph 5 wide ends exactly at 256 and
        // stays, while one 6 wide starts a new shelf below the tallest glyph of this one.
        if (x + p.glyph.width + 1 > kSheetWidth) {
            x = 0;
            y += shelf + 1;
            shelf = 0;
        }
        p.u = x;
        p.v = y;
        x += p.glyph.width + 1;
        shelf = std::max(shelf, p.glyph.height);
    }
    // Rounded up to a multiple of 8 rows, and at least 8: y = 40 with a shelf of 13 needs 53 rows
    // and gets 56.
    const int sheetHeight = std::max(8, (y + shelf + 7) / 8 * 8);
    // Two texels share a byte, so a row takes 128 bytes.
    std::vector<uint8_t> linear(static_cast<size_t>(kSheetWidth * sheetHeight / 2), 0);
    for (const Placed& p : placed) {
        if (!FitsRecord(p)) {
            if (error != nullptr) {
                *error = "glyph " + std::to_string(p.code) + " does not fit a font record";
            }
            return false;
        }
        for (int gy = 0; gy < p.glyph.height; ++gy) {
            for (int gx = 0; gx < p.glyph.width; ++gx) {
                const uint8_t level = std::min<uint8_t>(
                    15, p.glyph.coverage[static_cast<size_t>(gy * p.glyph.width + gx)]);
                const int tx = p.u + gx;
                const size_t at = static_cast<size_t>((p.v + gy) * (kSheetWidth / 2) + tx / 2);
                // Even columns use the high half of the byte and odd ones the low half; the other
                // half is kept because it belongs to the neighbouring texel. Column 3 of row 2 is
                // the low half of byte 2 * 128 + 1 = 257.
                linear[at] = static_cast<uint8_t>((tx & 1) == 0 ? (linear[at] & 0x0F) | level << 4
                                                                : (linear[at] & 0xF0) | level);
            }
        }
    }

    KilnShape::CreateStruct sheetRequest(kSheetWidth, sheetHeight, 4, 0);
    sheetRequest.elementMask = KilnShape::kKindTexture;
    sheetRequest.swizzled = 1;
    // The shape's size is needed before the image is allocated, so that the image gets its final
    // size in one step.
    const int shapeBytes = KilnShape::Shape::GetCreateSize(sheetRequest);
    const int tableBytes = static_cast<int>(placed.size()) * kRecordBytes;
    // The shape starts at a multiple of 32 bytes. With 192 records, 52 + 2304 = 2356 is rounded up
    // to 2368.
    const int sheet = (kHeaderBytes + tableBytes + 31) / 32 * 32;
    image.assign(static_cast<size_t>(sheet + shapeBytes), 0);
    image[0] = 'F';
    image[1] = 'n';
    image[2] = 't';
    const auto total = static_cast<uint32_t>(image.size());
    // The total size is stored low byte first, unlike the other numbers of the header and records,
    // which are big-endian.
    for (int i = 0; i < 4; ++i) {
        image[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(total >> (8 * i));
    }
    JX::Endian::big_put(&image[10], placed.size(), 2);
    JX::Endian::big_put(&image[20], kHeaderBytes, 4);
    JX::Endian::big_put(&image[48], static_cast<uint32_t>(sheet), 4);
    for (size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        uint8_t* r = &image[kHeaderBytes + i * kRecordBytes];
        JX::Endian::big_put(r, p.code, 2);
        r[2] = static_cast<uint8_t>(p.glyph.width);
        r[3] = static_cast<uint8_t>(p.glyph.height);
        JX::Endian::big_put(r + 4, static_cast<uint32_t>(p.u), 2);
        JX::Endian::big_put(r + 6, static_cast<uint32_t>(p.v), 2);
        // Negative values keep their two's complement byte, so an offset of -1 is stored as 0xFF.
        // The twelfth byte of the record stays 0 from the assign.
        r[8] = static_cast<uint8_t>(static_cast<int8_t>(p.glyph.advance));
        r[9] = static_cast<uint8_t>(static_cast<int8_t>(p.glyph.x));
        r[10] = static_cast<uint8_t>(static_cast<int8_t>(p.glyph.y));
    }
    // From here on the image must not be resized, since `at`, `block` and `texels` point into it.
    unsigned char* at = &image[static_cast<size_t>(sheet)];
    const KilnShape::BlockExtent block{at, image.data() + image.size(), false};
    KilnShape::Shape::CreateAt(at, block, sheetRequest);
    unsigned char* texels = KilnShape::Shape(at, block).GetTexture().GetData();
    if (texels == nullptr) {
        if (error != nullptr) {
            *error = "the glyph sheet shape has no texel data";
        }
        return false;
    }
    // The sheet was drawn in plain row order; this call puts its texels into the shape in swizzled
    // order, matching the flag set in sheetRequest.
    KilnShape::TextureElement::Swizzle4(texels, linear.data(), kSheetWidth, sheetHeight);
    return true;
}

}  // namespace fontwriter
