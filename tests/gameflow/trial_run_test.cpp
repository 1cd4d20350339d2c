// The trial as someone running `encore` on the demo disc plays it, headless,
// through the session that starts it from the main menu: the game's load
// screen, the dance round with its song, the trial results over the game,
// the trial's description of the next round, the load screen (A and B go
// on; the load screens' bed is heard until then), the karaoke round with
// its song,
// then back to the front end, whose
// results screen shows the two rounds. The milestones come in that order,
// each song is heard from its start to its end, the front end's music from
// the title to the trial's start and under each round's results, the
// announcer's welcome on the title and none of him once A has left it, the
// saves read back, nobody dancing scores nothing, and from each round's
// results to the next module no frame shows the stage (the screens stand
// over black there). A second run through the
// dance round has the scripted dancer (encore-tool playergen) follow the
// choreography from the music start of the first: its round reaches the
// good dancer's score, what does not depend on the dancer (the milestones'
// times up to the round's end, the mix up to the music) is the same as in
// the first run, and three shots timed from the song's start show the dance
// round's landmarks: Kit's flourish with the flourish panel's star, the
// sequence gauge filling under her as she charges the combo, and the combo
// guide during the combo.
//
// A shot that differs stays in the build folder (trial-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/golden/.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "load_screen_bed.h"
#include "mix_match.h"
#include "picture_compare.h"
#include "run_shots.h"
#include "save_command.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;
using gameflow_test::Milestone;
using gameflow_test::Shot;

// 60 frames a second: the whole trial (the karaoke round ends at about
// 138 s, the front end is back at about 140 s), and the short run that
// covers the dance round and its result.
constexpr int kTrialFrames = 8700;
constexpr int kDanceRoundFrames = 4500;
constexpr int kDanceSong = 30;
constexpr const char* kChoreography = "030_1_5_00";
// The good dancer's band of the dance round's result.
constexpr int kGoodDancerPercent = 75;

// The runs draw only the frames leading up to their shots (nobody sees the
// others): two seconds, enough for every effect that carries pixels from
// frame to frame to show as in a run that draws them all.
constexpr int kDrawnBeforeShots = 120;
// The first frame of the stage (Kit standing on it as the intro flight
// starts), the dance round at the combo's trigger, which nobody holding no
// star is offered (the metronome ball, the flourish panel with no star),
// the trial results over the game after the dance
// round, the load screen's tips bar asking for A and B over the picture of
// the trial's description of the next round (the karaoke and its song,
// shown before the round loads), and the front end's results screen at the
// end.
constexpr Shot kFirstStage{"first-stage", 700};
// The intro's camera flight half way in towards Kit, and the first frame of
// the game's own camera when the round starts (its state changes 16.02 s
// into the run), before the HUD comes up.
constexpr Shot kIntroFlight{"intro-flight", 800};
constexpr Shot kAfterTheFlight{"after-the-flight", 962};
constexpr Shot kDanceRound{"dance-round", 2400};
// Half a second later: the disco ball over the platform has turned an eighth
// of a turn (it is a box, so a quarter turn would look the same).
constexpr Shot kDanceRoundTurned{"dance-round-turned", 2430};
// Where the ball stands in those two pictures (x0, y0, x1, y1).
constexpr int kBallBox[4] = {440, 8, 552, 96};
constexpr Shot kRoundResults{"round-results", 4200};
constexpr Shot kLoadScreen{"load-screen", 4550};
constexpr Shot kTrialResults{"trial-results", 8700};
// The karaoke round 18 s into its song: Kit's name over the stage, by her
// icon; and 22 s later, the singer's bubble counting down the seconds to the
// dancer's combo (its yellow bubble and the pie over it).
constexpr Shot kKaraokeName{"karaoke-name", 6000};
constexpr Shot kKaraokeBubble{"karaoke-bubble", 6430};
// Where the name and the bubble stand in those pictures (x0, y0, x1, y1).
constexpr int kNameBox[4] = {100, 46, 132, 68};
constexpr int kBubbleBox[4] = {28, 200, 92, 262};
// Every shot of the whole run, in frame order.
constexpr Shot kWholeRunShots[] = {kFirstStage,       kIntroFlight,  kAfterTheFlight, kDanceRound,
                                   kDanceRoundTurned, kRoundResults, kLoadScreen,     kKaraokeName,
                                   kKaraokeBubble,    kTrialResults};
// Every frame around each round's end, from before its trial results close
// (the dance round's at about 72.3 s, the karaoke's at 138.5 s) to the next
// module (74.6 s and 139.7 s): the results, then black, then the next
// screen over black, never the stage. The frames are shot drawn, and the
// stretch each round's milestones give must lie inside them.
constexpr int kRoundEndFrames[2][2] = {{4325, 4480}, {8295, 8390}};
// Where the stage would show: the lower left corner, and the left end of
// the band of rows 40-220 (every screen there stands clear of both).
constexpr int kLowerLeftBox[4] = {0, 349, 375, 448};
constexpr int kLeftBandBox[4] = {0, 40, 40, 221};

