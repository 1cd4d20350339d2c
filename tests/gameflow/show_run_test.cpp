// The show as `make show` plays it on the demo disc, headless: a first run
// of content/sessions/show.txt until the imposed song has started, then the
// scripted good dancer (encore-tool playergen) for the song's level-1
// choreography after the session's lines before the music, and the
// session's lines from the music on. The second run goes through the intro
// cut scene, the player's round, the judge's comment, the outro cut scene
// and the tally back to the front end, whose show screen saves the profile.
// The milestones come in that order, the round scores above 0 %, the saved
// profile holds one show completed with its rank and the tokens earned, and
// four pictures match their goldens: the intro's welcome line, the judge's
// comment, the outro with the winner in slot 0 and the tally. The mix holds
// the outro's song from its start event and nothing after its unload.
//
// A shot that differs stays in the build folder (show-shots/); after
// checking it, copy it over the golden picture in tests/gameflow/show/golden/.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"
#include "run_shots.h"
#include "save_dump.h"
#include "stream_decode.h"
#include "support/host_wav.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstFrames = 2400;
constexpr int kShowFrames = 7200;
constexpr int kDrawnBeforeShots = 120;

// The session's moments: the welcome line of the intro (its answers start
// at 15.5 s), the judge's comment (it shows for six seconds after the
// song), the outro's winner line, and the tally (from about 104 s until A
// at 107 s).
constexpr gameflow_test::Shot kShots[] = {
    {"show-intro-line", 915}, {"show-judge", 5500}, {"show-outro", 5950}, {"show-tally", 6300}};

using gameflow_test::SaveDump;

// The outro cut scene's song, "finale": its music event (a second into the
// cut scene, with the winner's line) starts it, and the mix then follows
// its decode once the crowd's cheer has passed (its first region's second
// bar); the cut scene's end unloads it, and nothing is heard from then
// until the front end loads.
void ExpectTheOutroSong(const std::string& disc, const fs::path& work) {
    std::vector<musictest::DecodedRegion> regions;
    const std::string stream =
        gameflow_test::ReadText(fs::path(disc) / "data/audio/Music/CS_music/finale/track.mus");
    ASSERT_TRUE(
        musictest::DecodeStream(std::vector<uint8_t>(stream.begin(), stream.end()), &regions));
    ASSERT_FALSE(regions.empty());
    const host_wav::Wav wav = host_wav::Read(work / "audio.wav");
    ASSERT_EQ(wav.rate, 32000u);
    std::vector<std::string> malformed;
    const std::vector<gameflow_test::Milestone> milestones =
        gameflow_test::ReadMilestones(work / "milestones.txt", &malformed);
    // The outro is the last cut scene: its start (state 3) and end (5).
    int64_t started = -1;
    int64_t ended = -1;
    int64_t frontEnd = -1;
    for (const gameflow_test::Milestone& milestone : milestones) {
        if (milestone.what == "event event 3") {
            started = milestone.ms;
        } else if (milestone.what == "event event 5") {
            ended = milestone.ms;
        } else if (milestone.what == "module cFELoadScreen") {
            frontEnd = milestone.ms;
        }
    }
    ASSERT_GT(started, 0);
    ASSERT_GT(ended, started);
    ASSERT_GT(frontEnd, ended);

    const std::vector<float>& left = regions[0].channels[0];
    const size_t bar = left.size() / 2;
    const size_t frames = wav.samples.size() / 2;
    double best = 0.0;
    int64_t bestMs = 0;
    // The song's start: a second into the cut scene, within half a second.
    for (int64_t at = (started + 900) * 32; at < (started + 1600) * 32; ++at) {
        if (static_cast<size_t>(at) + left.size() > frames) {
            break;
        }
        double cross = 0.0;
        double power = 0.0;
        double heard = 0.0;
        for (size_t i = bar; i < left.size(); i += 3) {
            const double mix = wav.samples[2 * (static_cast<size_t>(at) + i)];
            cross += mix * left[i];
            power += static_cast<double>(left[i]) * left[i];
            heard += mix * mix;
        }
        const double score = power > 0.0 && heard > 0.0 ? cross / std::sqrt(power * heard) : 0.0;
        if (score > best) {
            best = score;
            bestMs = at / 32 - started;
        }
    }
    std::printf("the outro's song starts %lld ms into the cut scene (correlation %.4f)\n",
                static_cast<long long>(bestMs), best);
    EXPECT_GT(best, 0.95) << "the outro's song is not heard after its start event";
    EXPECT_EQ(host_wav::Peak(wav, static_cast<double>(ended + 200) / 1000.0,
                             static_cast<double>(frontEnd) / 1000.0),
              0)
        << "heard after the outro's song was unloaded";
}

