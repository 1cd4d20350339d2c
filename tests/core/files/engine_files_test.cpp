// The engine's file layer: whole-file loads, packs, asynchronous loads and
// the periodic tasks that keep running while the main thread waits.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "big_writer.h"
#include "core/files/VKFileSystem.h"
#include "core/files/big/Big.h"
#include "core/files/big/BigFile.h"
#include "core/memory/MemoryReport.h"
#include "core/memory/MemorySystem.h"
#include "core/system/sync_task.h"
#include "files_fixture.h"
#include "support/zindle_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using qz::core::filesys::AsyncOp;

bool Holds(const void* buffer, const Bytes& expected) {
    return std::memcmp(buffer, expected.data(), expected.size()) == 0;
}

int gTaskRuns = 0;
void CountRun(void*, int32_t) {
    ++gTaskRuns;
}

TEST(EngineFiles, LoadsAndPacks) {
    const Bytes content = support::MixedData(150000, 4);
    filestest::DiscDirectory disc;
    disc.Write("data/plain.bin", content);
    disc.Write("data/packed.bin", bigtool::ZindlePack(content));
    Bytes broken = bigtool::ZindlePack(content);
    broken.resize(broken.size() / 2);
    disc.Write("data/broken.bin", broken);
    filestest::RunWithEngineFiles(disc, [&] {
        gTaskRuns = 0;
        ASSERT_TRUE(SYNCTASK_add(&CountRun, -1, 0, nullptr));
        uint32_t size = 0;
        void* loaded = cVKFileSystem::Load("data/plain.bin", &size, 0, false);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(size, content.size());
        EXPECT_TRUE(Holds(loaded, content));
        delete[] static_cast<uint8_t*>(loaded);
        EXPECT_GT(gTaskRuns, 0) << "the periodic tasks ran while the load waited";

        size = 0;
        void* unpacked = cVKFileSystem::LoadPack("data/packed.bin", &size, 0, false);
        ASSERT_NE(unpacked, nullptr);
        EXPECT_EQ(size, content.size()) << "the decompressed size";
        EXPECT_TRUE(Holds(unpacked, content));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(unpacked) % 128, 0u);
        delete[] static_cast<uint8_t*>(unpacked);

        void* copy =
            cVKFileSystem::LoadPack("data/plain.bin", &size, cVKFileSystem::kFlagCopy, false);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(Holds(copy, content));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 128, 0u);
        delete[] static_cast<uint8_t*>(copy);

        size = 77;
        EXPECT_EQ(cVKFileSystem::LoadPack("data/broken.bin", &size, 0, false), nullptr)
            << "a cut stream is refused";
        EXPECT_EQ(cVKFileSystem::Load("data/missing.bin", &size, 0, false), nullptr);
        EXPECT_EQ(size, 77u) << "the size is not written for a missing file";
        EXPECT_TRUE(VKFILE_exists("data/plain.bin"));
        EXPECT_FALSE(VKFILE_exists("data/missing.bin"));
        EXPECT_EQ(VKFILE_size("data/plain.bin"), static_cast<int>(content.size()));
    });
}

TEST(EngineFiles, AsynchronousLoadsReportStatusAndRespectTheBuffer) {
    const Bytes content = filestest::Pattern(2000, 5);
    filestest::DiscDirectory disc;
    disc.Write("a.bin", content);
    filestest::RunWithEngineFiles(disc, [&] {
        cVKAsyncFile file;
        uint8_t buffer[512];
        uint32_t size = 0;
        ASSERT_NE(cVKFileSystem::AsyncLoadAt(file, "a.bin", buffer, sizeof buffer, nullptr, 0,
                                             false, 0, &size),
                  nullptr);
        EXPECT_EQ(size, 512u);
        EXPECT_EQ(cVKFileSystem::AsyncGetStatus(file), AsyncOp::kStatusBusy)
            << "the disc takes time";
        while (cVKFileSystem::AsyncGetStatus(file) == AsyncOp::kStatusBusy) {
            cVKFileSystem::handleErrors(false);
        }
        void* out = nullptr;
        uint32_t moved = 0;
        EXPECT_TRUE(cVKFileSystem::AsyncRelease(file, &out, &moved, nullptr, false));
        EXPECT_EQ(out, buffer);
        EXPECT_EQ(moved, 512u);
        EXPECT_TRUE(std::equal(content.begin(), content.begin() + 512, buffer));

        cVKAsyncFile missing;
        EXPECT_EQ(cVKFileSystem::AsyncLoad(missing, "nothing.bin", &size, nullptr, 0, false),
                  nullptr);
    });
}

