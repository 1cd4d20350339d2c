// Movie geometry (".geo") into shapes and rendering units: decoding with
// every offset and count checked, units of each kind, vertex colours and
// texture matrices.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "core/files/ByteOrder.h"
#include "host_fixture.h"
#include "render/ngc_graphics_man.h"
#include "ui/host/cVexAnimation.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/vex_geometry_reader.h"
#include "ui/vex/VexImageLayout.h"

namespace {

// A movie whose shape 1 has a solid element, a kind-2 element and a bitmap
// element (texture 5), and whose shape 2 has no elements.
vexmovie::Images MixedGeometry() {
    vexmovie::Movie movie = hosttest::SquaresMovie(2);
    vexmovie::Character& shape = movie.characters[1];
    // Both extra elements are copied by value before anything is pushed, so a reallocation of the
    // geometry vector cannot disturb them.
    vexmovie::GeometryElement other = shape.geometry[0];
    other.kind = 2;
    vexmovie::GeometryElement bitmap = shape.geometry[0];
    bitmap.kind = 4;
    // Alpha 0x80 with full red and no green or blue: the drawing test relies on these to see
    // clamping at both ends and a half-scale alpha.
    bitmap.colour = 0x80FF0000u;
    bitmap.textureId = 5;
    bitmap.textureMatrix = {2.0f, 0.0f, 0.0f, 4.0f, 8.0f, 16.0f};
    shape.geometry.push_back(other);
    shape.geometry.push_back(bitmap);
    // Shape 2 stays in the movie with an empty element list, so the decoder has to keep it rather
    // than skip it.
    movie.characters[2].geometry.clear();
    movie.textureBytes = {0};  // not read here
    return hosttest::Write(movie);
}

// File words are big-endian whatever the machine running the test. There is no bounds check: four
// bytes must exist at `at`.
uint32_t Word(const std::vector<uint8_t>& bytes, uint32_t at) {
    return static_cast<uint32_t>(JX::Endian::big_get(bytes.data() + at, 4));
}

void PutWord(std::vector<uint8_t>& bytes, uint32_t at, uint32_t value) {
    JX::Endian::big_put(bytes.data() + at, value, 4);
}

// Offsets of the first shape's first element and its strip data.
uint32_t FirstElement(const std::vector<uint8_t>& geo) {
    // Three hops: the header word gives the shape table, the word 8 bytes into its first entry
    // gives that shape's element table, and the first word there gives the element.
    const uint32_t table = Word(geo, kVexGeoShapeTable);
    return Word(geo, Word(geo, table + 8));
}

TEST(VexGeometry, DecodesShapesElementsAndStrips) {
    const vexmovie::Images images = MixedGeometry();
    std::vector<tVexGeoShape> shapes;
    ASSERT_TRUE(
        DecodeVexGeometry(images.geometry.data(), uint32_t(images.geometry.size()), shapes));
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].id, 1);
    ASSERT_EQ(shapes[0].elements.size(), 3u);
    EXPECT_EQ(shapes[0].elements[0].kind, 1);
    ASSERT_EQ(shapes[0].elements[0].strips.size(), 1u);
    EXPECT_EQ(shapes[0].elements[0].strips[0].size(), 4u);
    EXPECT_EQ(shapes[0].elements[1].kind, 2);
    EXPECT_EQ(shapes[0].elements[2].textureId, 5);
    EXPECT_EQ(shapes[0].elements[2].textureMatrix.d, 4.0f);
    EXPECT_EQ(shapes[1].id, 2);
    EXPECT_TRUE(shapes[1].elements.empty());
}

// Each case damages one word of a file that otherwise decodes, so a rejection can only come from
// the check on that word.
TEST(VexGeometry, MalformedFilesGiveNoShapesAndNoReadOutside) {
    const std::vector<uint8_t> good = MixedGeometry().geometry;
    const uint32_t element = FirstElement(good);
    // Within an element, the word at +4 is the strip count and the word at +8 is the offset of the
    // strip data. That data opens with a vertex count stored as a float, hence the bit casts
    // below.
    const uint32_t strips = Word(good, element + 8);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The values aim at the edges of the checks. Strip data at size - 2 leaves two bytes for a
    // four-byte count. 0x40000000 strips at even four bytes each make 2^32, which wraps to 0 in
    // 32-bit arithmetic, and 0xFFFFFFF0 wraps once 16 is added. A NaN compares false with
    // everything, so a plain "too large" test would let it through.
    const struct {
        const char* what;
        uint32_t at;
        uint32_t value;
    } cases[] = {
        {"shape table past the end", kVexGeoShapeTable, uint32_t(good.size())},
        {"shape count past the data", kVexGeoShapeCount, 0x10000000u},
        {"negative shape count", kVexGeoShapeCount, 0xFFFFFFFFu},
        {"element table offset past the end", Word(good, kVexGeoShapeTable) + 8, 0xFFFFFFF0u},
        {"strip count past the data", element + 4, 0x40000000u},
        {"strip data past the end", element + 8, uint32_t(good.size()) - 2},
        {"vertex count past the data", strips, std::bit_cast<uint32_t>(1.0e6f)},
        {"NaN vertex count", strips, std::bit_cast<uint32_t>(nan)},
        {"negative vertex count", strips, std::bit_cast<uint32_t>(-1.0f)},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bad = good;
        PutWord(bad, c.at, c.value);
        // An exact-size copy, so that a read past the end is caught.
        std::vector<uint8_t> exact(bad.begin(), bad.end());
        std::vector<tVexGeoShape> shapes;
        EXPECT_FALSE(DecodeVexGeometry(exact.data(), uint32_t(exact.size()), shapes)) << c.what;
        // Failure must leave nothing behind, not even shapes decoded before the bad word was
        // reached.
        EXPECT_TRUE(shapes.empty()) << c.what;
    }
    std::vector<tVexGeoShape> shapes;
    EXPECT_FALSE(DecodeVexGeometry(good.data(), 20, shapes)) << "shorter than the header";
    // The control case: the undamaged bytes are accepted.
    EXPECT_TRUE(DecodeVexGeometry(good.data(), uint32_t(good.size()), shapes));
}

