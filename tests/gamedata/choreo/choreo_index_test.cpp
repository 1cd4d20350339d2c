// ChoreoManager on a booted machine with a small disc: prebuilt entries from
// "choreolist.bcl" and records from "choreo.big", the user slots of the index
// block, queries, result names and the active choreography.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "big_writer.h"
#include "gamedata/backend/BEImage.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/saves/ChoreoManager.h"
#include "support/engine/engine_machine.h"

namespace {

namespace fs = std::filesystem;

// Answers every text with its key, and tagged texts with "KEY[tag=value]".
class EchoServices final : public iGameDataServices {
public:
    int GetLanguage() override { return 0; }
    const char16_t* GetStringByName(const char* key, bool) override {
        mText.assign(key, key + std::strlen(key));
        return mText.c_str();
    }
    void GetStringByName(const char* key, const tSwitchableTags* tags, int tagCount, char* out,
                         int outSize, bool) override {
        std::string text = key;
        for (int i = 0; i < tagCount; ++i) {
            text += std::string("[") + tags[i].tag + "=" + tags[i].value + "]";
        }
        std::snprintf(out, static_cast<size_t>(outSize), "%s", text.c_str());
    }
    const tPresetOutfit* GetPresetOutfit(eCharacter, eOutfit) override { return nullptr; }
    void VexCallFunction(const char*, int, const char* const*) override {}
    int PushInputState() override { return -1; }
    void SetActiveStatus(int, bool) override {}
    void ReleaseAll() override {}
    void PopInputState(int) override {}
    void ActivateBEOptions() override {}
    void ClearLockedControllers() override {}

private:
    std::u16string mText;
};

struct Entry {
    uint8_t song, level, index, players;
};

class ChoreoIndexTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDisc = fs::temp_directory_path() / ("choreo-index-" + std::to_string(::getpid()));
        fs::remove_all(mDisc);
        fs::create_directories(mDisc / "data/choreo");
    }
    void TearDown() override { fs::remove_all(mDisc); }

    void WriteIndex(const std::vector<Entry>& entries, uint32_t countWord) {
        std::vector<uint8_t> bytes(4 + 4 * entries.size());
        BEImage::Put32(bytes.data(), countWord);
        for (size_t i = 0; i < entries.size(); ++i) {
            bytes[4 + 4 * i] = entries[i].song;
            bytes[5 + 4 * i] = entries[i].level;
            bytes[6 + 4 * i] = entries[i].index;
            bytes[7 + 4 * i] = entries[i].players;
        }
        std::ofstream(mDisc / "data/choreo/choreolist.bcl", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    void WriteArchive(const std::vector<bigtool::Member>& members) {
        bigtool::Archive archive;
        ASSERT_TRUE(bigtool::WriteArchive(members, {}, archive));
        std::ofstream(mDisc / "data/choreo/choreo.big", std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.bytes.data()),
                   static_cast<std::streamsize>(archive.bytes.size()));
    }

    // Boots a machine with the disc and an initialised index, runs `body`.
    void Run(const std::function<void(ChoreoManager&)>& body) {
        const int code = support::RunWithEngineFiles(mDisc.string(), [&] {
            SetGameDataServices(&mServices);
            ChoreoManager* manager = ChoreoManager::GetInstance();
            manager->Init();
            body(*manager);
            manager->Purge();
            SetGameDataServices(nullptr);
        });
        EXPECT_EQ(code, 0);
    }

    static void UseSlot(ChoreoManager& manager, int song, int players, int slot, int level) {
        uint8_t* header = manager.GetUserChoreo(song, players, slot);
        ASSERT_NE(header, nullptr);
        header[ChoreoManager::kHeaderUsed] = 1;
        header[ChoreoManager::kHeaderLevel] = static_cast<uint8_t>(level);
    }

    fs::path mDisc;
    EchoServices mServices;
};

std::string Narrow(const char16_t* text) {
    std::string out;
    for (; *text != u'\0'; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

TEST_F(ChoreoIndexTest, PrebuiltQueriesKeepFileOrder) {
    WriteIndex({{30, 5, 1, 1}, {7, 5, 0, 1}, {30, 5, 0, 1}, {30, 5, 0, 2}, {30, 4, 0, 1}}, 5);
    Run([](ChoreoManager& manager) {
        EXPECT_EQ(manager.GetPrebuiltCount(), 5);
        const ChoreoManager::ChoreoQuery* found =
            manager.Query(ChoreoManager::kQueryPrebuilt, 30, 1, 5);
        EXPECT_EQ(found, &ChoreoManager::msDefaultQueryResults);
        ASSERT_EQ(found->count, 2);
        EXPECT_EQ(found->results[0].GetBaseHeader().index, 1);
        EXPECT_EQ(found->results[1].GetBaseHeader().index, 0);
        EXPECT_EQ(found->results[0].kind, ChoreoManager::kKindPrebuilt);
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryAll, -1, 2, -1)->count, 1);
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryUser, 30, -1, -1)->count, 0);
    });
}

