// The show's outro on the demo disc through the program's own loop, from a
// record a front-end script sets ("SetStarShow", then "StartOutroCutScene")
// with a computer contestant ahead and three contestants level on points,
// two of them on the same rank (only a script can give equal ranks). The
// outro puts the winner in slot 0, a computer though she is, and the equal
// ranks the higher participant first; its line names her. The tally lists
// the contestants in the outro's order, the three level on points sharing
// second place. "Play again" (RIGHT, then A) restarts the show: the cut
// scene ends, the show's screen saves the profile the tally merged the
// show into and opens the set-up with the player kept and no challenges.
// Two moments are drawn and match their goldens: the winner's line and
// the tally.
//
// A picture that differs stays in the temporary folder (outro-drawn/); after
// checking it, copy it over the golden picture in tests/gameflow/show/golden/.
// The last run's pictures stay in outro-shots/ of the build folder.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "demo_disc.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "host/gx.h"
#include "host/machine.h"
#include "host/video.h"
#include "host_game_run.h"
#include "picture_compare.h"
#include "rvl/os.h"
#include "show_run.h"
#include "ui/natives/VexConvert.h"
#include "ui/vex/JXStringC.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexGlobals.h"
#include "ui/vex/VexNativeHash.h"
#include "ui/vex/VexObject.h"

