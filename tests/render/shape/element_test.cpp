// Shape elements: sizes, creation and placement, cloning, compound cloning,
// destruction and the allocator's request tags; chains from outside data.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/files/ByteOrder.h"
#include "render/shape/Shape.h"
#include "shape_test_allocator.h"

namespace KilnShape {
namespace {

using JX::Endian::big_put;

// Shapes and elements in these tests are light handles onto memory. They are copied freely, and a
// block returns to the allocator when Destroy is called, not when a handle leaves scope. Each test
// that allocates therefore destroys what it made and then checks that the allocator's live set is
// empty. The tests on outside data lay out big-endian headers by hand in a byte vector, which must
// outlive the handles that view it.
class ElementTest : public ::testing::Test {
protected:
    // gtest builds a fresh fixture for each test, so this scope spans exactly one test. The calls
    // under test are given no reference to this allocator, yet their requests show up in it.
    shapetest::AllocatorScope scope;
};

TEST_F(ElementTest, SizesAndTheDepthConstructor) {
    // Backs nothing but a header. The sizes below are arithmetic on header words, so claiming 4096
    // data bytes in a 64-byte block is harmless here.
    std::vector<unsigned char> bytes(64, 0);
    ShapeElement element(bytes.data(), {bytes.data(), bytes.data() + bytes.size(), false});
    // The type sits in the top byte of the first word, the data offset at byte 8 and the data size
    // at byte 12. For this type the total is 32 + 4096 = 4128.
    big_put(bytes.data(), 25u << 24, 4);
    big_put(bytes.data() + 8, 32, 4);
    big_put(bytes.data() + 12, 4096, 4);
    EXPECT_EQ(element.GetSize(), 4128);
    // The data offset word still says 32, yet the expected total is 16 + 3 = 19: a comment has the
    // short header, and its length follows from the type rather than from the offset word.
    big_put(bytes.data(), uint32_t{kTypeComment} << 24, 4);
    big_put(bytes.data() + 12, 3, 4);
    EXPECT_EQ(element.GetSize(), 19);
    // Without a data offset the element holds no data, whatever its size
    // word says.
    big_put(bytes.data() + 8, 0, 4);
    EXPECT_EQ(element.GetDataSize(), 0);
    EXPECT_EQ(element.GetSize(), kHeaderBytes);
    // This type reports size 0, without even its header, although the size word still holds 3.
    // Code that steps forward by GetSize would stand still on it.
    big_put(bytes.data(), uint32_t{kTypeNoSize} << 24, 4);
    EXPECT_EQ(element.GetSize(), 0);
    EXPECT_EQ(element.GetElementType(), kKindNoSize);

    // The third argument is the depth in bits, and it picks both the texel type and the palette.
    // Depth 8 adds a 256-entry palette to the element mask, while depth 32 asks for the texture
    // alone.
    const CreateStruct request(64, 64, 8, 0);
    EXPECT_EQ(request.texelType, 25);
    EXPECT_EQ(request.elementMask, kKindTexture | kKindClut);
    EXPECT_EQ(request.clutType, 51);
    EXPECT_EQ(request.clutCount, 256);
    EXPECT_EQ(CreateStruct(8, 8, 32, 0).elementMask, kKindTexture);

    struct Case {
        TexelType type;
        int width, height, mips;
        // Total bytes, the 32-byte header included. The mips field counts levels beyond level 0,
        // so 2 means three levels.
        int expected;
    };
    // Levels of tiled types are rounded up to whole 32-byte tiles, or 64 bytes for 32-bit texels.
    // In the 4 x 4 case the request for 5 extra levels yields 4 x 4, 2 x 2 and 1 x 1, one tile
    // each. A zero width gives 0 rather than a bare header.
    const Case cases[] = {
        {30, 8, 8, 3, 32 + 4 * 32},  // DXT1 levels rounded to 8 x 8
        {25, 64, 64, 0, 32 + 4096},  // one 8-bit level
        {25, 64, 64, 2, 32 + 4096 + 1024 + 256},
        {24, 4, 4, 5, 32 + 32 + 32 + 32},  // ends at the 1 x 1 level
        {22, 2, 2, 0, 32 + 64},            // a 32-bit level takes a whole tile
        {25, 16, 2, 1, 32 + 64 + 32},      // two 8 x 4 tiles, then 8 x 1
        {4, 3, 3, 0, 32 + 27},             // 24-bit: no tiles, whole bytes
        {25, 0, 4, 0, 0},
    };
    for (const Case& c : cases) {
        CreateStruct r;
        r.texelType = c.type;
        r.width = c.width;
        r.height = c.height;
        r.mipCount = c.mips;
        EXPECT_EQ(TextureElement::GetCreateSize(r), c.expected)
            << "type " << c.type << " " << c.width << "x" << c.height;
    }
}

TEST_F(ElementTest, CreatePlacesTheChainAndCarriesFlags) {
    CreateStruct request(8, 8, 4, 0);  // 4-bit texels, 16-entry 8888 palette
    // The mask says which elements exist, not their order. The address checks below pin the order
    // in memory: texture, palette, clip, hot spots, JXGL, comment.
    request.elementMask |= kKindClip | kKindComment | kKindJxgl | kKindHotSpots;
    request.commentLength = 2;
    request.jxglSize = 9;
    request.hotSpotWord2 = 2;
    request.hotSpotWord3 = 3;
    request.clipWord3 = -5;
    request.userFlag4 = 1;
    request.swizzled = 1;
    // A single allocation holds the whole chain, which is why the addresses below are compared as
    // offsets from one base.
    const Shape shape = Shape::Create(request, 0);
    ASSERT_TRUE(shape);
    // Allocation request: line, file, flags, alignment offset, alignment,
    // name, end.
    const auto& tags = scope.allocator.lastTags;
    // The allocator keeps the tags of its latest request, so these checks must run before the next
    // Create in this test replaces them.
    ASSERT_EQ(tags.size(), 7u);
    const int expectedTags[] = {6, 5, 4, 3, 2, 1, 0};
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(tags[i].tag, expectedTags[i]);
    }
    // The line tag is a fixed number handed to the allocator, so an edit to the tags Create passes
    // has to be matched here.
    EXPECT_EQ(tags[0].value, 785);
    EXPECT_EQ(tags[3].value, 32);
    EXPECT_EQ(tags[4].value, 32);

