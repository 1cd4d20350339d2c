// The trial's session through the program's own start-up and loop on the
// demo disc, into the karaoke round: the microphone is pulled out while the
// karaoke song plays (the host's hook, as pulling the cable does). The round
// needs it, so the game pauses; plugged back in, the game's own microphone
// update in the pause sees it and the round goes on. Nothing forces the
// microphone to be required: the karaoke event says so itself.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "demo_disc.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cGame.h"
#include "host/disc.h"
#include "host/gx.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "host/video.h"
#include "rvl/os.h"
#include "shell/cUnplug.h"
#include "support/machine.h"

namespace game_test {
namespace {

constexpr int kTimedOut = 3;
constexpr int kKaraokeSong = 7;
// Well past the karaoke song's start (about 82 s into the session).
constexpr uint32_t kRetraces = 60 * 110;
// How long into the karaoke song the microphone goes out, and how long the
// pause and the resume may take to show.
constexpr int64_t kUnplugAfterMs = 3000;
constexpr int64_t kNoticeWithinMs = 2000;

enum class eStage { kWaiting, kOut, kBack, kDone };

struct tRecord {
    eStage stage = eStage::kWaiting;
    int64_t musicStartMs = -1;
    int64_t stageStartMs = 0;
    bool neededWhileOut = false;
    bool paused = false;
    int64_t pausedAfterMs = -1;
    bool resumed = false;
    int64_t resumedAfterMs = -1;
    bool stillRunningAfterResume = false;
};

tRecord gRecord;

int64_t NowMs() {
    return static_cast<int64_t>(OSTicksToMilliseconds(OSGetTime()));
}

class tListener final : public iMilestoneListener {
public:
    void ModuleSwitch(const char*) override {}
    void EventState(const char*, int32_t, int32_t) override {}
    void MusicStarted(int32_t song) override {
        if (song == kKaraokeSong) {
            gRecord.musicStartMs = NowMs();
        }
    }
    void MusicEnded(int32_t) override {}
};

// Runs on the game's thread once a frame.
void Watch(void*, int) {
    cGame* game = cGame::Current();
    const int64_t now = NowMs();
    switch (gRecord.stage) {
        case eStage::kWaiting:
            if (gRecord.musicStartMs < 0 || now < gRecord.musicStartMs + kUnplugAfterMs) {
                return;
            }
            host::microphone::SetPlugged(false);
            gRecord.stageStartMs = now;
            gRecord.stage = eStage::kOut;
            return;
        case eStage::kOut:
            if (const cUnplug* unplug = cUnplug::Monitor();
                unplug != nullptr && unplug->isMicrophoneNeeded()) {
                gRecord.neededWhileOut = true;
            }
            if (game != nullptr && game->m_controllerPause) {
                gRecord.paused = true;
                gRecord.pausedAfterMs = now - gRecord.stageStartMs;
                host::microphone::SetPlugged(true);
                gRecord.stageStartMs = now;
                gRecord.stage = eStage::kBack;
            } else if (now > gRecord.stageStartMs + kNoticeWithinMs) {
                host::microphone::SetPlugged(true);
                gRecord.stage = eStage::kDone;
            }
            return;
        case eStage::kBack:
            if (game != nullptr && !game->m_controllerPause) {
                gRecord.resumed = true;
                gRecord.resumedAfterMs = now - gRecord.stageStartMs;
                gRecord.stageStartMs = now;
                gRecord.stage = eStage::kDone;
            } else if (now > gRecord.stageStartMs + kNoticeWithinMs) {
                gRecord.stage = eStage::kDone;
            }
            return;
        case eStage::kDone:
            // The round plays on for a second after the resume.
            if (gRecord.resumed && now > gRecord.stageStartMs + 1000) {
                gRecord.stillRunningAfterResume = game != nullptr && !game->m_controllerPause;
            }
            if (!gRecord.resumed || now > gRecord.stageStartMs + 1000) {
                host::EndRun(host::kExitOk);
            }
            return;
    }
}

void StartWatching(const char* label, void*) {
    static bool started = false;
    if (!started && std::string(label) == "cFEModule::load END") {
        started = true;
        SYNCTASK_add(&Watch, 1, 0, nullptr);
    }
}

TEST(KaraokeUnplugRun, PullingTheMicrophoneOutPausesTheKaraokeRoundUntilItIsBack) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    host::disc::SetRoot(disc.Path());
    std::string error;
    ASSERT_TRUE(host::input::LoadScript(TRIAL_SESSION, &error)) << error;
    ASSERT_TRUE(host::microphone::SetSource("silence", &error)) << error;
    tListener listener;
    SetMilestoneListener(&listener);
    tLoadStat::setListener(&StartWatching, nullptr);
    const int code = host::Run(support::GameMachineConfig(), [] {
        // Nobody looks at the frames.
        host::gx::SetDrawing(false);
        host::video::AddRetraceListener([](uint32_t retrace) {
            if (retrace >= kRetraces) {
                host::EndRun(kTimedOut);
            }
        });
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    tLoadStat::setListener(nullptr, nullptr);
    SetMilestoneListener(nullptr);
    host::input::ClearScript();
    host::disc::ResetHostSettings();

    EXPECT_EQ(code, host::kExitOk);
    ASSERT_GE(gRecord.musicStartMs, 0) << "the karaoke song never started";
    EXPECT_TRUE(gRecord.neededWhileOut) << "the karaoke round needs the microphone it lost";
    EXPECT_TRUE(gRecord.paused) << "pulling the microphone out pauses the round";
    EXPECT_TRUE(gRecord.resumed) << "plugging it back resumes the round";
    EXPECT_TRUE(gRecord.stillRunningAfterResume);
    std::printf("paused %lld ms after the unplug, resumed %lld ms after the plug\n",
                static_cast<long long>(gRecord.pausedAfterMs),
                static_cast<long long>(gRecord.resumedAfterMs));
}

}  // namespace
}  // namespace game_test
