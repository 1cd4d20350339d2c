// The render-state records over painter images: which query and parameter
// each value comes from, the weather variants, the snap after a reset, and
// that binding and unbinding leave no query behind.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/cRenderStateMan.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/painter/painter_image_writer.h"

#include "painted_regions.h"

namespace {

using effectstest::QuadrantLayer;

// The type number also serves as the index into tWPImageSource::slots, so one entry here says both
// which layer is painted and which parameter inside that layer's payload is set.
struct tParam {
    uint32_t type;
    const char* name;
    double value;
};

// One region per painted type covering the whole tree, holding the given
// parameters over the type's defaults.
std::vector<uint8_t> PaintedImage(const std::vector<tParam>& params, float blendValue = 0.0f) {
    tWPImageSource source = effectstest::EmptySource();
    for (const tParam& param : params) {
        // Parameters that share a type share one layer. The first mention builds it from the
        // type's defaults and later mentions only change the same payload, so FogNear followed by
        // FogFar ends up as one fog region holding both values.
        std::optional<tWPImageLayer>& layer = source.slots[param.type];
        if (!layer) {
            layer = QuadrantLayer({{param.type, WPDefaultPayload(param.type, blendValue)}},
                                  {0, 0, 0, 0});
        }
        // A name the type does not know is reported here by name, but the image is still written,
        // so the value checks that follow may fail too.
        EXPECT_TRUE(
            WPSetPayloadParam(*layer->regions[0].payload, param.type, param.name, param.value))
            << param.name;
    }
    return WritePainterImage(source);
}

// Walks the global list that links the queries together. The tests compare counts instead of
// expecting zero, because queries made elsewhere would be in the same list.
size_t LiveQueries() {
    size_t count = 0;
    for (const cWorldPainterQuery* query = cWorldPainterQuery::m_queryListStart; query != nullptr;
         query = query->next()) {
        ++count;
    }
    return count;
}

// The number of queries that init() adds: one per slot for each record.
constexpr size_t kBoundQueries = kRenderStateRecords * tRenderState::kSlotCount;

class RenderStates : public ::testing::Test {
protected:
    void SetUp() override {
        SetCurrentWorldPainterMan(&m_man);
        // Counted after the manager is installed and before a test calls init(), so a difference
        // from this number comes from the test itself.
        m_baseline = LiveQueries();
    }
    void TearDown() override {
        // The records and the weather type are static and outlive the fixture. They are cleared
        // here so that the next test starts unbound and at weather 0, and the purge runs while the
        // painter manager is still the current one.
        cRenderStateMan::purge();
        cRenderStateMan::m_weatherType = 0;
        SetCurrentWorldPainterMan(nullptr);
    }
    void Load(const std::vector<uint8_t>& image) {
        // The header passed to load() holds a raw pointer into the image, so the bytes are copied
        // into a member that lives as long as the fixture, not just as long as the argument.
        m_image = image;
        const tWPHeader header{m_image.data(), static_cast<uint32_t>(m_image.size())};
        m_man.load(1, &header);
    }

