// The boot check against the host flash storage: creation on empty storage,
// the space checks, damaged files, missing files and storage errors.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/backend/CommonBE.h"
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

// The outcome of a request shows up as a count on one of these two names. A test that looks at
// just one of them cannot tell a cancelled request from one still running, so loops that wait for
// either outcome add the two counts.
constexpr const char* kComplete = "_level0._root.gblMCOPComplete";
constexpr const char* kCancel = "_level0._root.gblMCOPCancel";

// Runs the boot check as start-up posts it and waits for its report.
void BootCheck(RecordingServices& services, int reports = 1) {
    // The back end and the save manager have to be started before Init posts the check. Tests that
    // add a character or inject a storage result write these calls out themselves, because their
    // extra step belongs between the two.
    StartBackEndAndSaves();
    GameMemCardMan::GetInstance()->Init();
    EXPECT_TRUE(PumpUntilReported(services, reports));
}

// Boots once on empty storage so the three files exist.
void CreateFiles(StorageDirectory&) {
    // The recorder is declared outside the machine run because the lambda holds it by reference.
    // The files stay in the caller's storage directory after the run, which is what lets a test
    // simulate a second boot.
    RecordingServices services;
    RunSaveMachine(services, [&] { BootCheck(services); });
}

TEST(BootCheck, EmptyStorageCreatesTheThreeFilesWithTheirSizes) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        // The character is added before Init so that it is already in memory when the check
        // creates the profiles file. Added later, it could miss the file, and the character word
        // read at the end would not be 3.
        cCommonBE::addCustomCharacter(eCharacter{3}, eOutfit{0}, 0, -1);
        GameMemCardMan::GetInstance()->Init();
        EXPECT_TRUE(PumpUntilReported(services, 1));
        EXPECT_EQ(services.Count(kComplete), 1);
        EXPECT_EQ(services.Count(kCancel), 0);
        EXPECT_EQ(services.Count("_level0._root.gblMCShowIcon"), 1);
        EXPECT_EQ(services.Count("_level0._root.gblMCHideIcon"), 1);
        // Whatever the check pushes on the UI it must also pop, whichever way it ends. The
        // cancelled check in the space test is held to the same balance.
        EXPECT_EQ(services.pushes, services.pops);
        EXPECT_FALSE(GameMemCardMan::GetInstance()->IsBusy());
    });

    const auto banner = support::ReadHostFile(storage.File("banner.bin"));
    const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
    const auto choreo = support::ReadHostFile(storage.File("chor.bco"));
    EXPECT_EQ(banner.size(), support::kBannerFileSize);
    EXPECT_EQ(profiles.size(), support::kProfilesFileSize);
    EXPECT_EQ(choreo.size(), support::kChoreoFileSize);
    // ASSERT rather than EXPECT: the next step forms an iterator four bytes in, which is undefined
    // on a shorter vector. A failed ASSERT leaves the test here.
    ASSERT_GE(banner.size(), 4u);
    EXPECT_EQ(std::string(banner.begin(), banner.begin() + 4), "WIBN");
    // Eight icons, each at speed 1.
    EXPECT_EQ(banner.at(8), 0x55);
    // 0x55 is 01 01 01 01 in binary, so each byte holds four two-bit speeds of 1, and bytes 8 and
    // 9 together cover the eight icons.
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
    // The table also fixes what happens after the failure: with the second creation refused, the
    // choreography file and the banner exist and only the profiles file is absent. A refused file
    // must not stop the later ones from being tried.
    for (const Case& c :
         {Case{1, false, true, true}, Case{2, true, false, true}, Case{3, true, true, false}}) {
        SCOPED_TRACE(c.failingCreate);
        StorageDirectory storage;
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            host::nand::InjectResult(Operation::Create, c.failingCreate, NAND_RESULT_ACCESS);
            GameMemCardMan::GetInstance()->Init();
            // A refused creation still has to end in a report without any dialog being answered;
            // otherwise start-up would wait for good.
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
        // This makes memory differ from the file on purpose. If the second boot wrote the profiles
        // again, character 5 would get into prof.pro and the byte comparison at the end would
        // fail.
        cCommonBE::addCustomCharacter(eCharacter{5}, eOutfit{0}, 0, -1);  // not saved
        GameMemCardMan::GetInstance()->Init();
        EXPECT_TRUE(PumpUntilReported(services, 1));
        // The icon goes up once when files are created, so a count of zero here is a second sign,
        // besides the unchanged bytes, that this boot wrote nothing.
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
        // Kept as std::string because the code below compares it with == against a literal. With
        // const char* that would compare addresses instead of text.
        std::string response;
    };
    // Each capacity changes a single limit and leaves the others at their defaults, so a dialog
    // can be traced to that limit. The values sit just under the need where it matters: 97 blocks
    // for 98, 2 entries for 3.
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
        // The language has to be set before the run because it selects the text: the space dialog
        // is MC_NA_NAND02 for language 0 and MC_NAND02 for language 1.
        services.language = c.language;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            GameMemCardMan::GetInstance()->Init();
            // Guards the front() call that follows, which is undefined on an empty list. Inside
            // the lambda a failed ASSERT leaves only the lambda, so the checks after
            // RunSaveMachine still run.
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            const UiCall dialog = services.Dialogs().front();
            // The list must have its full length before single arguments are read by index.
            // Argument 1 is the text, argument 2 the response handler, and argument 3 is "2" for
            // this dialog with two buttons but "0" for the busy error, which takes no answer.
            ASSERT_EQ(dialog.arguments.size(), 7u);
            EXPECT_EQ(dialog.arguments[1], c.text);
            EXPECT_EQ(dialog.arguments[2], c.response);
            EXPECT_EQ(dialog.arguments[3], "2");
            // "Continue without saving": storage unused, the check cancelled.
            MCPopupResponse(c.response == "PopupResponseINSSPACE"
                                ? eMCPopupResponse::kInsufficientSpace
                                : eMCPopupResponse::kInsufficientEntries,
                            0);
            // The report comes only after the popup has been answered. Button 0 then leaves
            // mAvailable false, so the rest of the session runs without saves.
            EXPECT_TRUE(PumpUntilReported(services, 1));
            EXPECT_FALSE(GameMemCardMan::GetInstance()->mMemCardMan->mAvailable);
            EXPECT_EQ(services.pushes, services.pops);
        });
        // An empty directory shows that room is checked for the whole set before the first file is
        // made. Checking file by file could leave the choreography file behind when a later one
        // did not fit.
        EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
    }
}

