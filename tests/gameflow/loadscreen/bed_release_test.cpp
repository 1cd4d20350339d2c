// The load screens' bed ends at the transition's go-ahead: the screens that
// wait for A and B start the front end's persistent sound "LoadScreen" and
// are gone with the old module by the time the players answer, so the
// transition manager itself stops it through the UI movie, once, when its
// fade starts and not before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamedata/backend/CommonBE.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreenTransBase.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "loadscreen_fixture.h"
#include "support/temp_folder_test.h"
#include "support/ui_call_recorder.h"

namespace loadscreen_test {
namespace {

const char* const kStopPersistentSound = "FEAudio.StopPersistentSound";
const support::UiCall kStopTheBed{kStopPersistentSound, {"LoadScreen"}};

class BedReleaseTest : public support::TempFolderTest {
protected:
    BedReleaseTest() : TempFolderTest("load-bed-release") {}
};

// Updates the manager until its state leaves `state`; the updates taken.
int UpdateWhile(cLoadScreenTransMan& trans, int32_t state, int limit = 600) {
    int updates = 0;
    while (trans.getState() == state && updates < limit) {
        trans.Update();
        ++updates;
    }
    return updates;
}

TEST_F(BedReleaseTest, TheGoAheadStopsTheLoadScreenBedOnce) {
    struct tCase {
        const char* what;
        eTransType transition;
        eTransManLoadType load;
        // The updates the first player holds A alone while the prompt
        // waits; the prompt then gets A and B. -1: no prompt, the fade
        // starts as the load completes.
        int aloneUpdates;
    };
    const tCase cases[] = {
        {"a game load waits for A and B", kTransTipsBarContinue, kTransLoadGame, 30},
        {"a front-end load waits for A and B", kTransTipsBarContinue, kTransLoadFrontEnd, 30},
        {"a load without the prompt fades at once", kTransTipsBar, kTransLoadFrontEnd, -1},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.what);
        RunLoadScreens(mFolder, {}, [&c](tApp& t) {
            cPauseState::Clear();
            cCommonBE::Data.activePlayerCount = 1;
            cCommonBE::Data.players[0].controllerIndex = 0;
            support::UiCallRecorder ui;
            cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
            ASSERT_TRUE(trans.ReadyAnimation(c.transition, false));
            UpdateWhile(trans, cLoadScreenTransMan::kReadied, 5);
            trans.StartTransition();
            trans.LoadComplete(c.load);
            UpdateWhile(trans, cLoadScreenTransMan::kLoadComplete);
            if (c.aloneUpdates >= 0) {
                ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade);
                const float aAlone[2] = {1.0f, 0.0f};
                for (int i = 0; i < c.aloneUpdates; ++i) {
                    t.pads[0].update(2, aAlone);
                    trans.Update();
                }
                ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kWaitingForFade);
                EXPECT_TRUE(ui.CallsOf(kStopPersistentSound).empty())
                    << "the bed is stopped while the screen still waits";
                const float aAndB[2] = {1.0f, 1.0f};
                for (int i = 0; i < 10 && trans.getState() == cLoadScreenTransMan::kWaitingForFade;
                     ++i) {
                    t.pads[0].update(2, aAndB);
                    trans.Update();
                }
            }
            ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kFading);
            EXPECT_EQ(ui.CallsOf(kStopPersistentSound), std::vector<support::UiCall>{kStopTheBed})
                << "the go-ahead stops the bed";
            // The fade and the clean-up that follow ask nothing more of it.
            UpdateWhile(trans, cLoadScreenTransMan::kFading);
            UpdateWhile(trans, cLoadScreenTransMan::kPurging);
            EXPECT_EQ(trans.getState(), cLoadScreenTransMan::kIdle);
            EXPECT_EQ(ui.CallsOf(kStopPersistentSound).size(), 1u);
            cCommonBE::Data.activePlayerCount = 0;
            cPauseState::Clear();
        });
    }
}

}  // namespace
}  // namespace loadscreen_test
