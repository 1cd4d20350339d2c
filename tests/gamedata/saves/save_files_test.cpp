// The save files on the host flash storage: what is written loads back
// equal, damaged contents are refused with the damaged-file dialog, and a
// failed or cut save leaves the old file and tells the player.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/PersistImage.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/FileBanner.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "gamedata/saves/MemCardMan.h"
#include "host/machine.h"
#include "host/nand.h"
#include "rvl/os.h"
#include "save_harness.h"
#include "support/save_fixture.h"

namespace savetest {
namespace {

using host::nand::Operation;

constexpr const char* kComplete = "_level0._root.gblMCOPComplete";
constexpr const char* kCancel = "_level0._root.gblMCOPCancel";

void StartAndBootCheck(RecordingServices& services) {
    StartBackEndAndSaves();
    GameMemCardMan::GetInstance()->Init();
    ASSERT_TRUE(PumpUntilReported(services, 1));
}

std::vector<uint8_t> PersistImage() {
    std::vector<uint8_t> image(BESaveImage::kPersistSize);
    BESaveImage::WritePersist(cCommonBE::Data.persist, image.data());
    return image;
}

void MakeSomeProfiles() {
    cCommonBE::addCustomCharacter(eCharacter{2}, eOutfit{0}, 1, -1);
    const int slot = cCommonBE::addCustomCharacter(eCharacter{7}, eOutfit{0}, 2, 5);
    cCommonBE::setCustomCharacterName(slot, u"Rowena");
    cCommonBE::setCustomCharacterMesh(slot, kBodyPartLegs, eCharacterMesh{3});
    cCommonBE::setCustomCharacterPaletteCoordPrimary(slot, kBodyPartBody,
                                                     t3Vector(0.25f, 0.5f, 0.75f));
    cCommonBE::Data.persist.stats[slot].songPlayed[71] = 12;
    cCommonBE::Data.persist.stats[slot].isLuminaro = true;
    cCommonBE::Data.persist.scores[slot].averageScoreForEventType[3] = -40;
    cCommonBE::Data.persist.cheatUnlocked[2] = true;
    cCommonBE::setPlayerCharacterSlot(1, slot);
    cOptionsBE::Data.soundVolume = 0.25f;
    cOptionsBE::Data.vocalAssistType = 2;
}

// A user choreography: song 71, two players, slot 9 (the last record).
void MakeActiveChoreography(uint8_t fill) {
    uint8_t header[ChoreoManager::kUserHeaderSize] = {};
    header[ChoreoManager::kHeaderSong] = 71;
    header[ChoreoManager::kHeaderLevel] = 4;
    header[ChoreoManager::kHeaderSlot] = 9;
    header[ChoreoManager::kHeaderPlayers] = 2;
    header[ChoreoManager::kHeaderName + 1] = 'Z';
    ChoreoManager* choreo = ChoreoManager::GetInstance();
    choreo->SetActiveChoreography(header);
    std::memset(choreo->mActive.record, fill, ChoreoManager::kRecordSize);
    uint8_t* user = choreo->GetUserChoreo(71, 2, 9);
    std::memcpy(user, header, ChoreoManager::kUserHeaderSize);
    user[ChoreoManager::kHeaderUsed] = 1;
}

TEST(SaveFiles, ProfilesAndOptionsLoadBackEqualToWhatWasSaved) {
    StorageDirectory storage;
    std::vector<uint8_t> saved;
    cOptionsBE::tOptionsData savedOptions{};
    {
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            MakeSomeProfiles();
            saved = PersistImage();
            savedOptions = cOptionsBE::Data;
            GameMemCardMan::GetInstance()->SaveProfilesAndOptions();
            ASSERT_TRUE(PumpUntilReported(services, 2));
            EXPECT_EQ(services.Count(kComplete), 2);
        });
    }
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        EXPECT_NE(PersistImage(), saved);
        GameMemCardMan::GetInstance()->LoadProfilesAndOptions();
        ASSERT_TRUE(PumpUntilReported(services, 2));
        EXPECT_EQ(PersistImage(), saved);
        EXPECT_EQ(std::memcmp(&cOptionsBE::Data, &savedOptions, sizeof(savedOptions)), 0);
        EXPECT_EQ(std::memcmp(&cOptionsBE::DataPrev, &savedOptions, sizeof(savedOptions)), 0);
        ASSERT_NE(cCommonBE::getCustomCharacterBySlot(5), nullptr);
        EXPECT_EQ(std::u16string(cCommonBE::getCustomCharacterBySlot(5)->name), u"Rowena");
    });
}