TEST(BootCheck, TheSecondButtonOfTheSpaceDialogAsksForTheSystemMenu) {
    StorageDirectory storage;
    host::nand::Capacity capacity;
    // Any value below the 98 blocks of a full creation brings up the space dialog; 10 is clearly
    // under it.
    capacity.freeBlocks = 10;
    host::nand::SetCapacity(capacity);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        GameMemCardMan::GetInstance()->Init();
        ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
        MCPopupResponse(eMCPopupResponse::kInsufficientSpace, 1);
        EXPECT_TRUE(PumpUntilReported(services, 1));
        // Button 1 differs from button 0 in both flags: the return to the menu is requested and
        // the storage stays marked as available, since the player has not chosen to go on without
        // saving.
        EXPECT_TRUE(GameMemCardMan::GetInstance()->mReturnToMenu);
        EXPECT_TRUE(GameMemCardMan::GetInstance()->mMemCardMan->mAvailable);
    });
}

TEST(BootCheck, OnlyTheMissingBannerIsRecreatedAndOnlyItsRoomIsChecked) {
    StorageDirectory storage;
    // The files must be created before the tight capacity is set below. The other way round, this
    // first boot would need 98 blocks, find 4, and stop at the space dialog.
    CreateFiles(storage);
    const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
    const auto choreo = support::ReadHostFile(storage.File("chor.bco"));
    std::filesystem::remove(storage.File("banner.bin"));

    // Room for the banner's 4 blocks and 1 entry, not for all 98 blocks.
    host::nand::Capacity capacity;
    // Exactly what the banner needs and no more. A check that still counted the two files already
    // present would ask for 98 blocks and 3 entries and show a dialog.
    capacity.freeBlocks = 4;
    capacity.freeEntries = 1;
    host::nand::SetCapacity(capacity);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        // An unsaved character, as in the second-boot test: if the profiles file were rewritten
        // along with the banner, its bytes would change and the comparison below would fail.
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

// Button 0 must leave every byte of the old file in place and end as cancelled with the storage
// unavailable. Button 1 must replace the file and end without a cancel, with the storage still
// available.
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
        // One below the version 351 that new files carry, in a file built whole by the fixture.
        // That makes it a damaged file that needs the player's consent, not a short one that is
        // replaced silently.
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
            // Still one dialog after the report: neither answer may lead to a second question, not
            // even while the file is being recreated.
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
            // Compared with the damaged bytes themselves, so that declining is shown to leave the
            // player's old data as it was, not merely a file of the same name.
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

// The three files' bytes on the storage, in list order; an absent file is
// empty.
struct SaveSet {
    std::vector<uint8_t> choreo, profiles, banner;
};

// An absent file and a file of zero bytes both come back as an empty vector. Callers that must
// tell them apart have to ask the file system too, as ExpectNoTornFile does.
SaveSet ReadSaves(const StorageDirectory& storage) {
    auto read = [&](const char* name) {
        return std::filesystem::exists(storage.File(name))
                   ? support::ReadHostFile(storage.File(name))
                   : std::vector<uint8_t>{};
    };
    // The braces fill the members in the order they are declared: choreography, profiles, banner.
    // Reordering the struct without this line would swap the files' contents unnoticed by the
    // compiler.
    return SaveSet{read("chor.bco"), read("prof.pro"), read("banner.bin")};
}

// Each file either absent or whole: its full size and its signature or
// version word.
void ExpectNoTornFile(const StorageDirectory& storage) {
    // An absent file passes, but an existing one of zero bytes fails on its size. A failed ASSERT
    // returns from this helper only, leaving the remaining files unchecked and the caller running,
    // so loops that must stop ask HasFailure() afterwards.
    const SaveSet saves = ReadSaves(storage);
    if (std::filesystem::exists(storage.File("chor.bco"))) {
        // The size is checked before the word at offset 0 is read, so that a cut file is reported
        // as short and is not read beyond its end.
        ASSERT_EQ(saves.choreo.size(), support::kChoreoFileSize);
        EXPECT_EQ(support::ReadBE32(saves.choreo, 0), 3u);
    }
    if (std::filesystem::exists(storage.File("prof.pro"))) {
        ASSERT_EQ(saves.profiles.size(), support::kProfilesFileSize);
        EXPECT_EQ(support::ReadBE32(saves.profiles, 0), 351u);
    }
    if (std::filesystem::exists(storage.File("banner.bin"))) {
        ASSERT_EQ(saves.banner.size(), support::kBannerFileSize);
        EXPECT_EQ(std::string(saves.banner.begin(), saves.banner.begin() + 4), "WIBN");
    }
}

// A boot that must find or make three whole files without asking anything.
void ExpectQuietBootToThreeWholeFiles(const StorageDirectory& storage) {
    RecordingServices services;
    RunSaveMachine(services, [&] {
        BootCheck(services);
        EXPECT_TRUE(services.Dialogs().empty());
        EXPECT_EQ(services.Count(kComplete), 1);
    });
    // ExpectNoTornFile accepts absent files, so it cannot prove that the boot made anything. The
    // loop after it adds that all three exist.
    ExpectNoTornFile(storage);
    for (const char* name : {"chor.bco", "prof.pro", "banner.bin"}) {
        EXPECT_TRUE(std::filesystem::exists(storage.File(name))) << name;
    }
}

TEST(BootCheck, AFileCutShortIsReplacedLikeAMissingOneWithoutADialog) {
    struct Case {
        const char* name;
        const char* file;
        size_t keep;    // bytes kept of the file
        bool badMagic;  // the banner's signature overwritten
    };
    const Case cases[] = {
        {"empty profiles", "prof.pro", 0, false},
        {"short profiles", "prof.pro", 100, false},
        {"empty choreographies", "chor.bco", 0, false},
        {"short banner", "banner.bin", 61'599, false},
        {"banner without its signature", "banner.bin", support::kBannerFileSize, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        CreateFiles(storage);
        const SaveSet before = ReadSaves(storage);
        auto bytes = support::ReadHostFile(storage.File(c.file));
        // In the signature case keep equals the full file size, so this changes nothing and only
        // the first letter is wrong: "WIBN" becomes "XIBN" in a file of the right length.
        bytes.resize(c.keep);
        if (c.badMagic) {
            bytes[0] = 'X';
        }
        support::WriteHostFile(storage.File(c.file), bytes);

        RecordingServices services;
        RunSaveMachine(services, [&] {
            BootCheck(services);
            EXPECT_TRUE(services.Dialogs().empty());
            EXPECT_EQ(services.Count(kComplete), 1);
            // The flag stays false because nothing was deleted on the player's word. The test for
            // a confirmed deletion expects it to be true.
            EXPECT_FALSE(GameMemCardMan::GetInstance()->mMemCardMan->mFilesRecreated);
            EXPECT_FALSE(MemCard::FileBanner::GetInstance()->IsCorrupted());
        });
        // The replaced file is whole again; the others are untouched.
        ExpectNoTornFile(storage);
        const SaveSet after = ReadSaves(storage);
        // This holds for the banner cases too: the banner is built from the same input on each
        // boot, so a replaced one must match the first byte for byte.
        EXPECT_EQ(after.banner, before.banner);
        // The file that was cut is left out of the byte comparison; ExpectNoTornFile has already
        // checked its size and version word. The std::string wrapper makes this compare text, not
        // pointers.
        if (std::string(c.file) != "prof.pro") {
            EXPECT_EQ(after.profiles, before.profiles);
        }
        if (std::string(c.file) != "chor.bco") {
            EXPECT_EQ(after.choreo, before.choreo);
        }
    }
}

TEST(BootCheck, DeletingADamagedFileKeepsTheGoodOnes) {
    struct Case {
        const char* file;
        const char* kept;  // as the report names them
    };
    for (const Case& c :
         {Case{"chor.bco", "prof.pro, banner.bin"}, Case{"prof.pro", "chor.bco, banner.bin"}}) {
        SCOPED_TRACE(c.file);
        StorageDirectory storage;
        CreateFiles(storage);
        // A used choreography, so that a kept index can be told from a new one.
        support::ChoreographyFileFixture fixture;
        fixture.used.push_back({3, 1, 2, 2, u"Mine", u"Ana", 7});
        support::WriteHostFile(storage.File("chor.bco"), support::MakeChoreographyFile(fixture));
        // Read only after the used choreography has been written, so when chor.bco is the damaged
        // file it still holds that entry. Its absence afterwards then proves that the file was
        // made anew.
        auto damaged = support::ReadHostFile(storage.File(c.file));
        // Only the first four bytes change and the length stays whole. 2 is wrong for both files,
        // which expect 3 and 351, and so leads to the damaged-file dialog.
        support::WriteBE32(damaged, 0, 2);  // an older version word
        support::WriteHostFile(storage.File(c.file), damaged);
        // Taken after the damage, so it describes the storage just as the next boot finds it.
        const SaveSet before = ReadSaves(storage);

        RecordingServices services;
        // The capture covers the whole run and is ended by GetCapturedStderr below. gtest allows
        // one stderr capture at a time, so the two calls must stay paired on every path through
        // the loop.
        testing::internal::CaptureStderr();
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            GameMemCardMan::GetInstance()->Init();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            EXPECT_EQ(services.Dialogs().front().arguments[1], "MC_NAND07");
            MCPopupResponse(eMCPopupResponse::kCorrupt, 1);
            EXPECT_TRUE(PumpUntilReported(services, 1));
            EXPECT_EQ(services.Dialogs().size(), 1u);
            EXPECT_TRUE(GameMemCardMan::GetInstance()->mMemCardMan->mFilesRecreated);
        });
        const std::string report = testing::internal::GetCapturedStderr();
        // For the first case the text must contain "deleted the damaged save file chor.bco to
        // create it anew; prof.pro, banner.bin kept".
        EXPECT_NE(report.find(std::string("deleted the damaged save file ") + c.file +
                              " to create it anew; " + c.kept + " kept"),
                  std::string::npos)
            << report;

        const SaveSet after = ReadSaves(storage);
        EXPECT_EQ(after.banner, before.banner);
        if (std::string(c.file) == "chor.bco") {
            EXPECT_EQ(after.profiles, before.profiles);
            // Recreated empty: version 3 and no used header.
            ASSERT_EQ(after.choreo.size(), support::kChoreoFileSize);
            EXPECT_EQ(support::ReadBE32(after.choreo, 0), 3u);
            bool anyUsed = false;
            for (size_t header = 0; header < 1'440; ++header) {
                // The 4 skips the version word, so header 0 has its used flag at 4 + kHeaderUsed
                // and each later one kHeaderSize bytes further on. The indexing is unchecked and
                // relies on the size assertion above. Gathering the flags gives one failure
                // instead of up to 1,440.
                anyUsed = anyUsed || after.choreo[4 + header * support::kChoreoHeaderSize +
                                                  ChoreoManager::kHeaderUsed] != 0;
            }
            EXPECT_FALSE(anyUsed);
        } else {
            EXPECT_EQ(after.choreo, before.choreo);
            ASSERT_EQ(after.profiles.size(), support::kProfilesFileSize);
            EXPECT_EQ(support::ReadBE32(after.profiles, 0), 351u);
        }
    }
}

TEST(BootCheck, FlashErrorsDuringTheFirstBootLeaveNoTornFile) {
    // Each of the first 40 storage calls of a first boot fails once with
    // each code; whatever the boot then shows, no file is left cut short,
    // and the next boot completes three whole files without a dialog.
    const int32_t codes[] = {NAND_RESULT_ALLOC_FAILED, NAND_RESULT_BUSY,      NAND_RESULT_CORRUPT,
                             NAND_RESULT_ECC_CRIT,     NAND_RESULT_MAXBLOCKS, NAND_RESULT_UNKNOWN};
    for (const int32_t code : codes) {
        for (uint32_t call = 1; call <= 40; ++call) {
            SCOPED_TRACE(::testing::Message() << "result " << code << " at call " << call);
            StorageDirectory storage;
            bool pastTheLastCall = false;
            {
                // The block ends the first boot and its recorder before the same storage is booted
                // again.
                RecordingServices services;
                RunSaveMachine(services, [&] {
                    StartBackEndAndSaves();
                    // Placed after the start calls and before Init, so that the failure is aimed
                    // at the boot check and not at bringing up the storage.
                    host::nand::InjectResult(Operation::Any, call, code);
                    GameMemCardMan::GetInstance()->Init();
                    // A dialog without choices never ends: stop looking
                    // once one is up.
                    PumpUntil(
                        [&] {
                            // Either report or any dialog ends the wait. Its result is not
                            // checked, because each of these endings is acceptable here; what
                            // counts is the state of the files.
                            return services.Count(kComplete) + services.Count(kCancel) > 0 ||
                                   !services.Dialogs().empty();
                        },
                        300);
                    // An injection that is still pending was never reached. If a boot made 30
                    // calls, for instance, it would be left over at call 31.
                    pastTheLastCall = host::nand::PendingInjections() != 0;
                });
            }
            // A first boot makes fewer than 40 calls: once one went by
            // without reaching the failure, so do all later ones.
            if (pastTheLastCall) {
                // Keeps the loop from passing without testing much: leaving at call 21 or later
                // means that at least the first 20 calls each had their failure.
                EXPECT_GT(call, 20u);
                break;
            }
            ExpectNoTornFile(storage);
            // The helper's ASSERT does not stop this test, so it is stopped here. Otherwise one
            // fault could repeat itself over as many as 240 combinations of code and call.
            if (HasFailure()) {
                return;
            }
            // No injected failure can reach this boot, since getting here means that none was
            // pending. A dialog or a missing file is therefore the result of what the failed boot
            // left behind.
            ExpectQuietBootToThreeWholeFiles(storage);
            if (HasFailure()) {
                return;
            }
        }
    }
}

TEST(BootCheck, APowerCutWhileCreatingLeavesNoTornFile) {
    struct Case {
        uint32_t write;  // which creation write the power cut hits
        uint32_t kept;
    };
    // The cuts fall at the start, inside and near the end of a write, and between them hit all
    // three creation writes. With 0 bytes kept the file is there but empty.
    for (const Case& c : {Case{1, 0}, Case{1, 4'096}, Case{2, 100}, Case{3, 61'599}}) {
        SCOPED_TRACE(::testing::Message() << "write " << c.write << ", " << c.kept << " kept");
        StorageDirectory storage;
        RecordingServices services;
        const int code = RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            host::nand::InjectPowerCut(c.write, c.kept);
            GameMemCardMan::GetInstance()->Init();
            // The result is not checked, since the power cut is meant to end the run first. The
            // exit code below is what shows that it did.
            PumpUntilReported(services, 1);
        });
        EXPECT_EQ(code, host::kExitShutdown);
        // The cut file is short; the next boot replaces it without asking.
        ExpectQuietBootToThreeWholeFiles(storage);
    }
}