TEST(VexGeometry, AStoredVertexCountIsTruncated) {
    std::vector<uint8_t> geo = MixedGeometry().geometry;
    const uint32_t strips = Word(geo, FirstElement(geo) + 8);
    // The strip really has four vertices. Rounding 3.9 would give 4 and look the same as the
    // unpatched file; truncation gives 3.
    PutWord(geo, strips, std::bit_cast<uint32_t>(3.9f));
    std::vector<tVexGeoShape> shapes;
    ASSERT_TRUE(DecodeVexGeometry(geo.data(), uint32_t(geo.size()), shapes));
    EXPECT_EQ(shapes[0].elements[0].strips[0].size(), 3u);
}

// Units need the booted machine because drawing them goes through TheGraphicsMan, which RunOnDisc
// starts.
class VexUnits : public hosttest::HostDiscTest {};

TEST_F(VexUnits, ShapesHoldAUnitPerElementAndDrawTheirStrips) {
    const vexmovie::Images images = MixedGeometry();
    RunOnDisc([&] {
        // The animation is given a pointer into `images`. The vector keeps owning those bytes and
        // outlives the animation, since RunOnDisc returns only after the body has run.
        cVexAnimation animation("mixed", nullptr, nullptr, images.geometry.data(),
                                uint32_t(images.geometry.size()), nullptr, 0, false, false);
        ASSERT_NE(animation.mGeometry, nullptr);
        EXPECT_EQ(animation.mGeometry->GetGEO(7), nullptr) << "a shape id the file lacks";
        cVexShape* shape = animation.mGeometry->GetGEO(1);
        ASSERT_NE(shape, nullptr);
        ASSERT_EQ(shape->mUnitCount, 3);
        ASSERT_NE(shape->mUnits[0], nullptr);
        EXPECT_EQ(shape->mUnits[1], nullptr) << "kind 2 keeps an empty place";
        ASSERT_NE(shape->mUnits[2], nullptr);
        // The cast is unchecked and relies on the element order in MixedGeometry: place 0 is the
        // solid fill, place 2 the bitmap fill. Reordering the elements there breaks both casts in
        // this test.
        auto* bitmap = static_cast<cVexTextureUnit*>(shape->mUnits[2]);

        // Full white under the identity transform: every component 127.
        t4Matrix identity(t4mat::Identity);
        tARGB scale(1.0f, 1.0f, 1.0f, 1.0f);
        tARGB translate(0.0f, 0.0f, 0.0f, 0.0f);
        // Matched by the pop further down, so the texture left bound by the last draw does not
        // outlive the test. The checks in between are all non-fatal, which is what guarantees the
        // pop is reached.
        TheGraphicsMan->PushDrawState();
        shape->Draw(identity, 0.5f, scale, translate);
        auto* solid = static_cast<cVexVectorUnit*>(shape->mUnits[0]);
        // Draw writes the transformed position and colour into the unit's own strip, so results
        // are read back from there after each call. The depth argument arrives as z.
        const tVkVertex& v = solid->GetStrip(0).vertices[0];
        EXPECT_EQ(v.pos.z, 0.5f);
        for (int c = 0; c < 4; ++c) {
            EXPECT_LE(v.colour[c], 127u);
        }
        EXPECT_EQ(v.colour[3], 127u) << "opaque alpha";
        // A colour transform that pushes past full is clamped.
        tARGB over(1.0f, 3.0f, 1.0f, 1.0f);
        // tARGB takes alpha first, while a vertex colour has red at 0 and alpha at 3. The 3.0
        // above therefore scales red, and the -2.0 here is added to green.
        tARGB add(0.0f, 0.0f, -2.0f, 0.0f);
        shape->Draw(identity, 0.5f, over, add);
        const tVkVertex& b = bitmap->mStrip.vertices[0];
        EXPECT_EQ(b.colour[0], 127u) << "red 1 x 3 clamped to 1";
        EXPECT_EQ(b.colour[1], 0u) << "green 0 - 2 clamped to 0";
        // 128/255 of 127 is 63.75, so either 63 or 64 is accepted, depending on rounding.
        EXPECT_NEAR(double(b.colour[3]), 64.0, 1.0) << "alpha 128/255 halved";

        // Unbound: drawn untextured, with the identity texture matrix.
        EXPECT_EQ(TheGraphicsMan->CurrentDrawState()->tex.TexId(0), 0xFFFF);
        bitmap->SetGameTextureInfo(nullptr);
        EXPECT_EQ(bitmap->mTextureMatrix.m[3][0], 0.0f);
        // Bound to a 16 × 32 texture: columns divided by width and height.
        tVexTextureInfo texture{77, 16.0f, 32.0f};
        bitmap->mTextureMatrix = t4Matrix(t4mat::Identity);
        VexMatrix m{2.0f, 0.0f, 0.0f, 4.0f, 8.0f, 16.0f};
        // The element's own values are put back after the null binding, so the divisors can be
        // read off the results: 2/16 and 4/32 are both 0.125, 8/16 and 16/32 both 0.5. The
        // translation sits in row 3 of the matrix.
        cVexIntegration::SetVexMatrix(bitmap->mTextureMatrix, &m);
        // Binding goes by the texture id stored in the element, here 5. The result says whether a
        // unit of the shape wanted that texture.
        EXPECT_FALSE(shape->BindTexture(6, &texture)) << "another texture id";
        EXPECT_TRUE(shape->BindTexture(5, &texture));
        EXPECT_FLOAT_EQ(bitmap->mTextureMatrix.m[0][0], 2.0f / 16.0f);
        EXPECT_FLOAT_EQ(bitmap->mTextureMatrix.m[1][1], 4.0f / 32.0f);
        EXPECT_FLOAT_EQ(bitmap->mTextureMatrix.m[3][0], 8.0f / 16.0f);
        EXPECT_FLOAT_EQ(bitmap->mTextureMatrix.m[3][1], 16.0f / 32.0f);
        shape->Draw(identity, 0.5f, scale, translate);
        // The same slot held 0xFFFF after the unbound draws, so the id comes from the binding and
        // not from earlier state.
        EXPECT_EQ(TheGraphicsMan->CurrentDrawState()->tex.TexId(0), 77);
        TheGraphicsMan->PopDrawState();

        cVexShape* empty = animation.mGeometry->GetGEO(2);
        // A shape without elements still exists, unlike the unknown id 7 above, which gives null.
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->mUnitCount, 0);
    });
}

