// The audio root's microphone question, answered by the game in play: the
// game through the program's own start-up on the demo disc, and in its front
// end the microphone that the game requires plugged in, pulled out and
// plugged back. The root asks through its link whether the microphone is
// needed (a start of the in-game audio then pauses it at once); the game's
// link asks the unplug monitor, so the answer follows the microphone. The
// audio area's stand-in never needs it. (The bus's audio events, the link's
// other half, only flow while a game runs: the joined run test posts one.)

#include <gtest/gtest.h>
#include "host_game_run.h"

#include <cstdint>
#include <string>

#include "audio/game/audio_stand_ins.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "demo_disc.h"
#include "gameflow/modules/cFEModule.h"
#include "host/disc.h"
#include "host/gx.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "host/video.h"
#include "shell/cUnplug.h"
#include "support/machine.h"

namespace game_test {
namespace {

constexpr int kTimedOut = 3;
constexpr int kFrontEndUpdatesBeforeStart = 30;

enum class eMicrophone { kPlugged, kPulledOut, kPluggedBack };

struct tAnswer {
    bool monitor = false;  // the unplug monitor's own answer
    bool root = false;     // what the audio root is told
};

struct tRecord {
    bool asked = false;
    tAnswer answers[3];
};

tRecord gRecord;

// Runs on the game's thread once a frame.
void Watch(void*, int) {
    const cAppMan* app = cAppMan::TheAppMan;
    const auto* frontEnd =
        app != nullptr ? dynamic_cast<const cFEModule*>(app->getCurrentModule()) : nullptr;
    cUnplug* unplug = cUnplug::Monitor();
    Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
    if (gRecord.asked || frontEnd == nullptr || unplug == nullptr || microphone == nullptr ||
        frontEnd->updates() < kFrontEndUpdatesBeforeStart) {
        return;
    }
    unplug->setMicrophoneRequired(true);
    for (const eMicrophone state :
         {eMicrophone::kPlugged, eMicrophone::kPulledOut, eMicrophone::kPluggedBack}) {
        // Seen by the microphone's own poll, as the game polls it.
        host::microphone::SetPlugged(state != eMicrophone::kPulledOut);
        microphone->update();
        tAnswer& answer = gRecord.answers[static_cast<int>(state)];
        answer.monitor = unplug->isMicrophoneNeeded();
        answer.root = Audio::AudioStandIns().IsMicrophoneNeeded();
    }
    unplug->setMicrophoneRequired(false);
    gRecord.asked = true;
    host::EndRun(host::kExitOk);
}

TEST(AudioRootRun, TheRootIsToldTheMicrophoneIsNeededWhileItIsOut) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    gameflow_test::HostGameRun run;
    run.disc = disc.Path();
    run.microphone = "silence";
    // Nothing is drawn: the checks ask the game.
    run.draw = false;
    run.endRetrace = 60 * 60;
    run.endCode = kTimedOut;
    run.everyFrame = &Watch;
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame(run);
    ASSERT_TRUE(end.error.empty()) << end.error;
    const int code = end.code;

    EXPECT_EQ(code, host::kExitOk);
    ASSERT_TRUE(gRecord.asked) << "the front end never ran long enough";
    const struct {
        eMicrophone state;
        bool needed;
        const char* what;
    } cases[] = {{eMicrophone::kPlugged, false, "plugged in"},
                 {eMicrophone::kPulledOut, true, "pulled out"},
                 {eMicrophone::kPluggedBack, false, "plugged back in"}};
    for (const auto& c : cases) {
        const tAnswer& answer = gRecord.answers[static_cast<int>(c.state)];
        EXPECT_EQ(answer.monitor, c.needed) << c.what << ": the unplug monitor";
        EXPECT_EQ(answer.root, c.needed) << c.what << ": what the audio root is told";
    }
}

}  // namespace
}  // namespace game_test
