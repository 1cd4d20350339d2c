// The locale writer and encore-tool's "locale" command: sources become the
// six disc files through mkdisc, the same bytes every time, read back by the
// game's reader; malformed sources and files are refused with a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/hash/HashName.h"
#include "locale_command.h"
#include "locale_writer.h"
#include "mkdisc.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;
using localewriter::tLocaleEntry;
using Result = support::CommandResult;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Result Locale(const std::vector<std::string>& arguments) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return localewriter::RunLocaleCommand(arguments, out, err);
    });
}

class LocaleWriter : public support::TempFolderTest {
protected:
    LocaleWriter() : TempFolderTest("localewriter") {}

    // A content folder with the save banner sources every disc needs and the
    // given locale sources.
    fs::path Content(const std::vector<std::pair<std::string, std::string>>& sources) {
        const fs::path content = mFolder / "content";
        fs::create_directories(content);
        fs::copy(fs::path(ENCORE_CONTENT_DIR) / "memcard", content / "memcard",
                 fs::copy_options::recursive);
        for (const auto& [name, text] : sources) {
            Put(content / "locale" / name, text);
        }
        return content;
    }

    Result Mkdisc(const fs::path& content, const fs::path& disc) {
        return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return mkdisc::RunMkdisc(content, disc, out, err);
        });
    }
};

TEST_F(LocaleWriter, SourceLinesAreReadOrRefusedWithTheirPlace) {
    std::vector<tLocaleEntry> entries;
    std::string error;
    ASSERT_TRUE(localewriter::ParseLocaleSource(
        "# comment\n\nA\tone\r\nB\tcaf\xC3\xA9 \xE2\x84\xA2 \\\\ next\nC\t\n", "x.txt", &entries,
        &error))
        << error;
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, "A");
    EXPECT_EQ(entries[0].text, u"one");
    EXPECT_EQ(entries[1].text, u"caf\u00e9 \u2122 \\\\ next");
    EXPECT_EQ(entries[2].text, u"");

    const struct {
        const char* source;
        const char* message;
    } refused[] = {
        {"A\tone\nno tab here\n", "x.txt:2: expected KEY<TAB>text"},
        {"\tno key\n", "x.txt:1: expected KEY<TAB>text"},
        {"A\tone\nA\ttwo\n", "x.txt:2: key A already on line 1"},
        {"A\t\xC3\n", "x.txt:1: the text is not UTF-8 of 16-bit characters"},
        {"A\t\xF0\x9F\x8E\xA4\n", "x.txt:1: the text is not UTF-8 of 16-bit characters"},
        {"A\t\xC0\xAF\n", "x.txt:1: the text is not UTF-8 of 16-bit characters"},
    };
    for (const auto& test : refused) {
        entries.clear();
        error.clear();
        EXPECT_FALSE(localewriter::ParseLocaleSource(test.source, "x.txt", &entries, &error));
        EXPECT_EQ(error, test.message);
    }
}

TEST_F(LocaleWriter, TwoKeysWithOneHashAreRefusedByName) {
    // (65 << 4) + 81 == (66 << 4) + 65.
    ASSERT_EQ(GetHashValue32("AQ"), GetHashValue32("BA"));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(localewriter::BuildLocaleFile({{"AQ", u"one"}, {"X", u"x"}, {"BA", u"two"}},
                                               &bytes, &error));
    EXPECT_NE(error.find("AQ"), std::string::npos) << error;
    EXPECT_NE(error.find("BA"), std::string::npos) << error;

    const fs::path content = Content({{"en.txt", "AQ\tone\nBA\ttwo\n"}});
    const Result made = Mkdisc(content, mFolder / "disc");
    EXPECT_EQ(made.code, 1);
    EXPECT_NE(made.err.find("keys AQ and BA have the same hash"), std::string::npos) << made.err;
}

TEST_F(LocaleWriter, MkdiscWritesSixFilesWithTheOverridesAndTheSameBytesEachTime) {
    const fs::path content = Content({{"en.txt", "TIPS_Loading\tLoading\nITEM_SONG_7\tSong\n"},
                                      {"fr.txt", "TIPS_Loading\tChargement\n"},
                                      {"README.md", "not a source"}});
    ASSERT_EQ(Mkdisc(content, mFolder / "one").code, 0);
    ASSERT_EQ(Mkdisc(content, mFolder / "two").code, 0);
    EXPECT_FALSE(fs::exists(mFolder / "one/locale/en.txt")) << "sources stay off the disc";

    const struct {
        const char* file;
        const char* loading;
    } expected[] = {
        {"feamer.loc", "\"Loading\"\n"}, {"fefren.loc", "\"Chargement\"\n"},
        {"fegrmn.loc", "\"Loading\"\n"}, {"fespan.loc", "\"Loading\"\n"},
        {"feital.loc", "\"Loading\"\n"}, {"fedutc.loc", "\"Loading\"\n"},
    };
    for (const auto& test : expected) {
        SCOPED_TRACE(test.file);
        const fs::path file = mFolder / "one/data/locale" / test.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(ReadAll(file), ReadAll(mFolder / "two/data/locale" / test.file));
        const Result loading = Locale({"get", file.string(), "TIPS_Loading"});
        EXPECT_EQ(loading.code, 0) << loading.err;
        EXPECT_EQ(loading.out, test.loading);
        EXPECT_EQ(Locale({"get", file.string(), "ITEM_SONG_7"}).out, "\"Song\"\n");
    }
}