TEST(BootCheck, TheBannerIsWrittenAgainWhenTheDiscsImagesDiffer) {
    // Each source is filled with its own byte value, so a single byte read from the file tells
    // which source it was built from.
    std::vector<uint8_t> pictureA(MemCard::FileBanner::kImageSize, 0xA1);
    std::vector<uint8_t> pictureB(MemCard::FileBanner::kImageSize, 0xB2);
    std::vector<uint8_t> icons(8 * MemCard::FileBanner::kIconSize, 0xC3);
    // The manager's static pointers refer straight to the vectors' data, so the vectors must
    // outlive the run. A null argument stands for a disc without that source and gives a null
    // pointer with size 0.
    auto boot = [&](std::vector<uint8_t>* picture, std::vector<uint8_t>* iconSource) {
        GameMemCardMan::bannerImageData = picture != nullptr ? picture->data() : nullptr;
        GameMemCardMan::bannerSize = picture != nullptr ? static_cast<int>(picture->size()) : 0;
        GameMemCardMan::iconImageData = iconSource != nullptr ? iconSource->data() : nullptr;
        GameMemCardMan::iconSize = iconSource != nullptr ? static_cast<int>(iconSource->size()) : 0;
        RecordingServices services;
        RunSaveMachine(services, [&] {
            BootCheck(services);
            EXPECT_TRUE(services.Dialogs().empty());
        });
        // The statics outlive this test while the vectors do not. Without the reset, a later test
        // in the same process would build its banner from freed memory.
        GameMemCardMan::bannerImageData = nullptr;
        GameMemCardMan::bannerSize = 0;
        GameMemCardMan::iconImageData = nullptr;
        GameMemCardMan::iconSize = 0;
    };
    auto imageByte = [](const StorageDirectory& storage, size_t offset) {
        return support::ReadHostFile(storage.File("banner.bin")).at(offset);
    };
    StorageDirectory storage;
    boot(nullptr, nullptr);  // a disc without the sources: a blank banner
    EXPECT_EQ(imageByte(storage, MemCard::FileBanner::kHeaderSize), 0);
    const auto profiles = support::ReadHostFile(storage.File("prof.pro"));

    // The blank banner already has the right size and signature, so the check for cut files would
    // keep it. Only a comparison of the images can lead to this rewrite.
    boot(&pictureA, &icons);  // the sources appear: written again
    EXPECT_EQ(imageByte(storage, MemCard::FileBanner::kHeaderSize), 0xA1);
    EXPECT_EQ(imageByte(storage, MemCard::FileBanner::kIconsOffset), 0xC3);

    boot(&pictureB, &icons);  // another picture: written again
    EXPECT_EQ(imageByte(storage, MemCard::FileBanner::kHeaderSize), 0xB2);

    // A disc that lacks the sources keeps the banner the last one wrote.
    const auto banner = support::ReadHostFile(storage.File("banner.bin"));
    boot(nullptr, nullptr);
    EXPECT_EQ(support::ReadHostFile(storage.File("banner.bin")), banner);
    // Taken after the first boot and compared after three more, this shows that rewriting the
    // banner never touches the profiles.
    EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), profiles);
}