    cWorldPainterMan m_man;
    std::vector<uint8_t> m_image;
    size_t m_baseline = 0;
};

// All parameters are painted into one image. Within a type the expected results differ from each
// other, so a getter that read a neighbouring parameter would return a wrong number instead of
// passing by chance.
TEST_F(RenderStates, EachValueReadsItsOwnRegionTypeAndParameter) {
    using Getter = float (*)(eRenderStateQueryId);
    struct Case {
        const char* label;
        Getter getter;
        tParam painted;
        float expected;
    };
    const Case cases[] = {
        {"DrawDistance", cRenderStateMan::DrawDistance, {4, "DrawDistance", 1234.0}, 1234.0f},
        {"LightningChance", cRenderStateMan::LightningChance, {12, "LightningChance", 0.75}, 0.75f},
        {"FogDensity", cRenderStateMan::FogDensity, {5, "FogDensity", 2.5}, 2.5f},
        {"FogNear", cRenderStateMan::FogNear, {5, "FogNear", 150.0}, 150.0f},
        {"FogFar", cRenderStateMan::FogFar, {5, "FogFar", 900.0}, 900.0f},
        {"FogColourR", cRenderStateMan::FogColourR, {5, "FogColourR", 0.25}, 0.25f},
        {"FogColourG", cRenderStateMan::FogColourG, {5, "FogColourG", 0.5}, 0.5f},
        {"FogColourB", cRenderStateMan::FogColourB, {5, "FogColourB", 0.625}, 0.625f},
        {"TintScaleR", cRenderStateMan::ScreenTintScaleR, {7, "ScreenTintScaleR", 0.5}, 0.5f},
        {"TintScaleG", cRenderStateMan::ScreenTintScaleG, {7, "ScreenTintScaleG", 0.75}, 0.75f},
        {"TintScaleB", cRenderStateMan::ScreenTintScaleB, {7, "ScreenTintScaleB", 1.5}, 1.5f},
        // Tint offsets are scaled by the variant-0 factor 0.2.
        {"TintOffsetR", cRenderStateMan::ScreenTintOffsetR, {7, "ScreenTintOffsetR", 0.5}, 0.1f},
        {"TintOffsetG", cRenderStateMan::ScreenTintOffsetG, {7, "ScreenTintOffsetG", 1.0}, 0.2f},
        {"TintOffsetB", cRenderStateMan::ScreenTintOffsetB, {7, "ScreenTintOffsetB", 2.0}, 0.4f},
        {"SnowSparkle", cRenderStateMan::SnowSparkleDensity, {10, "SnowSparkleDensity", 0.3}, 0.3f},
        {"SnowBlow", cRenderStateMan::SnowBlowDensity, {14, "SnowBlowDensity", 0.6}, 0.6f},
        {"Belin", cRenderStateMan::BelinShaderIntensity, {17, "BelinShaderIntensity", 0.9}, 0.9f},
        {"ReflectR", cRenderStateMan::ReflectionTintR, {18, "ReflectionTintR", 0.125}, 0.125f},
        {"ReflectG", cRenderStateMan::ReflectionTintG, {18, "ReflectionTintG", 0.25}, 0.25f},
        {"ReflectB", cRenderStateMan::ReflectionTintB, {18, "ReflectionTintB", 0.375}, 0.375f},
        {"IrradianceR", cRenderStateMan::IrradianceR, {18, "IrradianceR", 0.4}, 0.4f},
        {"IrradianceG", cRenderStateMan::IrradianceG, {18, "IrradianceG", 0.45}, 0.45f},
        {"IrradianceB", cRenderStateMan::IrradianceB, {18, "IrradianceB", 0.55}, 0.55f},
        {"CelShading",
         cRenderStateMan::CelShadingContribution,
         {18, "CelShadingContribution", 0.35},
         0.35f},
    };
    std::vector<tParam> params;
    for (const Case& c : cases) {
        params.push_back(c.painted);
    }
    // The exponent is compared as an integer, so it is painted here and checked on its own after
    // the loop instead of having a row in the float table.
    params.push_back({5, "FogExponent", 2});
    Load(PaintedImage(params));
    cRenderStateMan::init();
    const eRenderStateQueryId dancer = static_cast<eRenderStateQueryId>(3);
    // The region covers the whole tree, so the position does not matter; 10, 10 is just a point
    // inside it.
    cRenderStateMan::update(dancer, 10.0f, 10.0f, kWPFreshDistance);
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(c.getter(dancer), c.expected) << c.label;
        // A record that was never refreshed still holds the defaults.
        if (c.getter != cRenderStateMan::ScreenTintOffsetG) {
            // Only the record with id 3 was updated. A getter that ignored its id and read a
            // shared record would return the painted value here and fail.
            EXPECT_NE(c.getter(kRenderStateView1), c.expected) << c.label;
        }
    }
    EXPECT_EQ(cRenderStateMan::FogExponent(dancer), 2);
}

