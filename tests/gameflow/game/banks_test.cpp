// The animation-bank slots and the party-freak manager.

#include <gtest/gtest.h>

#include "characters/anim/AnimDataBase.h"
#include "characters/anim/GameAnimMap.h"
#include "game_fakes.h"
#include "gameflow/game/cKVTAnimBankMan.h"
#include "gameflow/game/cRezivIdudeMgr.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"

namespace game_test {
namespace {

// Checks two managers by the state they leave behind. The bank test calls static functions that
// take no database, then reads the slots of a local one, so filling, refilling, purging and
// reloading all show in m_sources. The second test needs no disc: it hands a fake population to
// the manager, then follows the active count as freaks are added and removed.
class BanksTest : public support::TempFolderTest {
protected:
    BanksTest() : TempFolderTest("anim-banks") {}
};

// The disc here holds no bank archive: every bank is an empty source, which
// is enough to see which slots are filled and freed.
TEST_F(BanksTest, SlotsFillOnceAndFreeOnce) {
    const int code = support::RunWithEngineFiles(mFolder.string(), [] {
        cGameAnimMap map;
        map.initMap();
        // Must exist before the first setBanks call, since the static calls below fill this
        // object's slots.
        cAnimDataBase database;
        cKVTAnimBankMan::setBanks_FE();
        // Keeps each pointer from the first fill, so a bank loaded again would show up as a
        // different address.
        cAdfDataSource* loaded[cKVTAnimBankMan::kNumBanks] = {};
        for (int bank = 0; bank < cKVTAnimBankMan::kNumBanks; ++bank) {
            loaded[bank] = database.m_sources[bank];
            EXPECT_NE(loaded[bank], nullptr) << bank;
        }
        // The slot just past the last bank must stay empty.
        EXPECT_EQ(database.m_sources[cKVTAnimBankMan::kNumBanks], nullptr);
        // The game's set loads nothing new over the front end's.
        cKVTAnimBankMan::setBanks_Game();
        for (int bank = 0; bank < cKVTAnimBankMan::kNumBanks; ++bank) {
            EXPECT_EQ(database.m_sources[bank], loaded[bank]) << bank;
        }
        cKVTAnimBankMan::purgeBank(1);
        EXPECT_EQ(database.m_sources[1], nullptr);
        cKVTAnimBankMan::purgeBank(1);  // an empty slot: nothing happens
        // Refills slot 1 so that purgeAllBanks starts from a full set.
        cKVTAnimBankMan::loadBank(1);
        EXPECT_NE(database.m_sources[1], nullptr);
        cKVTAnimBankMan::purgeAllBanks();
        for (int bank = 0; bank < cKVTAnimBankMan::kNumBanks; ++bank) {
            EXPECT_EQ(database.m_sources[bank], nullptr) << bank;
        }
    });
    EXPECT_EQ(code, 0);
}

TEST(RezivIdudes, TakenOutAtSetupAndBroughtBackTwoAtMost) {
    InstalledFakes fakes;
    // Three are offered but two are gathered, so Token(2) serves below as the one not held.
    fakes.population.mFreaks = {Token(0), Token(1), Token(2)};
    cRezivIdudeMgr freaks;
    freaks.Setup();
    EXPECT_EQ(freaks.GetNumActiveRezivIdudes(), 0);
    EXPECT_EQ(fakes.population.mRemoved, 2) << "only the first two are gathered";
    EXPECT_TRUE(fakes.population.mRemovedKept);

    EXPECT_EQ(freaks.AddRezivIdude(), Token(0));
    EXPECT_EQ(fakes.population.mLastControlState, 1);
    EXPECT_EQ(freaks.AddRezivIdude(), Token(1));
    // Both gathered freaks are already out, so a third request gets null and the count stays at 2.
    EXPECT_EQ(freaks.AddRezivIdude(), nullptr);
    EXPECT_EQ(freaks.GetNumActiveRezivIdudes(), 2);

    freaks.RemoveRezivIdude(Token(2));  // not held: nothing
    EXPECT_EQ(freaks.GetNumActiveRezivIdudes(), 2);
    freaks.RemoveRezivIdude(Token(0));
    EXPECT_EQ(freaks.GetNumActiveRezivIdudes(), 1);
    // One freak is still active here, so this call takes the count from 1 to 0.
    freaks.RemoveAllPickupFreaks();
    EXPECT_EQ(freaks.GetNumActiveRezivIdudes(), 0);
    EXPECT_EQ(freaks.GetRequiredNumberOfFreaks(), 0);
}

}  // namespace
}  // namespace game_test