    const unsigned char* base = shape.Address();
    const TextureElement texture = shape.GetTexture();
    const ClutElement clut = shape.GetClut();
    ASSERT_TRUE(texture && clut);
    EXPECT_EQ(texture.Address(), base);
    // 32 header bytes plus 8 x 8 texels at 4 bits, which is 32 bytes.
    EXPECT_EQ(texture.GetSize(), 64);
    EXPECT_TRUE(texture.IsSwizzled());
    // Flags are passed to HasFlag as consecutive numbers, so user flag 4 is the first user flag
    // plus 4.
    EXPECT_TRUE(texture.HasFlag(kFlagUser0 + 4));
    EXPECT_TRUE(texture.HasFlag(kFlagOwned));
    EXPECT_TRUE(texture.HasFlag(kFlagCreated));
    EXPECT_EQ(clut.Address() - base, 64);
    EXPECT_EQ(clut.GetCount(), 16);
    EXPECT_EQ(clut.GetDataSize(), 64);
    const ShapeElement clip = shape.GetElement(kKindClip);
    // The palette starts at 64 and takes 32 header bytes plus 16 entries of 4 bytes, so the clip
    // follows at 64 + 96 = 160.
    EXPECT_EQ(clip.Address() - base, 160);
    // The clip's words start right after the 16-byte header, so word 3 lies at 16 + 3 * 4 = 28.
    // GetWord returns it unsigned, hence the cast to see -5 again.
    EXPECT_EQ(static_cast<int32_t>(clip.GetWord(28)), -5);
    const ShapeElement hotSpots = shape.GetElement(kKindHotSpots);
    EXPECT_EQ(hotSpots.Address() - base, 192);
    EXPECT_EQ(hotSpots.GetDataSize(), 24);
    const ShapeElement jxgl = shape.GetElement(kKindJxgl);
    EXPECT_EQ(jxgl.Address() - base, 256);
    EXPECT_STREQ(reinterpret_cast<const char*>(jxgl.GetData()), "JXGL9");
    const ShapeElement comment = shape.GetElement(kKindComment);
    EXPECT_EQ(comment.Address() - base, 288);
    // 16 header bytes, the 2 requested characters and one byte for the terminator.
    EXPECT_EQ(comment.GetSize(), 19);
    EXPECT_FALSE(comment.GetNext());
    // The last element is not padded, so the total ends exactly where the comment does, at 307.
    EXPECT_EQ(Shape::GetCreateSize(request), 288 + 19);

