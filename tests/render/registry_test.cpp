// The texture registry: id pools, sizes, refusals, the special textures and
// the delayed release of texel memory.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "render/shape/Shape.h"
#include "render_fixture.h"
#include "rvl/vi.h"

namespace {

// Registers textures with the graphics manager and checks what the registry records, refuses and
// gives back. Each test body runs inside WithManager on a freshly started machine, so the exact
// ids it expects count down from what start-up has already taken. The usual path is to add a
// texture, look at its record through the returned id, remove it and compare the counts of live
// textures, palettes or pending frees with those noted before. The two shape builders lay out
// whole shapes in host memory, and their buffers must outlive any texture registered in place from
// them.
std::vector<char> Texels(size_t bytes) {
    return std::vector<char>(bytes, 7);
}

// Adds a 16 x 16 texture with no palette. An id of -1 asks for one from the pool, any other value
// names a fixed id. With copy false the registry uses the caller's texels where they lie, so the
// vector has to outlive the texture.
int AddPlain(cNGCGraphicsMan& man, const std::vector<char>& texels, eGMTexelFormat format, int id,
             unsigned mips = 0, bool copy = true) {
    return man.AddTexture(texels.data(), "plain", 16, 16, mips, format, GM_CLUT_NONE, nullptr,
                          GM_TEXLOCK_NONE, copy, copy, id);
}

TEST(TextureRegistry, PooledIdsComeFromTheTopAndFixedIdsStayOutOfThePool) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        // Start-up registers the depth texture, then the lookup texture.
        EXPECT_EQ(man.ZTextureId(), 2047);
        // The two start-up textures hold the top two ids, which is why the first pooled add below
        // gets 2045.
        EXPECT_EQ(man.LookupTextureId(), 2046);
        const auto texels = Texels(4096);
        const int first = AddPlain(man, texels, GM_TEXFMT_RGB565, -1);
        EXPECT_EQ(first, 2045);
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, -1), 2044);
        man.RemoveTexture(first);
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, -1), first) << "taken back on top";

        // Counted while 2045 and 2044 are still held, so the next checks see just what the fixed
        // id adds.
        const int live = man.LiveTextures();
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, 5), 5);
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, 5), 5) << "re-adding releases first";
        // Two adds under id 5 raise the count by one, because the second replaces the first.
        EXPECT_EQ(man.LiveTextures(), live + 1);
        man.RemoveTexture(5);
        man.RemoveTexture(5);  // not in use any more: nothing happens
        EXPECT_EQ(man.LiveTextures(), live);
        // 2045 and 2044 are still in use, so 2043 is next. Had the released 5 gone onto the pool
        // it would have come back here, as 2045 did above.
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, -1), 2043) << "5 never joins the pool";

        // Emptying the pool: the next pooled add is refused and takes nothing.
        while (man.GetFreeTextureId() >= 0) {
        }
        // Noted after the pool is drained, so the comparison measures the refused add alone and
        // not the ids taken by the loop.
        const int before = man.LiveTextures();
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, -1), -1);
        EXPECT_EQ(man.LiveTextures(), before);
    });
}

TEST(TextureRegistry, FormatsWithoutATextureFormAreRefusedTakingNothing) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const auto texels = Texels(4096);
        const int live = man.LiveTextures();
        // The values are cast straight to the enum, and -1 covers one below its range. Each add
        // asks for a pooled id, so a refusal that came after taking an id would show in the last
        // check.
        for (int format : {2, 3, 4, 5, 6, 7, 8, 10, 12, 19, 20, 21, 25, -1}) {
            EXPECT_EQ(AddPlain(man, texels, static_cast<eGMTexelFormat>(format), -1), -1)
                << "format " << format;
        }
        EXPECT_EQ(man.LiveTextures(), live);
        // 2045 is the first pooled id after start-up. A single id lost in the fourteen refusals
        // would make this 2044 or lower.
        EXPECT_EQ(AddPlain(man, texels, GM_TEXFMT_RGB565, -1), 2045) << "no id was used up";
    });
}