TEST(SaveFiles, TheGameReadsAProfilesFileWrittenFromTheFormat) {
    StorageDirectory storage;
    {
        RecordingServices services;
        RunSaveMachine(services, [&] { StartAndBootCheck(services); });
    }
    support::ProfilesFileFixture fixture;
    fixture.profiles.push_back({3, 9, u"Selmaaaa", 120, 4});
    fixture.playerSlots[1] = 3;
    fixture.musicVolume = 0.5f;
    support::WriteHostFile(storage.File("prof.pro"), support::MakeProfilesFile(fixture));
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan::GetInstance()->LoadProfilesAndOptions();
        ASSERT_TRUE(PumpUntilReported(services, 2));
        const tBECustomCharacterData* record = cCommonBE::getCustomCharacterBySlot(3);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->character, 9);
        EXPECT_EQ(std::u16string(record->name), u"Selmaaaa");
        EXPECT_EQ(cCommonBE::Data.persist.stats[3].totalTokens, 120);
        EXPECT_EQ(cCommonBE::Data.persist.stats[3].styleLevel[2], 4);
        EXPECT_EQ(cCommonBE::Data.persist.playerSlots[1], 3);
        EXPECT_EQ(cOptionsBE::Data.musicVolume, 0.5f);
        EXPECT_EQ(cCommonBE::getCustomCharacterBySlot(0), nullptr);
    });
}

TEST(SaveFiles, DamagedProfileContentsAreRefusedAndOfferedForDeletion) {
    struct Case {
        const char* name;
        size_t offset;  // into the file
        uint32_t word;
    };
    const size_t slot0 = support::kProfilesPersistOffset;
    const Case cases[] = {
        {"character out of range", slot0 + 20, 11},
        {"name without terminator", slot0 + 16, 0x00410041},
        {"player slot out of range", slot0 + support::kPlayerSlotsOffset, 20},
        {"flag other than 0 or 1", slot0 + 3'460, 0x02000000},
        {"volume not a number", support::kProfilesOptionsOffset, 0x7FC00000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        {
            RecordingServices services;
            RunSaveMachine(services, [&] { StartAndBootCheck(services); });
        }
        support::ProfilesFileFixture fixture;
        fixture.profiles.push_back({0, 1, u"Anastasi", 5, 1});
        auto bytes = support::MakeProfilesFile(fixture);
        support::WriteBE32(bytes, c.offset, c.word);
        support::WriteHostFile(storage.File("prof.pro"), bytes);

        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            const std::vector<uint8_t> before = PersistImage();
            const cOptionsBE::tOptionsData options = cOptionsBE::Data;
            GameMemCardMan::GetInstance()->LoadProfilesAndOptions();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
            if (std::string(c.name) != "volume not a number") {
                EXPECT_EQ(PersistImage(), before);
            }
            EXPECT_EQ(std::memcmp(&cOptionsBE::Data, &options, sizeof(options)), 0);
            MCPopupResponse(eMCPopupResponse::kCorrupt, 0);
            ASSERT_TRUE(PumpUntilReported(services, 2));
            EXPECT_EQ(services.Count(kCancel), 1);
        });
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), bytes);
    }
}

