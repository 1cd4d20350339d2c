// The menus' background on the music's beat, in the game as it runs on the
// demo disc: the front end's root movie makes the front end beat-driven as
// its music starts, and from then on the UI host calls the background's
// "QOXScreenBg.triggerOnBeat" on the odd beats of the first sixteen of every
// thirty-two of the playing song (1, 3 ... 15, 33 ...) and on no other. The
// test then clears the flag as a screen that pauses the music does, and
// sets it again with the locked remote pulled out: no call in either while
// the beats go on.
//
// Each frame the test notes the player's last beat, the flag, the unplug
// monitor's answer and the calls the UI host logged since the frame
// before. A frame where the flag or the remote changed is left out: the
// beat may have been taken on either side of the change.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/music/player/cMndrMusic.h"
#include "core/app/app_man.h"
#include "demo_disc.h"
#include "gameflow/modules/cFEModule.h"
#include "host/machine.h"
#include "host_game_run.h"
#include "shell/cUnplug.h"
#include "ui/host/vex_call_log.h"
#include "ui/natives/cAudioCmdTranslator.h"

namespace {

constexpr const char* kBeatFunction = "QOXScreenBg.triggerOnBeat";
// Each phase lasts this many new beats of the song (the demo disc's songs
// have eight to a region, so each phase crosses a region boundary).
constexpr int kBeatsPerPhase = 12;
// The remote is pulled out when the run reaches this time (seconds of the
// input script); the test waits for the monitor to say so before its last
// phase counts.
constexpr int kUnplugSeconds = 40;

enum class ePhase { kDisc, kCleared, kUnplugged, kDone };

struct tFrame {
    int32_t beat = 0;
    bool flag = false;
    bool unplugged = false;
    int calls = 0;
};

struct tRecord {
    std::vector<tFrame> frames;
    size_t logged = 0;  // log entries already counted
    bool allFound = true;
    bool flagSetByDisc = false;
    ePhase phase = ePhase::kDisc;
    int beatsInPhase = 0;
    int32_t lastBeat = -1;
};

tRecord gRecord;

// The beats the front end is told of: odd, and in the first half of each
// group of thirty-two.
bool Signalled(int32_t beat) {
    return beat % 2 == 1 && beat % 32 < 16;
}

void NextPhase() {
    gRecord.beatsInPhase = 0;
    switch (gRecord.phase) {
        case ePhase::kDisc:
            // Cleared as the song list clears it under a preview; here the
            // song plays on, so its beats still come.
            cAudioCmdTranslator::smIsFEOnBeat = false;
            gRecord.phase = ePhase::kCleared;
            break;
        case ePhase::kCleared:
            cAudioCmdTranslator::smIsFEOnBeat = true;
            gRecord.phase = ePhase::kUnplugged;
            break;
        case ePhase::kUnplugged:
        case ePhase::kDone:
            gRecord.phase = ePhase::kDone;
            host::EndRun(host::kExitOk);
            break;
    }
}

// Runs on the game's thread once a frame, after the front end's first load.
void Watch(void*, int) {
    static bool started = false;
    if (!started) {
        vexhost::EnableScriptCallLog(true);
        started = true;
    }
    const Audio::cMndrMusic* music = Audio::cMndrMusic::pMusic;
    const cUnplug* unplug = cUnplug::Monitor();
    if (music == nullptr || gRecord.phase == ePhase::kDone) {
        return;
    }
    tFrame frame;
    frame.beat = music->GetLastBeat();
    frame.flag = cAudioCmdTranslator::smIsFEOnBeat;
    frame.unplugged = unplug != nullptr && unplug->isRemoteUnplugged();
    const std::vector<vexhost::tLoggedScriptCall>& log = vexhost::ScriptCallLog();
    for (; gRecord.logged < log.size(); ++gRecord.logged) {
        if (log[gRecord.logged].name == kBeatFunction) {
            ++frame.calls;
            gRecord.allFound = gRecord.allFound && log[gRecord.logged].called;
        }
    }
    gRecord.frames.push_back(frame);
    gRecord.flagSetByDisc = gRecord.flagSetByDisc || (gRecord.phase == ePhase::kDisc && frame.flag);

    const bool newBeat = frame.beat != gRecord.lastBeat;
    gRecord.lastBeat = frame.beat;
    // The disc's phase counts from the flag's setting; the last from the
    // monitor's seeing the remote gone.
    const bool counting = (gRecord.phase == ePhase::kDisc && frame.flag) ||
                          gRecord.phase == ePhase::kCleared ||
                          (gRecord.phase == ePhase::kUnplugged && frame.unplugged);
    if (newBeat && frame.beat > 0 && counting && ++gRecord.beatsInPhase >= kBeatsPerPhase) {
        NextPhase();
    }
}

TEST(FeBeatRun, TheBackgroundIsCalledOnTheNamedBeatsWhileTheFrontEndIsBeatDriven) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    gameflow_test::HostGameRun run;
    run.disc = disc.Path();
    run.microphone = "silence";
    run.inputText = "0 0 connect\n" + std::to_string(kUnplugSeconds) + " 0 disconnect\n";
    // Nothing is drawn: the checks ask the game and the UI host.
    run.draw = false;
    run.endRetrace = 60 * 90;
    run.everyFrame = &Watch;
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame(run);
    vexhost::EnableScriptCallLog(false);
    ASSERT_TRUE(end.error.empty()) << end.error;
    ASSERT_EQ(end.code, host::kExitOk)
        << "the run ended in phase " << static_cast<int>(gRecord.phase);
    EXPECT_TRUE(gRecord.flagSetByDisc) << "no disc movie made the front end beat-driven";
    EXPECT_TRUE(gRecord.allFound) << "a call found no " << kBeatFunction << " in the movies";

