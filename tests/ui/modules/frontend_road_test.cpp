// The front end on the demo disc, driven by the session `make run` plays:
// the strap notice, then the title, the main menu and the song list with
// the two demo songs look as the committed pictures do (the main menu at
// 16:9 too); the first run's boot check creates the three save files and a
// profile, and a second run over them creates no second profile. With the
// storage full, the save dialog comes up, its first answer goes on without
// saving, and the storage folder stays empty.
//
// A shot that differs stays in the build folder (road-shots/); after
// checking it, copy it over the golden picture in tests/ui/modules/golden/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "picture_compare.h"
#include "save_printers.h"

namespace {

namespace fs = std::filesystem;

struct Shot {
    const char* name;
    unsigned frame;
};

// Frames of the session (60 a second): the title once "press A" shows, the
// main menu after the saves and the first profile are made, the song list
// before the highlight moves; the dialog is up at 400 when the storage is
// full.
constexpr Shot kTitle{"title", 270};
constexpr Shot kMainMenu{"main-menu", 520};
constexpr Shot kSongList{"song-list", 580};
constexpr Shot kWideMainMenu{"main-menu-16x9", 520};
constexpr Shot kDialog{"save-dialog", 400};
constexpr Shot kMainMenuAfterDialog{"main-menu", 580};
constexpr unsigned kFrames = 581;

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A profiles save as `encore-tool save dump` prints it.
std::string DumpProfiles(const std::vector<uint8_t>& bytes) {
    char* text = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        return "";
    }
    savedump::PrintProfiles(bytes, out, out);
    std::fclose(out);
    std::string dump(text, size);
    std::free(text);
    return dump;
}

class FrontEndRoad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sRoot = fs::temp_directory_path() / ("encore-road-" + std::to_string(::getpid()));
        std::error_code error;
        fs::remove_all(sRoot, error);
        fs::create_directories(sRoot, error);
        sDisc = new gameflow_test::DemoDisc;
    }
    static void TearDownTestSuite() {
        delete sDisc;
        sDisc = nullptr;
        std::error_code error;
        fs::remove_all(sRoot, error);
    }

    // Plays the session over `nand` with the extra host options; the shots
    // go to SHOTS_DIR/NAME-shot-FRAME.png.
    static bool Play(const std::string& name, const fs::path& nand, const std::string& options,
                     const std::vector<Shot>& shots) {
        std::error_code error;
        fs::create_directories(nand, error);
        const fs::path folder = fs::path(SHOTS_DIR) / name;
        fs::remove_all(folder, error);
        fs::create_directories(folder, error);
        std::string frames;
        for (const Shot& shot : shots) {
            frames += (frames.empty() ? "" : ",") + std::to_string(shot.frame);
        }
        const std::string command = std::string(ENCORE_BINARY) + " --disc '" + sDisc->Path() +
                                    "' --nand '" + nand.string() + "' --input '" + SESSION_SCRIPT +
                                    "' --frames " + std::to_string(kFrames) + " --shot " + frames +
                                    " --shot-dir '" + folder.string() + "' " + options + " > '" +
                                    (folder / "run.log").string() + "' 2>&1";
        return std::system(command.c_str()) == 0;
    }

    static void ExpectShot(const std::string& run, const Shot& shot) {
        char file[32];
        std::snprintf(file, sizeof file, "shot-%06u.png", shot.frame);
        host::video::Picture drawn;
        std::string why;
        const fs::path path = fs::path(SHOTS_DIR) / run / file;
        ASSERT_TRUE(gxscene_test::ReadPng(path.string(), drawn, why)) << why;
        EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                      drawn, std::string(GOLDEN_DIR) + "/" + shot.name + ".png",
                      "frontend-road-drawn", std::string(run) + "-" + shot.name),
                  "");
    }

    static inline fs::path sRoot;
    static inline gameflow_test::DemoDisc* sDisc = nullptr;
};

TEST_F(FrontEndRoad, FirstRunShowsTheMenusAndMakesTheSavesOnce) {
    ASSERT_TRUE(sDisc->Built());
    const fs::path nand = sRoot / "nand";
    ASSERT_TRUE(Play("first", nand, "", {kTitle, kMainMenu, kSongList}));
    ExpectShot("first", kTitle);
    ExpectShot("first", kMainMenu);
    ExpectShot("first", kSongList);
    for (const char* file : {"banner.bin", "prof.pro", "chor.bco"}) {
        EXPECT_TRUE(fs::is_regular_file(nand / file)) << file;
    }
    const std::vector<uint8_t> profiles = ReadFile(nand / "prof.pro");
    ASSERT_FALSE(profiles.empty());
    // The title made the first profile (character 0, named after her) in
    // slot 0, and no other.
    const std::string dump = DumpProfiles(profiles);
    EXPECT_NE(dump.find("slot 0: profile\n  name \"Kit\" character 0 ("), std::string::npos)
        << dump;
    EXPECT_NE(dump.find("slot 1: free"), std::string::npos) << dump;

    // The same storage again, on a wide television: the files stay, the
    // first profile is found (nothing is written again) and the main menu
    // spreads over 16:9.
    ASSERT_TRUE(Play("second", nand, "--aspect 16:9", {kWideMainMenu}));
    ExpectShot("second", kWideMainMenu);
    EXPECT_EQ(ReadFile(nand / "prof.pro"), profiles);
    for (const char* file : {"banner.bin", "chor.bco"}) {
        EXPECT_TRUE(fs::is_regular_file(nand / file)) << file;
    }
}

TEST_F(FrontEndRoad, FullStorageAsksAndGoesOnWithoutSaving) {
    ASSERT_TRUE(sDisc->Built());
    const fs::path nand = sRoot / "full";
    ASSERT_TRUE(Play("full", nand, "--nand-free 0", {kDialog, kMainMenuAfterDialog}));
    ExpectShot("full", kDialog);
    // The session's next A answered the dialog with its first button: the
    // title went on to the main menu without saving.
    ExpectShot("full", kMainMenuAfterDialog);
    EXPECT_TRUE(fs::is_empty(nand));
}

}  // namespace
