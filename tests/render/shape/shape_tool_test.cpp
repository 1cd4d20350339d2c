// `encore-tool shape`: recipes become "Shp" files whose every texel reads
// back as its source under the packing rules.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "render/shape/Shape.h"
#include "render/shape/ShapeFile.h"
#include "shape_allocator.h"
#include "shape_commands.h"
#include "shape_recipe.h"
#include "support/temp_folder_test.h"

namespace {

using KilnShape::ARGB;

class ShapeToolTest : public support::TempFolderTest {
protected:
    ShapeToolTest() : TempFolderTest("shape-tool") {}

    // Binary mode keeps line ends as given. The temporary stream closes at the end of the
    // statement, so the file is complete before a test reads it.
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(mFolder / name, std::ios::binary) << text;
    }
};

// One entry per texel type; colours chosen so each type's packing is known:
// indexed pictures draw palette colours only.
constexpr const char* kRecipe = R"(# one entry per texel type
shape full 6 5 8888
linear 0 0 5 0 ff000080 0000ffff
disc 2 2 1 12345678
end
shape alpha 5 3 5A3
fill 88442210
rect 1 1 2 1 ffffffff
end
shape plain 7 7 565
radial 3 3 4 ff8000 0080ff
checker 3 ff8000 0080ff
radial 6 6 2 ff8000 0080ff
end
shape grey 9 2 L8
linear 0 0 8 0 000000 ffffff
end
shape four 9 9 I4
palette ff0000 00ff00 0000ff ffffff
fill ff0000
disc 4 4 3 0000ff
ring 4 4 2 3 00ff00
rect 0 0 2 2 ffffff
end
shape eight 3 3 I8
palette 000000 ffffff
picture dot.txt
end
)";

// Drawn by the "eight" recipe through dot.txt. Its two colours are exactly that shape's palette,
// as an indexed picture needs.
constexpr const char* kPicture = R"(picture 3 3
colour . 000000
colour o ffffff
frame
.o.
ooo
.o.
)";

// Puts a source colour through the same packing and unpacking as its texel type, so the comparison
// can be exact even where bits are lost.
ARGB Expected(const shapetool::Rgba8& c, int type, const std::vector<shapetool::Rgba8>& palette) {
    ARGB colour(c.a, c.r, c.g, c.b);
    ARGB out;
    switch (type) {
        case 22:
            return colour;
        case 21:
            out.FromTexel5A3(colour.GetRowTexel5A3());
            return out;
        case 20:
            out.FromTexel565(colour.GetTexel565());
            return out;
        case 17:
            // Only red is used, which is enough because the L8 recipe draws greys with three equal
            // channels.
            out.FromTexelL8(colour.red);
            return out;
        // Indexed texels are compared with the palette colour itself. That works although the
        // palette is stored as 5A3, because these recipes use only 00 and ff in its channels, and
        // both survive the packing.
        default: {
            // The recipes' indexed pictures use palette colours only.
            for (const auto& entry : palette) {
                if (entry == c) {
                    return ARGB(entry.a, entry.r, entry.g, entry.b);
                }
            }
            return ARGB(1, 2, 3, 4);  // never a palette colour: fails the test
        }
    }
}

