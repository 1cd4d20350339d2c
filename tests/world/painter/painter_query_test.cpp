// Painter images and queries: the cell range of the tree, hull order, images
// that are refused, and how a query's set snaps, blends and falls back to its
// defaults as the viewpoint moves.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "world/painter/cWorldPainterMan.h"
#include "world/painter/painter_image_writer.h"

namespace {

// A tree over 0..100 on both axes whose root splits it into four quadrant
// leaves; quadrant q (child order) names region q, or none for kWPNone.
constexpr float kSide = 100.0f;
// Cells per unit: 32768 / 100 = 327.68, so one cell is about 0.003 units wide.
constexpr float kScale = 32768.0f / kSide;

// Node 0 is the root and nodes 1 to 4 are its leaves in child order: low x and low y, low x and
// high y, high x and low y, then high on both. Leaves {0, 0, 1, 1} therefore split the square at x
// = 50.
tWPImageLayer QuadrantLayer(std::vector<tWPImageRegion> regions, std::array<uint32_t, 4> leaves) {
    tWPImageLayer layer;
    layer.scale = kScale;
    layer.regions = std::move(regions);
    layer.nodes.push_back({true, {1, 2, 3, 4}, 0});
    for (uint32_t leaf : leaves) {
        layer.nodes.push_back({false, {}, leaf});
    }
    return layer;
}

// Starts from the default payload of type 5 and replaces only the density, so the other fog
// parameters keep their defaults. The blend value decides how a query moves towards this region.
tWPImageRegion FogRegion(float blendValue, float density) {
    std::vector<uint8_t> payload = WPDefaultPayload(5, blendValue);
    WPSetPayloadParam(payload, 5, "FogDensity", density);
    return {5, payload};
}

std::vector<uint8_t> FogImage(std::vector<tWPImageRegion> regions, std::array<uint32_t, 4> leaves,
                              uint32_t version = 28) {
    tWPImageSource source;
    source.version = version;
    source.slots.resize(19);
    // The layer goes in the slot with the same number as its regions' type, 5; the other slots
    // stay empty.
    source.slots[5] = QuadrantLayer(std::move(regions), leaves);
    return WritePainterImage(source);
}

// The header borrows the vector's bytes, so the image must outlive every use of the header.
tWPHeader Header(const std::vector<uint8_t>& image) {
    return tWPHeader{image.data(), static_cast<uint32_t>(image.size())};
}

// Makes its own manager the current one for each test. The query is created before that happens,
// which works because it looks up the current manager when it is asked for a position, not when it
// is made.
class PainterQuery : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentWorldPainterMan(&m_man); }
    // Cleared so that the global does not point at m_man once the fixture is destroyed.
    void TearDown() override { SetCurrentWorldPainterMan(nullptr); }

    void Load(unsigned hull, const std::vector<uint8_t>& image) {
        const tWPHeader header = Header(image);
        m_man.load(hull, &header);
    }
    float Density(float x, float y) {
        // Passing kWPFreshDistance as the weight leaves the choice between snapping and blending
        // to the region's blend value; a test that wants a fixed weight passes its own number
        // instead.
        return *m_query->queryPosition(x, y, kWPFreshDistance)->FogDensity();
    }

    cWorldPainterMan m_man;
    std::unique_ptr<cWorldPainterQuery> m_query{cWorldPainterMan::getQuery(kWPR_Fog)};
};