TEST_F(VexUnits, BoundingRectanglesOfVectorUnits) {
    RunOnDisc([&] {
        tVexGeoElement element;
        element.kind = 1;
        cVexVectorUnit none(element, false);
        t4Matrix identity(t4mat::Identity);
        // With no strips there are no points to measure, and the result must be a zero rectangle
        // rather than leftover minimum and maximum seeds.
        const tVexRect empty = none.GetBoundingRect(identity);
        EXPECT_EQ(empty.x, 0.0f);
        EXPECT_EQ(empty.width, 0.0f);
        EXPECT_EQ(empty.height, 0.0f);

        element.strips = {{{1, 2}, {5, 2}, {1, 9}}};
        cVexVectorUnit unit(element, false);
        VexMatrix m{2.0f, 0.0f, 0.0f, 1.0f, 10.0f, 0.0f};
        t4Matrix moved;
        cVexIntegration::SetVexMatrix(moved, &m);
        // x becomes 2x + 10 and y is unchanged, so the points land on (12,2), (20,2) and (12,9):
        // left 12, top 2, width 8, height 7.
        const tVexRect r = unit.GetBoundingRect(moved);
        EXPECT_EQ(r.x, 12.0f);
        EXPECT_EQ(r.y, 2.0f);
        EXPECT_EQ(r.width, 8.0f);
        EXPECT_EQ(r.height, 7.0f);
    });
}

TEST_F(VexUnits, AMalformedGeometryGivesAnAnimationWithoutShapes) {
    std::vector<uint8_t> geo = MixedGeometry().geometry;
    // Far past the end, yet still positive when read as a signed number, so a check for negative
    // offsets alone would not catch it.
    PutWord(geo, kVexGeoShapeTable, 0x7FFFFFF0u);
    RunOnDisc([&] {
        cVexAnimation animation("bad", nullptr, nullptr, geo.data(), uint32_t(geo.size()), nullptr,
                                0, false, false);
        // The geometry object exists even when decoding failed, with a count of zero, so looking
        // up a shape gives null without a separate check for missing geometry.
        ASSERT_NE(animation.mGeometry, nullptr);
        EXPECT_EQ(animation.mGeometry->mShapeCount, 0);
        EXPECT_EQ(animation.mGeometry->GetGEO(1), nullptr);
    });
}

}  // namespace