std::vector<int> WholeRunShotFrames() {
    std::vector<int> frames = gameflow_test::ShotFrames(kWholeRunShots);
    for (const auto& range : kRoundEndFrames) {
        for (int frame = range[0]; frame <= range[1]; ++frame) {
            frames.push_back(frame);
        }
    }
    std::sort(frames.begin(), frames.end());
    frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
    return frames;
}

// The scripted dancer's landmarks, this long after the dance song's start
// (the song has 120 beats a minute; the choreography triggers its combo at
// beat 48, begins it at beat 56 and completes it at beat 70): Kit burning
// steadily after her first flourish (the first full gauge gives star 1 at
// about 9 s), the top level after her second (star 2 at about 17 s: her
// rays, the Luminaro tint), the charge (the sequence gauge under Kit between
// the trigger and the begin), the combo (the combo guide's swing badges and
// pie between its swings) and Kit's strike at its end, 0.2 s after it goes
// off (0.65 s of wind-up after the combo completes): her white after-images
// and her avatar-colour wash.
struct Landmark {
    const char* name;
    int64_t afterStartMs;
};
// After the song (its music ends 49 s after the start) Kit strikes the end
// pose her result earns, before the round's results come up.
constexpr Landmark kDancerLandmarks[] = {{"dance-flourish", 11500}, {"dance-luminaro", 17500},
                                         {"dance-charge", 26500},   {"dance-combo", 32000},
                                         {"dance-strike", 35850},   {"dance-end-pose", 50500}};
constexpr int64_t kRetracesPerSecond = 60;

// Boxes of the shots (x0, y0, x1, y1) that the effects' checks look into:
// Kit's feet with her shadow round them in "after-the-flight" and
// "dance-end-pose", and the floor beside them; the star's decal on the floor
// in "dance-round"; the floor at her left in "dance-flourish", where her
// flames and sparks lie (short of her own striped top); her rays round her
// in "dance-luminaro" and the platform behind her, which the Luminaro tint
// turns lilac; her chest and middle in "dance-combo", where the charge
// sprites lie over her.
constexpr int kFeetBox[4] = {296, 205, 346, 243};
constexpr int kBesideFeetBox[4] = {350, 205, 400, 243};
constexpr int kDecalBox[4] = {130, 170, 260, 250};
constexpr int kFlameBox[4] = {260, 120, 292, 200};
// The trainer's panel left of the stage, where the HUD places her.
constexpr int kTrainerBox[4] = {60, 190, 160, 330};
constexpr int kRaysBox[4] = {200, 60, 440, 250};
constexpr int kPlatformBox[4] = {80, 60, 200, 110};
constexpr int kChestBox[4] = {302, 76, 334, 135};

// A shot the run kept, read back.
host::video::Picture KeptShot(const std::string& name) {
    host::video::Picture picture;
    std::string why;
    EXPECT_TRUE(
        gxscene_test::ReadPng((fs::path(SHOTS_DIR) / (name + ".png")).string(), picture, why))
        << why;
    return picture;
}

// The pixels of `picture` inside `box` for which `wanted` holds.
template <typename Wanted>
int CountIn(const host::video::Picture& picture, const int (&box)[4], Wanted wanted) {
    int found = 0;
    if (picture.rgb.size() < static_cast<size_t>(picture.width) * picture.height * 3) {
        return 0;
    }
    for (int y = box[1]; y < box[3]; ++y) {
        for (int x = box[0]; x < box[2]; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(picture.width) +
                               static_cast<size_t>(x)) *
                              3;
            found += wanted(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]) ? 1 : 0;
        }
    }
    return found;
}

// The percent of player 0's published result of `kind` in a results file.
int ResultPercent(const fs::path& path, const std::string& kind) {
    return gameflow_test::ResultPercent(gameflow_test::ReadText(path), kind);
}

std::vector<Milestone> ReadMilestones(const fs::path& path) {
    std::vector<std::string> malformed;
    const std::vector<Milestone> lines = gameflow_test::ReadMilestones(path, &malformed);
    for (const std::string& line : malformed) {
        ADD_FAILURE() << "milestone line without a time: " << line;
    }
    return lines;
}

// The button presses of a session script: the time (ms) and the buttons of
// each state line that holds a button down.
struct Press {
    int64_t ms;
    std::string buttons;
};

std::vector<Press> ReadPresses(const fs::path& path) {
    std::vector<Press> presses;
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        std::istringstream words(line);
        double seconds = 0.0;
        int remote = 0;
        std::string verb;
        std::string state;
        if (line.empty() || line[0] == '#' || !(words >> seconds >> remote >> verb >> state) ||
            verb != "state" || state.rfind("buttons=", 0) != 0) {
            continue;
        }
        const std::string buttons = state.substr(8);
        if (buttons != "none") {
            presses.push_back({std::llround(seconds * 1000.0), buttons});
        }
    }
    return presses;
}

