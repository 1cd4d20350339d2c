// The front end's full-screen movie player over a recording player, and the
// credits list read from text.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "audio/game/audio_stand_ins.h"
#include "host/video.h"
#include "locale_fixture.h"
#include "movieplayer/vex_movie_source.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "ui/frontend/Localization.h"
#include "ui/frontend/cCreditsManager.h"
#include "ui/frontend/cVexMoviePlayer.h"
#include "ui/natives/cLanguageCmdTranslator.h"
#include "ui/natives/cMovieCmdTranslator.h"

namespace {

using localetest::LocaleDiscTest;

// What the recording player was asked, shared by every player it makes.
struct MovieLog {
    std::vector<std::string> calls;
    std::vector<bool> tags;
    bool playing = true;
    bool finished = false;
    bool paused = false;
    int players = 0;
    bool homePressed = false;
    std::vector<std::string> completed;
    // Whether screen dimming was back on when each end was reported.
    std::vector<bool> dimmingAtEnd;
};

MovieLog* gLog = nullptr;

class RecordingSource final : public iVexMovieSource {
public:
    RecordingSource() { ++gLog->players; }
    ~RecordingSource() override { --gLog->players; }
    void QueueFile(const char* video, const char* subtitles) override {
        gLog->calls.push_back(std::string("queue ") + video + " " + subtitles);
    }
    void Pause() override {
        gLog->calls.emplace_back("pause");
        gLog->paused = true;
    }
    void Resume() override {
        gLog->calls.emplace_back("resume");
        gLog->paused = false;
    }
    bool IsFinished() const override { return gLog->finished; }
    bool IsPlaying() const override { return gLog->playing && !gLog->paused; }
    bool IsPaused() const override { return gLog->paused; }
    int32_t GetCurrentFrameNumber() override { return 12; }
    MoviePlayer* GetMoviePlayer() override { return nullptr; }
};

class MoviePlayerTest : public LocaleDiscTest {
protected:
    void SetUp() override {
        LocaleDiscTest::SetUp();
        gLog = &mLog;
        cVexMoviePlayer::sSourceFactory = [](bool useTags) -> iVexMovieSource* {
            gLog->tags.push_back(useTags);
            return new RecordingSource();
        };
        cVexMoviePlayer::sHomePressed = [] { return gLog->homePressed; };
        cVexMoviePlayer::sMovieComplete = [](const char* path) {
            gLog->completed.emplace_back(path);
            // Switching it on answers whether it already was.
            gLog->dimmingAtEnd.push_back(VIEnableDimming(TRUE) == TRUE);
        };
    }
    void TearDown() override {
        cVexMoviePlayer::sSourceFactory = nullptr;
        cVexMoviePlayer::sHomePressed = nullptr;
        cVexMoviePlayer::sMovieComplete = nullptr;
        gLog = nullptr;
        LocaleDiscTest::TearDown();
    }

    // Runs `body` on a machine with a console of `tvFormat` in `languageCode`.
    void Run(uint32_t tvFormat, int32_t languageCode, const std::function<void()>& body) {
        SetConsoleLanguageCode(languageCode);
        RunOnDisc([&] {
            host::video::Settings settings;
            settings.tvFormat = tvFormat;
            host::video::Configure(settings);
            cLocalization localization;
            body();
        });
    }

