// The "FELanguage", "MovieCommand" and "FECredits" natives as a movie calls
// them: localised texts, the formatter, the language screen's timer, the
// movie queries and the credits list read from the disc.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "locale_fixture.h"
#include "natives_fixture.h"
#include "support/engine/engine_machine.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/VexColorPickerCustomControl.h"
#include "ui/frontend/cVexCustomControlIntegration.h"
#include "ui/natives/cKVTCmdTranslatorMan.h"
#include "ui/natives/cLanguageCmdTranslator.h"
#include "ui/natives/cMovieCmdTranslator.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexValue.h"

namespace {

using localetest::LocaleDiscTest;
using nativestest::NativesRuntime;
using N = NativesRuntime;

bool IsUndefined(VexValue* value) {
    return value == nullptr || value->isUndefined();
}

TEST(LanguageNatives, RegisteredInOrder) {
    NativesRuntime natives;
    const std::vector<std::pair<const char*, std::vector<const char*>>> tables = {
        {"FELanguage",
         {"GetLanguage", "getBELanguageIndexes", "GetLocaleText", "SimplePrintF",
          "QueryLanguageTimeout", "QueryLanguageResetTimeout"}},
        {"MovieCommand",
         {"QueryMovie", "PlayMovie", "StopMovie", "GetCurrentFrameNumber", "IsPlayingMovie"}},
        {"FECredits", {"GetLine", "GetSettings"}},
    };
    for (const auto& [object, names] : tables) {
        VexValue* self = natives.Object(object);
        ASSERT_NE(self, nullptr) << object;
        for (const char* name : names) {
            const JXStringC key(name);
            VexValue* member = self->objectMemberLookup(self, &key);
            EXPECT_TRUE(member != nullptr && member->isNativeFunction()) << object << "." << name;
        }
    }
    VexValue* indexes = natives.Call("FELanguage", "getBELanguageIndexes");
    const std::pair<const char*, int> languages[] = {{"english", 0}, {"dutch", 5},   {"french", 1},
                                                     {"italian", 4}, {"spanish", 3}, {"german", 2}};
    for (const auto& [name, number] : languages) {
        EXPECT_EQ(N::Int(indexes, name), number) << name;
    }
}

// Every object the movies see, with all its natives: 261 in the 15.
TEST(NativesRegistry, TheFifteenObjectsHoldAllTheirNatives) {
    NativesRuntime natives;
    const cKVTCmdTranslatorMan& man = natives.variables->GetTranslatorMan();
    int total = 0;
    for (int32_t i = 0; i < cKVTCmdTranslatorMan::kNumTranslators; ++i) {
        cVexBaseCmdTranslator* translator = man.GetTranslator(i);
        ASSERT_NE(translator, nullptr) << i;
        VexNativeHash* table = translator->GetNativeHashVirtual();
        ASSERT_NE(table, nullptr) << translator->GetName();
        for (VexHashItem* item = table->GetFirstItem(); item != nullptr;
             item = table->GetNextItem(item)) {
            total += item->value != nullptr && item->value->isNativeFunction() ? 1 : 0;
        }
    }
    EXPECT_EQ(cKVTCmdTranslatorMan::kNumTranslators, 15);
    EXPECT_EQ(total, 261);
}

TEST(LanguageNatives, SimplePrintFTakesAsManyStringsAsItsCountSays) {
    NativesRuntime natives;
    struct Case {
        const char* format;
        VexValue* count;
        const char* out;
    };
    const Case cases[] = {
        {"%s-%s", N::I(1), "x-"},     {"%s-%s", N::I(2), "x-y"},   {"%s/%s/%s", N::I(3), "x/y/z"},
        {"[%s%s%s]", N::I(4), "[]"},  {"[%s%s%s]", N::I(0), "[]"}, {"[%s%s%s]", N::I(-1), "[]"},
        {"%n%d%s", N::I(1), "%n%dx"}, {"%s", N::F(2.9f), "x"},  // the count is truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        VexValue* result = natives.Call("FELanguage", "SimplePrintF",
                                        {N::S(c.format), c.count, N::S("x"), N::S("y"), N::S("z")});
        EXPECT_EQ(N::Text(result), c.out);
    }
}

// Ticks of the fake system timer; the count wraps as the timer's does.
uint32_t gTicks = 0;

