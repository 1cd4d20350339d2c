// The session `make run` plays, on the demo disc: the notice, the unplugged
// screen and the open Home menu look as the committed pictures do; the
// screens' archives come out the same from two mkdisc runs; and the strap
// archive, whose identical pictures are stored once, reads back whole through
// the game's archive reader.
//
// The unplugged screen in French and the microphone's message in Spanish
// come from runs of their own.
//
// A shot that differs stays in the build folder (session-shots/RUN/); after
// checking it, copy it over the golden picture in tests/shell/golden/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/files/big/Big.h"
#include "demo_disc.h"
#include "picture_compare.h"
#include "render/shape/ShapeFile.h"

namespace {

namespace fs = std::filesystem;

// The frames `make run` shoots (60 a second): the notice at full alpha, the
// unplugged screen, the open menu.
struct Shot {
    const char* name;
    unsigned frame;
};

// One run of the game and the shots it is checked by. The unplugged screen
// is taken again on a French console, and a karaoke played on a Spanish
// console with no microphone stops on the microphone's message.
struct GameRun {
    const char* name;
    const char* script;
    const char* options;
    std::vector<Shot> shots;
};

const GameRun kRuns[] = {
    {"session", SESSION_SCRIPT, "", {{"notice", 100}, {"unplugged", 420}, {"home-menu", 600}}},
    {"french", SESSION_SCRIPT, "--lang 3", {{"unplugged-fr", 420}}},
    {"spanish-karaoke",
     ENCORE_CONTENT_DIR "/sessions/freeplay_karaoke.txt",
     "--lang 4 --mic none",
     {{"microphone-es", 1300}}},
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class Disc {
public:
    explicit Disc(const std::string& name) {
        mRoot = fs::temp_directory_path() /
                ("encore-session-" + std::to_string(::getpid()) + "-" + name);
        std::error_code error;
        fs::remove_all(mRoot, error);
        fs::create_directories(mRoot, error);
        const std::string command = std::string(MKDISC_BINARY) + " '" + ENCORE_CONTENT_DIR + "' '" +
                                    (mRoot / "disc").string() + "' > '" +
                                    (mRoot / "mkdisc.log").string() + "' 2>&1";
        mBuilt = std::system(command.c_str()) == 0;
    }
    ~Disc() {
        std::error_code error;
        fs::remove_all(mRoot, error);
    }
    bool built() const { return mBuilt; }
    fs::path path() const { return mRoot / "disc"; }

private:
    fs::path mRoot;
    bool mBuilt = false;
};

// mkdisc run here against the build tree's own run of it.
TEST(ShellSession, ArchivesPackTheSameTwice) {
    Disc first("first");
    gameflow_test::DemoDisc second;
    ASSERT_TRUE(first.built());
    ASSERT_TRUE(second.Built());
    for (const char* archive :
         {"data/strap/strapUS.big", "data/hbm/home.big", "data/textures/tex.big"}) {
        const std::vector<uint8_t> a = ReadFile(first.path() / archive);
        EXPECT_FALSE(a.empty()) << archive;
        EXPECT_EQ(a, ReadFile(fs::path(second.Path()) / archive)) << archive;
    }
}

TEST(ShellSession, StrapPicturesAreStoredOnceAndReadBackWhole) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const std::vector<uint8_t> image = ReadFile(fs::path(disc.Path()) / "data/strap/strapUS.big");
    const qz::core::Big big(image.data(), image.size());
    ASSERT_TRUE(big.IsValid());
    ASSERT_EQ(big.GetCount(), 12);
    std::set<uint64_t> offsets;
    std::set<std::vector<uint8_t>> pictures;
    for (const char* language : {"english", "german", "french", "spanish", "italian", "dutch"}) {
        for (const char* format : {"", "_ws"}) {
            const std::string name = std::string("strapA_us_") + language + format + ".gsh";
            uint64_t offset = 0;
            uint32_t size = 0;
            ASSERT_NE(big.LocateEntry(name.c_str(), 0, &offset, &size), nullptr) << name;
            offsets.insert(offset);
            const auto* bytes = static_cast<const uint8_t*>(big.Locate(name.c_str(), &size));
            ASSERT_NE(bytes, nullptr) << name;
            const KilnShape::ShapeFile shapes(bytes, static_cast<int>(size));
            EXPECT_EQ(shapes.GetEntryCount(), 1) << name;
            pictures.insert(std::vector<uint8_t>(bytes, bytes + size));
        }
    }
    // Two pictures (4:3 and 16:9), each stored once for the six languages.
    EXPECT_EQ(pictures.size(), 2u);
    EXPECT_EQ(offsets.size(), 2u);
}

TEST(ShellSession, ShotsMatchTheCommittedPictures) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    for (const GameRun& run : kRuns) {
        const fs::path shots = fs::path(SHOTS_DIR) / run.name;
        std::error_code error;
        fs::remove_all(shots, error);
        fs::create_directories(shots, error);
        std::string frames;
        for (const Shot& shot : run.shots) {
            frames += (frames.empty() ? "" : ",") + std::to_string(shot.frame);
        }
        const std::string command =
            std::string(ENCORE_BINARY) + " --disc '" + disc.Path() + "' --nand '" +
            (shots / "nand").string() + "' --input '" + run.script + "' " + run.options +
            " --frames " + std::to_string(run.shots.back().frame + 1) + " --shot " + frames +
            " --shot-dir '" + shots.string() + "' > '" + (shots / "run.log").string() + "' 2> '" +
            (shots / "stderr.txt").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << "see " << (shots / "stderr.txt");
        // Nothing on stderr: no file of the screens is missing.
        EXPECT_EQ(ReadFile(shots / "stderr.txt"), std::vector<uint8_t>{}) << run.name;
        for (const Shot& shot : run.shots) {
            char file[32];
            std::snprintf(file, sizeof file, "shot-%06u.png", shot.frame);
            host::video::Picture drawn;
            std::string why;
            ASSERT_TRUE(gxscene_test::ReadPng((shots / file).string(), drawn, why)) << why;
            EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                          drawn, std::string(GOLDEN_DIR) + "/" + shot.name + ".png",
                          "session-drawn", shot.name),
                      "")
                << run.name << "/" << file;
        }
    }
}

}  // namespace
