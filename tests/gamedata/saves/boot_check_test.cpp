// The boot check against the host flash storage: creation on empty storage,
// the space checks, damaged files, missing files and storage errors.

#include <gtest/gtest.h>

#include "gamedata/backend/CommonBE.h"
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

// Runs the boot check as start-up posts it and waits for its report.
void BootCheck(RecordingServices& services, int reports = 1) {
    StartBackEndAndSaves();
    GameMemCardMan::GetInstance()->Init();
    EXPECT_TRUE(PumpUntilReported(services, reports));
}

// Boots once on empty storage so the three files exist.
void CreateFiles(StorageDirectory&) {
    RecordingServices services;
    RunSaveMachine(services, [&] { BootCheck(services); });
}

TEST(BootCheck, EmptyStorageCreatesTheThreeFilesWithTheirSizes) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        cCommonBE::addCustomCharacter(eCharacter{3}, eOutfit{0}, 0, -1);
        GameMemCardMan::GetInstance()->Init();
        EXPECT_TRUE(PumpUntilReported(services, 1));
        EXPECT_EQ(services.Count(kComplete), 1);
        EXPECT_EQ(services.Count(kCancel), 0);
        EXPECT_EQ(services.Count("_level0._root.gblMCShowIcon"), 1);
        EXPECT_EQ(services.Count("_level0._root.gblMCHideIcon"), 1);
        EXPECT_EQ(services.pushes, services.pops);
        EXPECT_FALSE(GameMemCardMan::GetInstance()->IsBusy());
    });

    const auto banner = support::ReadHostFile(storage.File("banner.bin"));
    const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
    const auto choreo = support::ReadHostFile(storage.File("chor.bco"));
    EXPECT_EQ(banner.size(), support::kBannerFileSize);
    EXPECT_EQ(profiles.size(), support::kProfilesFileSize);
    EXPECT_EQ(choreo.size(), support::kChoreoFileSize);
    ASSERT_GE(banner.size(), 4u);
    EXPECT_EQ(std::string(banner.begin(), banner.begin() + 4), "WIBN");
    // Eight icons, each at speed 1.
    EXPECT_EQ(banner.at(8), 0x55);
    EXPECT_EQ(banner.at(9), 0x55);
    EXPECT_EQ(support::ReadBE32(profiles, 0), 351u);
    // The profile created before the check is in the new file: slot 0, character 3.
    EXPECT_EQ(support::ReadBE32(profiles, support::kProfilesPersistOffset + 20), 3u);
    EXPECT_EQ(support::ReadBE32(choreo, 0), 3u);
}

TEST(BootCheck, FilesAreCreatedChoreographyThenProfilesThenBanner) {
    // The nth creation fails; the files before it in the order exist.
    struct Case {
        uint32_t failingCreate;
        bool choreo, profiles, banner;
    };
    for (const Case& c :
         {Case{1, false, true, true}, Case{2, true, false, true}, Case{3, true, true, false}}) {
        SCOPED_TRACE(c.failingCreate);
        StorageDirectory storage;
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            host::nand::InjectResult(Operation::Create, c.failingCreate, NAND_RESULT_ACCESS);
            GameMemCardMan::GetInstance()->Init();
            EXPECT_TRUE(PumpUntilReported(services, 1));
        });
        EXPECT_EQ(std::filesystem::exists(storage.File("chor.bco")), c.choreo);
        EXPECT_EQ(std::filesystem::exists(storage.File("prof.pro")), c.profiles);
        EXPECT_EQ(std::filesystem::exists(storage.File("banner.bin")), c.banner);
    }
}

TEST(BootCheck, ASecondBootLeavesTheFilesAsTheyAre) {
    StorageDirectory storage;
    CreateFiles(storage);
    const auto before = support::ReadHostFile(storage.File("prof.pro"));
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        cCommonBE::addCustomCharacter(eCharacter{5}, eOutfit{0}, 0, -1);  // not saved
        GameMemCardMan::GetInstance()->Init();
        EXPECT_TRUE(PumpUntilReported(services, 1));
        EXPECT_EQ(services.Count("_level0._root.gblMCShowIcon"), 0);
        EXPECT_TRUE(services.Dialogs().empty());
    });
    EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), before);
}