    // Header-only palette: directly after the texels, not rounded.
    CreateStruct headerOnly(5, 3, 8, 0);
    headerOnly.clutNoData = 1;
    const Shape bare = Shape::Create(headerOnly, 0);
    // A 5 x 3 texture of 8-bit texels fits in one 8 x 4 tile of 32 bytes, so the palette header
    // begins at 64.
    EXPECT_EQ(bare.GetClut().Address() - bare.Address(), 32 + 32);
    EXPECT_EQ(bare.GetClut().GetData(), nullptr);
    CreateStruct odd(5, 3, 32, 0);
    odd.elementMask |= kKindComment;
    const Shape oddShape = Shape::Create(odd, 0);
    // 5 x 3 32-bit: two 4 x 4 tiles = 128 bytes; comment at the next 16.
    EXPECT_EQ(oddShape.GetElement(kKindComment).Address() - oddShape.Address(), 160);

    // Describing the texture gives back the request's fields.
    CreateStruct described;
    texture.FillCreateStruct(&described);
    // Only the element itself is described: the palette that follows it in the same shape does not
    // enter the mask.
    EXPECT_EQ(described.elementMask, kKindTexture);
    EXPECT_EQ(described.texelType, 24);
    EXPECT_EQ(described.swizzled, 1);
    EXPECT_EQ(described.userFlag4, 1);
    EXPECT_EQ(described.owned, 1);

    // One call per shape releases the entire chain, because all its elements share one block.
    shape.Destroy();
    bare.Destroy();
    oddShape.Destroy();
    EXPECT_TRUE(scope.allocator.live.empty());
}

TEST_F(ElementTest, ClonesAreCopiesThatDoNotOwnTheirBlock) {
    CreateStruct request(4, 4, 16, 0);
    TextureElement texture = TextureElement::Create(request, 0);
    for (int i = 0; i < texture.GetDataSize(); ++i) {
        // The 32 bytes get distinct values, the largest being 31 * 7 = 217, so a shifted or
        // partial copy would not compare equal.
        texture.GetData()[i] = static_cast<unsigned char>(i * 7);
    }
    const TextureElement clone = texture.Clone(0);
    ASSERT_TRUE(clone);
    EXPECT_EQ(std::memcmp(clone.GetData(), texture.GetData(), 32), 0);
    // Clone allocates a block of its own, and the copy is marked as its owner.
    EXPECT_TRUE(clone.HasFlag(kFlagOwned));
    EXPECT_EQ(scope.allocator.lastTags[0].value, 60);

    // Exactly 32 header bytes plus 32 data bytes. The 0xAB fill keeps untouched bytes from passing
    // for copied ones.
    std::vector<unsigned char> place(64, 0xAB);
    TextureElement at(ShapeElement(place.data(), {place.data(), place.data() + 64, false}));
    texture.CloneAt(at);
    // The source has the owned flag set and CloneAt copies into memory the caller supplied, so the
    // flag must be cleared in the copy. Otherwise the Destroy below would hand the vector's memory
    // to the allocator.
    EXPECT_FALSE(at.HasFlag(kFlagOwned));
    EXPECT_EQ(std::memcmp(at.GetData(), texture.GetData(), 32), 0);
    ShapeElement::Destroy(at);  // not ours: nothing freed
    EXPECT_EQ(scope.allocator.foreignFrees, 0);

    scope.allocator.failNext = true;
    // When the allocation fails, Clone returns an empty element that tests false, and the source
    // stays usable.
    EXPECT_FALSE(texture.Clone(0));
    ShapeElement::Destroy(clone);
    ShapeElement::Destroy(texture);
    EXPECT_TRUE(scope.allocator.live.empty());
}

TEST_F(ElementTest, CompoundCloneFlags) {
    CreateStruct request(8, 8, 8, 0);
    request.elementMask |= kKindComment;
    request.commentLength = 4;
    const Shape shape = Shape::Create(request, 0);
    // Distinct fills for texels and palette show later which bytes were copied and from where. 8 x
    // 8 bytes make 64, and 256 entries of 4 bytes make 1024.
    std::memset(shape.GetTexture().GetData(), 0x5A, 64);
    std::memset(shape.GetClut().GetData(), 0x33, 1024);
    // The fifth byte is the terminator, for which a comment of length 4 has room.
    std::memcpy(shape.GetElement(kKindComment).GetData(), "abcd", 5);

    CreateStruct textureOnly;
    textureOnly.elementMask = kKindTexture;
    textureOnly.texelType = 20;
    textureOnly.width = 16;
    textureOnly.height = 4;

    // 3: a fresh texture of the requested size, the palette and comment
    // copied.
    const Shape replaced = shape.CompoundClone(textureOnly, kCompoundReplace, 0);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced.GetTexture().GetType(), 20);
    EXPECT_EQ(replaced.GetTexture().GetWidth(), 16);
    // 16 x 4 texels of 16 bits are 64 * 2 = 128 bytes, so the palette starts at 32 + 128.
    EXPECT_EQ(replaced.GetTexture().GetDataSize(), 128);
    EXPECT_EQ(replaced.GetClut().GetCount(), 256);
    EXPECT_EQ(replaced.GetClut().GetData()[1023], 0x33);
    // The first element speaks for the whole block. A copied element further along must not claim
    // ownership, since it is not the start of an allocation.
    EXPECT_FALSE(replaced.GetClut().HasFlag(kFlagOwned));
    EXPECT_EQ(replaced.GetClut().Address() - replaced.Address(), 32 + 128);
    EXPECT_STREQ(reinterpret_cast<const char*>(replaced.GetElement(kKindComment).GetData()),
                 "abcd");
    EXPECT_TRUE(replaced.GetTexture().HasFlag(kFlagOwned));
    // The size is computed by a call separate from the clone itself, so both must apply the same
    // layout rules or the block would not fit its contents.
    EXPECT_EQ(shape.GetCompoundSize(textureOnly, kCompoundReplace),
              static_cast<int>(replaced.Block().end - replaced.Block().begin));