TEST(ShowRun, TheDancerWinsTheShowAndTheProfileKeepsIt) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-show-run");

    // The first pass: the session as it stands until the song has started.
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work / "first",
                                         .input = SHOW_SESSION,
                                         .frames = kFirstFrames,
                                         .milestones = true,
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0);
    const std::string first = gameflow_test::ReadText(work / "first" / "milestones.txt");
    int song = -1;
    int64_t musicStart = -1;
    for (const int candidate : {30, 7}) {
        const int64_t at = gameflow_test::MusicStartMs(first, candidate);
        if (at >= 0) {
            song = candidate;
            musicStart = at;
        }
    }
    ASSERT_GE(song, 0) << "the first pass never reached the show's song";

    // The session's lines before the music, the dancer, the lines after.
    std::ifstream session(SHOW_SESSION);
    std::ofstream menu(work / "menu.txt");
    std::ostringstream after;
    for (std::string line; std::getline(session, line);) {
        std::istringstream fields(line);
        double seconds = 0.0;
        const bool timed = !line.empty() && line[0] != '#' && (fields >> seconds);
        if (timed && seconds * 1000.0 >= static_cast<double>(musicStart)) {
            after << line << "\n";
        } else {
            menu << line << "\n";
        }
    }
    menu.close();
    char choreography[16];
    std::snprintf(choreography, sizeof choreography, "%03d_1_1_00", song);
    ASSERT_EQ(
        gameflow_test::RunUntil(
            {ENCORE_TOOL_BINARY, "playergen", "--disc", disc.Path(), "--choreo", choreography,
             "--recipe", DANCE_RECIPE, "--session", (work / "menu.txt").string(), "--milestones",
             (work / "first" / "milestones.txt").string(), "--out", (work / "dancer.txt").string()},
            work / "playergen.txt", [] { return false; })
            .exitCode,
        0);
    {
        std::ofstream full(work / "session.txt");
        full << gameflow_test::ReadText(work / "dancer.txt") << after.str();
    }

    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work,
                                         .input = (work / "session.txt").string(),
                                         .frames = kShowFrames,
                                         .milestones = true,
                                         .results = true,
                                         .wav = true,
                                         .shots = gameflow_test::ShotFrames(kShots),
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0);

    // The intro cut scene (game type 32), the player's round, the outro cut
    // scene, then the front end.
    const std::vector<std::string> expected = {"module cInitLoadScreen",
                                               "module cFEModule",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event event 2",
                                               "event event 3",
                                               "event event 4",
                                               "event event 5",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event dance 1",
                                               "event dance 2",
                                               "event dance 3",
                                               "music start " + std::to_string(song),
                                               "music end " + std::to_string(song),
                                               "event dance 4",
                                               "event dance 5",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event event 2",
                                               "event event 3",
                                               "event event 4",
                                               "event event 5",
                                               "module cFELoadScreen",
                                               "module cFEModule"};
    EXPECT_EQ(gameflow_test::MilestoneOrder(work / "milestones.txt"), expected);
    ExpectTheOutroSong(disc.Path(), work);

    const int percent =
        gameflow_test::ResultPercent(gameflow_test::ReadText(work / "results.txt"), "dance");
    EXPECT_GT(percent, 0) << "the scripted dancer's round";

    // The show's screen saved the profile: one show completed, one rank
    // counted, tokens earned.
    const std::string dump = SaveDump(work / "nand" / "prof.pro");
    int tokens = -1;
    int spent = -1;
    int shows = -1;
    const size_t stats = dump.find("stats: ");
    ASSERT_NE(stats, std::string::npos) << dump;
    ASSERT_EQ(std::sscanf(dump.c_str() + stats, "stats: tokens %d spent %d star shows %d", &tokens,
                          &spent, &shows),
              3)
        << dump;
    EXPECT_EQ(shows, 1);
    EXPECT_GT(tokens, 0);
    const size_t rankings = dump.find("rankings: ", stats);
    ASSERT_NE(rankings, std::string::npos) << dump;
    int counts[4] = {-1, -1, -1, -1};
    ASSERT_EQ(std::sscanf(dump.c_str() + rankings, "rankings: %d %d %d %d", &counts[0], &counts[1],
                          &counts[2], &counts[3]),
              4);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 1) << "one rank counted";

    for (const gameflow_test::Shot& shot : kShots) {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            work, shot, {SHOTS_DIR, GOLDEN_DIR, "show-drawn"}));
    }
    fs::remove_all(work);
}

}  // namespace
