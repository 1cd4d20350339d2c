// Two dancers on the demo disc's stage, through the program's own start-up
// and loop: each files itself in the game's spatial hash, so the overlap
// list a dancer fills when it is put at a place holds the other dancer when
// the two stand close, and not when they stand apart. The dancers are put at
// their places the way the game does it, through the reset control.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "core/app/app_man.h"
#include "demo_disc.h"
#include "game_fakes.h"
#include "gamedata/backend/CommonBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cFEModule.h"
#include "host/machine.h"
#include "host_game_run.h"
#include "world/cOverlapList.h"

namespace game_test {
namespace {

// The dancers stand on the stage by then.
constexpr int kFirstPlacement = 40;
// Updates the reset control takes to put a dancer at its place.
constexpr int kSettleUpdates = 4;
constexpr int kPlayUpdates = 400;
// A dancer's bound box reaches 100 units to each side and 150 to the front
// and back: at 150 units apart the boxes meet, at 1200 they are far apart
// (yet close enough to share a cell of the hash, where only the boxes tell
// them apart).
constexpr float kClose = 150.0f;
constexpr float kApart = 1200.0f;

// One placement of the pair and what each list held afterwards.
struct tPlacement {
    const char* name;
    float distance;
    bool firstSeesSecond = false;
    bool secondSeesFirst = false;
    bool firstSeesItself = false;
};

tPlacement gPlacements[] = {{"close", kClose}, {"apart", kApart}, {"close again", kClose}};
constexpr int kPlacements = sizeof gPlacements / sizeof gPlacements[0];

enum class eStep { kFrontEnd, kLaunched, kMovedSecond, kMovedFirst, kDone };

struct tRecord {
    eStep step = eStep::kFrontEnd;
    int placement = 0;
    int stepStart = 0;
    bool bothOnStage = false;
    bool backAtFrontEnd = false;
};

tRecord gRecord;
TestEvent* gEvent = nullptr;

void Launch(cAppMan* app) {
    auto* sequence = new cGameEventSequence();
    sequence->m_stage = static_cast<eStage>(0);
    gEvent = new TestEvent(kGameTypeDance, kPlayUpdates);
    gEvent->addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
    gEvent->addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
    gEvent->mLoadCharacters = true;
    sequence->addEvent(gEvent);
    cGameFlowMan::get()->setSequence(sequence);
    cCommonBE::Data.stage = static_cast<eStage>(0);
    gameflow_test::LeaveFrontEndForGame(*app);
}

// Whether the dancer's overlap list holds `other` among its typed records.
bool Holds(const cRider& dancer, const cRider& other) {
    const cOverlapList* list = dancer.m_overlapList;
    if (list == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < list->m_numTyped; ++i) {
        if (cRider::characterOf(list->m_typed[i]) == &other) {
            return true;
        }
    }
    return false;
}

// Puts the dancer at `at` through the reset control, as the game places a
// dancer: the control settles the pose, the bound box and the overlap list.
void PutAt(cRider& dancer, const t4Vector& at) {
    dancer.teleportRider(at, t4Vector(0.0f, -1.0f, 0.0f, 0.0f), t4Vector(0.0f, 0.0f, 1.0f, 0.0f),
                         t4Vector(0.0f, 0.0f, 0.0f, 0.0f), static_cast<eResetType>(0), false);
    GamePopulation().SetControlState(&dancer, kControlReset);
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    cAppModule* current = app->getCurrentModule();
    auto* frontEnd = dynamic_cast<cFEModule*>(current);
    if (gRecord.step == eStep::kFrontEnd) {
        if (!gameflow_test::FrontEndReadyForGame(*app)) {
            return;
        }
        Launch(app);
        gRecord.step = eStep::kLaunched;
        return;
    }
    if (gRecord.step == eStep::kDone) {
        if (frontEnd != nullptr) {
            gRecord.backAtFrontEnd = true;
            host::EndRun(host::kExitOk);
        }
        return;
    }
    auto* game = dynamic_cast<cGame*>(current);
    const bool playing =
        game != nullptr && gEvent != nullptr && cGameFlowMan::get()->getCurrentEvent() == gEvent;
    auto* characters =
        playing ? dynamic_cast<cCharacterMediator*>(gEvent->m_pCharacterMediator) : nullptr;
    cRider* first = characters != nullptr ? characters->getContestantRider(0) : nullptr;
    cRider* second = characters != nullptr ? characters->getContestantRider(1) : nullptr;
    if (first == nullptr || second == nullptr) {
        return;
    }
    gRecord.bothOnStage = true;
    const int now = gEvent->mUpdates;
    // The pair stands about the first dancer's own spot.
    const t4Vector base = first->m_resetPosition;
    tPlacement& placement = gPlacements[gRecord.placement];
    switch (gRecord.step) {
        case eStep::kLaunched:
            if (now < kFirstPlacement) {
                return;
            }
            // The second dancer first, so that its entry in the hash is at
            // its new place when the first one looks around.
            PutAt(*second, base + t4Vector(placement.distance, 0.0f, 0.0f, 0.0f));
            gRecord.stepStart = now;
            gRecord.step = eStep::kMovedSecond;
            return;
        case eStep::kMovedSecond:
            if (now < gRecord.stepStart + kSettleUpdates) {
                return;
            }
            PutAt(*first, base);
            gRecord.stepStart = now;
            gRecord.step = eStep::kMovedFirst;
            return;
        case eStep::kMovedFirst:
            if (now < gRecord.stepStart + kSettleUpdates) {
                return;
            }
            placement.firstSeesSecond = Holds(*first, *second);
            placement.firstSeesItself = Holds(*first, *first);
            // The second dancer looks around again where it stands.
            second->updateOverlapList();
            placement.secondSeesFirst = Holds(*second, *first);
            if (++gRecord.placement == kPlacements) {
                gRecord.step = eStep::kDone;
                gEvent->mPlayUpdates = now + 1;
                return;
            }
            gRecord.stepStart = now;
            gRecord.step = eStep::kLaunched;
            return;
        case eStep::kFrontEnd:
        case eStep::kDone:
            return;
    }
}

TEST(OverlapRun, DancersStandingCloseFindEachOtherInTheirOverlapLists) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    // Every check asks the game, none looks at a frame: nothing is drawn.
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame({.disc = disc.Path(),
                                                                       .microphone = "silence",
                                                                       .resetCode = 1,
                                                                       .draw = false,
                                                                       .everyFrame = &Watch});
    ASSERT_EQ(end.error, "");
    EXPECT_EQ(end.code, host::kExitOk);
    ASSERT_TRUE(gRecord.bothOnStage) << "the two dancers never stood on the stage";
    ASSERT_EQ(gRecord.placement, kPlacements) << "placements made";
    for (const tPlacement& placement : gPlacements) {
        SCOPED_TRACE(placement.name);
        const bool close = placement.distance == kClose;
        EXPECT_EQ(placement.firstSeesSecond, close);
        EXPECT_EQ(placement.secondSeesFirst, close);
        EXPECT_FALSE(placement.firstSeesItself) << "a dancer is no neighbour of its own";
    }
    EXPECT_TRUE(gRecord.backAtFrontEnd);
}

}  // namespace
}  // namespace game_test