namespace outro_run_test {
namespace {

using show_run::tShot;

namespace fs = std::filesystem;

// The contestants: the player (profile 0, Mia on Kit) and three computer
// contestants. Participant 3 wins; 0, 1 and 2 are level on points, 0 and 2
// on the same rank.
constexpr eCharacter kComputers[3] = {kCharacterPetra, kCharacterOren, kCharacterCody};
constexpr int32_t kRanks[4] = {1, 2, 1, 0};
constexpr int32_t kPoints[4] = {80, 80, 80, 120};
// The outro's slots: the winner, then rank 1 with the higher participant
// first, then rank 2.
constexpr int32_t kLineUp[4] = {3, 2, 0, 1};

// The seconds of the run at which A answers the winner's line, then RIGHT
// chooses "Play again" on the tally and A takes it. The tally is up from
// about 10.8 s.
constexpr double kLineAnswer = 7.0;
constexpr double kChoose = 12.0;
constexpr double kTake = 12.6;
// The waits before the pictures: on the line (seconds of its wait) and on
// the tally (updates after the cut scene reached its outro); the updates
// drawn before each.
constexpr float kLineShotWait = 0.5f;
constexpr int kTallyShotUpdates = 45;
constexpr int kDrawnBefore = 6;
// The set-up's updates before its record is read.
constexpr int kSetupUpdates = 30;

struct tRunRecord {
    bool launched = false;
    bool played = false;
    // The outro's slots as the cut scene holds them.
    RiderDefinition riders[4];
    std::string line;
    int outroUpdates = -1;
    double tallyUpSeconds = -1.0;
    tShot lineShot{"outro-winner-line"};
    tShot tallyShot{"outro-tally"};
    bool backAtFrontEnd = false;
    std::string lastScreen;
    // The record and the screen once the set-up has opened.
    bool setupOpened = false;
    int setupUpdates = 0;
    tStarShow handedOver;
    tStarShow restarted;
    int32_t showsCompleted = -1;
};

tRunRecord gRecord;

double RunSeconds() {
    return static_cast<double>(OSTicksToMilliseconds(OSGetTime())) / 1000.0;
}

using show_run::DrawFrames;
using show_run::Narrow;

// Game.METHOD(arguments) as a front-end script calls it.
void CallGame(const char* method, std::vector<VexValue*> arguments) {
    const JXStringC object("Game");
    VexValue* game = gpGlobalExtensionObject->GetHash().Lookup(&object);
    ASSERT_NE(game, nullptr);
    const JXStringC name(method);
    VexValue* function = game->objectMemberLookup(game, &name);
    ASSERT_TRUE(function != nullptr && !function->isUndefined()) << method;
    VexActionInterpreter& vm = gVexActionInterpreter;
    for (auto it = arguments.rbegin(); it != arguments.rend(); ++it) {
        vm.stackPush(*it);
    }
    vm.callFunction(game, function, static_cast<int>(arguments.size()));
    vm.stackPop();
}

tStarShow TiedShow() {
    tStarShow show;
    VexConvert::Init_tStarShow(show);
    show.numPlayers = 1;
    show.numRemotes = 1;
    show.contestantCount = 4;
    show.contestants[0].human = true;
    show.contestants[0].index = 0;
    for (int32_t q = 1; q < 4; ++q) {
        show.contestants[q].index = kComputers[q - 1];
    }
    show.challengeCount = 1;
    show.currentChallenge = 0;
    show.over = true;
    tChallenge& challenge = show.challenges[0];
    challenge.stage = 0;
    challenge.gameType = kGameTypeDance;
    for (int32_t q = 0; q < 4; ++q) {
        challenge.totalRanks[q] = kRanks[q];
        challenge.totalPoints[q] = kPoints[q];
        challenge.points[q] = kPoints[q];
    }
    return show;
}

void Launch(cAppMan* app) {
    const int slot = cCommonBE::addCustomCharacter(kCharacterKit, eOutfit{0}, 0, 0);
    cCommonBE::setCustomCharacterName(slot, u"Mia");
    cFeBE::Data.currentFlow = kFEFlowShow;
    VexValue* record = VexConvert::From_tStarShow(TiedShow());
    CallGame("SetStarShow", {record});
    record->Release();
    CallGame("StartOutroCutScene", {});
    // The show's last round would hand the queued outro on; here nothing
    // plays before it.
    cGameFlowMan* flow = cGameFlowMan::get();
    cGameEventSequence* outro = flow->m_nextSequence;
    flow->m_nextSequence = nullptr;
    flow->setSequence(outro);
    gameflow_test::LeaveFrontEndForGame(*app);
    gRecord.launched = true;
}

void Take(tShot& shot) {
    shot.taken = true;
    shot.picture = host::video::CapturePicture();
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    if (!gRecord.launched) {
        if (gameflow_test::FrontEndReadyForGame(*app)) {
            Launch(app);
        }
        return;
    }
    if (dynamic_cast<cGame*>(app->getCurrentModule()) != nullptr) {
        auto* event = dynamic_cast<cCutSceneEvent*>(cGameFlowMan::get()->getCurrentEvent());
        if (event == nullptr) {
            return;
        }
        if (!gRecord.played) {
            gRecord.played = true;
            for (int slot = 0; slot < 4; ++slot) {
                gRecord.riders[slot] = event->m_riders[slot];
            }
        }
        bool draw = false;
        const IGCDB* db = event->m_pCutSceneDB;
        if (event->getState() == kEventPlaying && db != nullptr && !db->mClockRunning &&
            !gRecord.lineShot.taken) {
            if (db->mWaitTime >= kLineShotWait) {
                Take(gRecord.lineShot);
                gRecord.line = Narrow(db->mDialogueText);
            }
            draw = db->mWaitTime >= kLineShotWait - 0.1f;
        }
        if (event->getState() == kEventOutro) {
            if (++gRecord.outroUpdates == 0) {
                gRecord.tallyUpSeconds = RunSeconds();
            }
            if (!gRecord.tallyShot.taken && gRecord.outroUpdates >= kTallyShotUpdates) {
                Take(gRecord.tallyShot);
            }
            draw = !gRecord.tallyShot.taken &&
                   gRecord.outroUpdates >= kTallyShotUpdates - kDrawnBefore;
        }
        DrawFrames(draw);
        return;
    }
    if (!gRecord.played || !gameflow_test::FrontEndBackWithMenus(*app)) {
        return;
    }
    gRecord.backAtFrontEnd = true;
    const char* screen = cScreensBE::getCurrentScreenName();
    gRecord.lastScreen = screen != nullptr ? screen : "";
    if (screen != nullptr && std::string(screen).find("B02_StarShowSetup") != std::string::npos) {
        if (!gRecord.setupOpened) {
            gRecord.setupOpened = true;
            gRecord.handedOver = cGameBE::getStarShow();
        }
        // The record as the set-up holds it once its screen has settled (it
        // fills the challenges in with its own choices).
        if (++gRecord.setupUpdates == kSetupUpdates) {
            gRecord.restarted = cGameBE::getStarShow();
            gRecord.showsCompleted = cCommonBE::Data.persist.stats[0].numStarShowsCompleted;
            host::EndRun(host::kExitOk);
        }
    }
}

std::string InputScript() {
    std::ostringstream script;
    script << "0 0 connect\n";
    const std::pair<double, const char*> presses[] = {
        {kLineAnswer, "A"}, {kChoose, "RIGHT"}, {kTake, "A"}};
    for (const auto& [seconds, button] : presses) {
        script << seconds << " 0 state press=" << button << "\n"
               << seconds + 0.1 << " 0 state release=" << button << "\n";
    }
    return script.str();
}

TEST(OutroRun, TheWinnerLeadsTiesShareAPlaceAndPlayAgainOpensTheSetUp) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path shots = SHOTS_DIR;
    fs::create_directories(shots);
    gRecord = tRunRecord{};
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame({.disc = disc.Path(),
                                                                       .inputText = InputScript(),
                                                                       .resetCode = 1,
                                                                       .draw = false,
                                                                       .endRetrace = 60 * 40,
                                                                       .everyFrame = &Watch});
    EXPECT_EQ(end.error, "");
    EXPECT_EQ(end.code, host::kExitOk);
    std::printf("the tally came up at %.2f s\n", gRecord.tallyUpSeconds);

