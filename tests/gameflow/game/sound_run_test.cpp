// The trial's session played through the program's own start-up and loop on
// the demo disc, with a sound module of our own listening on the interface
// registry: it sees every instance the game makes of the front end's
// one-shot class, the dance round's one-shots and the crowd classes, with
// their member data and the stretch of the flow they came in (the last
// milestone before them). The title's A press makes the front end's
// "Select" one-shot from the demo disc's map; the round's entrance starts
// one crowd bed and one cheer; in the dance round the HUD's cues tick. The
// run's mix is kept too: each cue is heard at its type's pitch, and the
// crowd cheers over its bed when the song ends.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/game/sound_interface.h"
#include "core/registry/Orvik.h"
#include "demo_disc.h"
#include "gameflow/events/milestones.h"
#include "host/audio.h"
#include "host/machine.h"
#include "host_game_run.h"
#include "rvl/ax.h"
#include "rvl/os.h"
#include "support/host_wav.h"

namespace game_test {
namespace {

// Through the dance round's end (its results show at about 70 s).
constexpr uint32_t kRetraces = 60 * 75;

struct tMade {
    std::string cls;
    std::vector<int32_t> words;
    // The last milestone before the instance was made, and when (ms).
    std::string after;
    int64_t ms = 0;
    // Where the mix stood when it was made (ms of the WAV: the mix starts
    // with the audio, a little after the run).
    int64_t mixMs = 0;
};

struct tWatchedClass {
    const char* name;
    const Orvik::InterfaceId* id;
    int words;
    Orvik::ClassHandle handle;
    Orvik::ClassConstructorClient client;
    bool subscribed = false;
};

std::vector<tMade> gMade;
std::string gLastMilestone = "start";
std::vector<std::pair<int64_t, std::string>> gMilestones;

int64_t NowMs() {
    return static_cast<int64_t>(OSTicksToMilliseconds(OSGetTime()));
}

int64_t MixMs() {
    return static_cast<int64_t>(host::audio::SamplesOutput()) * 1000 / AX_SAMPLE_RATE;
}

void Made(Orvik::Class*, void* parameters, void* user) {
    const auto* watched = static_cast<const tWatchedClass*>(user);
    const auto* words = static_cast<const int32_t*>(parameters);
    gMade.push_back({watched->name, std::vector<int32_t>(words, words + watched->words),
                     gLastMilestone, NowMs(), MixMs()});
}

tWatchedClass gWatched[] = {{"fe_single", &Orvik::Fe_singleId, 2, {}, {}, false},
                            {"VFX_singe", &Orvik::VFX_singeId, 3, {}, {}, false},
                            {"crowd_persistent", &Orvik::Crowd_persistentId, 2, {}, {}, false},
                            {"crowd_single", &Orvik::Crowd_singleId, 1, {}, {}, false}};

// Subscribes to the watched classes once the game has published its schema
// (the audio root's start-up is over when the front end first comes up).
void SubscribeWatched() {
    Orvik::System::Lock();
    for (tWatchedClass& watched : gWatched) {
        if (watched.subscribed || watched.handle.Set(*watched.id) != Orvik::kResultOk) {
            continue;
        }
        watched.client.callback = &Made;
        watched.client.user = &watched;
        watched.subscribed =
            Orvik::Class::SubscribeConstructorFast(watched.handle, &watched.client) == 0;
    }
    Orvik::System::Unlock();
}

class tListener final : public iMilestoneListener {
public:
    void ModuleSwitch(const char* name) override {
        Note(std::string("module ") + name);
        if (std::string(name) == "cFEModule") {
            SubscribeWatched();
        }
    }
    void EventState(const char* kind, int32_t, int32_t state) override {
        Note(std::string("event ") + kind + " " + std::to_string(state));
    }
    void MusicStarted(int32_t song) override { Note("music start " + std::to_string(song)); }
    void MusicEnded(int32_t song) override { Note("music end " + std::to_string(song)); }

private:
    static void Note(const std::string& what) {
        gLastMilestone = what;
        gMilestones.emplace_back(MixMs(), what);
    }
};

std::vector<tMade> MadeOf(const std::string& cls) {
    std::vector<tMade> made;
    for (const tMade& one : gMade) {
        if (one.cls == cls) {
            made.push_back(one);
        }
    }
    return made;
}

std::string Describe(const std::vector<tMade>& made) {
    std::string text;
    for (const tMade& one : made) {
        text += "\n  " + one.cls + " {";
        for (size_t i = 0; i < one.words.size(); ++i) {
            text += (i > 0 ? ", " : "") + std::to_string(one.words[i]);
        }
        text += "} at " + std::to_string(one.ms) + " ms after \"" + one.after + "\"";
    }
    return text;
}

TEST(SoundRun, TheTrialsSoundsReachTheSoundModulesWithTheirMemberData) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    tListener listener;
    const std::filesystem::path mix =
        ::testing::TempDir() + "encore-sound-run-" + std::to_string(getpid()) + ".wav";
    // Nobody looks at the frames.
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame({.disc = disc.Path(),
                                                                       .inputFile = TRIAL_SESSION,
                                                                       .microphone = "silence",
                                                                       .wav = mix.string(),
                                                                       .draw = false,
                                                                       .endRetrace = kRetraces,
                                                                       .endCode = host::kExitOk,
                                                                       .milestones = &listener});
    ASSERT_EQ(end.error, "");
    ASSERT_EQ(end.code, host::kExitOk);
    for (const tWatchedClass& watched : gWatched) {
        EXPECT_TRUE(watched.subscribed) << watched.name;
    }
    const std::string all = Describe(gMade);

