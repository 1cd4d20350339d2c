// The region parameter sets: getters answering only for their own type, the
// blend rule per parameter kind, comparison, defaults, and the payload places
// of the weather variants and the sun's lens elements.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/files/ByteOrder.h"
#include "world/painter/painter_image_writer.h"
#include "world/painter/tWPInGameData.h"

namespace {

using JX::Endian::big_put;

// Stores the value's bit pattern big-endian, the byte order of the payloads. There is no bounds
// check, so the four bytes from `at` must already lie inside the vector.
void PutFloat(std::vector<uint8_t>& payload, uint32_t at, float value) {
    big_put(&payload[at], std::bit_cast<uint32_t>(value), 4);
}

// The result borrows the vector's bytes, so the vector must outlive it and must not be resized.
// In-place edits made later show through the same view, which the NaN and name tests rely on.
tWPData View(const std::vector<uint8_t>& payload) {
    return tWPData{payload.data(), static_cast<uint32_t>(payload.size())};
}

TEST(WPSets, CodesCarryTheSlotAndNumberAndPayloadSizesFollowTheTable) {
    // The same number stands in the top and the bottom byte: type 5 gives 0x05000005 and type 18
    // gives 0x12000012.
    EXPECT_EQ(kWPR_Fog, 0x05000005u);
    EXPECT_EQ(kWPR_Character, 0x12000012u);
    // Indexed by type. A size does not follow from the parameter count alone: type 9 takes 1364
    // bytes, which is 341 words, yet has 340 parameters.
    const uint32_t sizes[] = {12, 8,   8,   8,   8,  116, 116, 100, 8, 1364,
                              24, 196, 204, 116, 68, 36,  20,  12,  32};
    uint32_t total = 0;
    for (uint32_t type = 0; type < kWPRegionTypeCount; ++type) {
        EXPECT_EQ(WPPayloadBytes(type), sizes[type]) << type;
        total += WPParams(type).count;
    }
    EXPECT_EQ(total, 565u);
    // Types run from 0 to 18, so 19 is the first one outside the table. It gets size 0 and a null
    // set instead of an assertion, and a caller has to test for both.
    EXPECT_EQ(WPPayloadBytes(19), 0u);
    EXPECT_EQ(NewWPInGameData(19), nullptr);
}

TEST(WPSets, GettersAnswerOnlyForTheirOwnType) {
    tWPInGameData_Fog fog;
    const tWPInGameData& base = fog;
    // A getter of another type answers null through the base class, so code holding only a base
    // reference must test the pointer before reading it.
    EXPECT_EQ(base.DrawDistance(), nullptr);
    EXPECT_EQ(base.Lens8_Type3(), nullptr);
    ASSERT_NE(base.FogDensity2(), nullptr);
    ASSERT_NE(base.FogExponent3(), nullptr);
    EXPECT_EQ(*base.FogNear(), 3000.0f);
    EXPECT_EQ(*base.FogExponent3(), 1);

    std::unique_ptr<tWPInGameData> camera(NewWPInGameData(4));
    ASSERT_NE(camera->DrawDistance(), nullptr);
    EXPECT_EQ(*camera->DrawDistance(), 30000.0f);
    EXPECT_EQ(camera->FogDensity(), nullptr);
}

TEST(WPSets, FloatsBlendBySquaredWeightAndOnlyExactlyOneCopies) {
    struct Case {
        float weight;
        float expected;  // FogNear from its default 3000 towards 7000
    };
    // The step is the distance times the weight squared: at 0.5 it is 3000 + 4000 x 0.25 = 4000.
    // Squaring drops the sign, so -0.5 gives the same result, and nothing is clamped: 2.0
    // overshoots to 3000 + 4000 x 4 = 19000.
    const Case cases[] = {{1.0f, 7000.0f},  {-1.0f, 7000.0f}, {0.5f, 4000.0f},
                          {-0.5f, 4000.0f}, {0.0f, 3000.0f},  {2.0f, 19000.0f}};
    for (const Case& c : cases) {
        // Blending changes the set in place, so each case needs a new one to start from 3000
        // again.
        tWPInGameData_Fog fog;
        std::vector<uint8_t> payload = WPDefaultPayload(5, 0.0f);
        // Stops the case if the name was not written, since the payload would then still hold the
        // default and the blend would seem to do nothing.
        ASSERT_TRUE(WPSetPayloadParam(payload, 5, "FogNear", 7000.0));
        const tWPData data = View(payload);
        fog.blend(&data, c.weight);
        EXPECT_FLOAT_EQ(*fog.FogNear(), c.expected) << c.weight;
    }
}

TEST(WPSets, IntegersAndNamesAreCopiedWhateverTheWeight) {
    tWPInGameData_Fog fog;
    std::vector<uint8_t> fogPayload = WPDefaultPayload(5, 0.0f);
    WPSetPayloadParam(fogPayload, 5, "FogExponent2", 4);
    WPSetPayloadParam(fogPayload, 5, "FogNear2", 7000.0);
    const tWPData fogData = View(fogPayload);
    // One call with one weight treats the two parameters differently: the integer jumps straight
    // to 4 while the float goes a quarter of the way, 3000 + 4000 x 0.25.
    fog.blend(&fogData, 0.5f);
    EXPECT_EQ(*fog.FogExponent2(), 4);
    EXPECT_FLOAT_EQ(*fog.FogNear2(), 4000.0f);

    tWPInGameData_Bloom bloom;
    std::vector<uint8_t> bloomPayload = WPDefaultPayload(17, 0.0f);
    WPSetPayloadParam(bloomPayload, 17, "BloomThreshold", -10);
    WPSetPayloadParam(bloomPayload, 17, "BelinShaderIntensity", 1.0);
    const tWPData bloomData = View(bloomPayload);
    bloom.blend(&bloomData, 0.5f);
    EXPECT_EQ(*bloom.BloomThreshold(), -10);
    EXPECT_FLOAT_EQ(*bloom.BelinShaderIntensity(), 0.625f);  // 0.5 + 0.25 x 0.5

    // A name takes words 0 and 1 at weight 0 and always clears words 2 and 3;
    // a payload with words 2 or 3 set never compares equal.
    tWPInGameData_Lighting lighting;
    std::vector<uint8_t> lightPayload = WPDefaultPayload(11, 0.0f);
    // The name fills the four words at bytes 20 to 35, so byte 28 is its word 2.
    big_put(&lightPayload[20], 0x11223344u, 4);
    big_put(&lightPayload[24], 0x55667788u, 4);
    big_put(&lightPayload[28], 7, 4);
    const tWPData lightData = View(lightPayload);
    lighting.blend(&lightData, 0.0f);
    const tWPNameField expected{{0x11223344u, 0x55667788u, 0, 0}};
    EXPECT_EQ(*lighting.ShadowIrradianceName(), expected);
    EXPECT_FALSE(lighting.isEqual(&lightData));
    // lightData still points at these bytes, so clearing word 2 needs no new view. Everything else
    // in the payload was left at its default, which leaves the name to decide the comparison.
    big_put(&lightPayload[28], 0, 4);
    EXPECT_TRUE(lighting.isEqual(&lightData));
}

TEST(WPSets, NaNNeverComparesEqualAndIsCopiedAtWeightOne) {
    tWPInGameData_Camera camera;
    std::vector<uint8_t> payload = WPDefaultPayload(4, 0.0f);
    const tWPData data = View(payload);
    EXPECT_TRUE(camera.isEqual(&data));
    // Overwrites DrawDistance, which sits at byte 4, underneath the existing view.
    PutFloat(payload, 4, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(camera.isEqual(&data));
    camera.blend(&data, 1.0f);
    EXPECT_TRUE(std::isnan(*camera.DrawDistance()));
    // Set and payload now hold the same NaN and still differ, because NaN is unequal to itself.
    // Blending such a payload again never makes the two equal.
    EXPECT_FALSE(camera.isEqual(&data));
}

TEST(WPSets, DefaultsMarkTheSetFresh) {
    tWPInGameData_Surface surface;
    EXPECT_EQ(surface.m_travelled, kWPFreshDistance);
    EXPECT_EQ(*surface.SnowSparkleDensity2(), 1.0f);
    EXPECT_EQ(*surface.MaxPeeps(), 48);
    std::vector<uint8_t> payload = WPDefaultPayload(10, 0.0f);
    WPSetPayloadParam(payload, 10, "SnowSparkleDensity2", 3.0);
    const tWPData data = View(payload);
    surface.blend(&data, 1.0f);
    // Moves the distance off its fresh value by hand, so the check after setDefaults shows that
    // the call resets it along with the parameters.
    surface.m_travelled = 4.0f;
    EXPECT_EQ(*surface.SnowSparkleDensity2(), 3.0f);
    surface.setDefaults();
    EXPECT_EQ(*surface.SnowSparkleDensity2(), 1.0f);
    EXPECT_EQ(surface.m_travelled, kWPFreshDistance);
}

TEST(WPSets, GettersReadTheirPayloadPlaces) {
    struct Case {
        uint32_t type;
        uint32_t offset;
        // Lambdas without captures convert to this plain function pointer, which lets one table
        // hold getters of several types.
        const float* (*getter)(const tWPInGameData&);
    };
    // Offsets count bytes from the start of the payload. The four rows of type 12 pin the colour's
    // order as A, R, G, B in consecutive floats, so a swapped pair of getters would be caught.
    const Case cases[] = {
        {9, 960, [](const tWPInGameData& s) { return s.Lens3_Position2(); }},
        {12, 136, [](const tWPInGameData& s) { return s.SnowFlakeColourA1(); }},
        {12, 140, [](const tWPInGameData& s) { return s.SnowFlakeColourR1(); }},
        {12, 144, [](const tWPInGameData& s) { return s.SnowFlakeColourG1(); }},
        {12, 148, [](const tWPInGameData& s) { return s.SnowFlakeColourB1(); }},
        {7, 52, [](const tWPInGameData& s) { return s.ScreenTintScaleR2(); }},
        {18, 28, [](const tWPInGameData& s) { return s.CelShadingContribution(); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<tWPInGameData> set(NewWPInGameData(c.type));
        std::vector<uint8_t> payload = WPDefaultPayload(c.type, 0.0f);
        // Written by offset and not by name, so the check does not lean on the name table. 123.5
        // is exact in a float, which allows the plain equality below.
        PutFloat(payload, c.offset, 123.5f);
        const tWPData data = View(payload);
        set->blend(&data, 1.0f);
        ASSERT_NE(c.getter(*set), nullptr);
        EXPECT_EQ(*c.getter(*set), 123.5f) << c.type << " @" << c.offset;
    }
}

TEST(WPSets, SunIntegersJumpWhileItsFloatsMoveByTheWeight) {
    tWPInGameData_Sun sun;
    const tWPParamTable table = WPParams(9);
    std::vector<uint8_t> payload = WPDefaultPayload(9, 0.0f);
    uint32_t floats = 0;
    uint32_t ints = 0;
    for (uint32_t i = 0; i < table.count; ++i) {
        const tWPParamDesc& d = table.params[i].desc;
        // Every value is put 8 above its default. At weight 0.5 integers then land on default + 8
        // and floats on default + 8 x 0.25 = default + 2.
        WPSetPayloadParam(payload, 9, table.params[i].name, d.def + 8.0);
        d.kind == tWPParamDesc::kF ? ++floats : ++ints;
    }
    EXPECT_EQ(floats, 296u);
    EXPECT_EQ(ints, 44u);
    const tWPData data = View(payload);
    sun.blend(&data, 0.5f);
    // 15 is the default 7 plus the whole 8, while RaysLength2 below reaches only 300 + 2.
    EXPECT_EQ(*sun.RaysCount(), 15);
    EXPECT_EQ(*sun.SunType3(), 8);
    EXPECT_EQ(*sun.Lens8_Type3(), 8);
    EXPECT_EQ(*sun.Lens0_Type(), 8);
    EXPECT_FLOAT_EQ(*sun.RaysLength2(), 302.0f);
    EXPECT_FLOAT_EQ(*sun.Lens4_Scale2(), 2.2f);
    EXPECT_FALSE(sun.isEqual(&data));
}

TEST(WPSets, SunEqualsItsDefaultsUntilAnyOneValueChanges) {
    tWPInGameData_Sun sun;
    // The second argument is 0.25 here and 0 in the other tests. The set still compares equal, so
    // equality does not depend on it.
    const std::vector<uint8_t> defaults = WPDefaultPayload(9, 0.25f);
    const tWPData data = View(defaults);
    EXPECT_TRUE(sun.isEqual(&data));
    const tWPParamTable table = WPParams(9);
    for (uint32_t i = 0; i < table.count; ++i) {
        // Starting from the defaults each time keeps exactly one parameter different, so a
        // parameter left out of the comparison is reported by name. Adding a whole 1 changes
        // integers as well as floats.
        std::vector<uint8_t> changed = defaults;
        WPSetPayloadParam(changed, 9, table.params[i].name, table.params[i].desc.def + 1.0);
        const tWPData changedData = View(changed);
        EXPECT_FALSE(sun.isEqual(&changedData)) << table.params[i].name;
    }
}

TEST(WPSets, AShortPayloadIsNeitherBlendedNorEqual) {
    tWPInGameData_Fog fog;
    std::vector<uint8_t> payload = WPDefaultPayload(5, 0.0f);
    WPSetPayloadParam(payload, 5, "FogDensity", 1.0);
    // Claims 100 of the 116 bytes that type 5 needs. The rest really exist behind the pointer, so
    // a set that ignored the size would take over FogDensity and fail the last check.
    const tWPData shortData{payload.data(), 100};
    EXPECT_FALSE(fog.isEqual(&shortData));
    fog.blend(&shortData, 1.0f);
    EXPECT_EQ(*fog.FogDensity(), 0.0f);
}

}  // namespace