TEST(BootCheck, AnUnusableStorageIsNeverAskedAgainAndTheGameGoesOnWithoutSaves) {
    StorageDirectory storage;
    RecordingServices services;
    const int code = RunSaveMachine(services, [&] {
        // Set before StartBackEndAndSaves, unlike in the other tests, because the storage is
        // initialised during start-up. mAvailable is already false before the check is posted.
        host::nand::InjectResult(Operation::Init, 1, NAND_RESULT_FATAL_ERROR);
        // Any storage call after the failed start would be answered busy
        // and show up as a retry or a dialog.
        host::nand::InjectResult(Operation::Any, 1, NAND_RESULT_BUSY, 1'000);
        StartBackEndAndSaves();
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        EXPECT_FALSE(saves->mMemCardMan->mAvailable);
        saves->Init();
        EXPECT_TRUE(PumpUntilReported(services, 1));
        saves->LoadProfilesAndOptions();
        saves->SaveChoreography();
        // Three in total: one for the boot check, one for the load and one for the save. Requests
        // must still be answered without storage, or a caller waiting for its report would hang.
        EXPECT_TRUE(PumpUntilReported(services, 3));
        EXPECT_EQ(services.Count(kCancel), 2);
        EXPECT_TRUE(services.Dialogs().empty());
        EXPECT_FALSE(saves->IsBusy());
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
}

TEST(BootCheck, AStorageThatStaysBusyDeletesNothingAndShowsTheErrorAfterThreeTries) {
    struct Case {
        const char* name;
        uint32_t busyCalls;
        bool error;
    };
    // Three tries are made in all. With two busy answers the third try succeeds and no dialog
    // appears; with three none is left and the error is shown.
    for (const Case& c :
         {Case{"busy twice, then answers", 2, false}, Case{"busy three times", 3, true}}) {
        SCOPED_TRACE(c.name);
        StorageDirectory storage;
        CreateFiles(storage);
        const auto profiles = support::ReadHostFile(storage.File("prof.pro"));
        RecordingServices services;
        RunSaveMachine(services, [&] {
            StartBackEndAndSaves();
            // Read before Init so that the span covers all the tries. The error may not appear
            // before 300 ms have passed, which shows that the tries are spaced out rather than
            // made back to back.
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
                // One more turn after the long sleep gives a wrongly queued report the chance to
                // come out before the counts are checked.
                GameMemCardMan::GetInstance()->Update();
                EXPECT_TRUE(GameMemCardMan::GetInstance()->IsBusy());
                EXPECT_TRUE(GameMemCardMan::GetInstance()->mMemCardMan->mBlockHomeMenu);
                EXPECT_EQ(services.Count(kComplete) + services.Count(kCancel), 0);
            } else {
                EXPECT_TRUE(PumpUntilReported(services, 1));
                EXPECT_TRUE(services.Dialogs().empty());
            }
        });
        // A busy lookup says nothing about whether the file exists. Taking it for a missing file
        // would put a new one in place of the player's profiles.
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
            // The result is repeated three times to outlast the retries, as in the busy test; a
            // single busy answer would be retried and no dialog would appear.
            host::nand::InjectResult(c.operation, 1, c.result, 3);
            GameMemCardMan::GetInstance()->Init();
            ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
            // The text tells the causes apart. A corrupt storage gives MC_NAND08, not the
            // MC_NAND07 of a damaged file, whose second button deletes. The dialog is left
            // unanswered, and the run ends with it still up.
            EXPECT_EQ(services.Dialogs().front().arguments[1], c.text);
        });
        EXPECT_EQ(support::ReadHostFile(storage.File("chor.bco")), choreo);
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), profiles);
    }
}

}  // namespace
}  // namespace savetest