bool SaveReadsBack(const fs::path& file) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    const int code = savedump::RunSaveCommand({"dump", file.string()}, sink, sink);
    std::fclose(sink);
    return code == 0;
}

// The number of used user choreographies the save dump reports for a
// choreography file, or -1 when the dump has no such line.
int UsedChoreographies(const fs::path& file) {
    std::FILE* out = std::tmpfile();
    std::FILE* sink = std::fopen("/dev/null", "w");
    savedump::RunSaveCommand({"dump", file.string()}, out, sink);
    std::fclose(sink);
    std::rewind(out);
    int used = -1;
    char line[256];
    while (std::fgets(line, sizeof line, out) != nullptr) {
        int total = 0;
        if (std::sscanf(line, "user choreographies: %d of %d", &used, &total) == 2) {
            break;
        }
        used = -1;
    }
    std::fclose(out);
    return used;
}

// The mix with the front end's first song taken out up to `toMs`: the song
// and intro of the disc's front-end songs that fit the music's first sound,
// region by region as the song's boundaries name them, at the fitted
// latency and gain, subtracted from both channels. What is left is every
// other sound of the front end: the menus' music sits near the announcer's
// pitch, so a tone of his is only told apart from it there. An empty mix
// when no song fits or a boundary names no region.
host_wav::Wav WithoutTheMenuSong(const fs::path& disc, const fs::path& mixPath, int64_t toMs) {
    constexpr uint32_t kRate = musictest::kMixRate;
    std::vector<musictest::Song> songs;
    fs::path failed;
    if (!musictest::DecodeSongsIn(disc / "data/audio/Music/Fe_music", &songs, &failed)) {
        ADD_FAILURE() << "cannot decode " << failed;
        return {};
    }
    std::vector<int16_t> left;
    std::vector<int16_t> right;
    if (!musictest::ReadStereo(mixPath, &left, &right)) {
        ADD_FAILURE() << "cannot read " << mixPath;
        return {};
    }
    const size_t to = std::min(left.size(), static_cast<size_t>(toMs) * kRate / 1000);
    const size_t firstSound = musictest::FirstSound(left, right);
    // The announcer's welcome begins within the fitted stretch.
    musictest::Fit fit;
    size_t region = 0;
    const musictest::Song* song =
        musictest::FitIntro(left, right, songs, firstSound, &fit, &region);
    // The welcome is spoken over the intro, so the fit is not 1: 0.93 with
    // the songs written at half the synthesiser's level (the announcer
    // stands 6 dB higher over them than before, when it was above 0.95); a
    // song that is not the one playing fits near 0.
    if (song == nullptr || fit.score < 0.9) {
        ADD_FAILURE() << "no front-end song's intro fits the music at "
                      << static_cast<double>(firstSound) / kRate << " s (" << fit.score << ")";
        return {};
    }
    // Each region's first output frame, found before anything is taken out.
    std::vector<std::pair<size_t, size_t>> starts = {{fit.latency, region}};
    while (starts.back().first + song->regions[starts.back().second].channels[0].size() < to) {
        const size_t at =
            starts.back().first + song->regions[starts.back().second].channels[0].size();
        if (at + musictest::kFollowFrames > left.size()) {
            break;
        }
        double error = 0.0;
        const size_t next = musictest::FollowingRegion(left, right, *song, starts.back().second, at,
                                                       fit.gain, &error);
        if (error > 2.0) {
            ADD_FAILURE() << song->name << ": the mix at " << static_cast<double>(at) / kRate
                          << " s is not the song alone (" << error << " steps from its decode)";
            return {};
        }
        starts.emplace_back(at, next);
    }
    for (const auto& [start, index] : starts) {
        const std::vector<std::vector<float>>& decode = song->regions[index].channels;
        for (size_t i = 0; i < decode[0].size() && start + i < to; ++i) {
            left[start + i] = static_cast<int16_t>(std::clamp(
                left[start + i] - std::round(fit.gain * decode[0][i]), -32768.0, 32767.0));
            right[start + i] = static_cast<int16_t>(std::clamp(
                right[start + i] - std::round(fit.gain * decode[1][i]), -32768.0, 32767.0));
        }
    }
    host_wav::Wav rest;
    rest.rate = kRate;
    rest.samples.resize(to * 2);
    for (size_t i = 0; i < to; ++i) {
        rest.samples[2 * i] = left[i];
        rest.samples[2 * i + 1] = right[i];
    }
    return rest;
}

class TrialRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { sDisc = new gameflow_test::DemoDisc(); }
    static void TearDownTestSuite() {
        delete sDisc;
        sDisc = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sDisc->Built());
        mWork = gameflow_test::FreshWorkFolder("encore-trial-run");
    }
    void TearDown() override { fs::remove_all(mWork); }

    // Plays `session` for `frames` into run folder `name`.
    int Run(const std::string& name, const std::string& session, int frames,
            const std::vector<int>& shots) {
        return gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                          .disc = sDisc->Path(),
                                          .folder = mWork / name,
                                          .input = session,
                                          .frames = frames,
                                          .milestones = true,
                                          .results = true,
                                          .wav = true,
                                          .shots = shots,
                                          .drawBeforeShots = kDrawnBeforeShots});
    }

    void ExpectShot(const std::string& run, const Shot& shot) {
        gameflow_test::ExpectShotMatchesGolden(mWork / run, shot,
                                               {SHOTS_DIR, GOLDEN_DIR, "trial-drawn"});
    }

    static gameflow_test::DemoDisc* sDisc;
    fs::path mWork;
};

gameflow_test::DemoDisc* TrialRun::sDisc = nullptr;

// The fundamental of the announcer's babble sung at MIDI note `note` and
// played at "announcer_pitch" 4200 over the normal pitch 4096: his welcome
// is sung at note 50, its ending at 48.
double AnnouncerHz(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0) * (4096 + 4200) / 4096;
}

// The A that leaves the title stops the announcer ("StopVandlish"), with no
// ending: from 100 ms after the press, for the two seconds in which his line
// would otherwise go on and then voice its ending, neither the welcome's
// fundamental nor the ending's stands out of the mix without the menus'
// song. Each 100 ms window stays 40 dB below the loudest of the welcome's
// while he spoke on the title (the press's click, 750 Hz, ends within the
// first window and stays below that).
void ExpectTheAnnouncerStopsWithTheTitle(const fs::path& disc, const fs::path& mixPath,
                                         int64_t titleMs, int64_t pressMs) {
    constexpr int64_t kStopsWithinMs = 100;
    constexpr int64_t kWatchedMs = 2000;
    constexpr double kGoneDb = 40.0;
    const host_wav::Wav rest = WithoutTheMenuSong(disc, mixPath, pressMs + kWatchedMs);
    ASSERT_GT(rest.rate, 0u);
    const double welcome = AnnouncerHz(50);
    const double ending = AnnouncerHz(48);
    double spoke = -1000.0;
    for (int64_t at = titleMs; at + 100 <= pressMs; at += 50) {
        spoke = std::max(spoke, host_wav::ToneLevelDb(rest, at, 100, welcome));
    }
    double after = -1000.0;
    int64_t loudestAt = 0;
    for (int64_t at = pressMs + kStopsWithinMs; at + 100 <= pressMs + kWatchedMs; at += 50) {
        for (const double hz : {welcome, ending}) {
            const double level = host_wav::ToneLevelDb(rest, at, 100, hz);
            if (level > after) {
                after = level;
                loudestAt = at;
            }
        }
    }
    std::printf(
        "announcer without the menus' song: %.1f dB at %.1f Hz on the title, at most %.1f dB at "
        "%.1f or %.1f Hz from %lld ms after the A at %lld ms (at %lld ms)\n",
        spoke, welcome, after, welcome, ending, static_cast<long long>(kStopsWithinMs),
        static_cast<long long>(pressMs), static_cast<long long>(loudestAt));
    EXPECT_GT(spoke, -30.0) << "the welcome is not heard on the title";
    EXPECT_LT(after, spoke - kGoneDb)
        << "the announcer is heard at " << loudestAt << " ms, after the A that left the title";
}

