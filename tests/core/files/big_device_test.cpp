// Archives registered with the archive device: look-up through the search
// path, named archives, positions past a member's end, compressed members
// read whole, in pieces and in place, and archives refused at registration.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "big_writer.h"
#include "core/files/big/BigFile.h"
#include "core/files/big/BigHandler.h"
#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "files_fixture.h"
#include "support/zindle_fixture.h"

namespace {

using qz::core::BigHandler;
using qz::core::filesys::AsyncOp;
using qz::core::filesys::Handle;
using Bytes = std::vector<uint8_t>;

Bytes Archive(const std::vector<bigtool::Member>& members, bigtool::ArchiveKind kind,
              const std::string& trailer = "") {
    bigtool::WriteOptions options;
    options.kind = kind;
    options.trailer = trailer;
    bigtool::Archive archive;
    EXPECT_TRUE(bigtool::WriteArchive(members, options, archive));
    return archive.bytes;
}

// Opens, reads all of a file in pieces of `piece` bytes, closes. Empty when
// it does not open.
Bytes ReadAll(const std::string& name, uint64_t piece = 1u << 30, unsigned flags = 0,
              uint64_t extra = 0) {
    AsyncOp op;
    op.Open(name.c_str(), flags, nullptr, nullptr, 0);
    Handle* handle = op.GetResultHandle();
    if (handle == nullptr) {
        return {};
    }
    Bytes out(handle->mSize + extra);
    uint64_t at = 0;
    while (at < handle->mSize) {
        const uint64_t want = std::min<uint64_t>(piece, out.size() - at);
        op.Read(handle, out.data() + at, at, want, nullptr, nullptr, 0);
        const uint64_t got = op.GetResultSize();
        if (got == 0) {
            break;
        }
        at += got;
    }
    out.resize(at);
    op.Close(handle, nullptr, nullptr, 0);
    op.GetStatus(AsyncOp::kWaitForever);
    return out;
}

void RunWithArchives(const filestest::DiscDirectory& disc, const std::function<void()>& body) {
    filestest::CountingAllocator allocator;
    filestest::RunWithFileSystem(disc, allocator, [&] {
        cBigFile::initDevice();
        body();
        cBigFile::closeDevice();
    });
    EXPECT_EQ(allocator.Live(), 0) << "every record freed";
}

TEST(BigDevice, PlainNamesLookInArchivesFirstThenOnTheDisc) {
    filestest::DiscDirectory disc;
    disc.Write("data/a.txt", "from the disc");
    disc.Write("data.big", Archive({{"data/a.txt", filestest::Bytes("from the archive")},
                                    {"b.txt", filestest::Bytes("bee")}},
                                   bigtool::ArchiveKind::kBig));
    disc.Write("other.big",
               Archive({{"a.txt", filestest::Bytes("other a")}}, bigtool::ArchiveKind::kC0FB));
    RunWithArchives(disc, [&] {
        EXPECT_EQ(ReadAll("data/a.txt"), filestest::Bytes("from the disc")) << "no archive yet";
        cBigFile data("data.big", 0);
        cBigFile other("other.big", 0);
        ASSERT_NE(data.archiveId(), nullptr);
        ASSERT_NE(other.archiveId(), nullptr);
        EXPECT_EQ(ReadAll("data/a.txt"), filestest::Bytes("from the archive"));
        EXPECT_EQ(ReadAll("DATA/A.TXT"), filestest::Bytes("from the archive"))
            << "kinds 0/1 ignore case";
        EXPECT_EQ(ReadAll("dvd:/data/a.txt"), filestest::Bytes("from the disc"))
            << "the prefix bypasses archives";
        EXPECT_EQ(ReadAll("big:data.big|b.txt"), filestest::Bytes("bee"));
        EXPECT_EQ(ReadAll("big:other.big|a.txt"), filestest::Bytes("other a"));
        EXPECT_TRUE(ReadAll("big:other.big|b.txt").empty()) << "only the named archive is searched";
        EXPECT_TRUE(ReadAll("big:data.big|a.txt").empty());
        data.close();
        EXPECT_EQ(ReadAll("data/a.txt"), filestest::Bytes("from the disc"));
    });
}

TEST(BigDevice, HashedArchivesMatchNamesExactly) {
    filestest::DiscDirectory disc;
    disc.Write("hashed.big", Archive({{"Songs/list.txt", filestest::Bytes("list")}},
                                     bigtool::ArchiveKind::kViv4));
    RunWithArchives(disc, [&] {
        cBigFile hashed("hashed.big", 0);
        EXPECT_EQ(ReadAll("Songs/list.txt"), filestest::Bytes("list"));
        EXPECT_TRUE(ReadAll("big:songs/list.txt").empty()) << "the hash is case-sensitive";
    });
}

TEST(BigDevice, APositionPastAMembersEndReadsNothing) {
    filestest::DiscDirectory disc;
    disc.Write("data.big", Archive({{"first", filestest::Bytes("0123456789")},
                                    {"second", filestest::Bytes("NEIGHBOUR")}},
                                   bigtool::ArchiveKind::kBig));
    RunWithArchives(disc, [&] {
        cBigFile data("data.big", 0);
        AsyncOp op;
        op.Open("first", 0, nullptr, nullptr, 0);
        Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr);
        char buffer[32] = {};
        for (uint64_t position : {uint64_t{10}, uint64_t{16}, uint64_t{0x100000000ull + 2}}) {
            op.Read(handle, buffer, position, 8, nullptr, nullptr, 0);
            EXPECT_EQ(op.GetResultSize(), 0u) << "position " << position;
        }
        op.Read(handle, buffer, 6, 20, nullptr, nullptr, 0);
        EXPECT_EQ(op.GetResultSize(), 4u);
        EXPECT_EQ(std::string(buffer, 4), "6789");
        op.Close(handle, nullptr, nullptr, 0);
        op.GetStatus(AsyncOp::kWaitForever);
    });
}

