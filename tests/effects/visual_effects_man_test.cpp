// The scene-effects manager: its sixteen slots in order, what each view's
// step copies from the render state into the tables and the fog settings, and
// the reach of update, render and reset.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "effects/cBloom.h"
#include "effects/cDiscoBallFX.h"
#include "effects/cLightGroup.h"
#include "effects/cLuminaroTintFX.h"
#include "effects/cNGCVisualEffectsMan.h"
#include "effects/cRenderStateMan.h"
#include "effects/cScreenLights.h"
#include "effects/cScreenTint.h"
#include "effects/cSpotFX.h"
#include "effects/cStageParticles.h"
#include "effects/cTokenParticles.h"
#include "effects/parameter_effects.h"
#include "render/RenderToggles.h"
#include "render/ngc_graphics_man.h"
#include "rvl/vi.h"
#include "support/engine/engine_machine.h"
#include "world/painter/cWorldPainterMan.h"
#include "world/painter/painter_image_writer.h"

#include "painted_regions.h"

namespace {

using Core = cGraphicsManCore<cNGCGraphicsMan>;

// A fog region over the quadrant of (10, 10) and another over the rest, and a
// weather region over everything.
std::vector<uint8_t> FogAndWeatherImage() {
    tWPImageSource source = effectstest::EmptySource();
    const auto layer = effectstest::QuadrantLayer;
    std::vector<uint8_t> near = WPDefaultPayload(5, 0.0f);
    WPSetPayloadParam(near, 5, "FogDensity", 0.5);
    WPSetPayloadParam(near, 5, "FogNear", 100.0);
    WPSetPayloadParam(near, 5, "FogFar", 800.0);
    WPSetPayloadParam(near, 5, "FogColourR", 0.25);
    WPSetPayloadParam(near, 5, "FogExponent", 2);
    std::vector<uint8_t> far = WPDefaultPayload(5, 0.0f);
    WPSetPayloadParam(far, 5, "FogDensity", 0.75);
    WPSetPayloadParam(far, 5, "FogNear", 200.0);
    source.slots[5] = layer({{5, near}, {5, far}}, {0, 1, 1, 1});
    std::vector<uint8_t> weather = WPDefaultPayload(12, 0.0f);
    WPSetPayloadParam(weather, 12, "LightningChance", 0.4);
    source.slots[12] = layer({{12, weather}}, {0, 0, 0, 0});
    std::vector<uint8_t> tint = WPDefaultPayload(7, 0.0f);
    WPSetPayloadParam(tint, 7, "ScreenTintOffsetG", 1.0);
    source.slots[7] = layer({{7, tint}}, {0, 0, 0, 0});
    return WritePainterImage(source);
}

// Runs a body with a graphics manager, the painted image loaded and the
// render state bound; restores the statics it touches.
void WithStage(const std::function<void(cNGCGraphicsMan&)>& body) {
    ASSERT_EQ(support::RunWithEngineHeap([&body] {
                  VIInit();
                  cNGCGraphicsMan* man = cNGCGraphicsMan::construct();
                  man->Init();
                  cWorldPainterMan painter;
                  const std::vector<uint8_t> image = FogAndWeatherImage();
                  const tWPHeader header{image.data(), static_cast<uint32_t>(image.size())};
                  painter.load(1, &header);
                  SetCurrentWorldPainterMan(&painter);
                  cRenderStateMan::init();
                  body(*man);
                  cRenderStateMan::purge();
                  SetCurrentWorldPainterMan(nullptr);
                  cDepthFog::m_OverrideWP = 0;
              }),
              0);
}

TEST(VisualEffectsMan, ConstructionFillsTheSlotsInOrderAndClearsOnlyTheViewEntries) {
    WithStage([](cNGCGraphicsMan& graphics) {
        for (auto& table : graphics.mRenderSettings) {
            for (float& entry : table) {
                entry = 7.0f;
            }
        }
        cVisualEffectsMan* man = cVisualEffectsMan::construct();
        ASSERT_NE(man, nullptr);
        EXPECT_EQ(visualEffectsMan(), man);
        for (int table = 0; table < Core::kSettingArrays; ++table) {
            for (int entry = 0; entry < Core::kSettingColumns; ++entry) {
                const float expected = entry >= kRenderStateView0 ? 0.0f : 7.0f;
                EXPECT_EQ(graphics.mRenderSettings[table][entry], expected)
                    << table << "," << entry;
            }
        }
        const auto slots = man->slots();
        const bool kinds[] = {
            dynamic_cast<cRenderToggles*>(slots[0]) != nullptr,
            dynamic_cast<cVisualEffectsTest*>(slots[1]) != nullptr,
            dynamic_cast<cStageParticles*>(slots[2]) != nullptr,
            dynamic_cast<cTokenParticles*>(slots[3]) != nullptr,
            dynamic_cast<cLightGroup*>(slots[4]) != nullptr,
            dynamic_cast<cCloth*>(slots[5]) != nullptr,
            dynamic_cast<cBloom*>(slots[6]) != nullptr,
            dynamic_cast<cCharacterGlitterParams*>(slots[7]) != nullptr,
            dynamic_cast<cCharacterIrradiance*>(slots[8]) != nullptr,
            dynamic_cast<cDepthFog*>(slots[9]) != nullptr,
            dynamic_cast<cScreenLights*>(slots[10]) != nullptr,
            dynamic_cast<cScreenTint*>(slots[11]) != nullptr,
            dynamic_cast<cShadow*>(slots[12]) != nullptr,
            dynamic_cast<cDiscoBallFX*>(slots[13]) != nullptr,
            dynamic_cast<cSpotFX*>(slots[14]) != nullptr,
            dynamic_cast<cLuminaroTintFX*>(slots[15]) != nullptr,
        };
        for (size_t slot = 0; slot < std::size(kinds); ++slot) {
            EXPECT_TRUE(kinds[slot]) << "slot " << slot + 1;
        }
        EXPECT_TRUE(static_cast<cShadow*>(man->mShadow)->m_Enable);
        EXPECT_TRUE(static_cast<cCharacterGlitterParams*>(man->mCharacterGlitterParams)->m_Enable);
        delete man;
        EXPECT_EQ(visualEffectsMan(), nullptr);
    });
}

TEST(VisualEffectsMan, EachViewCopiesItsOwnRecordAndOnlyTheViewsThatRun) {
    WithStage([](cNGCGraphicsMan& graphics) {
        cVisualEffectsMan* man = cVisualEffectsMan::construct();
        cRenderStateMan::update(kRenderStateView0, 10.0f, 10.0f, kWPFreshDistance);
        cRenderStateMan::update(kRenderStateView1, 60.0f, 60.0f, kWPFreshDistance);
        struct Case {
            int32_t views;
            float view0Density;
            float view1Density;
            float fogStatic;  // the last view copied wins
        };
        for (const Case& c : {Case{1, 0.5f, 0.0f, 0.5f}, Case{2, 0.5f, 0.75f, 0.75f}}) {
            for (auto& table : graphics.mRenderSettings) {
                table[kRenderStateView0] = 0.0f;
                table[kRenderStateView1] = 0.0f;
            }
            graphics.mViewCount = c.views;
            man->update();
            const auto& tables = graphics.mRenderSettings;
            EXPECT_EQ(tables[Core::kFogDensity][kRenderStateView0], c.view0Density) << c.views;
            EXPECT_EQ(tables[Core::kFogDensity][kRenderStateView1], c.view1Density) << c.views;
            EXPECT_EQ(cDepthFog::m_Density, c.fogStatic) << c.views;
        }
        const auto& tables = graphics.mRenderSettings;
        const int view = kRenderStateView0;
        EXPECT_EQ(tables[Core::kFogNear][view], 100.0f);
        EXPECT_EQ(tables[Core::kFogFar][view], 800.0f);
        EXPECT_EQ(tables[Core::kFogRed][view], 0.25f);
        EXPECT_FLOAT_EQ(tables[Core::kTintOffsetGreen][view], 0.2f);
        EXPECT_EQ(tables[Core::kTintScaleRed][view], 1.0f);
        EXPECT_EQ(tables[Core::kDrawDistance][view], 30000.0f);
        EXPECT_EQ(tables[Core::kBelinIntensity][view], 0.5f);
        graphics.mViewCount = 1;
        man->update();
        EXPECT_EQ(cDepthFog::m_Exponent, 2);
        EXPECT_EQ(cDepthFog::m_NearPlane, 100.0f);
        EXPECT_EQ(cDepthFog::m_FarPlane, 800.0f);
        EXPECT_EQ(cDepthFog::m_Colour.a, 1.0f);
        EXPECT_EQ(cDepthFog::m_Colour.r, 0.25f);
        delete man;
    });
}

TEST(VisualEffectsMan, AnOverriddenFogHoldsItsSettingsWhileTheTablesAndLightningFollow) {
    WithStage([](cNGCGraphicsMan& graphics) {
        cVisualEffectsMan* man = cVisualEffectsMan::construct();
        cDepthFog::m_OverrideWP = 1;
        cDepthFog::m_Density = 9.0f;
        cDepthFog::m_NearPlane = 11.0f;
        cDepthFog::m_FarPlane = 12.0f;
        cDepthFog::m_Exponent = 0;
        cDepthFog::m_Colour = tARGB(1.0f, 0.1f, 0.2f, 0.3f);
        cScreenTint::m_LightningChance = 0.0f;
        for (float x : {10.0f, 60.0f}) {
            cRenderStateMan::update(kRenderStateView0, x, x, kWPFreshDistance);
            man->update();
            EXPECT_EQ(graphics.mRenderSettings[Core::kFogDensity][kRenderStateView0],
                      x < 50.0f ? 0.5f : 0.75f);
            EXPECT_EQ(cDepthFog::m_Density, 9.0f);
            EXPECT_EQ(cDepthFog::m_NearPlane, 11.0f);
            EXPECT_EQ(cDepthFog::m_FarPlane, 12.0f);
            EXPECT_EQ(cDepthFog::m_Exponent, 0);
            EXPECT_EQ(cDepthFog::m_Colour.g, 0.2f);
            EXPECT_FLOAT_EQ(cScreenTint::m_LightningChance, 0.4f);
        }
        delete man;
    });
}

// Counts what reaches it; it stands in a slot to show the manager calls it.
class CountingEffect final : public cVisualEffect {
public:
    explicit CountingEffect(std::vector<std::string>* log, std::string name)
        : mLog(log), mName(std::move(name)) {}
    ~CountingEffect() override { mLog->push_back("delete " + mName); }
    void update() override { mLog->push_back("update " + mName); }
    void render() override { mLog->push_back("render " + mName); }
    void reset() override { mLog->push_back("reset " + mName); }

private:
    std::vector<std::string>* mLog;
    std::string mName;
};

TEST(VisualEffectsMan, UpdateRenderResetAndDestructionReachEverySlotInOrder) {
    WithStage([](cNGCGraphicsMan&) {
        cVisualEffectsMan* man = cVisualEffectsMan::construct();
        std::vector<std::string> log;
        // The first, a middle and the last slot are swapped for counters; the
        // effects they replace are freed here.
        delete man->mRenderToggles;
        delete man->mDepthFog;
        delete man->mLuminaroTintFX;
        auto* first = new CountingEffect(&log, "first");
        auto* middle = new CountingEffect(&log, "middle");
        auto* last = new CountingEffect(&log, "last");
        man->mRenderToggles = first;
        man->mDepthFog = middle;
        man->mLuminaroTintFX = last;
        man->update();
        man->render();
        man->reset();
        delete man;
        const std::vector<std::string> expected = {"update first", "update middle", "update last",
                                                   "render first", "render middle", "render last",
                                                   "reset first",  "reset middle",  "reset last",
                                                   "delete first", "delete middle", "delete last"};
        EXPECT_EQ(log, expected);
    });
}

}  // namespace
