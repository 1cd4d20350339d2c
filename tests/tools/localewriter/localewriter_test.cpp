// The locale writer and encore-tool's "locale" command: sources become the
// six disc files through mkdisc, the same bytes every time, read back by the
// game's reader; malformed sources and files are refused with a message.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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

// Reads in binary so that the bytes compare exactly. A file that cannot be opened gives an empty
// string and no error, so a test that compares two files has to check that they exist.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Makes the parent folders and replaces an existing file. The temporary stream is closed when the
// statement ends, so the next reader sees the whole text.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

Result Locale(const std::vector<std::string>& arguments) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return localewriter::RunLocaleCommand(arguments, out, err);
    });
}

// Each test works inside mFolder: Content builds the input there and Mkdisc turns it into a disc
// folder, mostly beside it. Locale then reads the finished files through the command.
class LocaleWriter : public support::TempFolderTest {
protected:
    LocaleWriter() : TempFolderTest("localewriter") {}

    // A content folder with the save banner sources every disc needs and the
    // given locale sources.
    fs::path Content(const std::vector<std::pair<std::string, std::string>>& sources) {
        // The copy has no overwrite option and throws on files that already exist, so a test that
        // calls this more than once must remove the content folder in between.
        const fs::path content = mFolder / "content";
        fs::create_directories(content);
        fs::copy(fs::path(ENCORE_CONTENT_DIR) / "memcard", content / "memcard",
                 fs::copy_options::recursive);
        for (const auto& [name, text] : sources) {
            Put(content / "locale" / name, text);
        }
        return content;
    }

    // Runs mkdisc in this process and captures its messages, so that tests can check the exit code
    // and the exact error text.
    Result Mkdisc(const fs::path& content, const fs::path& disc) {
        return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
            return mkdisc::RunMkdisc(content, disc, out, err);
        });
    }
};

// The accepted source covers a comment, a blank line, a CRLF ending whose CR must not reach the
// text, UTF-8 of two and three bytes, a pair of backslashes that passes through unchanged, and a
// key with empty text, which is allowed.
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

    // Refusals name the file and the line, counted from 1. The three encoding cases are a sequence
    // cut short after its lead byte, U+1F3A4, which lies above U+FFFF and does not fit one 16-bit
    // unit, and C0 AF, an overlong form of the slash.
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
        // Both are emptied so that each message is the work of its own source.
        entries.clear();
        error.clear();
        EXPECT_FALSE(localewriter::ParseLocaleSource(test.source, "x.txt", &entries, &error));
        EXPECT_EQ(error, test.message);
    }
}

// Both keys come to 1121: 65 * 16 + 81 and 66 * 16 + 65. A table looked up by hash could not tell
// them apart, so the writer has to refuse and name both. X stands between them so that the clash
// is not between neighbours in the input.
TEST_F(LocaleWriter, TwoKeysWithOneHashAreRefusedByName) {
    // (65 << 4) + 81 == (66 << 4) + 65.
    ASSERT_EQ(GetHashValue32("AQ"), GetHashValue32("BA"));
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(localewriter::BuildLocaleFile({{"AQ", u"one"}, {"X", u"x"}, {"BA", u"two"}},
                                               &bytes, &error));
    EXPECT_NE(error.find("AQ"), std::string::npos) << error;
    EXPECT_NE(error.find("BA"), std::string::npos) << error;

    // The same clash in a source file must stop mkdisc as well, with both keys in its message.
    const fs::path content = Content({{"en.txt", "AQ\tone\nBA\ttwo\n"}});
    const Result made = Mkdisc(content, mFolder / "disc");
    EXPECT_EQ(made.code, 1);
    EXPECT_NE(made.err.find("keys AQ and BA have the same hash"), std::string::npos) << made.err;
}

