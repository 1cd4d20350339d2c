// The FEPersistentData, FEMemoryCard and Options natives as the movies call
// them, on the back-end records in memory.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/characters/CharacterTypes.h"
#include "natives_fixture.h"
#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/natives/utf8_text.h"

namespace {

using nativestest::NativesRuntime;
using nativestest::RecordingLinks;
using N = NativesRuntime;

bool IsUndefined(VexValue* value) {
    return value != nullptr && value->isUndefined();
}

// Localised texts by key, and a count of the options applied to the audio.
class TextServices final : public cQuietGameDataServices {
public:
    TextServices() : mPrevious(&GameDataServices()) { SetGameDataServices(this); }
    ~TextServices() override { SetGameDataServices(mPrevious); }
    const char16_t* GetStringByName(const char* key, bool) override {
        if (std::strcmp(key, "REL_DIFF_HARD") == 0) {
            return u"Hard";
        }
        if (std::strcmp(key, "REL_DIFF_EASY") == 0) {
            return u"Easy";
        }
        return nullptr;
    }
    void ActivateBEOptions() override {
        ++activations;
        appliedMusic = cOptionsBE::Data.musicVolume;
    }

    int activations = 0;
    float appliedMusic = -1.0f;

private:
    iGameDataServices* mPrevious;
};

class LanguageLinks final : public iUiHostLinks {
public:
    LanguageLinks() { SetUiHostLinks(this); }
    ~LanguageLinks() override { SetUiHostLinks(nullptr); }
    void InitLocale() override { ++locales; }
    int locales = 0;
};

class PersistentDataTest : public testing::Test {
protected:
    void SetUp() override { cCommonBE::initPersistGameData(); }

    static int TakenSlots() {
        int taken = 0;
        for (const tBECustomCharacterData& record : cCommonBE::Data.persist.customCharacters) {
            taken += record.character != kCharacterNone ? 1 : 0;
        }
        return taken;
    }

