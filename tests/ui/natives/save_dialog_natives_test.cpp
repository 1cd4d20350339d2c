// The FEMemoryCard natives against the real save manager on a machine with
// a flash-storage folder: "Save" takes only the exact word, and the answer
// to the not-enough-space dialog turns saving off and empties the user
// choreographies before it lets the waiting worker go on.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "game_links_fixture.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/characters/CharacterTypes.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "gamedata/saves/MemCardMan.h"
#include "host/nand.h"
#include "natives_fixture.h"
#include "save_harness.h"
#include "support/save_fixture.h"

namespace {

using nativestest::NativesRuntime;
using N = NativesRuntime;
using savetest::PumpUntil;
using savetest::PumpUntilReported;
using savetest::RecordingServices;
using savetest::RunSaveMachine;
using savetest::StartBackEndAndSaves;
using savetest::StorageDirectory;

// Notes, when the dialog's input level is popped, whether the waiting
// worker had already been released.
class PopOrder final : public cChainedGameDataServices {
public:
    // Puts itself in front of the services installed at this moment, so it must be created after
    // the recording services it forwards to.
    PopOrder() {
        mNext = &GameDataServices();
        SetGameDataServices(this);
    }
    // Puts the earlier services back, which is right only if probes end in the reverse of the
    // order they were made; a local variable gives that by itself.
    ~PopOrder() override { SetGameDataServices(mNext); }
    // Samples the message's flag at the moment of the pop, since afterwards the order could no
    // longer be told. One early release stays noted through later pops. The message pointer is
    // used unchecked, so the probe belongs only where the manager has a message.
    void PopInputState(int level) override {
        GameMemCardMessage* message = GameMemCardMan::GetInstance()->mMessage;
        releasedBeforePop = releasedBeforePop || message->mCallbackReceived;
        ++pops;
        // Passed on so that the recording services count the pop as well.
        mNext->PopInputState(level);
    }
    int pops = 0;
    bool releasedBeforePop = false;
};

TEST(SaveNatives, SaveTakesOnlyTheExactWord) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        NativesRuntime natives;
        // The boot check's report is the first one, and the profile file read below has content by
        // then.
        natives.Call("FEMemoryCard", "BootCheck");
        ASSERT_TRUE(PumpUntilReported(services, 1));
        const auto before = support::ReadHostFile(storage.File("prof.pro"));
        ASSERT_FALSE(before.empty());
        // Changes the profiles in memory, so that a real save has something new to write. Without
        // it the last comparison could not tell a save from no save.
        cCommonBE::addCustomCharacter(eCharacter{5}, eOutfit{0}, 0, -1);

        const size_t callsBefore = services.calls.size();
        const int pushesBefore = services.pushes;
        // Two words differ in case, one has a space at its end and one is empty; each must be
        // ignored without a report.
        for (const char* word : {"ALL", "All", "all ", ""}) {
            natives.Call("FEMemoryCard", "Save", {N::S(word)});
        }
        // A wait that is meant to run out, giving a wrongly started save the chance to show
        // itself. The streamed path is evaluated only on failure, when at least one call has been
        // recorded.
        EXPECT_FALSE(PumpUntil([&] { return services.calls.size() > callsBefore; }, 30))
            << services.calls.back().path;
        EXPECT_EQ(services.pushes, pushesBefore);
        EXPECT_EQ(support::ReadHostFile(storage.File("prof.pro")), before);

        // The same pending change with the exact word is written. The report number is a running
        // total: the boot check was 1, this save is 2.
        natives.Call("FEMemoryCard", "Save", {N::S("all")});
        ASSERT_TRUE(PumpUntilReported(services, 2));
        EXPECT_EQ(services.Count("_level0._root.gblMCOPComplete"), 2);
        EXPECT_NE(support::ReadHostFile(storage.File("prof.pro")), before);
    });
}

