// The demo disc's banks: recipe parsing, lengths by clip kind, and the demo
// disc's four banks binding every game-animation name exactly once.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "adf_command.h"
#include "anim_banks.h"
#include "characters/anim/AdfDataSource.h"
#include "characters/anim/GameAnimMap.h"
#include "host/host_file.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"
#include "timing_recipe.h"

namespace {

// The folder of recipes itself, as BuildAnimBankMembers takes it. WriteAnimBanks wants the content
// folder above it, so the command test below passes parent_path().
const std::filesystem::path kRecipes = std::filesystem::path(ENCORE_SOURCE_DIR) / "content/anims";

// Checks how a recipe's length rules become frame counts. Lengths count both end frames at 30
// frames a second, so 2 s gives 2 * 30 + 1 = 61. Beats go through the tempo first: 6 beats at 90
// BPM last 6 * 60 / 90 = 4 s, which gives 121.
TEST(TimingRecipe, PatternsGiveLengthsInSecondsOrBeats) {
    adfgen::TimingRecipe recipe;
    std::string error;
    ASSERT_TRUE(
        adfgen::ParseTimingRecipe("bank data/char/x.afb  # the bank\n"
                                  "names GIRL_\n"
                                  "tempo 90\n"
                                  "length *_PHONEME_? 0.25s\n"
                                  "length *_GROOVY_1? 6b\n"
                                  "length GIRL_END_* 3s\n"
                                  "length * 2s\n",
                                  recipe, &error))
        << error;
    struct Case {
        const char* name;
        int frames;
    };
    // Several names match more than one rule, and the expected length comes from the narrower one,
    // written earlier: GIRL_END_GOOD_2 gets 3 s although "*" fits it too. Names that just miss a
    // narrow pattern show the fallback to 2 s: GIRL_GROOVY_2 has no 1 after GROOVY_, and
    // GUY_END_GOOD lacks the GIRL_ prefix.
    const Case cases[] = {
        {"GIRL_PHONEME_E", 9},    // 7.5 frames round to 8
        {"GIRL_PHONEME_AI", 61},  // '?' is one character
        {"GIRL_GROOVY_12", 121},  // 6 beats at 90 BPM: 4 s
        {"GIRL_GROOVY_2", 61},   {"GIRL_END_GOOD_2", 91}, {"GUY_END_GOOD", 61},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(adfgen::TimingFrames(recipe, c.name), c.frames) << c.name;
    }
    adfgen::Bank bank;
    ASSERT_TRUE(adfgen::BuildTimingBank(recipe, bank, &error)) << error;
    // The clip count follows from the game's animation names in the GIRL_ group, not from the
    // number of length rules, so it changes if that list of names does.
    EXPECT_EQ(bank.clips.size(), 197u);
}

TEST(TimingRecipe, MalformedRecipesAreRefusedWithTheirLine) {
    // One fault each: a length without a unit, a negative length, a trailing word, a tempo that is
    // not a number, an unknown keyword, and a recipe with no bank line.
    const char* const recipes[] = {
        "bank a.afb\nnames GIRL_\nlength * 2\n",        "bank a.afb\nnames GIRL_\nlength * -2s\n",
        "bank a.afb\nnames GIRL_\nlength * 2s extra\n", "bank a.afb\nnames GIRL_\ntempo fast\n",
        "bank a.afb\nnames GIRL_\nspeed 3\n",           "names GIRL_\nlength * 2s\n",
    };
    for (const char* text : recipes) {
        adfgen::TimingRecipe recipe;
        std::string error;
        EXPECT_FALSE(adfgen::ParseTimingRecipe(text, recipe, &error)) << text;
        // rfind with position 0 matches only at the start, so the message must begin with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << text;
    }
    // Parsed, but a name no rule covers, or a group with no names.
    for (const char* text : {"bank a.afb\nnames GIRL_\nlength *_IDLE_* 2s\n",
                             "bank a.afb\nnames NOBODY_\nlength * 2s\n",
                             "bank a.afb\nnames GIRL_\nlength * 0.01s\n"}) {
        // The last recipe covers its names but is too short: 0.01 s is 0.3 frames, which rounds to
        // 0 and leaves a single frame.
        adfgen::TimingRecipe recipe;
        adfgen::Bank bank;
        std::string error;
        // Parsing has to succeed here, so that the refusal is pinned on BuildTimingBank, where
        // rules and names first meet.
        ASSERT_TRUE(adfgen::ParseTimingRecipe(text, recipe, &error)) << error;
        EXPECT_FALSE(adfgen::BuildTimingBank(recipe, bank, &error)) << text;
    }
}

TEST(DemoAnimBanks, EveryNameIsBoundByExactlyOneBankWithItsKindsLength) {
    std::vector<bigtool::Member> members;
    std::string error;
    ASSERT_TRUE(adfgen::BuildAnimBankMembers(kRecipes, members, &error)) << error;
    std::vector<std::string> names;
    for (const bigtool::Member& member : members) {
        names.push_back(member.name);
    }
    // The comparison is ordered, so a change in the order of the members fails as well as a
    // missing or extra bank.
    EXPECT_EQ(names, (std::vector<std::string>{"data/char/girl.afb", "data/char/guy.afb",
                                               "data/char/lucian.afb", "data/char/tgirl.afb"}));
    cGameAnimMap map;
    map.initMap();
    // Both tables are indexed by game animation and start at zero: a name no bank holds stays at 0
    // and one held twice reaches 2, and either fails the check for exactly 1 after the loop.
    int bindings[cGameAnimMap::kGameAnimCount] = {};
    int frames[cGameAnimMap::kGameAnimCount] = {};
    for (bigtool::Member& member : members) {
        cAdfDataSource source;
        ASSERT_TRUE(
            source.populateFromData(member.data.data(), static_cast<uint32_t>(member.data.size())));
        for (int e = 0; e < source.entryCount(); ++e) {
            const tAdfAnimEntry row = source.entry(e);
            const int gad = map.lookupGAD(row.nameHash);
            // An assertion that stops the test, because the index is used to write into both
            // tables and a negative one would land outside them.
            ASSERT_GE(gad, 0);
            ++bindings[gad];
            frames[gad] = row.frames;
            // Timing-only clips have one part; the dance clips of the girls',
            // the guys' and the trainer's banks one per part of their figure
            // (Kit's four, Cody's four, the trainer's two), each part's class
            // its id.
            const bool motion = row.parts != 1;
            const int figureParts = member.name == "data/char/girl.afb"    ? 4
                                    : member.name == "data/char/guy.afb"   ? 4
                                    : member.name == "data/char/tgirl.afb" ? 2
                                                                           : 1;
            EXPECT_EQ(row.parts, motion ? figureParts : 1) << member.name;
            // Where the figure has one part, as in Lucian's bank, no clip may carry motion.
            EXPECT_TRUE(!motion || figureParts > 1) << member.name;
            for (int p = 0; p < row.parts; ++p) {
                EXPECT_EQ(source.partClass(e, p), p);
            }
            EXPECT_EQ(row.triggerCount, 0);
        }
    }
    for (int gad = 0; gad < cGameAnimMap::kGameAnimCount; ++gad) {
        EXPECT_EQ(bindings[gad], 1) << cGameAnimMap::GameAnimNames[gad];
    }
    // The recipe's kinds: idles 2 s, entrances 4 s, ends 3 s, groovies by
    // their beats at 120 BPM, flourishes 2 beats, combos 1, phonemes 0.25 s.
    struct Case {
        int gad;
        int frames;
    };
    // At 120 BPM a beat is 0.5 s, or 15 frames, plus the closing frame: 1 beat gives 16, 2 beats
    // 31, 4 beats 61 and 16 beats 241.
    const Case cases[] = {
        {0, 61},     // CS_LUCIAN_IDLE_GENERIC
        {48, 61},    // GIRL_IDLE_BREATH_NORMAL
        {64, 121},   // GIRL_ENT_WALK_POP_1
        {70, 91},    // GIRL_END_GOOD
        {76, 61},    // GIRL_GROOVY_1: 4 beats
        {87, 121},   // GIRL_GROOVY_12: 8 beats
        {99, 241},   // GIRL_GROOVY_24: 16 beats
        {102, 31},   // GIRL_FLOU_3
        {128, 16},   // GIRL_CB_POP_1
        {147, 16},   // GIRL_CBF_HIP_GOOD
        {165, 9},    // GIRL_PHONEME_AI
        {243, 61},   // TGIRL_TRAIN_IDLE
        {300, 121},  // GUY_ENT_WALK_POP_1
        {411, 9},    // GUY_PHONEME_WQ
    };
    for (const Case& c : cases) {
        EXPECT_EQ(frames[c.gad], c.frames) << cGameAnimMap::GameAnimNames[c.gad];
    }
}

// Building twice from the same recipes must give the same bytes, so nothing that varies between
// runs in one process may reach a bank.
TEST(DemoAnimBanks, TwoBuildsGiveIdenticalBanks) {
    std::vector<bigtool::Member> first;
    std::vector<bigtool::Member> second;
    std::string error;
    ASSERT_TRUE(adfgen::BuildAnimBankMembers(kRecipes, first, &error)) << error;
    ASSERT_TRUE(adfgen::BuildAnimBankMembers(kRecipes, second, &error)) << error;
    // Stops the test on a mismatch, since the loop indexes both lists by the first one's size.
    ASSERT_EQ(first.size(), second.size());
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].data, second[i].data) << first[i].name;
    }
}

