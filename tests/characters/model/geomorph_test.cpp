// The body-shape morph: a private copy without the geo-morph block, moved
// along the "small" or "big" target by the shape's magnitude.

#include <gtest/gtest.h>

#include "characters/model/AnimModel.h"
#include "core/files/ByteOrder.h"
#include "mdf_writer.h"
#include "model_fixture.h"

namespace {

using JX::Endian::big_get;
using model_test::Chain;
using model_test::Load;
using model_test::SimplePart;

// One vertex decoded to host order, so that the loaded part and its morphed copy can be compared
// field by field. Normals count 16384 as 1, and u and v spread 0 to 1 over the full 16 bits.
struct VertexState {
    int16_t position[3];
    int16_t normal[3];
    uint16_t u, v;
};

// Vertices are 16 bytes apart: position at 0, normal at 6, u at 12, v at 14. The index is not
// checked, so it must lie below the part's vertex count.
VertexState Read(const tMdfModelHeader& header, int index) {
    const uint8_t* at = header.Vertices() + 16 * index;
    VertexState s{};
    for (int c = 0; c < 3; ++c) {
        // The cast to int16_t brings the sign back: -300 is stored as 0xFED4 and would otherwise
        // read as 65236.
        s.position[c] = static_cast<int16_t>(big_get(at + 2 * c, 2));
        s.normal[c] = static_cast<int16_t>(big_get(at + 6 + 2 * c, 2));
    }
    s.u = static_cast<uint16_t>(big_get(at + 12, 2));
    s.v = static_cast<uint16_t>(big_get(at + 14, 2));
    return s;
}

// Each vertex has its own role: 0 is moved twice by "body_small", 1 once by "body_big", and 2 by
// neither, so it shows that unnamed vertices stay put.
mdfgen::Part MorphablePart() {
    mdfgen::Part part = SimplePart(0, Chain({"spine"}));
    part.vertices = {mdfgen::Vertex{{100, 200, -300}, {0, 16384, 0}, 32768, 32768},
                     mdfgen::Vertex{{7, 7, 7}, {16384, 0, 0}, 65000, 100},
                     mdfgen::Vertex{{0, 0, 0}, {0, 0, 16384}, 0, 0}};
    mdfgen::GeoMorphDelta grow;
    // Odd values make halving leave a fraction, which exposes the rounding: 11 gives 5.5 and then
    // 5, -21 gives -10.5 and then -10.
    grow.position = {11, -21, 31};
    grow.du = 1000;
    grow.dv = 1000;
    grow.normal = {8192, 0, 0};
    grow.vertex = 0;
    // A second delta for the same vertex shows that each is scaled and truncated by itself. In x
    // that gives 5 + 1 = 6, where summing first would give 14 / 2 = 7.
    mdfgen::GeoMorphDelta again = grow;
    again.position = {3, 3, 3};
    again.du = 0;
    again.dv = 0;
    again.normal = {0, 0, 0};
    mdfgen::GeoMorphDelta push;
    push.du = 16384;  // half the range: past 1 for u near the top
    push.dv = 16384;  // and below 0 for v near the bottom
    push.vertex = 1;
    // "body_small" has to stay last, because a test below drops it with pop_back.
    part.geoMorphTargets = {mdfgen::GeoMorphTarget{"body_big", {push}},
                            mdfgen::GeoMorphTarget{"body_small", {grow, again}}};
    return part;
}

TEST(GeoMorph, ShapeZeroCopiesWithoutTheBlockAndOnlyRequantises) {
    auto source = Load(MorphablePart());
    cAnimModel model;
    model.init(1);
    ASSERT_TRUE(model.addModelPart(0, &source->header, 0.0f, 0));
    const cAnimModel::tModelPartData& level = *model.part(0).levels[0];
    ASSERT_EQ(level.ownsCopy, 1);
    // The level's source points at the private copy here, not at the header that was passed in.
    const tMdfModelHeader& copy = *level.source;
    EXPECT_NE(&copy, &source->header);
    EXPECT_EQ(copy.geoMorphCount, 0);
    // The body shrinks by exactly the geo-morph block, and the count of 0 above keeps readers from
    // looking for it.
    EXPECT_EQ(copy.bodySize, source->header.bodySize - source->header.geoMorphBlockSize);
    EXPECT_EQ(level.header.geoMorphCount, 0);
    EXPECT_EQ(level.data, copy.body);
    for (int v = 0; v < 3; ++v) {
        const VertexState before = Read(source->header, v);
        const VertexState after = Read(copy, v);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(after.position[c], before.position[c]) << v;
            // Normals and texture coordinates pass through floating point and back, so they may
            // land one unit off; positions must match exactly.
            EXPECT_NEAR(after.normal[c], before.normal[c], 1) << v;
        }
        EXPECT_NEAR(after.u, before.u, 1) << v;
        EXPECT_NEAR(after.v, before.v, 1) << v;
    }
    // Vertex 1 was named by the "big" target with weight 0: re-quantised only.
    EXPECT_LE(Read(copy, 1).u, 65000);
}