TEST(LanguageNatives, QueryLanguageTimeoutCountsMoreThanAThousandTicksAndPreloads) {
    NativesRuntime natives;
    nativestest::RecordingLinks links;
    cLanguageCmdTranslator::sTickSource = [] { return static_cast<int32_t>(gTicks); };
    cLanguageCmdTranslator::sState = 0;
    gTicks = 2147483000u;  // the count wraps during the wait
    auto query = [&] {
        return N::Bool(natives.Call("FELanguage", "QueryLanguageTimeout"), nullptr);
    };
    EXPECT_FALSE(query());
    EXPECT_EQ(links.log, std::vector<std::string>{"preload:start"});
    gTicks += 1000;
    EXPECT_FALSE(query()) << "exactly 1,000 ticks";
    gTicks += 1;
    EXPECT_TRUE(query());
    gTicks += 5000;
    EXPECT_TRUE(query());
    EXPECT_EQ(links.log.size(), 1u) << "one preload per period";
    EXPECT_TRUE(IsUndefined(natives.Call("FELanguage", "QueryLanguageResetTimeout")));
    EXPECT_FALSE(query()) << "a new period starts";
    EXPECT_EQ(links.log.size(), 2u);
    gTicks += 10;
    EXPECT_FALSE(query());
    cLanguageCmdTranslator::sTickSource = nullptr;
    cLanguageCmdTranslator::sState = 0;
}

// Answers the movie natives as a player that plays until told it ended.
class FakeMovie final : public iFEMovieControls {
public:
    FakeMovie() { SetFEMovieControls(this); }
    ~FakeMovie() override { SetFEMovieControls(nullptr); }
    bool Init(const char* name) override {
        names.emplace_back(name);
        if (active) {
            return false;
        }
        active = playing = true;
        return true;
    }
    void Stop() override {
        ++stops;
        active = playing = false;
    }
    bool IsActive() const override { return active; }
    bool IsPlaying() const override { return playing; }
    int32_t GetCurrentFrameNumber() const override { return 42; }

    std::vector<std::string> names;
    bool active = false;
    bool playing = false;
    int stops = 0;
};

TEST(MovieNatives, QueriesFollowThePlayer) {
    NativesRuntime natives;
    auto boolean = [&](const char* method) {
        return N::Bool(natives.Call("MovieCommand", method), nullptr);
    };
    auto frame = [&] {
        return N::Int(natives.Call("MovieCommand", "GetCurrentFrameNumber"), "frameNumber");
    };
    // Without a player.
    EXPECT_FALSE(boolean("QueryMovie"));
    EXPECT_FALSE(boolean("IsPlayingMovie"));
    EXPECT_EQ(frame(), -1);

    FakeMovie movie;
    EXPECT_TRUE(IsUndefined(natives.Call("MovieCommand", "PlayMovie", {N::S("intro")})));
    EXPECT_EQ(movie.names, std::vector<std::string>{"intro"});
    EXPECT_FALSE(boolean("QueryMovie")) << "false while it plays";
    EXPECT_TRUE(boolean("IsPlayingMovie"));
    EXPECT_EQ(frame(), 42);
    // Paused by Home: active, not playing.
    movie.playing = false;
    EXPECT_TRUE(boolean("QueryMovie"));
    EXPECT_EQ(frame(), -1);
    natives.Call("MovieCommand", "StopMovie");
    EXPECT_EQ(movie.stops, 0) << "only a playing movie is stopped";
    movie.playing = true;
    natives.Call("MovieCommand", "StopMovie");
    EXPECT_EQ(movie.stops, 1);
    EXPECT_TRUE(boolean("QueryMovie")) << "true once the movie has ended";
}

TEST(CharacterNatives, PickerQueriesAnswerFromTheDrawnTriangle) {
    EXPECT_EQ(support::RunWithEngineHeap([] {
                  NativesRuntime natives;
                  {
                      cVexCustomControlIntegration controls(false);
                      // Where Render places picker 1's triangle for a 90 x 90 shape.
                      controls.getColorPickerControl(1)->PlaceTriangle(0.0f, 0.0f, 90.0f, 90.0f);
                      VexValue* inside = natives.Call("FECharacter", "GetColorPickerCoords",
                                                      {N::I(1), N::I(45), N::I(60)});
                      EXPECT_TRUE(N::Bool(inside, "valid"));
                      VexValue* weights =
                          natives.Keep(cVexBaseCmdTranslator::GetVexValue(inside, "coords"));
                      EXPECT_NEAR(N::Float(weights, "coord0") + N::Float(weights, "coord1") +
                                      N::Float(weights, "coord2"),
                                  1.0f, 1e-5f);
                      EXPECT_NEAR(N::Float(weights, "coord1"), N::Float(weights, "coord2"), 1e-5f)
                          << "on the middle line B and C weigh the same";
                      VexValue* apex = natives.Call("FECharacter", "GetXYFromCoords",
                                                    {N::I(1), N::Obj({{"coord0", N::F(1.0f)},
                                                                      {"coord1", N::F(0.0f)},
                                                                      {"coord2", N::F(0.0f)}})});
                      EXPECT_EQ(N::Int(apex, "x"), 45);
                      EXPECT_EQ(N::Int(apex, "y"), 6);
                      // Picker 0 was never drawn.
                      VexValue* undrawn = natives.Call("FECharacter", "GetColorPickerCoords",
                                                       {N::I(0), N::I(45), N::I(60)});
                      EXPECT_FALSE(N::Bool(undrawn, "valid"));
                  }
                  // The controls went: the natives answer as before any was drawn.
                  VexValue* gone = natives.Call("FECharacter", "GetColorPickerCoords",
                                                {N::I(1), N::I(45), N::I(60)});
                  EXPECT_FALSE(N::Bool(gone, "valid"));
              }),
              0);
}