TEST(BootCheck, NotEnoughRoomShowsItsDialogAndCreatesNothing) {
    struct Case {
        const char* name;
        host::nand::Capacity capacity;
        int language;
        std::string text;
        std::string response;
    };
    host::nand::Capacity noBlocks;
    noBlocks.freeBlocks = 97;
    host::nand::Capacity noEntries;
    noEntries.freeEntries = 2;
    host::nand::Capacity smallQuota;
    smallQuota.homeQuotaBlocks = 90;
    const Case cases[] = {
        {"97 free blocks for 98", noBlocks, 1, "MC_NAND02:13", "PopupResponseINSSPACE"},
        {"quota below 98 blocks", smallQuota, 0, "MC_NA_NAND02:13", "PopupResponseINSSPACE"},
        {"2 free entries for 3", noEntries, 1, "MC_NAND03", "PopupResponseINSINODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        host::nand::SetCapacity(c.capacity);
        RecordingServices services;
        services.language = c.language;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            GameMemCardMan::GetInstance()->Init();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            const UiCall dialog = services.Dialogs().front();
            ASSERT_EQ(dialog.arguments.size(), 7u);
            EXPECT_EQ(dialog.arguments[1], c.text);
            EXPECT_EQ(dialog.arguments[2], c.response);
            EXPECT_EQ(dialog.arguments[3], "2");
            // "Continue without saving": storage unused, the check cancelled.
            MCPopupResponse(c.response == "PopupResponseINSSPACE"
                                ? eMCPopupResponse::kInsufficientSpace
                                : eMCPopupResponse::kInsufficientEntries,
                            0);
            EXPECT_TRUE(PumpUntilReported(services, 1));
            EXPECT_FALSE(GameMemCardMan::GetInstance()->mMemCardMan->mAvailable);
            EXPECT_EQ(services.pushes, services.pops);
        });
        EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
    }
}

TEST(BootCheck, TheSecondButtonOfTheSpaceDialogAsksForTheSystemMenu) {
    StorageDirectory storage;
    host::nand::Capacity capacity;
    capacity.freeBlocks = 10;
    host::nand::SetCapacity(capacity);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        GameMemCardMan::GetInstance()->Init();
        ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
        MCPopupResponse(eMCPopupResponse::kInsufficientSpace, 1);
        EXPECT_TRUE(PumpUntilReported(services, 1));
        EXPECT_TRUE(GameMemCardMan::GetInstance()->mReturnToMenu);
        EXPECT_TRUE(GameMemCardMan::GetInstance()->mMemCardMan->mAvailable);
    });
}

TEST(BootCheck, OnlyTheMissingBannerIsRecreatedAndOnlyItsRoomIsChecked) {
    StorageDirectory storage;
    CreateFiles(storage);
    const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
    const auto choreo = support::ReadHostFile(storage.File("chor.bco"));
    std::filesystem::remove(storage.File("banner.bin"));

    // Room for the banner's 4 blocks and 1 entry, not for all 98 blocks.
    host::nand::Capacity capacity;
    capacity.freeBlocks = 4;
    capacity.freeEntries = 1;
    host::nand::SetCapacity(capacity);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        cCommonBE::addCustomCharacter(eCharacter{2}, eOutfit{0}, 0, -1);
        GameMemCardMan::GetInstance()->Init();
        EXPECT_TRUE(PumpUntilReported(services, 1));
        EXPECT_TRUE(services.Dialogs().empty());
        EXPECT_EQ(services.Count(kComplete), 1);
    });
    EXPECT_EQ(support::ReadHostFile(storage.File("banner.bin")).size(), support::kBannerFileSize);
    EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), profiles);
    EXPECT_EQ(support::ReadHostFile(storage.File("chor.bco")), choreo);
}