// The mip argument counts the levels below the base, and each level is raised to 256 bytes before
// the sum. A 16 x 16 RGB565 texture with two extra levels needs 512, 128 and 32 bytes, which count
// as 512 + 256 + 256 = 1024. A lone RGBA8 texel fills one 64-byte tile and counts as 256.
TEST(TextureRegistry, SizesCountAtLeast256BytesALevel) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        // Larger than the biggest case, 5120 bytes, since the registry copies the texels out of
        // this buffer.
        const auto texels = Texels(8192);
        struct Case {
            unsigned width, height, mips;
            eGMTexelFormat format;
            uint32_t bytes;
        };
        const Case cases[] = {
            {64, 64, 1, GM_TEXFMT_I8, 4096 + 1024},
            {1, 1, 0, GM_TEXFMT_RGBA8, 256},
            {16, 16, 2, GM_TEXFMT_RGB565, 512 + 256 + 256},
            {32, 32, 0, GM_TEXFMT_I4, 512},
        };
        for (const Case& c : cases) {
            const int id =
                man.AddTexture(texels.data(), "size", c.width, c.height, c.mips, c.format,
                               GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, true, true, -1);
            // A fatal assertion returns from this lambda alone, so WithManager still does its
            // clean-up after the body.
            ASSERT_GE(id, 0);
            EXPECT_EQ(man.TextureRecord(id)->dataSize, c.bytes) << c.width << "x" << c.height;
            EXPECT_EQ(man.TextureRecord(id)->mipmapped, c.mips != 0 ? 1 : 0);
        }
    });
}

TEST(TextureRegistry, PalettesComeFromTheirOwnPool) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const auto texels = Texels(4096);
        // 256 entries of two bytes each, the full range an 8-bit index can name.
        const std::vector<char> palette(512, 3);
        const int id = man.AddTexture(texels.data(), "pal", 16, 16, 0, GM_TEXFMT_C8, GM_CLUT_RGB5A3,
                                      palette.data(), GM_TEXLOCK_NONE, true, true, -1);
        ASSERT_GE(id, 0);
        const int paletteId = man.TextureRecord(id)->paletteId;
        // Palette ids also count down from the top of their pool, and start-up takes none, so the
        // first is the highest.
        EXPECT_EQ(paletteId, 383);
        EXPECT_EQ(man.PaletteRecord(paletteId)->entries, 256);
        EXPECT_EQ(man.PaletteRecord(paletteId)->dataSize, 512u);
        // An indexed texture is expected to carry 0xFFFF here, where the render target further
        // down carries a real copy format.
        EXPECT_EQ(man.TextureRecord(id)->copyFormat, 0xFFFF);
        EXPECT_EQ(man.LivePalettes(), 1);
        EXPECT_EQ(man.AddTexture(texels.data(), "pal", 16, 16, 0, GM_TEXFMT_C4, GM_CLUT_NONE,
                                 nullptr, GM_TEXLOCK_NONE, true, true, -1),
                  -1)
            << "an indexed texture needs a palette format";
        // Removing the texture releases its palette with it. The count of zero also shows that the
        // refused C4 add left no palette behind.
        man.RemoveTexture(id);
        EXPECT_EQ(man.LivePalettes(), 0);
    });
}

TEST(TextureRegistry, SpecialTexturesHoldTheirTexels) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        // The expected word has zero in the X8 byte and all 24 depth bits set.
        const tTextureRecord& z = *man.TextureRecord(man.ZTextureId());
        EXPECT_EQ(z.gxFormat, GX_TF_Z24X8);
        // Texel 0 of the tile: its X8 and high depth byte, then (32 bytes on)
        // its middle and low depth bytes.
        EXPECT_EQ(z.texels[0] << 24 | z.texels[1] << 16 | z.texels[32] << 8 | z.texels[33],
                  0x00FFFFFF);
        const tTextureRecord& lut = *man.TextureRecord(man.LookupTextureId());
        EXPECT_EQ(lut.gxFormat, GX_TF_I8);
        // Compares exactly eight characters, so the check does not rely on a terminator after
        // them.
        EXPECT_EQ(std::string(lut.name, 8), std::string("spec_lut"));
        // Finds a texel in an I8 texture 64 texels wide: tiles are 8 x 4 texels and 32 bytes,
        // eight to a row. For (17, 13) the tile is 3 * 8 + 2 = 26, and the byte is 26 * 32 + 1 * 8
        // + 1 = 841.
        auto at = [&lut](int x, int y) {
            return lut.texels[((y / 4) * 8 + x / 8) * 32 + (y % 4) * 8 + x % 8];
        };
        // The value depends on x alone, so rows from the top, middle and bottom must agree.
        for (int y : {0, 13, 63}) {
            EXPECT_EQ(at(0, y), 0);
            EXPECT_EQ(at(17, y), 68) << "truncate(255 × 17 / 63)";
            EXPECT_EQ(at(63, y), 255);
        }
    });
}