TEST_F(LocaleWriter, AnOverrideOfAnUnknownKeyStopsMkdisc) {
    const fs::path content =
        Content({{"en.txt", "TIPS_Loading\tLoading\n"}, {"de.txt", "TIPS_Loadnig\tLaden\n"}});
    const Result made = Mkdisc(content, mFolder / "disc");
    EXPECT_EQ(made.code, 1);
    EXPECT_NE(made.err.find("de.txt: key TIPS_Loadnig is not in en.txt"), std::string::npos)
        << made.err;
}

TEST_F(LocaleWriter, TheDemoDiscEnglishFileListsEveryKeyOfItsSource) {
    const fs::path disc = mFolder / "disc";
    ASSERT_EQ(Mkdisc(ENCORE_CONTENT_DIR, disc).code, 0);
    const fs::path source = fs::path(ENCORE_CONTENT_DIR) / "locale/en.txt";
    const Result dump =
        Locale({"dump", (disc / "data/locale/feamer.loc").string(), source.string()});
    ASSERT_EQ(dump.code, 0) << dump.err;

    std::vector<tLocaleEntry> entries;
    std::string error;
    ASSERT_TRUE(localewriter::ParseLocaleSource(ReadAll(source), "en.txt", &entries, &error));
    // The keys the save layer, the songs and the loading screens ask for.
    for (const char* key :
         {"MC_DIALOGTITLE", "MC_CONTINUE_WITHOUT_SAVING", "ITEM_SONG_7", "ITEM_SONG_30",
          "REL_DIFF_NORMAL", "TIP_CHOOSES_NEXT_SONG", "TIPS_Loading", "TIPS_CONTINUE"}) {
        EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const tLocaleEntry& entry) {
            return entry.key == key;
        })) << key;
    }
    size_t lines = 0;
    for (const tLocaleEntry& entry : entries) {
        char hash[16];
        std::snprintf(hash, sizeof hash, "0x%08X\t", GetHashValue32(entry.key.c_str()));
        EXPECT_NE(dump.out.find(std::string(hash) + entry.key + "\t\""), std::string::npos)
            << entry.key;
    }
    for (char character : dump.out) {
        lines += character == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, entries.size());
}

TEST_F(LocaleWriter, TheCommandRefusesMalformedFilesAndMissingKeys) {
    std::vector<uint8_t> good;
    std::string error;
    ASSERT_TRUE(localewriter::BuildLocaleFile({{"A", u"a"}, {"B", u"b"}}, &good, &error));
    const fs::path goodFile = mFolder / "good.loc";
    Put(goodFile, std::string(good.begin(), good.end()));
    // Without its last row the key-hash chunk does not fit the file.
    const fs::path cut = mFolder / "cut.loc";
    Put(cut, std::string(good.begin(), good.end() - 8));
    const fs::path garbage = mFolder / "garbage.loc";
    Put(garbage, "LOCT but nothing else");

    const struct {
        std::vector<std::string> arguments;
        int code;
        const char* err;
    } cases[] = {
        {{"get", goodFile.string(), "C"}, 1, "has no text for C"},
        {{"dump", cut.string()}, 1, "has no valid key-hash chunk"},
        {{"dump", garbage.string()}, 1, "is not a string table"},
        {{"dump", (mFolder / "none.loc").string()}, 1, "cannot read"},
        {{"dump"}, 2, "usage:"},
        {{"list", goodFile.string()}, 2, "usage:"},
    };
    for (const auto& test : cases) {
        const Result result = Locale(test.arguments);
        EXPECT_EQ(result.code, test.code) << test.err;
        EXPECT_NE(result.err.find(test.err), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    const Result dump = Locale({"dump", goodFile.string()});
    EXPECT_EQ(dump.code, 0);
    EXPECT_NE(dump.out.find("\t-\t\"a\"\n"), std::string::npos) << dump.out;
}

}  // namespace
