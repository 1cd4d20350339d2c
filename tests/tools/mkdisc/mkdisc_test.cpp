// mkdisc: the content folder becomes a disc whose archives read back through
// the game's own archive device and whose packed files through its decoder;
// wrong archive settings stop the build with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "big_writer.h"
#include "content_packers.h"
#include "core/files/big/Big.h"
#include "core/files/zindle/ZindleFormat.h"
#include "host_file.h"
#include "member_reader.h"
#include "mkdisc.h"
#include "render/shape/ShapeFile.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using Result = support::CommandResult;

// A failed read is recorded as a failure but does not end the test, so the caller goes on with
// whatever bytes were read.
Bytes Get(const fs::path& path) {
    Bytes bytes;
    EXPECT_TRUE(bigtool::ReadHostFile(path.string(), bytes)) << path;
    return bytes;
}

// Parent folders are made first, so a test can name a file several folders down in one call, and
// an existing file is replaced. The ASSERT leaves only this helper: the calling test runs on after
// a failed write.
void Put(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(bigtool::WriteHostFile(path.string(), Bytes(text.begin(), text.end()))) << path;
}

// Runs mkdisc within the test process and hands back its exit code and error text. Nothing is
// checked here, because some tests expect the run to be refused.
Result RunMkdisc(const fs::path& content, const fs::path& disc) {
    return support::CaptureCommand(
        [&](std::FILE* out, std::FILE* err) { return mkdisc::RunMkdisc(content, disc, out, err); });
}

// The member as the game reads it; empty with a failure when it does not.
Bytes ReadMember(const fs::path& archive, const std::string& member) {
    // The member comes back unpacked, so callers compare it with the plain source text whether or
    // not the archive stores it packed.
    const bigtool::MemberRead read = bigtool::ReadArchiveMember(archive.string(), member);
    EXPECT_EQ(read.status, bigtool::MemberReadStatus::kOk) << archive << " | " << member;
    return read.bytes;
}

// A content folder of its own: the save banner sources, which every disc
// needs, and the archive folder "a.big" with one member.
fs::path FreshContent(const fs::path& folder) {
    const fs::path content = folder / "content";
    // Tests that loop over cases call this once per case with the same folder. Clearing it first
    // keeps one case's settings or lists from reaching the next.
    fs::remove_all(content);
    fs::create_directories(content);
    fs::copy(fs::path(ENCORE_CONTENT_DIR) / "memcard", content / "memcard",
             fs::copy_options::recursive);
    Put(content / "a.big/one.txt", "one");
    return content;
}

// Content and disc are sibling folders below mFolder, so what mkdisc writes never lands in the
// tree it reads.
class Mkdisc : public support::TempFolderTest {
protected:
    Mkdisc() : TempFolderTest("mkdisc") {}
};