TEST(BigDevice, CompressedMembersReadWholeInPiecesAndInPlace) {
    const Bytes content = support::MixedData(200000, 21);
    filestest::DiscDirectory disc;
    for (auto kind : {bigtool::ArchiveKind::kBig, bigtool::ArchiveKind::kViv4}) {
        disc.Write(
            kind == bigtool::ArchiveKind::kBig ? "packed0.big" : "packed2.big",
            Archive({{"music/song.bin", content, true}, {"tiny", filestest::Bytes("t")}}, kind));
    }
    RunWithArchives(disc, [&] {
        for (const char* archiveName : {"packed0.big", "packed2.big"}) {
            SCOPED_TRACE(archiveName);
            cBigFile archive(archiveName, 0);
            ASSERT_NE(archive.archiveId(), nullptr);
            const std::string member = std::string("big:") + archiveName + "|music/song.bin";
            EXPECT_EQ(ReadAll(member), content) << "whole";
            EXPECT_EQ(ReadAll(member, 4096), content) << "4 KiB pieces";
            EXPECT_EQ(ReadAll(member, 1u << 30, BigHandler::kOpenExpandInPlace, 20), content)
                << "in place";
            EXPECT_EQ(ReadAll(member, 1u << 30, BigHandler::kOpenExpandInPlace), content)
                << "exactly the size streams";
        }
    });
}