    // The title's A press (5 s into the session) is the demo map's "Select",
    // value 1, unplaced.
    bool selected = false;
    for (const tMade& one : MadeOf("fe_single")) {
        selected = selected || (one.words == std::vector<int32_t>{1, 0} && one.ms >= 5000 &&
                                one.ms < 5200 && one.after == "module cFEModule");
    }
    EXPECT_TRUE(selected) << "the title's Select press:" << all;

    // The dance round's entrance (the round's events up to its song): one
    // crowd bed {10, 0} and one cheer {1}.
    const auto inEntrance = [](const tMade& one) {
        return one.after.rfind("event dance", 0) == 0 && one.after != "event dance 4" &&
               one.after != "event dance 5";
    };
    std::vector<tMade> beds;
    for (const tMade& one : MadeOf("crowd_persistent")) {
        if (inEntrance(one)) {
            beds.push_back(one);
        }
    }
    std::vector<tMade> cheers;
    for (const tMade& one : MadeOf("crowd_single")) {
        if (inEntrance(one)) {
            cheers.push_back(one);
        }
    }
    ASSERT_EQ(beds.size(), 1u) << all;
    EXPECT_EQ(beds[0].words, (std::vector<int32_t>{10, 0})) << all;
    ASSERT_EQ(cheers.size(), 1u) << all;
    EXPECT_EQ(cheers[0].words, (std::vector<int32_t>{1})) << all;

    // During the dance song the HUD's cue sounds: types 14 and 15, unplaced,
    // at the nearest distance.
    std::vector<tMade> cues;
    for (const tMade& one : MadeOf("VFX_singe")) {
        if (one.after == "music start 30") {
            cues.push_back(one);
        }
    }
    std::printf("front end:%s\n%zu cue sounds in the dance song\n",
                Describe(MadeOf("fe_single")).c_str(), cues.size());
    std::printf("%s\n", Describe(beds).c_str());
    std::printf("%s\n", Describe(cheers).c_str());
    ASSERT_FALSE(cues.empty()) << all;
    for (const tMade& cue : cues) {
        EXPECT_TRUE(cue.words == (std::vector<int32_t>{14, 0, 1}) ||
                    cue.words == (std::vector<int32_t>{15, 0, 1}))
            << Describe({cue});
    }

    // Each cue is heard: its type's own tone (the current move's 1,760 Hz,
    // the upcoming move's 1,320 Hz) stands in the 100 ms after the cue was
    // made at least 8 dB above the 100 ms before (the song's own notes near
    // those pitches leave the smallest margins near 12 dB; without the game
    // bank's sounds the two windows hear the same song).
    const host_wav::Wav wav = host_wav::Read(mix);
    std::filesystem::remove(mix);
    ASSERT_GT(wav.rate, 0u);
    constexpr double kCueMarginDb = 8.0;
    for (const tMade& cue : cues) {
        const double hz = cue.words[0] == 14 ? 1760.0 : 1320.0;
        const double before = host_wav::ToneLevelDb(wav, cue.mixMs - 100, 100, hz);
        const double after = host_wav::ToneLevelDb(wav, cue.mixMs, 100, hz);
        EXPECT_GE(after - before, kCueMarginDb) << Describe({cue}) << ": " << hz << " Hz at "
                                                << before << " dB before, " << after << " dB after";
    }

    // The crowd cheers the song's end: the crowd bed alone under the song's
    // silent last second (-23 dB), then a swell of at least 3 dB over it in
    // the 1.5 s after the music's end (about 6.7 dB at its top).
    int ends = 0;
    for (const auto& [ms, what] : gMilestones) {
        if (what.rfind("music end", 0) != 0) {
            continue;
        }
        ++ends;
        const double bed = host_wav::WindowLevelDb(wav, ms - 1000, 750);
        double cheer = -1000.0;
        for (int64_t at = ms; at + 250 <= ms + 1500; at += 50) {
            cheer = std::max(cheer, host_wav::WindowLevelDb(wav, at, 250));
        }
        EXPECT_GT(bed, -30.0) << what << ": the crowd bed under the song's silent tail";
        EXPECT_GE(cheer - bed, 3.0)
            << what << ": the cheer at " << cheer << " dB over the bed at " << bed << " dB";
    }
    EXPECT_EQ(ends, 1) << "the dance song's end";
}

}  // namespace
}  // namespace game_test
