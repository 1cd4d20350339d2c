// The save manager: posting, reporting, the refusal of overlapping
// commands, the busy state during writes and the dirty test around loads
// and saves.

#include <gtest/gtest.h>

#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "gamedata/saves/MemCardMan.h"
#include "host/nand.h"
#include "rvl/os.h"
#include "save_harness.h"
#include "support/save_fixture.h"

namespace savetest {
namespace {

using host::nand::Operation;

constexpr const char* kComplete = "_level0._root.gblMCOPComplete";
constexpr const char* kCancel = "_level0._root.gblMCOPCancel";

// Start-up with its boot check done.
void StartAndBootCheck(RecordingServices& services) {
    StartBackEndAndSaves();
    GameMemCardMan::GetInstance()->Init();
    ASSERT_TRUE(PumpUntilReported(services, 1));
}

int Reports(const RecordingServices& services) {
    return services.Count(kComplete) + services.Count(kCancel);
}

TEST(SaveManager, SavingUnchangedProfilesTwiceWritesOnce) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        cCommonBE::addCustomCharacter(eCharacter{1}, eOutfit{0}, 0, -1);
        saves->SaveProfilesAndOptions();
        ASSERT_TRUE(PumpUntilReported(services, 2));

        // A second write would fail here and open a dialog.
        host::nand::InjectResult(Operation::Write, 1, NAND_RESULT_UNKNOWN, 10);
        saves->SaveProfilesAndOptions();
        saves->Update();
        EXPECT_EQ(services.Count(kComplete), 3);
        EXPECT_TRUE(services.Dialogs().empty());
        EXPECT_EQ(services.pushes, services.pops);
    });
    EXPECT_EQ(support::ReadBE32(support::ReadHostFile(storage.File("prof.pro")),
                                support::kProfilesPersistOffset + 20),
              1u);
}

TEST(SaveManager, WithStorageUnavailableEveryCommandButTheBootCheckCancelsAtOnce) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        saves->mMemCardMan->mAvailable = false;
        const int pushes = services.pushes;
        const std::pair<const char*, void (GameMemCardMan::*)()> commands[] = {
            {"load profiles", &GameMemCardMan::LoadProfilesAndOptions},
            {"save profiles", &GameMemCardMan::SaveProfilesAndOptions},
            {"load headers", &GameMemCardMan::LoadChoreographyHeaders},
            {"load choreography", &GameMemCardMan::LoadChoreography},
            {"save headers", &GameMemCardMan::SaveChoreographyHeaders},
            {"save choreography", &GameMemCardMan::SaveChoreography},
        };
        int cancels = 0;
        for (const auto& [name, command] : commands) {
            SCOPED_TRACE(name);
            (saves->*command)();
            EXPECT_EQ(services.Count(kCancel), ++cancels);
        }
        EXPECT_EQ(services.pushes, pushes);

        // The boot check still runs; it finds storage unusable and completes.
        saves->Init();
        EXPECT_TRUE(PumpUntil([&] { return services.Count(kComplete) == 2; }));
    });
}

TEST(SaveManager, APostWhileACommandIsInHandIsRefused) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        cCommonBE::addCustomCharacter(eCharacter{1}, eOutfit{0}, 0, -1);
        saves->SaveProfilesAndOptions();
        const int pushes = services.pushes;
        // Running: refused with no answer, so the UI hears only of the save.
        saves->LoadProfilesAndOptions();
        EXPECT_EQ(services.pushes, pushes);
        EXPECT_EQ(Reports(services), 1);
        for (int frame = 0; frame < 200 && !saves->mCommandDone; ++frame) {
            OSSleepMilliseconds(16);
        }
        ASSERT_TRUE(saves->mCommandDone);

        // Done but not yet reported: refused, and cancelled for its caller.
        saves->LoadProfilesAndOptions();
        EXPECT_EQ(services.Count(kCancel), 1);
        saves->Update();
        EXPECT_EQ(services.Count(kComplete), 2);
        EXPECT_EQ(services.pushes, services.pops);
        EXPECT_EQ(saves->mCommand, GameMemCardMan::kIdle);
    });
}

