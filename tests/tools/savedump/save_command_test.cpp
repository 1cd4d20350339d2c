// encore-tool save dump: the three save files print their fields through the
// game's readers; files of the wrong size, version or contents, empty files
// and unknown names are refused with a message and print nothing.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "save_command.h"
#include "support/command_capture.h"
#include "support/save_fixture.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

using Result = support::CommandResult;

Result RunSave(const std::vector<std::string>& arguments) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return savedump::RunSaveCommand(arguments, out, err);
    });
}

class SaveDump : public support::TempFolderTest {
protected:
    SaveDump() : TempFolderTest("savedump") {}

    Result Dump(const std::string& name, const std::vector<uint8_t>& bytes) {
        const fs::path path = mFolder / name;
        support::WriteHostFile(path, bytes);
        return RunSave({"dump", path.string()});
    }
};

void ExpectLines(const std::string& text, const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        EXPECT_NE(std::string::npos, text.find(line)) << "missing: " << line << "\nin:\n" << text;
    }
}

void PutBE16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
    bytes.at(offset) = static_cast<uint8_t>(value >> 8);
    bytes.at(offset + 1) = static_cast<uint8_t>(value);
}

void PutText(std::vector<uint8_t>& bytes, size_t offset, const std::u16string& text) {
    for (size_t unit = 0; unit < text.size(); ++unit) {
        PutBE16(bytes, offset + 2 * unit, static_cast<uint16_t>(text[unit]));
    }
}

// A banner as the console lays it out: "WIBN", flags, the speeds of
// `icons` icons, the two lines, an opaque banner picture with one red texel
// and transparent icons.
std::vector<uint8_t> MakeBanner(uint32_t icons) {
    std::vector<uint8_t> bytes(160 + 24'576 + 4'608 * icons, 0);
    support::WriteBE32(bytes, 0, 0x5749424E);
    uint16_t speeds = 0;
    for (uint32_t icon = 0; icon < icons; ++icon) {
        speeds = static_cast<uint16_t>(speeds | (1u << (2 * icon)));
    }
    PutBE16(bytes, 8, speeds);
    PutText(bytes, 32, u"Encore");
    PutText(bytes, 96, u"Save data");
    for (size_t at = 160; at < 160 + 24'576; at += 2) {
        PutBE16(bytes, at, 0x8000);
    }
    PutBE16(bytes, 160, 0xFC00);
    return bytes;
}

TEST_F(SaveDump, ProfilesPrintOptionsSlotsAndEveryProfilesFields) {
    support::ProfilesFileFixture fixture;
    fixture.profiles = {
        {.slot = 0, .character = 2, .name = u"Ann", .totalTokens = 150, .styleLevel = 3},
        {.slot = 5, .character = 10, .name = u"Zo\u00eb", .totalTokens = 7, .styleLevel = 1},
    };
    fixture.playerSlots[1] = 5;
    fixture.playerSlots[2] = -1;
    fixture.musicVolume = 0.5f;
    fixture.vocalAssistType = 2;
    const Result result = Dump("prof.pro", support::MakeProfilesFile(fixture));
    ASSERT_EQ(0, result.code) << result.err;
    EXPECT_EQ("", result.err);
    ExpectLines(result.out,
                {
                    "prof.pro: version 351, 32,768 bytes\n",
                    "options: music volume 0.500 sound volume 1.000 mic volume 0.400 vocal "
                    "assist 2\n",
                    "player slots: 0 5 -1 0\n",
                    "challenges per show: 3\n",
                    "show sabotages: off\n",
                    "slot 0: profile\n  name \"Ann\" character 2 (Petra) order 0 avatar 0\n",
                    "  skin colour: 1.000 0.000 0.000\n",
                    "  stats: tokens 150 spent 0 star shows 0 favourite song 0 luminaro no\n",
                    "  style levels: pop 3 hip-hop 3 teck 3\n",
                    "slot 1: free\n",
                    "slot 5: profile\n  name \"Zo\xc3\xab\" character 10 (Marisa)",
                    "  stats: tokens 7 ",
                    "slot 19: free\n",
                    "profiles: 2 of 20 slots\n",
                });
}