    // 2: drop the texture; the palette comes first.
    const Shape dropped = shape.CompoundClone(textureOnly, kCompoundDrop, 0);
    EXPECT_FALSE(dropped.GetTexture());
    EXPECT_EQ(dropped.GetClut().Address(), dropped.Address());
    EXPECT_EQ(dropped.GetClut().GetData()[0], 0x33);

    // 1: keep everything, append the clip the shape lacks, at the end.
    CreateStruct clipToo = textureOnly;
    clipToo.elementMask = kKindTexture | kKindClip;
    clipToo.clipWord0 = 77;
    const Shape appended = shape.CompoundClone(clipToo, kCompoundAppend, 0);
    // The request names a type 20 texture as well, but the shape already has one, so its own type
    // 25 texture and texels are kept.
    EXPECT_EQ(appended.GetTexture().GetType(), 25);
    EXPECT_EQ(appended.GetTexture().GetData()[63], 0x5A);
    const ShapeElement clip = appended.GetElement(kKindClip);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip.GetWord(16), 77u);
    EXPECT_FALSE(clip.GetNext());

    // The braces copy the handles, not the blocks. Destroying a copy frees the block the original
    // refers to, so each shape must be listed once.
    for (const Shape& s : {shape, replaced, dropped, appended}) {
        s.Destroy();
    }
    EXPECT_TRUE(scope.allocator.live.empty());
}

TEST_F(ElementTest, ChainsFromOutsideData) {
    // An image holding a texture, then a palette; destroying a shape that
    // lies in a file frees nothing, even with owned bits set.
    std::vector<unsigned char> image(160, 0);
    // The texture's header occupies bytes 0 to 31 and its 8 x 4 texels bytes 32 to 63. The link at
    // byte 4 leads to the palette at 64, whose 32-byte header and 64 data bytes end exactly at
    // 160, the end of the image. Growing any of these by one byte therefore crosses the end.
    big_put(image.data(), (25u << 24) | 0x5, 4);  // owned + created
    big_put(image.data() + 4, 64, 4);
    big_put(image.data() + 8, 32, 4);
    big_put(image.data() + 12, 32, 4);
    big_put(image.data() + 24, 8, 4);
    big_put(image.data() + 28, 4, 4);
    big_put(image.data() + 64, (51u << 24) | 0xC, 4);
    big_put(image.data() + 72, 32, 4);
    big_put(image.data() + 76, 64, 4);
    big_put(image.data() + 88, 16, 4);
    big_put(image.data() + 92, 1, 4);
    const Shape shape = Shape::InImage(image.data(), static_cast<int>(image.size()));
    EXPECT_TRUE(shape.GetTexture());
    EXPECT_TRUE(shape.GetClut());
    shape.Destroy();
    EXPECT_EQ(scope.allocator.foreignFrees, 0);

    struct Case {
        const char* what;
        int field;
        uint32_t value;
        bool textureFound;
        bool clutFound;
    };
    // A link must lead forward to a header that lies inside the image: 150 leaves 10 bytes, fewer
    // than a header needs. An element with bad data also ends the search, so a damaged texture
    // hides the palette behind it even though the link to 64 is intact.
    const Case cases[] = {
        {"no link", 4, 0, true, false},
        {"a backward link", 4, 0xFFFFFFC0u, true, false},
        {"palette data past the end", 64 + 12, 65, true, false},
        {"texture data past the end", 12, 200, false, false},
        {"texture data before the block", 8, 0xFFFFFFF0u, false, false},
        {"a next element past the end", 4, 150, true, false},
        {"a negative texture data size", 12, 0xFFFFFFFFu, false, false},
    };
    for (const Case& c : cases) {
        // Each case damages one word of a fresh copy, so the cases do not build on each other.
        std::vector<unsigned char> damaged = image;
        big_put(damaged.data() + c.field, c.value, 4);
        const Shape view = Shape::InImage(damaged.data(), static_cast<int>(damaged.size()));
        EXPECT_EQ(static_cast<bool>(view.GetTexture()), c.textureFound) << c.what;
        EXPECT_EQ(static_cast<bool>(view.GetClut()), c.clutFound) << c.what;
        // Reads of a texture that is found stay inside its data.
        EXPECT_EQ(view.ReadARGBPixel(7, 3, 0).alpha, 0) << c.what;
        view.Destroy();
    }
    // A header cut off by the end of the image.
    EXPECT_FALSE(Shape::InImage(image.data(), 20).GetTexture());
}

