#include <gtest/gtest.h>

#include "host/machine.h"
#include "host/settings.h"
#include "rvl/sc.h"

namespace {

namespace settings = host::settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { settings::ResetHostSettings(); }
    void TearDown() override { settings::ResetHostSettings(); }
};

TEST_F(SettingsTest, DefaultsAreEnglish4x3InterlacedStereoWithRumble) {
    EXPECT_EQ(SCGetLanguage(), SC_LANG_ENGLISH);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
    EXPECT_EQ(SCGetProgressiveMode(), SC_PROGRESSIVE_MODE_OFF);
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_STEREO);
    EXPECT_TRUE(settings::IsRumbleEnabled());
}

TEST_F(SettingsTest, OptionValuesReachTheCallsOfARunningMachine) {
    uint8_t language = 0;
    uint8_t aspect = 0;
    uint8_t sound = 0;
    bool progressive = false;
    bool rumble = true;
    ASSERT_TRUE(settings::ParseLanguage("fr", &language));
    ASSERT_TRUE(settings::ParseAspectRatio("16:9", &aspect));
    ASSERT_TRUE(settings::ParseSoundMode("surround", &sound));
    ASSERT_TRUE(settings::ParseSwitch("on", &progressive));
    ASSERT_TRUE(settings::ParseSwitch("off", &rumble));
    ASSERT_TRUE(settings::SetLanguage(language));
    ASSERT_TRUE(settings::SetAspectRatio(aspect));
    ASSERT_TRUE(settings::SetSoundMode(sound));
    ASSERT_TRUE(settings::SetProgressiveMode(progressive ? 1 : 0));
    settings::SetRumble(rumble);
    const int code = host::Run(host::MachineConfig{}, [] {
        EXPECT_EQ(SCGetLanguage(), SC_LANG_FRENCH);
        EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_16x9);
        EXPECT_EQ(SCGetProgressiveMode(), SC_PROGRESSIVE_MODE_ON);
        EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_SURROUND);
        EXPECT_FALSE(settings::IsRumbleEnabled());
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(SettingsTest, ParsesEveryLanguageSpelling) {
    struct Case {
        const char* text;
        int expected;  // -1: refused
    };
    const Case cases[] = {
        {"ja", SC_LANG_JAPANESE}, {"japanese", SC_LANG_JAPANESE}, {"0", SC_LANG_JAPANESE},
        {"en", SC_LANG_ENGLISH},  {"de", SC_LANG_GERMAN},         {"german", SC_LANG_GERMAN},
        {"fr", SC_LANG_FRENCH},   {"es", SC_LANG_SPANISH},        {"it", SC_LANG_ITALIAN},
        {"nl", SC_LANG_DUTCH},    {"dutch", SC_LANG_DUTCH},       {"6", SC_LANG_DUTCH},
        {"7", -1},                {"", -1},                       {"EN", -1},
        {"english ", -1},         {"06", -1},
    };
    for (const Case& c : cases) {
        uint8_t language = 99;
        EXPECT_EQ(settings::ParseLanguage(c.text, &language), c.expected >= 0) << c.text;
        if (c.expected >= 0) {
            EXPECT_EQ(language, c.expected) << c.text;
        }
    }
}

TEST_F(SettingsTest, RefusesValuesTheConsoleCannotHold) {
    uint8_t value = 0;
    bool enabled = false;
    EXPECT_FALSE(settings::ParseAspectRatio("16:10", &value));
    EXPECT_FALSE(settings::ParseSoundMode("5.1", &value));
    EXPECT_FALSE(settings::ParseSwitch("maybe", &enabled));
    EXPECT_FALSE(settings::SetLanguage(7));
    EXPECT_FALSE(settings::SetAspectRatio(2));
    EXPECT_FALSE(settings::SetProgressiveMode(2));
    EXPECT_FALSE(settings::SetSoundMode(3));
    settings::ConsoleSettings bad;
    bad.soundMode = 9;
    EXPECT_FALSE(settings::Set(bad));
    // Nothing of a refused value was kept.
    EXPECT_EQ(SCGetLanguage(), SC_LANG_ENGLISH);
    EXPECT_EQ(SCGetAspectRatio(), SC_ASPECT_RATIO_4x3);
    EXPECT_EQ(SCGetSoundMode(), SC_SOUND_MODE_STEREO);
}

}  // namespace
