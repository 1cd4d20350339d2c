// `encore` on the demo disc with an input script: the remote's buttons reach
// the input states (printed when they change with -inputreport, and only
// then), and a password on the game's command line shows nowhere. The front
// end's music plays under the menus, gives way to a song list's preview and
// comes back after it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/microphone.h"

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "inputgen/script_writer.h"
#include "mix_match.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::ReadText;

TEST(AppRun, RemoteButtonsReachTheInputStatesAndThePasswordStaysHidden) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-app-run");

    // The start-up load, which registers the 22 character archives (a disc
    // seek or two each), is over by frame 90.
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    // A on the title runs the saves' boot check.
    script.Press(inputgen::Frames(120), 0, WPAD_BUTTON_A, inputgen::Frames(6));
    script.Press(inputgen::Frames(150), 0, WPAD_BUTTON_PLUS, inputgen::Frames(20));
    script.Press(inputgen::Frames(200), 0, WPAD_BUTTON_UP, inputgen::Frames(20));
    ASSERT_TRUE(script.Save((work / "input.txt").string()));

    const int exitCode = gameflow_test::PlayEncore(
        {.program = ENCORE_BINARY,
         .disc = disc.Path(),
         .folder = work,
         .input = (work / "input.txt").string(),
         .frames = 250,
         .drawBeforeShots = 0,
         .resetCode = 1,
         .more = {"--", "-password", "secret", "-username", "ann", "-inputreport"},
         .keepOutput = true});
    ASSERT_NE(exitCode, -1) << "the run did not exit by itself";
    EXPECT_EQ(exitCode, 0);
    const std::string out = ReadText(work / "stdout.txt");
    const std::string err = gameflow_test::RunErrors(work);

    for (const char* line :
         {"input: MenuButton (22) on", "input: MenuButton (22) off", "input: VexStart (110) on",
          "input: VexUp (122) on", "input: VexUp (122) off"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
    // On while pressed, off after: a state never turns on twice in a row.
    EXPECT_LT(out.find("input: VexUp (122) on"), out.find("input: VexUp (122) off"));
    EXPECT_EQ(out.find("secret"), std::string::npos);
    EXPECT_EQ(err.find("secret"), std::string::npos);
    // The title's boot check made the save files.
    for (const char* name : {"chor.bco", "prof.pro", "banner.bin"}) {
        EXPECT_TRUE(fs::exists(work / "nand" / name)) << name;
    }

    // Without -inputreport the same presses print nothing of the states.
    const fs::path plain = work / "plain";
    fs::create_directories(plain);
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = plain,
                                         .input = (work / "input.txt").string(),
                                         .frames = 250,
                                         .drawBeforeShots = 0,
                                         .resetCode = 1,
                                         .keepOutput = true}),
              0)
        << gameflow_test::RunErrors(plain);
    const std::string quiet = ReadText(plain / "stdout.txt");
    EXPECT_EQ(quiet.find("input: "), std::string::npos) << quiet;
    fs::remove_all(work);
}

// Root mean square of the samples in [from, from + length) seconds.
double Rms(const std::vector<int16_t>& samples, uint32_t rate, double from, double length) {
    const size_t begin = static_cast<size_t>(from * rate);
    const size_t end = std::min(samples.size(), static_cast<size_t>((from + length) * rate));
    double sum = 0.0;
    for (size_t i = begin; i < end; ++i) {
        const double value = samples[i];
        sum += value * value;
    }
    return end > begin ? std::sqrt(sum / static_cast<double>(end - begin)) / 32768.0 : 0.0;
}