// The worker stops at the dialog until the script answers. The answer must first drop the
// choreographies and pop the dialog's input level; only then may the worker run on and report.
TEST(SaveNatives, DecliningTheSpaceDialogGoesOnWithoutSavesThenReleasesTheWorker) {
    StorageDirectory storage;
    host::nand::Capacity capacity;
    capacity.freeBlocks = 10;
    // The space is lowered before the back end starts, so the boot check already meets the small
    // capacity.
    host::nand::SetCapacity(capacity);
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        NativesRuntime natives;
        // A user choreography in memory, to be dropped with the answer.
        ChoreoManager* choreographies = ChoreoManager::GetInstance();
        uint8_t* header = choreographies->GetUserChoreo(7, 1, 0);
        ASSERT_NE(header, nullptr);
        // The header bytes are written directly, which is enough for a query to count the slot as
        // used, with no edit or save needed.
        header[ChoreoManager::kHeaderUsed] = 1;
        header[ChoreoManager::kHeaderLevel] = 2;
        ChoreoManager::ChoreoQuery mine;
        // Shows that the choreography is there beforehand; otherwise the count of 0 at the end
        // would prove nothing.
        ASSERT_EQ(choreographies->Query(ChoreoManager::kQueryUser, 7, 1, -1, &mine)->count, 1);

        natives.Call("FEMemoryCard", "BootCheck");
        // Waits for the dialog and not for a report, because no report can come while the worker
        // waits for an answer.
        ASSERT_TRUE(PumpUntil([&] { return !services.Dialogs().empty(); }));
        // The third argument names the native that takes the answer, the one called below.
        EXPECT_EQ(services.Dialogs().front().arguments[2], "PopupResponseINSSPACE");
        // Installed once the dialog is up, so the message exists and the dialog's own pop is the
        // one counted.
        PopOrder order;
        const int popsBefore = services.pops;
        natives.Call("FEMemoryCard", "PopupResponseINSSPACE", {N::I(0)});
        // Checked without pumping: the pop happens inside the native's call. The recording
        // services see the same single pop through the probe.
        EXPECT_EQ(order.pops, 1);
        EXPECT_EQ(services.pops, popsBefore + 1);
        EXPECT_FALSE(order.releasedBeforePop) << "the worker was let go before the input level";

        // The report shows that the released worker ran to its end.
        ASSERT_TRUE(PumpUntilReported(services, 1));
        EXPECT_FALSE(N::Bool(natives.Call("FEMemoryCard", "MemCardCanSave"), nullptr));
        EXPECT_FALSE(GameMemCardMan::GetInstance()->mReturnToMenu);
        EXPECT_EQ(choreographies->Query(ChoreoManager::kQueryUser, 7, 1, -1, &mine)->count, 0);
    });
    // Looked at after the machine has finished, when no worker can still write: declining leaves
    // not a single file.
    EXPECT_TRUE(std::filesystem::is_empty(storage.Path()));
}

// What an edit leaves behind: the user slot's header active and its record
// loaded, not yet saved.
void RecordInto(ChoreoManager* choreographies, int song, int players, int slot) {
    choreographies->SetActiveChoreography(choreographies->GetUserChoreo(song, players, slot));
    choreographies->mActive.loaded = true;
    choreographies->mActive.unsavedRecording = true;
}

