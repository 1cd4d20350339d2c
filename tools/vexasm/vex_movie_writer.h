#pragma once

// Movie images from a described movie: the ".vex" movie image, the
// ".const" constant image and the ".geo" geometry, laid out as the loader
// reads them (the shared layout header). Action streams are given as
// assembler text and numbered in the loader's walk order. The tests build
// their fixtures with it and the movie tools write through it.

#include <cstdint>
#include <string>
#include <vector>

#include "ui/vex/VexImageLayout.h"
#include "ui/vex/VexMatrix.h"

namespace vexmovie {

struct ClipAction {
    uint32_t events = 0;
    uint32_t keyCode = 0;
    std::string stream;
};

struct Place {
    uint32_t flags = 0;
    int32_t depth = 1;
    int32_t character = -1;
    VexMatrix matrix;
    uint32_t cxMultipliers = 0xFFFFFFFFu;
    uint32_t cxTerms = 0;
    float ratio = 0.0f;
    std::string name;  // written when not empty
    int32_t clipDepth = 0;
    std::vector<ClipAction> clipActions;  // a set is written when not empty
};

struct Control {
    uint32_t type = kVexControlAction;
    std::string stream;  // action and init action
    std::string label;   // frame label
    Place place;         // place object
    int32_t value = 0;   // depth, colour, sound index, sprite id
};

struct Frame {
    std::vector<Control> controls;
};

// One filled region of a shape: solid (1) or bitmap (4); strips of (x, y).
struct GeometryElement {
    int32_t kind = 1;
    uint32_t colour = 0xFFFFFFFFu;
    int32_t textureId = 0;
    VexMatrix textureMatrix;
    std::vector<std::vector<float>> strips;
};

struct ButtonRecord {
    uint32_t states = 0;
    int32_t character = 0;
    VexMatrix matrix;
    VexCXForm cxform;
};

struct ButtonCondition {
    uint32_t conditions = 0;
    std::string stream;
};

struct TextRecord {
    int32_t font = 0;
    VexCXForm cxform;
    float x = 0.0f;
    float y = 0.0f;
    float height = 1.0f;
    std::vector<std::pair<int16_t, int16_t>> glyphs;  // glyph, advance (1/20)
};

struct Character {
    uint32_t kind = 0;  // 0: an empty table slot
    VexRect bounds;
    // Shape geometry.
    std::vector<GeometryElement> geometry;
    // Edit text.
    int32_t fontIndex = -1;
    int32_t alignment = 0;
    uint32_t textColour = 0xFF000000u;
    float fontSize = 12.0f;
    uint32_t multiline = 0;
    uint32_t wordWrap = 0;
    std::string initialText;
    bool hasInitialText = false;
    std::string variable;
    // Font.
    std::string name;
    std::vector<int32_t> glyphs;
    // Button.
    std::vector<float> hitVertices;
    std::vector<int16_t> hitTriangles;
    std::vector<ButtonRecord> records;
    std::vector<ButtonCondition> conditions;
    bool hasSounds = false;
    int32_t sounds[4] = {0, 0, 0, 0};
    // Sprite (and the root movie, character 0).
    std::vector<Frame> frames;
    // Morph.
    int32_t startShape = 0;
    int32_t endShape = 0;
    // Static text.
    VexMatrix matrix;
    std::vector<TextRecord> textRecords;
};

struct Import {
    std::string movie;
    std::string name;
    int32_t character = 0;
};

struct Export {
    std::string name;
    int32_t character = 0;
};

struct Movie {
    int version = 6;
    uint32_t framePeriod = 33;
    float stageWidth = 640.0f;
    float stageHeight = 480.0f;
    // Character 0 is the root movie; its `frames` are the main timeline.
    std::vector<Character> characters;
    std::vector<Import> imports;
    std::vector<Export> exports;
    // The textures of bitmap fills (".gsh"): a shape recipe whose entries
    // are named by decimal texture id (files found in `textureFolder`), or
    // the finished container's bytes as the disassembler prints them.
    std::string textureRecipe;
    std::string textureFolder;
    std::vector<uint8_t> textureBytes;
};

struct Images {
    std::vector<uint8_t> vex;
    std::vector<uint8_t> constants;
    std::vector<uint8_t> geometry;
    std::vector<uint8_t> textures;  // empty when no fill needs one
    int itemCount = 0;
    // Where things went (fixtures patch them to make malformed images).
    std::vector<uint32_t> characterOffsets;
    std::vector<uint32_t> streamOffsets;  // in walk order
    std::vector<int> streamFirstItems;    // the first item each stream numbers
};

// False with a reason when a stream does not assemble or an index is out
// of range.
bool Write(const Movie& movie, Images& out, std::string* error = nullptr);

}  // namespace vexmovie
