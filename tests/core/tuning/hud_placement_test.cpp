#include <gtest/gtest.h>

#include "core/tuning/HudItemPosition.h"
#include "core/tuning/TuningConstants.h"

namespace {

TEST(HudPlacement, ModeFollowsTheNumberOfHudsAndTheOneDrawn) {
    struct Case {
        int shown;
        int drawn;
        eHudMode mode;
    };
    const Case cases[] = {
        {0, 0, kHudModeSinglePlayer},
        {1, 0, kHudModeSinglePlayer},
        {2, 0, kHudModeFirstOfTwo},
        {2, 1, kHudModeSecondOfTwo},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(GetHudMode(test.shown, test.drawn), test.mode) << test.shown << test.drawn;
    }
}

TEST(HudPlacement, KaraokeMessageByModeAndFormat) {
    struct Case {
        int shown;
        int drawn;
        eHudScreenFormat format;
        float x;
        float y;
    };
    const Case cases[] = {
        {1, 0, kHudScreenFormat16x9, 427, 200}, {1, 0, kHudScreenFormat4x3, 320, 200},
        {2, 0, kHudScreenFormat4x3, 157, 219},  {2, 0, kHudScreenFormat16x9, 158, 222},
        {2, 1, kHudScreenFormat4x3, 158, 219},  {2, 1, kHudScreenFormat16x9, 155, 219},
    };
    for (const Case& test : cases) {
        const t2Vector& position = GetHudPlacement(cfm_sav::Render_HUD_kKaraokeMsgPlacement,
                                                   GetHudMode(test.shown, test.drawn), test.format);
        EXPECT_EQ(position.x, test.x) << test.shown << test.drawn << test.format;
        EXPECT_EQ(position.y, test.y) << test.shown << test.drawn << test.format;
    }
}

TEST(HudPlacement, NegativePositionsAreKeptAsStored) {
    const t2Vector& battery = GetHudPlacement(cfm_sav::Render_HUD_kLowBatteryPlacement,
                                              kHudModeSinglePlayer, kHudScreenFormat16x9);
    EXPECT_EQ(battery.x, -40.0f);
    EXPECT_EQ(battery.y, 420.0f);
}

TEST(HudPlacement, ModeOutsideTheRecordsFallsBackToTheSinglePlayerOne) {
    const t2Vector& position = GetHudPlacement(cfm_sav::Render_HUD_kMicVolumePlacement,
                                               static_cast<eHudMode>(7), kHudScreenFormat4x3);
    EXPECT_EQ(position.x, 530.0f);
    EXPECT_EQ(position.y, 418.0f);
}

TEST(HudItemPosition, StoresFourIntegersAsFloatsAndCopies) {
    const HudItemPosition built(-75, 210, 556, 211);
    HudItemPosition copy;
    copy = built;
    EXPECT_EQ(copy.pos4x3.x, -75.0f);
    EXPECT_EQ(copy.pos4x3.y, 210.0f);
    EXPECT_EQ(copy.pos16x9.x, 556.0f);
    EXPECT_EQ(copy.pos16x9.y, 211.0f);
}

}  // namespace