TEST_F(PainterQuery, CellsCoverOriginToOriginPlus32768OverScale) {
    const auto image = FogImage({FogRegion(0, 1), FogRegion(0, 2)}, {0, 1, 1, 1});
    Load(1, image);
    const cWorldPainterLayer* layer = m_man.hull(0).layer(5);
    ASSERT_NE(layer, nullptr);
    struct Case {
        float x, y;
        int32_t region;
    };
    // Half a cell below the origin still counts as cell 0, as truncation towards zero gives, while
    // one and a half cells below is outside. At the far side, x = 100 maps to cell 32768, which is
    // already one past the last.
    const float justBelow = -0.5f / kScale;  // less than one cell below the origin
    const Case cases[] = {
        {1.0f, 1.0f, 0},          {justBelow, 1.0f, 0},
        {1.0f, justBelow, 0},     {-1.5f / kScale, 1.0f, -1},
        {kSide, 1.0f, -1},        {1.0f, kSide, -1},
        {kSide - 0.01f, 1.0f, 1}, {NAN, 1.0f, -1},
        {1.0f, INFINITY, -1},     {60.0f, 60.0f, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(layer->getQuadTreeContents(c.x, c.y), c.region) << c.x << "," << c.y;
    }
}

TEST_F(PainterQuery, LowerHullIdWinsAndVersion27IsNoData) {
    const auto second = FogImage({FogRegion(0, 2)}, {0, 0, 0, 0});
    const auto first = FogImage({FogRegion(0, 1)}, {0, kWPNone, kWPNone, kWPNone});
    const auto old = FogImage({FogRegion(0, 9)}, {0, 0, 0, 0}, 27);
    // Loaded out of order on purpose: records are kept by ascending id, so hull(0) is id 1. Its
    // version 27 image still takes up a record, but queries pass over it.
    Load(7, second);
    Load(3, first);
    Load(1, old);
    EXPECT_EQ(m_man.hullCount(), 3u);
    EXPECT_FALSE(m_man.hull(0).hasImage());
    EXPECT_FLOAT_EQ(Density(10, 10), 1.0f);  // hull 3 (hull 1 has no data)
    EXPECT_FLOAT_EQ(Density(60, 10), 2.0f);  // hull 3 has none there: hull 7
    m_man.unload(3);
    EXPECT_FLOAT_EQ(Density(10, 10), 2.0f);
}

TEST_F(PainterQuery, FreshSetsSnapAndResetMakesThemFresh) {
    const auto image = FogImage({FogRegion(0.5f, 1), FogRegion(0.5f, 3)}, {0, 1, 1, 1});
    Load(1, image);
    // A fresh set takes the region's values outright, although the region has a blend value of
    // 0.5, and the match brings the travelled distance to zero.
    EXPECT_FLOAT_EQ(Density(10, 10), 1.0f);
    EXPECT_EQ(m_query->set()->m_travelled, 0.0f);
    m_query->reset();
    EXPECT_EQ(m_query->set()->m_travelled, kWPFreshDistance);
    EXPECT_FLOAT_EQ(Density(60, 60), 3.0f);
    EXPECT_EQ(m_query->set()->m_travelled, 0.0f);
}

TEST_F(PainterQuery, PositiveBlendValueBlendsUntilThatDistanceThenSnaps) {
    const auto image = FogImage({FogRegion(0, 0), FogRegion(0.5f, 1)}, {0, 0, 1, 1});
    Load(1, image);
    EXPECT_FLOAT_EQ(Density(49.9f, 10), 0.0f);
    // The weight is the square of the blend value, 0.5 * 0.5 = 0.25. The first step goes from 0 to
    // 0.25 and the second to 0.25 + 0.25 * 0.75 = 0.4375. Blended queries keep adding to the
    // distance, and at 0.6 it has passed 0.5, so the next one snaps to 1.
    EXPECT_FLOAT_EQ(Density(50.1f, 10), 0.25f);    // travelled 0.2
    EXPECT_FLOAT_EQ(Density(50.3f, 10), 0.4375f);  // travelled 0.4
    EXPECT_FLOAT_EQ(Density(50.5f, 10), 1.0f);     // travelled 0.6: snap
    EXPECT_EQ(m_query->set()->m_travelled, 0.0f);
    // Standing still on reached values keeps the distance at zero.
    EXPECT_FLOAT_EQ(Density(50.5f, 10), 1.0f);
    EXPECT_EQ(m_query->set()->m_travelled, 0.0f);
}

TEST_F(PainterQuery, BlendValueZeroSnapsOnEveryQuery) {
    const auto image = FogImage({FogRegion(0, 0), FogRegion(0, 1)}, {0, 0, 1, 1});
    Load(1, image);
    EXPECT_FLOAT_EQ(Density(49.9f, 10), 0.0f);
    // The same 0.2 step that blends with a value of 0.5 is already past a distance of 0.
    EXPECT_FLOAT_EQ(Density(50.1f, 10), 1.0f);
}

TEST_F(PainterQuery, NegativeBlendValueNeverSnapsAndLargeOnesOvershoot) {
    const auto image = FogImage({FogRegion(0, 0), FogRegion(-0.3f, 1)}, {0, 0, 1, 1});
    Load(1, image);
    Density(40, 10);
    float expected = 0.0f;
    for (float x = 51; x < 100; x += 8) {
        // Squaring drops the sign: -0.3 gives a weight of 0.09, so the density runs 0.09, 0.1719
        // and so on. After the loop's seven steps it is only near 0.48, although the distance
        // walked is far beyond 0.3.
        expected = expected * 0.91f + 0.09f;
        EXPECT_NEAR(Density(x, 10), expected, 1e-5f) << x;
    }
    EXPECT_LT(Density(99, 10), 0.9f);

    // A value above 1 squares to a weight above 1: 1.5 gives 2.25, so a blend from 0 towards 1
    // lands on 2.25. The 0.2 walked is still under 1.5, so no snap hides it.
    const auto over = FogImage({FogRegion(0, 0), FogRegion(1.5f, 1)}, {0, 0, 1, 1});
    cWorldPainterMan man;
    const tWPHeader header = Header(over);
    man.load(1, &header);
    SetCurrentWorldPainterMan(&man);
    m_query->reset();
    Density(49.9f, 10);
    EXPECT_FLOAT_EQ(Density(50.1f, 10), 2.25f);
    // Put back before the local manager goes out of scope, or the global would point at a
    // destroyed object.
    SetCurrentWorldPainterMan(&m_man);
}

TEST_F(PainterQuery, LeavingAllRegionsRestoresDefaultsAndReenteringSnaps) {
    const auto image = FogImage({FogRegion(5, 1)}, {kWPNone, 0, 0, 0});
    Load(1, image);
    EXPECT_FLOAT_EQ(Density(60, 60), 1.0f);
    // Quadrant 0 names no region and no other hull is loaded, so the set returns to its defaults,
    // density 0 among them, and is marked fresh. That mark is what makes the next match snap.
    EXPECT_FLOAT_EQ(Density(10, 10), 0.0f);
    EXPECT_EQ(*m_query->set()->FogNear(), 3000.0f);
    EXPECT_EQ(m_query->set()->m_travelled, kWPFreshDistance);
    EXPECT_FLOAT_EQ(Density(60, 60), 1.0f);
}

TEST_F(PainterQuery, AnotherTypesRegionKeepsTheSetAndEndsTheWalk) {
    const auto later = FogImage({FogRegion(0, 7)}, {0, 0, 0, 0});
    // The fog layer's second region has type 4. At (60, 60) the fog query meets it in hull 1 and
    // stops there: it neither takes its values nor goes on to hull 2, which would give 7.
    const auto first = FogImage({FogRegion(0, 1), {4, WPDefaultPayload(4, 0)}}, {0, 1, 1, 1});
    Load(2, later);
    Load(1, first);
    EXPECT_FLOAT_EQ(Density(10, 10), 1.0f);
    EXPECT_FLOAT_EQ(Density(60, 60), 1.0f);
    // Left as it was: only the distance walked since the last match grows.
    EXPECT_NEAR(m_query->set()->m_travelled, 50.0f * std::sqrt(2.0f), 1e-3f);
}

TEST_F(PainterQuery, AnExplicitWeightBlendsWithIt) {
    const auto image = FogImage({FogRegion(0, 0), FogRegion(0, 1)}, {0, 0, 1, 1});
    Load(1, image);
    Density(10, 10);
    // The given weight is squared as well, 0.5 * 0.5 = 0.25, and it overrides the region's blend
    // value of 0, which would have snapped to 1.
    EXPECT_FLOAT_EQ(*m_query->queryPosition(60, 10, 0.5f)->FogDensity(), 0.25f);
}

TEST(PainterMan, RecordsStaySortedAndAHullHeldTwiceLosesOneRecord) {
    cWorldPainterMan man;
    // The records end up as 2, 5, 5, 9. A lookup of 5 gives the first of the pair, index 1, and
    // removing 5 once leaves 2, 5, 9. Removing an id that is not held changes nothing.
    for (unsigned id : {5u, 2u, 9u, 5u}) {
        man.addHull(id);
    }
    ASSERT_EQ(man.hullCount(), 4u);
    EXPECT_EQ(man.hull(0).m_hullId, 2);
    EXPECT_EQ(man.hull(3).m_hullId, 9);
    EXPECT_EQ(man.getCacheIndex(5), 1);
    EXPECT_EQ(man.getCacheIndex(9), 3);
    EXPECT_EQ(man.getCacheIndex(4), -1);
    man.removeHull(5);
    EXPECT_EQ(man.hullCount(), 3u);
    EXPECT_EQ(man.getCacheIndex(5), 1);
    man.removeHull(4);
    EXPECT_EQ(man.hullCount(), 3u);
}

TEST(PainterMan, TheThirtyThirdRecordIsRefused) {
    cWorldPainterMan man;
    SetCurrentWorldPainterMan(&man);
    const auto image = FogImage({FogRegion(0, 4)}, {0, 0, 0, 0});
    const tWPHeader header = Header(image);
    // Ids 100 down to 68 make 33 loads. The last would sort to the front, but with 32 records held
    // it is refused and none is pushed out, so 69 to 100 remain.
    for (unsigned id = 100; id > 67; --id) {
        man.load(id, &header);
    }
    EXPECT_EQ(man.hullCount(), 32u);
    EXPECT_EQ(man.getCacheIndex(68), -1);
    EXPECT_EQ(man.hull(31).m_hullId, 100);
    std::unique_ptr<cWorldPainterQuery> query(cWorldPainterMan::getQuery(kWPR_Fog));
    EXPECT_FLOAT_EQ(*query->queryPosition(1, 1, kWPFreshDistance)->FogDensity(), 4.0f);
    // Needed here because this test has no fixture to do it, and a later test expects a query with
    // no current manager to give the defaults.
    SetCurrentWorldPainterMan(nullptr);
}

TEST(PainterMan, BrokenImagesAreIgnoredWhole) {
    const auto good = FogImage({FogRegion(0, 1)}, {0, 0, 0, 0});
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    };
    std::vector<Case> cases;
    {
        tWPImageSource loop;
        loop.slots.resize(6);
        tWPImageLayer layer = QuadrantLayer({FogRegion(0, 1)}, {0, 0, 0, 0});
        layer.nodes[1] = {true, {0, 0, 0, 0}, 0};  // child 0 leads back to the root
        loop.slots[5] = layer;
        cases.push_back({"looping tree", WritePainterImage(loop)});
    }
    cases.push_back({"region index past the table", FogImage({FogRegion(0, 1)}, {0, 1, 0, 0})});
    {
        tWPImageSource outside;
        outside.slots.resize(6);
        tWPImageLayer layer = QuadrantLayer({FogRegion(0, 1)}, {0, 0, 0, 0});
        // The quadrant leaves are valid here; only the region for positions outside the tree is
        // wrong, so that index has to be checked on its own.
        layer.outsideRegion = 3;
        outside.slots[5] = layer;
        cases.push_back({"outside leaf past the table", WritePainterImage(outside)});
    }
    {
        tWPImageSource child;
        child.slots.resize(6);
        tWPImageLayer layer = QuadrantLayer({FogRegion(0, 1)}, {0, 0, 0, 0});
        // The layer has nodes 0 to 4 only.
        layer.nodes[0].children[3] = 200;
        child.slots[5] = layer;
        cases.push_back({"child past the nodes", WritePainterImage(child)});
    }
    // Every cut of a good image: the header, a layer, a region table or a
    // payload runs past the end.
    for (size_t cut = 0; cut + 8 <= good.size(); cut += 4) {
        cases.push_back({"cut", std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    }
    for (const Case& c : cases) {
        cWorldPainterMan man;
        const tWPHeader header = Header(c.image);
        man.load(1, &header);
        // A refused image still leaves its hull's record in place, only without data.
        EXPECT_EQ(man.hullCount(), 1u) << c.what;
        EXPECT_FALSE(man.hull(0).hasImage()) << c.what << " " << c.image.size();
    }
}

TEST(PainterMan, AWalkStopsAfterSixteenLevels) {
    // A chain of internal nodes over one leaf: sixteen levels still reach
    // it, seventeen find no region.
    for (uint16_t internal : {uint16_t{16}, uint16_t{17}}) {
        tWPImageSource source;
        source.slots.resize(6);
        tWPImageLayer layer;
        layer.regions.push_back(FogRegion(0, 1));
        for (uint16_t i = 0; i < internal; ++i) {
            const auto next = static_cast<uint16_t>(i + 1);
            // All four children lead to the same next node, so the position does not matter and
            // only the depth of the chain is tested.
            layer.nodes.push_back({true, {next, next, next, next}, 0});
        }
        layer.nodes.push_back({false, {}, 0});
        source.slots[5] = layer;
        const auto image = WritePainterImage(source);
        cWorldPainterMan man;
        const tWPHeader header = Header(image);
        man.load(1, &header);
        // The longer chain is still accepted at load; it is the walk that gives up and answers -1.
        ASSERT_TRUE(man.hull(0).hasImage());
        EXPECT_EQ(man.hull(0).layer(5)->getQuadTreeContents(3, 3), internal == 16 ? 0 : -1);
    }
}

TEST(PainterMan, LoadingTheSameImageTwiceGivesTheSameAnswers) {
    const auto image = FogImage({FogRegion(0, 1), FogRegion(0, 2)}, {0, 1, kWPNone, 0});
    cWorldPainterMan a;
    cWorldPainterMan b;
    const tWPHeader header = Header(image);
    a.load(1, &header);
    b.load(1, &header);
    // The grid runs from -5 to 107.5 on both axes, so it also covers positions off the tree on
    // either side.
    for (float x = -5; x < 110; x += 7.5f) {
        for (float y = -5; y < 110; y += 7.5f) {
            EXPECT_EQ(a.hull(0).layer(5)->getQuadTreeContents(x, y),
                      b.hull(0).layer(5)->getQuadTreeContents(x, y));
        }
    }
    // These two points differ only by swapping x and y, so they pin the child order: (60, 10)
    // falls in child 2, which has no region, and (10, 60) in child 1.
    EXPECT_EQ(a.hull(0).layer(5)->getQuadTreeContents(60, 10), -1);
    EXPECT_EQ(a.hull(0).layer(5)->getQuadTreeContents(10, 60), 1);
}

TEST(PainterMan, QueriesFormANewestFirstList) {
    std::unique_ptr<cWorldPainterQuery> a(cWorldPainterMan::getQuery(kWPR_Fog));
    std::unique_ptr<cWorldPainterQuery> b(cWorldPainterMan::getQuery(kWPR_Sun));
    // Each new query goes to the head of a list shared by all queries, and destroying one unlinks
    // it, so the older query becomes the head again.
    EXPECT_EQ(cWorldPainterQuery::m_queryListStart, b.get());
    EXPECT_EQ(b->next(), a.get());
    b.reset();
    EXPECT_EQ(cWorldPainterQuery::m_queryListStart, a.get());
    // No world: every query falls back to the defaults.
    EXPECT_EQ(*a->queryPosition(1, 1, kWPFreshDistance)->FogNear(), 3000.0f);
}

}  // namespace