    MovieLog mLog;
};

TEST_F(MoviePlayerTest, PathsFollowTheTvFormatAndTheLanguage) {
    struct Case {
        uint32_t tvFormat;
        int32_t languageCode;
        const char* name;
        const char* queued;
        bool tags;
    };
    const Case cases[] = {
        {VI_PAL, cConsoleConfig::kLanguageGerman, "intro",
         "queue data/movies/introeu.vp6 data/movies/introge.sub", false},
        {VI_NTSC, cConsoleConfig::kLanguageEnglish, "intro",
         "queue data/movies/introna.vp6 data/movies/introen.sub", false},
        {VI_NTSC, cConsoleConfig::kLanguageDutch, "Tutorial_2-a",
         "queue data/movies/Tutorial_2-ana.vp6 data/movies/Tutorial_2-adu.sub", true},
        {VI_PAL, cConsoleConfig::kLanguageFrench, "intro2",
         "queue data/movies/intro2eu.vp6 data/movies/intro2fr.sub", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mLog = MovieLog();
        Run(c.tvFormat, c.languageCode, [&] {
            cVexMoviePlayer player;
            ASSERT_TRUE(player.Init(c.name));
            EXPECT_TRUE(player.IsActive());
            EXPECT_TRUE(player.IsPlaying());
            EXPECT_EQ(player.GetCurrentFrameNumber(), 12);
        });
        ASSERT_EQ(mLog.calls.size(), 1u);
        EXPECT_EQ(mLog.calls[0], c.queued);
        EXPECT_EQ(mLog.tags, std::vector<bool>{c.tags});
        EXPECT_EQ(mLog.players, 0) << "the player went with its owner";
    }
}

TEST_F(MoviePlayerTest, OneMovieAtATimeAndRefusedNamesCreateNothing) {
    Run(VI_NTSC, cConsoleConfig::kLanguageEnglish, [&] {
        cVexMoviePlayer player;
        const char* const refused[] = {"../x", "a/b",    "a\\b", "intro.vp6",
                                       "",     "in tro", "%s",   "intro\n"};
        for (const char* name : refused) {
            EXPECT_FALSE(player.Init(name)) << name;
            EXPECT_FALSE(player.IsActive()) << name;
        }
        EXPECT_FALSE(player.Init(nullptr));
        EXPECT_EQ(mLog.players, 0);
        // A good name plays after the refusals.
        ASSERT_TRUE(player.Init("intro"));
        EXPECT_EQ(mLog.players, 1);
        EXPECT_FALSE(player.Init("other")) << "a second movie is refused";
        EXPECT_EQ(mLog.players, 1);
        EXPECT_TRUE(player.IsPlaying()) << "the first keeps playing";
        EXPECT_EQ(mLog.calls.size(), 1u);
    });
}

TEST_F(MoviePlayerTest, HomePausesAndTheNextFrameResumesThenTheEndIsReported) {
    Run(VI_NTSC, cConsoleConfig::kLanguageEnglish, [&] {
        cVexMoviePlayer player;
        ASSERT_TRUE(player.Init("intro"));
        EXPECT_EQ(VIEnableDimming(FALSE), FALSE) << "no dimming while a movie plays";
        player.Update();
        EXPECT_TRUE(mLog.calls.size() == 1u) << "playing, no Home: nothing to do";
        mLog.homePressed = true;
        player.Update();
        EXPECT_TRUE(mLog.paused);
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_EQ(player.GetCurrentFrameNumber(), 0) << "0 unless playing";
        player.Update();  // still held: stays paused, no second pause
        mLog.homePressed = false;
        player.Update();
        EXPECT_FALSE(mLog.paused);
        EXPECT_EQ(mLog.calls,
                  (std::vector<std::string>{"queue data/movies/introna.vp6 data/movies/introen.sub",
                                            "pause", "resume"}));
        EXPECT_TRUE(mLog.completed.empty());
        EXPECT_TRUE(Audio::AudioStandIns().IsMovieActive());

        mLog.finished = true;
        player.Update();
        EXPECT_EQ(mLog.completed, std::vector<std::string>{"data/movies/introna.vp6"});
        EXPECT_EQ(mLog.dimmingAtEnd, std::vector<bool>{true}) << "dimming is back on first";
        EXPECT_FALSE(player.IsActive());
        EXPECT_EQ(mLog.players, 0);
        EXPECT_FALSE(Audio::AudioStandIns().IsMovieActive());
        player.Update();
        EXPECT_EQ(mLog.completed.size(), 1u) << "told once";
        // A new movie may start now.
        mLog.finished = false;
        EXPECT_TRUE(player.Init("intro"));
    });
    EXPECT_FALSE(Audio::AudioStandIns().IsMovieActive()) << "no player, no movie";
}

TEST_F(MoviePlayerTest, MovieNativesAnswerFromThePlayer) {
    Run(VI_NTSC, cConsoleConfig::kLanguageEnglish, [&] {
        EXPECT_FALSE(FEMovieControls().Init("intro")) << "no player installed";
        {
            cVexMoviePlayer player;
            EXPECT_EQ(&FEMovieControls(), &player);
            EXPECT_TRUE(FEMovieControls().Init("intro"));
            EXPECT_TRUE(FEMovieControls().IsPlaying());
            FEMovieControls().Stop();
            EXPECT_EQ(mLog.completed.size(), 1u);
        }
        EXPECT_FALSE(FEMovieControls().IsActive());
    });
}

// The game's movie player under the UI's: a movie that is not on the disc
// ends on the player's own, is reported to the scripts, and never shows a
// frame.
class GameMovieTest : public LocaleDiscTest {
protected:
    void SetUp() override {
        LocaleDiscTest::SetUp();
        cVexMoviePlayer::sMovieComplete = [](const char* path) { gCompleted.emplace_back(path); };
        cVexMoviePlayer::sHomePressed = [] { return false; };
        movie_links::InstallVexMovieSource();
        gCompleted.clear();
    }
    void TearDown() override {
        cVexMoviePlayer::sMovieComplete = nullptr;
        cVexMoviePlayer::sHomePressed = nullptr;
        cVexMoviePlayer::sSourceFactory = nullptr;
        LocaleDiscTest::TearDown();
    }
    static inline std::vector<std::string> gCompleted;
};

TEST_F(GameMovieTest, AMissingMovieEndsAndIsReportedWithoutAFrame) {
    RunOnDisc([] {
        cLocalization localization;
        cVexMoviePlayer player;
        ASSERT_TRUE(player.Init("intro"));
        EXPECT_TRUE(player.IsActive());
        EXPECT_TRUE(Audio::AudioStandIns().IsMovieActive());
        int frames = 0;
        int shown = 0;
        for (; frames < 600 && player.IsActive(); ++frames) {
            shown = std::max(shown, player.GetCurrentFrameNumber());
            player.Update();
            OSSleepMilliseconds(16);
        }
        EXPECT_FALSE(player.IsActive()) << "still active after " << frames << " frames";
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(gCompleted, std::vector<std::string>{"data/movies/introna.vp6"});
        EXPECT_FALSE(Audio::AudioStandIns().IsMovieActive());
    });
}

// Credits text with the seven settings and then `entries`.
std::string Credits(const std::string& entries) {
    return "10 20 600 460 0.5 4.0 0.25\n" + entries;
}

// The entries live in the game's memory, so the reading runs on the machine.
class CreditsListTest : public LocaleDiscTest {};

TEST_F(CreditsListTest, SettingsAndEntriesAreReadValueByValue) {
    RunOnDisc([] {
        struct Case {
            const char* what;
            std::string text;
            int count;
        };
        const Case cases[] = {
            {"settings only", Credits(""), 0},
            {"settings one per line", "10\n20\n600\n460\n0.5\n4.0\n0.25\n", 0},
            {"one entry", Credits("1 28 1.5 \"Title\"\n"), 1},
            {"two entries on one line", Credits("0 20 1.0 \"A\" 1 30 2.0 \"B\""), 2},
            {"an entry over four lines", Credits("0\n20\n1.0\n\"A b\"\n"), 1},
            {"an empty text is skipped", Credits("0 20 1.0 \"\" 0 22 1.0 \"Next\""), 1},
            {"trailing white space", Credits("0 20 1.0 \"A\"\n\n   \n"), 1},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            cCreditsManager credits(c.text.data(), static_cast<int32_t>(c.text.size()));
            EXPECT_EQ(credits.mStartX, 10);
            EXPECT_EQ(credits.mStartY, 20);
            EXPECT_EQ(credits.mEndX, 600);
            EXPECT_EQ(credits.mEndY, 460);
            EXPECT_FLOAT_EQ(credits.mSpeedMinimum, 0.5f);
            EXPECT_FLOAT_EQ(credits.mSpeedMaximum, 4.0f);
            EXPECT_FLOAT_EQ(credits.mSpeedIncrement, 0.25f);
            EXPECT_EQ(credits.GetCount(), c.count);
        }
        const std::string text = Credits("0 20 1.0 \"\" 1 22 1.5 \"Next\" 5 18 0.5 \"Odd font\"");
        cCreditsManager credits(text.data(), static_cast<int32_t>(text.size()));
        ASSERT_EQ(credits.GetCount(), 2);
        EXPECT_STREQ(credits.GetEntry(0)->text.c_str(), "Next");
        EXPECT_STREQ(credits.GetEntry(0)->fontName.c_str(), "_VandelTitle");
        EXPECT_EQ(credits.GetEntry(0)->fontSize, 22);
        EXPECT_FLOAT_EQ(credits.GetEntry(0)->lineSpacing, 1.5f);
        EXPECT_EQ(credits.GetEntry(0)->lineToShow, 0);
        EXPECT_STREQ(credits.GetEntry(1)->fontName.c_str(), "_VandelText") << "index 5 reads as 0";
        EXPECT_EQ(credits.GetEntry(2), nullptr);
        EXPECT_EQ(credits.GetEntry(-1), nullptr);

        cCreditsManager empty(nullptr, 0);
        EXPECT_EQ(empty.GetCount(), 0);
        EXPECT_EQ(empty.mEndY, 0);
    });
}

TEST_F(CreditsListTest, EntriesPastTheTableAreDropped) {
    RunOnDisc([] {
        std::string entries;
        for (int i = 0; i < cCreditsManager::kMaxEntries + 5; ++i) {
            entries += "0 20 1.0 \"Line " + std::to_string(i) + "\"\n";
        }
        const std::string text = Credits(entries);
        cCreditsManager credits(text.data(), static_cast<int32_t>(text.size()));
        EXPECT_EQ(credits.GetCount(), cCreditsManager::kMaxEntries);
        EXPECT_STREQ(credits.GetEntry(cCreditsManager::kMaxEntries - 1)->text.c_str(), "Line 674");
    });
}

class CreditsLocaleTest : public LocaleDiscTest {};

TEST_F(CreditsLocaleTest, KeyTextsWithForcedBreaksBecomeOneEntryPerLine) {
    WriteLocale(0, {{"CREDITS_TITLE", u"One\\\\Two\\\\Three"},
                    {"ONE_LINE", u"Single"},
                    {"RUN", u"A\\\\\\B"},
                    {"PLAIN\\\\\\\\", u"x\\\\y"}});
    RunOnDisc([] {
        cLocalization localization;
        localization.SetLanguage(kBELocaleEnglish, true);
        const std::string text = Credits(
            "1 30 2.0 \"~CREDITS_TITLE\" 0 20 1.0 \"~ONE_LINE\" 0 20 1.0 \"~MISSING\" "
            "0 20 1.0 \"PLAIN\\\\\\\\\" 0 20 1.0 \"~RUN\"");
        cCreditsManager credits(text.data(), static_cast<int32_t>(text.size()));
        struct Expected {
            const char* text;
            int lineToShow;
        };
        const Expected expected[] = {
            {"~CREDITS_TITLE", 1}, {"~CREDITS_TITLE", 2}, {"~CREDITS_TITLE", 3}, {"~ONE_LINE", 0},
            {"~MISSING", 0},       {"PLAIN\\\\\\\\", 0},  {"~RUN", 1},           {"~RUN", 2},
        };
        ASSERT_EQ(credits.GetCount(), 8);
        for (int i = 0; i < 8; ++i) {
            SCOPED_TRACE(i);
            EXPECT_STREQ(credits.GetEntry(i)->text.c_str(), expected[i].text);
            EXPECT_EQ(credits.GetEntry(i)->lineToShow, expected[i].lineToShow);
        }
        EXPECT_STREQ(credits.GetEntry(2)->fontName.c_str(), "_VandelTitle");
        EXPECT_EQ(credits.GetEntry(2)->fontSize, 30);
    });
}

TEST(SimplePrintF, FillsStringSlotsOnlyAndKeepsOtherSequences) {
    struct Case {
        const char* format;
        const char* s1;
        const char* s2;
        const char* s3;
        const char* out;
    };
    const Case cases[] = {
        {"%s-%s", "x", "", "", "x-"},           {"%s %s %s", "a", "b", "c", "a b c"},
        {"%s%s%s%s", "a", "b", "c", "abc"},     {"100%% %s", "sure", "", "", "100% sure"},
        {"%n%d%x %s", "a", "", "", "%n%d%x a"}, {"%", "a", "", "", "%"},
        {"end%", "a", "", "", "end%"},          {"", "a", "b", "c", ""},
        {"plain", "a", "", "", "plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cLanguageCmdTranslator::SimplePrintF(c.format, c.s1, c.s2, c.s3), c.out)
            << c.format;
    }
    EXPECT_EQ(cLanguageCmdTranslator::SimplePrintF(nullptr, "a", "b", "c"), "");
    const std::string big(700, 'y');
    const std::string out =
        cLanguageCmdTranslator::SimplePrintF("%s%s%s", big.c_str(), big.c_str(), big.c_str());
    EXPECT_EQ(out.size(), cLanguageCmdTranslator::kMaxFormatted);
}

}  // namespace
