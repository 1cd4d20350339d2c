// One game through the program's own loop on the demo disc: the front end
// launches a code-built one-event sequence on stage 0 behind a game load
// screen, the game loads the stage, plays the event to its end and returns
// to the front end behind a front-end load screen.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/anim/AdfDataSource.h"
#include "characters/anim/AnimDataBase.h"
#include "characters/rider/PopulationMan.h"
#include "core/app/app_man.h"
#include "core/files/big/BigFile.h"
#include "demo_disc.h"
#include "game_fakes.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/mediators/cCameraMediator.h"
#include "gameflow/modules/cFEModule.h"
#include "gameflow/render/cGameViewMan.h"
#include "host/disc.h"
#include "host/machine.h"
#include "host/video.h"
#include "host_game_run.h"
#include "picture_compare.h"
#include "render/ngc_graphics_man.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/QoxCameraController.h"
#include "world/stream/cHullMan.h"

namespace game_test {
namespace {

struct tRunRecord {
    bool collecting = false;
    std::vector<std::string> checkpoints;
    bool launched = false;
    bool firstChoreographyLoad = false;
    bool secondChoreographyLoad = true;
    uint64_t choreographyReads[2] = {};
    bool gameSeen = false;
    bool worldArchiveOpen = false;
    // The event's characters, made after the world's load, stream in the
    // hulls round them; the stage is whole by the stage shot.
    bool streamingAtStageShot = true;
    uint32_t hullsAtFirstUpdate = 0;
    int bankEntries = 0;
    int eventUpdates = 0;
    std::vector<int32_t> missionStates;
    bool indicatorDuringExit = false;
    bool movieSkipped = false;
    bool feLoadScreenSeen = false;
    bool backAtFrontEnd = false;
    bool indicatorAfter = true;
    // The graphics manager's front-end flag (the characters' cel-shading set
    // and lit-pass sort read it) at the game's first update and back at the
    // front end's menus.
    bool graphicsFrontEndInGame = true;
    bool graphicsFrontEndAfter = false;
    // The event's dancer, made by its character mediator through mission
    // control when the event initialised, lives in the population while the
    // game runs.
    cRider* dancer = nullptr;  // only while the game runs
    bool dancerMade = false;
    int32_t humansWhilePlaying = 0;
    uint32_t aiTickAtSpawn = 0;
    uint32_t aiTicksWhilePlaying = 0;
    bool populationGoneAfter = false;
    // View 0 showed the event's camera.
    bool eventCameraInView = false;
    // The stage drawn from a fixed camera at a fixed update of the event.
    bool stageShot = false;
    int stageShotUpdate = -1;
    host::video::Picture stage;
};

// Update of the event at which the stage is captured, and the camera: the
// intro's middle placement, looking at the floor's centre. The event's
// dancer streams her model and textures in its first updates, while the
// load screen's picture stays up.
constexpr int kStageShotUpdate = 90;

tRunRecord gRecord;
TestEvent* gEvent = nullptr;

void Checkpoint(const char* label, void*) {
    const std::string name = label;
    if (name == "--cGame::load--") {
        gRecord.collecting = true;
    }
    if (gRecord.collecting) {
        gRecord.checkpoints.push_back(name);
    }
    if (name == "Gamma") {
        gRecord.collecting = false;
    }
}

// Runs on the main thread once per pass of the main loop.
void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    cAppModule* current = app->getCurrentModule();
    if (!gRecord.launched) {
        // As the front end's start function does: a sequence in the flow,
        // the load screen chosen for the flow, its transition readied and
        // the grab asked for, the game load screen queued.
        if (!gameflow_test::FrontEndReadyForGame(*app)) {
            return;
        }
        auto* sequence = new cGameEventSequence();
        sequence->m_stage = static_cast<eStage>(0);
        gEvent = new TestEvent(kGameTypeDance, 90);
        gEvent->addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
        gEvent->mLoadCharacters = true;
        // The demo disc's prebuilt choreography of song 7 (one player,
        // level 5): loaded once, then found already loaded.
        gEvent->m_songId = 7;
        gEvent->setChoreography(true, 5, 0);
        const uint64_t readsBefore = host::disc::ReadsStarted();
        gRecord.firstChoreographyLoad = gEvent->loadChoreography();
        const uint64_t readsBetween = host::disc::ReadsStarted();
        gRecord.secondChoreographyLoad = gEvent->loadChoreography();
        gRecord.choreographyReads[0] = readsBetween - readsBefore;
        gRecord.choreographyReads[1] = host::disc::ReadsStarted() - readsBetween;
        sequence->addEvent(gEvent);
        cGameFlowMan::get()->setSequence(sequence);
        cCommonBE::Data.stage = static_cast<eStage>(0);
        gameflow_test::LeaveFrontEndForGame(*app);
        gRecord.launched = true;
        return;
    }
    if (auto* game = dynamic_cast<cGame*>(current)) {
        if (!gRecord.gameSeen) {
            gRecord.gameSeen = true;
            gRecord.graphicsFrontEndInGame = TheGraphicsMan->mFrontEndActive;
            gRecord.worldArchiveOpen =
                game->m_worldArchive != nullptr && game->m_worldArchive->isOpen();
            gRecord.hullsAtFirstUpdate = cHullMan::NumHullNodes;
            if (const cAnimDataBase* database = cAnimDataBase::TheAnimDataBase) {
                const cAdfDataSource* bank = database->m_sources[0];
                gRecord.bankEntries = bank != nullptr ? bank->entryCount() : -1;
            }
            // The event has initialised: its dancer exists; it is moved to
            // where the camera sees it.
            if (auto* characters =
                    dynamic_cast<cCharacterMediator*>(gEvent->m_pCharacterMediator)) {
                gRecord.dancer = characters->getContestantRider(0);
                gRecord.dancerMade = gRecord.dancer != nullptr;
                tPosition placement;
                placement.position = t4Vector(125.0f, 0.0f, 0.0f, 1.0f);
                characters->placePlayerAt(0, placement);
                gRecord.aiTickAtSpawn = Population::cTimerMan::getAITick();
            }
        } else if (gRecord.dancer != nullptr && cGameFlowMan::get()->getCurrentEvent() == gEvent) {
            gRecord.humansWhilePlaying =
                Population::cPopulationMan::getNumPeeps<Population::eHuman>();
            gRecord.aiTicksWhilePlaying =
                Population::cTimerMan::getAITick() - gRecord.aiTickAtSpawn;
        }
        if (cMissionControl* mission = cMissionControl::TheMissionControl) {
            const int32_t state = mission->getState();
            if (gRecord.missionStates.empty() || gRecord.missionStates.back() != state) {
                gRecord.missionStates.push_back(state);
            }
            if (state == cMissionControl::kExitComplete) {
                gRecord.movieSkipped = mission->m_loadScreen.m_skipped;
            }
            if (state == cMissionControl::kExitPurge || state == cMissionControl::kExitComplete) {
                if ((KVTApp->getLoadIndicator()->activeStates() & kLoadIndicatorGameExit) != 0) {
                    gRecord.indicatorDuringExit = true;
                }
            }
        }
        // The event's camera mediator registers view 0's camera; the event
        // sets no controller, so the test places that camera itself.
        if (gEvent != nullptr && cGameFlowMan::get()->getCurrentEvent() == gEvent &&
            game->m_viewMan != nullptr) {
            const auto* cameras = dynamic_cast<const cCameraMediator*>(gEvent->m_pCameraMediator);
            QoxCamera* view = game->m_viewMan->m_cameras[0];
            if (cameras != nullptr && view != nullptr && view == cameras->getCamera()) {
                gRecord.eventCameraInView = true;
                view->setupCamWithPosAndTarget(t4Vector(0.0f, -1100.0f, 480.0f, 1.0f),
                                               t4Vector(0.0f, 0.0f, 100.0f, 1.0f));
            }
        }
        if (gEvent != nullptr && cGameFlowMan::get()->getCurrentEvent() == gEvent) {
            gRecord.eventUpdates = gEvent->mUpdates;
            cLoadScreenTransMan* transitions = KVTApp->getLoadScreenTransMan();
            const bool covered =
                transitions != nullptr && transitions->getState() != cLoadScreenTransMan::kIdle;
            if (!gRecord.stageShot && !covered && gEvent->mUpdates >= kStageShotUpdate) {
                gRecord.stageShot = true;
                gRecord.streamingAtStageShot = cHullMan::anyFocusStreaming();
                gRecord.stage = host::video::CapturePicture();
            }
            if (gRecord.stageShotUpdate < 0 && !covered) {
                gRecord.stageShotUpdate = gEvent->mUpdates;
            }
        }
        return;
    }
    if (dynamic_cast<cFELoadScreen*>(current) != nullptr) {
        gRecord.feLoadScreenSeen = true;
        return;
    }
    if (gRecord.gameSeen && gameflow_test::FrontEndBackWithMenus(*app)) {
        gRecord.backAtFrontEnd = true;
        gRecord.graphicsFrontEndAfter = TheGraphicsMan->mFrontEndActive;
        gRecord.populationGoneAfter = Population::cPopulationMan::m_populationMan == nullptr;
        gRecord.indicatorAfter =
            (KVTApp->getLoadIndicator()->activeStates() & kLoadIndicatorGameExit) != 0;
        host::EndRun(host::kExitOk);
    }
}

TEST(GameRun, OneEventFromTheFrontEndToTheStageAndBack) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame(
        {.disc = disc.Path(), .resetCode = 1, .loadListener = &Checkpoint, .everyFrame = &Watch});
    ASSERT_EQ(end.error, "");
    EXPECT_EQ(end.code, host::kExitOk);
    const std::vector<std::string> expected = {
        "--cGame::load--",
        "GrMan->InitTextures",
        "gBucketMan.init",
        "gBucketMan alloc",
        "World",
        "BigData Preload",
        "ObjectIndicatorMan",
        "MultiParticleMan",
        "cOverlayModule",
        "loadTrack",
        "FrustumIntersector",
        "cGameViewMan",
        "HudMan",
        "cFocusMan::construct",
        "Anims(if not preloaded)",
        "PopulationMan()->init",
        "MISSIONLOAD",
        "ViewMan->init",
        "MsgBus()->init",
        "Replay->init",
        "cKVTStatsObjNode",
        "Gamma",
    };
    EXPECT_EQ(gRecord.checkpoints, expected);
    EXPECT_TRUE(gRecord.firstChoreographyLoad);
    EXPECT_FALSE(gRecord.secondChoreographyLoad);
    EXPECT_GE(gRecord.choreographyReads[0], 1u);
    EXPECT_EQ(gRecord.choreographyReads[1], 0u);
    EXPECT_TRUE(gRecord.gameSeen);
    // The stage from the fixed camera: a picture that differs is kept as
    // stage-drawn/stage0.png under the temporary folder.
    EXPECT_TRUE(gRecord.eventCameraInView);
    ASSERT_TRUE(gRecord.stageShot) << "first uncovered update " << gRecord.stageShotUpdate;
    const std::string why =
        gxscene_test::CheckAgainstGolden(gRecord.stage, STAGE_GOLDEN, "stage-drawn", "stage0");
    EXPECT_TRUE(why.empty()) << why;
    EXPECT_TRUE(gRecord.worldArchiveOpen) << "data/worlds/vaduzaderozurid.big";
    EXPECT_FALSE(gRecord.streamingAtStageShot);
    EXPECT_GT(gRecord.hullsAtFirstUpdate, 0u);
    EXPECT_GT(gRecord.bankEntries, 0) << "the banks came out of data/char/anmb.big";
    EXPECT_GE(gRecord.eventUpdates, 90);
    // Running, then the end of the game: the overlay plays the load-screen
    // movie of the demo disc, and the exit waits in state 4 until the movie
    // says it is ready.
    const std::vector<int32_t> states = {cMissionControl::kRunning, cMissionControl::kExitPurge,
                                         cMissionControl::kExitComplete};
    EXPECT_FALSE(gRecord.movieSkipped);
    std::vector<int32_t> seen = gRecord.missionStates;
    if (!seen.empty() && seen.front() == cMissionControl::kStarting) {
        seen.erase(seen.begin());
    }
    EXPECT_EQ(seen, states);
    EXPECT_TRUE(gRecord.indicatorDuringExit);
    EXPECT_TRUE(gRecord.feLoadScreenSeen);
    EXPECT_TRUE(gRecord.backAtFrontEnd);
    // The game's dancers draw as in game, the front end's 3D dancer as in
    // the front end.
    EXPECT_FALSE(gRecord.graphicsFrontEndInGame);
    EXPECT_TRUE(gRecord.graphicsFrontEndAfter);
    EXPECT_FALSE(gRecord.indicatorAfter);
    EXPECT_EQ(cGameFlowMan::get()->m_sequence, nullptr);
    // The game ran the real population: its dancer was a member, updated
    // with the world's bucket 6 every frame, and gone with the game.
    ASSERT_TRUE(gRecord.dancerMade);
    EXPECT_EQ(gRecord.humansWhilePlaying, 1);
    EXPECT_GE(gRecord.aiTicksWhilePlaying, 60u);
    EXPECT_TRUE(gRecord.populationGoneAfter);
}

}  // namespace
}  // namespace game_test