TEST_F(TrialRun, BothRoundsPlayTheirSongsAndTheFrontEndShowsTheResults) {
    ASSERT_EQ(Run("whole", TRIAL_SESSION, kTrialFrames, WholeRunShotFrames()), 0);

    const std::vector<Milestone> milestones = ReadMilestones(mWork / "whole" / "milestones.txt");
    std::vector<std::string> order;
    for (const Milestone& milestone : milestones) {
        order.push_back(milestone.what);
    }
    const std::vector<std::string> expected = {
        "module cInitLoadScreen", "module cFEModule", "module cGameLoadScreen",
        "module cGame",           "event dance 1",    "event dance 2",
        "event dance 3",          "music start 30",   "music end 30",
        "event dance 4",          "event dance 5",    "module cGameLoadScreen",
        "module cGame",           "event karaoke 1",  "event karaoke 2",
        "event karaoke 3",        "music start 7",    "music end 7",
        "event karaoke 4",        "event karaoke 5",  "module cFELoadScreen",
        "module cFEModule"};
    ASSERT_EQ(order, expected);

    // At each round's end, from five frames before the results close (the
    // event's end) to the next module, no frame shows the stage: neither
    // its grey grab nor anything drawn through the camera the round has let
    // go. The screens stand over black there.
    for (const auto& [ended, next, range] :
         {std::tuple{size_t{10}, size_t{11}, kRoundEndFrames[0]},
          std::tuple{size_t{19}, size_t{20}, kRoundEndFrames[1]}}) {
        SCOPED_TRACE(milestones[ended].what);
        const int from = static_cast<int>(milestones[ended].ms * 60 / 1000) - 5;
        const int to = static_cast<int>(milestones[next].ms * 60 / 1000);
        ASSERT_GE(from, range[0]) << "the round's end moved before its shots";
        ASSERT_LE(to, range[1]) << "the next module moved after the round's end shots";
        const auto lit = [](int r, int g, int b) { return std::max({r, g, b}) > 24; };
        for (int frame = from; frame <= to; ++frame) {
            host::video::Picture picture;
            std::string why;
            ASSERT_TRUE(gxscene_test::ReadPng(
                gameflow_test::ShotFile(mWork / "whole", frame).string(), picture, why))
                << frame << ": " << why;
            EXPECT_EQ(CountIn(picture, kLowerLeftBox, lit), 0)
                << "frame " << frame << " shows something at the lower left";
            EXPECT_EQ(CountIn(picture, kLeftBandBox, lit), 0)
                << "frame " << frame << " shows the stage behind the screens";
        }
    }

    // A clean mix: no sample at full scale, a true peak of at most -1 dBTP,
    // no step to silence (the music and the crowd stop at the switch to the
    // karaoke's load screen).
    host_wav::ExpectACleanMix(host_wav::Read(mWork / "whole" / "audio.wav"), "the trial's mix");

    // Each visit of the front end hears its song move on: a second region
    // starts while the menus are up, with no silence across the boundary.
    {
        const std::vector<Milestone> regions =
            gameflow_test::MusicRegions(mWork / "whole" / "milestones.txt");
        const host_wav::Wav mix = host_wav::Read(mWork / "whole" / "audio.wav");
        int visits = 0;
        for (size_t i = 0; i < milestones.size(); ++i) {
            if (milestones[i].what != "module cFEModule") {
                continue;
            }
            ++visits;
            const int64_t from = milestones[i].ms;
            const int64_t to = i + 1 < milestones.size() ? milestones[i + 1].ms
                                                         : std::numeric_limits<int64_t>::max();
            std::vector<int64_t> starts;
            for (const Milestone& region : regions) {
                if (region.ms >= from && region.ms < to) {
                    starts.push_back(region.ms);
                }
            }
            std::printf("front-end visit from %lld ms:", static_cast<long long>(from));
            for (int64_t start : starts) {
                std::printf(" %lld", static_cast<long long>(start));
            }
            std::printf("\n");
            ASSERT_GE(starts.size(), 2u) << "the visit from " << from << " ms reaches no boundary";
            for (size_t k = 1; k < starts.size(); ++k) {
                EXPECT_GT(host_wav::WindowLevelDb(mix, starts[k] - 100, 200), -45.0)
                    << "silence across the boundary at " << starts[k] << " ms";
            }
        }
        EXPECT_EQ(visits, 2) << "at power-on and for the trial's results";
    }

    // Each song is heard over every whole second between its start and its
    // last beat, and a round lasts its song (48 s of beats each). The demo
    // songs' streams end with one second of silence after the last beat,
    // which the music end milestone includes.
    const host_wav::Wav wav = host_wav::Read(mWork / "whole" / "audio.wav");
    ASSERT_GT(wav.rate, 0u);
    for (const auto& [start, end] : {std::pair<size_t, size_t>{7, 8}, {16, 17}}) {
        SCOPED_TRACE(milestones[start].what);
        const int64_t from = milestones[start].ms;
        const int64_t to = milestones[end].ms;
        EXPECT_NEAR(static_cast<double>(to - from), 49000.0, 1500.0);
        const int64_t lastBeat = to - 1000;
        for (int64_t second = (from + 999) / 1000; second + 1 <= lastBeat / 1000; ++second) {
            EXPECT_GT(host_wav::WindowLevelDb(wav, second * 1000, 1000), -40.0)
                << "second " << second;
        }
    }

    // The front end's music is heard every half second from the title (the
    // front end's module) until the trial is chosen (the game's load screen
    // follows the press), and over the four seconds each round's results
    // show before the round ends.
    {
        SCOPED_TRACE("front end");
        for (int64_t at = milestones[1].ms; at + 500 <= milestones[2].ms; at += 500) {
            EXPECT_GT(host_wav::WindowLevelDb(wav, at, 500), -40.0) << "at " << at << " ms";
        }
    }
    for (const size_t ended : {size_t{10}, size_t{19}}) {
        SCOPED_TRACE(milestones[ended].what);
        for (int64_t at = milestones[ended].ms - 4000; at + 500 <= milestones[ended].ms;
             at += 500) {
            EXPECT_GT(host_wav::WindowLevelDb(wav, at, 500), -40.0) << "at " << at << " ms";
        }
    }

    // While the karaoke round's load screen waits for A and B (the
    // session's only press of both), the load screens' bed that A10 starts
    // is heard, and the go-ahead ends it.
    {
        SCOPED_TRACE("the karaoke round's load screen");
        int64_t goAhead = -1;
        for (const Press& press : ReadPresses(TRIAL_SESSION)) {
            if (press.buttons == "A+B") {
                goAhead = press.ms;
                break;
            }
        }
        EXPECT_GT(goAhead, milestones[11].ms) << "the session holds A and B after the switch";
        if (goAhead > milestones[11].ms) {
            gameflow_test::ExpectTheLoadScreenBed(wav, milestones[11].ms, goAhead);
        }
    }

    // The announcer's welcome on the title: its babble is sung at MIDI note
    // 50 and played at "announcer_pitch" 4200 over the normal pitch 4096, so
    // its fundamental stands out over the first three seconds of the front
    // end, against the level half a fundamental above it (averaged over
    // short windows: the voice's pitch wanders a little).
    {
        SCOPED_TRACE("announcer");
        const double fundamental = AnnouncerHz(50);
        const auto averageDb = [&](double hz) {
            double sum = 0.0;
            int windows = 0;
            for (int64_t at = milestones[1].ms; at + 200 <= milestones[1].ms + 3000; at += 100) {
                sum += std::pow(10.0, host_wav::ToneLevelDb(wav, at, 200, hz) / 10.0);
                ++windows;
            }
            return 10.0 * std::log10(sum / windows);
        };
        const double voice = averageDb(fundamental);
        const double above = averageDb(1.5 * fundamental);
        std::printf("announcer: %.1f dB at %.1f Hz, %.1f dB at %.1f Hz\n", voice, fundamental,
                    above, 1.5 * fundamental);
        EXPECT_GT(voice - above, 20.0);
        // The A that leaves the title: the first after the front end came up.
        int64_t leaves = -1;
        for (const Press& press : ReadPresses(TRIAL_SESSION)) {
            if (press.buttons == "A" && press.ms > milestones[1].ms) {
                leaves = press.ms;
                break;
            }
        }
        ASSERT_GT(leaves, 0) << "the session never leaves the title";
        ExpectTheAnnouncerStopsWithTheTitle(sDisc->Path(), mWork / "whole" / "audio.wav",
                                            milestones[1].ms, leaves);
    }

    // Each press in the front end clicks at its own frequency: the sound map
    // names A "Select" (the ui bank's click 1, 750 Hz) and the directions
    // "Highlight" (click 3, 1100 Hz). The game reads the remote at its next
    // frame, a few frames later while the front end is still busy after a
    // load, so the click is heard within 200 ms of the press: its loudest
    // 100 ms there stand out against the 100 ms before the press.
    {
        SCOPED_TRACE("menu clicks");
        int clicks = 0;
        for (const Press& press : ReadPresses(TRIAL_SESSION)) {
            if (press.ms <= milestones[1].ms || press.ms >= milestones[2].ms) {
                continue;
            }
            const double hz = press.buttons == "A" ? 750.0
                              : (press.buttons == "DOWN" || press.buttons == "UP" ||
                                 press.buttons == "LEFT" || press.buttons == "RIGHT")
                                  ? 1100.0
                                  : 0.0;
            ASSERT_GT(hz, 0.0) << "no click known for " << press.buttons;
            double after = -1000.0;
            for (int64_t from = press.ms; from <= press.ms + 100; from += 10) {
                after = std::max(after, host_wav::ToneLevelDb(wav, from, 100, hz));
            }
            const double before = host_wav::ToneLevelDb(wav, press.ms - 100, 100, hz);
            std::printf("click %s at %lld ms: %.1f dB after, %.1f dB before (%.0f Hz)\n",
                        press.buttons.c_str(), static_cast<long long>(press.ms), after, before, hz);
            EXPECT_GT(after - before, 20.0) << press.buttons << " at " << press.ms << " ms";
            ++clicks;
        }
        EXPECT_GT(clicks, 0) << "the session presses nothing in the front end";
    }

    // The crowd's bed is heard over each round's entrance, in the second
    // before its song, and through each song's silent last second.
    for (const size_t at : {size_t{7}, size_t{8}, size_t{16}, size_t{17}}) {
        SCOPED_TRACE(milestones[at].what);
        for (int64_t from = milestones[at].ms - 1000; from < milestones[at].ms; from += 250) {
            const double level = host_wav::WindowLevelDb(wav, from, 250);
            std::printf("%s: %.1f dBFS at %lld ms\n", milestones[at].what.c_str(), level,
                        static_cast<long long>(from));
            EXPECT_GT(level, -40.0) << "at " << from << " ms";
        }
    }

    // The saves the title's boot check wrote read back, and the choreography
    // file still holds no choreography: the trial records none.
    for (const char* name : {"prof.pro", "chor.bco", "banner.bin"}) {
        EXPECT_TRUE(SaveReadsBack(mWork / "whole" / "nand" / name)) << name;
    }
    EXPECT_EQ(UsedChoreographies(mWork / "whole" / "nand" / "chor.bco"), 0);

    for (const Shot& shot : kWholeRunShots) {
        ExpectShot("whole", shot);
    }
    // The name's white letters over the dark stage in both karaoke pictures;
    // the bubble's yellow only while the combo lies ahead.
    {
        host::video::Picture name;
        host::video::Picture bubble;
        std::string why;
        ASSERT_TRUE(
            gxscene_test::ReadPng((fs::path(SHOTS_DIR) / "karaoke-name.png").string(), name, why))
            << why;
        ASSERT_TRUE(gxscene_test::ReadPng((fs::path(SHOTS_DIR) / "karaoke-bubble.png").string(),
                                          bubble, why))
            << why;
        const auto count = [](const host::video::Picture& picture, const int box[4], auto wanted) {
            int found = 0;
            for (int y = box[1]; y < box[3]; ++y) {
                for (int x = box[0]; x < box[2]; ++x) {
                    const size_t at =
                        (static_cast<size_t>(y) * picture.width + static_cast<size_t>(x)) * 3;
                    found +=
                        wanted(picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2]) ? 1 : 0;
                }
            }
            return found;
        };
        const auto white = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
        const auto yellow = [](int r, int g, int b) { return r > 200 && g > 150 && b < 100; };
        EXPECT_GT(count(name, kNameBox, white), 15) << "the name's letters before the bubble";
        EXPECT_GT(count(bubble, kNameBox, white), 15) << "the name's letters by the bubble";
        EXPECT_EQ(count(name, kBubbleBox, yellow), 0) << "no bubble with no sequence near";
        EXPECT_GT(count(bubble, kBubbleBox, yellow), 600) << "the bubble before the combo";
    }
    // The ball turns between the two dance-round pictures.
    host::video::Picture before;
    host::video::Picture after;
    std::string why;
    ASSERT_TRUE(
        gxscene_test::ReadPng((fs::path(SHOTS_DIR) / "dance-round.png").string(), before, why))
        << why;
    ASSERT_TRUE(gxscene_test::ReadPng((fs::path(SHOTS_DIR) / "dance-round-turned.png").string(),
                                      after, why))
        << why;
    ASSERT_EQ(before.rgb.size(), after.rgb.size());
    int turned = 0;
    for (int y = kBallBox[1]; y < kBallBox[3]; ++y) {
        for (int x = kBallBox[0]; x < kBallBox[2]; ++x) {
            const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(before.width) +
                               static_cast<size_t>(x)) *
                              3;
            turned += std::memcmp(&before.rgb[at], &after.rgb[at], 3) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(turned, 200) << "pixels of the disco ball that changed in half a second";

    // Nobody danced or sang.
    EXPECT_EQ(ResultPercent(mWork / "whole" / "results.txt", "dance"), 0);
    EXPECT_EQ(ResultPercent(mWork / "whole" / "results.txt", "karaoke"), 0);

    // The scripted dancer's good script from this run's music start, played
    // through the dance round.
    ASSERT_EQ(milestones[7].what, "music start " + std::to_string(kDanceSong));
    const int64_t musicStart = milestones[7].ms;
    const fs::path script = mWork / "dancer.txt";
    ASSERT_EQ(
        gameflow_test::RunUntil(
            {ENCORE_TOOL_BINARY, "playergen", "--disc", sDisc->Path(), "--choreo", kChoreography,
             "--recipe", DANCE_RECIPE, "--session", DANCE_SESSION, "--milestones",
             (mWork / "whole" / "milestones.txt").string(), "--out", script.string()},
            mWork / "playergen.txt", [] { return false; })
            .exitCode,
        0)
        << "see " << (mWork / "playergen.txt");
    std::vector<Shot> landmarks;
    for (const Landmark& landmark : kDancerLandmarks) {
        landmarks.push_back({landmark.name, static_cast<int>((musicStart + landmark.afterStartMs) *
                                                             kRetracesPerSecond / 1000)});
    }
    ASSERT_EQ(
        Run("dancer", script.string(), kDanceRoundFrames, gameflow_test::ShotFrames(landmarks)), 0);

    // Dancing changes none of the milestones' times up to the round's end
    // with its song. The outro after it plays an end pose chosen by the
    // dancer's result and a coin from the game's random numbers, which the
    // combo's draw of its move set also takes, so from there on only the
    // order is the same.
    const std::vector<Milestone> danced = ReadMilestones(mWork / "dancer" / "milestones.txt");
    ASSERT_GE(danced.size(), 11u) << "through the end of the dance round";
    bool roundEnded = false;
    for (size_t i = 0; i < danced.size(); ++i) {
        EXPECT_EQ(danced[i].what, milestones[i].what) << i;
        if (!roundEnded) {
            EXPECT_EQ(danced[i].ms, milestones[i].ms) << danced[i].what;
        }
        roundEnded = roundEnded || milestones[i].what == "event dance 4";
    }
    EXPECT_TRUE(roundEnded) << "the danced run reached the round's end";
    // Nor the mix up to the music: the menus and the load screen are heard
    // the same. From the music on the dancer's sounds join it.
    const host_wav::Wav dancedMix = host_wav::Read(mWork / "dancer" / "audio.wav");
    const size_t beforeMusic = static_cast<size_t>(musicStart) * wav.rate / 1000 * 2;
    ASSERT_GE(dancedMix.samples.size(), beforeMusic);
    ASSERT_GE(wav.samples.size(), beforeMusic);
    EXPECT_TRUE(std::equal(dancedMix.samples.begin(), dancedMix.samples.begin() + beforeMusic,
                           wav.samples.begin()))
        << "the two runs' mixes differ before the dance song";
    host_wav::ExpectACleanMix(dancedMix, "the danced round's mix");

    const int goodPercent = ResultPercent(mWork / "dancer" / "results.txt", "dance");
    std::printf("dance result: still %d %% (band: 0 %%), good %d %% (band: at least %d %%)\n",
                ResultPercent(mWork / "whole" / "results.txt", "dance"), goodPercent,
                kGoodDancerPercent);
    EXPECT_GE(goodPercent, kGoodDancerPercent);

    // Her flourish levels in the milestones: star 1, then the top level,
    // both before the combo's trigger at beat 48 (24 s into the song); the
    // still run raises none.
    EXPECT_TRUE(gameflow_test::FlourishLevels(mWork / "whole" / "milestones.txt").empty());
    const std::vector<Milestone> levels =
        gameflow_test::FlourishLevels(mWork / "dancer" / "milestones.txt");
    ASSERT_GE(levels.size(), 2u);
    EXPECT_EQ(levels[0].what, "flourish 0 1");
    EXPECT_EQ(levels[1].what, "flourish 0 2");
    EXPECT_GT(levels[0].ms, musicStart);
    EXPECT_LT(levels[1].ms, musicStart + 24000) << "the top level before the combo's trigger";

    for (const Shot& shot : landmarks) {
        ExpectShot("dancer", shot);
    }

    // Kit stands on her shadow: darker than the lit floor (whose pixels are
    // all about 55 bright) round her feet, none beside them. (In the end
    // pose she stands on the spotlight star's decal, which lies over it.)
    const auto shadow = [](int r, int g, int b) { return r + g + b < 138; };
    for (const char* name : {"after-the-flight"}) {
        const host::video::Picture picture = KeptShot(name);
        EXPECT_GT(CountIn(picture, kFeetBox, shadow), 100) << name << ": her shadow";
        EXPECT_EQ(CountIn(picture, kBesideFeetBox, shadow), 0) << name << ": beside her";
    }
    // The star's decal lies flat round the spotlight star on the floor.
    const auto decal = [](int r, int g, int b) { return r > 200 && g > 150 && b > 200; };
    EXPECT_GT(CountIn(KeptShot("dance-round"), kDecalBox, decal), 1500) << "the star's decal";
    // Star 1 before the combo's trigger: her flames and sparks burn beside
    // her, where the floor is otherwise blue.
    const auto flame = [](int r, int g, int b) { return r > 150 && r > b + 60 && g > 60; };
    EXPECT_GT(CountIn(KeptShot("dance-flourish"), kFlameBox, flame), 100) << "her flames";
    EXPECT_EQ(CountIn(KeptShot("dance-round"), kFlameBox, flame), 0) << "no flames before";
    // The trainer, the 3D dancer, shows the still dancer her moves in her
    // panel; she leaves the dancer who follows them.
    const auto notFloor = [](int r, int g, int b) { return !(r < 70 && g < 60 && b > 95); };
    EXPECT_GT(CountIn(KeptShot("dance-round"), kTrainerBox, notFloor), 2000) << "the trainer";
    EXPECT_LT(CountIn(KeptShot("dance-flourish"), kTrainerBox, notFloor), 50) << "no trainer";
    // Star 2: her pink rays turn round her, and the Luminaro tint turns the
    // pale platform behind her lilac.
    const host::video::Picture top = KeptShot("dance-luminaro");
    const auto ray = [](int r, int g, int b) { return r > 200 && b > 120 && g < 120; };
    const auto lilac = [](int r, int, int b) { return b > r + 20 && b > 150; };
    EXPECT_GT(CountIn(top, kRaysBox, ray), 400) << "her rays";
    EXPECT_GT(CountIn(top, kPlatformBox, lilac), 1000) << "the Luminaro tint";
    EXPECT_LT(CountIn(KeptShot("dance-flourish"), kPlatformBox, lilac), 50) << "no tint at star 1";
    // The charge sprites lie over her without cutting into her: no pixel of
    // her chest shows the dark blue floor behind her.
    const auto hole = [](int r, int g, int b) { return r < 70 && g < 60 && b > 95; };
    EXPECT_LT(CountIn(KeptShot("dance-combo"), kChestBox, hole), 20) << "holes in her";
}
}  // namespace