TEST(SaveFiles, AProfilesFileThatReadsShortAfterTheBootCheckIsReportedCorrupt) {
    // The file passed the boot check; one of the load's two reads then gives
    // fewer bytes than asked, which only a file shorter than its format does.
    struct Case {
        const char* name;
        uint32_t nthRead;
    };
    const Case cases[] = {
        {"profiles part short", 1},
        {"options part short", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        {
            RecordingServices services;
            RunSaveMachine(services, [&] { StartAndBootCheck(services); });
        }
        const auto bytes = support::ReadHostFile(storage.File("prof.pro"));

        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            const std::vector<uint8_t> before = PersistImage();
            host::nand::InjectResult(Operation::Read, c.nthRead, 100);
            GameMemCardMan::GetInstance()->LoadProfilesAndOptions();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(host::nand::PendingInjections(), 0u);
            EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
            EXPECT_EQ(PersistImage(), before);
            MCPopupResponse(eMCPopupResponse::kCorrupt, 0);
            ASSERT_TRUE(PumpUntilReported(services, 2));
            EXPECT_EQ(services.Count(kCancel), 1);
            EXPECT_EQ(services.Count(kComplete), 1);  // the boot check's
        });
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), bytes);
    }
}

TEST(SaveFiles, ChoreographiesLoadBackAndTheLastRecordReadEndsInsideTheFile) {
    StorageDirectory storage;
    {
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            MakeActiveChoreography(0x5A);
            EXPECT_EQ(ChoreoManager::GetInstance()->GetActiveChoreographyFileOffset(), 1'439 * 996);
            GameMemCardMan::GetInstance()->SaveChoreography();
            ASSERT_TRUE(PumpUntilReported(services, 2));
            EXPECT_EQ(services.Count(kComplete), 2);
        });
    }
    auto file = support::ReadHostFile(storage.File("chor.bco"));
    ASSERT_EQ(file.size(), support::kChoreoFileSize);
    // The 1,024-byte read of record 1,439 runs from 1,505,276 to 1,506,300.
    for (size_t at = 1'506'272; at < 1'506'300; ++at) {
        file[at] = static_cast<uint8_t>(at);
    }
    file[1'506'300] = 0xEE;
    support::WriteHostFile(storage.File("chor.bco"), file);

    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        ChoreoManager* choreo = ChoreoManager::GetInstance();
        EXPECT_EQ(choreo->GetUserChoreo(71, 2, 9)[ChoreoManager::kHeaderUsed], 0);
        GameMemCardMan::GetInstance()->LoadChoreographyHeaders();
        ASSERT_TRUE(PumpUntilReported(services, 2));
        const uint8_t* header = choreo->GetUserChoreo(71, 2, 9);
        EXPECT_EQ(header[ChoreoManager::kHeaderUsed], 1);
        EXPECT_EQ(header[ChoreoManager::kHeaderLevel], 4);
        EXPECT_EQ(header[ChoreoManager::kHeaderName + 1], 'Z');

        choreo->SetActiveChoreography(header);
        std::memset(choreo->mActive.record, 0, ChoreoManager::kRecordBufferSize);
        GameMemCardMan::GetInstance()->LoadChoreography();
        ASSERT_TRUE(PumpUntilReported(services, 3));
        EXPECT_TRUE(choreo->mActive.loaded);
        EXPECT_EQ(std::memcmp(choreo->mActive.record, file.data() + 1'505'276, 1'024), 0);
        EXPECT_EQ(choreo->mActive.record[1'027], 0);  // not past the 1,024 bytes
    });
}

TEST(SaveFiles, ADamagedChoreographyIndexIsEmptiedAndOfferedForDeletion) {
    StorageDirectory storage;
    {
        RecordingServices services;
        RunSaveMachine(services, [&] { StartAndBootCheck(services); });
    }
    support::ChoreographyFileFixture fixture;
    fixture.used.push_back({3, 1, 2, 2, u"Mine", u"Ana", 7});
    auto bytes = support::MakeChoreographyFile(fixture);
    // A used header that claims another song's place.
    bytes[4 + support::ChoreoRecordIndex(3, 1, 2) * support::kChoreoHeaderSize] = 4;
    support::WriteHostFile(storage.File("chor.bco"), bytes);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan::GetInstance()->LoadChoreographyHeaders();
        ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
        EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
        const uint8_t* header = ChoreoManager::GetInstance()->GetUserChoreo(3, 1, 2);
        EXPECT_EQ(header[ChoreoManager::kHeaderUsed], 0);
        EXPECT_EQ(header[ChoreoManager::kHeaderSong], 3);
    });
}