TEST_F(SaveDump, NamesReachTheTerminalAsEscapedPrintableText) {
    // A save file is outside data: an escape sequence in a name must not
    // drive the terminal, and a broken surrogate is shown, not passed on.
    support::ProfilesFileFixture fixture;
    fixture.profiles = {{.slot = 1, .character = 0, .name = u"\x1b[2J\"\\"},
                        {.slot = 2, .character = 0, .name = u"a\xd800z"}};
    const Result result = Dump("prof.pro", support::MakeProfilesFile(fixture));
    ASSERT_EQ(0, result.code) << result.err;
    ExpectLines(result.out, {"name \"\\u001B[2J\\\"\\\\\" character 0 (Kit)",
                             "name \"a\xef\xbf\xbdz\" character 0"});
    EXPECT_EQ(std::string::npos, result.out.find('\x1b'));
}

TEST_F(SaveDump, ChoreographiesPrintEveryUsedHeaderAndItsRecord) {
    support::ChoreographyFileFixture fixture;
    fixture.used = {
        {.song = 1,
         .players = 2,
         .slot = 3,
         .level = 2,
         .name = u"Twirl",
         .creator = u"Ann",
         .recordFill = 0x5A},
        {.song = 71, .players = 1, .slot = 9, .level = 1, .name = u"Last", .creator = u"Bo"},
    };
    const Result result = Dump("chor.bco", support::MakeChoreographyFile(fixture));
    ASSERT_EQ(0, result.code) << result.err;
    ExpectLines(result.out,
                {
                    "chor.bco: version 3, 1,507,328 bytes\n",
                    // 1 x 20 + 1 x 10 + 3 = 33, at 72,032 + 33 x 996.
                    "choreography 33: song 1, 2 players, slot 3, level 2, name \"Twirl\", "
                    "creator \"Ann\", record at 104,900\n"
                    "  record: 996 of 996 bytes non-zero, first bytes 5a 5a 5a",
                    "choreography 1429: song 71, 1 player, slot 9, level 1, name \"Last\", "
                    "creator \"Bo\", record at 1,495,316\n"
                    "  record: 0 of 996 bytes non-zero",
                    "user choreographies: 2 of 1440\n",
                });
}

TEST_F(SaveDump, EmptyChoreographyFileListsNone) {
    const Result result = Dump("chor.bco", support::MakeChoreographyFile({}));
    ASSERT_EQ(0, result.code) << result.err;
    EXPECT_EQ(std::string::npos, result.out.find("choreography "));
    ExpectLines(result.out, {"user choreographies: 0 of 1440\n"});
}

