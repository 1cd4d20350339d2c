// The saves as someone running `encore` on the demo disc meets them: a reset
// or power press during a save waits for it, storage faults and a damaged
// save are told in one line each on the error output, the storage dialogs
// show there and the input script answers them, and whatever happens the
// files read back valid through encore-tool's save reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "save_command.h"

namespace {

namespace fs = std::filesystem;

const char* const kSaveFiles[] = {"chor.bco", "prof.pro", "banner.bin"};

using gameflow_test::ReadText;

size_t CountLines(const std::string& text, const std::string& part) {
    size_t count = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        count += text.substr(start, end - start).find(part) != std::string::npos ? 1 : 0;
        start = end + 1;
    }
    return count;
}

// Whether encore-tool's reader accepts the file (its dump goes nowhere).
bool SaveReadsBack(const fs::path& file) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int code = savedump::RunSaveCommand({"dump", file.string()}, sink, sink);
    std::fclose(sink);
    return code == 0;
}

class SavesRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // SDL's dummy driver stands for the sound card of --audio runs.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        sDisc = new gameflow_test::DemoDisc();
    }
    static void TearDownTestSuite() {
        delete sDisc;
        sDisc = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(sDisc->Built());
        mWork = gameflow_test::FreshWorkFolder(
            std::string("encore-saves-run-") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { fs::remove_all(mWork); }

    // An input script in which the first remote presses A on the title,
    // which starts the saves' boot check, followed by `more` lines. The
    // title takes A from about 1.4 s (the start-up load registers the 22
    // character archives, a disc seek or two each), so the press comes at
    // 2 s. The script's file.
    std::string TitleScript(const std::string& more = "") const {
        const fs::path path = mWork / "title.txt";
        std::ofstream(path) << "0 0 connect\n2.0 0 state buttons=A\n2.1 0 state buttons=none\n"
                            << more;
        return path.string();
    }

    // Runs encore on the demo disc (or `disc`) for `frames` with the storage
    // in nand/, the input script `input` if any and the further `options`;
    // its error output goes to stderr.txt. Returns the exit code, -1 when it
    // did not exit.
    int Run(int frames, const std::string& input, const std::vector<std::string>& options = {},
            const std::string& disc = "") {
        return gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                          .disc = disc.empty() ? sDisc->Path() : disc,
                                          .folder = mWork,
                                          .input = input,
                                          .frames = frames,
                                          .drawBeforeShots = 0,
                                          .resetCode = 1,
                                          .more = options});
    }
    std::string Errors() const { return gameflow_test::RunErrors(mWork); }
    fs::path Save(const char* name) const { return mWork / "nand" / name; }

    void ExpectThreeValidSaves() {
        for (const char* name : kSaveFiles) {
            EXPECT_TRUE(SaveReadsBack(Save(name))) << name;
        }
    }

    static gameflow_test::DemoDisc* sDisc;
    fs::path mWork;
};

gameflow_test::DemoDisc* SavesRun::sDisc = nullptr;

TEST_F(SavesRun, AResetOrPowerPressDuringASaveWaitsForIt) {
    // The first boot check (A on the title at 2 s) writes the three files,
    // the choreography file first; at 3,200 ms its 1.5 MB write is under way
    // (it takes 0.7 s of flash time).
    struct Case {
        const char* option;
        int exitCode;
        const char* line;
    };
    for (const Case& c : {Case{"--press-reset", 6, "reset pressed while the game saves"},
                          Case{"--press-power", 8, "power pressed while the game saves"}}) {
        SCOPED_TRACE(c.option);
        fs::remove_all(mWork / "nand");
        EXPECT_EQ(Run(720, TitleScript(), {c.option, "3200"}), c.exitCode);
        EXPECT_EQ(CountLines(Errors(), c.line), 1u) << Errors();
        ExpectThreeValidSaves();
    }
}

TEST_F(SavesRun, AnUnusableStorageIsToldOnceAndTheRunGoesOn) {
    // A file where the storage's directory belongs.
    std::ofstream(mWork / "nand") << "not a directory";
    EXPECT_EQ(Run(150, ""), 0);
    const std::string errors = Errors();
    EXPECT_EQ(CountLines(errors, "flash storage"), 1u) << errors;
    EXPECT_NE(errors.find("is unusable (it is not a directory); the game runs without saves"),
              std::string::npos)
        << errors;
    EXPECT_EQ(ReadText(mWork / "nand"), "not a directory");
}

TEST_F(SavesRun, AnArenaTooSmallEndsWithTheOutOfMemoryCode) {
    // One MiB of MEM2 cannot hold the two external frame buffers the
    // graphics manager makes at boot (in any display mode, the anti-aliased
    // one included); two MiB holds them but not the buffer the title's boot
    // check creates the choreography file with.
    struct Case {
        const char* mem2;
        const char* line;
    };
    for (const Case& c :
         {Case{"1",
               "encore: out of memory: MEM2 has no room for the two 573440-byte external "
               "frame buffers; give the game more with --mem2"},
          Case{"2",
               "encore: out of memory: MEM2 has no room for the 1507328-byte buffer that "
               "creates the save file chor.bco; give the game more with --mem2"}}) {
        SCOPED_TRACE(c.mem2);
        fs::remove_all(mWork / "nand");
        EXPECT_EQ(Run(310, TitleScript(), {"--mem2", c.mem2}), 10);
        const std::string errors = Errors();
        EXPECT_EQ(CountLines(errors, "encore: out of memory: "), 1u) << errors;
        EXPECT_EQ(CountLines(errors, c.line), 1u) << errors;
    }
}