// Bytes no encoder can shrink: their Zindle form is larger than they are.
Bytes Noise(size_t size, uint32_t state) {
    Bytes bytes(size);
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

TEST(BigDevice, InPlaceExpansionStreamsWhenTheStoredBytesDoNotFitOrWouldBeOvertaken) {
    // The members are small and near the archive's start, so that a whole
    // read is one step of the manager and reaches the in-place path.
    //
    // A member stored as a Zindle stream larger than its expanded size: a
    // buffer 20 bytes beyond the expanded size is too small for the stored
    // bytes, which would otherwise be placed before the buffer's start.
    const Bytes noise = Noise(8000, 77);
    const Bytes grown = bigtool::ZindlePack(noise);
    ASSERT_GT(grown.size(), noise.size() + 20) << "the fixture must not fit in place";
    // Well packed bytes followed by noise: expanding in place overtakes the
    // stored bytes not yet decoded.
    Bytes overtaking(8000, 'z');
    const Bytes tail = Noise(6000, 5);
    overtaking.insert(overtaking.end(), tail.begin(), tail.end());
    // Mixed data that expands in place without catching up with its input.
    const Bytes mixed = support::MixedData(9000, 12);

    filestest::DiscDirectory disc;
    disc.Write("p.big",
               Archive({{"grown", grown}, {"overtaking", overtaking, true}, {"mixed", mixed, true}},
                       bigtool::ArchiveKind::kBig));
    RunWithArchives(disc, [&] {
        cBigFile archive("p.big", 0);
        ASSERT_NE(archive.archiveId(), nullptr);
        struct Case {
            const char* member;
            const Bytes& content;
        };
        for (const Case& test :
             {Case{"grown", noise}, Case{"overtaking", overtaking}, Case{"mixed", mixed}}) {
            SCOPED_TRACE(test.member);
            EXPECT_EQ(ReadAll(test.member, 1u << 30, BigHandler::kOpenExpandInPlace, 20),
                      test.content);
            EXPECT_EQ(ReadAll(test.member, 1u << 30, BigHandler::kOpenExpandInPlace, 9000),
                      test.content)
                << "room for both";
            EXPECT_EQ(ReadAll(test.member), test.content) << "streamed";
        }
    });
}

// The inflater keeps decoded bytes in its window after it has taken the last
// stored byte; a member read in several steps must still get them, so the
// read goes on running the inflater without input until it gives no more.
TEST(BigDevice, ACompressedMemberWhoseStoredBytesAreTakenAtOnceIsReadToItsEnd) {
    Bytes content(1000, 'z');
    const Bytes tail = Noise(30000, 5);
    content.insert(content.end(), tail.begin(), tail.end());
    filestest::DiscDirectory disc;
    // The first member puts the second off a 32 KB medium boundary, so that
    // even a whole read of it takes two steps.
    disc.Write("p.big", Archive({{"first", Noise(20000, 1)}, {"packed", content, true}},
                                bigtool::ArchiveKind::kBig));
    RunWithArchives(disc, [&] {
        cBigFile archive("p.big", 0);
        ASSERT_NE(archive.archiveId(), nullptr);
        EXPECT_EQ(ReadAll("packed"), content) << "whole";
        EXPECT_EQ(ReadAll("packed", 4096), content) << "4 KiB pieces";
    });
}

TEST(BigDevice, SeekingACompressedMemberToZeroRestarts) {
    const Bytes content = support::MixedData(50000, 8);
    filestest::DiscDirectory disc;
    disc.Write("p.big", Archive({{"m", content, true}}, bigtool::ArchiveKind::kBig));
    RunWithArchives(disc, [&] {
        cBigFile archive("p.big", 0);
        AsyncOp op;
        op.Open("m", 0, nullptr, nullptr, 0);
        Handle* handle = op.GetResultHandle();
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(handle->mSize, content.size()) << "the decompressed size";
        Bytes first(1000);
        op.Read(handle, first.data(), 0, 1000, nullptr, nullptr, 0);
        ASSERT_EQ(op.GetResultSize(), 1000u);
        Bytes again(1000);
        op.Read(handle, again.data(), 0, 1000, nullptr, nullptr, 0);
        ASSERT_EQ(op.GetResultSize(), 1000u);
        EXPECT_EQ(first, again);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), content.begin()));
        op.Close(handle, nullptr, nullptr, 0);
        op.GetStatus(AsyncOp::kWaitForever);
    });
}