class LocaleNativesTest : public LocaleDiscTest {
protected:
    void WriteCredits(const std::string& text) {
        const std::filesystem::path path = mFolder / "data" / "be" / "creditsNTSC.txt";
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(LocaleNativesTest, GetLocaleTextLooksUpOnlyTildeKeys) {
    WriteLocale(0, {{"TITLE", u"The Title"}, {"plain", u"looked up"}});
    RunOnDisc([] {
        cLocalization localization;
        localization.SetLanguage(kBELocaleEnglish, true);
        NativesRuntime natives;
        struct Case {
            const char* text;
            const char* out;
        };
        const Case cases[] = {
            {"~TITLE", "The Title"},
            {"~MISSING", "~MISSING"},
            {"~", "~"},
            {"plain", "plain"},
            {"", ""},
        };
        for (const Case& c : cases) {
            VexValue* result = natives.Call("FELanguage", "GetLocaleText", {N::S(c.text)});
            EXPECT_EQ(N::Text(result, "localetext"), c.out) << c.text;
        }
    });
}

TEST_F(LocaleNativesTest, CreditsNativesHandOutTheListFromTheDisc) {
    WriteLocale(0, {{"CREDITS_TITLE", u"Encore\\\\Credits"}});
    std::string longText(200, 'w');
    WriteCredits(
        "16 40 624 440\n0.5 3.0 0.125\n"
        "1 30 2.0 \"~CREDITS_TITLE\"\n"
        "7 20 1.25 \"" +
        longText + "\"\n");
    RunOnDisc([&] {
        cLocalization localization;
        localization.SetLanguage(kBELocaleEnglish, true);
        NativesRuntime natives;
        VexValue* settings = natives.Call("FECredits", "GetSettings");
        EXPECT_EQ(N::Int(settings, "NumberOfCredits"), 3);
        EXPECT_EQ(N::Int(settings, "StartX"), 16);
        EXPECT_EQ(N::Int(settings, "StartY"), 40);
        EXPECT_EQ(N::Int(settings, "EndX"), 624);
        EXPECT_EQ(N::Int(settings, "EndY"), 440);
        EXPECT_FLOAT_EQ(N::Float(settings, "SpeedMinimum"), 0.5f);
        EXPECT_FLOAT_EQ(N::Float(settings, "SpeedMaximum"), 3.0f);
        EXPECT_FLOAT_EQ(N::Float(settings, "SpeedIncrement"), 0.125f);

        for (int line = 0; line < 2; ++line) {
            VexValue* entry = natives.Call("FECredits", "GetLine", {N::I(line)});
            EXPECT_EQ(N::Text(entry, "Font"), "_VandelTitle");
            EXPECT_EQ(N::Int(entry, "FontSize"), 30);
            EXPECT_EQ(N::Text(entry, "Text"), "~CREDITS_TITLE");
            EXPECT_FLOAT_EQ(N::Float(entry, "LineSpacing"), 2.0f);
            EXPECT_EQ(N::Int(entry, "LineToShow"), line + 1);
        }
        VexValue* cut = natives.Call("FECredits", "GetLine", {N::I(2)});
        EXPECT_EQ(N::Text(cut, "Font"), "_VandelText") << "font 7 reads as 0";
        EXPECT_EQ(N::Text(cut, "Text"), longText.substr(0, 139));
        for (int past : {3, -1, 1000}) {
            EXPECT_TRUE(IsUndefined(natives.Call("FECredits", "GetLine", {N::I(past)}))) << past;
        }
    });
}

}  // namespace