TEST_F(SavesRun, TheRoomDialogShowsOnTheErrorOutputAndTheScriptAnswersIt) {
    // Ten free blocks for the 98 the files need; the script answers
    // "continue without saving".
    EXPECT_EQ(Run(310, TitleScript("3500ms answer 1\n"), {"--nand-free", "10"}), 0);
    const std::string errors = Errors();
    // One line says what failed, the dialog (the console's language gives
    // the North American keys) and what each choice does.
    EXPECT_EQ(CountLines(errors,
                         "encore: the flash storage has too little free space for the save "
                         "files; the game shows MC_NA_NAND02 \"The system memory is too full "
                         "to save. Free at least 13 blocks and try again.\" and waits for choice "
                         "1 MC_CONTINUE_WITHOUT_SAVING (goes on without saving) or 2 "
                         "MC_NA_RETURN_WII_MENU (returns to the console menu)"),
              1u)
        << errors;
    EXPECT_EQ(CountLines(errors, "MC_NA_NAND02"), 1u) << errors;
    for (const char* name : kSaveFiles) {
        EXPECT_FALSE(fs::exists(Save(name))) << name;
    }
    // The other answer asks for the system menu, which the shell carries out.
    fs::remove_all(mWork / "nand");
    EXPECT_EQ(Run(310, TitleScript("3500ms answer 2\n"), {"--nand-free", "10"}), 7);
}

TEST_F(SavesRun, ADamagedChoreographyFileIsReplacedAndTheOthersKept) {
    ASSERT_EQ(Run(310, TitleScript()), 0);
    const std::string profiles = ReadText(Save("prof.pro"));
    const std::string banner = ReadText(Save("banner.bin"));
    {
        // An older version word.
        std::fstream file(Save("chor.bco"), std::ios::in | std::ios::out | std::ios::binary);
        file.write("\0\0\0\2", 4);
    }
    // Long enough for the 0.7 s write of the new file.
    EXPECT_EQ(Run(460, TitleScript("3500ms answer 2\n")), 0);
    const std::string errors = Errors();
    EXPECT_EQ(CountLines(errors, "save file chor.bco is damaged"), 1u) << errors;
    // The dialog line carries the localised text between its key and its
    // choices, in the disc's English.
    EXPECT_EQ(CountLines(errors,
                         "a save file is damaged; the game shows MC_NA_NAND07 \"The save file "
                         "of Encore is damaged and cannot be used.\" (deleting removes "
                         "chor.bco; prof.pro, banner.bin kept) and waits for choice 1 "
                         "MC_CONTINUE_WITHOUT_SAVING_LOADING (goes on without loading or "
                         "saving) or 2 MC_DELETE_FILE (deletes it and creates it anew)"),
              1u)
        << errors;
    EXPECT_EQ(CountLines(errors,
                         "deleted the damaged save file chor.bco to create it anew; "
                         "prof.pro, banner.bin kept"),
              1u)
        << errors;
    EXPECT_EQ(ReadText(Save("prof.pro")), profiles);
    EXPECT_EQ(ReadText(Save("banner.bin")), banner);
    ExpectThreeValidSaves();
}

TEST_F(SavesRun, AMissingBannerSourceIsNamedAndTheBannerWrittenOnceTheDiscHasIt) {
    const fs::path disc = mWork / "disc";
    fs::copy(sDisc->Path(), disc, fs::copy_options::recursive);
    fs::remove(disc / "data" / "memcard" / "banner.gci");
    EXPECT_EQ(Run(310, TitleScript(), {}, disc.string()), 0);
    EXPECT_EQ(CountLines(Errors(), "data/memcard/banner.gci is missing from the disc"), 1u)
        << Errors();
    const std::string blank = ReadText(Save("banner.bin"));
    const std::string profiles = ReadText(Save("prof.pro"));
    ExpectThreeValidSaves();

    // The whole disc: the banner gets its picture; nothing else changes.
    EXPECT_EQ(Run(310, TitleScript()), 0);
    EXPECT_EQ(CountLines(Errors(), "missing from the disc"), 0u) << Errors();
    EXPECT_NE(ReadText(Save("banner.bin")), blank);
    EXPECT_EQ(ReadText(Save("prof.pro")), profiles);
    EXPECT_TRUE(SaveReadsBack(Save("banner.bin")));
}

TEST_F(SavesRun, ADiscErrorOnScreenIsToldOnceWhileItLasts) {
    // The box stays up for a second; the game reads on once it is gone.
    std::ofstream(mWork / "events.txt") << "at 2000 status retry for 1000\n";
    EXPECT_EQ(Run(240, "", {"--disc-events", (mWork / "events.txt").string()}), 0);
    const std::string errors = Errors();
    EXPECT_EQ(CountLines(errors,
                         "disc error on screen: the disc cannot be read; the game waits "
                         "and reads again"),
              1u)
        << errors;
    EXPECT_EQ(CountLines(errors, "disc error"), 1u) << errors;
}

TEST_F(SavesRun, AudioPlaysWithoutAWindowAndTheWavIsWrittenAsWell) {
    const fs::path wav = mWork / "run.wav";
    EXPECT_EQ(Run(60, "", {"--audio", "--wav", wav.string()}), 0);
    EXPECT_EQ(CountLines(Errors(), "audio:"), 0u) << Errors();
    // 60 retraces at 32 kHz stereo, 16 bits: about 128 KB after the header.
    ASSERT_TRUE(fs::exists(wav));
    EXPECT_GT(fs::file_size(wav), 100'000u);
}

}  // namespace