TEST(BigDevice, BadArchivesAreNotRegistered) {
    Bytes good = Archive({{"a", filestest::Bytes("aaaa")}, {"b", filestest::Bytes("bbbb")}},
                         bigtool::ArchiveKind::kBig);
    auto mutate = [&](size_t at, std::vector<uint8_t> bytes) {
        Bytes copy = good;
        std::copy(bytes.begin(), bytes.end(), copy.begin() + static_cast<long>(at));
        return copy;
    };
    filestest::DiscDirectory disc;
    disc.Write("header-too-big.big", mutate(12, {0x7F, 0, 0, 0}));
    disc.Write("offset-outside.big", mutate(16, {0x00, 0x10, 0, 0}));
    disc.Write("count-too-large.big", mutate(8, {0, 0, 0, 9}));
    Bytes unterminated = good;
    const uint32_t headerSize = 16 + 2 * (8 + 2);
    unterminated[headerSize - 1] = 'x';
    disc.Write("name-unterminated.big", unterminated);
    disc.Write("not-an-archive.big", filestest::Bytes("hello there, no archive here"));
    disc.Write("short.big", filestest::Bytes("BIG"));
    RunWithArchives(disc, [&] {
        for (const char* name : {"header-too-big.big", "offset-outside.big", "count-too-large.big",
                                 "name-unterminated.big", "not-an-archive.big", "short.big"}) {
            SCOPED_TRACE(name);
            cBigFile archive;
            EXPECT_TRUE(archive.open(name, 0)) << "the file exists";
            EXPECT_EQ(archive.archiveId(), nullptr);
            EXPECT_TRUE(archive.close());
        }
        cBigFile missing;
        EXPECT_FALSE(missing.open("missing.big", 0));
        EXPECT_EQ(cBigFile::BigFileHandler->ArchiveCount(), 0u);
    });
}

TEST(BigDevice, CompanionHeaderAndListing) {
    filestest::DiscDirectory disc;
    bigtool::WriteOptions options;
    options.trailer = "L231";
    bigtool::Archive archive;
    ASSERT_TRUE(bigtool::WriteArchive({{"fe/a.bin", filestest::Bytes("A")},
                                       {"fe/b.txt", filestest::Bytes("BB")},
                                       {"other/c.bin", filestest::Bytes("CCC")}},
                                      options, archive));
    disc.Write("fe.big", archive.bytes);
    disc.Write("fe.bh", archive.Companion());
    RunWithArchives(disc, [&] {
        void* id =
            cBigFile::BigFileHandler->AddArchiveFromFile("fe.big", BigHandler::kUseCompanionHeader);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(ReadAll("fe/b.txt"), filestest::Bytes("BB"));
        qz::core::filesys::FindData found;
        void* find = cBigFile::BigFileHandler->FindBegin("big:/fe/*.bin", &found);
        ASSERT_NE(find, nullptr);
        EXPECT_STREQ(found.mName, "a.bin");
        EXPECT_EQ(found.mSize, 1u);
        EXPECT_FALSE(cBigFile::BigFileHandler->FindNext(find, &found));
        cBigFile::BigFileHandler->FindEnd(find);
        cBigFile::BigFileHandler->RemoveArchive(id);
    });
}

TEST(BigDevice, SearchPatterns) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    const Case cases[] = {
        {"a.bin", "*.bin", true}, {"a.bin", "?.bin", true}, {"ab.bin", "?.bin", false},
        {"a.bin", "*", true},     {"", "", true},           {"", "*", false},
        {"a", "", false},         {"abc", "a*c", true},     {"abc", "a*d", false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(BigHandler::SearchStringMatches(test.text, test.pattern), test.match)
            << test.text << " ~ " << test.pattern;
    }
    char path[] = "a\\b\\c//";
    BigHandler::CleanPath(path);
    EXPECT_STREQ(path, "a/b/c");
}

}  // namespace