class AdfListCommand : public support::TempFolderTest {
protected:
    AdfListCommand() : TempFolderTest("adf-list") {}
};

TEST_F(AdfListCommand, ReadsTheDemoArchiveBackAndRefusesADamagedBank) {
    std::string error;
    int files = 0;
    ASSERT_TRUE(adfgen::WriteAnimBanks(kRecipes.parent_path(), mFolder, &files, &error)) << error;
    const std::string archive = (mFolder / adfgen::kAnimArchivePath).string();
    const support::CommandResult all = support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return adfgen::RunAdfCommand({"list", archive}, out, err);
    });
    EXPECT_EQ(all.code, 0) << all.err;
    EXPECT_NE(all.out.find("bank data/char/tgirl.afb: 39 clips"), std::string::npos);
    EXPECT_NE(all.out.find("GIRL_PHONEME_AI"), std::string::npos);
    EXPECT_NE(all.out.find("451 of 451 names bound by exactly one bank"), std::string::npos);
    EXPECT_EQ(all.out.find("bound by 0"), std::string::npos);

    // The part after "|" picks one member of the archive. A single bank binds only some of the
    // names, and the command still returns 0 for it.
    const support::CommandResult one = support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return adfgen::RunAdfCommand({"list", archive + "|data/char/lucian.afb"}, out, err);
    });
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_NE(one.out.find("45 of 451 names"), std::string::npos);

    const std::string damaged = (mFolder / "damaged.afb").string();
    // Sixteen bytes are a header with nothing after it. The big-endian entry count at offset 2
    // reads 0x7F00, or 32512 entries, so the table cannot fit.
    ASSERT_TRUE(host::WriteHostFile(
        damaged, std::vector<uint8_t>{0, 0, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    const support::CommandResult bad = support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return adfgen::RunAdfCommand({"list", damaged}, out, err);
    });
    // The refusal must show both in the exit code and as a reason on the error stream.
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("entry table does not fit"), std::string::npos) << bad.err;
}

}  // namespace