TEST(SaveNatives, ANewChoreographyNeedsANameFreeForItsSongAndPlayerCount) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        NativesRuntime natives;
        ChoreoManager* choreographies = ChoreoManager::GetInstance();
        RecordInto(choreographies, 7, 1, 0);
        tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
        // These fields are what the native takes its song, level, player count and name from. The
        // level of 3 is read back from the stored headers below.
        flow.slotId[0] = 0;
        flow.songId = 7;
        flow.level = 3;
        flow.editorType = 0;  // one player
        flow.choreographyName = "Moonwalk";
        auto saveNew = [&] {
            return N::Bool(natives.Call("FEPersistentData", "SaveNewChoreography"), nullptr);
        };

        // The name is free at first. Once saved it is taken for one player but still free for two,
        // as the next checks show.
        EXPECT_TRUE(saveNew());
        EXPECT_TRUE(choreographies->IsNameUsed(7, 1, u"Moonwalk"));
        EXPECT_FALSE(choreographies->IsNameUsed(7, 2, u"Moonwalk"));
        // A different slot with the same name, so the refusal comes from the name and not from the
        // slot being in use.
        RecordInto(choreographies, 7, 1, 1);
        EXPECT_FALSE(saveNew()) << "the name is taken for song 7 and one player";

        flow.editorType = 1;  // two players
        RecordInto(choreographies, 7, 2, 0);
        EXPECT_TRUE(saveNew());
        EXPECT_TRUE(choreographies->IsNameUsed(7, 2, u"Moonwalk"));

        // A name longer than 12 units is stored cut.
        flow.editorType = 0;
        flow.choreographyName = "Moonwalk twice over";
        // Slot 1 can be used again because the refused save above left it free.
        RecordInto(choreographies, 7, 1, 1);
        EXPECT_TRUE(saveNew());
        // Eight letters, a space and "twi" make the 12 units that are kept.
        EXPECT_TRUE(choreographies->IsNameUsed(7, 1, u"Moonwalk twi"));
        ChoreoManager::ChoreoQuery mine;
        choreographies->Query(ChoreoManager::kQueryUser, 7, 1, -1, &mine);
        // Stops here on a wrong count, since the entries are read by index next. Two is right: the
        // refused save added nothing, and the two-player one is outside this query.
        ASSERT_EQ(mine.count, 2);
        EXPECT_EQ(mine.results[0].GetBaseHeader().level, 3);
        EXPECT_EQ(mine.results[1].GetBaseHeader().level, 3);

        // What the choreography screens count: user ones of song 7 for one
        // player; none for a song without any.
        VexValue* found = natives.Call("FEPersistentData", "GetChoreographiesQueryInfo",
                                       {N::I(7), N::I(1), N::I(ChoreoManager::kQueryUser)});
        // The native reports the number found and the highest level among them; with nothing found
        // both are 0.
        EXPECT_EQ(N::Int(found, "choreographiesNum"), 2);
        EXPECT_EQ(N::Int(found, "choreographiesMaxLevel"), 3);
        VexValue* none = natives.Call("FEPersistentData", "GetChoreographiesQueryInfo",
                                      {N::I(5), N::I(1), N::I(ChoreoManager::kQueryAll)});
        EXPECT_EQ(N::Int(none, "choreographiesNum"), 0);
        EXPECT_EQ(N::Int(none, "choreographiesMaxLevel"), 0);
    });
}

// The creator a new choreography keeps, as the song list shows it: the
// editing profile's own name, not the first profile's nor its character's.
TEST(SaveNatives, ANewChoreographysCreatorIsTheNamedProfileThatEditedIt) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        NativesRuntime natives;
        const int first = cCommonBE::addCustomCharacter(eCharacter{1}, eOutfit{0}, 0, -1);
        const int editing = cCommonBE::addCustomCharacter(eCharacter{2}, eOutfit{0}, 1, -1);
        ASSERT_GE(first, 0);
        // The editing profile must come after the first, so that code falling back to the first
        // profile would give "Ann" and fail.
        ASSERT_GT(editing, first);
        cCommonBE::setCustomCharacterName(first, u"Ann");
        cCommonBE::setCustomCharacterName(editing, u"Rosa");
        ChoreoManager* choreographies = ChoreoManager::GetInstance();
        RecordInto(choreographies, 7, 1, 0);
        tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
        // The editing profile is chosen through slot 0 of the flow, and the creator's name must
        // come from it.
        flow.slotId[0] = editing;
        flow.songId = 7;
        flow.level = 2;
        flow.editorType = 0;
        flow.choreographyName = "Twirl";
        ASSERT_TRUE(N::Bool(natives.Call("FEPersistentData", "SaveNewChoreography"), nullptr));

        VexValue* found = natives.Call("FEPersistentData", "GetChoreographies",
                                       {N::I(7), N::I(1), N::I(ChoreoManager::kQueryUser)});
        ASSERT_EQ(N::Int(found, "length"), 1);
        // The result is read like a script array: a "length" member and entries named by their
        // index as text.
        VexValue* saved = cVexBaseCmdTranslator::GetVexValue(found, "0");
        EXPECT_EQ(N::Text(saved, "choreographyName"), "Twirl");
        EXPECT_EQ(N::Text(saved, "creatorName"), "Rosa");
    });
}

