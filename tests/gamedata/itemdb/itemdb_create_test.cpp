// ItemDB::Create on a booted machine: the database goes to the engine heap
// and reads the item files from the disc through the engine file layer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "core/system/system_thread.h"
#include "gamedata/itemdb/ItemDB.h"
#include "host/disc.h"
#include "rvl/os.h"
#include "support/machine.h"

namespace {

void* AlignUp(void* p) {
    return reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(p) + 31) & ~uintptr_t{31});
}

void* AlignDown(void* p) {
    return reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(p) & ~uintptr_t{31});
}

// What start-up does before the first module loads: memory, the thread
// library and the engine file layer, with `discRoot` as the disc.
void RunWithDisc(const std::string& discRoot, const std::function<void()>& body) {
    host::disc::SetRoot(discRoot);
    const int code = support::RunOnMachine([&] {
        OSSetMEM1ArenaLo(AlignUp(OSGetMEM1ArenaLo()));
        OSSetMEM1ArenaHi(AlignDown(OSGetMEM1ArenaHi()));
        OSSetMEM2ArenaLo(AlignUp(OSGetMEM2ArenaLo()));
        OSSetMEM2ArenaHi(AlignDown(OSGetMEM2ArenaHi()));
        vkInitMemorySystem();
        OSSetMEM1ArenaLo(OSGetMEM1ArenaHi());
        OSSetMEM2ArenaLo(OSGetMEM2ArenaHi());
        THREAD_init();
        cVKFileSystem::InitFileSystem();
        body();
        cVKFileSystem::CloseFileSystem();
        // The database lives for the whole run; the machine goes away here.
        ItemDB::spInstance = nullptr;
    });
    host::disc::ResetHostSettings();
    EXPECT_EQ(code, 0);
}

TEST(ItemDBCreate, ReadsTheDemoDiscItemFiles) {
    RunWithDisc(ENCORE_CONTENT_DIR, [] {
        EXPECT_EQ(ItemDB::Instance(), nullptr);
        ItemDB* db = ItemDB::Create();
        ASSERT_NE(db, nullptr);
        EXPECT_EQ(ItemDB::Instance(), db);
        EXPECT_TRUE(Memory::isEngineBlock(db));
        EXPECT_EQ(db->GetNumTextures(), 6);
        EXPECT_EQ(db->GetNumStages(), 3);
        EXPECT_EQ(db->GetNumSongs(), 4);
        EXPECT_EQ(db->GetNumSequences(), 6);
        EXPECT_EQ(db->GetNumDisplacements(), 2);
        EXPECT_EQ(db->GetNumGroovies(), 29);
        EXPECT_EQ(db->GetNumSvmMoves(), 10);
        ASSERT_NE(db->GetSongWithId(1), nullptr);
        EXPECT_EQ(db->GetSongWithId(1)->mPreviewStartTime, 45.5f);
        EXPECT_EQ(db->GetSequence(1)->mMotionCount[4], 3);
        vkValidateMemory();
    });
}

TEST(ItemDBCreate, MissingFilesLeaveTheirKindsEmpty) {
    const std::filesystem::path disc =
        std::filesystem::temp_directory_path() / ("encore-itemdb-" + std::to_string(::getpid()));
    std::filesystem::create_directories(disc / "data/itemdb");
    std::ofstream(disc / "data/itemdb/Songs.xml") << "<EXPORTSONGS><G_ID>4</G_ID></EXPORTSONGS>";
    RunWithDisc(disc.string(), [] {
        testing::internal::CaptureStderr();
        ItemDB* db = ItemDB::Create();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(db, nullptr);
        // One line on the error output for each missing file, naming it, none
        // for the one there.
        EXPECT_NE(
            said.find("encore: itemdb: data/itemdb/Textures.xml is missing: its records are not "
                      "read, and the game goes on without them\n"),
            std::string::npos)
            << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), ItemDB::kNumItemFiles - 1) << said;
        EXPECT_EQ(said.find("Songs.xml"), std::string::npos) << said;
        EXPECT_EQ(db->GetNumSongs(), 1);
        EXPECT_NE(db->GetSongWithId(4), nullptr);
        EXPECT_EQ(db->GetNumTextures(), 0);
        EXPECT_EQ(db->GetNumSequences(), 0);
        EXPECT_EQ(db->GetNumSvmMoves(), 0);
    });
    std::filesystem::remove_all(disc);
}

}  // namespace
