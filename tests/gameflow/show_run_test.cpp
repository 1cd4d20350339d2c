// The show as `make show` plays it on the demo disc, headless: a first run
// of content/sessions/show.txt (the show's set-up makes a dance together at
// the arena, then a karaoke at the disco with sabotages) until the
// karaoke's music has started; then the scripted good dancer (encore-tool
// playergen, dancer 0 of the dance's two-dancer level-1 choreography beside
// the computer partner) after the session's lines before the dance's music,
// the synthetic singer (singergen) on the microphone from the karaoke's
// music start, and the session's lines from the dance's music on. The
// second run goes through the intro cut scene, the load screen before each
// challenge, the two rounds with their judges' comments, the outro cut
// scene and the tally back to the front end, whose show screen saves the
// profile. The milestones come in that order, the player's part of the
// dance together, the computer partner and the singer score above 0 %,
// the saved profile holds one show completed with its rank and the tokens
// the show's rule gives, and the pictures match their goldens: the set-up, the load
// screen, the player and the computer partner dancing, Selma's comment, the
// karaoke's set-up with the sabotage chance, the karaoke, the sabotage it
// draws (its announcement among the milestones, its icon, the lane under
// it), Marisa's comment, the outro with the winner in slot 0 and the tally. The dance
// together plays on the arena, the one stage that runs the stage particles:
// its two emitters' colours rise behind the dancers, blues and cyans on the
// left, purples on the right. The mix holds the outro's song from its
// start event and nothing after its unload.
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

constexpr int kFirstFrames = 7500;
constexpr int kShowFrames = 12000;
constexpr int kDrawnBeforeShots = 120;
constexpr int64_t kDanceShotAfterMusicMs = 24000;
// Where the arena's two emitters' particles stand in the dancers' picture
// (x0, y0, x1, y1): the left one's over the left stands, the right one's over
// the right.
constexpr int kLeftParticlesBox[4] = {0, 40, 220, 160};
constexpr int kRightParticlesBox[4] = {420, 40, 640, 160};

// The sabotage the karaoke draws: with the session's choices its roll 24 s
// into the song succeeds and announces kind 8, the arrow sabotage, to start
// 27.028 s into the song and last 9 s. The rolls take their turn in the
// game's one random sequence, after the draws before them (the show's
// songs, the computer partner's moves), so the run always draws this one.
constexpr const char* kSabotageMilestone = "sabotage 8 27028";

// The session's moments: the set-up (14.6 s), the load screen before the
// first challenge (30.8 s), Selma's comment (100 s), the karaoke's set-up
// (111.7 s), the karaoke 13 s into its song, the sabotage's icon pulsing
// by Marisa's picture a second after its announcement (145 s) and, small
// in its corner, over the lane with the sabotage on (150 s), Marisa's
// comment (172.5 s), the outro's winner line (187 s) and the tally (195 s).
// The dancers are taken 24 s into the dance's music.
constexpr gameflow_test::Shot kShots[] = {{"show-setup", 876},
                                          {"show-load-screen", 1850},
                                          {"show-judge", 6000},
                                          {"show-karaoke-setup", 6700},
                                          {"show-karaoke", 7950},
                                          {"show-sabotage", 8700},
                                          {"show-sabotage-window", 9000},
                                          {"show-judge-marisa", 10350},
                                          {"show-outro", 11220},
                                          {"show-tally", 11700}};