// After an edit that recorded nothing the active choreography is whatever
// was loaded last: a new save of it, or a save again of one not the
// player's, writes nothing into a slot.
TEST(SaveNatives, OnlyTheEditsRecordingIsSavedAsNewAndOnlyAUserOneAgain) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        NativesRuntime natives;
        ChoreoManager* choreographies = ChoreoManager::GetInstance();
        tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
        flow.slotId[0] = 0;
        flow.songId = 30;
        flow.level = 2;
        flow.editorType = 0;
        flow.choreographyName = "Kept";
        auto saveNew = [&] {
            return N::Bool(natives.Call("FEPersistentData", "SaveNewChoreography"), nullptr);
        };
        // A real recording is saved first, so that there is a saved choreography to leave active
        // and a count of 1 to hold on to.
        RecordInto(choreographies, 30, 1, 0);
        ASSERT_TRUE(saveNew());
        // No boot check is made in this test, so the save's own report is the first.
        ASSERT_TRUE(PumpUntilReported(services, 1));
        ASSERT_TRUE(choreographies->IsActiveSavedUserChoreography());

        struct Case {
            const char* what;
            std::function<void()> activate;
        };
        // The order matters: the first case relies on the save just made still being active, and
        // the check after the loop on the prebuilt one being active last.
        const Case cases[] = {
            {"the saved one, loaded last", [] {}},
            {"a user slot set active but never recorded",
             [&] {
                 choreographies->SetActiveChoreography(choreographies->GetUserChoreo(30, 1, 1));
             }},
            {"a prebuilt one (the trial's level 5)",
             [&] {
                 ChoreoManager::ChoreoQuery prebuilt;
                 prebuilt.count = 1;
                 prebuilt.results[0].kind = ChoreoManager::kKindPrebuilt;
                 // Song, level, index, players: 030_1_5_00.
                 static const uint8_t kTrialLevel5[4] = {30, 5, 0, 1};
                 // The header is held by pointer, so the bytes are static and stay valid after
                 // this function and its local query are gone.
                 prebuilt.results[0].header = kTrialLevel5;
                 choreographies->SetActiveChoreography(&prebuilt, 0);
                 // Loaded but with no unsaved recording, which is the difference from what
                 // RecordInto leaves.
                 choreographies->mActive.loaded = true;
             }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            c.activate();
            // A name not in use, so the refusal cannot be blamed on a clash with "Kept".
            flow.choreographyName = "Other";
            EXPECT_FALSE(saveNew());
            EXPECT_FALSE(choreographies->IsNameUsed(30, 1, u"Other"));
            ChoreoManager::ChoreoQuery mine;
            EXPECT_EQ(choreographies->Query(ChoreoManager::kQueryUser, 30, 1, -1, &mine)->count, 1);
        }

        // Saving again: only a saved user choreography; a prebuilt one
        // ends at once, unwritten.
        const int cancelled = services.Count("_level0._root.gblMCOPCancel");
        // The cancel is counted straight after the call, with no pumping: nothing is handed to the
        // save manager for a prebuilt one.
        natives.Call("FEMemoryCard", "SaveChoreography");
        EXPECT_EQ(services.Count("_level0._root.gblMCOPCancel"), cancelled + 1);
        ChoreoManager::ChoreoQuery mine;
        choreographies->Query(ChoreoManager::kQueryUser, 30, 1, -1, &mine);
        ASSERT_EQ(mine.count, 1);
        // The one user choreography left is still the one in slot 0.
        EXPECT_EQ(mine.results[0].GetBaseHeader().index, 0);
    });
}