// French lists its keys in the opposite order to English, so its texts come out right only if they
// are matched by key and not by line. README.md shows that a file without the source ending is
// passed over.
TEST_F(LocaleWriter, MkdiscWritesSixFilesWithEachLanguagesTextsAndTheSameBytesEachTime) {
    const fs::path content =
        Content({{"en.txt", "TIPS_Loading\tLoading\nITEM_SONG_7\tSong\n"},
                 {"fr.txt", "ITEM_SONG_7\tChanson\nTIPS_Loading\tChargement\n"},
                 {"README.md", "not a source"}});
    // Two discs are made from one content folder so that their files can be compared byte for byte
    // below.
    ASSERT_EQ(Mkdisc(content, mFolder / "one").code, 0);
    ASSERT_EQ(Mkdisc(content, mFolder / "two").code, 0);
    EXPECT_FALSE(fs::exists(mFolder / "one/locale/en.txt")) << "sources stay off the disc";

    // A language without a source of its own is written from English.
    const struct {
        const char* file;
        const char* loading;
        const char* song;
    } expected[] = {
        {"feamer.loc", "\"Loading\"\n", "\"Song\"\n"},
        {"fefren.loc", "\"Chargement\"\n", "\"Chanson\"\n"},
        {"fegrmn.loc", "\"Loading\"\n", "\"Song\"\n"},
        {"fespan.loc", "\"Loading\"\n", "\"Song\"\n"},
        {"feital.loc", "\"Loading\"\n", "\"Song\"\n"},
        {"fedutc.loc", "\"Loading\"\n", "\"Song\"\n"},
    };
    for (const auto& test : expected) {
        SCOPED_TRACE(test.file);
        const fs::path file = mFolder / "one/data/locale" / test.file;
        ASSERT_TRUE(fs::is_regular_file(file));
        EXPECT_EQ(ReadAll(file), ReadAll(mFolder / "two/data/locale" / test.file));
        // The get command prints the text in double quotes with a line end, which is why the
        // expected strings carry both.
        const Result loading = Locale({"get", file.string(), "TIPS_Loading"});
        EXPECT_EQ(loading.code, 0) << loading.err;
        EXPECT_EQ(loading.out, test.loading);
        EXPECT_EQ(Locale({"get", file.string(), "ITEM_SONG_7"}).out, test.song);
    }
}