TEST_F(ChoreoIndexTest, ACountBeyondTheFileReadsOnlyItsEntries) {
    WriteIndex({{1, 1, 0, 1}, {2, 1, 0, 1}}, 0xFFFFFFFFu);
    Run([](ChoreoManager& manager) { EXPECT_EQ(manager.GetPrebuiltCount(), 2); });
    fs::remove(mDisc / "data/choreo/choreolist.bcl");
    Run([](ChoreoManager& manager) {
        EXPECT_EQ(manager.GetPrebuiltCount(), 0);
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryAll, -1, -1, -1)->count, 0);
    });
}

TEST_F(ChoreoIndexTest, UserQueriesWalkTheSlotsAndStopAt210) {
    std::vector<Entry> many(230, Entry{3, 2, 0, 1});
    WriteIndex(many, 230);
    Run([](ChoreoManager& manager) {
        EXPECT_EQ(manager.GetChoreographyFileVersionNumber(), 3u);
        for (int i = 0; i < ChoreoManager::kUserChoreoCount; ++i) {
            const uint8_t* header =
                manager.mUserIndexBlock + 4 + i * ChoreoManager::kUserHeaderSize;
            ASSERT_EQ(header[ChoreoManager::kHeaderUsed], 0) << i;
        }
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryAll, -1, -1, -1)->count, 210)
            << "all of them prebuilt";
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryAll, -1, -1, -1)->results[209].kind,
                  ChoreoManager::kKindPrebuilt);

        UseSlot(manager, 71, 2, 9, 3);
        UseSlot(manager, 5, 1, 4, 3);
        UseSlot(manager, 5, 2, 0, 1);
        UseSlot(manager, 6, 1, 0, 9);  // a level the game never writes: unused
        const ChoreoManager::ChoreoQuery* users =
            manager.Query(ChoreoManager::kQueryUser, -1, -1, -1);
        ASSERT_EQ(users->count, 3);
        EXPECT_EQ(users->results[0].GetBaseHeader().index, 4);
        EXPECT_EQ(users->results[1].GetBaseHeader().numPlayers, 2);
        EXPECT_EQ(users->results[2].GetBaseHeader().songId, 71);
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryUser, 5, -1, 3)->count, 1);
        EXPECT_EQ(manager.GetFirstFreeUserChoreoIndex(6, 1), 0);

        for (int song = 0; song < ChoreoManager::kSongCount; ++song) {
            for (int slot = 0; slot < 3; ++slot) {
                UseSlot(manager, song, 1, slot, 1);
            }
        }
        EXPECT_EQ(manager.Query(ChoreoManager::kQueryUser, -1, -1, -1)->count, 210);
        for (int slot = 0; slot < ChoreoManager::kSlotCount; ++slot) {
            UseSlot(manager, 0, 2, slot, 2);
        }
        EXPECT_EQ(manager.GetFirstFreeUserChoreoIndex(0, 2), -1);
        EXPECT_EQ(manager.GetFirstFreeUserChoreoIndex(0, 3), -1);
    });
}