// The song list's choice of a player's own choreography: "LoadChoreography"
// reads it from the storage (its end reported to the movies), and the game
// start that follows hands the free-play builder that choreography, once.
TEST(SaveNatives, AChosenUserChoreographyLoadedReachesTheNextGameStartOnly) {
    StorageDirectory storage;
    RecordingServices services;
    RunSaveMachine(services, [&] {
        StartBackEndAndSaves();
        NativesRuntime natives;
        natives.Call("FEMemoryCard", "BootCheck");
        ASSERT_TRUE(PumpUntilReported(services, 1));
        nativestest::RecordingGameLinks game;
        nativestest::RecordingManagers managers;
        ChoreoManager* choreographies = ChoreoManager::GetInstance();
        tChoreographyFlow& flow = cFeBE::Data.choreographyFlow;
        flow.slotId[0] = 0;
        flow.songId = 30;
        flow.level = 4;
        flow.editorType = 0;
        flow.choreographyName = "Mine";
        // Saved in the song's second slot (the first is taken).
        uint8_t* first = choreographies->GetUserChoreo(30, 1, 0);
        // Takes slot 0 by hand, so the recording lands in slot 1 and a mix-up with the first entry
        // would show.
        first[ChoreoManager::kHeaderUsed] = 1;
        first[ChoreoManager::kHeaderLevel] = 2;
        RecordInto(choreographies, 30, 1, 1);
        ASSERT_TRUE(N::Bool(natives.Call("FEPersistentData", "SaveNewChoreography"), nullptr));
        // The reports add up through the test: boot check 1, save 2, load 3.
        ASSERT_TRUE(PumpUntilReported(services, 2));
        ASSERT_EQ(services.Count("_level0._root.gblMCOPComplete"), 2);

        VexValue* found = natives.Call("FEPersistentData", "GetChoreographies",
                                       {N::I(30), N::I(1), N::I(ChoreoManager::kQueryUser)});
        ASSERT_EQ(N::Int(found, "length"), 2);
        // False means the load is not finished when the call returns, so the test has to pump for
        // its report before starting a game.
        EXPECT_FALSE(N::Bool(natives.Call("FEMemoryCard", "LoadChoreography", {N::I(1)}), nullptr))
            << "a user-made one is read by the save manager";
        ASSERT_TRUE(PumpUntilReported(services, 3));
        EXPECT_EQ(services.Count("_level0._root.gblMCOPComplete"), 3);
        EXPECT_TRUE(choreographies->mActive.loaded);

        cCommonBE::Data.gameType = static_cast<tBEGameType>(1);
        cCommonBE::Data.song = 30;
        // Differs from the choreography's level of 4 on purpose, so the level handed over shows
        // which of the two was used.
        cCommonBE::Data.difficultyLevel = 1;
        natives.Call("Game", "StartGame");
        ASSERT_EQ(managers.freePlay.size(), 1u);
        // 1 is the chosen choreography, the one recorded in slot 1; -1 in the second start means
        // no user choreography.
        EXPECT_EQ(managers.freePlay[0].userChoreography, 1);
        EXPECT_EQ(managers.freePlay[0].level, 4) << "the choreography's own level";

        // The next start, without a new choice, is the level's prebuilt one.
        natives.Call("Game", "StartGame");
        ASSERT_EQ(managers.freePlay.size(), 2u);
        // The first start used up the choice, so the level goes back to the difficulty of 1
        // although neither the song nor the flow was changed.
        EXPECT_EQ(managers.freePlay[1].userChoreography, -1);
        EXPECT_EQ(managers.freePlay[1].level, 1);
    });
}

}  // namespace
