// encore-tool big: archives of every kind are created, listed and extracted
// through the game's own archive reader and decoder; bad archives, absent
// members and wrong arguments are refused with a message.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "big_commands.h"
#include "big_writer.h"
#include "core/files/big/Big.h"
#include "host_file.h"
#include "support/big_fixture.h"
#include "support/command_capture.h"
#include "support/temp_folder_test.h"
#include "support/zindle_fixture.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using Result = support::CommandResult;

Result RunBig(const std::vector<std::string>& arguments) {
    return support::CaptureCommand([&](std::FILE* out, std::FILE* err) {
        return bigtool::RunBigCommand(arguments, out, err);
    });
}

class BigCommand : public support::TempFolderTest {
protected:
    BigCommand() : TempFolderTest("bigtool") {}

    void SetUp() override {
        TempFolderTest::SetUp();
        // Member names are the paths given on the command line, so the
        // commands run from the fixture folder with relative names.
        mPrevious = fs::current_path();
        fs::current_path(mFolder);
    }
    void TearDown() override {
        fs::current_path(mPrevious);
        TempFolderTest::TearDown();
    }

    static void Put(const std::string& name, const Bytes& bytes) {
        ASSERT_TRUE(bigtool::WriteHostFile(name, bytes)) << name;
    }
    static Bytes Get(const std::string& path) {
        Bytes bytes;
        EXPECT_TRUE(bigtool::ReadHostFile(path, bytes)) << path;
        return bytes;
    }

    fs::path mPrevious;
};

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

TEST_F(BigCommand, CreateListAndExtractEveryKind) {
    const Bytes packable = support::MixedData(60000, 5);
    const Bytes tiny = Text("tiny member");
    struct Case {
        std::vector<std::string> options;
        const char* kindLine;
        bool packed;
    };
    const Case cases[] = {
        {{}, "kind 0, 2 members, version 0", false},
        {{"--kind", "1"}, "kind 1, 2 members, version 0", false},
        {{"--kind", "2"}, "kind 2, 2 members, version 0", false},
        {{"--compress"}, "kind 0, 2 members, version 0", true},
        {{"--kind", "1", "--compress", "--trailer", "L231"},
         "kind 1, 2 members, version 231",
         true},
        {{"--kind", "2", "--compress"}, "kind 2, 2 members, version 0", true},
    };
    Put("song.bin", packable);
    Put("tiny.txt", tiny);
    for (const Case& test : cases) {
        std::vector<std::string> create = {"create"};
        create.insert(create.end(), test.options.begin(), test.options.end());
        create.insert(create.end(), {"out.big", "song.bin", "tiny.txt"});
        SCOPED_TRACE(test.kindLine + std::string(test.packed ? " packed" : ""));
        const Result made = RunBig(create);
        ASSERT_EQ(made.code, 0) << made.err;

        const Result listed = RunBig({"list", "out.big"});
        ASSERT_EQ(listed.code, 0) << listed.err;
        EXPECT_EQ(listed.out.rfind(test.kindLine, 0), 0u) << listed.out;
        const std::string sizeText = "size " + std::to_string(packable.size());
        EXPECT_NE(listed.out.find(sizeText), std::string::npos) << "the expanded size is listed\n"
                                                                << listed.out;
        if (test.kindLine[5] != '2') {
            EXPECT_NE(listed.out.find("song.bin"), std::string::npos) << listed.out;
            EXPECT_EQ(listed.out.find("zindle") != std::string::npos, test.packed) << listed.out;
        }
        const Bytes archive = Get("out.big");
        if (test.packed) {
            EXPECT_LT(archive.size(), packable.size()) << "the member was stored packed";
        } else {
            EXPECT_GT(archive.size(), packable.size());
        }

        for (const auto& [member, content] :
             {std::pair<std::string, Bytes>{"song.bin", packable}, {"tiny.txt", tiny}}) {
            fs::remove("extracted");
            const Result extracted = RunBig({"extract", "out.big", member, "extracted"});
            ASSERT_EQ(extracted.code, 0) << member << ": " << extracted.err;
            EXPECT_EQ(Get("extracted"), content) << member;
        }
    }
}

TEST_F(BigCommand, KindsZeroAndOneIgnoreCaseAndHashedArchivesDoNot) {
    Put("Song.bin", Text("abc"));
    ASSERT_EQ(RunBig({"create", "zero.big", "Song.bin"}).code, 0);
    ASSERT_EQ(RunBig({"create", "--kind", "2", "two.big", "Song.bin"}).code, 0);
    EXPECT_EQ(RunBig({"extract", "zero.big", "SONG.BIN", "out"}).code, 0);
    EXPECT_EQ(Get("out"), Text("abc"));
    const Result hashed = RunBig({"extract", "two.big", "SONG.BIN", "out2"});
    EXPECT_EQ(hashed.code, 1);
    EXPECT_NE(hashed.err.find("holds no member SONG.BIN"), std::string::npos) << hashed.err;
    EXPECT_EQ(RunBig({"extract", "two.big", "Song.bin", "out2"}).code, 0);
    EXPECT_EQ(Get("out2"), Text("abc"));
}