    NativesRuntime natives;
};

TEST_F(PersistentDataTest, CreateProfileTakesTheFirstFreeSlotAndRefusesOtherwise) {
    VexValue* first =
        natives.Call("FEPersistentData", "CreateProfile", {N::I(0), N::I(0), N::I(0), N::I(-1)});
    EXPECT_EQ(N::Int(first, "slotId"), 0);
    EXPECT_EQ(cCommonBE::Data.persist.stats[0].styleLevel[0], 1);
    VexValue* second =
        natives.Call("FEPersistentData", "CreateProfile", {N::I(1), N::I(0), N::I(1), N::I(-1)});
    EXPECT_EQ(N::Int(second, "slotId"), 1);

    // A slot outside 0-19 after the 8-bit conversion, and a full table:
    // -1 and nothing written.
    const auto before = cCommonBE::Data.persist;
    for (int32_t slot : {200, 20, -2}) {
        VexValue* refused = natives.Call("FEPersistentData", "CreateProfile",
                                         {N::I(0), N::I(0), N::I(0), N::I(slot)});
        EXPECT_EQ(N::Int(refused, "slotId"), -1) << slot;
    }
    EXPECT_EQ(std::memcmp(&before.customCharacters, &cCommonBE::Data.persist.customCharacters,
                          sizeof before.customCharacters),
              0);
    for (int i = TakenSlots(); i < kProfileSlotCount; ++i) {
        natives.Call("FEPersistentData", "CreateProfile", {N::I(0), N::I(0), N::I(0), N::I(-1)});
    }
    ASSERT_EQ(TakenSlots(), kProfileSlotCount);
    VexValue* full =
        natives.Call("FEPersistentData", "CreateProfile", {N::I(2), N::I(0), N::I(0), N::I(-1)});
    EXPECT_EQ(N::Int(full, "slotId"), -1);
    EXPECT_EQ(N::Int(natives.Call("FEPersistentData", "GetMaxNameLength"), "max_length"), 7);
}

TEST_F(PersistentDataTest, IndexesOutsideTheirRangesChangeNothing) {
    natives.Call("FEPersistentData", "CreateProfile", {N::I(0), N::I(0), N::I(0), N::I(-1)});
    const auto before = cCommonBE::Data.persist;
    EXPECT_TRUE(IsUndefined(natives.Call("FEPersistentData", "DeleteProfile", {N::I(25)})));
    EXPECT_TRUE(IsUndefined(natives.Call("FEPersistentData", "GetStats", {N::I(20)})));
    EXPECT_TRUE(IsUndefined(natives.Call("FEPersistentData", "GetScore", {N::I(-1)})));
    natives.Call("FEPersistentData", "SetAvatar", {N::I(25), N::I(9)});
    EXPECT_TRUE(IsUndefined(natives.Call("FEPersistentData", "GetIsCheatUnlocked", {N::I(4)})));
    natives.Call("FEPersistentData", "SetCheatUnlocked", {N::I(4), N::B(true)});
    natives.Call("FEPersistentData", "SetCheatUnlocked", {N::I(-1), N::B(true)});
    EXPECT_EQ(std::memcmp(&before, &cCommonBE::Data.persist, sizeof before), 0);
    EXPECT_FALSE(N::Bool(natives.Call("FEMemoryCard", "LoadChoreography", {N::I(999)}), nullptr));

    // In range they do their work.
    natives.Call("FEPersistentData", "SetCheatUnlocked", {N::I(3), N::B(true)});
    EXPECT_TRUE(
        N::Bool(natives.Call("FEPersistentData", "GetIsCheatUnlocked", {N::I(3)}), nullptr));
    natives.Call("FEPersistentData", "DeleteProfile", {N::I(0)});
    EXPECT_EQ(cCommonBE::Data.persist.customCharacters[0].character, kCharacterNone);
}

TEST_F(PersistentDataTest, SongsBeforeTheAudioStartsAreAnEmptyList) {
    // No playlist yet: no song has a track, and asking must not fail.
    VexValue* songs = natives.Call("FEPersistentData", "GetSongs");
    ASSERT_TRUE(N::Has(songs, "songs"));
    EXPECT_EQ(N::Int(cVexBaseCmdTranslator::GetVexValue(songs, "songs"), "length"), 0);
}

TEST_F(PersistentDataTest, RelativeDifficultyFollowsTheDifferenceOfTheLevels) {
    TextServices texts;
    struct Case {
        int32_t a;
        int32_t b;
        const char* description;
        int32_t modifier;
    };
    for (const Case& c : {Case{3, 1, "Hard", 0}, Case{1, 3, "Easy", -10}, Case{1, 2, "Easy", -5}}) {
        VexValue* info =
            natives.Call("FEPersistentData", "GetRelativeDifficultyInfo", {N::I(c.a), N::I(c.b)});
        EXPECT_EQ(N::Text(info, "description"), c.description) << c.a << " " << c.b;
        EXPECT_EQ(N::Int(info, "modifier"), c.modifier) << c.a << " " << c.b;
    }
}

TEST(Utf8Text, NamesAreWidenedAndCutToTheirBuffer) {
    struct Case {
        const char* text;
        std::u16string expected;
    };
    const Case cases[] = {
        {"Moonwalk", u"Moonwalk"},
        {"Thirteen char", u"Thirteen cha"},  // cut at 12 units
        {"Caf\xC3\xA9", u"Caf\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"a\xFFz", u"a\uFFFDz"},            // a byte that starts no sequence
        {"\xC3", u"\uFFFD"},                // a sequence cut by the end
        {"\xF0\x9F\x8E\xB5!", u"\uFFFD!"},  // beyond UCS-2
        {nullptr, u""},
    };
    for (const Case& c : cases) {
        char16_t out[13];
        const int32_t written = WidenUtf8(c.text, out, 13);
        EXPECT_EQ(std::u16string(out, size_t(written)), c.expected) << (c.text ? c.text : "null");
        EXPECT_EQ(out[written], u'\0');
    }
}

class OptionsTest : public testing::Test {
protected:
    void SetUp() override {
        cOptionsBE::init();
        cOptionsBE::Data.musicVolume = 0.5f;
        cOptionsBE::DataPrev = cOptionsBE::Data;
    }

    TextServices services;
    LanguageLinks links;
    NativesRuntime natives;
};

TEST_F(OptionsTest, DirtyFlagComparesTheRecordWithItsPreviousCopy) {
    auto dirty = [this] {
        return N::Text(natives.Call("Options", "IsRamDirtyFlag"), "isdirtyflag");
    };
    EXPECT_EQ(dirty(), "0");
    natives.Call("Options", "SetMusicVolume", {N::F(0.8f)});
    EXPECT_EQ(dirty(), "1");
    natives.Call("Options", "ResetRamDirtyFlag");
    EXPECT_EQ(dirty(), "0");
    natives.Call("Options", "SetVocalAssistType", {N::I(2)});
    EXPECT_EQ(dirty(), "1");
}

TEST_F(OptionsTest, RestoreBringsTheRecordBackWhileTheAudioKeepsItsVolume) {
    natives.Call("Options", "SetMusicVolume", {N::F(0.8f)});
    EXPECT_EQ(services.activations, 1);
    EXPECT_FLOAT_EQ(services.appliedMusic, 0.8f);
    natives.Call("Options", "RestoreOptions");
    EXPECT_FLOAT_EQ(cOptionsBE::Data.musicVolume, 0.5f);
    EXPECT_EQ(services.activations, 1) << "the audio keeps 0.8 until the options are applied";
    // The microphone and vocal assist wait for "ApplyOptions" too.
    natives.Call("Options", "SetMicVolume", {N::F(0.2f)});
    EXPECT_EQ(services.activations, 1);
    natives.Call("Options", "ApplyOptions");
    EXPECT_EQ(services.activations, 2);
    EXPECT_FLOAT_EQ(services.appliedMusic, 0.5f);
    EXPECT_EQ(links.locales, 1);

    VexValue* settings = natives.Call("Options", "GetOptionsSettings");
    EXPECT_FLOAT_EQ(N::Float(settings, "music"), 0.5f);
    EXPECT_FLOAT_EQ(N::Float(settings, "mic"), 0.2f);
    EXPECT_TRUE(N::Has(settings, "language"));
}

}  // namespace
