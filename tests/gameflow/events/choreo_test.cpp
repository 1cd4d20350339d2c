// The trial's choreography and the editor's recording against a real
// choreography index on a booted machine with a small disc.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/message/MsgBus.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/cEditionEvent.h"
#include "gameflow/events/cTrialMan.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "prebuilt_choreo_disc.h"
#include "support/engine/engine_machine.h"

namespace {

namespace fs = std::filesystem;

// Fixture that gives each test its own small disc, an item database with three songs and a fresh
// message bus. The last two are reached through global pointers, so SetUp has to install them
// before a body runs and TearDown has to take them away again.
class ChoreoIndexEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Prebuilt entries (song, level, index, players): song 30 has two
        // one-player level-5 choreographies, index 2 listed first.
        mDisc = eventstest::MakePrebuiltChoreoDisc(
            "events-choreo", {{30, 4, 0, 1}, {30, 5, 2, 1}, {30, 5, 0, 1}, {30, 5, 1, 2}});

        // The zero-initialised array gives the database no item text to read, so the songs it
        // knows are the three added by hand below.
        const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
        mDb = std::make_unique<ItemDB>(none);
        for (int id : {7, 12, 30}) {
            ItemDB::Song song{};
            song.mGId = id;
            mDb->AddSong(song);
        }
        // The global is a plain pointer and mDb stays the owner, which is why TearDown clears it
        // before the fixture's members are destroyed.
        ItemDB::spInstance = mDb.get();
        cMsgBus::ms_instance = new cMsgBus();
    }
    void TearDown() override {
        cGameFlowMan* flow = cGameFlowMan::get();
        // The flow manager outlives the test. The running sequence is dropped through setSequence,
        // the queued one is deleted by hand and its pointer cleared, so the next test finds both
        // places empty.
        flow->setSequence(nullptr);
        delete flow->m_nextSequence;
        flow->m_nextSequence = nullptr;
        cMsgBus::Destruct();
        ItemDB::spInstance = nullptr;
        fs::remove_all(mDisc);
    }

    // Runs `body` on a machine that reads mDisc, between the manager's Init and Purge. A failed
    // ASSERT inside `body` returns from that lambda alone, so Purge still runs.
    void Run(const std::function<void(ChoreoManager&)>& body) {
        const int code = support::RunWithEngineFiles(mDisc.string(), [&] {
            ChoreoManager* manager = ChoreoManager::GetInstance();
            manager->Init();
            body(*manager);
            manager->Purge();
        });
        EXPECT_EQ(code, 0);
    }

    fs::path mDisc;
    std::unique_ptr<ItemDB> mDb;
};

// Of song 30's four entries, {30, 4, 0, 1} fails on level and {30, 5, 1, 2} on players. Both {30,
// 5, 2, 1} and {30, 5, 0, 1} match, and the one listed first wins, hence index 2.
TEST_F(ChoreoIndexEventsTest, TheTrialDancesTheFirstPrebuiltOnePlayerLevel5Choreography) {
    Run([](ChoreoManager&) {
        tTrialFlow flow{};
        cTrialMan::prepareTrial(flow);
        ASSERT_TRUE(cTrialMan::setupDanceEvent(flow));
        auto* dance = dynamic_cast<cDanceEvent*>(cGameFlowMan::get()->m_sequence->m_events[0]);
        ASSERT_NE(dance, nullptr);
        EXPECT_EQ(dance->m_choreographyMode, kChoreographyLoaded);
        EXPECT_TRUE(dance->m_bPrebuiltChoreography);
        EXPECT_EQ(dance->m_choreographyLevel, 5);
        EXPECT_EQ(dance->m_choreographyIndex, 2) << "the first result, not the lowest index";

        // Song 7 has no prebuilt choreography: danced improvised.
        ASSERT_TRUE(cTrialMan::setupKaraokeEvent(flow));
        // The dance already occupies m_sequence, so the karaoke event is looked up in
        // m_nextSequence.
        EXPECT_EQ(cGameFlowMan::get()->m_nextSequence->m_events[0]->m_choreographyMode,
                  kChoreographyImprovised);
    });
}

TEST_F(ChoreoIndexEventsTest, TheEditorRecordsIntoAFreeSlotAndNeverOverwrites) {
    Run([](ChoreoManager& manager) {
        cEditionEvent editor(static_cast<tBEGameType>(65));
        editor.addPlayer(0, 0, kBrainLocalDancer, -1);
        editor.m_songId = 12;
        editor.setEditedChoreographyLevel(3);
        ASSERT_TRUE(editor.recordChoreography());
        EXPECT_TRUE(editor.m_bRecorded);
        const ChoreoHeader recorded = manager.mActive.GetBaseHeader();
        EXPECT_EQ(recorded.songId, 12);
        EXPECT_EQ(recorded.index, 0) << "the first free slot";
        EXPECT_EQ(recorded.level, 3);
        EXPECT_EQ(recorded.numPlayers, 1);
        EXPECT_TRUE(manager.mActive.loaded);

        // Every slot of the song taken: nothing recorded, the active
        // choreography untouched, the validity still published.
        for (int slot = 0; slot < ChoreoManager::kSlotCount; ++slot) {
            // Writes the header bytes in place rather than recording into each slot, which is
            // enough to make the search for a free slot fail.
            uint8_t* header = manager.GetUserChoreo(12, 1, slot);
            ASSERT_NE(header, nullptr);
            header[ChoreoManager::kHeaderUsed] = 1;
            header[ChoreoManager::kHeaderLevel] = 1;
        }
        // Slot 4 at level 1 serves as a marker: a recording by the editor below would show level 5
        // instead.
        manager.SetActiveChoreography(manager.GetUserChoreo(12, 1, 4));
        manager.SetActiveChoreographyLevel(1);
        cEditionEvent full(static_cast<tBEGameType>(65));
        full.addPlayer(0, 0, kBrainLocalDancer, -1);
        full.m_songId = 12;
        full.setEditedChoreographyLevel(5);
        full.m_validity[0] = 0.5f;
        // -1 is a value no publication gives, so the 50 expected below (0.5 as a percentage) must
        // have been written by this update.
        cFeBE::Data.choreographyFlow.result[0] = -1;
        GameExitAnimCompleteMsg exitDone;
        // Here the recording is reached through the event's own path: the message is written, the
        // bus delivers it, and the update that follows acts on it. With these steps swapped, the
        // update would not yet know that the exit animation is over.
        cMsgBus::ms_instance->WriteMsg(exitDone);
        cMsgBus::ms_instance->Update();
        full.update();
        EXPECT_FALSE(full.m_bRecorded);
        EXPECT_EQ(manager.mActive.GetBaseHeader().index, 4);
        EXPECT_EQ(manager.mActive.GetBaseHeader().level, 1) << "not overwritten";
        EXPECT_EQ(cFeBE::Data.choreographyFlow.result[0], 50);
    });
}

}  // namespace