// The name without a suffix belongs to variant 0, and the suffixes 1 to 3 belong to the weather
// types of the same number. Each variant is painted with a different value so that the source can
// be told apart.
TEST_F(RenderStates, TheWeatherVariantPicksTheSuffixedValuesAndOthersActAsZero) {
    Load(PaintedImage({{5, "FogDensity", 1.0},
                       {5, "FogDensity1", 2.0},
                       {5, "FogDensity2", 3.0},
                       {5, "FogDensity3", 4.0},
                       {5, "FogExponent", 0},
                       {5, "FogExponent1", 1},
                       {5, "FogExponent2", 2},
                       {5, "FogExponent3", 3},
                       {5, "FogColourG", 0.125},
                       {5, "FogColourG1", 0.25},
                       {5, "FogColourG2", 0.5},
                       {5, "FogColourG3", 0.875},
                       {7, "ScreenTintOffsetG", 1.0}}));
    cRenderStateMan::init();
    cRenderStateMan::update(kRenderStateView0, 60.0f, 60.0f, kWPFreshDistance);
    struct Case {
        int32_t weather;
        float density;
        int32_t exponent;
        float tintOffsetG;
        float fogGreen;
    };
    // Only the unsuffixed tint offset is painted, with 1.0, which gives 1.0 * 0.2 = 0.2 at weather
    // 0. The tint still changes with the weather in the other rows. Types 7 and -1 lie outside 0
    // to 3 and must give the row of weather 0.
    const Case cases[] = {
        {0, 1.0f, 0, 0.2f, 0.125f},  {1, 2.0f, 1, 0.12f, 0.25f}, {2, 3.0f, 2, 0.22f, 0.5f},
        {3, 4.0f, 3, 0.32f, 0.875f}, {7, 1.0f, 0, 0.2f, 0.125f}, {-1, 1.0f, 0, 0.2f, 0.125f},
    };
    for (const Case& c : cases) {
        // The record is updated once, before the loop, and only the weather type changes here. The
        // getters must therefore pick the variant when they are called, not when the record is
        // refreshed.
        cRenderStateMan::m_weatherType = c.weather;
        EXPECT_FLOAT_EQ(cRenderStateMan::FogDensity(kRenderStateView0), c.density) << c.weather;
        EXPECT_EQ(cRenderStateMan::FogExponent(kRenderStateView0), c.exponent) << c.weather;
        EXPECT_FLOAT_EQ(cRenderStateMan::ScreenTintOffsetG(kRenderStateView0), c.tintOffsetG)
            << c.weather;
        EXPECT_FLOAT_EQ(cRenderStateMan::FogColourG(kRenderStateView0), c.fogGreen) << c.weather;
    }
}

TEST_F(RenderStates, AResetMakesTheNextRefreshTakeTheNewRegionAtOnce) {
    // Two neighbouring fog regions that blend over half a unit of travel.
    tWPImageSource source = effectstest::EmptySource();
    std::vector<uint8_t> first = WPDefaultPayload(5, 0.5f);
    std::vector<uint8_t> second = WPDefaultPayload(5, 0.5f);
    WPSetPayloadParam(first, 5, "FogDensity", 1.0);
    WPSetPayloadParam(second, 5, "FogDensity", 3.0);
    // The two regions meet at x = 50: the first is read at x = 49.9 and the second at x = 50.1.
    source.slots[5] = QuadrantLayer({{5, first}, {5, second}}, {0, 0, 1, 1});
    Load(WritePainterImage(source));
    cRenderStateMan::init();

    struct Case {
        bool reset;
        float density;
    };
    // The density in the row without a reset is not compared; that pass checks a range instead.
    for (const Case& c : {Case{false, 0.0f}, Case{true, 3.0f}}) {
        // Starts both passes from a snapped record. Without it the second pass would begin at the
        // blended density left by the first, and the check for exactly 1.0 would fail.
        cRenderStateMan::reset(kRenderStateView0);
        cRenderStateMan::update(kRenderStateView0, 49.9f, 10.0f, kWPFreshDistance);
        ASSERT_FLOAT_EQ(cRenderStateMan::FogDensity(kRenderStateView0), 1.0f);
        if (c.reset) {
            cRenderStateMan::reset(kRenderStateView0);
        }
        // The step across the border is 0.2 units, less than the blend length of 0.5, so an
        // ordinary refresh has to stop somewhere between 1.0 and 3.0.
        cRenderStateMan::update(kRenderStateView0, 50.1f, 10.0f, kWPFreshDistance);
        const float density = cRenderStateMan::FogDensity(kRenderStateView0);
        if (c.reset) {
            EXPECT_FLOAT_EQ(density, c.density);
        } else {
            // Without the reset the record blends from the old value.
            EXPECT_GT(density, 1.0f);
            EXPECT_LT(density, 3.0f);
        }
    }
}

