#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "core/tuning/TuningCatalogue.h"
#include "core/tuning/TuningConstants.h"

namespace {

// The table is read during static initialisation by other units, so its values must be
// compile-time constants.
static_assert(cfm_sav::Render_Unplug_kShadowColor.a == 1.0f);
static_assert(cfm_sav::Render_HUD_kKaraokeMsgPlacement[0].pos16x9.x == 427.0f);

TEST(TuningTable, HoldsEveryKindInTheExpectedNumbers) {
    std::map<eTuningKind, int> counts;
    for (const tTuningEntry& entry : GetTuningCatalogue()) {
        ++counts[entry.kind];
    }
    EXPECT_EQ(counts[kTuningColour], 176);
    EXPECT_EQ(counts[kTuningPlacement], 21);
    EXPECT_EQ(counts[kTuningGraph], 6);
    EXPECT_EQ(counts[kTuningRange], 5);
}

TEST(TuningTable, NamesAreUniqueAndStartWithAnArea) {
    const char* const areas[] = {"AI_", "Render_", "FE_", "Memory_", "Physics_"};
    std::set<std::string> seen;
    for (const tTuningEntry& entry : GetTuningCatalogue()) {
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
        bool hasArea = false;
        for (const char* area : areas) {
            hasArea = hasArea || std::strncmp(entry.name, area, std::strlen(area)) == 0;
        }
        EXPECT_TRUE(hasArea) << entry.name;
    }
}

TEST(TuningTable, ColourComponentsAreFractionsSaveTheTwoBorderEntries) {
    // Two population-display border entries use the fourth float for another value (3).
    const std::set<std::string> borders = {
        "AI_zPopulation_Display_Colours_kPathDisplayColour_TargetBorder",
        "AI_zPopulation_Display_Colours_kPathDisplayColour_RacerBorder",
    };
    for (const tTuningEntry& entry : GetTuningCatalogue()) {
        if (entry.kind != kTuningColour) {
            continue;
        }
        const tARGB& colour = *entry.colour;
        for (float component : {colour.a, colour.r, colour.g}) {
            EXPECT_GE(component, 0.0f) << entry.name;
            EXPECT_LE(component, 1.0f) << entry.name;
        }
        EXPECT_GE(colour.b, 0.0f) << entry.name;
        EXPECT_EQ(colour.b > 1.0f, borders.count(entry.name) == 1) << entry.name;
    }
    EXPECT_EQ(cfm_sav::AI_zPopulation_Display_Colours_kPathDisplayColour_RacerBorder.b, 3.0f);
}

TEST(TuningTable, SpotValuesAreStoredInAlphaRedGreenBlueOrder) {
    struct Case {
        const tARGB& colour;
        float a;
        float r;
        float g;
        float b;
    };
    const Case cases[] = {
        {cfm_sav::Render_Unplug_kShadowColor, 1, 0, 0, 0},
        {cfm_sav::Render_Unplug_kTextColor, 1, 1, 1, 1},
        {cfm_sav::AI_Trainer_TRAINER_COLOR_DANCER_1, 1, 0.374606f, 1, 1},
        {cfm_sav::Render_HUD_KaraokeChunks_kKaraokeChunkBadolor, 1, 0.78f, 0.32f, 0.21f},
        {cfm_sav::Render_OnFire_kOnFireHaloMaskColor, 0.4f, 0.9f, 0.1f, 0.2f},
        {cfm_sav::FE_Transition_Bar_kTBarTextColour, 1, 1, 1, 1},
        {cfm_sav::Memory_GAColours_kMemoryDisplayColour_viewer, 1, 0.25f, 0.5f, 0.5f},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.colour.a, test.a);
        EXPECT_EQ(test.colour.r, test.r);
        EXPECT_EQ(test.colour.g, test.g);
        EXPECT_EQ(test.colour.b, test.b);
    }
}

TEST(TuningTable, GraphsAndRanges) {
    std::map<std::string, int> expectedPoints = {
        {"Physics_BoardPress_kBPEasyBalanceRate", 4},
        {"Physics_BoardPress_kBPHardBalanceRate", 4},
        {"Physics_TopSpeed_kCrouchVsCrouch", 8},
        {"Physics_Turn_kSkierRotation", 4},
        {"Physics_Wipeouts_kWipeoutFrictionScalar", 4},
        {"Render_IndicatorBeams_kBeamGraph", 8},
    };
    for (const tTuningEntry& entry : GetTuningCatalogue()) {
        if (entry.kind == kTuningGraph) {
            ASSERT_EQ(expectedPoints.count(entry.name), 1u) << entry.name;
            EXPECT_EQ(entry.graphPoints, expectedPoints[entry.name]) << entry.name;
            // The physics curves are functions of x; the beam graph is a flat list of sixteen
            // floats and is exempt.
            if (std::strncmp(entry.name, "Physics_", 8) == 0) {
                for (int i = 1; i < entry.graphPoints; ++i) {
                    EXPECT_LT(entry.graph[i - 1].x, entry.graph[i].x) << entry.name << i;
                }
            }
        } else if (entry.kind == kTuningRange) {
            EXPECT_LT(entry.range->min, entry.range->max) << entry.name;
        }
    }
    EXPECT_EQ(cfm_sav::Physics_TopSpeed_kCrouchVsCrouch[5].y, 0.9663f);
    EXPECT_EQ(cfm_sav::Render_IndicatorBeams_kBeamGraph[3].y, 0.0f);
    EXPECT_EQ(cfm_sav::FE_Cursor_kSnowflakeAlpha.min, 25.0f);
    EXPECT_EQ(cfm_sav::FE_Cursor_kSnowflakeAlpha.max, 100.0f);
    EXPECT_EQ(cfm_sav::FE_Cursor_kSnowflakeMaxVel.max, 3.5f);
}

TEST(TuningTable, CatalogueEntriesPointAtTheNamedConstants) {
    for (const tTuningEntry& entry : GetTuningCatalogue()) {
        if (std::strcmp(entry.name, "Render_HUD_kKaraokeMsgPlacement") == 0) {
            EXPECT_EQ(entry.placement, cfm_sav::Render_HUD_kKaraokeMsgPlacement);
        } else if (std::strcmp(entry.name, "Render_Unplug_kShadowColor") == 0) {
            EXPECT_EQ(entry.colour, &cfm_sav::Render_Unplug_kShadowColor);
        }
    }
}

}  // namespace
