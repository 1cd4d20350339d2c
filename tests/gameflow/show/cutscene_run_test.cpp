// The show's intro cut scene through the program's own loop on the demo
// disc: the front end launches it as the show does, the game plays the
// INTRO script on stage 0 to its end (A answers each line once it has
// waited) and returns to the front end. Three moments are drawn and match
// their goldens: the logo over the first camera, the welcome line with the
// player's name, and the camera's flight through the sparkles. The run's
// sound is measured window by window against the script's times: the
// crowd's murmur from 0.5 s to its end, the cheer, the announcer's babble
// while his line waits and the song of the flight. The Home Button menu
// opened over the song pauses it, and it goes on from where it paused once
// the menu closes. A second run gives the same pictures and the same sound,
// byte for byte.
//
// A picture that differs stays in the temporary folder (cutscene-drawn/);
// after checking it, copy it over the golden picture in
// tests/gameflow/show/golden/. The last run's pictures and sound stay in
// cutscene-shots/ of the build folder.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "audio/game/cAudioInterface.h"
#include "audio/music/player/cMndrMusic.h"
#include "core/app/app_man.h"
#include "demo_disc.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/igcdb/IGCDB.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/modules/cFEModule.h"
#include "gameflow/show/cStarShowMan.h"
#include "host/audio.h"
#include "host/gx.h"
#include "host/machine.h"
#include "host/video.h"
#include "host_game_run.h"
#include "mix_match.h"
#include "picture_compare.h"
#include "rvl/os.h"
#include "show_run.h"
#include "support/host_wav.h"