TEST_F(ShapeToolTest, RecipeEntriesReadBackAsTheirSources) {
    Write("dot.txt", kPicture);
    std::vector<shapetool::RecipeShape> recipes;
    std::string error;
    // Parsed separately from the build to get the source canvases. Entries are then paired by
    // index, so the file must keep the recipe's order.
    ASSERT_TRUE(shapetool::ParseRecipe(kRecipe, mFolder, &recipes, &error)) << error;
    std::vector<uint8_t> file;
    ASSERT_TRUE(shapetool::BuildShapeFile(kRecipe, mFolder, &file, &error)) << error;
    const KilnShape::ShapeFile view(file.data(), static_cast<int>(file.size()));
    ASSERT_EQ(view.GetEntryCount(), static_cast<int>(recipes.size()));
    for (int i = 0; i < view.GetEntryCount(); ++i) {
        const auto& recipe = recipes[i];
        int offset = 0, size = 0;
        const char* name = nullptr;
        view.GetEntry(i, offset, size, name);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(recipe.name, name);
        // The shape is read in place inside the file's bytes, so `file` has to outlive it. The
        // textures are not owned, and nothing here is destroyed.
        const auto shape = KilnShape::Shape::InImage(file.data() + offset, size);
        const auto texture = shape.GetTexture();
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture.GetType(), recipe.texelType);
        EXPECT_TRUE(texture.IsSwizzled());
        EXPECT_FALSE(texture.HasFlag(KilnShape::kFlagOwned));
        // Types 24 and 25 are I4 and I8. Their palette is stored as 5A3, type 50, and stays linear
        // while the texels are tiled.
        if (recipe.texelType == 24 || recipe.texelType == 25) {
            ASSERT_TRUE(shape.GetClut());
            EXPECT_EQ(shape.GetClut().GetClutType(), 50);
            EXPECT_FALSE(shape.GetClut().IsSwizzled());
        }
        // Walks the recipe's own size. Widths such as 5, 7 and 9 end inside a tile, so partly
        // filled tiles are read back too.
        for (int y = 0; y < recipe.height; ++y) {
            for (int x = 0; x < recipe.width; ++x) {
                const auto& source = recipe.canvas[static_cast<size_t>(y) * recipe.width + x];
                EXPECT_EQ(shape.ReadARGBPixel(x, y, 0),
                          Expected(source, recipe.texelType, recipe.palette))
                    << name << " (" << x << "," << y << ")";
            }
        }
    }
    // The indexed picture drew both palette colours.
    EXPECT_EQ(recipes[5].canvas[1], (shapetool::Rgba8{255, 255, 255, 255}));
    // The picture's top row is ".o.", so pixel 0 is the black key and pixel 1 the white one.
    // Six-digit colours get alpha 255.
    EXPECT_EQ(recipes[5].canvas[0], (shapetool::Rgba8{0, 0, 0, 255}));
}

// Made palettes, DXT1 and mip levels go through the library's pipeline.
constexpr const char* kConversionRecipe = R"(shape wu 16 16 I4
linear 0 0 15 15 ff0000 0000ff
palette wu 16
end
shape vq 12 10 I8
radial 6 5 6 ffff00 008040
rect 0 0 3 3 ffffff
palette vq 40
mips 1
end
shape block 20 12 565
linear 0 0 19 0 ff0000 00ff00
dxt1
mips max
end
)";