TEST_F(RenderStates, BindingTwiceAndPurgingTwiceLeaveNoQueryBehind) {
    cRenderStateMan::init();
    EXPECT_TRUE(cRenderStateMan::m_initialized);
    EXPECT_EQ(LiveQueries(), m_baseline + kBoundQueries);
    // A second init() must replace the bound queries, so the count stays the same instead of
    // doubling.
    cRenderStateMan::init();
    EXPECT_EQ(LiveQueries(), m_baseline + kBoundQueries) << "the first queries were not destroyed";
    cRenderStateMan::purge();
    EXPECT_FALSE(cRenderStateMan::m_initialized);
    EXPECT_EQ(LiveQueries(), m_baseline);
    for (const tRenderState& state : cRenderStateMan::m_state) {
        for (const cWorldPainterQuery* query : state.m_queries) {
            EXPECT_EQ(query, nullptr);
        }
    }
    // The query pointers are already null at this point, so a repeated purge has to leave the list
    // as it is.
    cRenderStateMan::purge();
    EXPECT_EQ(LiveQueries(), m_baseline);
}

TEST_F(RenderStates, EachRecordHoldsItsSlotsQueriesInOrder) {
    cRenderStateMan::init();
    // Record 5 stands for any record. A non-null cel shading pointer shows that the query in the
    // character slot really delivers the character type's data.
    const tWPInGameData* set =
        cRenderStateMan::m_state[5].m_queries[tRenderState::kSlotCharacter]->set();
    ASSERT_NE(set, nullptr);
    EXPECT_NE(set->CelShadingContribution(), nullptr);
    // The types have gaps, so a slot index is not a fixed offset from its type: slot 6 is type 10,
    // slot 7 is type 12 and slot 8 is type 14.
    const uint32_t expected[tRenderState::kSlotCount] = {4,  5,  6,  7,  8,  9, 10,
                                                         12, 14, 15, 16, 17, 18};
    for (int32_t slot = 0; slot < tRenderState::kSlotCount; ++slot) {
        EXPECT_EQ(tRenderState::kSlotTypes[slot], WPRegionCode(expected[slot])) << slot;
    }
    EXPECT_EQ(cRenderStateMan::m_state[0].m_snowSparkleAttenuation, 0.0f);
}

TEST_F(RenderStates, UnboundRecordsAnswerThePaintersDefaults) {
    // IrradianceR is painted as 0.25, yet 1.0 is expected below. Without init() neither update()
    // nor reset() may create a query, so the painted image is not reached.
    Load(PaintedImage({{18, "IrradianceR", 0.25}}));
    cRenderStateMan::update(static_cast<eRenderStateQueryId>(0), 10.0f, 10.0f, kWPFreshDistance);
    cRenderStateMan::reset(kRenderStateView0);
    EXPECT_EQ(LiveQueries(), m_baseline);
    EXPECT_FLOAT_EQ(cRenderStateMan::IrradianceR(static_cast<eRenderStateQueryId>(0)), 1.0f);
    EXPECT_FLOAT_EQ(cRenderStateMan::CelShadingContribution(kRenderStateView0), 1.0f);
    EXPECT_FLOAT_EQ(cRenderStateMan::DrawDistance(kRenderStateView0), 30000.0f);
    EXPECT_FLOAT_EQ(cRenderStateMan::FogNear(kRenderStateView1), 3000.0f);
    // An id outside the fourteen records reads the defaults too.
    EXPECT_FLOAT_EQ(cRenderStateMan::IrradianceG(static_cast<eRenderStateQueryId>(40)), 1.0f);
}

}  // namespace