TEST(GeoMorph, NegativeShapeMovesAlongSmallByHalfTruncatedAndAppliesEveryDelta) {
    auto source = Load(MorphablePart());
    cAnimModel model;
    model.init(1);
    // The sign of the shape picks the target and its magnitude is the weight: -0.5 means half of
    // "body_small".
    ASSERT_TRUE(model.addModelPart(0, &source->header, -0.5f, 0));
    const tMdfModelHeader& copy = *model.part(0).levels[0]->source;
    const VertexState moved = Read(copy, 0);
    // Half of (11, -21, 31) truncated toward zero, then half of (3, 3, 3).
    EXPECT_EQ(moved.position[0], 100 + 5 + 1);
    EXPECT_EQ(moved.position[1], 200 - 10 + 1);
    EXPECT_EQ(moved.position[2], -300 + 15 + 1);
    // u gains 1000/32768 × 0.5 of the range, v loses as much.
    EXPECT_NEAR(moved.u, 32768 + 999, 2);
    // The change is 1000 / 32768 × 0.5 = 0.01526, which over 65535 steps is about 1000. It is
    // added to u but subtracted from v.
    EXPECT_NEAR(moved.v, 32768 - 999, 2);
    // The normal (0, 1, 0) plus (0.125, 0, 0), normalised.
    EXPECT_NEAR(moved.normal[0] / 16384.0, 0.124, 0.002);
    // The delta's 8192 counts in units of 1/32768, so it is 0.25 and half of it 0.125. The sum has
    // length 1.0078, which scales it to (0.124, 0.992, 0).
    EXPECT_NEAR(moved.normal[1] / 16384.0, 0.992, 0.002);
    // Untouched vertices and the loaded part stay as they were.
    EXPECT_EQ(Read(copy, 2).position[0], 0);
    EXPECT_EQ(Read(source->header, 0).position[0], 100);

    cAnimModel bigger;
    bigger.init(1);
    ASSERT_TRUE(bigger.addModelPart(0, &source->header, 1.0f, 0));
    // u starts at 65000 / 65535 = 0.99 and would reach 1.49; v starts near 0.0015 and would fall
    // to about -0.5. Without the clamp neither would fit the 16-bit field.
    const VertexState pushed = Read(*bigger.part(0).levels[0]->source, 1);
    EXPECT_EQ(pushed.u, 65535);  // clamped at 1
    EXPECT_EQ(pushed.v, 0);      // clamped at 0
}

TEST(GeoMorph, PartsWithoutTargetsKeepTheirDataAndAMissingNameStillCopies) {
    auto plain = Load(SimplePart(0, Chain({"a"})));
    cAnimModel model;
    model.init(1);
    // With no targets the shape has nothing to act on, so the level refers straight to the loaded
    // header and owns no copy.
    ASSERT_TRUE(model.addModelPart(0, &plain->header, -1.0f, 0));
    EXPECT_EQ(model.part(0).levels[0]->ownsCopy, 0);
    EXPECT_EQ(model.part(0).levels[0]->source, &plain->header);

    mdfgen::Part onlyBig = MorphablePart();
    // This removes "body_small", the target a negative shape asks for.
    onlyBig.geoMorphTargets.pop_back();
    auto bigOnly = Load(onlyBig);
    cAnimModel slim;
    slim.init(1);
    ASSERT_TRUE(slim.addModelPart(0, &bigOnly->header, -1.0f, 0));
    ASSERT_EQ(slim.part(0).levels[0]->ownsCopy, 1);
    // The missing target leaves the vertex data alone, yet the copy is still made because the part
    // has a geo-morph block.
    const VertexState kept = Read(*slim.part(0).levels[0]->source, 0);
    EXPECT_EQ(kept.position[0], 100);
    EXPECT_EQ(kept.u, 32768);
    // The copy compiles like a loaded part.
    EXPECT_TRUE(slim.compile({}, nullptr, false));
}

}  // namespace