TEST_F(SaveDump, BannersPrintTheirHeaderAndPictures) {
    struct Case {
        uint32_t icons;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {8,
         {"banner.bin: signature \"WIBN\", 61,600 bytes, 8 icons\n", "flags: 0\n",
          "icon speeds: 1 1 1 1 1 1 1 1 (8 frames animated)\n", "title: \"Encore\"\n",
          "comment: \"Save data\"\n",
          "banner image 192x64: 2 distinct texels, 0 transparent, first texel fc00\n",
          "icon 7 48x48: 1 distinct texels, 2304 transparent, first texel 0000\n"}},
        // Fewer icons: the speed pair after the last is 0 and ends the animation.
        {3,
         {"banner.bin: signature \"WIBN\", 38,560 bytes, 3 icons\n",
          "icon speeds: 1 1 1 0 0 0 0 0 (3 frames animated)\n", "icon 2 48x48: "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icons);
        const Result result = Dump("banner.bin", MakeBanner(c.icons));
        ASSERT_EQ(0, result.code) << result.err;
        ExpectLines(result.out, c.lines);
        EXPECT_EQ(std::string::npos, result.out.find("icon " + std::to_string(c.icons) + " "));
    }
}

TEST_F(SaveDump, RefusesWhatTheGameWouldNotRead) {
    const std::vector<uint8_t> profiles = support::MakeProfilesFile({});
    const std::vector<uint8_t> choreographies = support::MakeChoreographyFile({});
    const std::vector<uint8_t> banner = MakeBanner(8);

    auto with = [](std::vector<uint8_t> bytes, size_t offset, uint32_t value) {
        support::WriteBE32(bytes, offset, value);
        return bytes;
    };
    auto resized = [](std::vector<uint8_t> bytes, size_t size) {
        bytes.resize(size, 0);
        return bytes;
    };
    support::ChoreographyFileFixture misplaced;
    misplaced.used = {{.song = 4, .players = 1, .slot = 0, .name = u"x"}};
    std::vector<uint8_t> misplacedBytes = support::MakeChoreographyFile(misplaced);
    misplacedBytes[4 + support::ChoreoRecordIndex(4, 1, 0) * 50] = 5;  // song 5 in song 4's place

    struct Case {
        const char* what;
        std::string name;
        std::vector<uint8_t> bytes;
        std::string message;
    };
    const Case cases[] = {
        {"short profiles", "prof.pro", resized(profiles, 32'767),
         "prof.pro: wrong size: 32,767 bytes, a profiles file has 32,768"},
        {"profiles of an older version", "prof.pro", with(profiles, 0, 350),
         "prof.pro: wrong version 350, the game reads version 351"},
        {"a player slot past the 20", "prof.pro", with(profiles, 4 + 3'440, 20),
         "prof.pro: bad contents"},
        {"a volume that is not a number", "prof.pro", with(profiles, 13'072, 0x7FC00000),
         "prof.pro: bad contents"},
        {"short choreographies", "chor.bco", resized(choreographies, 72'032),
         "chor.bco: wrong size: 72,032 bytes, a choreography file has 1,507,328"},
        {"choreographies of another version", "chor.bco", with(choreographies, 0, 2),
         "chor.bco: wrong version 2, the game reads version 3"},
        {"a header in another song's place", "chor.bco", misplacedBytes, "chor.bco: bad contents"},
        {"a banner one byte short", "banner.bin", resized(banner, 61'599),
         "banner.bin: wrong size: 61,599 bytes"},
        {"a banner without icons", "banner.bin", resized(banner, 24'736),
         "banner.bin: wrong size: 24,736 bytes"},
        {"a banner without its signature", "banner.bin", with(banner, 0, 0x57494241),
         "banner.bin: wrong signature 57494241"},
        {"an empty file", "prof.pro", {}, "the file is empty"},
        {"a file larger than any save", "chor.bco", resized(choreographies, 1'507'329),
         "wrong size: 1,507,329 bytes, larger than any save file"},
        {"an unknown name", "prof.bak", profiles,
         "not a save file name (prof.pro, chor.bco or banner.bin)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = Dump(c.name, c.bytes);
        EXPECT_EQ(1, result.code);
        EXPECT_EQ("", result.out);
        EXPECT_NE(std::string::npos, result.err.find(c.message)) << result.err;
    }
}

TEST_F(SaveDump, RefusesMissingFilesAndWrongArguments) {
    const Result missing = RunSave({"dump", (mFolder / "prof.pro").string()});
    EXPECT_EQ(1, missing.code);
    EXPECT_NE(std::string::npos, missing.err.find("prof.pro: no such file"));

    fs::create_directories(mFolder / "chor.bco");
    const Result folder = RunSave({"dump", (mFolder / "chor.bco").string()});
    EXPECT_EQ(1, folder.code);
    EXPECT_NE(std::string::npos, folder.err.find("chor.bco: no such file"));

    const std::vector<std::vector<std::string>> usages = {
        {}, {"dump"}, {"print", "prof.pro"}, {"dump", "prof.pro", "extra"}};
    for (const auto& arguments : usages) {
        const Result usage = RunSave(arguments);
        EXPECT_EQ(2, usage.code);
        EXPECT_EQ("", usage.out);
        EXPECT_NE(std::string::npos, usage.err.find("usage: encore-tool save dump FILE"));
    }
}

}  // namespace
