// The choreography tools: text sources through the game's writer and back
// through its reader, the disc's archive and index, and the item check on
// the demo content and on broken item files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "choreo_command.h"
#include "choreo_disc.h"
#include "choreo_source.h"
#include "gamedata/backend/BEImage.h"
#include "itemdb_check.h"
#include "support/command_capture.h"

namespace {

namespace fs = std::filesystem;
using support::CaptureCommand;
using support::CommandResult;

class ChoreoToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFolder = fs::temp_directory_path() / ("choreo-tool-" + std::to_string(::getpid()));
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }
    void Put(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    CommandResult Choreo(const std::vector<std::string>& arguments) {
        return CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return choreotool::RunChoreoCommand(arguments, out, err);
        });
    }
    fs::path mFolder;
};

TEST_F(ChoreoToolTest, SourcesAreReadStrictly) {
    struct Case {
        const char* text;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {"style 0\nstart 2 2\n4 groovy 1\n8 step left\n30 combo 3 # a combo\n", nullptr},
        {"style 1\nstart 1 1\nstart 3 1\n4 groovy 1\nsection 1\n4 step right\n", nullptr},
        {"start 2 2\n4 groovy 1\n", "style"},
        {"style 0\n4 groovy 1\n", "start cell"},
        {"style 3\nstart 2 2\n", "line 1"},
        {"style 0\nstart 5 2\n", "line 2"},
        {"style 0\nstart 2 2\n8 groovy 1\n4 groovy 2\n", "beat order"},
        {"style 0\nstart 2 2\n8 step sideways\n", "left, right"},
        {"style 0\nstart 2 2\n8 spin 1\n", "unknown move"},
        {"style 0\nstart 2 2\n8 groovy 256\n", "0-255"},
        {"style 0\nstart 2 2\n8 groovy 1 2\n", "unexpected"},
        {"style 0\nstart 2 2\nsection 1\nsection 1\n", "line 4"},
        {"style 0\nstart 2 2\n65520 combo 1\n", "beat"},
    };
    for (const Case& c : cases) {
        choreotool::ChoreoSource source;
        std::string error;
        const bool accepted = choreotool::ParseChoreoSource(c.text, source, &error);
        if (c.error == nullptr) {
            EXPECT_TRUE(accepted) << c.text << error;
        } else {
            EXPECT_FALSE(accepted) << c.text;
            EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
        }
    }
}

TEST_F(ChoreoToolTest, WriteThenDumpRoundTrips) {
    Put(mFolder / "duet.txt",
        "style 0\nstart 2 1\nstart 2 1\n4 groovy 1\n8 step left\n10 combo 2\n"
        "section 1\n6 step forwards\n");
    const CommandResult written =
        Choreo({"write", (mFolder / "duet.txt").string(), (mFolder / "duet.bct").string()});
    ASSERT_EQ(written.code, 0) << written.err;
    EXPECT_EQ(fs::file_size(mFolder / "duet.bct"), 36u + 4 * 4);

    const CommandResult second =
        Choreo({"dump", (mFolder / "duet.bct").string(), "--dancer", "1", "--mirrored"});
    ASSERT_EQ(second.code, 0) << second.err;
    // Section 0 mirrored (the left step turns right), then its own section;
    // the shared middle start puts dancer 1 one cell to the right.
    EXPECT_NE(second.out.find("dancer start (3, 1)"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("beat     8 step      right"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("beat     6 step      forwards"), std::string::npos);
    EXPECT_NE(second.out.find("beat    18 begin     sequence 2"), std::string::npos);
    EXPECT_NE(second.out.find("beat    32 complete"), std::string::npos);

    const CommandResult slow = Choreo({"dump", (mFolder / "duet.bct").string(), "--bpm", "60"});
    EXPECT_NE(slow.out.find("    4000 ms beat     4 groovy    1"), std::string::npos) << slow.out;

    EXPECT_EQ(Choreo({"dump", (mFolder / "duet.bct").string(), "--dancer", "2"}).code, 2);
    EXPECT_EQ(Choreo({"dump", (mFolder / "missing.bct").string()}).code, 1);
    EXPECT_EQ(Choreo({"frobnicate"}).code, 2);
}

TEST_F(ChoreoToolTest, TooManyMovesForARecordAreRefused) {
    std::string text = "style 0\nstart 2 2\n";
    for (int beat = 0; beat < 241 * 4; beat += 4) {
        text += std::to_string(beat) + " groovy 0\n";
    }
    Put(mFolder / "long.txt", text);
    const CommandResult result =
        Choreo({"write", (mFolder / "long.txt").string(), (mFolder / "long.bct").string()});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("241 moves do not fit a record of 996 bytes"), std::string::npos)
        << result.err;
}

TEST_F(ChoreoToolTest, DiscFilesListTheChoreographiesInNameOrder) {
    Put(mFolder / "src/007_2_3_01.txt", "style 0\nstart 1 1\n4 groovy 0\nsection 1\n4 groovy 1\n");
    Put(mFolder / "src/001_1_5_00.txt", "style 0\nstart 2 2\n4 groovy 2\n");
    int files = 0;
    std::string error;
    ASSERT_TRUE(choreotool::WriteChoreoDisc(mFolder / "src", mFolder / "disc", &files, &error))
        << error;
    EXPECT_EQ(files, 2);
    std::ifstream list(mFolder / "disc/choreolist.bcl", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(list)), {});
    EXPECT_EQ(bytes, std::string("\0\0\0\2\1\5\0\1\7\3\1\2", 12));

    Put(mFolder / "bad/30_1_5_00.txt", "style 0\nstart 2 2\n");
    EXPECT_FALSE(choreotool::WriteChoreoDisc(mFolder / "bad", mFolder / "disc2", &files, &error));
    EXPECT_NE(error.find("not named"), std::string::npos);
    Put(mFolder / "solo/030_2_5_00.txt", "style 0\nstart 2 2\n4 groovy 0\n");
    EXPECT_FALSE(choreotool::WriteChoreoDisc(mFolder / "solo", mFolder / "disc3", &files, &error));
    EXPECT_NE(error.find("two sections"), std::string::npos) << error;
}