// A translation must give every English key a text of its own and nothing
// more: the source is refused with one line naming the file and the key, and
// the disc folder is left as it was.
TEST_F(LocaleWriter, ATranslationMissingAKeyOrAddingOneStopsMkdiscBeforeAnythingIsWritten) {
    // The order of these keys matters to the messages below: the empty French source lacks all
    // three and is refused for TIPS_Loading, the first one here.
    const std::string english =
        "TIPS_Loading\tLoading\nDESC_GROOVY100\tSide Step\nHUD_ON_FIRE\tON FIRE!\n";
    // The sources leave out a middle key, the last key and all keys. The Italian one has every
    // English key plus a misspelt TIPS_Loadnig, so it is the added key that gets it refused.
    const struct {
        const char* name;
        const char* source;
        const char* message;
    } cases[] = {
        {"de.txt", "TIPS_Loading\tLaden\nHUD_ON_FIRE\tIN FAHRT!\n",
         "de.txt: key DESC_GROOVY100 of en.txt has no text\n"},
        {"nl.txt", "TIPS_Loading\tLaden\nDESC_GROOVY100\tZijstap\n",
         "nl.txt: key HUD_ON_FIRE of en.txt has no text\n"},
        {"fr.txt", "", "fr.txt: key TIPS_Loading of en.txt has no text\n"},
        {"it.txt",
         "TIPS_Loading\tCaricamento\nDESC_GROOVY100\tPasso a lato\nHUD_ON_FIRE\tSCATENATO!\n"
         "TIPS_Loadnig\tCaricamento\n",
         "it.txt: key TIPS_Loadnig is not in en.txt\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Content cannot copy over its earlier files, and the translation of the previous case
        // must not be left in the locale folder.
        fs::remove_all(mFolder / "content");
        const fs::path content = Content({{"en.txt", english}, {test.name, test.source}});
        // An earlier disc stays untouched.
        const fs::path disc = mFolder / "disc";
        // The disc starts each case with one known file, so anything else found in it afterwards
        // came from this run.
        fs::remove_all(disc);
        Put(disc / "earlier.txt", "earlier disc");
        const Result made = Mkdisc(content, disc);
        EXPECT_EQ(made.code, 1);
        EXPECT_EQ(made.out, "");
        // The expected text is the whole of the error output, so a second message or a different
        // path fails the test.
        const std::string line = "mkdisc: " + (content / "locale").string() + "/" + test.message;
        EXPECT_EQ(made.err, line);
        EXPECT_EQ(ReadAll(disc / "earlier.txt"), "earlier disc");
        EXPECT_FALSE(fs::exists(disc / "data")) << "nothing of the new disc is written";

        // Starts at -1 so that the 0 checked below must have been set by the call. Calling the
        // writer directly shows that it checks all sources before it makes the folder, without
        // relying on mkdisc to do so.
        int written = -1;
        std::string error;
        EXPECT_FALSE(localewriter::WriteLocaleFiles(content, mFolder / "direct", &written, &error));
        EXPECT_EQ(written, 0);
        EXPECT_FALSE(fs::exists(mFolder / "direct")) << "not even the English file";
    }
}

// Compares the dump of the English disc file with its source in both directions: every key must
// have its line, and the number of lines must equal the number of entries.
TEST_F(LocaleWriter, TheDemoDiscEnglishFileListsEveryKeyOfItsSource) {
    const fs::path disc = mFolder / "disc";
    ASSERT_EQ(Mkdisc(ENCORE_CONTENT_DIR, disc).code, 0);
    const fs::path source = fs::path(ENCORE_CONTENT_DIR) / "locale/en.txt";
    // Given the source as well, the dump can print key names beside the hashes; the file alone
    // yields "-" for a name, as the last test of the fixture shows.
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
        // The text takes 11 characters, "0x", eight digits and a tab, so it fits with its
        // terminator.
        char hash[16];
        std::snprintf(hash, sizeof hash, "0x%08X\t", GetHashValue32(entry.key.c_str()));
        EXPECT_NE(dump.out.find(std::string(hash) + entry.key + "\t\""), std::string::npos)
            << entry.key;
    }
    // Together with the search above, an equal count rules out extra lines, such as an entry the
    // source does not have.
    for (char character : dump.out) {
        lines += character == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, entries.size());
}

// The letters and digits of a text, ASCII letters lower-cased: spacing,
// punctuation and the Spanish opening marks do not make a copied English text
// a translation.
std::u16string Letters(const std::u16string& text) {
    // For example, "¡ON FIRE!" and "ON FIRE!" both become "onfire", so adding the opening mark
    // does not pass as translating. Two texts without letters or digits both become empty and
    // count as the same.
    std::u16string letters;
    for (char16_t unit : text) {
        if (unit >= u'A' && unit <= u'Z') {
            letters.push_back(static_cast<char16_t>(unit - u'A' + u'a'));
        } else if ((unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') ||
                   (unit > 0x7F && unit != 0xA1 && unit != 0xBF)) {
            letters.push_back(unit);
        }
    }
    return letters;
}

// What the game fills in or acts on: "%d"-style arguments, "<TAG>" and
// "{tag}" substitutions and the forced line break, in order.
std::vector<std::u16string> Placeholders(const std::u16string& text) {
    // For example, "%d of <NAME>" gives "%d" and "<NAME>". The list keeps order and repeats, so
    // two texts match only with the same placeholders in the same sequence.
    std::vector<std::u16string> found;
    for (size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit == u'%' && at + 1 < text.size()) {
            // Two units are taken whatever the second one is, so "%02d" is recorded as "%0".
            // Stepping over the second unit keeps "%%" from being counted as two starts.
            found.push_back(text.substr(at, 2));
            ++at;
        } else if (unit == u'<' || unit == u'{') {
            // The search looks for the closing mark of the same kind. Without one the opening mark
            // is plain text and the scan goes on with the next unit.
            const size_t close = text.find(unit == u'<' ? u'>' : u'}', at);
            if (close != std::u16string::npos) {
                found.push_back(text.substr(at, close - at + 1));
                // The loop's own increment then moves past the closing mark, so nothing inside a
                // tag is scanned again.
                at = close;
            }
        } else if (unit == u'\\' && at + 1 < text.size() && text[at + 1] == u'\\') {
            found.push_back(u"\\\\");
            ++at;
        }
    }
    return found;
}