TEST(TextureRegistry, OwnedTexelsAreReleasedTwoFramesLater) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const auto texels = Texels(4096);
        const int id = AddPlain(man, texels, GM_TEXFMT_RGB565, -1);
        // Read before the removal, because start-up may have left frees of its own in the queue.
        const int pending = man.PendingFrees();
        man.RemoveTexture(id);
        EXPECT_EQ(man.PendingFrees(), pending + 1);
        man.DrawFrame();
        EXPECT_EQ(man.PendingFrees(), pending + 1) << "the frame in flight may still read it";
        // The second frame is drawn once the manager reports it is ready, and waiting for retraces
        // lets the machine run on until then.
        while (!man.IsRenderReady()) {
            VIWaitForRetrace();
        }
        man.DrawFrame();
        EXPECT_EQ(man.PendingFrees(), pending);
        // Registered in place, so its removal must queue nothing.
        const int shared = AddPlain(man, texels, GM_TEXFMT_RGB565, -1, 0, false);
        man.RemoveTexture(shared);
        EXPECT_EQ(man.PendingFrees(), pending) << "the caller's texels are not the registry's";
    });
}

// A one-texture shape in a host buffer, linear or tiled, every texel of
// every level written through the library's own addressing.
struct PatternShape {
    // Writes the same texel values whichever layout is asked for, so a linear and a tiled shape
    // built from the same arguments differ just in where the bytes lie. It addresses whole bytes
    // and so suits depths of 8, 16 and 32 bits; two 4-bit texels would overwrite each other.
    PatternShape(KilnShape::TexelType type, int w, int h, int mips, bool tiled) {
        KilnShape::CreateStruct request(w, h, 8, mips);
        request.texelType = type;
        request.elementMask = KilnShape::kKindTexture;
        request.swizzled = tiled ? 1 : 0;
        // Starts as zeros, so the padding in partly filled tiles is known when whole textures are
        // compared later.
        bytes.assign(static_cast<size_t>(KilnShape::Shape::GetCreateSize(request)), 0);
        const KilnShape::BlockExtent block{bytes.data(), bytes.data() + bytes.size(), false};
        KilnShape::Shape::CreateAt(bytes.data(), block, request);
        shape = KilnShape::Shape(bytes.data(), block);
        const KilnShape::TextureElement texture = shape.GetTexture();
        const int depth = texture.GetDepth();
        for (int level = 0; level <= mips; ++level) {
            for (int y = 0; y < texture.LevelHeight(level); ++y) {
                for (int x = 0; x < texture.LevelWidth(level); ++x) {
                    // The library gives the offset in bits, hence the division by 8.
                    const auto at = static_cast<size_t>(texture.GetPixelOffset(x, y, level) / 8);
                    // Column, row and level each shift the value, so a misplaced texel shows.
                    // Texel (2, 1) of level 1 gets 1 + 2 + 16 + 64 = 83. The leading 1 keeps the
                    // first texel apart from zeroed padding.
                    const auto value = static_cast<uint8_t>(1 + x + 16 * y + 64 * level);
                    texture.GetData()[at] = value;
                    // The further bytes are the first one with different bits flipped, so swapped
                    // bytes or halves within a texel also show.
                    if (depth >= 16) {
                        texture.GetData()[at + 1] = static_cast<uint8_t>(value ^ 0xA5);
                    }
                    if (depth == 32) {
                        // Green and blue follow alpha and red in a linear
                        // texel, and lie 32 bytes on in a tile's second half.
                        const size_t gb = tiled ? at + 32 : at + 2;
                        texture.GetData()[gb] = static_cast<uint8_t>(value ^ 0x3C);
                        texture.GetData()[gb + 1] = static_cast<uint8_t>(value ^ 0xC3);
                    }
                }
            }
        }
    }
    std::vector<unsigned char> bytes;
    // Points into the buffer above, so a copy of this struct would still refer to the original's
    // bytes.
    KilnShape::Shape shape;
};