TEST_F(ChoreoToolTest, TheDemoContentPassesTheItemCheck) {
    const CommandResult result = CaptureCommand([](std::FILE* out, std::FILE* err) {
        return choreotool::RunItemDbToolCommand({"check", ENCORE_CONTENT_DIR}, out, err);
    });
    EXPECT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("is consistent"), std::string::npos);
}

TEST_F(ChoreoToolTest, TheItemCheckNamesEachProblem) {
    const fs::path items = mFolder / "disc/data/itemdb";
    fs::create_directories(items);
    for (const auto& entry : fs::directory_iterator(fs::path(ENCORE_CONTENT_DIR) / "data/itemdb")) {
        fs::copy_file(entry.path(), items / entry.path().filename());
    }
    Put(items / "GroovyMoves.xml",
        "<GROOVYMOVES><EXPORTGROOVYMOVES><G_ID>0</G_ID><LEVEL>6</LEVEL><DANCESTYLE>3"
        "</DANCESTYLE><BEATCOUNT>0</BEATCOUNT></EXPORTGROOVYMOVES></GROOVYMOVES>");
    Put(items / "Songs.xml",
        "<SONGS><EXPORTSONGS><G_ID>72</G_ID><LEVEL>0</LEVEL></EXPORTSONGS>"
        "<EXPORTSONGS><G_ID>30</G_ID><LEVEL>1</LEVEL></EXPORTSONGS></SONGS>");
    Put(items / "Sequences.xml",
        "<SEQUENCES><EXPORTSEQUENCES><G_ID>15</G_ID><LEVEL>1</LEVEL><DANCESTYLE>0</DANCESTYLE>"
        "</EXPORTSEQUENCES></SEQUENCES>");
    Put(items / "SequenceMotions.xml",
        "<SEQUENCEMOTIONS><EXPORTSEQUENCEMOTIONS><G_ID>0</G_ID><MOVESETINDEX>1</MOVESETINDEX>"
        "<MOVEINDEX>0</MOVEINDEX><MOTION>2</MOTION></EXPORTSEQUENCEMOTIONS></SEQUENCEMOTIONS>");
    // A prebuilt choreography of a song that does not exist, with a groovy
    // the database does not have.
    Put(mFolder / "src/012_1_1_00.txt", "style 0\nstart 2 2\n4 groovy 9\n8 combo 3\n");
    int files = 0;
    std::string error;
    ASSERT_TRUE(
        choreotool::WriteChoreoDisc(mFolder / "src", mFolder / "disc/data/choreo", &files, &error));
    const CommandResult result = CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return choreotool::RunItemDbToolCommand({"check", (mFolder / "disc").string()}, out, err);
    });
    EXPECT_EQ(result.code, 1);
    for (const char* problem : {
             "svm move 1 (label 1) names groovy 1, which does not exist",
             "groovy 0 has style 3",
             "groovy 0 has level 6",
             "groovy 0 has 0 beats",
             "sequence 0 has id 15",
             "sequence 0: set 1 has 1 swings, set 0 has 0",
             "song 0 has id 72",
             "song 72 has level 0",
             "song 7 is missing",
             "choreography 012_1_1_00 is for song 12, which does not exist",
             "012_1_1_00: dancer 0's groovy at beat 4 is no groovy of style 0",
             "012_1_1_00: dancer 0's combo at beat 8 names no sequence",
         }) {
        EXPECT_NE(result.err.find(problem), std::string::npos) << problem << "\n" << result.err;
    }
}

}  // namespace
