// Conversion chains: which converters a request strings together, and
// running them over every level in row mode and pair mode.

#include <gtest/gtest.h>

#include <vector>

#include "render/shape/RowConverters.h"
#include "render/shape/Shape.h"
#include "shape_test_allocator.h"

namespace KilnShape {
namespace {

// A colour as a 5A3 row packer stores it and the pixel reader gives it back.
ARGB ThroughRow5A3(const ARGB& colour) {
    // The colour is packed and read straight back, so a test that expects this value allows for
    // exactly what 5A3 loses and nothing more.
    ARGB back;
    back.FromTexel5A3(colour.GetRowTexel5A3());
    return back;
}

// Builds an 8 x 8 element of the given type and layout in a local buffer and returns only the
// function pointers of the chain chosen for the request. The element lives in that buffer, so
// nothing that refers to it may leave this function.
std::vector<RowFunction> ChainOf(TexelType from, bool swizzled, const ConvertStruct& request,
                                 ConversionContext& context) {
    CreateStruct create;
    create.elementMask = kKindTexture;
    create.texelType = from;
    create.width = 8;
    create.height = 8;
    create.swizzled = swizzled ? 1 : 0;
    std::vector<unsigned char> bytes(TextureElement::GetCreateSize(create));
    const TextureElement source = TextureElement::CreateAt(
        bytes.data(), {bytes.data(), bytes.data() + bytes.size(), false}, create);
    Converter list[kMaxChainLength];
    int count = 0;
    // An unconvertible type also reports 1 and leaves count at 0, so the return value does not
    // tell whether there is a chain to run.
    EXPECT_EQ(source.GetConverterList(context, request, list, &count), 1);
    std::vector<RowFunction> functions;
    for (int i = 0; i < count; ++i) {
        functions.push_back(list[i].function);
    }
    return functions;
}

TEST(ConverterChains, StepsFollowTheRoutingTables) {
    ConversionContext context;
    struct Case {
        TexelType from;
        bool swizzled;
        ConvertStruct request;
        std::vector<RowFunction> expected;
    };
    // The third request value sets the layout of the result: 0 linear, 1 tiled, -1 the source's
    // own. A tiled 8888 source asked for 8888 therefore gets both movers with -1 but only the
    // unswizzle with 0. The second value can change the route: from 22 to 25 is one step with 0,
    // and with 1 it goes through opaque 565.
    const std::vector<Case> cases = {
        {22, false, ConvertStruct(25, 0, -1, -1, nullptr), {Convert8888To8}},
        {22, false, ConvertStruct(25, 1, -1, -1, nullptr), {ConvertOpaq8888To565, Convert565To8}},
        {24,
         false,
         ConvertStruct(21, 0, -1, -1, nullptr),
         {Convert4To565, Convert565To8888, Convert8888To5A3}},
        {20, true, ConvertStruct(21, 0, -1, -1, nullptr), {Convert565To8888, Convert8888To5A3}},
        {16,
         false,
         ConvertStruct(24, 1, -1, -1, nullptr),
         {ConvertL4ToL8, ConvertL8To8888, ConvertOpaq8888To565, Convert565To8, Convert8To4}},
        // A tiled 8888 source is unswizzled first and tiled again last.
        {22,
         true,
         ConvertStruct(22, 0, -1, -1, nullptr),
         {UnswizzleMover8888_4, Convert8888To8888, SwizzleMover8888_4}},
        {22, true, ConvertStruct(22, 0, 0, -1, nullptr), {UnswizzleMover8888_4, Convert8888To8888}},
        {20, false, ConvertStruct(22, 0, 1, -1, nullptr), {Convert565To8888, SwizzleMover8888_4}},
        // Not a convertible type: no steps.
        {30, false, ConvertStruct(22, 0, -1, -1, nullptr), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChainOf(c.from, c.swizzled, c.request, context), c.expected)
            << "from " << c.from << " to " << c.request.type;
    }
}

// Asks for 565 to 5A3, which goes through 8888: the first record takes 16 bits and hands on 32,
// and the second names the final type 21.
TEST(ConverterChains, RecordsCarryDepthsAndSwizzleSupport) {
    ConversionContext context;
    CreateStruct create(8, 8, 16, 0);
    create.texelType = 20;
    create.swizzled = 1;
    std::vector<unsigned char> bytes(TextureElement::GetCreateSize(create));
    const TextureElement source = TextureElement::CreateAt(
        bytes.data(), {bytes.data(), bytes.data() + bytes.size(), false}, create);
    Converter list[kMaxChainLength];
    int count = 0;
    source.GetConverterList(context, ConvertStruct(21, 0, -1, -1, nullptr), list, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].inputBits, 16);
    EXPECT_EQ(list[0].outputBits, 32);
    EXPECT_EQ(list[1].outputType, 21);
    // Support is judged for the list as a whole. This chain gives 0, a single record may give 1,
    // and an empty list gives 1, as it holds no step that could lack it.
    EXPECT_EQ(Converter::SwizzleSupport(list, count), 0);
    Converter copy = converters[17];
    EXPECT_EQ(Converter::SwizzleSupport(&copy, 1), 1);
    EXPECT_EQ(Converter::SwizzleSupport(nullptr, 0), 1);
}

// Elements returned by Make belong to the test, which passes each one to ShapeElement::Destroy
// before the fixture and its allocator scope end.
class ConvertAtTest : public ::testing::Test {
protected:
    // The mips value counts the levels after level 0, so 1 gives two levels. Contents are cleared
    // because some tests convert without writing a texel, and the 4-bit fill merges nibbles into
    // bytes already there.
    TextureElement Make(TexelType type, int w, int h, int mips, bool swizzled) {
        CreateStruct create;
        create.elementMask = kKindTexture;
        create.texelType = type;
        create.width = w;
        create.height = h;
        create.mipCount = mips;
        create.swizzled = swizzled ? 1 : 0;
        TextureElement element = TextureElement::Create(create, 0);
        element.Clear();
        return element;
    }
    shapetest::AllocatorScope scope;
    ConversionContext context;
};

TEST_F(ConvertAtTest, IndexedToFiveA3ThroughThePalette) {
    // A 5 x 3 4-bit texture with a 16-entry 8888 palette (linear, so row
    // mode), converted to 5A3 with its level 1.
    TextureElement source = Make(24, 5, 3, 1, false);
    CreateStruct clutRequest;
    clutRequest.clutType = 51;
    clutRequest.clutCount = 16;
    ClutElement clut = ClutElement::Create(clutRequest, 0);
    // Entries are alpha, red, green and blue bytes; entry 9 is 0x40, 144, 111, 128. Those from 8
    // up are translucent, which makes it visible that the route through 565 drops alpha.
    for (int i = 0; i < 16; ++i) {
        clut.GetData()[i * 4] = static_cast<unsigned char>(i < 8 ? 255 : 0x40);
        clut.GetData()[i * 4 + 1] = static_cast<unsigned char>(i * 16);
        clut.GetData()[i * 4 + 2] = static_cast<unsigned char>(255 - i * 16);
        clut.GetData()[i * 4 + 3] = 0x80;
    }
    for (int level = 0; level < 2; ++level) {
        for (int y = 0; y < source.LevelHeight(level); ++y) {
            for (int x = 0; x < source.LevelWidth(level); ++x) {
                unsigned char* p = source.GetPixelAdr(x, y, level);
                // Level 0 uses indices 0 to 10, for example 4 + 3 * 2 = 10 at (4, 2), so both
                // opaque and translucent entries are reached. Even x goes in the high nibble and
                // odd x in the low one, each keeping the other half of the byte.
                const unsigned int index = (x + 3 * y + level) & 15;
                *p = (x & 1) ? ((*p & 0xF0) | index) : ((*p & 0x0F) | index << 4);
            }
        }
    }
    Converter list[kMaxChainLength];
    int count = 0;
    // The palette is handed over here, with the request. Convert is given only the context and the
    // list, so it must run with the same context.
    source.GetConverterList(context, ConvertStruct(21, 0, -1, -1, &clut), list, &count);
    const TextureElement result = source.Convert(context, list, count, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result.GetType(), 21);
    EXPECT_EQ(result.GetMipCount(), 1);
    for (int level = 0; level < 2; ++level) {
        for (int y = 0; y < source.LevelHeight(level); ++y) {
            for (int x = 0; x < source.LevelWidth(level); ++x) {
                // The palette passes through 565, so the colour is the
                // entry's 565 form, opaque, then packed by rows.
                ARGB entry = source.ReadARGBPixel(x, y, level, &clut);
                ARGB via565;
                via565.FromTexel565(entry.GetTexel565());
                EXPECT_EQ(result.ReadARGBPixel(x, y, level, nullptr), ThroughRow5A3(via565))
                    << x << "," << y << " level " << level;
            }
        }
    }
    ShapeElement::Destroy(result);
    ShapeElement::Destroy(clut);
    ShapeElement::Destroy(source);
}

TEST_F(ConvertAtTest, PairModeBetweenTiledAndLinearLayouts) {
    // A tiled 565 source of odd width into a tiled 5A3 element (pair mode),
    // into a linear 8888 element, and a tiled 8888 result through the
    // movers; every texel must land where its element's layout says.
    TextureElement source = Make(20, 7, 5, 0, true);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            unsigned char* p = source.GetPixelAdr(x, y, 0);
            // 0x0841 adds 1 to red, 2 to green and 1 to blue, and 0x1000 adds 2 to red. Blue
            // therefore equals x and the 35 values all differ, up to 0x7186 at (6, 4), so a
            // misplaced texel cannot match by chance.
            const unsigned int v = (x * 0x0841u + y * 0x1000u) & 0xFFFF;
            p[0] = static_cast<unsigned char>(v >> 8);
            p[1] = static_cast<unsigned char>(v);
        }
    }
    for (const ConvertStruct request :
         {ConvertStruct(21, 0, -1, -1, nullptr), ConvertStruct(22, 0, 0, -1, nullptr),
          ConvertStruct(22, 0, 1, -1, nullptr)}) {
        Converter list[kMaxChainLength];
        int count = 0;
        source.GetConverterList(context, request, list, &count);
        const TextureElement result = source.Convert(context, list, count, 0);
        ASSERT_TRUE(result);
        // Type 21 was requested with layout -1, so it inherits the source's tiling; the two 8888
        // requests name theirs.
        EXPECT_EQ(result.IsSwizzled(), request.type == 21 || request.swizzle == 1);
        for (int y = 0; y < 5; ++y) {
            for (int x = 0; x < 7; ++x) {
                // Both reads find the texel through their own element's layout. The 8888 results
                // must equal the source exactly, as widening 565 loses nothing; 5A3 has to go
                // through the round trip.
                const ARGB colour = source.ReadARGBPixel(x, y, 0, nullptr);
                EXPECT_EQ(result.ReadARGBPixel(x, y, 0, nullptr),
                          request.type == 21 ? ThroughRow5A3(colour) : colour)
                    << x << "," << y << " to type " << request.type;
            }
        }
        ShapeElement::Destroy(result);
    }
    ShapeElement::Destroy(source);
}