TEST(TextureRegistry, ALinearShapeIsRegisteredFromATiledCopy) {
    struct Case {
        KilnShape::TexelType type;
        int w, h, mips;
    };
    // 8-bit with levels below a tile, 16-bit of partial tiles, 32-bit.
    const Case cases[] = {{17, 12, 6, 2}, {21, 6, 4, 0}, {22, 8, 4, 1}};
    // The library's own tiled layout is the reference: the registry's conversion of the linear
    // shape must give the same bytes.
    render_test::WithManager([&cases](cNGCGraphicsMan& man) {
        for (const Case& c : cases) {
            PatternShape linear(c.type, c.w, c.h, c.mips, false);
            PatternShape tiled(c.type, c.w, c.h, c.mips, true);
            // Asks for no copy, yet a linear shape has to be rearranged into tiles, so the
            // registry ends up owning new memory.
            const int fromLinear =
                man.AddTexture(&linear.shape, "linear", GM_TEXLOCK_NONE, false, -1);
            const int fromTiled = man.AddTexture(&tiled.shape, "tiled", GM_TEXLOCK_NONE, true, -1);
            ASSERT_GE(fromLinear, 0) << "type " << c.type;
            ASSERT_GE(fromTiled, 0);
            const tTextureRecord& a = *man.TextureRecord(fromLinear);
            const tTextureRecord& b = *man.TextureRecord(fromTiled);
            EXPECT_EQ(a.ownsTexels, 1) << "the tiled copy is the registry's";
            // Fatal, because the comparison below reads this many bytes from both textures.
            ASSERT_EQ(a.dataSize, b.dataSize);
            EXPECT_EQ(std::memcmp(a.texels, b.texels, a.dataSize), 0) << "type " << c.type;
            EXPECT_NE(a.texels, linear.shape.GetTexture().GetData());
            man.RemoveTexture(fromLinear);
            man.RemoveTexture(fromTiled);
        }
    });
}

// A tiled shape of one texture, and a palette when asked, made by the
// library in a host buffer.
struct TiledShape {
    // Makes a palette element when clutCount is above zero; with 0 the shape holds a texture
    // alone.
    TiledShape(KilnShape::TexelType type, int w, int h, int mips, int clutCount) {
        KilnShape::CreateStruct request(w, h, 8, mips);
        request.texelType = type;
        request.elementMask = KilnShape::kKindTexture;
        request.swizzled = 1;
        if (clutCount > 0) {
            request.elementMask |= KilnShape::kKindClut;
            request.clutType = 50;
            request.clutCount = clutCount;
        }
        bytes.assign(static_cast<size_t>(KilnShape::Shape::GetCreateSize(request)), 0);
        const KilnShape::BlockExtent block{bytes.data(), bytes.data() + bytes.size(), false};
        KilnShape::Shape::CreateAt(bytes.data(), block, request);
        shape = KilnShape::Shape(bytes.data(), block);
    }
    std::vector<unsigned char> bytes;
    KilnShape::Shape shape;
};

