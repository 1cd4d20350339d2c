// The movie assembler and disassembler: round trips, refusals, packages,
// and an independent reading of the bytes they write.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/temp_folder_test.h"
#include "support/vex/vex_movies.h"
#include "vex_commands.h"
#include "vex_movie_print.h"
#include "vex_movie_source.h"
#include "vex_movie_writer.h"
#include "vex_natives.h"

namespace {

// The fields are filled by position, so the order vex, constants, geometry, textures has to match
// the members of MovieFiles.
vexmovie::MovieFiles Files(const vexmovie::Images& images) {
    return {images.vex, images.constants, images.geometry, images.textures};
}

// Parses the text, then writes the parsed movie into images. The checks are EXPECT because ASSERT
// needs a function that returns void, so after a failure the function still goes on and returns
// the images as they stand. "test.vexs" is the file name that error messages carry.
vexmovie::Images Assemble(const std::string& text,
                          const vexmovie::IncludeReader& include = nullptr) {
    vexmovie::Movie movie;
    vexmovie::Images images;
    std::string error;
    EXPECT_TRUE(vexmovie::ParseSource(text, "test.vexs", movie, &error, include)) << error;
    EXPECT_TRUE(vexmovie::Write(movie, images, &error)) << error;
    return images;
}

std::string Print(const vexmovie::Images& images) {
    std::string text;
    std::string error;
    EXPECT_TRUE(vexmovie::PrintSource(Files(images), text, &error)) << error;
    return text;
}

// The fixture's movie is printed first, because the text to compare must be the printer's own.
// Assembling that text has to give the first bytes again, and printing those bytes the same text.
TEST(VexMovieTools, CanonicalSourcesAndImagesRoundTrip) {
    const vexmovie::Images first = support::WriteMovie(support::MinimalMovie());
    const std::string canonical = Print(first);
    const vexmovie::Images again = Assemble(canonical);
    EXPECT_EQ(again.vex, first.vex);
    EXPECT_EQ(again.constants, first.constants);
    EXPECT_EQ(again.geometry, first.geometry);
    EXPECT_EQ(Print(again), canonical) << "dis(asm(x)) = x for the printed form";
    // A second run over the same text catches bytes that depend on something other than the
    // source, such as memory left unset.
    const vexmovie::Images twice = Assemble(canonical);
    EXPECT_EQ(twice.vex, again.vex) << "two runs give the same bytes";
    std::string report;
    EXPECT_TRUE(vexmovie::CheckCanonical(Files(first), report)) << report;
}

TEST(VexMovieTools, MacrosIncludesAndShorthandsExpandToTheCanonicalForm) {
    // $index and $colour take the arguments of the use line in order, so "use panel 1 0xFF00FF00"
    // opens character 1 as a shape filled with that colour.
    const std::string library =
        "macro panel index colour\n"
        "character $index shape\n"
        "  fill solid $colour\n"
        "  roundrect 0 0 100 40 8\n"
        "endmacro\n";
    // Takes the place of the file system: it knows one name and gives back its text and the name
    // it was resolved to. Returning false reports an include that cannot be found.
    const auto include = [&](const std::string& name, const std::string&, std::string& text,
                             std::string& resolved) {
        if (name != "lib/panel.inc") {
            return false;
        }
        text = library;
        resolved = name;
        return true;
    };
    const std::string source =
        "include \"lib/panel.inc\"\n"
        "movie version 7 period 40 stage 640 480 characters 3\n"
        "frame\n"
        "  place depth 1 character 1 flags 0x2\n"
        "use panel 1 0xFF00FF00\n"
        "character 2 shape\n"
        "  fill solid 0xFF0000FF\n"
        "  polygon 0 0 10 0 10 10 0 10\n";
    const vexmovie::Images images = Assemble(source, include);
    const std::string printed = Print(images);
    EXPECT_NE(printed.find("movie version 7 period 40"), std::string::npos) << printed;
    // The source gives no bounds: 0 0 100 40 follows from the first four numbers of the macro's
    // roundrect, and the fifth, 8, does not widen them.
    EXPECT_NE(printed.find("character 1 shape bounds 0 0 100 40"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("roundrect"), std::string::npos) << "shapes print as strips";
    // No include reader is passed this time, so this also shows that the printed text no longer
    // needs the library.
    EXPECT_EQ(Assemble(printed).vex, images.vex);
    EXPECT_EQ(Assemble(printed).geometry, images.geometry);
}

TEST(VexMovieTools, BitmapFillsCarryTheirTexturesInTheMovie) {
    const std::string source =
        "movie period 33 characters 2\n"
        "frame\n"
        "character 1 shape\n"
        "  fill bitmap 0xFFFFFFFF texture 7 matrix 1 0 0 1 0 0\n"
        "  rect 0 0 16 16\n"
        "textures {\n"
        "  shape 7 8 8 8888\n"
        "  checker 2 FF0000 0000FF\n"
        "  end\n"
        "}\n";
    const vexmovie::Images images = Assemble(source);
    // ASSERT, because comparing two empty texture images further down would pass without showing
    // anything.
    ASSERT_FALSE(images.textures.empty());
    const std::string printed = Print(images);
    EXPECT_NE(printed.find("texturedata "), std::string::npos);
    EXPECT_EQ(printed.find("checker"), std::string::npos) << "the container prints as it stands";
    const vexmovie::Images again = Assemble(printed);
    EXPECT_EQ(again.textures, images.textures);
    EXPECT_EQ(again.geometry, images.geometry);

    vexmovie::Movie movie;
    vexmovie::Images refused;
    std::string error;
    // The cut falls at the textures block, since the fill line has "texture" followed by a space
    // and does not match. The new block defines 8 while the fill still asks for 7. Parsing passes
    // all the same; the missing name comes to light in Write.
    ASSERT_TRUE(vexmovie::ParseSource(
        source.substr(0, source.find("textures")) + "textures {\n  shape 8 8 8 8888\n  end\n}\n",
        "test.vexs", movie, &error))
        << error;
    EXPECT_FALSE(vexmovie::Write(movie, refused, &error));
    EXPECT_NE(error.find("no texture named 7"), std::string::npos) << error;
}

TEST(VexMovieTools, MalformedSourcesAreRefusedWithFileAndLine) {
    const std::string head = "movie version 6 period 33 stage 640 480 characters 2\nframe\n";
    const struct {
        const char* name;
        std::string source;
        const char* reason;
    } cases[] = {
        {"return inside try",
         head + "  action {\n    Try 0x1 e c f done\n    Return\n    c:\n    f:\n    done:\n"
                "    End\n  }\n",
         "test.vexs:5: Return inside a Try block"},
        {"an opcode that does nothing", head + "  action {\n    BitURShift\n    End\n  }\n",
         "test.vexs:4: BitURShift"},
        {"unknown statement", head + "  explode 3\n", "test.vexs:3: unknown statement"},
        {"stream not closed", head + "  action {\n    End\n", "a stream is not closed"},
        {"character out of range", head + "  place depth 1 character 9 flags 0x2\n",
         "not a character"},
        {"bad number", head + "  remove x\n", "test.vexs:3: 'x' is not a number"},
        {"no movie line", "frame\n", "test.vexs:1: the source starts with a movie line"},
        {"frame period 0", "movie period 0\n", "frame period of 0"},
    };
    for (const auto& c : cases) {
        vexmovie::Movie movie;
        vexmovie::Images images;
        std::string error;
        // The && runs Write only on a movie that parsed, so a case may be refused at either stage
        // and error holds the message of the stage that refused it.
        const bool ok = vexmovie::ParseSource(c.source, "test.vexs", movie, &error) &&
                        vexmovie::Write(movie, images, &error);
        EXPECT_FALSE(ok) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(VexMovieTools, TheDisassemblerRefusesWhatTheLoaderRefuses) {
    vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
    // The root movie starts at byte 16 and its period word lies 36 bytes in. The word is
    // big-endian, so its low byte is the fourth, at 16 + 36 + 3 = 55. As 33 fits in that byte,
    // clearing it makes the whole word 0.
    images.vex[16 + 36 + 3] = 0;  // frame period 33 -> 0
    std::string text;
    std::string error;
    EXPECT_FALSE(vexmovie::PrintSource(Files(images), text, &error));
    EXPECT_NE(error.find("frame period of 0"), std::string::npos) << error;
}

// Reads the minimal movie with offsets of its own, not the shared layout.
TEST(VexMovieTools, AnIndependentReaderFindsBigEndianWordsOnWordBoundaries) {
    const vexmovie::Images images = support::WriteMovie(support::MinimalMovie());
    const std::vector<uint8_t>& v = images.vex;
    auto be = [&](size_t at) {
        return uint32_t(v[at]) << 24 | uint32_t(v[at + 1]) << 16 | uint32_t(v[at + 2]) << 8 |
               v[at + 3];
    };
    EXPECT_EQ(v[8], ':');
    EXPECT_EQ(v[9], '6');
    // The constants image holds at byte 20 the offset of the root movie in the vex image, so
    // reading has to start there. The helper above reads the vex image alone, hence the shifts by
    // hand.
    const uint32_t root = uint32_t(images.constants[20]) << 24 |
                          uint32_t(images.constants[21]) << 16 |
                          uint32_t(images.constants[22]) << 8 | images.constants[23];
    ASSERT_EQ(root % 4, 0u);
    EXPECT_EQ(be(root), 9u) << "the root is a movie";
    EXPECT_EQ(be(root + 8), 3u) << "three frames";
    EXPECT_EQ(be(root + 20), 8u) << "eight characters";
    EXPECT_EQ(be(root + 36), 33u) << "frame period";
    // The word at root + 24 leads to a table of four-byte offsets indexed by character number,
    // which is why entry 4 is read at table + 4 * 4.
    const uint32_t table = be(root + 24);
    EXPECT_EQ(be(table), root) << "character 0 is the root";
    // The button's release condition: conditions word then its stream.
    const uint32_t button = be(table + 4 * 4);
    EXPECT_EQ(be(button), 4u);
    EXPECT_EQ(be(button + 52), 1u);
    const uint32_t condition = be(button + 56);
    EXPECT_EQ(be(condition), 8u);
    // Frame 0's last control is the action stream: DefineDictionary
    // (0x88) with its word operand (the count, 2) on a word boundary.
    const uint32_t frame0 = be(root + 12);
    // A frame starts with the number of its controls, then the offset of their table. With n
    // controls the last entry is at controls + 4 * (n - 1).
    const uint32_t controls = be(frame0 + 4);
    const uint32_t action = be(controls + 4 * (be(frame0) - 1));
    EXPECT_EQ(be(action), 1u);
    const uint32_t stream = be(action + 4);
    ASSERT_EQ(v[stream], 0x88);
    // The opcode takes one byte, so its operand starts at the next multiple of 4 after it: for a
    // stream at 100 that is 104, and for one at 103 it is 104 too.
    const uint32_t operand = (stream + 1 + 3) & ~3u;
    EXPECT_EQ(be(operand), 2u);
    // The constant image counts its items at word 24, its table at 28.
    const std::vector<uint8_t>& k = images.constants;
    const uint32_t items =
        uint32_t(k[24]) << 24 | uint32_t(k[25]) << 16 | uint32_t(k[26]) << 8 | k[27];
    const uint32_t itemTable =
        uint32_t(k[28]) << 24 | uint32_t(k[29]) << 16 | uint32_t(k[30]) << 8 | k[31];
    EXPECT_EQ(int(items), images.itemCount);
    // Each item takes 8 bytes and the table comes last in the constants image, so its end has to
    // be the image's size exactly; stray bytes after it would fail here.
    EXPECT_EQ(itemTable + items * 8, k.size());
}

// Runs the tool's command inside the test process, on files kept in the temporary folder of the
// base class.
class VexToolCommand : public support::TempFolderTest {
protected:
    VexToolCommand() : TempFolderTest("vextool") {}

    // Returns the exit code. Temporary files serve as the streams because the command writes to
    // FILE pointers. Standard output goes to *output if the caller passes one, and the error text
    // to mErr, which each run replaces.
    int Run(const std::vector<std::string>& arguments, std::string* output = nullptr) {
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = vextool::RunVexCommand(arguments, out, err);
        // The streams stand at their end after the command, so each is rewound before it is read.
        // c is an int so that EOF differs from a byte of 0xFF. Closing the file also deletes it,
        // as it came from tmpfile.
        auto read = [](std::FILE* f) {
            std::string text;
            std::rewind(f);
            for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
                text += char(c);
            }
            std::fclose(f);
            return text;
        };
        const std::string printed = read(out);
        mErr = read(err);
        if (output != nullptr) {
            *output = printed;
        }
        return code;
    }
    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // before its path is returned. Folders in the name have to exist already.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = (mFolder / name).string();
        std::ofstream(path) << text;
        return path;
    }
    std::string mErr;
};

TEST_F(VexToolCommand, PackagesRoundTripAndRefusalsWriteNothing) {
    const std::string canonical = Print(support::WriteMovie(support::MinimalMovie()));
    const std::string source = Write("Menu.vexs", canonical);
    const std::string package = (mFolder / "menu.big").string();
    ASSERT_EQ(Run({"asm", source, "-o", package}), 0) << mErr;
    std::string printed;
    ASSERT_EQ(Run({"dis", package}, &printed), 0) << mErr;
    EXPECT_EQ(printed, canonical);
    std::string check;
    EXPECT_EQ(Run({"dis", package, "--check"}, &check), 0) << check;

    // asm(dis(p)) = p, byte for byte.
    const std::string printedSource = Write("menu2.vexs", printed);
    const std::string package2 = (mFolder / "menu2.big").string();
    ASSERT_EQ(Run({"asm", printedSource, "-o", package2}), 0) << mErr;
    vexmovie::MovieFiles a;
    vexmovie::MovieFiles b;
    ASSERT_TRUE(vextool::ReadMovieFiles(package, a, &mErr)) << mErr;
    ASSERT_TRUE(vextool::ReadMovieFiles(package2, b, &mErr)) << mErr;
    EXPECT_EQ(a.vex, b.vex);
    EXPECT_EQ(a.constants, b.constants);
    EXPECT_EQ(a.geometry, b.geometry);

    const std::string broken =
        Write("broken.vexs", "movie period 33\nframe\n  action {\n    BitURShift\n    End\n  }\n");
    const std::string target = (mFolder / "broken.big").string();
    EXPECT_EQ(Run({"asm", broken, "-o", target}), 1);
    EXPECT_NE(mErr.find("broken.vexs:4"), std::string::npos) << mErr;
    EXPECT_FALSE(std::filesystem::exists(target)) << "a refused source writes nothing";

    std::vector<uint8_t> image = a.vex;
    // The same byte as in the disassembler test above: the low byte of the period word, so 33
    // becomes 0.
    image[16 + 36 + 3] = 0;
    std::ofstream(mFolder / "bad.vex", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    std::ofstream(mFolder / "bad.const", std::ios::binary)
        .write(reinterpret_cast<const char*>(a.constants.data()),
               std::streamsize(a.constants.size()));
    EXPECT_EQ(Run({"dis", (mFolder / "bad.vex").string()}), 1);
    EXPECT_NE(mErr.find("frame period of 0"), std::string::npos) << mErr;
}

}  // namespace

namespace {

TEST_F(VexToolCommand, DiscSourcesBecomeLowerCasePackagesWithSharedIncludes) {
    std::filesystem::create_directories(mFolder / "ui" / "lib");
    std::filesystem::create_directories(mFolder / "ui" / "menus");
    Write("ui/lib/panel.inc",
          "macro panel index\ncharacter $index shape\n  fill solid 0xFF00FF00\n  rect 0 0 8 8\n"
          "endmacro\n");
    // The include names no folder. The package is built as if the source lay in ui/menus, so
    // panel.inc has to be found in the lib folder next to that one.
    const std::string source =
        "include \"panel.inc\"\nmovie period 33 characters 2\nframe\nuse panel 1\n";
    const std::vector<uint8_t> bytes(source.begin(), source.end());
    std::vector<uint8_t> package;
    std::string error;
    ASSERT_TRUE(vextool::WriteVexPackageFromSource(bytes, mFolder / "ui" / "menus", "main.vexs",
                                                   package, &error))
        << error;
    const std::string path = (mFolder / "main.big").string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(package.data()), std::streamsize(package.size()));
    vexmovie::MovieFiles files;
    ASSERT_TRUE(vextool::ReadMovieFiles(path, files, &error)) << error;
    std::string printed;
    ASSERT_TRUE(vexmovie::PrintSource(files, printed, &error)) << error;
    EXPECT_NE(printed.find("character 1 shape bounds 0 0 8 8"), std::string::npos) << printed;

    // Bytes and folder are the same as before; the capital M in the name is the one difference, so
    // the refusal must come from it.
    EXPECT_FALSE(vextool::WriteVexPackageFromSource(bytes, mFolder / "ui" / "menus", "Main.vexs",
                                                    package, &error));
    EXPECT_NE(error.find("lower case"), std::string::npos) << error;
}

// "vex natives" over a disc of one movie, against a list of natives not
// called: the list passes when it names exactly the natives the movie does
// not call, and fails, naming it, when it also names one the movie calls,
// by name or through the storage dialog's answer variable.
TEST_F(VexToolCommand, NativesFailNamingAListedNativeTheDiscCalls) {
    namespace fs = std::filesystem;
    const fs::path flash = mFolder / "disc" / "data" / "fe" / "flash";
    fs::create_directories(flash);
    // Two method calls. The first pushes its method name as a literal, PlaySingleSound on FEAudio.
    // The second takes the name from the variable _level0.gblDialogAnswer, so the call itself does
    // not say which method of FEMemoryCard runs.
    const std::string movie = Write("menu.vexs",
                                    "movie period 33\n"
                                    "frame\n"
                                    "  action {\n"
                                    "    Push \"Highlight\", 1, \"FEAudio\"\n"
                                    "    GetVariable\n"
                                    "    Push \"PlaySingleSound\"\n"
                                    "    CallMethod\n"
                                    "    Pop\n"
                                    "    Push 1, \"FEMemoryCard\"\n"
                                    "    GetVariable\n"
                                    "    Push \"_level0.gblDialogAnswer\"\n"
                                    "    GetVariable\n"
                                    "    CallMethod\n"
                                    "    Pop\n"
                                    "    End\n"
                                    "  }\n");
    ASSERT_EQ(Run({"asm", movie, "-o", (flash / "menu.big").string()}), 0) << mErr;
    // The variable may hold one of several answers, so four PopupResponse natives count as called
    // although the movie makes one such call.
    const std::set<std::string> called = {"FEAudio.PlaySingleSound", "FEMemoryCard.PopupResponseCB",
                                          "FEMemoryCard.PopupResponseINSSPACE",
                                          "FEMemoryCard.PopupResponseINSINODE",
                                          "FEMemoryCard.PopupResponseCorrupt"};
    // The remaining registered natives, written object.native as the list writes them: what a
    // correct list names for this disc.
    std::vector<std::string> notCalled;
    for (const vextool::RegisteredObject& object : vextool::RegisteredNatives()) {
        for (const std::string& native : object.natives) {
            if (called.count(object.name + "." + native) == 0) {
                notCalled.push_back(object.name + "." + native);
            }
        }
    }
    ASSERT_FALSE(notCalled.empty());

    struct Case {
        const char* name;
        std::vector<std::string> listedToo;  // besides every native not called
        int code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"only the natives not called", {}, 0, {}},
        {"a native called by name",
         {"FEAudio.PlaySingleSound"},
         1,
         {"listed as not called, but called: FEAudio.PlaySingleSound\n"}},
        {"a native called through a variable",
         {"FEMemoryCard.PopupResponseCorrupt"},
         1,
         {"listed as not called, but called: FEMemoryCard.PopupResponseCorrupt\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string readme = "# Natives\n\n## Not called by the demo disc\n\n";
        for (const std::string& name : notCalled) {
            readme += "- \"" + name + "\": not on this disc.\n";
        }
        for (const std::string& name : c.listedToo) {
            readme += "- \"" + name + "\": listed by mistake.\n";
        }
        const std::string listed = Write("README.md", readme);
        std::string printed;
        EXPECT_EQ(Run({"natives", (mFolder / "disc").string(), "--listed", listed}, &printed),
                  c.code)
            << printed << mErr;
        // Holds in each case, because the list covers the natives the movie does not call; a wrong
        // extra name leaves none of them out.
        EXPECT_EQ(printed.find("neither called nor listed"), std::string::npos) << printed;
        // Checked both ways: the complaint must appear when the case expects lines and be absent
        // when it expects none.
        EXPECT_EQ(printed.find("listed as not called") != std::string::npos, !c.lines.empty())
            << printed;
        for (const std::string& line : c.lines) {
            EXPECT_NE(printed.find(line), std::string::npos) << line << printed;
        }
    }
}

}  // namespace