TEST_F(ElementTest, ASizeWordWithoutDataMakesNoLargerCopies) {
    // A texture, then a palette whose data offset is 0 (no data) while its
    // size word claims up to 2 GiB: copies are sized by what the palette
    // holds, so cloning and mipmapping the shape stay as small as for a
    // size word of 0.
    std::vector<unsigned char> image(160, 0);
    big_put(image.data(), 25u << 24, 4);
    big_put(image.data() + 4, 64, 4);
    big_put(image.data() + 8, 32, 4);
    big_put(image.data() + 12, 32, 4);
    big_put(image.data() + 24, 8, 4);
    big_put(image.data() + 28, 4, 4);
    big_put(image.data() + 64, 51u << 24, 4);
    big_put(image.data() + 88, 16, 4);

    CreateStruct textureOnly;
    textureOnly.elementMask = kKindTexture;
    textureOnly.texelType = 25;
    textureOnly.width = 8;
    textureOnly.height = 4;
    // The reference case: data offset and size word are both 0.
    const Shape plain = Shape::InImage(image.data(), static_cast<int>(image.size()));
    const int plainSize = plain.GetCompoundSize(textureOnly, kCompoundReplace);
    // A size of 0 would make the comparisons below pass without proving anything.
    ASSERT_GT(plainSize, 0);

    // The largest value is close to the limit of a signed 32-bit int, so adding a 32-byte header
    // to it would overflow.
    for (const uint32_t sizeWord : {64u, 0x1FFFFFE0u, 0x7FFFFFF0u}) {
        std::vector<unsigned char> claimed = image;
        big_put(claimed.data() + 64 + 12, sizeWord, 4);
        const Shape shape = Shape::InImage(claimed.data(), static_cast<int>(claimed.size()));
        const ClutElement clut = shape.GetClut();
        ASSERT_TRUE(clut) << sizeWord;
        EXPECT_EQ(clut.GetDataSize(), 0) << sizeWord;
        EXPECT_EQ(clut.GetSize(), kLongHeaderBytes) << sizeWord;
        EXPECT_EQ(shape.GetCompoundSize(textureOnly, kCompoundReplace), plainSize) << sizeWord;

        const Shape mipmapped = shape.Mipmap(0, 0);
        ASSERT_TRUE(mipmapped) << sizeWord;
        // The shorter side is 4, so no level is added and the mipmapped texture has the same size
        // as the 8 x 4 one requested above.
        EXPECT_EQ(mipmapped.Block().end - mipmapped.Block().begin, plainSize) << sizeWord;
        EXPECT_EQ(mipmapped.GetClut().GetCount(), 16) << sizeWord;
        mipmapped.Destroy();

        const ClutElement copy = clut.Clone(0);
        ASSERT_TRUE(copy) << sizeWord;
        // An upper bound: whether or not the copy reserves room for its 16 entries of 4 bytes, the
        // claimed size must not reach the allocator.
        EXPECT_LE(copy.Block().end - copy.Block().begin, kLongHeaderBytes + 16 * 4) << sizeWord;
        ShapeElement::Destroy(copy);
    }
    EXPECT_TRUE(scope.allocator.live.empty());
}

}  // namespace
}  // namespace KilnShape
