// The console configuration, the statistics stub and the surface-property
// cache.

#include <gtest/gtest.h>

#include "core/shell/console_config.h"
#include "core/shell/stats_man.h"
#include "core/shell/surf_prop_cache.h"
#include "host/settings.h"

namespace {

struct LanguageCase {
    uint8_t console;
    int32_t expected;
};

class ConsoleLanguageTest : public ::testing::TestWithParam<LanguageCase> {
protected:
    void TearDown() override { host::settings::ResetHostSettings(); }
};

TEST_P(ConsoleLanguageTest, OnlyEnglishFrenchAndSpanishHaveCodesOfTheirOwn) {
    ASSERT_TRUE(host::settings::SetLanguage(GetParam().console));
    cConsoleConfig* config = cConsoleConfig::construct();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getLanguageCode(), GetParam().expected);
    delete config;
}

INSTANTIATE_TEST_SUITE_P(Languages, ConsoleLanguageTest,
                         ::testing::Values(LanguageCase{0, 1},  // Japanese
                                           LanguageCase{1, 1},  // English
                                           LanguageCase{2, 1},  // German
                                           LanguageCase{3, 2},  // French
                                           LanguageCase{4, 3},  // Spanish
                                           LanguageCase{5, 1},  // Italian
                                           LanguageCase{6, 1}   // Dutch
                                           ));

TEST(ConsoleSoundModeTest, MapsTheConsoleModesAndReadsThemAgainOnEveryCall) {
    for (uint8_t mode : {0, 1, 2}) {
        ASSERT_TRUE(host::settings::SetSoundMode(mode));
        cConsoleConfig* config = cConsoleConfig::construct();
        ASSERT_NE(config, nullptr);
        EXPECT_EQ(config->getSoundMode(), mode);
        delete config;
    }
    // The console mode is read at every call, not only at construction.
    ASSERT_TRUE(host::settings::SetSoundMode(0));
    cConsoleConfig* config = cConsoleConfig::construct();
    ASSERT_TRUE(host::settings::SetSoundMode(2));
    EXPECT_EQ(config->getSoundMode(), cConsoleConfig::kSoundSurround);
    delete config;
    host::settings::ResetHostSettings();
}

TEST(ConsoleSoundModeTest, AnUnknownModeCountsAsStereo) {
    // The host refuses modes above 2, so the unknown mode is set behind it.
    host::settings::detail::Storage().soundMode = 3;
    cConsoleConfig* config = cConsoleConfig::construct();
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->getSoundMode(), cConsoleConfig::kSoundStereo);
    delete config;
    host::settings::ResetHostSettings();
}

TEST(StatsManTest, PublishesAndWithdrawsTheInstance) {
    EXPECT_EQ(gKVTStatsMan, nullptr);
    cKVTStatsMan* manager = cKVTStatsMan::construct();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(gKVTStatsMan, manager);
    manager->update();
    manager->render();
    delete manager;
    EXPECT_EQ(gKVTStatsMan, nullptr);
}

TEST(SurfPropCacheTest, EveryRecordStartsFromTheDefaults) {
    cSurfPropCache cache;
    cache.init();
    for (int i = 0; i < cSurfPropCache::kRecordCount; ++i) {
        const tSurfProp& record = cache.GetRecord(i);
        EXPECT_EQ(record.value1, 1.0f);
        EXPECT_EQ(record.value3, 45.0f);
        EXPECT_EQ(record.value12, 1);
        EXPECT_EQ(record.value13, 1.1f);
        EXPECT_EQ(record.value14, 1.1f);
        EXPECT_EQ(record.value15, 0);
    }
    cache.purge();
}

}  // namespace