TEST(SaveFiles, AFailedSaveLeavesTheOldFileAndTellsThePlayer) {
    struct Case {
        const char* name;
        int32_t result;
        std::string text;
        bool choreography;
    };
    const Case cases[] = {
        {"profiles, no room", NAND_RESULT_MAXBLOCKS, "MC_NAND05", false},
        {"profiles, storage error", NAND_RESULT_UNKNOWN, "MC_UNKNOWN", false},
        {"choreography, no room", NAND_RESULT_MAXBLOCKS, "MC_NAND05", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        {
            RecordingServices services;
            RunSaveMachine(services, [&] { StartAndBootCheck(services); });
        }
        const char* name = c.choreography ? "chor.bco" : "prof.pro";
        const auto before = support::ReadHostFile(storage.File(name));
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            GameMemCardMan* saves = GameMemCardMan::GetInstance();
            host::nand::InjectResult(Operation::Write, 1, c.result);
            if (c.choreography) {
                MakeActiveChoreography(0x11);
                saves->SaveChoreography();
            } else {
                MakeSomeProfiles();
                saves->SaveProfilesAndOptions();
            }
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(services.Dialogs().front().arguments[1], c.text);
            EXPECT_TRUE(saves->IsBusy());
            EXPECT_EQ(services.Count(kComplete), 1);  // the boot check only
        });
        EXPECT_EQ(support::ReadHostFile(storage.File(name)), before);
    }
}

TEST(SaveFiles, ACriticalErrorInAChoreographysWriteLosesNothingTheDamageDidNot) {
    // The choreography's record write fails with a critical storage error:
    // the damaged-file dialog. "Continue" writes nothing; "delete" makes the
    // files anew with what the game holds: the choreography being saved and
    // the same profiles.
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer == 0 ? "continue" : "delete");
        StorageDirectory storage;
        {
            RecordingServices services;
            RunSaveMachine(services, [&] {
                StartAndBootCheck(services);
                MakeSomeProfiles();
                GameMemCardMan::GetInstance()->SaveProfilesAndOptions();
                ASSERT_TRUE(PumpUntilReported(services, 2));
            });
        }
        const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
        const auto choreographies = support::ReadHostFile(storage.File("chor.bco"));
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            // The profiles are loaded, as the title does after the boot check.
            GameMemCardMan::GetInstance()->LoadProfilesAndOptions();
            ASSERT_TRUE(PumpUntilReported(services, 2));
            host::nand::InjectResult(Operation::Write, 1, NAND_RESULT_ECC_CRIT);
            MakeActiveChoreography(0x33);
            GameMemCardMan::GetInstance()->SaveChoreography();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
            MCPopupResponse(eMCPopupResponse::kCorrupt, answer);
            ASSERT_TRUE(PumpUntilReported(services, 3, 2'000));
        });
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), profiles);
        const auto after = support::ReadHostFile(storage.File("chor.bco"));
        if (answer == 0) {
            EXPECT_EQ(after, choreographies);
        } else {
            ASSERT_EQ(after.size(), support::kChoreoFileSize);
            EXPECT_EQ(after.at(72'032 + 1'439 * 996), 0x33) << "the choreography being saved";
        }
    }
}