// Plays the front-end session up to the song list, where DOWN at 9.8 s
// moves the highlight and the list asks for that song's preview, then, when
// `backAt` is above 0, B goes back to the main menu; the mix of 20 s.
host::microphone::WavAudio RunToTheSongList(const fs::path& work, const std::string& disc,
                                            double backAt) {
    {
        std::ofstream input(work / "session.txt");
        input << "0 0 connect\n2.0 0 state buttons=A\n2.2 0 state buttons=none\n"
                 "5.0 0 state buttons=A\n5.1 0 state buttons=none\n"
                 "8.8 0 state buttons=A\n8.9 0 state buttons=none\n"
                 "9.8 0 state buttons=DOWN\n9.9 0 state buttons=none\n";
        if (backAt > 0.0) {
            input << backAt << " 0 state buttons=B\n" << backAt + 0.1 << " 0 state buttons=none\n";
        }
    }
    const int exitCode = gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                                    .disc = disc,
                                                    .folder = work,
                                                    .input = (work / "session.txt").string(),
                                                    .frames = 1200,
                                                    .wav = true,
                                                    .drawBeforeShots = 0});
    host::microphone::WavAudio audio;
    EXPECT_EQ(exitCode, 0) << gameflow_test::RunErrors(work);
    const std::string bytes = ReadText(work / "audio.wav");
    std::string error;
    EXPECT_TRUE(host::microphone::ReadWav(reinterpret_cast<const uint8_t*>(bytes.data()),
                                          bytes.size(), &audio, &error))
        << error;
    return audio;
}

// A copy of the disc in `work` without the file `name` of each folder
// under data/audio/Music/`folder` (all of them for an empty `folder`);
// the number removed.
int CopyDiscWithout(const std::string& disc, const fs::path& copy, const std::string& folder,
                    const std::string& name) {
    fs::copy(disc, copy, fs::copy_options::recursive);
    int removed = 0;
    for (const auto& entry : fs::recursive_directory_iterator(copy / "data/audio/Music" / folder)) {
        if (entry.path().filename() == name) {
            removed += fs::remove(entry.path()) ? 1 : 0;
        }
    }
    return removed;
}