// The pixels of `picture` inside `box` for which `wanted` holds.
template <typename Wanted>
int CountIn(const host::video::Picture& picture, const int (&box)[4], Wanted wanted) {
    int found = 0;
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

// The load screen before each challenge (B05, shown from the module's
// switch to the challenge's set-up) gives the player sound while it is up:
// no stretch of digital silence of 1.5 s or more lies inside it.
void ExpectTheChallengesLoadScreensHeard(const fs::path& work) {
    const host_wav::Wav wav = host_wav::Read(work / "audio.wav");
    ASSERT_GT(wav.rate, 0u);
    const std::vector<gameflow_test::Milestone> milestones =
        gameflow_test::ReadMilestones(work / "milestones.txt", nullptr);
    int screens = 0;
    for (size_t i = 0; i + 2 < milestones.size(); ++i) {
        const std::string& setUp = milestones[i + 2].what;
        if (milestones[i].what != "module cGameLoadScreen" ||
            milestones[i + 1].what != "module cGame" ||
            (setUp != "event dance 1" && setUp != "event karaoke 1")) {
            continue;
        }
        ++screens;
        const size_t from = static_cast<size_t>(milestones[i].ms) * wav.rate / 1000;
        const size_t to = static_cast<size_t>(milestones[i + 2].ms) * wav.rate / 1000;
        for (const host_wav::Stretch& silence : host_wav::SilenceStretches(wav, wav.rate * 3 / 2)) {
            EXPECT_FALSE(silence.first < to && silence.first + silence.frames > from)
                << "silent for " << static_cast<double>(silence.frames) / wav.rate << " s from "
                << static_cast<double>(silence.first) / wav.rate << " s, the load screen before "
                << setUp;
        }
    }
    EXPECT_EQ(screens, 2) << "the load screens before the two challenges";
}

// The song of the n-th (from 1) "music start" of a milestone log and its
// time; -1 when there is none.
std::pair<int, int64_t> NthMusicStart(const fs::path& path, int n) {
    int seen = 0;
    for (const gameflow_test::Milestone& milestone : gameflow_test::ReadMilestones(path, nullptr)) {
        int song = -1;
        if (std::sscanf(milestone.what.c_str(), "music start %d", &song) == 1 && ++seen == n) {
            return {song, milestone.ms};
        }
    }
    return {-1, -1};
}

TEST(ShowRun, TheDancerAndTheSingerPlayTwoChallengesAndTheProfileKeepsTheShow) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-show-run");

    // The first pass: the session as it stands until the karaoke has started.
    ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                         .disc = disc.Path(),
                                         .folder = work / "first",
                                         .input = SHOW_SESSION,
                                         .frames = kFirstFrames,
                                         .milestones = true,
                                         .drawBeforeShots = kDrawnBeforeShots}),
              0);
    const fs::path firstMilestones = work / "first" / "milestones.txt";
    const auto [danceSong, danceStart] = NthMusicStart(firstMilestones, 1);
    const auto [karaokeSong, karaokeStart] = NthMusicStart(firstMilestones, 2);
    ASSERT_GE(danceSong, 0) << "the first pass never reached the dance";
    ASSERT_GE(karaokeSong, 0) << "the first pass never reached the karaoke";

    // The session's lines before the dance's music, the dancer, the lines
    // after; the singer on the microphone.
    std::ifstream session(SHOW_SESSION);
    std::ofstream menu(work / "menu.txt");
    std::vector<std::string> after;
    for (std::string line; std::getline(session, line);) {
        int64_t ticks = 0;
        if (gameflow_test::LineTicks(line, ticks) &&
            ticks * 1000 >= danceStart * gameflow_test::kTicksPerSecond) {
            after.push_back(line);
        } else {
            menu << line << "\n";
        }
    }
    menu.close();
    char choreography[16];
    std::snprintf(choreography, sizeof choreography, "%03d_2_1_00", danceSong);
    ASSERT_EQ(gameflow_test::RunUntil(
                  {ENCORE_TOOL_BINARY, "playergen", "--disc", disc.Path(), "--choreo", choreography,
                   "--remote", "0", "--dancer", "0", "--recipe", DANCE_RECIPE, "--session",
                   (work / "menu.txt").string(), "--milestones", firstMilestones.string(), "--out",
                   (work / "dancer.txt").string()},
                  work / "playergen.txt", [] { return false; })
                  .exitCode,
              0);
    char folder[8];
    std::snprintf(folder, sizeof folder, "%03d", karaokeSong);
    const fs::path songFolder = fs::path(disc.Path()) / "data/audio/Music" / folder;
    char start[32];
    std::snprintf(start, sizeof start, "%.3f", static_cast<double>(karaokeStart) / 1000.0);
    ASSERT_EQ(
        gameflow_test::RunUntil(
            {SINGERGEN_BINARY, (songFolder / "karaoke.bts").string(), (work / "mic.wav").string(),
             "--start", start, "--karaoke-offset", gameflow_test::KaraokeOffset(songFolder)},
            work / "singergen.txt", [] { return false; })
            .exitCode,
        0);
    {
        std::ofstream full(work / "session.txt");
        full << gameflow_test::MergeSession(gameflow_test::ReadText(work / "dancer.txt"), after);
    }

    std::vector<gameflow_test::Shot> shots(std::begin(kShots), std::end(kShots));
    shots.push_back(
        {"show-dancers", static_cast<int>((danceStart + kDanceShotAfterMusicMs) * 60 / 1000)});
    gameflow_test::EncoreRun second{.program = ENCORE_BINARY,
                                    .disc = disc.Path(),
                                    .folder = work,
                                    .input = (work / "session.txt").string(),
                                    .frames = kShowFrames,
                                    .milestones = true,
                                    .results = true,
                                    .shots = gameflow_test::ShotFrames(shots),
                                    .drawBeforeShots = kDrawnBeforeShots};
    second.more = {"--mic", (work / "mic.wav").string()};
    second.wav = true;
    ASSERT_EQ(gameflow_test::PlayEncore(second), 0);

    // The intro cut scene (game type 32), the load screen before the dance
    // together (type 5), its round, the load screen before the karaoke
    // (type 2), its round with the sabotage it draws, the outro cut scene,
    // then the front end.
    const std::vector<std::string> order = gameflow_test::MilestoneOrder(work / "milestones.txt");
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
                                               "music start " + std::to_string(danceSong),
                                               "music end " + std::to_string(danceSong),
                                               "event dance 4",
                                               "event dance 5",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event karaoke 1",
                                               "event karaoke 2",
                                               "event karaoke 3",
                                               "music start " + std::to_string(karaokeSong),
                                               kSabotageMilestone,
                                               "music end " + std::to_string(karaokeSong),
                                               "event karaoke 4",
                                               "event karaoke 5",
                                               "module cGameLoadScreen",
                                               "module cGame",
                                               "event event 2",
                                               "event event 3",
                                               "event event 4",
                                               "event event 5",
                                               "module cFELoadScreen",
                                               "module cFEModule"};
    EXPECT_EQ(order, expected);
    ExpectTheOutroSong(disc.Path(), work);

    // A clean mix where two dance (both dancers' cues at once) and at every
    // module switch; the load screens before the challenges heard.
    host_wav::ExpectACleanMix(host_wav::Read(work / "audio.wav"), "the show's mix");
    ExpectTheChallengesLoadScreensHeard(work);

    const std::string results = gameflow_test::ReadText(work / "results.txt");
    EXPECT_GT(gameflow_test::ResultPercent(results, "dance", 0), 0)
        << "the scripted dancer's part of the dance together";
    EXPECT_GT(gameflow_test::ResultPercent(results, "dance", 1), 0) << "the computer partner";
    EXPECT_GT(gameflow_test::ResultPercent(results, "karaoke", 0), 0) << "the scripted singer";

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
    EXPECT_EQ(spent, 0);
    const size_t rankings = dump.find("rankings: ", stats);
    ASSERT_NE(rankings, std::string::npos) << dump;
    int counts[4] = {-1, -1, -1, -1};
    ASSERT_EQ(std::sscanf(dump.c_str() + rankings, "rankings: %d %d %d %d", &counts[0], &counts[1],
                          &counts[2], &counts[3]),
              4);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 1) << "one rank counted";

    // The tokens are the show's figure: the level of the challenges'
    // choreographies averaged over the challenges (the two here are both of
    // level 1), times the player's average score over ten, times the rank's
    // factor (20, 15, 10 and 5 for the first to the fourth), times the
    // number of challenges over three, rounded. The profile had no score
    // before the show: its average is the show's.
    {
        const size_t score = dump.rfind("score: average ", stats);
        ASSERT_NE(score, std::string::npos) << dump;
        int average = -1;
        int points = -1;
        int scored = -1;
        ASSERT_EQ(std::sscanf(dump.c_str() + score, "score: average %d total points %d scores %d",
                              &average, &points, &scored),
                  3)
            << dump;
        EXPECT_EQ(scored, 2) << "a score for each challenge";
        int rank = 0;
        while (rank < 3 && counts[rank] != 1) {
            ++rank;
        }
        constexpr float kRankFactor[4] = {20.0f, 15.0f, 10.0f, 5.0f};
        constexpr int kLevel = 1;
        constexpr int kChallenges = 2;
        const float figure = static_cast<float>(kLevel) * (static_cast<float>(average) / 10.0f) *
                             kRankFactor[rank] * (static_cast<float>(kChallenges) / 3.0f);
        EXPECT_EQ(tokens, static_cast<int>(figure + 0.5f))
            << "average " << average << ", rank " << rank + 1 << "\n"
            << dump;
    }

    for (const gameflow_test::Shot& shot : kShots) {
        ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
            work, shot, {SHOTS_DIR, GOLDEN_DIR, "show-drawn"}));
    }
    host::video::Picture dancers;
    ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
        work, shots.back(), {SHOTS_DIR, GOLDEN_DIR, "show-drawn"}, &dancers));
    const auto blue = [](int r, int g, int b) { return b > 150 && b > r + 60 && b > g + 30; };
    const auto purple = [](int r, int g, int b) { return r > 150 && b > 150 && g + 60 < r; };
    EXPECT_GT(CountIn(dancers, kLeftParticlesBox, blue), 3000) << "the left emitter's blues";
    EXPECT_GT(CountIn(dancers, kRightParticlesBox, purple), 3000) << "the right emitter's purples";
    fs::remove_all(work);
}