// Made palettes and DXT1 are lossy, so the palette shapes are compared within a tolerance and the
// block shape by its two ends after decoding.
TEST_F(ShapeToolTest, ConversionWordsMakePalettesBlocksAndLevels) {
    std::vector<shapetool::RecipeShape> recipes;
    std::string error;
    ASSERT_TRUE(shapetool::ParseRecipe(kConversionRecipe, mFolder, &recipes, &error)) << error;
    std::vector<uint8_t> file;
    std::vector<uint8_t> again;
    ASSERT_TRUE(shapetool::BuildShapeFile(kConversionRecipe, mFolder, &file, &error)) << error;
    ASSERT_TRUE(shapetool::BuildShapeFile(kConversionRecipe, mFolder, &again, &error)) << error;
    EXPECT_EQ(file, again);  // the same bytes on every run

    const KilnShape::ShapeFile view(file.data(), static_cast<int>(file.size()));
    ASSERT_EQ(view.GetEntryCount(), 3);
    // A clutCount of 0 skips the palette checks.
    struct Want {
        int type, mips, clutCount, tolerance;
    };
    // The counts come from the recipe: "wu 16" and "vq 40" give palettes of 16 and 40 entries. For
    // "mips max", 20 x 12 halves to 10 x 6, and the next halving, 5 x 3, gets no level.
    const Want wants[3] = {{24, 0, 16, 40}, {25, 1, 40, 24}, {30, 1, 0, 40}};
    for (int i = 0; i < 3; ++i) {
        int offset = 0, size = 0;
        const char* name = nullptr;
        view.GetEntry(i, offset, size, name);
        const auto shape = KilnShape::Shape::InImage(file.data() + offset, size);
        const auto texture = shape.GetTexture();
        ASSERT_TRUE(texture) << name;
        EXPECT_EQ(texture.GetType(), wants[i].type) << name;
        EXPECT_EQ(texture.GetMipCount(), wants[i].mips) << name;
        EXPECT_TRUE(texture.IsSwizzled()) << name;
        if (wants[i].clutCount > 0) {
            ASSERT_TRUE(shape.GetClut()) << name;
            EXPECT_EQ(shape.GetClut().GetCount(), wants[i].clutCount) << name;
            EXPECT_EQ(shape.GetClut().GetClutType(), 50) << name;
        }
        if (wants[i].type == 30) {
            continue;  // checked through decoding below
        }
        const auto& recipe = recipes[static_cast<size_t>(i)];
        for (int y = 0; y < recipe.height; ++y) {
            for (int x = 0; x < recipe.width; ++x) {
                const auto& c = recipe.canvas[static_cast<size_t>(y) * recipe.width + x];
                // Goes through the shape and not the texture, since an index needs the shape's
                // palette to become a colour.
                const ARGB got = shape.ReadARGBPixel(x, y, 0);
                EXPECT_NEAR(got.red, c.r, wants[i].tolerance) << name << " " << x << "," << y;
                EXPECT_NEAR(got.green, c.g, wants[i].tolerance) << name << " " << x << "," << y;
                EXPECT_NEAR(got.blue, c.b, wants[i].tolerance) << name << " " << x << "," << y;
            }
        }
    }
    int offset = 0, size = 0;
    const char* name = nullptr;
    view.GetEntry(2, offset, size, name);
    // DxtDecode creates a new element, so an allocator must be installed before it and still be
    // there when Destroy gives the element back.
    shapetool::ShapeAllocatorScope allocator;
    const auto blocks = KilnShape::Shape::InImage(file.data() + offset, size).GetTexture();
    const auto decoded = blocks.DxtDecode(0);
    ASSERT_TRUE(decoded);
    ARGB left;
    // The ramp runs from red at column 0 to green at column 19, the last one drawn. Bounds of 200
    // and 40 leave room for the endpoint rounding and the blend steps of a block, yet still catch
    // swapped ends.
    left.FromTexel8888(decoded.ReadPixel(0, 5, 0));
    ARGB right;
    right.FromTexel8888(decoded.ReadPixel(19, 5, 0));
    EXPECT_GT(left.red, 200);
    EXPECT_LT(left.green, 40);
    EXPECT_GT(right.green, 200);
    EXPECT_LT(right.red, 40);
    KilnShape::ShapeElement::Destroy(decoded);
}