// The front end's music, paused for the preview, goes on from where it
// stopped: the second after the resume's fade is the paused song's decode
// from the pause point (where the fade fell silent), as the correlation's
// peak says, not its region's start, another song, nor the song played on
// unheard through the pause. Before the pause each region is named at its
// boundary as the menus' music run names them.
void ExpectTheMusicResumesWhereItPaused(const fs::path& disc, const fs::path& wav, double backAt) {
    constexpr uint32_t kRate = musictest::kMixRate;
    // The pause's and the resume's fades.
    constexpr size_t kFade = kRate / 4;
    // The song pauses on the first service pass (every 50 ms) after its
    // fade has silenced it, so the stream stops up to two passes after the
    // first silent frame; the peak lies in that stretch, give or take 3 ms.
    constexpr double kLateMs = 100.0;
    constexpr double kPeakToleranceMs = 3.0;
    // The correlation is searched this far either side of the pause point.
    constexpr size_t kSearch = kRate / 5;
    std::vector<musictest::Song> songs;
    fs::path failed;
    ASSERT_TRUE(musictest::DecodeSongsIn(disc / "data/audio/Music/Fe_music", &songs, &failed))
        << failed;
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    ASSERT_TRUE(musictest::ReadStereo(wav, &left, &right));
    const auto Silent = [&](size_t at) { return left[at] == 0 && right[at] == 0; };
    const size_t firstSound = musictest::FirstSound(left, right);
    musictest::Fit fit;
    size_t region = 0;
    const musictest::Song* song =
        musictest::FitIntro(left, right, songs, firstSound, &fit, &region);
    ASSERT_NE(song, nullptr);
    ASSERT_GT(fit.score, 0.99) << "no front-end song's intro fits the music at "
                               << static_cast<double>(firstSound) / kRate << " s";
    // The first frame of the preview's silence and the first after it.
    const size_t back = static_cast<size_t>(backAt * kRate);
    ASSERT_LT(back + 2 * kRate, left.size());
    size_t paused = back;
    while (paused > firstSound && Silent(paused - 1)) {
        --paused;
    }
    const size_t resumed = musictest::FirstSound(left, right, back);
    ASSERT_LT(resumed + kFade + kRate + kSearch, left.size()) << "the music never came back";

    // Region by region up to the pause's fade.
    size_t start = fit.latency;  // the output frame of the current region's first
    size_t current = region;
    while (start + song->regions[current].channels[0].size() + musictest::kFollowFrames + kFade <=
           paused) {
        const size_t at = start + song->regions[current].channels[0].size();
        double error = 0.0;
        const size_t next =
            musictest::FollowingRegion(left, right, *song, current, at, fit.gain, &error);
        ASSERT_LE(error, 2.0) << song->name << ": no region follows region " << current + 1
                              << " at " << static_cast<double>(at) / kRate << " s";
        start = at;
        current = next;
    }
    // From there the song's decode as it plays on, each region followed by the
    // one that correlates best with what is heard after its end (from output
    // frame `heardAt`, for `frames`). After the resume the region's start is
    // heard up to the pause's lateness after `heardAt` (the song stopped up
    // to two service passes past its silence), so each candidate is tried
    // over that stretch: two regions of one section can start alike enough
    // that the wrong one wins when compared a few milliseconds off.
    std::vector<std::vector<float>> decode = song->regions[current].channels;
    const size_t lateFrames = static_cast<size_t>((kLateMs + kPeakToleranceMs) * kRate / 1000.0);
    const auto Continue = [&](size_t heardAt, size_t frames) {
        size_t best = 0;
        double bestScore = -1.0;
        for (size_t r = 0; r < song->regions.size(); ++r) {
            const auto& region = song->regions[r].channels;
            const size_t compared = std::min(frames, region[0].size() - lateFrames);
            const double score = musictest::FindPeak(left, right, heardAt + lateFrames, region, 0,
                                                     lateFrames, compared, 4)
                                     .score;
            if (score > bestScore) {
                bestScore = score;
                best = r;
            }
        }
        for (int c = 0; c < 2; ++c) {
            decode[c].insert(decode[c].end(), song->regions[best].channels[c].begin(),
                             song->regions[best].channels[c].end());
        }
    };
    // A region that started under the pause's fade.
    while (start + decode[0].size() < paused) {
        Continue(start + decode[0].size(), paused - start - decode[0].size());
    }
    const size_t pausePoint = paused - start;
    // After the resume, the decode from the pause point on.
    const size_t expected = pausePoint + kFade;
    while (decode[0].size() < expected + kRate + kSearch) {
        Continue(resumed + decode[0].size() - pausePoint, musictest::kFollowFrames);
    }
    const musictest::Peak found = musictest::FindPeak(
        left, right, resumed + kFade, decode, expected - kSearch, expected + kSearch, kRate);
    const double peak = found.score;
    const size_t peakAt = found.at;
    const double offsetMs =
        (static_cast<double>(peakAt) - static_cast<double>(expected)) * 1000.0 / kRate;
    std::printf(
        "%s from %.3f s, paused at %.3f s (%.3f s after region %zu began), resumed at %.3f s: "
        "the second after the fade peaks %.2f ms from the pause point (%.4f)\n",
        song->name.c_str(), static_cast<double>(fit.latency) / kRate,
        static_cast<double>(paused) / kRate, static_cast<double>(pausePoint) / kRate, current + 1,
        static_cast<double>(resumed) / kRate, offsetMs, peak);
    EXPECT_GT(peak, 0.95) << "the music after the resume is not the paused song's decode";
    EXPECT_GE(offsetMs, -kPeakToleranceMs) << "the music resumed before where it paused";
    EXPECT_LE(offsetMs, kLateMs + kPeakToleranceMs)
        << "the music did not resume from where it paused";
}

// The title is up and its music playing by 3.0 s.
constexpr double kMusicHeardFrom = 3.0;

TEST(AppRun, TheFrontEndMusicPlaysUnderTheMenusAndTheListPreviewsItsSong) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-app-preview");
    const host::microphone::WavAudio audio = RunToTheSongList(work, disc.Path(), 0.0);
    ASSERT_EQ(audio.sampleRate, 32000u);
    const uint32_t rate = audio.sampleRate;
    ASSERT_GE(audio.samples.size(), size_t{19} * rate);
    // Silent through start-up; the front end's music under the title, the
    // main menu and the list's arrival; then the preview holds.
    EXPECT_EQ(Rms(audio.samples, rate, 0.0, 2.0), 0.0);
    for (double t = kMusicHeardFrom; t < 9.8; t += 0.5) {
        EXPECT_GT(Rms(audio.samples, rate, t, 0.5), 0.01) << "silent at " << t << " s";
    }
    for (double t = 10.5; t < 19.0; t += 1.0) {
        EXPECT_GT(Rms(audio.samples, rate, t, 0.5), 0.01) << "silent at " << t << " s";
    }
    fs::remove_all(work);
}