// The pause menu in a show round: the session's lines until the load screen
// before the first challenge is left, then PLUS in the dance together. Its
// show entries quit the show for the main menu (asked once more: DOWN to
// "Yes", A) or restart it, which ends the game and opens the show's screen
// on the record with its player kept, which saves and opens the set-up.
// Each run stops once the front end is back and its last shot is taken.
TEST(ShowRun, ThePauseMenuQuitsOrRestartsTheShow) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    struct Case {
        const char* name;
        std::vector<std::pair<double, const char*>> keys;
        std::vector<gameflow_test::Shot> shots;
    };
    const Case cases[] = {
        {"quit",
         {{60.0, "PLUS"}, {60.5, "DOWN"}, {60.8, "DOWN"}, {61.2, "A"}, {61.8, "DOWN"}, {62.2, "A"}},
         {{"show-pause", 3625}, {"show-quit-menu", 4290}}},
        {"restart", {{60.0, "PLUS"}, {60.5, "DOWN"}, {61.0, "A"}}, {{"show-restart-setup", 4290}}},
    };
    for (const Case& run : cases) {
        SCOPED_TRACE(run.name);
        const fs::path work =
            gameflow_test::FreshWorkFolder(std::string("encore-show-") + run.name);
        {
            std::ifstream session(SHOW_SESSION);
            std::ofstream out(work / "session.txt");
            for (std::string line; std::getline(session, line);) {
                int64_t ticks = 0;
                if (!gameflow_test::LineTicks(line, ticks) ||
                    ticks < 40 * gameflow_test::kTicksPerSecond) {
                    out << line << "\n";
                }
            }
            for (const auto& [seconds, buttons] : run.keys) {
                out << seconds << " 0 state buttons=" << buttons << "\n"
                    << seconds + 0.1 << " 0 state buttons=none\n";
            }
        }
        ASSERT_EQ(gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                             .disc = disc.Path(),
                                             .folder = work,
                                             .input = (work / "session.txt").string(),
                                             .frames = run.shots.back().frame + 1,
                                             .milestones = true,
                                             .shots = gameflow_test::ShotFrames(run.shots),
                                             .drawBeforeShots = 30}),
                  0);
        const std::vector<std::string> order =
            gameflow_test::MilestoneOrder(work / "milestones.txt");
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(order[order.size() - 3].rfind("music start ", 0), 0u)
            << "paused in the round: " << order[order.size() - 3];
        EXPECT_EQ(order[order.size() - 2], "module cFELoadScreen") << "the game ended in the round";
        EXPECT_EQ(order.back(), "module cFEModule");
        for (const gameflow_test::Shot& shot : run.shots) {
            ASSERT_NO_FATAL_FAILURE(gameflow_test::ExpectShotMatchesGolden(
                work, shot, {SHOTS_DIR, GOLDEN_DIR, "show-drawn"}));
        }
        fs::remove_all(work);
    }
}

}  // namespace
