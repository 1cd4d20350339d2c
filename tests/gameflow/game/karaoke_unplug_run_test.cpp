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

#include "demo_disc.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cGame.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "host_game_run.h"
#include "rvl/os.h"
#include "shell/cUnplug.h"

namespace game_test {
namespace {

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

TEST(KaraokeUnplugRun, PullingTheMicrophoneOutPausesTheKaraokeRoundUntilItIsBack) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    tListener listener;
    // Nobody looks at the frames.
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame({.disc = disc.Path(),
                                                                       .inputFile = TRIAL_SESSION,
                                                                       .microphone = "silence",
                                                                       .draw = false,
                                                                       .endRetrace = kRetraces,
                                                                       .milestones = &listener,
                                                                       .everyFrame = &Watch});
    ASSERT_EQ(end.error, "");
    EXPECT_EQ(end.code, host::kExitOk);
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