TEST_F(ConvertAtTest, RefusesElementsThatCannotHoldTheirLevels) {
    TextureElement source = Make(22, 4, 4, 0, false);
    TextureElement other = Make(22, 8, 4, 0, false);
    Converter list[kMaxChainLength];
    int count = 0;
    source.GetConverterList(context, ConvertStruct(20, 0, -1, -1, nullptr), list, &count);
    EXPECT_EQ(source.ConvertAt(context, other, list, count), 0);
    EXPECT_EQ(source.ConvertAt(context, source, list, 0), 0);
    ShapeElement::Destroy(other);
    ShapeElement::Destroy(source);
}

TEST_F(ConvertAtTest, RefusesAChainThatDoesNotStartFromTheSourcesDepth) {
    // A tiled 4-bit source given the 32-bit tile mover alone (what a chain
    // for a type no converter starts from comes down to) would read eight
    // times its data; and records that do not hand on the same depth.
    TextureElement source = Make(24, 8, 8, 0, true);
    TextureElement wide = Make(22, 8, 8, 0, true);
    // The target agrees with the mover in type; what does not fit is the input depth, 32 bits
    // against the source's 4.
    const Converter mover[] = {{SwizzleMover8888_4, 22, 0, 32, 32}};
    EXPECT_EQ(source.ConvertAt(context, wide, mover, 1), 0);
    Converter list[kMaxChainLength];
    int count = 0;
    wide.GetConverterList(context, ConvertStruct(20, 0, -1, -1, nullptr), list, &count);
    ASSERT_GE(count, 2) << "a tiled 8888 source is unswizzled first";
    TextureElement narrow = Make(20, 8, 8, 0, true);
    // The same chain first runs with success, so the later refusal comes from the one changed
    // link: the first record then hands on 8 bits, which is not what the second one takes.
    EXPECT_EQ(wide.ConvertAt(context, narrow, list, count), 1);
    list[0].outputBits = 8;
    EXPECT_EQ(wide.ConvertAt(context, narrow, list, count), 0);
    ShapeElement::Destroy(narrow);
    ShapeElement::Destroy(wide);
    ShapeElement::Destroy(source);
}

}  // namespace
}  // namespace KilnShape
