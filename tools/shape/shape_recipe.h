#pragma once

// Shape recipes: text files that describe the entries of a shape file, each a
// picture drawn or loaded into an 8888 canvas and converted to its texel type
// by the texture library, stored tiled.
//
//   # a comment
//   shape NAME WIDTH HEIGHT TYPE    TYPE: 8888 5A3 565 L8 I4 I8
//   palette COLOUR ...              I4 and I8 only, 16 or 256 colours at most;
//                                   stored as 5A3 entries
//   picture FILE                    a text picture (the banner tools' format)
//   png FILE                        a PNG of the shape's size
//   fill COLOUR
//   linear X0 Y0 X1 Y1 COLOUR0 COLOUR1
//   radial CX CY RADIUS COLOUR0 COLOUR1
//   rect X Y W H COLOUR
//   disc CX CY RADIUS COLOUR
//   ring CX CY INNER OUTER COLOUR
//   checker SIZE COLOUR0 COLOUR1
//   star CX CY OUTER INNER POINTS COLOUR   a star of POINTS points (3-64),
//                                   the first straight up
//   rays CX CY RADIUS COUNT WIDTH COLOUR   COUNT rays (up to 360) out to
//                                   RADIUS, the first straight up, each
//                                   WIDTH degrees across
//   text X Y PIXELS COLOUR FACE TEXT...   a line of TEXT in the TrueType FACE
//                                   (PIXELS high, top at X Y; each byte one code)
//   palette wu|vq N                 I4 and I8: N colours made from the
//                                   picture (Wu's or the vector quantiser)
//   dxt1                            store as DXT1 (not for I4 or I8)
//   mips N|max                      N mip levels below the picture, or as
//                                   many as fit
//   end
//
// Colours are RRGGBB (opaque) or RRGGBBAA in hexadecimal. Drawing commands
// paint over the canvas in order; files are found beside the recipe.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "render/shape/Shape.h"
#include "shape_file_writer.h"

namespace shapetool {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

// The library's codes of the texel types a recipe names.
constexpr int kTexelType565 = 20;

struct RecipeShape {
    std::string name;
    int width = 0;
    int height = 0;
    int texelType = 0;           // the library's code
    std::vector<Rgba8> palette;  // indexed types only
    std::vector<Rgba8> canvas;   // width x height, rows from the top
    int generator = -1;          // 0 Wu, 1 vector quantiser, -1 given colours
    int generatedColours = 0;
    bool dxt1 = false;
    int mips = 0;  // -1: as many as fit
};

// The largest side a recipe may ask for.
constexpr int kMaxRecipeSide = 1024;

// Reads a recipe; false with `error` naming the line when it is not valid.
bool ParseRecipe(std::string_view text, const std::filesystem::path& folder,
                 std::vector<RecipeShape>* shapes, std::string* error);

// The shape of one recipe entry: a tiled texture (and a linear palette).
bool BuildShape(const RecipeShape& recipe, std::vector<uint8_t>* bytes, std::string* error);

// The shape's block as file bytes, and the shape freed. In a file the shape
// is not a block of its own: no element is owned.
bool StoreShape(const KilnShape::Shape& shape, std::vector<uint8_t>* bytes);

// The whole "Shp" file of a recipe.
bool BuildShapeFile(std::string_view text, const std::filesystem::path& folder,
                    std::vector<uint8_t>* file, std::string* error);

}  // namespace shapetool
