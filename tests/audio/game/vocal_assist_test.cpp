// Lookup tables (the ".tbl" text, interpolation with its separate index and
// fraction, short and empty tables) and the vocal assist's guide level and
// playthrough modifier.

#include <gtest/gtest.h>

#include <string>

#include "audio/game/cLookupTable.h"
#include "audio/game/cVocAssist.h"
#include "support/engine/engine_machine.h"

namespace {

// Exercises text-loaded lookup tables first on their own, then as the two curves inside the vocal
// assist. LoadText hands a table its text from memory, so a test picks the exact curve; the disc
// test has the assist load its own tables instead. The assist keeps its guide level between calls:
// after Init, a test sets the assist type, singer level and starting guide level, calls Update,
// then reads the new level and the microphone modifier.
void LoadText(cLookupTable& table, const std::string& text) {
    // A fatal assertion returns from this helper alone, so the calling test carries on with
    // whatever the table then holds.
    ASSERT_TRUE(table.LoadText(text.data(), static_cast<int>(text.size()))) << text;
}

TEST(AudioLookupTable, LookupsInterpolateAndClamp) {
    support::RunWithEngineHeap([] {
        cLookupTable table;
        EXPECT_EQ(table.LookupValue(0.5f), 0.0f) << "a table without values answers 0";
        // The first number is the count; the values after it are spread evenly over 0 to 1. These
        // five make the curve y = x: 0.6 lies 0.4 of the way from 0.5 to 0.75, giving 0.6.
        LoadText(table, "5\n0 0.25 0.5\r\n0.75\t1\n");
        ASSERT_EQ(table.GetCount(), 5);
        const struct {
            float x;
            float expected;
        } cases[] = {{0.6f, 0.6f}, {-1.0f, 0.0f},  {0.0f, 0.0f}, {1.0f, 1.0f},
                     {7.0f, 1.0f}, {0.25f, 0.25f}, {0.1f, 0.1f}, {0.99f, 0.99f}};
        for (const auto& test : cases) {
            EXPECT_NEAR(table.LookupValue(test.x), test.expected, 1e-6f) << test.x;
        }

        // Both segments of a three-point curve.
        LoadText(table, "3 0 1 0");
        // Just below the middle point the position is 0.9999998 of the first segment. An index
        // rounded up to 1 with that fraction kept would answer about 0, the end of the second
        // segment.
        EXPECT_NEAR(table.LookupValue(0.4999999f), 1.0f, 1e-5f);
        EXPECT_NEAR(table.LookupValue(0.75f), 0.5f, 1e-6f);

        LoadText(table, "1 0.3");
        for (float x : {-2.0f, 0.0f, 0.5f, 1.0f, 3.0f}) {
            EXPECT_EQ(table.LookupValue(x), 0.3f) << "one value answers everywhere";
        }
    });
}

TEST(AudioLookupTable, ShortMalformedAndEmptyTexts) {
    support::RunWithEngineHeap([] {
        cLookupTable table;
        LoadText(table, "4 0.5 1.0");
        ASSERT_EQ(table.GetCount(), 4);
        EXPECT_EQ(table.GetValues()[1], 1.0f);
        EXPECT_EQ(table.GetValues()[2], 0.0f) << "values the file lacks are zero";
        EXPECT_EQ(table.GetValues()[3], 0.0f);

        LoadText(table, "2 0.25 0.75 9 9 9");
        EXPECT_EQ(table.GetCount(), 2) << "text after the count's values is ignored";
        EXPECT_NEAR(table.LookupValue(0.5f), 0.5f, 1e-6f);

        // Empty, blank and negative-count texts are refused without touching the two values loaded
        // above.
        for (const char* refused : {"", "   \n\r\n", "-3 1 2 3"}) {
            EXPECT_FALSE(table.LoadText(refused, static_cast<int>(std::string(refused).size())))
                << '"' << refused << '"';
            EXPECT_EQ(table.GetCount(), 2) << "the table stays as it was";
        }

        // A count of 0 is accepted, unlike a negative one, and replaces the table with an empty
        // one.
        LoadText(table, "0");
        EXPECT_EQ(table.GetCount(), 0);
        EXPECT_EQ(table.LookupValue(0.5f), 0.0f);
        table.Unload();
        table.Unload();
        EXPECT_EQ(table.GetValues(), nullptr);
    });
}

TEST(AudioLookupTable, LoadsTheDiscTablesAndSurvivesAMissingFile) {
    support::RunWithEngineFiles(ENCORE_CONTENT_DIR, [] {
        Audio::cVocAssist assist;
        assist.LoadTables();
        ASSERT_EQ(assist.StandardTable().GetCount(), 11);
        ASSERT_EQ(assist.AssistedTable().GetCount(), 11);
        EXPECT_EQ(assist.StandardTable().LookupValue(0.0f), 1.0f);
        EXPECT_NEAR(assist.StandardTable().LookupValue(1.0f), 0.1f, 1e-6f);
        EXPECT_NEAR(assist.AssistedTable().LookupValue(1.0f), 0.5f, 1e-6f);
        for (float x = 0.0f; x < 1.0f; x += 0.05f) {
            // The last step may ask for slightly more than 1, which clamps to the final value, so
            // equality has to pass.
            EXPECT_GE(assist.StandardTable().LookupValue(x),
                      assist.StandardTable().LookupValue(x + 0.05f))
                << "the guide vocal falls as the singer's level rises";
        }

        cLookupTable missing;
        missing.Load("data/audio/Tables/NoSuchTable.tbl");
        EXPECT_EQ(missing.GetCount(), 0);
        EXPECT_EQ(missing.LookupValue(0.5f), 0.0f);
    });
}

TEST(AudioVocalAssist, GuideLevelFollowsTheTableOfItsType) {
    support::RunWithEngineHeap([] {
        Audio::cVocAssist assist;
        EXPECT_EQ(assist.GetGuideLevel(), 0.0f);
        assist.Init();
        EXPECT_EQ(assist.GetGuideLevel(), 1.0f);
        LoadText(assist.StandardTable(), "2 0.9 0.9");
        LoadText(assist.AssistedTable(), "2 1.5 -0.5");

        // Type 0: 0.2 x (0.9 - 0.2) = 0.14 is limited to 0.055.
        assist.GuideLevel().SetValue(0.2f);
        assist.SetSingerLevel(0.5f);
        assist.Update();
        EXPECT_NEAR(assist.GetGuideLevel(), 0.255f, 1e-6f);
        EXPECT_EQ(assist.GetMicModifier(), 1.0f);

        // Type 1 near the assisted table's start: 1.5 is used as 1.0.
        assist.SetAssistType(Audio::cVocAssist::kAssistAssisted);
        assist.SetSingerLevel(0.0f);
        assist.GuideLevel().SetValue(0.98f);
        assist.Update();
        // Without the limit to 1.0 the step would be 0.2 x 0.52 = 0.104, cut to 0.055, and the
        // level would reach 1.035.
        EXPECT_NEAR(assist.GetGuideLevel(), 0.984f, 1e-6f) << "0.2 x (1.0 - 0.98)";
        EXPECT_EQ(assist.GetMicModifier(), 0.5000792f);

        // Type 3 at the end of the assisted table: -0.5 is used unchanged.
        assist.SetAssistType(Audio::cVocAssist::kAssistNoPlaythrough);
        assist.SetSingerLevel(1.0f);
        assist.GuideLevel().SetValue(-0.45f);
        assist.Update();
        // The step is 0.2 x (-0.5 + 0.45) = -0.01. A target raised to 0 would have moved the level
        // up to -0.395.
        EXPECT_NEAR(assist.GetGuideLevel(), -0.46f, 1e-6f);
        EXPECT_EQ(assist.GetMicModifier(), 0.0f);

        assist.SetAssistType(Audio::cVocAssist::kAssistGuideOff);
        assist.Update();
        // A limited step from -0.46 would have reached just -0.405.
        EXPECT_EQ(assist.GetGuideLevel(), 0.0f) << "the guide vocal is off at once";
        EXPECT_EQ(assist.GetMicModifier(), 1.0f);

        assist.SetAssistType(static_cast<Audio::cVocAssist::eAssistType>(9));
        assist.Update();
        EXPECT_EQ(assist.GetGuideLevel(), 1.0f);
        EXPECT_EQ(assist.GetMicModifier(), 1.0f);
    });
}

}  // namespace
