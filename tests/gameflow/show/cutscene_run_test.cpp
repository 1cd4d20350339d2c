// The show's intro cut scene through the program's own loop on the demo
// disc: the front end launches it as the show does, the game plays the
// INTRO script on stage 0 to its end (A answers each line while it waits)
// and returns to the front end. Three moments are drawn: the logo over the
// first camera, the welcome line with the player's name, and the camera's
// flight through the sparkles; they and the run's sound stay in the build
// folder for people to look at and listen to.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "demo_disc.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/modules/cFEModule.h"
#include "gameflow/show/cStarShowMan.h"
#include "host/audio.h"
#include "host/disc.h"
#include "host/gx.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/video.h"
#include "picture_compare.h"
#include "rvl/os.h"
#include "support/machine.h"
#include "ui/host/cVexIntegration.h"

namespace cutscene_run_test {
namespace {

namespace fs = std::filesystem;

constexpr int kTimedOut = 3;

constexpr int kFrontEndUpdatesBeforeLaunch = 30;
// The clock times of the logo and flight pictures, and the wait on the
// welcome line (at 1.0 s) before its picture.
constexpr float kLogoShotClock = 0.3f;
constexpr float kFlightShotClock = 6.5f;
constexpr float kLineShotWait = 0.5f;
// The run's seconds between which A is pressed twice a second: the first
// line waits from about 4.3 s into the run, and the cut scene is over
// before the last press (the front end is not back yet).
constexpr float kPressesFrom = 5.0f;
constexpr float kPressesTo = 10.0f;

struct tShot {
    const char* name;
    bool taken = false;
    host::video::Picture picture;
};

struct tRunRecord {
    bool launched = false;
    std::vector<int32_t> states;
    bool done = false;
    // The cut scene's clock at each line's wait, and the time of the run
    // then (seconds), for the script's presses.
    std::vector<float> waits;
    std::vector<double> waitRunSeconds;
    bool waiting = false;
    tShot logo{"intro_logo"};
    tShot line{"intro_line"};
    tShot flight{"intro_flight"};
    std::string welcome;
    bool backAtFrontEnd = false;
};

tRunRecord gRecord;

// Frames nobody looks at are not drawn (their commands still cost their
// time, so the run is the same): the host draws from the launch until the
// logo's picture, from the first line's wait until its picture and for the
// second before the flight's picture. Under the sanitizers nothing is drawn.
void DrawFrames(bool on) {
#ifdef ENCORE_SANITIZE
    on = false;
#endif
    host::gx::SetDrawing(on);
}

std::string Narrow(const char16_t* text) {
    std::string out;
    for (int i = 0; text != nullptr && text[i] != u'\0' && i < IGCDB::kDialogueTextSize; ++i) {
        out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    }
    return out;
}

void Launch(cAppMan* app) {
    // The player: profile 0, a custom character based on Kit named Mia.
    tBECustomCharacterData& custom = cCommonBE::Data.persist.customCharacters[0];
    custom.character = kCharacterKit;
    const char16_t name[] = u"Mia";
    std::copy(std::begin(name), std::end(name), custom.name);
    tStarShow show;
    VexConvert::Init_tStarShow(show);
    show.numPlayers = 1;
    show.numRemotes = 1;
    show.contestants[0].human = true;
    show.contestants[0].index = 0;
    for (int32_t q = 1; q < 4; ++q) {
        show.contestants[q].index = q;
    }
    cStarShowMan::LaunchIntroCutScene(show);
    cMissionLoadScreenHelper::getLoadScreen(kLoadScreenForFlow);
    if (cLoadScreenTransMan* transitions = KVTApp->getLoadScreenTransMan()) {
        transitions->ReadyAnimation(cMissionLoadScreenHelper::getLoadScreenTransitionType(), false);
        transitions->TakeScreenGrab();
    }
    app->setNextModule(new cGameLoadScreen());
    gRecord.launched = true;
    DrawFrames(true);
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    cAppModule* current = app->getCurrentModule();
    auto* frontEnd = dynamic_cast<cFEModule*>(current);
    if (!gRecord.launched) {
        if (frontEnd != nullptr && frontEnd->updates() >= kFrontEndUpdatesBeforeLaunch &&
            app->getNextModule() == nullptr) {
            Launch(app);
        }
        return;
    }
    if (dynamic_cast<cGame*>(current) != nullptr) {
        auto* event = dynamic_cast<cCutSceneEvent*>(cGameFlowMan::get()->getCurrentEvent());
        if (event == nullptr) {
            return;
        }
        if (gRecord.states.empty() || gRecord.states.back() != event->getState()) {
            gRecord.states.push_back(event->getState());
        }
        const IGCDB* db = event->m_pCutSceneDB;
        if (db == nullptr || event->getState() != kEventPlaying) {
            return;
        }
        gRecord.done = gRecord.done || db->isDone();
        const bool waiting = !db->mClockRunning;
        if (waiting && !gRecord.waiting) {
            gRecord.waits.push_back(db->mClock);
            gRecord.waitRunSeconds.push_back(static_cast<double>(OSGetTime()) / 60750000.0);
        }
        gRecord.waiting = waiting;
        // The load screen's transition may still cover the first updates.
        cLoadScreenTransMan* transitions = KVTApp->getLoadScreenTransMan();
        const bool covered =
            transitions != nullptr && transitions->getState() != cLoadScreenTransMan::kIdle;
        if (!gRecord.logo.taken && !covered && db->mClock >= kLogoShotClock) {
            gRecord.logo.taken = true;
            gRecord.logo.picture = host::video::CapturePicture();
        }
        if (!gRecord.line.taken && waiting && db->mWaitTime >= kLineShotWait) {
            gRecord.line.taken = true;
            gRecord.line.picture = host::video::CapturePicture();
            gRecord.welcome = Narrow(db->mDialogueText);
        }
        if (!gRecord.flight.taken && db->mClock >= kFlightShotClock) {
            gRecord.flight.taken = true;
            gRecord.flight.picture = host::video::CapturePicture();
        }
        DrawFrames((gRecord.launched && !gRecord.logo.taken) || (waiting && !gRecord.line.taken) ||
                   (!gRecord.flight.taken && db->mClock >= kFlightShotClock - 1.0f));
        return;
    }
    if (frontEnd != nullptr && !gRecord.states.empty() &&
        frontEnd->GetVexIntegration() != nullptr &&
        frontEnd->GetVexIntegration()->IsInitialized()) {
        gRecord.backAtFrontEnd = true;
        host::EndRun(host::kExitOk);
    }
}

void StartWatching(const char* label, void*) {
    if (std::string(label) == "cFEModule::load END") {
        SYNCTASK_add(&Watch, 1, 0, nullptr);
    }
}

// The remote connects; A is pressed and released every half second from
// `from` seconds, answering each line once it has waited a moment.
std::string InputScript(float from, float to) {
    std::ostringstream script;
    script << "0 0 connect\n";
    for (float t = from; t < to; t += 0.5f) {
        script << t << " 0 state press=A\n" << t + 0.1f << " 0 state release=A\n";
    }
    return script.str();
}

std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int RunOnce(const std::string& disc, const fs::path& wav) {
    gRecord = tRunRecord{};
    host::disc::SetRoot(disc);
    std::string scriptError;
    EXPECT_TRUE(host::input::LoadScriptText(InputScript(kPressesFrom, kPressesTo), &scriptError))
        << scriptError;
    host::audio::SetWavOutput(wav.string());
    tLoadStat::setListener(&StartWatching, nullptr);
    host::MachineConfig config = support::GameMachineConfig();
    config.resetCode = 1;
    const int code = host::Run(config, [] {
        DrawFrames(false);
        host::video::AddRetraceListener([](uint32_t retrace) {
            if (retrace == 60 * 120) {
                host::EndRun(kTimedOut);
            }
        });
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    host::gx::SetDrawing(true);
    tLoadStat::setListener(nullptr, nullptr);
    host::audio::SetWavOutput("");
    host::input::ClearScript();
    host::disc::ResetHostSettings();
    return code;
}

TEST(CutSceneRun, TheShowsIntroPlaysToItsEndAndBack) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path shots = SHOTS_DIR;
    fs::create_directories(shots);

    EXPECT_EQ(RunOnce(disc.Path(), shots / "intro.wav"), host::kExitOk);
    const std::vector<int32_t> states = {kEventIntro, kEventPlaying, kEventOutro, kEventEnded};
    std::vector<int32_t> seen = gRecord.states;
    if (!seen.empty() && seen.front() == kEventBuilt) {
        seen.erase(seen.begin());
    }
    EXPECT_EQ(seen, states);
    EXPECT_TRUE(gRecord.done);
    // Two lines waited for the player: the welcome and the announcer's. The
    // clock stops in the update that reaches each line's time.
    ASSERT_EQ(gRecord.waits.size(), 2u);
    EXPECT_NEAR(gRecord.waits[0], 1.0f, IGCDB::kStep);
    EXPECT_NEAR(gRecord.waits[1], 4.0f, IGCDB::kStep);
    EXPECT_EQ(gRecord.welcome, "Welcome, Mia!");
    EXPECT_TRUE(gRecord.backAtFrontEnd);
    // The three moments, kept for people to look at.
    for (const tShot* shot : {&gRecord.logo, &gRecord.line, &gRecord.flight}) {
        ASSERT_TRUE(shot->taken) << shot->name;
        EXPECT_TRUE(host::video::WritePng(shot->picture, (shots / shot->name).string() + ".png"))
            << shot->name;
    }
    // The run's sound: more than the header.
    EXPECT_GT(ReadBytes(shots / "intro.wav").size(), 44u);
}

}  // namespace
}  // namespace cutscene_run_test
