// The texture registry and the shape tool's indexed shapes: a palette made
// of fewer colours than the indices can name is a valid shape, and the
// registry takes it, the entries past those it holds read as zero whatever
// the bytes after them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "gx/texture_decoder.h"
#include "render/shape/Shape.h"
#include "render_fixture.h"
#include "rvl/gx.h"
#include "shape_recipe.h"

namespace {

// The pipe's view of a registered texture: its tiled texels and the
// palette the registry loads for them.
gx::Rgba SampleRegistered(const cNGCGraphicsMan& man, const tTextureRecord& record, uint32_t s,
                          uint32_t t) {
    const tPaletteRecord& palette = *man.PaletteRecord(record.paletteId);
    gx::Tlut tlut;
    tlut.format = static_cast<uint8_t>(palette.tlutFormat);
    tlut.entries = palette.entries;
    for (int i = 0; i < palette.entries; ++i) {
        tlut.data[i] = static_cast<uint16_t>(JX::Endian::big_get(palette.data + i * 2, 2));
    }
    const gx::TextureImage image{
        record.texels,   GXGetTexBufferSize(record.width, record.height, record.gxFormat, FALSE, 1),
        record.gxFormat, record.width,
        record.height,   &tlut};
    return gx::FetchTexel(image, s, t);
}

TEST(TextureRegistryPalette, AShortPaletteIsFilledWithZero) {
    struct Case {
        const char* what;
        const char* recipe;
        int held;  // the entries the shape's palette holds
        int full;  // the entries its indices can name
    };
    const Case cases[] = {
        {"4-bit, 8 made colours",
         "shape four 16 16 I4\nlinear 0 0 15 15 ff0000 0000ff\ndisc 8 8 5 ffff00\n"
         "palette wu 8\nend\n",
         8, 16},
        {"8-bit, 64 made colours",
         "shape eight 16 16 I8\nradial 8 8 11 00ff00 ff00ff\npalette wu 64\nend\n", 64, 256},
        {"4-bit, 2 listed colours",
         "shape listed 16 16 I4\npalette 102030 f0e0d0\nfill 102030\nrect 0 0 2 1 f0e0d0\nend\n", 2,
         16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<shapetool::RecipeShape> recipes;
        std::string error;
        ASSERT_TRUE(shapetool::ParseRecipe(c.recipe, ".", &recipes, &error)) << error;
        ASSERT_EQ(recipes.size(), 1u);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(shapetool::BuildShape(recipes[0], &bytes, &error)) << error;
        const int size = static_cast<int>(bytes.size());
        // The palette is the shape's last element: the bytes after the
        // entries it holds are its data's padding, then whatever follows
        // the shape. Here none of them is zero (as in a file where the next
        // shape follows), so a registry that read any of them would show it.
        const KilnShape::ClutElement held = KilnShape::Shape::InImage(bytes.data(), size).GetClut();
        ASSERT_TRUE(static_cast<bool>(held));
        const size_t paletteAt = static_cast<size_t>(held.GetData() - bytes.data());
        const size_t heldEnd = paletteAt + 2 * static_cast<size_t>(c.held);
        const size_t fullEnd = paletteAt + 2 * static_cast<size_t>(c.full);
        const KilnShape::TextureElement texture =
            KilnShape::Shape::InImage(bytes.data(), size).GetTexture();
        ASSERT_LE(static_cast<size_t>(texture.GetData() - bytes.data()) +
                      static_cast<size_t>(texture.GetDataSize()),
                  heldEnd)
            << "the texels lie before the palette";
        bytes.resize(std::max(bytes.size(), fullEnd) + 32);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(heldEnd), bytes.end(), 0xA5);
        const KilnShape::Shape shape = KilnShape::Shape::InImage(bytes.data(), size);
        const KilnShape::ClutElement clut = shape.GetClut();
        ASSERT_TRUE(static_cast<bool>(clut));
        ASSERT_EQ(clut.GetCount(), c.held);
        // Texel (0, 0) names the last entry, which the shape does not hold;
        // texel (1, 0) keeps an entry it does.
        uint8_t* const texels = shape.GetTexture().GetData();
        int kept = 0;
        if (c.full == 16) {
            kept = texels[0] & 0x0F;
            texels[0] = static_cast<uint8_t>(0xF0 | kept);
        } else {
            kept = texels[1];
            texels[0] = 0xFF;
        }
        ASSERT_LT(kept, c.held);
        const gx::Rgba keptColour = gx::DecodeTlutEntry(
            GX_TL_RGB5A3, static_cast<uint16_t>(JX::Endian::big_get(clut.GetData() + kept * 2, 2)));

        render_test::WithManager([&](cNGCGraphicsMan& man) {
            for (const bool copy : {true, false}) {
                // The machine runs the body on a thread of its own, where
                // the case's trace above is not seen.
                SCOPED_TRACE(std::string(c.what) + (copy ? ", copied" : ", in place"));
                const int id = man.AddTexture(&shape, "short", GM_TEXLOCK_NONE, copy, -1);
                ASSERT_GE(id, 0);
                const tTextureRecord& record = *man.TextureRecord(id);
                ASSERT_GE(record.paletteId, 0);
                const tPaletteRecord& palette = *man.PaletteRecord(record.paletteId);
                EXPECT_EQ(palette.entries, c.full);
                // The pipe reads every entry: never from the shape, which
                // ends before them.
                EXPECT_EQ(palette.ownsPalette, 1);
                EXPECT_EQ(SampleRegistered(man, record, 0, 0), (gx::Rgba{0, 0, 0, 0}));
                EXPECT_EQ(SampleRegistered(man, record, 1, 0), keptColour);
                man.RemoveTexture(id);
            }
        });
    }
}

}  // namespace