// Every language of the demo disc speaks its own words: the same keys as
// English, the same placeholders, and no text the English one has but the
// names below.
TEST(DemoDiscLocaleSources, EachLanguageHasTheEnglishKeysInItsOwnWords) {
    // Song titles, the game's name and the characters' names are the same in
    // every language.
    const std::vector<std::u16string> names = {u"Encore",
                                               u"Northern Lights",
                                               u"Snowline Shuffle",
                                               u"Kit",
                                               u"Juno",
                                               u"Petra",
                                               u"Oren",
                                               u"Cody",
                                               u"Tavi",
                                               u"T-Girl",
                                               u"Lucian",
                                               u"Dorian",
                                               u"Selma",
                                               u"Marisa"};
    const fs::path folder = fs::path(ENCORE_CONTENT_DIR) / "locale";
    std::vector<tLocaleEntry> english;
    std::string error;
    ASSERT_TRUE(
        localewriter::ParseLocaleSource(ReadAll(folder / "en.txt"), "en.txt", &english, &error))
        << error;
    // With an empty English list the loops below would have nothing to compare.
    ASSERT_FALSE(english.empty());

    // The writer's own target table drives the check, so a language added there is covered without
    // a change here. English is skipped because it would be compared with itself.
    for (const localewriter::tLocaleTarget& target : localewriter::kLocaleTargets) {
        const std::string name = std::string(target.sourceName) + ".txt";
        if (name == "en.txt") {
            continue;
        }
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(folder / name));
        std::vector<tLocaleEntry> language;
        ASSERT_TRUE(
            localewriter::ParseLocaleSource(ReadAll(folder / name), name, &language, &error))
            << error;
        // Filled while looking for keys English does not have; the loop over the English entries
        // then uses it to find keys the language lacks.
        std::map<std::string, std::u16string> textOfKey;
        for (const tLocaleEntry& entry : language) {
            textOfKey[entry.key] = entry.text;
            EXPECT_TRUE(std::any_of(english.begin(), english.end(),
                                    [&](const tLocaleEntry& e) { return e.key == entry.key; }))
                << entry.key << " is not an English key";
        }
        for (const tLocaleEntry& entry : english) {
            const auto found = textOfKey.find(entry.key);
            if (found == textOfKey.end()) {
                // Recorded without ending the test, so one run lists every missing key.
                ADD_FAILURE() << entry.key << " has no text";
                continue;
            }
            // The order counts too: a translation that swaps two different placeholders fails
            // here.
            EXPECT_EQ(Placeholders(found->second), Placeholders(entry.text)) << entry.key;
            // The exemption applies when the whole English text is a name. A longer text that
            // merely contains one still has to be translated.
            const bool isName = std::find(names.begin(), names.end(), entry.text) != names.end();
            if (!isName) {
                EXPECT_NE(Letters(found->second), Letters(entry.text))
                    << entry.key << " reads as the English text";
            }
        }
    }
}

// Each refusal must give its exit code, a fitting message and no normal output. Code 1 stands for
// a file or key that cannot be used, code 2 for wrong arguments, which also bring up the usage
// text.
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
    // Begins with the letters LOCT but holds plain text after them, so a matching start must not
    // be enough for the reader to accept it.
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
    // The good file is dumped last to show that the refusals above come from the damage and not
    // from the way the files were built. No source is given, so the key column holds "-".
    const Result dump = Locale({"dump", goodFile.string()});
    EXPECT_EQ(dump.code, 0);
    EXPECT_NE(dump.out.find("\t-\t\"a\"\n"), std::string::npos) << dump.out;
}

}  // namespace