// Each case first registers the uncut shape, then shrinks one element's size and expects the same
// shape to be refused.
TEST(TextureRegistry, AShapeShorterThanWhatThePipeReadsIsRefused) {
    // The registry copies a tiled shape's levels and palette, or has the
    // pipe sample them where they lie: a shape whose data ends before them
    // is refused either way, taking nothing.
    struct Case {
        const char* what;
        KilnShape::TexelType type;
        int w, h, mips, clutCount;
        bool cutPalette;
        int keep;  // the data bytes left to the cut element
    };
    // Each keep value falls short of what is needed. The 8-bit case keeps 1280 = 1024 + 256 bytes,
    // so just the last level is lost, and each palette case keeps half of its entries.
    const Case cases[] = {
        // 48 x 32 16-bit texels fill 3,072 bytes of tiles.
        {"16-bit texels", 21, 48, 32, 0, 0, false, 2048},
        // 1,024 + 256 + 64 bytes: the last level is a whole 8 x 4 tile pair.
        {"8-bit levels", 17, 32, 32, 2, 0, false, 1280},
        // 256 entries of 16 bits for 8-bit indices, 16 for 4-bit ones.
        {"8-bit indices' palette", 25, 16, 16, 0, 256, true, 256},
        {"4-bit indices' palette", 24, 8, 8, 0, 16, true, 16},
    };
    render_test::WithManager([&cases](cNGCGraphicsMan& man) {
        for (const Case& c : cases) {
            TiledShape made(c.type, c.w, c.h, c.mips, c.clutCount);
            const int whole = man.AddTexture(&made.shape, "whole", GM_TEXLOCK_NONE, true, -1);
            ASSERT_GE(whole, 0) << c.what << ": the uncut shape registers";
            // Removed before the counts are noted, so the refusals are measured against a registry
            // without this texture.
            man.RemoveTexture(whole);
            // Both choices are converted to the common element type, as the conditional needs one
            // type for its two branches.
            KilnShape::ShapeElement element =
                c.cutPalette ? KilnShape::ShapeElement(made.shape.GetClut())
                             : KilnShape::ShapeElement(made.shape.GetTexture());
            // Guards the case table: a keep value that did not shorten the element would test
            // nothing.
            ASSERT_GT(element.GetDataSize(), c.keep) << c.what;
            // The address stays the same and the size alone shrinks. The bytes past it are still
            // in the buffer, so the refusal has to come from the recorded size.
            ASSERT_TRUE(element.SetData(element.GetData(), c.keep));
            const int live = man.LiveTextures();
            const int palettes = man.LivePalettes();
            for (const bool copy : {true, false}) {
                EXPECT_EQ(man.AddTexture(&made.shape, "cut", GM_TEXLOCK_NONE, copy, -1), -1)
                    << c.what << (copy ? ", copied" : ", in place");
            }
            EXPECT_EQ(man.LiveTextures(), live) << c.what;
            // For a cut palette the texels themselves are sufficient, so this also checks that no
            // palette record stays behind.
            EXPECT_EQ(man.LivePalettes(), palettes) << c.what;
        }
    });
}

TEST(TextureRegistry, RenderTargetsAndGrabsKeepTheirMemory) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const int target = man.RenderTextureCreate(128, 128, GM_TEXFMT_COPY_R8, 0);
        ASSERT_GE(target, 0);
        const tTextureRecord& record = *man.TextureRecord(target);
        EXPECT_EQ(record.ownsTexels, 1) << "kept whatever the copy argument";
        EXPECT_EQ(record.copyFormat, 0x28);
        // The new target's memory starts with a zero byte before anything is drawn into it.
        EXPECT_EQ(record.texels[0], 0);

        tScreenGrabHandle grab;
        EXPECT_GE(man.CreateScreenGrabTexture(grab, 0, 0, -1, GM_TEXFMT_RGB565, nullptr), 0);
        EXPECT_EQ(man.GetTextureWidth(grab.id), 640u);
        EXPECT_EQ(man.GetTextureHeight(grab.id), 448u);
        tScreenGrabHandle half;
        // Passing the first grab makes the second share with it. Its size comes out as half of 640
        // x 448, not as 100 x 100.
        man.CreateScreenGrabTexture(half, 100, 100, -1, GM_TEXFMT_RGB565, &grab);
        EXPECT_EQ(man.GetTextureWidth(half.id), 320u);
        EXPECT_EQ(man.GetTextureHeight(half.id), 224u);
        EXPECT_EQ(half.shared, 1);
        // The sharing grab goes first, while the one it shares with is still registered. Removal
        // also resets the handle's id to -1.
        man.RemoveScreenGrabTexture(half);
        EXPECT_EQ(half.id, -1);
        man.RemoveScreenGrabTexture(grab);
    });
}

}  // namespace