TEST(SaveFiles, APowerCutDuringASaveLeavesTheOldFile) {
    struct Case {
        const char* name;
        uint32_t cutWrite;  // counted from the save's first write
        bool choreography;
    };
    const Case cases[] = {
        {"profiles", 1, false},
        {"choreography record", 1, true},
        {"choreography index after its record", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        {
            RecordingServices services;
            RunSaveMachine(services, [&] { StartAndBootCheck(services); });
        }
        const char* name = c.choreography ? "chor.bco" : "prof.pro";
        const auto before = support::ReadHostFile(storage.File(name));
        RecordingServices services;
        const int exit = RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            GameMemCardMan* saves = GameMemCardMan::GetInstance();
            host::nand::InjectPowerCut(c.cutWrite, 0);
            if (c.choreography) {
                MakeActiveChoreography(0x22);
                saves->SaveChoreography();
            } else {
                MakeSomeProfiles();
                saves->SaveProfilesAndOptions();
            }
            PumpUntilReported(services, 2);
        });
        EXPECT_EQ(exit, host::kExitShutdown);
        const auto after = support::ReadHostFile(storage.File(name));
        ASSERT_EQ(after.size(), before.size());
        // The index (and for the profiles, the whole file) is the old one:
        // a record written before the cut is listed by nothing.
        const size_t compared = c.choreography ? support::kChoreoIndexSize : before.size();
        EXPECT_EQ(std::memcmp(after.data(), before.data(), compared), 0);
    }
}

// The banner picture and icons come from disc files: one that is missing or
// shorter than its place leaves zeros there, and nothing past its end is read
// (the sources are heap blocks of their exact sizes, so ASan sees an overread).
TEST(SaveFiles, AMissingOrShortBannerSourceLeavesZerosInTheBanner) {
    using MemCard::FileBanner;
    struct Case {
        const char* name;
        size_t bannerBytes;  // 0: no source at all
        size_t iconBytes;
    };
    const Case cases[] = {
        {"both missing", 0, 0},
        {"short picture, short icons", 100, FileBanner::kIconSize + 10},
        {"whole picture, one byte of icons", FileBanner::kImageSize, 1},
        {"longer than their places", FileBanner::kImageSize + 64, 8 * FileBanner::kIconSize + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            FileBanner* banner = FileBanner::GetInstance();
            ASSERT_NE(banner, nullptr);
            std::unique_ptr<uint8_t[]> picture, icons;
            if (c.bannerBytes > 0) {
                picture = std::make_unique<uint8_t[]>(c.bannerBytes);
                std::memset(picture.get(), 0xAB, c.bannerBytes);
            }
            if (c.iconBytes > 0) {
                icons = std::make_unique<uint8_t[]>(c.iconBytes);
                std::memset(icons.get(), 0xCD, c.iconBytes);
            }
            banner->SetBannerImage(picture.get(), static_cast<int>(c.bannerBytes));
            banner->SetIconImages(8, icons.get(), static_cast<int>(c.iconBytes));
            ASSERT_EQ(banner->GetFileSize(), 61'600u);
            std::vector<uint8_t> file(banner->GetFileSize(), 0x77);
            banner->CreateFileDefaultBuffer(file.data(), file.size());
            EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "WIBN");

            const size_t pictureCopied = std::min<size_t>(c.bannerBytes, FileBanner::kImageSize);
            for (size_t i = 0; i < FileBanner::kImageSize; ++i) {
                ASSERT_EQ(file[FileBanner::kHeaderSize + i], i < pictureCopied ? 0xAB : 0)
                    << "picture byte " << i;
            }
            // Each icon takes its share of the source: an eighth of it, in
            // whole 16-bit texels.
            const size_t share = 2 * (c.iconBytes / 16);
            for (size_t icon = 0; icon < 8; ++icon) {
                const size_t from = icon * share;
                const size_t available = from < c.iconBytes ? c.iconBytes - from : 0;
                const size_t copied = std::min<size_t>(available, FileBanner::kIconSize);
                for (size_t i = 0; i < FileBanner::kIconSize; ++i) {
                    ASSERT_EQ(file[FileBanner::kIconsOffset + icon * FileBanner::kIconSize + i],
                              i < copied ? 0xCD : 0)
                        << "icon " << icon << " byte " << i;
                }
            }
            banner->SetBannerImage(nullptr, 0);
            banner->SetIconImages(8, nullptr, 0);
        });
    }
}

}  // namespace
}  // namespace savetest
