// A short soak of the joined game: two minutes of virtual play from
// power-on on the demo disc with random but well-formed remote input from
// `encore-tool soakgen` (presses, holds, shakes, pointing, the Home button,
// remotes lost and found again, and the way out of a round through the
// pause menu). The run must end by itself: no crash, no host error, no hang
// (the host's watchdog speaks up on stderr). Seed 1's walk plays two rounds
// and leaves each through the pause menu before its song ends; at every
// front-end visit after a round no general heap may hold more blocks than at
// the first visit after a round that opened the same screen, nor more bytes
// than the chunks' placement explains (see kChunkSlack). Nothing is drawn. The hour under the
// sanitizer build is scripts/soak.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "demo_disc.h"
#include "encore_command.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSeconds = 120;
constexpr int kSeed = 1;

// The rounds the milestones show left before their song ended: the game
// module gave way to the front end's load screen with no "music end" since
// the game began (a song that is played out ends its round by itself).
int RoundsLeftEarly(const std::vector<gameflow_test::Milestone>& milestones) {
    int left = 0;
    bool inRound = false;
    bool songEnded = false;
    for (const gameflow_test::Milestone& milestone : milestones) {
        if (milestone.what == "module cGame") {
            inRound = true;
            songEnded = false;
        } else if (milestone.what.rfind("music end", 0) == 0) {
            songEnded = true;
        } else if (milestone.what == "module cFELoadScreen" && inRound) {
            left += songEnded ? 0 : 1;
            inRound = false;
        }
    }
    return left;
}

// A chunk keeps up to 16 bytes beyond its request when what is left of the
// free chunk it was cut from is too small to stand alone; where a block
// lands decides it, so the same blocks can hold a few bytes more or less
// from one visit to the next (src/gameflow/game/README.md).
constexpr unsigned kChunkSlack = 16;

struct tHeapUse {
    unsigned used = 0;    // bytes of the chunks handed out
    unsigned chunks = 0;  // how many
};

// What each general heap hands out at each front-end visit, and the screen
// the visit opened with, from the heap marks ("<ms> front-end <visit>: <heap>
// size S used U high H chunks C screen NAME").
struct tVisit {
    std::string screen;
    std::map<std::string, tHeapUse> heaps;
};
using tVisitHeaps = std::map<int, tVisit>;

tVisitHeaps ReadFrontEndHeaps(const fs::path& path) {
    tVisitHeaps visits;
    std::ifstream stream(path);
    for (std::string line; std::getline(stream, line);) {
        long long ms = 0;
        int visit = 0;
        char heap[32] = {};
        unsigned size = 0;
        unsigned used = 0;
        unsigned high = 0;
        unsigned chunks = 0;
        char screen[128] = {};
        if (std::sscanf(line.c_str(),
                        "%lld front-end %d: %31s size %u used %u high %u chunks %u screen %127s",
                        &ms, &visit, heap, &size, &used, &high, &chunks, screen) == 8 &&
            std::string(heap).rfind("Gen_", 0) == 0) {
            visits[visit].screen = screen;
            visits[visit].heaps[heap] = {used, chunks};
        }
    }
    return visits;
}

TEST(SoakRun, TwoMinutesOfRandomRemoteInputLeaveTwoRoundsWithTheHeapsUnchanged) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    const fs::path work = gameflow_test::FreshWorkFolder("encore-soak");
    const fs::path script = work / "soak.txt";
    ASSERT_EQ(gameflow_test::RunUntil(
                  {ENCORE_TOOL_BINARY, "soakgen", "--seconds", std::to_string(kSeconds), "--seed",
                   std::to_string(kSeed), "--remotes", "2", "--out", script.string()},
                  work / "soakgen.txt", [] { return false; })
                  .exitCode,
              0)
        << gameflow_test::ReadText(work / "soakgen.txt");

    const fs::path marks = work / "heap-marks.txt";
    const int exitCode = gameflow_test::PlayEncore({.program = ENCORE_BINARY,
                                                    .disc = disc.Path(),
                                                    .folder = work,
                                                    .input = script.string(),
                                                    .frames = kSeconds * 60,
                                                    .milestones = true,
                                                    .drawBeforeShots = 0,
                                                    .more = {"--heap-marks", marks.string()}});
    const std::string errors = gameflow_test::RunErrors(work);
    // The whole length played: soakgen closes every Home menu it opens, so
    // nothing may leave the game early.
    EXPECT_EQ(exitCode, 0) << errors;
    EXPECT_EQ(errors.find("watchdog"), std::string::npos) << errors;

    std::vector<std::string> malformed;
    const auto milestones = gameflow_test::ReadMilestones(work / "milestones.txt", &malformed);
    EXPECT_TRUE(malformed.empty()) << malformed.front();
    EXPECT_GE(RoundsLeftEarly(milestones), 2) << gameflow_test::ReadText(work / "milestones.txt");

    // Visit 1 is the front end at power-on. Every later visit opens with the
    // screen the round left leads to, whose movie is loaded by then, so it is
    // compared with the first visit after a round that opened the same one.
    const tVisitHeaps visits = ReadFrontEndHeaps(marks);
    ASSERT_GE(visits.size(), 3u) << gameflow_test::ReadText(marks);
    std::map<std::string, int> firstOfScreen;
    int compared = 0;
    for (const auto& [visit, now] : visits) {
        if (visit < 2) {
            continue;
        }
        EXPECT_GE(now.heaps.size(), 2u) << "both general heaps at visit " << visit;
        const auto [first, isFirst] = firstOfScreen.emplace(now.screen, visit);
        if (isFirst) {
            continue;
        }
        const tVisit& base = visits.at(first->second);
        for (const auto& [heap, then] : base.heaps) {
            ASSERT_TRUE(now.heaps.count(heap)) << heap << " at visit " << visit;
            const tHeapUse& use = now.heaps.at(heap);
            EXPECT_LE(use.chunks, then.chunks)
                << heap << " at front-end visit " << visit << ", " << now.screen;
            EXPECT_LE(use.used, then.used + kChunkSlack * use.chunks)
                << heap << " at front-end visit " << visit << ", " << now.screen;
        }
        ++compared;
    }
    EXPECT_GE(compared, 1) << "no visit after a round came back to a screen seen after one before";
    fs::remove_all(work);
}

}  // namespace