namespace cutscene_run_test {
namespace {

using show_run::tShot;

namespace fs = std::filesystem;

// The clock times of the logo and flight pictures, and the wait on the
// welcome line (at 2.0 s) before its picture. The load screen fades out
// over the first second of the cut scene, so the logo shows from then.
constexpr float kLogoShotClock = 1.8f;
constexpr float kFlightShotClock = 6.5f;
constexpr float kLineShotWait = 0.5f;
// How long (seconds of the clock or of a wait) the frames before a picture
// are drawn.
constexpr float kDrawnBefore = 0.1f;
// The run's seconds at which A is pressed (and released 0.1 s later): the
// welcome line waits from about 5.6 s (its picture half a second later),
// the announcer's from about 8.7 s, so his babble and its ending are over
// before the answer and the murmur goes on alone for a moment.
constexpr float kPresses[] = {6.1f, 12.1f};
// The run's seconds at which Home opens the Home Button menu over the song
// (about a second into it, after its level is measured) and closes it again.
// The menu stays up for a time that is no whole number of the song's beats,
// so a song that played on through it is not heard in step with where it
// paused.
constexpr float kHomeOpen = 14.7f;
constexpr float kHomeClose = 16.0f;

// The script's times (seconds on the cut scene's clock): the murmur, the
// included cheer (either file, with the include's cut at 3.0 s) and the
// song's start.
constexpr float kMurmurFrom = 0.5f;
constexpr float kMurmurTo = 5.5f;
constexpr float kCheerAt = 3.0f;
constexpr float kSongAt = 6.0f;
// The announcer's speech begins a moment after his line shows, babbles for
// the first part of the line's two seconds and voices its ending once they
// are over (the babble plays at a raised pitch, faster than written).
constexpr double kSpeechDelay = 0.42;
constexpr double kLineSeconds = 2.0;
constexpr double kBabbleSeconds = 0.7;
constexpr double kEndingSeconds = 0.4;
// A sound comes out of the mixer a few audio frames after the update that
// starts or ends it; windows keep this far from each moment.
constexpr double kSettle = 0.15;

constexpr const char* kSongFolder = "CS_music/opening";
constexpr double kSoundRate = 32000.0;

// One update of the playing cut scene: the time of the run's sound then
// (seconds) and the cut scene's clock.
struct tMoment {
    double soundSeconds = 0.0;
    float clock = 0.0f;
};

struct tRunRecord {
    bool launched = false;
    std::vector<int32_t> states;
    bool done = false;
    // The cut scene's clock at each line's wait, and the sound's time when
    // each wait began and when A ended it.
    std::vector<float> waits;
    std::vector<double> waitSoundSeconds;
    std::vector<double> answerSoundSeconds;
    std::vector<tMoment> moments;
    bool waiting = false;
    // The song folder the music player held while the cut scene played.
    std::string songFolder;
    tShot logo{"cutscene-intro-logo"};
    tShot line{"cutscene-intro-line"};
    tShot flight{"cutscene-intro-flight"};
    std::string welcome;
    bool backAtFrontEnd = false;
};

tRunRecord gRecord;

// The time of the run's sound so far: the WAV's samples start when the
// audio does, a little after the run.
double SoundSeconds() {
    return static_cast<double>(host::audio::SamplesOutput()) / kSoundRate;
}

using show_run::DrawFrames;
using show_run::Narrow;

void Launch(cAppMan* app) {
    // The player: profile 0, a custom character based on Kit named Mia.
    const int slot = cCommonBE::addCustomCharacter(kCharacterKit, eOutfit{0}, 0, 0);
    cCommonBE::setCustomCharacterName(slot, u"Mia");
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
    gameflow_test::LeaveFrontEndForGame(*app);
    gRecord.launched = true;
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    cAppModule* current = app->getCurrentModule();
    if (!gRecord.launched) {
        if (gameflow_test::FrontEndReadyForGame(*app)) {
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
            gRecord.waitSoundSeconds.push_back(SoundSeconds());
        }
        if (!waiting && gRecord.waiting) {
            gRecord.answerSoundSeconds.push_back(SoundSeconds());
        }
        gRecord.waiting = waiting;
        gRecord.moments.push_back({SoundSeconds(), db->mClock});
        if (Audio::cMndrMusic* music = Audio::cAudioInterface::getMndrMusic();
            music != nullptr && music->IsTrackLoaded()) {
            gRecord.songFolder = music->GetFolder();
        }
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
        DrawFrames(
            (!gRecord.logo.taken && db->mClock >= kLogoShotClock - kDrawnBefore) ||
            (waiting && !gRecord.line.taken && db->mWaitTime >= kLineShotWait - kDrawnBefore) ||
            (!gRecord.flight.taken && db->mClock >= kFlightShotClock - kDrawnBefore));
        return;
    }
    if (!gRecord.states.empty() && gameflow_test::FrontEndBackWithMenus(*app)) {
        gRecord.backAtFrontEnd = true;
        host::EndRun(host::kExitOk);
    }
}

// The remote connects; A is pressed and released at each of `presses`.
std::string InputScript() {
    std::ostringstream script;
    script << "0 0 connect\n";
    for (const float t : kPresses) {
        script << t << " 0 state press=A\n" << t + 0.1f << " 0 state release=A\n";
    }
    for (const float t : {kHomeOpen, kHomeClose}) {
        script << t << " 0 state press=HOME\n" << t + 0.1f << " 0 state release=HOME\n";
    }
    return script.str();
}

std::vector<char> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The sound's level between two of its times (seconds), in dB below full
// scale; no sound at all gives -1000.
double Level(const host_wav::Wav& wav, double from, double to) {
    return host_wav::WindowLevelDb(wav, std::llround(from * 1000.0),
                                   std::llround((to - from) * 1000.0));
}

// The run's time of the first update whose clock had reached `clock`.
double SoundSecondsAtClock(const std::vector<tMoment>& moments, float clock) {
    for (const tMoment& moment : moments) {
        if (moment.clock >= clock - IGCDB::kStep * 0.5f) {
            return moment.soundSeconds;
        }
    }
    return -1.0;
}

bool SamePicture(const host::video::Picture& a, const host::video::Picture& b) {
    return a.width == b.width && a.height == b.height && a.rgb == b.rgb;
}

int RunOnce(const std::string& disc, const fs::path& wav) {
    gRecord = tRunRecord{};
    // The frames before each picture are drawn from the watch.
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame({.disc = disc,
                                                                       .inputText = InputScript(),
                                                                       .wav = wav.string(),
                                                                       .resetCode = 1,
                                                                       .draw = false,
                                                                       .endRetrace = 60 * 120,
                                                                       .everyFrame = &Watch});
    EXPECT_EQ(end.error, "");
    return end.code;
}

// The same run in a child process, started before the test's own: a game
// runs once per process, and the two runs go side by side. The child keeps
// its pictures and sound in `folder`; the result is its exit status, or
// the fork's failure.
pid_t StartRepeatRun(const std::string& disc, const fs::path& folder) {
    fs::create_directories(folder);
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child != 0) {
        return child;
    }
    const int code = RunOnce(disc, folder / "intro.wav");
    bool written = code == host::kExitOk;
    for (const tShot* shot : {&gRecord.logo, &gRecord.line, &gRecord.flight}) {
        written = written && shot->taken &&
                  host::video::WritePng(shot->picture, (folder / shot->name).string() + ".png");
    }
    std::fflush(nullptr);
    _exit(written ? 0 : 1);
}

int FinishRepeatRun(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The sound's levels at the script's moments, printed for people who tune
// the script.
struct tLevels {
    double beforeMurmur = 0.0;
    double murmur = 0.0;
    double cheer = 0.0;
    double babble = 0.0;
    double babbleEnding = 0.0;
    double murmurAfterBabble = 0.0;
    double murmurBeforeItsEnd = 0.0;
    double afterMurmur = 0.0;
    double song = 0.0;
};

tLevels MeasureLevels(const tRunRecord& record, const host_wav::Wav& sound) {
    const std::vector<tMoment>& moments = record.moments;
    const double start = SoundSecondsAtClock(moments, 0.0f);
    const double murmurFrom = SoundSecondsAtClock(moments, kMurmurFrom);
    const double cheer = SoundSecondsAtClock(moments, kCheerAt);
    const double murmurTo = SoundSecondsAtClock(moments, kMurmurTo);
    const double song = SoundSecondsAtClock(moments, kSongAt);
    const double speech = record.waitSoundSeconds[1] + kSpeechDelay;
    const double ending = speech + kLineSeconds;
    tLevels levels;
    levels.beforeMurmur = Level(sound, start, murmurFrom);
    // The welcome line waits with the murmur alone.
    levels.murmur =
        Level(sound, record.waitSoundSeconds[0] + kSettle, record.answerSoundSeconds[0]);
    levels.cheer = Level(sound, cheer + kSettle, cheer + 0.8);
    levels.babble = Level(sound, speech + kSettle, speech + kBabbleSeconds);
    levels.babbleEnding = Level(sound, ending + kSettle, ending + kEndingSeconds);
    levels.murmurAfterBabble =
        Level(sound, ending + kEndingSeconds + kSettle, record.answerSoundSeconds[1]);
    levels.murmurBeforeItsEnd = Level(sound, murmurTo - 0.3, murmurTo);
    levels.afterMurmur = Level(sound, murmurTo + kSettle, song);
    levels.song = Level(sound, song + 0.3, song + 0.8);
    return levels;
}

void CheckPictures(const tRunRecord& record, const fs::path& shots) {
    for (const tShot* shot : {&record.logo, &record.line, &record.flight}) {
        ASSERT_TRUE(shot->taken) << shot->name;
        EXPECT_TRUE(host::video::WritePng(shot->picture, (shots / shot->name).string() + ".png"))
            << shot->name;
#ifndef ENCORE_SANITIZE
        EXPECT_EQ(gxscene_test::CheckAgainstGolden(
                      shot->picture, std::string(GOLDEN_DIR) + "/" + shot->name + ".png",
                      "cutscene-drawn", shot->name),
                  "");
#endif
    }
}

// The Home Button menu over the cut scene's song: the menu silences the mix
// as it opens, and the audio's pause sends the song's "pause", which fades
// it out and then pauses it; closing the menu sends "resume", which fades it
// back in. The song goes on from where it paused: the half second after the
// resume's fade is the song's decode (its two regions in turn from where
// its first began) from the pause point, as the correlation's peak says,
// not from where the song would be had it played on unheard through the
// menu. `songSeconds` is the run's time of the song's music event.
void ExpectTheSongResumesWhereItPaused(const std::string& disc, const fs::path& wav,
                                       double songSeconds) {
    constexpr size_t kRate = musictest::kMixRate;
    // The resume's fade.
    constexpr size_t kFade = kRate / 4;
    // The song pauses on the first service pass (every 50 ms) once its
    // pause's wait (300 ms) has run, which starts on the first pass after
    // the event: 300 to 400 ms after the menu silenced the mix, give or
    // take a mixer frame (3 ms).
    constexpr double kPauseAfterMs = 300.0;
    constexpr double kPauseLatestMs = 400.0;
    constexpr double kToleranceMs = 3.0;
    // A stretch this long without a sample is the menu's silence.
    constexpr size_t kMenuSilence = kRate / 20;
    constexpr size_t kMatched = kRate / 2;
    // The search's stride: over the menu's second and more, every frame would
    // take seconds.
    constexpr size_t kStride = 4;
    musictest::Song song;
    ASSERT_TRUE(musictest::DecodeSong(fs::path(disc) / "data/audio/Music" / kSongFolder, &song));
    const std::vector<musictest::DecodedRegion>& regions = song.regions;
    ASSERT_EQ(regions.size(), 2u) << "the song's two regions";
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    ASSERT_TRUE(musictest::ReadStereo(wav, &left, &right));
    const auto Silent = [&](size_t at) { return left[at] == 0 && right[at] == 0; };

    // The song's first sound after its event (nothing else plays then).
    const size_t firstSound =
        musictest::FirstSound(left, right, static_cast<size_t>(songSeconds * kRate));
    ASSERT_LT(firstSound, left.size()) << "the song is never heard";
    const musictest::Fit fit = musictest::FitRegion(left, right, regions[0], firstSound);
    ASSERT_GT(fit.score, 0.99) << "the song's first region does not fit the music at "
                               << static_cast<double>(firstSound) / kRate << " s";
    // The menu's silence: its first frame and the first heard after it.
    size_t silenced = fit.latency;
    size_t quiet = 0;
    for (; silenced < left.size() && quiet < kMenuSilence; ++silenced) {
        quiet = Silent(silenced) ? quiet + 1 : 0;
    }
    ASSERT_LT(silenced, left.size()) << "the music never fell silent for the menu";
    silenced -= quiet;
    const size_t resumed = musictest::FirstSound(left, right, silenced + quiet);
    ASSERT_LT(resumed + kFade + kMatched, left.size()) << "the song never came back";

    // The decode as the song plays it: region 1, region 2, region 1 ...
    const size_t pausePoint = silenced - fit.latency;
    const size_t menu = resumed - silenced;
    std::vector<std::vector<float>> decode(2);
    for (size_t r = 0; decode[0].size() < pausePoint + menu + kFade + kRate + kMatched; ++r) {
        for (int c = 0; c < 2; ++c) {
            const std::vector<float>& part = regions[r % 2].channels[c];
            decode[c].insert(decode[c].end(), part.begin(), part.end());
        }
    }
    // Searched from the pause point to past where a song that never paused
    // would be.
    const musictest::Peak peak =
        musictest::FindPeak(left, right, resumed + kFade, decode, pausePoint + kFade,
                            pausePoint + menu + kFade + kRate / 10, kMatched, kStride);
    const double lateMs =
        static_cast<double>(peak.at - kFade - pausePoint) * 1000.0 / static_cast<double>(kRate);
    std::printf(
        "the song from %.3f s, the menu silent from %.3f s (%.3f s into the song) to %.3f s: "
        "the half second after the resume's fade peaks %.2f ms after the pause point (%.4f)\n",
        static_cast<double>(fit.latency) / kRate, static_cast<double>(silenced) / kRate,
        static_cast<double>(pausePoint) / kRate, static_cast<double>(resumed) / kRate, lateMs,
        peak.score);
    EXPECT_GT(peak.score, 0.95) << "the music after the resume is not the song's decode";
    EXPECT_GE(lateMs, kPauseAfterMs - kToleranceMs) << "the song paused before its fade ended";
    EXPECT_LE(lateMs, kPauseLatestMs + kToleranceMs)
        << "the song did not resume from where it paused";
}

TEST(CutSceneRun, TheShowsIntroPlaysToItsEndAndBack) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path shots = SHOTS_DIR;
    const fs::path again = shots / "again";
    fs::remove_all(again);
    fs::create_directories(shots);
    const pid_t repeat = StartRepeatRun(disc.Path(), again);
    ASSERT_GT(repeat, 0) << "the second run's process";

    EXPECT_EQ(RunOnce(disc.Path(), shots / "intro.wav"), host::kExitOk);
    const tRunRecord& record = gRecord;
    const std::vector<int32_t> states = {kEventIntro, kEventPlaying, kEventOutro, kEventEnded};
    std::vector<int32_t> seen = record.states;
    if (!seen.empty() && seen.front() == kEventBuilt) {
        seen.erase(seen.begin());
    }
    EXPECT_EQ(seen, states);
    EXPECT_TRUE(record.done);
    EXPECT_EQ(record.songFolder, kSongFolder) << "the header's song, loaded with the script";
    // Two lines waited for the player: the welcome and the announcer's. The
    // clock stops in the update that reaches each line's time.
    ASSERT_EQ(record.waits.size(), 2u);
    ASSERT_EQ(record.answerSoundSeconds.size(), 2u);
    EXPECT_NEAR(record.waits[0], 2.0f, IGCDB::kStep);
    EXPECT_NEAR(record.waits[1], 4.5f, IGCDB::kStep);
    EXPECT_GT(record.answerSoundSeconds[1] - record.waitSoundSeconds[1],
              kSpeechDelay + kLineSeconds + kEndingSeconds + 0.5)
        << "the announcer's line waits past his babble";
    EXPECT_EQ(record.welcome, "Welcome, Mia!");
    EXPECT_TRUE(record.backAtFrontEnd);
    CheckPictures(record, shots);

    const std::vector<char> sound = ReadBytes(shots / "intro.wav");
    const host_wav::Wav heard = host_wav::Read(shots / "intro.wav");
    ASSERT_FALSE(record.moments.empty());
    ASSERT_GT(record.moments.back().clock, kSongAt + 1.8f) << "the cut scene played to its end";
    ASSERT_GT(heard.rate, 0u);
    ASSERT_GT(static_cast<double>(heard.samples.size() / 2) / heard.rate,
              SoundSecondsAtClock(record.moments, kSongAt) + 1.8)
        << "the sound holds every window";
    const tLevels levels = MeasureLevels(record, heard);
    std::printf(
        "levels (dB): before the murmur %.1f, murmur %.1f, cheer %.1f, babble %.1f, its ending "
        "%.1f, murmur after the babble %.1f, murmur before its end %.1f, after it %.1f, song "
        "%.1f\n",
        levels.beforeMurmur, levels.murmur, levels.cheer, levels.babble, levels.babbleEnding,
        levels.murmurAfterBabble, levels.murmurBeforeItsEnd, levels.afterMurmur, levels.song);
    // Each sound against the moments next to it without it (+1.6 dB: 1.2
    // times the level). The murmur's loop dips for a moment every three
    // seconds.
    constexpr double kSilence = -56.0;
    constexpr double kAudible = -36.0;
    EXPECT_LT(levels.beforeMurmur, kSilence) << "nothing plays before the murmur";
    EXPECT_GT(levels.murmur, kAudible) << "the murmur under the welcome line";
    EXPECT_GT(levels.cheer, levels.murmur + 2.3) << "the cheer over the murmur";
    EXPECT_GT(levels.babble, levels.murmur + 1.6) << "the babble while the line waits";
    EXPECT_GT(levels.babbleEnding, levels.murmur + 1.6) << "and its ending";
    EXPECT_NEAR(levels.murmurAfterBabble, levels.murmur, 0.9)
        << "the babble is over, the murmur goes on";
    EXPECT_GT(levels.murmurBeforeItsEnd, levels.murmur - 6.0) << "the murmur plays up to its end";
    EXPECT_LT(levels.afterMurmur, kSilence) << "and stops there";
    EXPECT_GT(levels.song, kAudible) << "the song of the flight";
    ExpectTheSongResumesWhereItPaused(disc.Path(), shots / "intro.wav",
                                      SoundSecondsAtClock(record.moments, kSongAt));

    // The same run in the other process: the same pictures and the same
    // sound.
    ASSERT_EQ(FinishRepeatRun(repeat), 0) << "the second run";
    for (const tShot* shot : {&record.logo, &record.line, &record.flight}) {
        host::video::Picture picture;
        std::string error;
        ASSERT_TRUE(gxscene_test::ReadPng((again / shot->name).string() + ".png", picture, error))
            << error;
        EXPECT_TRUE(SamePicture(picture, shot->picture)) << shot->name;
    }
    EXPECT_TRUE(ReadBytes(again / "intro.wav") == sound) << "the same sound";
    fs::remove_all(again);
}

}  // namespace
}  // namespace cutscene_run_test