TEST(EngineFiles, UncompressFromAnArchiveImageNeverFreesTheImage) {
    const Bytes content = support::MixedData(30000, 6);
    for (auto kind : {bigtool::ArchiveKind::kBig, bigtool::ArchiveKind::kViv4}) {
        bigtool::WriteOptions options;
        options.kind = kind;
        bigtool::Archive archive;
        ASSERT_TRUE(bigtool::WriteArchive({{"packed", content, true}, {"plain", content, false}},
                                          options, archive));
        filestest::DiscDirectory disc;
        filestest::RunWithEngineFiles(disc, [&] {
            const Bytes image = archive.bytes;
            qz::core::Big big(image.data(), image.size());
            for (const char* name : {"packed", "plain"}) {
                SCOPED_TRACE(name);
                void* buffer = nullptr;
                uint32_t size = 0;
                ASSERT_TRUE(FileLoad_Uncompress(&buffer, name, &size, &big, 0));
                EXPECT_EQ(size, content.size());
                EXPECT_TRUE(Holds(buffer, content));
                EXPECT_NE(buffer, static_cast<const void*>(image.data()));
                delete[] static_cast<uint8_t*>(buffer);
            }
            void* buffer = nullptr;
            EXPECT_FALSE(FileLoad_Uncompress(&buffer, "absent", nullptr, &big, 0));
        });
    }
}

TEST(EngineFiles, ArchiveMembersLoadThroughTheSearchPath) {
    const Bytes content = support::MixedData(40000, 12);
    filestest::DiscDirectory disc;
    bigtool::Archive archive;
    ASSERT_TRUE(bigtool::WriteArchive({{"fe/menu.bin", content, true}}, {}, archive));
    disc.Write("fe.big", archive.bytes);
    filestest::RunWithEngineFiles(disc, [&] {
        cBigFile big("fe.big", 0);
        ASSERT_NE(big.archiveId(), nullptr);
        uint32_t size = 0;
        void* loaded = cVKFileSystem::Load("fe/menu.bin", &size, 0, false);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(size, content.size());
        EXPECT_TRUE(Holds(loaded, content));
        delete[] static_cast<uint8_t*>(loaded);
    });
}

int gMemoryReports = 0;
void CountMemoryReport(Memory::eDisplayLevel) {
    ++gMemoryReports;
}

TEST(EngineFiles, AHeaderDeclaringGigabytesIsRefusedBeforeAnyAllocation) {
    // Wide size fields declaring 3 GB, then the end command: seven stored
    // bytes could never give that much.
    const Bytes claim = {0x90, 0xFB, 0xC0, 0x00, 0x00, 0x00, 0xFC};
    filestest::DiscDirectory disc;
    disc.Write("data/claim.bin", claim);
    bigtool::Archive archive;
    ASSERT_TRUE(bigtool::WriteArchive({{"fe/claim.bin", claim, false}}, {}, archive));
    disc.Write("fe.big", archive.bytes);
    filestest::RunWithEngineFiles(disc, [&] {
        cBigFile big("fe.big", 0);
        ASSERT_NE(big.archiveId(), nullptr);
        const Memory::tMemoryReportObserver previous =
            Memory::setMemoryReportObserver(&CountMemoryReport);
        gMemoryReports = 0;
        struct Case {
            const char* what;
            const char* name;
            bool pack;
        };
        for (const Case& test :
             {Case{"a disc file, unpacked on load", "data/claim.bin", true},
              Case{"an archive member, expanded as read", "fe/claim.bin", false}}) {
            SCOPED_TRACE(test.what);
            testing::internal::CaptureStdout();
            uint32_t size = 0;
            void* loaded = test.pack ? cVKFileSystem::LoadPack(test.name, &size, 0, false)
                                     : cVKFileSystem::Load(test.name, &size, 0, false);
            const std::string said = testing::internal::GetCapturedStdout();
            EXPECT_EQ(loaded, nullptr);
            EXPECT_NE(said.find(std::string(test.name) + " declares 3221225472 bytes"),
                      std::string::npos)
                << said;
            EXPECT_NE(said.find("not loaded"), std::string::npos) << said;
        }
        EXPECT_EQ(gMemoryReports, 0) << "no allocation of the declared size was tried";
        Memory::setMemoryReportObserver(previous);
    });
}

}  // namespace
