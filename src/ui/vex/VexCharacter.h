#pragma once

// A character of a loaded movie, parsed once from its record in the image.
// One native record holds the fields of every kind; the kind says which
// are meaningful. What the runtime of old wrote into the image (owner,
// host handles, addresses of referenced characters) lives here instead, so
// the image itself is never written.

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/vex/VexImageLayout.h"
#include "ui/vex/VexMatrix.h"
#include "ui/vex/VexUserFunctions.h"

class VexCharacterAnimation;
class VexMovie;
class VexRenderingContext;
class VexResolvedStream;

// A stream of a movie image: where it is, and its decoded form while the
// movie is resolved.
struct VexStreamRef {
    uint32_t offset = 0;
    VexResolvedStream* resolved = nullptr;
    // What the interpreter runs: the stream's first byte (null while
    // unresolved).
    const unsigned char* Block() const;
};

struct VexButtonRecord {
    uint32_t states = 0;  // 1 up, 2 over, 4 down, 8 hit area
    int32_t characterIndex = 0;
    const struct VexCharacter* character = nullptr;  // set at link
    VexMatrix matrix;
    VexCXForm cxform;
};

struct VexButtonCondition {
    uint32_t conditions = 0;
    VexStreamRef stream;
};

struct VexGlyphEntry {
    int16_t glyph = 0;
    int16_t advance = 0;  // twentieths of a unit
};

struct VexTextRecord {
    int32_t fontIndex = 0;
    VexCXForm cxform;
    float x = 0.0f;
    float y = 0.0f;
    float height = 0.0f;
    std::vector<VexGlyphEntry> glyphs;
};

struct VexCharacter {
    VexCharacter();
    ~VexCharacter();
    VexCharacter(const VexCharacter&) = delete;
    VexCharacter& operator=(const VexCharacter&) = delete;

    uint32_t kind = 0;
    int32_t index = -1;   // in its movie's table
    uint32_t offset = 0;  // of the record in the image (0: made by script)
    // The movie's character 0 once resolved (the owner word).
    VexCharacter* owner = nullptr;
    // The movie this character belongs to.
    VexCharacterAnimation* animation = nullptr;

    // Shape, edit text, static text, button: the box.
    VexRect bounds;
    // Shape: rendering unit; sound: sound; image: texture.
    void* hostHandle = nullptr;

    // Edit text. `multiline` and `wordWrap` are per-file words that
    // instances read and scripts may change.
    int32_t fontIndex = -1;
    int32_t alignment = 0;
    uint32_t textColour = 0;
    float fontSize = 0.0f;
    uint32_t multiline = 0;
    uint32_t wordWrap = 0;
    const char* initialText = nullptr;
    const char* variableName = nullptr;

    // Font.
    const char* name = nullptr;
    std::vector<int32_t> glyphIndices;
    std::vector<const VexCharacter*> glyphs;  // set at link

    // Button.
    int32_t triangleCount = 0;
    std::vector<float> hitVertices;     // x, y pairs
    std::vector<int16_t> hitTriangles;  // three per triangle
    std::vector<VexButtonRecord> records;
    std::vector<VexButtonCondition> conditions;
    bool hasSounds = false;
    int32_t soundIndices[4] = {0, 0, 0, 0};  // idle, over, down, up; 0 none
    const VexCharacter* sounds[4] = {nullptr, nullptr, nullptr, nullptr};

    // Sprite and movie.
    std::unique_ptr<VexMovie> timeline;

    // Morph.
    int32_t startIndex = 0;
    int32_t endIndex = 0;
    const VexCharacter* startShape = nullptr;
    const VexCharacter* endShape = nullptr;

    // Static text.
    VexMatrix matrix;
    std::vector<VexTextRecord> textRecords;

    // The frame count of a sprite or movie, else 0.
    int32_t FrameCount() const;
    // The character at `i` of the owner's table, null when none.
    const VexCharacter* OwnerCharacter(int32_t i) const;

    // Draws the record (only shapes draw); a matrix is appended around it.
    void render(VexRenderingContext& context, VexMaskRenderOperation maskOp,
                const VexMatrix* matrix) const;
    // Widens `rect` by the record's box (shapes and static text).
    void _getBoundingRect(VexRenderingContext& context, VexRect& rect,
                          const VexMatrix* matrix) const;
};