    for (const tShot* shot : {&gRecord.lineShot, &gRecord.tallyShot}) {
        ASSERT_TRUE(shot->taken) << shot->name;
        EXPECT_TRUE(host::video::WritePng(shot->picture, (shots / shot->name).string() + ".png"))
            << shot->name;
#ifndef ENCORE_SANITIZE
        EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                      shot->picture, std::string(GOLDEN_DIR) + "/" + shot->name + ".png",
                      "outro-drawn", shot->name),
                  "");
#endif
    }
    ASSERT_TRUE(gRecord.played);
    const tStarShow show = TiedShow();
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        const tContestant& contestant = show.contestants[kLineUp[slot]];
        const RiderDefinition& rider = gRecord.riders[slot];
        EXPECT_EQ(rider.bCustomCharacter, contestant.human);
        if (contestant.human) {
            EXPECT_EQ(rider.customCharacterSlot, contestant.index);
        } else {
            EXPECT_EQ(rider.character, static_cast<eCharacter>(contestant.index));
        }
    }
    EXPECT_EQ(gRecord.line, "Cody wins the show!");
    EXPECT_GT(gRecord.tallyUpSeconds, 0.0);
    EXPECT_LT(gRecord.tallyUpSeconds, kChoose) << "the tally heard RIGHT";

    EXPECT_TRUE(gRecord.backAtFrontEnd);
    ASSERT_TRUE(gRecord.setupOpened)
        << "Play again opened the set-up; the front end is on " << gRecord.lastScreen;
    EXPECT_EQ(gRecord.showsCompleted, 1) << "the tally merged the show into the profile";
    EXPECT_EQ(gRecord.handedOver.numPlayers, 1);
    EXPECT_EQ(gRecord.handedOver.challengeCount, 0);
    EXPECT_EQ(gRecord.handedOver.contestantCount, 1);
    EXPECT_FALSE(gRecord.handedOver.over);
    EXPECT_EQ(gRecord.restarted.numPlayers, 1) << "the set-up kept the player";
    EXPECT_TRUE(gRecord.restarted.contestants[0].human);
    EXPECT_EQ(gRecord.restarted.contestants[0].index, 0);
}

}  // namespace
}  // namespace outro_run_test