TEST_F(BigCommand, BadArchivesAndMembersAreRefused) {
    Put("a.txt", Text("aaaa"));
    Put("b.txt", Text("bbbb"));
    ASSERT_EQ(RunBig({"create", "good.big", "a.txt", "b.txt"}).code, 0);
    const Bytes good = Get("good.big");
    auto mutated = [&](size_t at, const Bytes& bytes) {
        Bytes copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<long>(at));
        return copy;
    };
    Put("header-too-big.big", mutated(12, {0x7F, 0, 0, 0}));
    Put("offset-outside.big", mutated(16, {0x00, 0x10, 0, 0}));
    Put("count-too-large.big", mutated(8, {0, 0, 0, 9}));
    Put("not-an-archive.big", Text("hello there, no archive here"));
    Put("short.big", Text("BIG"));
    Put("empty.big", {});
    Put("wrapped-offset.big", support::WideOffsetArchive(UINT64_MAX - 15, 32));
    for (const char* name :
         {"header-too-big.big", "offset-outside.big", "count-too-large.big", "not-an-archive.big",
          "short.big", "empty.big", "wrapped-offset.big"}) {
        SCOPED_TRACE(name);
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{"list", name},
              std::vector<std::string>{"extract", name, "a.txt", "out"}}) {
            const Result result = RunBig(arguments);
            EXPECT_EQ(result.code, 1);
            EXPECT_NE(result.err.find("is not a valid archive"), std::string::npos) << result.err;
        }
    }

    // A member whose stored bytes claim to be Zindle data but are cut short.
    Bytes packed = bigtool::ZindlePack(support::MixedData(40000, 9));
    packed.resize(packed.size() / 2);
    Put("broken.bin", packed);
    ASSERT_EQ(RunBig({"create", "broken.big", "broken.bin"}).code, 0);
    fs::remove("out");
    const Result broken = RunBig({"extract", "broken.big", "broken.bin", "out"});
    EXPECT_EQ(broken.code, 1);
    EXPECT_NE(broken.err.find("malformed Zindle stream"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists("out"));

    const Result absent = RunBig({"extract", "good.big", "c.txt", "out"});
    EXPECT_EQ(absent.code, 1);
    EXPECT_NE(absent.err.find("holds no member c.txt"), std::string::npos) << absent.err;
    const Result missing = RunBig({"list", "missing.big"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("missing.big: cannot read"), std::string::npos) << missing.err;
    fs::create_directories("folder.big");
    const Result folder = RunBig({"list", "folder.big"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_NE(folder.err.find("folder.big: is a directory"), std::string::npos) << folder.err;
}

TEST_F(BigCommand, ExtractReadsThroughTheArchiveDeviceFromAnyFolder) {
    // A well packed start and a long unpackable tail: the device takes the
    // stored bytes in one step and must still drain the decoder to the end.
    // An unpackable member in front puts it off a 32 KB medium boundary, so
    // the whole read takes two steps.
    auto noise = [](size_t size, uint32_t state) {
        Bytes bytes(size);
        for (uint8_t& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    };
    Bytes content(1000, 'z');
    const Bytes tail = noise(30000, 5);
    content.insert(content.end(), tail.begin(), tail.end());
    Put("first.bin", noise(20000, 1));
    Put("tail.bin", content);
    Put("empty.bin", {});
    fs::create_directories("sub/deeper");
    for (const char* kind : {"0", "1", "2"}) {
        SCOPED_TRACE(std::string("kind ") + kind);
        const Result made = RunBig({"create", "--kind", kind, "--compress", "sub/deeper/a.big",
                                    "first.bin", "tail.bin", "empty.bin"});
        ASSERT_EQ(made.code, 0) << made.err;
        fs::remove("out");
        const Result extracted = RunBig({"extract", "sub/deeper/a.big", "tail.bin", "out"});
        ASSERT_EQ(extracted.code, 0) << extracted.err;
        EXPECT_EQ(Get("out"), content);
        EXPECT_EQ(
            RunBig({"extract", (mFolder / "sub/deeper/a.big").string(), "empty.bin", "out"}).code,
            0)
            << "an absolute path";
        EXPECT_TRUE(Get("out").empty());
    }
    const Result missing = RunBig({"extract", "sub/none.big", "tail.bin", "out"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("cannot read sub/none.big"), std::string::npos) << missing.err;
    const Result folder = RunBig({"extract", "sub", "tail.bin", "out"});
    EXPECT_EQ(folder.code, 1);
    EXPECT_NE(folder.err.find("cannot read sub"), std::string::npos) << folder.err;
}

TEST_F(BigCommand, APackedMemberClaimingMoreThanItsStoredBytesCanGiveIsRefused) {
    // Stored plainly, these bytes still begin with a Zindle header, so the
    // device takes the member as packed, 7 bytes declaring nearly 4 GiB.
    Put("claim.bin", {0x90, 0xFB, 0xFF, 0xFF, 0xFF, 0xF0, 0xFC});
    Put("fine.txt", Text("fine"));
    ASSERT_EQ(RunBig({"create", "zero.big", "claim.bin", "fine.txt"}).code, 0);
    // A hashed archive's table gives the expanded size itself: one stored
    // byte declaring 4 GiB - 1.
    ASSERT_EQ(RunBig({"create", "--kind", "2", "two.big", "fine.txt"}).code, 0);
    Bytes two = Get("two.big");
    for (size_t at = 24; at < 28; ++at) {
        two[at] = 0xFF;
    }
    Put("two.big", two);
    struct Case {
        const char* archive;
        const char* member;
    };
    for (const Case& test : {Case{"zero.big", "claim.bin"}, Case{"two.big", "fine.txt"}}) {
        SCOPED_TRACE(test.archive);
        fs::remove("out");
        const Result result = RunBig({"extract", test.archive, test.member, "out"});
        EXPECT_EQ(result.code, 1);
        EXPECT_NE(result.err.find("more than its"), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists("out"));
    }
    EXPECT_EQ(RunBig({"extract", "zero.big", "fine.txt", "out"}).code, 0) << "its neighbour reads";
    EXPECT_EQ(Get("out"), Text("fine"));
}

TEST_F(BigCommand, CreateRefusesWhatTheArchiveCannotHold) {
    Put("a.txt", Text("a"));
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    const Case cases[] = {
        {{}, 2, "usage:"},
        {{"create", "out.big"}, 2, "usage:"},
        {{"create", "--kind", "3", "out.big", "a.txt"}, 2, "usage:"},
        {{"create", "--kind"}, 2, "usage:"},
        {{"create", "--level", "1", "out.big", "a.txt"}, 2, "usage:"},
        {{"list"}, 2, "usage:"},
        {{"extract", "out.big", "a.txt"}, 2, "usage:"},
        {{"unpack", "out.big"}, 2, "usage:"},
        {{"create", "--trailer", "231L", "out.big", "a.txt"}, 1, "a letter and three digits"},
        {{"create", "--kind", "2", "--trailer", "L231", "out.big", "a.txt"},
         1,
         "kind 2 archives have no version trailer"},
        {{"create", "out.big", "missing.txt"}, 1, "missing.txt: cannot read"},
        {{"create", "out.big", "a.txt", "."}, 1, ".: is a directory"},
        {{"create", "no/such/folder/out.big", "a.txt"}, 1, "cannot write"},
    };
    for (const Case& test : cases) {
        std::string line;
        for (const std::string& argument : test.arguments) {
            line += argument + " ";
        }
        SCOPED_TRACE(line);
        const Result result = RunBig(test.arguments);
        EXPECT_EQ(result.code, test.code);
        EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
    }
    EXPECT_FALSE(fs::exists("out.big"));
}

// Sharing stores identical members once, their entries pointing at the same
// bytes, which the game's reader reads back whole; without it every member
// keeps bytes of its own, as archives packed before it do.
TEST(BigShare, IdenticalMembersAreStoredOnceOnlyWhenAsked) {
    const std::vector<bigtool::Member> members = {
        {"a.bin", Text("same bytes"), false},
        {"b.bin", Text("other bytes"), false},
        {"c.bin", Text("same bytes"), false},
    };
    for (const bool share : {false, true}) {
        bigtool::WriteOptions options;
        options.shareIdentical = share;
        bigtool::Archive archive;
        std::string error;
        ASSERT_TRUE(bigtool::WriteArchive(members, options, archive, &error)) << error;
        const qz::core::Big big(archive.bytes.data(), archive.bytes.size());
        ASSERT_TRUE(big.IsValid());
        uint64_t offsets[3] = {};
        for (int i = 0; i < 3; ++i) {
            uint32_t size = 0;
            ASSERT_NE(big.LocateEntry(members[i].name.c_str(), 0, &offsets[i], &size), nullptr);
            const auto* bytes =
                static_cast<const uint8_t*>(big.Locate(members[i].name.c_str(), &size));
            ASSERT_NE(bytes, nullptr);
            EXPECT_EQ(Bytes(bytes, bytes + size), members[i].data);
        }
        EXPECT_EQ(offsets[0] == offsets[2], share);
        EXPECT_NE(offsets[0], offsets[1]);
    }
}

}  // namespace