TEST_F(ShapeToolTest, CreateAndListThroughTheCommand) {
    Write("dot.txt", kPicture);
    Write("icons.gsh.txt", kRecipe);
    const std::string recipe = (mFolder / "icons.gsh.txt").string();
    const std::string out1 = (mFolder / "one.gsh").string();
    const std::string out2 = (mFolder / "two.gsh").string();
    // The same recipe is written to two files, so the comparison below catches output that varies
    // between runs.
    ASSERT_EQ(shapetool::RunShapeCommand({"create", out1, recipe}, stdout, stderr), 0);
    ASSERT_EQ(shapetool::RunShapeCommand({"create", out2, recipe}, stdout, stderr), 0);
    std::ifstream a(out1, std::ios::binary), b(out2, std::ios::binary);
    const std::vector<uint8_t> first{std::istreambuf_iterator<char>(a), {}};
    const std::vector<uint8_t> second{std::istreambuf_iterator<char>(b), {}};
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);

    const std::string listing = shapetool::ListShapeFile(first);
    EXPECT_NE(listing.find("kind 1 (Shp), 6 entries"), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"four\""), std::string::npos);
    // The listing gives the recipe's 9 x 9, not a size rounded up to whole tiles.
    EXPECT_NE(listing.find("texture I4 (24) 9x9 mips 0 tiled"), std::string::npos) << listing;
    EXPECT_NE(listing.find("palette 5A3 (50) 4 entries linear"), std::string::npos) << listing;

    const std::string embedded = (mFolder / "icons.cpp").string();
    // With --embed the output is C++ source, an array under the given name and a matching _size
    // constant. That constant must equal the length of the plain file built from the same recipe.
    ASSERT_EQ(shapetool::RunShapeCommand({"create", embedded, recipe, "--embed", "kIcons"}, stdout,
                                         stderr),
              0);
    std::ifstream e(embedded);
    const std::string source{std::istreambuf_iterator<char>(e), {}};
    EXPECT_NE(source.find("unsigned char kIcons[] = {"), std::string::npos);
    EXPECT_NE(source.find("kIcons_size = " + std::to_string(first.size())), std::string::npos);
}

TEST_F(ShapeToolTest, RecipeErrorsNameTheLine) {
    struct Case {
        const char* recipe;
        const char* message;
    };
    const Case cases[] = {
        {"shape a 4 4 9999\nend\n", "line 1"},
        {"shape a 4 4 I4\nfill ff0000\nend\n", "line 3: an indexed shape needs a palette"},
        {"shape a 4 4 565\npalette ff0000\nend\n", "line 2"},
        {"shape a 4 4 565\nfill red\nend\n", "line 2"},
        {"shape a 4 4 565\nfill ff0000\n", "no \"end\""},
        {"fill ff0000\n", "outside a shape"},
        {"shape a 4 4 565\npicture missing.txt\nend\n", "cannot read"},
        {"shape a 2000 4 565\nend\n", "line 1"},
        {"shape a 4 4 565\ntext 0 0 12 ffffff\nend\n", "line 2: expected: text"},
        {"shape a 4 4 565\ntext 0 0 12 ffffff missing.ttf Hi\nend\n", "line 2"},
        {"shape a 4 4 I4\npalette wu 17\nend\n", "line 2: expected: palette wu|vq N"},
        {"shape a 4 4 565\npalette vq 4\nend\n", "line 2: expected: palette wu|vq N"},
        {"shape a 4 4 I8\npalette ff0000\npalette wu 4\nend\n", "line 3"},
        {"shape a 4 4 I8\npalette wu 4\npalette ff0000\nend\n", "line 3: a made palette"},
        {"shape a 4 4 I8\ndxt1\nend\n", "line 2: expected: dxt1"},
        {"shape a 4 4 565\nmips 0\nend\n", "line 2: expected: mips"},
        {"shape a 4 4 565\nmips lots\nend\n", "line 2: expected: mips"},
    };
    for (const Case& c : cases) {
        std::vector<shapetool::RecipeShape> shapes;
        std::string error;
        EXPECT_FALSE(shapetool::ParseRecipe(c.recipe, mFolder, &shapes, &error)) << c.recipe;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    // A list command without a file returns 2, while the successful runs above return 0.
    EXPECT_EQ(shapetool::RunShapeCommand({"list"}, stdout, stderr), 2);
}

// A star fills its points and its core but not the notches between the
// points; a ray fan fills its rays but not the gaps between them, and
// nothing beyond its radius.
TEST_F(ShapeToolTest, StarsAndRayFansCoverTheirOutlines) {
    // The star has outer radius 15, inner radius 6 and 5 points; the fan has radius 14 and 4 rays.
    const std::string recipe =
        "shape s 32 32 8888\nfill 000000\nstar 16 16 15 6 5 FFFFFF\nend\n"
        "shape r 32 32 8888\nfill 000000\nrays 16 16 14 4 20 FFFFFF\nend\n";
    std::vector<shapetool::RecipeShape> shapes;
    std::string error;
    ASSERT_TRUE(shapetool::ParseRecipe(recipe, mFolder, &shapes, &error)) << error;
    ASSERT_EQ(shapes.size(), 2u);
    // White on black needs just one channel to tell drawn from undrawn.
    auto lit = [](const shapetool::RecipeShape& shape, int x, int y) {
        return shape.canvas[static_cast<size_t>(y) * shape.width + x].r == 255;
    };
    struct Case {
        size_t shape;
        int x, y;
        bool lit;
    };
    // The unlit pixels each test one limit. (25, 7) is about 12.7 from the centre, inside the
    // radius of 14, so only the gap between rays keeps it dark. (16, 31) lies on the downward
    // ray's axis but 15 away, so only the radius does.
    const Case cases[] = {
        {0, 16, 16, true},   // the core
        {0, 16, 3, true},    // the top point
        {0, 16, 28, false},  // the notch below the centre, between two points
        {0, 1, 1, false},    // a corner
        {1, 16, 4, true},    // the upward ray
        {1, 28, 16, true},   // the ray to the right
        {1, 25, 7, false},   // between two rays
        {1, 16, 31, false},  // beyond the radius
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lit(shapes[c.shape], c.x, c.y), c.lit) << c.shape << " " << c.x << "," << c.y;
    }
    // Two points make no star and zero rays no fan, so the parser must refuse both.
    for (const char* bad : {"star 16 16 15 6 2 FFFFFF", "rays 16 16 14 0 20 FFFFFF"}) {
        const std::string text = std::string("shape b 8 8 8888\n") + bad + "\nend\n";
        EXPECT_FALSE(shapetool::ParseRecipe(text, mFolder, &shapes, &error)) << bad;
    }
}