TEST(SaveManager, IsBusyCoversEveryWriteFromBeforeItToAfterTheClose) {
    struct Case {
        const char* name;
        Operation operation;
        void (GameMemCardMan::*command)();
    };
    const Case cases[] = {
        {"profiles, first write", Operation::Write, &GameMemCardMan::SaveProfilesAndOptions},
        {"profiles, close", Operation::Close, &GameMemCardMan::SaveProfilesAndOptions},
        {"choreography, record write", Operation::Write, &GameMemCardMan::SaveChoreography},
        {"choreography, close", Operation::Close, &GameMemCardMan::SaveChoreography},
        {"choreography headers", Operation::Write, &GameMemCardMan::SaveChoreographyHeaders},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartAndBootCheck(services);
            GameMemCardMan* saves = GameMemCardMan::GetInstance();
            cCommonBE::addCustomCharacter(eCharacter{1}, eOutfit{0}, 0, -1);
            uint8_t header[ChoreoManager::kUserHeaderSize] = {};
            header[ChoreoManager::kHeaderSong] = 10;
            header[ChoreoManager::kHeaderPlayers] = 1;
            ChoreoManager::GetInstance()->SetActiveChoreography(header);
            // A busy storage makes the worker wait 100 ms between tries,
            // in the middle of the write or the close.
            host::nand::InjectResult(c.operation, 1, NAND_RESULT_BUSY, 2);
            EXPECT_FALSE(saves->IsBusy());
            (saves->*c.command)();
            bool seenBusy = false;
            ASSERT_TRUE(PumpUntil([&] {
                seenBusy = seenBusy || saves->IsBusy();
                return Reports(services) == 2;
            }));
            EXPECT_TRUE(seenBusy);
            EXPECT_FALSE(saves->IsBusy());
            EXPECT_TRUE(services.Dialogs().empty());
        });
    }
}

TEST(SaveManager, ALoadFailingWithACriticalErrorRunsABootCheckAndReportsCancel) {
    StorageDirectory storage;
    {
        RecordingServices services;
        RunSaveMachine(services, [&] { StartAndBootCheck(services); });
    }
    // Marks to tell the data files kept from recreated ones.
    auto profiles = support::ReadHostFile(storage.File("prof.pro"));
    auto choreo = support::ReadHostFile(storage.File("chor.bco"));
    profiles[20'000] = 0x5A;
    choreo[1'506'400] = 0x5A;
    support::WriteHostFile(storage.File("prof.pro"), profiles);
    support::WriteHostFile(storage.File("chor.bco"), choreo);
    const auto banner = support::ReadHostFile(storage.File("banner.bin"));
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        host::nand::InjectResult(Operation::Read, 1, NAND_RESULT_ECC_CRIT);
        saves->LoadProfilesAndOptions();
        ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
        EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
        MCPopupResponse(eMCPopupResponse::kCorrupt, 1);
        ASSERT_TRUE(PumpUntilReported(services, 2));
        EXPECT_EQ(services.Count(kCancel), 1);
        // The options are applied after the boot check all the same.
        EXPECT_EQ(services.optionsApplied, 1);
        EXPECT_EQ(services.pushes, services.pops);
    });
    // After a critical error every data file counts as damaged and all of
    // them go; the banner holds no player data and stays.
    EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")).at(20'000), 0);
    EXPECT_EQ(support::ReadHostFile(storage.File("chor.bco")).at(1'506'400), 0);
    EXPECT_EQ(support::ReadHostFile(storage.File("banner.bin")), banner);
}

TEST(SaveManager, TheDirtyTestFollowsLoadsChangesAndSaves) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartAndBootCheck(services);
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        saves->LoadProfilesAndOptions();
        ASSERT_TRUE(PumpUntilReported(services, 2));
        EXPECT_EQ(services.optionsApplied, 1);
        EXPECT_FALSE(cMemCardBE::isMCOptionsDataDirty());

        cOptionsBE::Data.musicVolume = 0.5f;
        EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());
        cOptionsBE::DataPrev = cOptionsBE::Data;  // the options menu's accept
        EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());

        saves->SaveProfilesAndOptions();
        ASSERT_TRUE(PumpUntilReported(services, 3));
        EXPECT_FALSE(cMemCardBE::isMCOptionsDataDirty());

        // A profile change is seen through the CRC of the record.
        cCommonBE::addCustomCharacter(eCharacter{6}, eOutfit{0}, 0, -1);
        EXPECT_TRUE(cMemCardBE::isMCOptionsDataDirty());
        cCommonBE::deleteCustomCharacter(0);
        saves->SaveProfilesAndOptions();
        ASSERT_TRUE(PumpUntilReported(services, 4));
        EXPECT_FALSE(cMemCardBE::isMCOptionsDataDirty());
    });
}

}  // namespace
}  // namespace savetest