// On a copy of the disc without the front end's music and sound effects the
// preview is heard alone: silent until the highlight moves, then a rise over 0.3 s.
TEST(AppRun, TheSongListPreviewsTheSongItLandsOnWithAFadeIn) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-app-fade-in");
    const fs::path copy = work / "disc";
    ASSERT_EQ(CopyDiscWithout(disc.Path(), copy, "Fe_music", "track.mus"), 8)
        << "the front-end songs' streams";
    // Without the menus' clicks and the announcer, too.
    ASSERT_GT(gameflow_test::RemoveSoundBanks(copy.string()), 0);
    const host::microphone::WavAudio audio = RunToTheSongList(work, copy.string(), 0.0);
    ASSERT_EQ(audio.sampleRate, 32000u);
    const uint32_t rate = audio.sampleRate;
    ASSERT_GE(audio.samples.size(), size_t{19} * rate);
    // Silent through start-up, the title, the main menu and the list's
    // arrival.
    EXPECT_EQ(Rms(audio.samples, rate, 0.0, 9.8), 0.0);
    // Find where the preview starts: it rises over 0.3 s, then holds.
    double start = -1.0;
    for (double t = 9.8; t < 12.3; t += 0.01) {
        if (Rms(audio.samples, rate, t, 0.01) > 0.0) {
            start = t;
            break;
        }
    }
    ASSERT_GT(start, 0.0) << "the preview never started";
    EXPECT_LT(Rms(audio.samples, rate, start, 0.05), Rms(audio.samples, rate, start + 0.3, 0.05));
    for (double t = start + 0.5; t < 19.0; t += 1.0) {
        EXPECT_GT(Rms(audio.samples, rate, t, 0.5), 0.01) << "silent at " << t << " s";
    }
    fs::remove_all(work);
}

// On a copy of the disc whose songs have no streams and with no sound-effect
// banks the preview and the clicks are silent, so what is heard is the front
// end's music alone: it fades out when the
// highlight moves, stays paused until B and then comes back.
TEST(AppRun, TheFrontEndMusicPausesForAPreviewAndComesBackAfterIt) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-app-pause");
    const fs::path copy = work / "disc";
    ASSERT_GT(CopyDiscWithout(disc.Path(), copy, "", "track.sns"), 0) << "the songs' streams";
    ASSERT_GT(gameflow_test::RemoveSoundBanks(copy.string()), 0) << "the clicks and the announcer";

    constexpr double kBackAt = 12.0;
    const host::microphone::WavAudio audio = RunToTheSongList(work, copy.string(), kBackAt);
    ASSERT_EQ(audio.sampleRate, 32000u);
    const uint32_t rate = audio.sampleRate;
    ASSERT_GE(audio.samples.size(), size_t{19} * rate);
    for (double t = kMusicHeardFrom; t < 9.8; t += 0.5) {
        EXPECT_GT(Rms(audio.samples, rate, t, 0.5), 0.01) << "silent at " << t << " s";
    }
    // The highlight moves at 9.8 s: a quarter-second fade, then nothing.
    EXPECT_EQ(Rms(audio.samples, rate, 10.3, kBackAt - 10.3), 0.0);
    for (double t = kBackAt + 0.5; t < 19.0; t += 0.5) {
        EXPECT_GT(Rms(audio.samples, rate, t, 0.5), 0.01) << "silent at " << t << " s";
    }
    ExpectTheMusicResumesWhereItPaused(copy, work / "audio.wav", kBackAt);
    fs::remove_all(work);
}

}  // namespace