// Read from the build tree's disc, which the mkdisc program wrote from
// content/ (DemoDisc.TwoRunsWriteTheSameTree writes the same tree here).
TEST_F(Mkdisc, TheContentExamplesBecomeAnArchiveAndAPackedFile) {
    const fs::path content = ENCORE_CONTENT_DIR;
    const fs::path disc = ENCORE_DEMO_DISC;
    ASSERT_TRUE(fs::is_directory(disc)) << disc;

    const fs::path source = content / "data/test/sample.big";
    const fs::path archive = disc / "data/test/sample.big";
    ASSERT_TRUE(fs::is_regular_file(archive)) << "the folder became one file";
    for (const char* member : {"hello.txt", "songs/list.txt"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(ReadMember(archive, member), Get(source / member));
    }
    // The settings file lies in the source folder beside the real members, so mkdisc has to leave
    // it out when it packs the folder.
    EXPECT_EQ(bigtool::ReadArchiveMember(archive.string(), "archive.txt").status,
              bigtool::MemberReadStatus::kNoMember)
        << "the settings are not a member";

    // The settings: kind 1, the trailer, the packed list, the companion.
    const Bytes image = Get(archive);
    qz::core::Big big;
    big.SetFile(image.data(), image.size());
    ASSERT_TRUE(big.IsValid());
    EXPECT_EQ(big.GetKind(), qz::core::Big::kKindC0FB);
    // The trailer setting is a letter and three digits; the digits come back here as the number
    // 231.
    int version = 0;
    big.GetDebugInfo(version);
    EXPECT_EQ(version, 231);
    uint64_t offset = 0;
    uint32_t stored = 0;
    ASSERT_NE(big.LocateEntry("songs/list.txt", -1, &offset, &stored), nullptr);
    // The stored size is what the member takes up in the archive. Being smaller than the source
    // shows it was packed, while the ReadMember check above shows that it still unpacks to the
    // same text.
    EXPECT_LT(stored, Get(source / "songs/list.txt").size()) << "stored packed";
    const uint32_t headerSize = qz::core::Big::GetHeaderSize(image.data(), image.size());
    // The companion file must equal the archive's first headerSize bytes. A size of zero has to
    // stop the test here, or an empty companion would match an empty range.
    ASSERT_GT(headerSize, 0u);
    EXPECT_EQ(Get(disc / "data/test/sample.bh"), Bytes(image.begin(), image.begin() + headerSize));

    // The packed file decodes to its source and only the packed form is on
    // the disc.
    const Bytes plain = Get(content / "data/test/greeting.txt.zindle-source");
    const Bytes packed = Get(disc / "data/test/greeting.txt");
    EXPECT_LT(packed.size(), plain.size());
    // The output buffer is exactly as long as the source, so kDone together with equal bytes means
    // that the whole file was decoded.
    Bytes decoded(plain.size());
    const auto result =
        qz::core::codec::DecodeZindle(packed.data(), packed.size(), decoded.data(), decoded.size());
    EXPECT_EQ(result.status, qz::core::codec::ZindleStatus::kDone);
    EXPECT_EQ(decoded, plain);
    EXPECT_FALSE(fs::exists(disc / "data/test/greeting.txt.zindle-source"));
    EXPECT_FALSE(fs::exists(disc / "data/test/sample.big/hello.txt"));
}

TEST_F(Mkdisc, ArchiveSettingsChooseTheKindAndPacking) {
    // A run of 3000 equal letters makes packing visible in the archive's size: stored plain, the
    // image cannot be under 3000 bytes; packed, it falls below that even with the header and the
    // other member.
    const std::string list(3000, 'l');
    struct Case {
        const char* settings;  // null: no archive.txt at all
        int kind;
        bool packed;
    };
    // No settings file and one holding only a comment give the same defaults: kKindBig, unpacked.
    // The last case puts compress before kind, so the order of the settings must not matter.
    const Case cases[] = {
        {nullptr, qz::core::Big::kKindBig, false},
        {"# only a comment\n\n", qz::core::Big::kKindBig, false},
        {"kind 0\ncompress\n", qz::core::Big::kKindBig, true},
        {"kind 1   # spaces and a comment\n", qz::core::Big::kKindC0FB, false},
        {"compress\nkind 2\n", qz::core::Big::kKindViv4, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.settings != nullptr ? test.settings : "(no settings)");
        const fs::path content = FreshContent(mFolder);
        Put(content / "a.big/deep/two.txt", list);
        if (test.settings != nullptr) {
            Put(content / "a.big/archive.txt", test.settings);
        }
        // Each case writes to the same disc folder, so mkdisc also has to replace the a.big left
        // by the case before.
        const Result made = RunMkdisc(content, mFolder / "disc");
        ASSERT_EQ(made.code, 0) << made.err;
        const fs::path archive = mFolder / "disc/a.big";
        const Bytes image = Get(archive);
        qz::core::Big big;
        big.SetFile(image.data(), image.size());
        EXPECT_EQ(big.GetKind(), test.kind);
        EXPECT_EQ(image.size() < list.size(), test.packed) << image.size() << " bytes";
        EXPECT_EQ(ReadMember(archive, "one.txt"), Bytes({'o', 'n', 'e'}));
        EXPECT_EQ(ReadMember(archive, "deep/two.txt"), Bytes(list.begin(), list.end()));
        EXPECT_FALSE(fs::exists(mFolder / "disc/a.bh")) << "no companion unless asked";
    }
}

TEST_F(Mkdisc, WrongArchiveSettingsStopTheBuild) {
    struct Case {
        const char* settings;
        const char* message;
    };
    const Case cases[] = {
        {"kind 3\n", "archive.txt line 1: unknown setting"},
        {"kind\n", "archive.txt line 1: unknown setting"},
        {"compress\nlevel 5\n", "archive.txt line 2: unknown setting"},
        {"compress yes\n", "unknown setting"},
        {"kind 1 2\n", "at most one value"},
        {"trailer 231L\n", "a letter and three digits"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.settings);
        const fs::path content = FreshContent(mFolder);
        Put(content / "a.big/archive.txt", test.settings);
        const Result made = RunMkdisc(content, mFolder / "disc");
        EXPECT_EQ(made.code, 1);
        EXPECT_NE(made.err.find(test.message), std::string::npos) << made.err;
    }
    // Nothing creates no-content, so this run fails on the content folder itself, before any
    // settings matter.
    const Result missing = RunMkdisc(mFolder / "no-content", mFolder / "disc");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;
}

// The script list becomes one archive of the listed disc files, under their
// own names; the list itself stays off the disc.
TEST_F(Mkdisc, TheScriptListBecomesTheScriptArchive) {
    const fs::path content = FreshContent(mFolder);
    Put(content / "data/x/one.xml", "<one/>");
    Put(content / "data/y/two.xml", "<two/>");
    // The comment, the blank line, the leading spaces and the carriage return must all be dropped:
    // the last line has to yield exactly data/y/two.xml.
    Put(content / "scripts/scdat.txt", "# scripts\ndata/x/one.xml\n\n  data/y/two.xml\r\n");
    const fs::path disc = mFolder / "disc";
    const Result made = RunMkdisc(content, disc);
    ASSERT_EQ(made.code, 0) << made.err;
    const fs::path archive = disc / "data/scripts/scdat.big";
    EXPECT_EQ(ReadMember(archive, "data/x/one.xml"), Bytes({'<', 'o', 'n', 'e', '/', '>'}));
    EXPECT_EQ(ReadMember(archive, "data/y/two.xml"), Bytes({'<', 't', 'w', 'o', '/', '>'}));
    EXPECT_FALSE(fs::exists(disc / "scripts"));
}

TEST_F(Mkdisc, AScriptListNamingNoDiscFileStopsTheBuild) {
    struct Case {
        const char* list;
        const char* message;
    };
    const Case cases[] = {
        {"data/x/none.xml\n", "scdat.txt:1: data/x/none.xml is not on the disc"},
        {"# a\n../outside.xml\n", "scdat.txt:2: ../outside.xml is not a path inside the disc"},
        {"/etc/hostname\n", "is not a path inside the disc"},
        {"data/x/./one.xml\n", "is not a path inside the disc"},
        {"data/x/one.xml\ndata/x/one.xml\n", "scdat.txt:2: data/x/one.xml is listed twice"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.list);
        const fs::path content = FreshContent(mFolder);
        // This file exists in every case, so the "./" and duplicate cases cannot fail merely
        // because it is absent.
        Put(content / "data/x/one.xml", "<one/>");
        Put(content / "scripts/scdat.txt", test.list);
        const Result made = RunMkdisc(content, mFolder / "disc");
        EXPECT_EQ(made.code, 1);
        EXPECT_NE(made.err.find(test.message), std::string::npos) << made.err;
    }
}

// A shape recipe becomes its shape file, at the top of the disc and inside an
// archive folder alike, with the pictures it names read from beside it; a
// wrong recipe stops the build with its name.
TEST_F(Mkdisc, ShapeRecipesBecomeShapeFiles) {
    const fs::path content = FreshContent(mFolder);
    const std::string recipe =
        "shape dot 4 4 8888\nfill ff0000ff\nend\n"
        "shape mark 8 8 I8\npalette 000000 ffffff\npicture mark.txt\nend\n";
    // The picture maps its two characters to 000000 and ffffff, the same two colours the recipe's
    // palette lists. The loop adds eight rows of eight characters to match the 8 by 8 size.
    std::string picture = "picture 8 8\ncolour . 000000\ncolour # ffffff\nframe\n";
    for (int row = 0; row < 8; ++row) {
        picture += row % 2 == 0 ? "..##..##\n" : "##..##..\n";
    }
    Put(content / "pics/icons.gsh.txt", recipe);
    Put(content / "pics/mark.txt", picture);
    Put(content / "a.big/inner.gsh.txt", recipe);
    // The picture is written a second time because a recipe looks for it in its own folder.
    Put(content / "a.big/mark.txt", picture);
    const Result made = RunMkdisc(content, mFolder / "disc");
    ASSERT_EQ(made.code, 0) << made.err;

    const Bytes top = Get(mFolder / "disc/pics/icons.gsh");
    EXPECT_FALSE(fs::exists(mFolder / "disc/pics/icons.gsh.txt"));
    const Bytes inner = ReadMember(mFolder / "disc/a.big", "inner.gsh");
    EXPECT_EQ(top, inner) << "one recipe, one file, wherever it lies";
    KilnShape::ShapeFile file(top.data(), top.size());
    ASSERT_EQ(file.GetEntryCount(), 2);
    int offset = 0;
    int size = 0;
    const char* name = nullptr;
    // Entries keep the recipe's order, so index 1 is "mark", the shape whose pixels come from the
    // picture file.
    file.GetEntry(1, offset, size, name);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "mark");
    EXPECT_GT(size, 0);

    // Only the pixel format is wrong here, 9999 in place of 8888. The recipe inside a.big is still
    // valid, so the message has to name this one.
    Put(content / "pics/icons.gsh.txt", "shape dot 4 4 9999\nend\n");
    const Result refused = RunMkdisc(content, mFolder / "disc2");
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("icons.gsh.txt"), std::string::npos) << refused.err;
}

}  // namespace