TEST_F(ChoreoIndexTest, TheLastRecordLiesInsideTheFile) {
    Run([](ChoreoManager& manager) {
        manager.SetActiveChoreography(manager.GetUserChoreo(71, 2, 9));
        const int at = 72'032 + manager.GetActiveChoreographyFileOffset();
        EXPECT_EQ(at, 1'505'276);
        EXPECT_LE(at + 1'024, static_cast<int>(ChoreoManager::GetTotalFileSize()));
    });
}

TEST_F(ChoreoIndexTest, ActiveChoreographyNamesAreCutToTheirFields) {
    Run([](ChoreoManager& manager) {
        uint8_t* header = manager.GetUserChoreo(12, 1, 3);
        header[ChoreoManager::kHeaderLevel] = 2;
        manager.SetActiveChoreography(header);
        const std::u16string longName(40, u'a');
        manager.SetActiveChoreographyName(longName.c_str());
        manager.SetActiveChoreographyProfileName(u"Somebody Long");
        manager.SetActiveChoreographyLevel(4);
        const uint8_t* active = manager.mActive.header;
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(BEImage::Get16(active + ChoreoManager::kHeaderName + 2 * i), u'a');
        }
        EXPECT_EQ(BEImage::Get16(active + ChoreoManager::kHeaderName + 24), 0);
        EXPECT_EQ(BEImage::Get16(active + ChoreoManager::kHeaderCreator + 14), u'y');
        EXPECT_EQ(BEImage::Get16(active + ChoreoManager::kHeaderCreator + 16), 0);
        EXPECT_EQ(manager.mActive.GetBaseHeader().level, 4);

        // The new index keeps exactly the active slot.
        manager.CreateEmptyUserCreatedIndex(true);
        const ChoreoManager::ChoreoQuery* users =
            manager.Query(ChoreoManager::kQueryUser, -1, -1, -1);
        ASSERT_EQ(users->count, 1);
        char16_t name[32];
        users->results[0].GetDisplayName(name, 32);
        EXPECT_EQ(Narrow(name), std::string(12, 'a'));
        users->results[0].GetCreatorName(name, 32);
        EXPECT_EQ(Narrow(name), "Somebody");
        EXPECT_TRUE(manager.IsNameUsed(12, 1, std::u16string(12, u'a').c_str()));
        EXPECT_FALSE(manager.IsNameUsed(12, 2, std::u16string(12, u'a').c_str()));
        EXPECT_FALSE(manager.IsNameUsed(12, 1, u"aaa"));
    });
}

TEST_F(ChoreoIndexTest, PrebuiltNamesComeFromTheLocalisation) {
    WriteIndex({{30, 4, 0, 2}, {7, 5, 0, 1}}, 2);
    Run([](ChoreoManager& manager) {
        const ChoreoManager::ChoreoQuery* all = manager.Query(ChoreoManager::kQueryAll, -1, -1, -1);
        ASSERT_EQ(all->count, 2);
        char16_t name[64];
        all->results[0].GetDisplayName(name, 64);
        EXPECT_EQ(Narrow(name), "CHOREO_NAME_DUET[%d=4]");
        all->results[1].GetDisplayName(name, 12);
        EXPECT_EQ(Narrow(name), "CHOREO_NAME");
        all->results[1].GetCreatorName(name, 64);
        EXPECT_EQ(Narrow(name), "DESC_JX_CREATOR");

        tChoreography data;
        all->results[1].FillData(data);
        EXPECT_EQ(data.level, 5);
        EXPECT_EQ(data.nbPlayer, 1);
        EXPECT_TRUE(data.prebuilt);
        EXPECT_STREQ(data.choreographyName.c_str(), "CHOREO_NAME_SOLO[%d=5]");

        std::vector<std::string> lines;
        manager.DumpQueryResults(
            all,
            [](const char* text, void* user) {
                static_cast<std::vector<std::string>*>(user)->push_back(text);
            },
            &lines);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("030_2_4_00 prebuilt", 0), 0u) << lines[0];
    });
}

TEST_F(ChoreoIndexTest, PrebuiltRecordsLoadFromTheArchive) {
    WriteIndex({{30, 5, 0, 1}, {7, 5, 0, 1}}, 2);
    std::vector<uint8_t> big(1200, 0x5A);
    WriteArchive({{"030_1_5_00.bct", std::vector<uint8_t>(36, 0x11)}, {"007_1_5_00.bct", big}});
    Run([](ChoreoManager& manager) {
        ChoreoManager::ChoreoQuery found;
        manager.Query(ChoreoManager::kQueryPrebuilt, 30, 1, 5, &found);
        manager.SetActiveChoreography(&found, 0);
        EXPECT_EQ(manager.mActive.kind, ChoreoManager::kKindPrebuilt);
        EXPECT_FALSE(manager.mActive.loaded);
        ASSERT_TRUE(manager.LoadActiveChoreography());
        EXPECT_TRUE(manager.mActive.loaded);
        EXPECT_EQ(manager.mActive.record[35], 0x11);
        EXPECT_EQ(manager.mActive.record[36], 0);

        // A record longer than 996 bytes is cut there.
        manager.Query(ChoreoManager::kQueryPrebuilt, 7, 1, 5, &found);
        manager.SetActiveChoreography(&found, 0);
        ASSERT_TRUE(manager.LoadActiveChoreography());
        EXPECT_EQ(manager.mActive.record[995], 0x5A);
        EXPECT_EQ(manager.mActive.record[996], 0);

        // No such member: nothing loaded.
        manager.mActive.header[ChoreoManager::kHeaderLevel] = 3;
        manager.mActive.loaded = false;
        EXPECT_FALSE(manager.LoadActiveChoreography());
        EXPECT_FALSE(manager.mActive.loaded);
    });
}

}  // namespace
