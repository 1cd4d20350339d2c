/*
 * Opens a font face with FreeType and turns characters into trimmed coverage boxes.
 * FindMissingCodes only looks codes up in the face, while RasterGlyphs renders each one and passes
 * the result to Trim, which reduces the coverage and cuts away empty borders. Each call opens its
 * own library and face through OpenFace and releases them on return.
 */
#include "font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <memory>

namespace fontraster {

namespace {

// Always returns false, so a caller can report and leave in one statement. `error` may be null.
bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

struct LibraryCloser {
    void operator()(FT_Library library) const { FT_Done_FreeType(library); }
};
struct FaceCloser {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};

// Every case includes FT_LOAD_RENDER, because Trim needs a finished bitmap in the glyph slot.
FT_Int32 LoadFlags(eHinting hinting) {
    switch (hinting) {
        case eHinting::kNone:
            return FT_LOAD_RENDER | FT_LOAD_NO_HINTING;
        case eHinting::kLight:
            return FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;
        case eHinting::kNormal:
            break;
    }
    return FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;
}

// The rendered bitmap reduced and trimmed to its covered pixels.
void Trim(const FT_GlyphSlot slot, int baseline, int levels, Glyph& glyph) {
    const FT_Bitmap& bitmap = slot->bitmap;
    const int width = static_cast<int>(bitmap.width);
    const int rows = static_cast<int>(bitmap.rows);
    std::vector<uint8_t> reduced(static_cast<size_t>(width) * static_cast<size_t>(rows));
    // The bounds start inside out, so the first covered pixel sets all four, and `right` stays -1
    // when there is none.
    int left = width;
    int right = -1;
    int top = rows;
    int bottom = -1;
    for (int y = 0; y < rows; ++y) {
        // Rows are found by pitch, not width, since a bitmap row can carry padding bytes.
        const unsigned char* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < width; ++x) {
            const uint8_t value = ReduceCoverage(row[x], levels);
            reduced[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                value;
            // The reduced value decides what is empty. With 16 levels a raw coverage of 8 becomes
            // 0 and may be trimmed away, while 9 becomes 1 and is kept.
            if (value != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return;  // blank: no box
    }
    glyph.x = slot->bitmap_left + left;
    // bitmap_top counts upwards from the baseline, y downwards from the top of the line. With
    // baseline 13, bitmap_top 10 and one empty row trimmed, y is 13 - 10 + 1 = 4.
    glyph.y = baseline - slot->bitmap_top + top;
    glyph.width = right - left + 1;
    glyph.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        const auto from = reduced.begin() + static_cast<std::ptrdiff_t>(y) * width;
        glyph.coverage.insert(glyph.coverage.end(), from + left, from + right + 1);
    }
}

using LibraryHandle = std::unique_ptr<FT_LibraryRec_, LibraryCloser>;
using FaceHandle = std::unique_ptr<FT_FaceRec_, FaceCloser>;

bool OpenFace(const std::string& fontFile, LibraryHandle& library, FaceHandle& face,
              std::string* error) {
    FT_Library rawLibrary = nullptr;
    if (FT_Init_FreeType(&rawLibrary) != 0) {
        return Fail(error, "cannot start FreeType");
    }
    // Owned by the handle at once, so the library is also released when opening the face fails.
    library.reset(rawLibrary);
    FT_Face rawFace = nullptr;
    if (FT_New_Face(library.get(), fontFile.c_str(), 0, &rawFace) != 0) {
        return Fail(error, "cannot open the font " + fontFile);
    }
    face.reset(rawFace);
    return true;
}

}  // namespace

bool FindMissingCodes(const std::string& fontFile, const std::vector<uint32_t>& codes,
                      std::vector<uint32_t>& missing, std::string* error) {
    missing.clear();
    LibraryHandle library;
    FaceHandle face;
    if (!OpenFace(fontFile, library, face, error)) {
        return false;
    }
    for (uint32_t code : codes) {
        // FreeType returns index 0 for a character the face does not map.
        if (FT_Get_Char_Index(face.get(), code) == 0) {
            missing.push_back(code);
        }
    }
    return true;
}

// Adding 127, half the divisor, rounds to the nearest level. With 16 levels, 128 gives (1920 +
// 127) / 255 = 8 and 255 gives 15.
uint8_t ReduceCoverage(uint8_t value, int levels) {
    const int top = levels - 1;
    return static_cast<uint8_t>((value * top + 127) / 255);
}

// On success there is one glyph per code, in the same positions, which WriteFont relies on when it
// pairs them up again. A failure can leave the glyphs made before it in `glyphs`.
bool RasterGlyphs(const RasterSettings& settings, const std::vector<uint32_t>& codes,
                  std::vector<Glyph>& glyphs, std::string* error) {
    glyphs.clear();
    // A single level would reduce everything to 0, and more than 256 would not fit the byte that
    // holds a level.
    if (settings.coverageLevels < 2 || settings.coverageLevels > 256) {
        return Fail(error, "coverage levels must be 2 to 256");
    }
    // The face is declared after the library so that it is destroyed first; closing a library also
    // destroys the faces still open in it.
    LibraryHandle library;
    FaceHandle face;
    if (!OpenFace(settings.fontFile, library, face, error)) {
        return false;
    }
    if (FT_Set_Pixel_Sizes(face.get(), 0, static_cast<FT_UInt>(settings.pixelSize)) != 0) {
        return Fail(error, "cannot set the size " + std::to_string(settings.pixelSize));
    }
    for (uint32_t code : codes) {
        char name[16];
        std::snprintf(name, sizeof(name), "U+%04X", code);
        // Without this test FT_Load_Char would quietly render the face's missing-glyph picture.
        if (FT_Get_Char_Index(face.get(), code) == 0) {
            return Fail(error, settings.fontFile + " has no glyph for " + name);
        }
        // Trim reads one byte per pixel, which holds only for the gray mode. The mode is looked at
        // only once loading has succeeded.
        if (FT_Load_Char(face.get(), code, LoadFlags(settings.hinting)) != 0 ||
            face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            return Fail(error, std::string("cannot render ") + name);
        }
        Glyph glyph;
        glyph.code = code;
        // The advance in 26.6 fixed point, rounded to whole pixels.
        glyph.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
        // The next load reuses the slot, so everything needed is copied out of it now.
        Trim(face->glyph, settings.baseline, settings.coverageLevels, glyph);
        glyphs.push_back(std::move(glyph));
    }
    return true;
}

}  // namespace fontraster