    // The frames by what the background should hear: the flag set with the
    // remote in, the flag clear, the flag set with the remote out.
    enum eCase { kHeard, kCleared, kUnplugged, kCases };
    struct tTally {
        int beats = 0;  // new beats seen
        int named = 0;  // of them, beats the front end is told of
        int calls = 0;  // calls of the background's function
    };
    tTally tally[kCases];
    for (size_t i = 1; i < gRecord.frames.size(); ++i) {
        const tFrame& before = gRecord.frames[i - 1];
        const tFrame& frame = gRecord.frames[i];
        if (frame.flag != before.flag || frame.unplugged != before.unplugged) {
            continue;
        }
        const eCase c = !frame.flag ? kCleared : (frame.unplugged ? kUnplugged : kHeard);
        const bool newBeat = frame.beat != before.beat && frame.beat > 0;
        const bool named = newBeat && Signalled(frame.beat);
        tTally& t = tally[c];
        t.beats += newBeat ? 1 : 0;
        t.named += named ? 1 : 0;
        t.calls += frame.calls;
        EXPECT_EQ(frame.calls, named && c == kHeard ? 1 : 0)
            << "frame " << i << ": beat " << before.beat << " -> " << frame.beat << ", flag "
            << frame.flag << ", remote out " << frame.unplugged;
    }
    const struct {
        eCase c;
        const char* what;
    } cases[] = {{kHeard, "with the flag set"},
                 {kCleared, "with the flag cleared"},
                 {kUnplugged, "with the locked remote pulled out"}};
    for (const auto& c : cases) {
        const tTally& t = tally[c.c];
        // The beats went on in each case, so a missing call means something.
        EXPECT_GE(t.beats, kBeatsPerPhase - 2) << c.what;
        EXPECT_GE(t.named, kBeatsPerPhase / 2 - 2) << c.what;
        EXPECT_EQ(t.calls, c.c == kHeard ? t.named : 0) << c.what;
    }
    std::printf("beats/named/calls: set %d/%d/%d, clear %d/%d/%d, remote out %d/%d/%d\n",
                tally[kHeard].beats, tally[kHeard].named, tally[kHeard].calls,
                tally[kCleared].beats, tally[kCleared].named, tally[kCleared].calls,
                tally[kUnplugged].beats, tally[kUnplugged].named, tally[kUnplugged].calls);
}

}  // namespace