// A line of text lands where the recipe puts it, in its colour, and nowhere
// else; the canvas around it keeps its fill.
TEST_F(ShapeToolTest, TextIsDrawnInsideItsLine) {
    // The line starts at x 8, y 4 with a size of 16. The test needs the DejaVu font at this path;
    // without it the parse fails and the ASSERT ends the test.
    const std::string recipe =
        "shape t 96 32 8888\nfill 000000\n"
        "text 8 4 16 FF0000 /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf Hi there\nend\n";
    std::vector<shapetool::RecipeShape> shapes;
    std::string error;
    ASSERT_TRUE(shapetool::ParseRecipe(recipe, mFolder, &shapes, &error)) << error;
    ASSERT_EQ(shapes.size(), 1u);
    const shapetool::RecipeShape& shape = shapes[0];
    int inked = 0;
    int outside = 0;
    for (int y = 0; y < shape.height; ++y) {
        for (int x = 0; x < shape.width; ++x) {
            const shapetool::Rgba8& p = shape.canvas[static_cast<size_t>(y) * shape.width + x];
            // Blending red into black changes only the red channel, so green and blue stay 0 even
            // on smoothed glyph edges.
            EXPECT_EQ(p.g, 0);
            EXPECT_EQ(p.b, 0);
            if (p.r != 0) {
                ++inked;
                // The line's rows are 4 to 19. The left, top and bottom limits are checked; the
                // right end, which depends on the glyph widths, is not.
                outside += (x < 8 || y < 4 || y >= 4 + 16) ? 1 : 0;
            }
        }
    }
    // Guards against an empty drawing, which would pass the other checks.
    EXPECT_GT(inked, 40);
    EXPECT_EQ(outside, 0);
}

}  // namespace