TEST(BootCheck, ADamagedProfilesFileAsksOnceAndOnlyDeletesWhenConfirmed) {
    struct Case {
        int button;
        bool recreated;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.button);
        StorageDirectory storage;
        CreateFiles(storage);
        support::ProfilesFileFixture fixture;
        fixture.version = 350;
        fixture.profiles.push_back({0, 4, u"Old", 77, 2});
        const auto damaged = support::MakeProfilesFile(fixture);
        support::WriteHostFile(storage.File("prof.pro"), damaged);
        const auto choreo = support::ReadHostFile(storage.File("chor.bco"));

        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            GameMemCardMan::GetInstance()->Init();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(services.Dialogs().front().arguments[1], "MC_NAND07");
            EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
            MCPopupResponse(eMCPopupResponse::kCorrupt, c.button);
            EXPECT_TRUE(PumpUntilReported(services, 1));
            EXPECT_EQ(services.Dialogs().size(), 1u);
            EXPECT_EQ(services.Count(kCancel), c.recreated ? 0 : 1);
            EXPECT_EQ(GameMemCardMan::GetInstance()->mMemCardMan->mAvailable, c.recreated);
        });
        const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
        if (c.recreated) {
            EXPECT_EQ(support::ReadBE32(profiles, 0), 351u);
            EXPECT_EQ(profiles.size(), support::kProfilesFileSize);
            EXPECT_EQ(support::ReadBE32(support::ReadHostFile(storage.File("chor.bco")), 0), 3u);
        } else {
            EXPECT_EQ(profiles, damaged);
            EXPECT_EQ(support::ReadHostFile(storage.File("chor.bco")), choreo);
        }

        if (c.recreated) {
            // The recreated files are not offered for deletion again.
            RecordingServices again;
            RunSaveMachine(again, [&] { BootCheck(again); });
            EXPECT_TRUE(again.Dialogs().empty());
        }
    }
}

TEST(BootCheck, ATruncatedDataFileCountsAsDamaged) {
    StorageDirectory storage;
    CreateFiles(storage);
    auto profiles = support::ReadHostFile(storage.File("prof.pro"));
    profiles.resize(100);
    support::WriteHostFile(storage.File("prof.pro"), profiles);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        GameMemCardMan::GetInstance()->Init();
        ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
        EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseCorrupt");
    });
}

TEST(BootCheck, AStorageThatStaysBusyDeletesNothingAndShowsTheErrorAfterThreeTries) {
    struct Case {
        const char* name;
        uint32_t busyCalls;
        bool error;
    };
    for (const Case& c :
         {Case{"busy twice, then answers", 2, false}, Case{"busy three times", 3, true}}) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        CreateFiles(storage);
        const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            const OSTime start = OSGetTime();
            host::nand::InjectResult(Operation::GetType, 1, NAND_RESULT_BUSY, c.busyCalls);
            GameMemCardMan::GetInstance()->Init();
            if (c.error) {
                ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
                const UiCall dialog = services.Dialogs().front();
                EXPECT_EQ(dialog.arguments[1], "MC_NAND11");
                EXPECT_EQ(dialog.arguments[2], "PopupResponseCB");
                EXPECT_EQ(dialog.arguments[3], "0");
                EXPECT_GE(OSGetTime() - start, OSMillisecondsToTicks(300));
                EXPECT_EQ(services.Count("_level0._root.gblMCStopProcessingInput"), 1);
                // No answer comes: the console stays guarded and nothing is reported.
                OSSleepMilliseconds(2000);
                GameMemCardMan::GetInstance()->Update();
                EXPECT_TRUE(GameMemCardMan::GetInstance()->IsBusy());
                EXPECT_TRUE(GameMemCardMan::GetInstance()->mMemCardMan->mBlockHomeMenu);
                EXPECT_EQ(services.Count(kComplete) + services.Count(kCancel), 0);
            } else {
                EXPECT_TRUE(PumpUntilReported(services, 1));
                EXPECT_TRUE(services.Dialogs().empty());
            }
        });
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), profiles);
        EXPECT_TRUE(std::filesystem::exists(storage.File("chor.bco")));
        EXPECT_TRUE(std::filesystem::exists(storage.File("banner.bin")));
    }
}

TEST(BootCheck, AFailureOtherThanAbsentNeverDeletesSaves) {
    struct Case {
        const char* name;
        Operation operation;
        int32_t result;
        std::string text;
    };
    const Case cases[] = {
        {"lookup fails", Operation::GetType, NAND_RESULT_UNKNOWN, "MC_UNKNOWN"},
        {"storage corrupt on open", Operation::Open, NAND_RESULT_CORRUPT, "MC_NAND08"},
        {"read busy", Operation::Read, NAND_RESULT_BUSY, "MC_NAND11"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        CreateFiles(storage);
        const auto choreo = support::ReadHostFile(storage.File("chor.bco"));
        const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            host::nand::InjectResult(c.operation, 1, c.result, 3);
            GameMemCardMan::GetInstance()->Init();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(services.Dialogs().front().arguments[1], c.text);
        });
        EXPECT_EQ(support::ReadHostFile(storage.File("chor.bco")), choreo);
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), profiles);
    }
}

}  // namespace
}  // namespace savetest
