// The node walk: branches and the closest branch, random nodes, loop
// counters, routes, the end of the walk, previews without side effects,
// stepping by lead time, refused requests, and the start of a bank track
// against the master.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "audio/music/MndrCore.h"
#include "music_fakes.h"
#include "support/machine.h"

namespace {

using namespace musictest;
using support::RunOnMachine;

// Collects what the progress callback reports. The callback is a plain function without a context
// argument, so the list is global, and tests that read it clear it first.
std::vector<std::pair<int, int>> gProgress;
void RecordProgress(int project, int node) {
    gProgress.emplace_back(project, node);
}

// Nodes n0..n11 of track 0; node names are their indexes.
const char* kBranchMap = R"(
project 0
build 1
track 0 file "a.mus" lead 200 head 0
region 0 1000
region 100 1000
node n0 region 1 track 0
branch 0 63 n5
branch 64 127 n6
node n1 region 1 track 0
branch 10 20 n5
branch 30 40 n6
node n2 region 1 track 0
node n3 region 1 track 0 routes 1
branch 0 127 n7
node n4 region 1 track 0 routes 2
node n5 region 1 track 0
node n6 region 2 track 0
node n7 region 1 track 0
node n8 region 1 track 0
node n9 region 1 track 0
node n10 region 1 track 0
node n11 region 1 track 0
route 1 n7 n9
route 1 n9 n11
route 2 n9 n11
route 2 n7 n9
)";

// A value inside a range takes that branch, and one outside takes the range with the nearest edge.
// At node 1, with ranges 10-20 and 30-40, the value 29 is 9 from the first and 1 from the second,
// so it goes to node 6. The value 25 is 5 from both, and the earlier branch wins.
TEST(MusicEngineNodes, BranchesByValueAndTheClosestOne) {
    struct Case {
        int node;
        int value;
        int next;
    };
    const Case cases[] = {
        {0, 70, 6},  {0, 200, 6}, {0, 10, 5},              // 200 is 73 from the second range
        {1, 25, 5},                                        // equal distances: the first branch
        {1, 36, 6},  {1, 0, 5},   {1, 29, 6}, {2, 5, -1},  // no branches
        {99, 5, -1}, {-1, 5, -1},
    };
    EXPECT_EQ(0, RunOnMachine([&] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kBranchMap), 0);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                  WithProject(0xFFFFFFFFu, [&] {
                      for (const Case& c : cases) {
                          EXPECT_EQ(MNDRI_nextnode(c.node, c.value, 1), c.next)
                              << "node " << c.node << " value " << c.value;
                      }
                  });
              }));
}

TEST(MusicEngineNodes, RouteWordsApplyInOrder) {
    struct Case {
        int from;
        int to;
        int routed;
    };
    // The list is passed through once, and each route that matches replaces the node the next one
    // sees. Route sets 1 and 2 hold the same two routes, so the different results for nodes 3 and
    // 4 come from their order alone.
    const Case cases[] = {
        {3, 7, 11},  // 7 -> 9, then 9 -> 11
        {4, 7, 9},   // 9 -> 11 comes before 7 -> 9
        {3, 5, 5},   // not routed
        {-1, 7, 7},  // no from node
        {0, 7, 7},   // no route set
    };
    EXPECT_EQ(0, RunOnMachine([&] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kBranchMap), 0);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                  WithProject(0xFFFFFFFFu, [&] {
                      for (const Case& c : cases) {
                          EXPECT_EQ(MNDRI_routenode(c.from, c.to), c.routed)
                              << c.from << " " << c.to;
                      }
                      // Entering follows the routes: 3's successor 7 becomes 11.
                      EXPECT_EQ(MNDRI_enternode(3, MNDRI_nextnode(3, 0, 1), 0, 1), 11);
                  });
              }));
}

// A random node between two halves of the branch values, as the menu
// songs choose between their two intros.
const char* kRandomMap = R"(
project 0
build 1
track 0 file "a.mus" lead 200 head 0
region 0 1000
region 100 1000
node low region 1 track 0
node high region 2 track 0
node rnd random track 0 timing low
branch 0 63 low
branch 64 127 high
)";

TEST(MusicEngineNodes, ARandomNodeDrawsOverTheWholeBranchRange) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kRandomMap), 0);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                  // The reference has to start from the same state as the engine's generator. Any
                  // draw between setup and the loop would put the two out of step from the first
                  // entry on.
                  ReferenceRandom reference;
                  int taken[2] = {};
                  WithProject(0xFFFFFFFFu, [&] {
                      for (int entry = 0; entry < 40; ++entry) {
                          // The value the walk comes with plays no part.
                          const int draw = static_cast<int>(reference.Next() & 127);
                          const int expected = draw < 64 ? 0 : 1;
                          // The 5 passed in lies in the lower range. If the engine used it instead
                          // of its own draw, each entry would lead to node 0 and the upper node
                          // would not be reached.
                          EXPECT_EQ(MNDRI_enternode(0, 2, 5, 1), expected)
                              << "entry " << entry << ", draw " << draw;
                          ++taken[expected];
                      }
                  });
                  // Equal state after 40 entries proves exactly one draw for each. An extra or
                  // missing draw could still land in the expected half by chance, but it would
                  // show here.
                  EXPECT_TRUE(std::equal(reference.s, reference.s + 6, seedMNDR.mState))
                      << "one draw per entry";
                  EXPECT_GT(taken[0], 0);
                  EXPECT_GT(taken[1], 0) << "the upper branch is never drawn";
              }));
}

// Indexes follow the order of the nodes: 0 body, 1 lp, 2 out, 3 sec, 4 rnd. The loop's counter
// serves as its branch value, so 2 and 1 lead back to the body and 0 leads out.
const char* kLoopMap = R"(
project 0
build 1
track 0 file "a.mus" lead 200 head 0
region 0 1000
region 100 1000
node body region 1 track 0
branch 0 127 lp
node lp loop 2 track 0 timing body
branch 1 2 body
branch 0 0 out
node out region 2 track 0 timing body
node sec section track 0 option 1
branch 0 127 rnd
node rnd random track 0 timing sec
branch 0 127 lp
)";

// The first step starts the loop at 2, takes the body and leaves 1. The second finds 1, takes the
// body again and leaves 0. The third finds 0, goes to node 2 and clears the loop node.
TEST(MusicEngineNodes, LoopCounterTakesTheLoopTwiceThenLeaves) {
    EXPECT_EQ(
        0, RunOnMachine([] {
            MusicEngine engine;
            ASSERT_EQ(engine.AddMap(kLoopMap), 0);
            FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0));
            ASSERT_NE(fake, nullptr);
            Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
            fake->TakeCalls();
            WithProject(0xFFFFFFFFu, [&] {
                track->currentNode = 0;
                std::vector<int> walk;
                std::vector<int> counters;
                for (int step = 0; step < 3; ++step) {
                    MNDRI_seeknextnode(0);
                    walk.push_back(track->currentNode);
                    // -99 marks a step after which the loop is no longer running, a value the
                    // counter does not reach in this walk.
                    counters.push_back(track->loopNode == 1 ? track->loopCounter : -99);
                }
                EXPECT_EQ(walk, (std::vector<int>{0, 0, 2}));
                EXPECT_EQ(counters, (std::vector<int>{1, 0, -99})) << "the loop node is cleared";
                EXPECT_EQ(track->loopNode, -1);
            });
            // A request names the node first, then its region's position, and ends with the
            // length. The last one therefore reads node 2, position 100 and 1000 ms.
            EXPECT_EQ(fake->TakeCalls(),
                      (std::vector<std::string>{"Play 0 0 0 0 1000", "Play 0 0 0 0 1000",
                                                "Play 2 100 0 0 1000"}));
        }));
}

TEST(MusicEngineNodes, PreviewChangesNothing) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kLoopMap), 0);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                  gProgress.clear();
                  MNDR_callbacks(&RecordProgress, nullptr, nullptr);
                  Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                  WithProject(0xFFFFFFFFu, [&] {
                      // From the section (random branch value), through the random node
                      // into the loop: without commitment the loop is not started.
                      track->currentNode = 3;
                      track->sectionNode = 0;
                      track->branchValue = 1;
                      uint32_t seed[6];
                      // The generator's six state words are copied as well as the track, because a
                      // preview passing through the random node could otherwise use up a draw
                      // without the track showing it.
                      std::copy(seedMNDR.mState, seedMNDR.mState + 6, seed);
                      const Mndr::MNDRTRACK before = *track;
                      // The walk runs from the section to the random node, on to the loop and back
                      // to the body, so the answer is node 0. The loop is looked through without
                      // being started.
                      EXPECT_EQ(MNDRI_getvalue(11, 1, track, nullptr), 0);
                      // Comparing the whole record catches a change to any field, including ones
                      // this test does not name.
                      EXPECT_EQ(std::memcmp(&before, track, sizeof(before)), 0);
                      EXPECT_TRUE(std::equal(seed, seed + 6, seedMNDR.mState));
                      EXPECT_TRUE(gProgress.empty());

                      // With commitment the same walk starts the loop and reports the section.
                      track->currentNode = 2;
                      EXPECT_GE(MNDRI_enternode(2, 3, 1, 1), 0);
                      EXPECT_EQ(track->loopNode, 1);
                      EXPECT_EQ(track->sectionNode, 3);
                      EXPECT_FALSE(std::equal(seed, seed + 6, seedMNDR.mState));
                      ASSERT_EQ(gProgress.size(), 1u);
                      EXPECT_EQ(gProgress[0], std::make_pair(0x11000000, 3));
                  });
              }));
}

TEST(MusicEngineNodes, NoSuccessorEndsTheWalk) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kLoopMap), 0);
                  FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0));
                  ASSERT_NE(fake, nullptr);
                  gProgress.clear();
                  MNDR_callbacks(&RecordProgress, nullptr, nullptr);
                  Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                  WithProject(0xFFFFFFFFu, [&] {
                      // Node 2 has no branches, so the search for a successor yields -1. The track
                      // then drops both its node and its section, sends no request, and reports -1
                      // as its last progress.
                      track->currentNode = 2;
                      MNDRI_seeknextnode(0);
                  });
                  EXPECT_EQ(track->currentNode, -1);
                  EXPECT_EQ(track->sectionNode, -1);
                  EXPECT_FALSE(fake->Called("Play"));
                  ASSERT_FALSE(gProgress.empty());
                  EXPECT_EQ(gProgress.back(), std::make_pair(0x11000000, -1));
              }));
}

TEST(MusicEngineNodes, StreamTracksStepOnTaskPassesWithinTheLeadTime) {
    struct Case {
        std::vector<int> remaining;
        int ready;
        bool timerPass;
        bool steps;
    };
    // The second case needs its own lead. Either request alone, 100 or 80 ms, would be within 150,
    // so holding back proves that their sum of 180 is what counts. With the usual lead of 200 the
    // track would step.
    const Case cases[] = {
        {{150}, 1, false, true},       // 150 ms left, lead 200
        {{100, 80}, 1, false, false},  // the requests add up: 180 left, lead 150
        {{300}, 1, false, false},     {{150}, 0, false, false},  // the track takes no request
        {{150}, 1, true, false},  // stream tracks step on task passes
    };
    // The loop runs by index because the shorter lead is tied to the case at position 1. Moving
    // the cases around would give that lead to the wrong one.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(0, RunOnMachine([&] {
                      MusicEngine engine;
                      ASSERT_EQ(engine.AddMap(kLoopMap), 0);
                      FakeTrack* fake =
                          engine.CreateTrack(Handle(0, 0, 0), "a.mus", i == 1 ? 150 : 200);
                      ASSERT_NE(fake, nullptr);
                      Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                      track->currentNode = 0;
                      track->sectionNode = 0;
                      fake->remaining = c.remaining;
                      fake->ready = c.ready;
                      // Drops the calls made while the track was created, so that a Play found
                      // afterwards comes from this one pass.
                      fake->TakeCalls();
                      if (c.timerPass) {
                          engine.TimerPass();
                      } else {
                          engine.TaskPass();
                      }
                      EXPECT_EQ(fake->Called("Play"), c.steps) << "case " << i;
                  }));
    }
}

TEST(MusicEngineNodes, RefusedRequestKeepsThePreviousNode) {
    for (int refusal : {-5, -9999}) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      MusicEngine engine;
                      ASSERT_EQ(engine.AddMap(kLoopMap), 0);
                      FakeTrack* fake = engine.CreateTrack(Handle(0, 0, 0));
                      ASSERT_NE(fake, nullptr);
                      Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[0];
                      track->currentNode = 0;
                      track->sectionNode = 0;
                      fake->remaining = {100};
                      // The pass finds 100 ms left, inside the lead of 200, and walks through the
                      // loop to the body before it makes the request. A refusal must therefore
                      // undo what the walk has already changed.
                      fake->playResult = refusal;
                      engine.TaskPass();
                      EXPECT_TRUE(fake->Called("Play 0 0 0 0 1000")) << refusal;
                      EXPECT_EQ(track->currentNode, 0) << refusal;
                      // Had the loop stayed started, the refused attempt would have used up one of
                      // its two turns, and the body would play once less than the map says.
                      EXPECT_EQ(track->loopNode, -1) << "the loop entered on the way is undone";
                      fake->playResult = 0;
                      fake->TakeCalls();
                      engine.kiln->now += 50;
                      engine.TaskPass();
                      EXPECT_TRUE(fake->Called("Play 0 0 0 0 1000")) << "the same step again";
                      EXPECT_EQ(track->loopNode, 1);
                  }));
    }
}

// Both tracks come to beats of 500 ms: 4000 ms over two bars of four, and 2000 ms over one. The
// indexes are 0 for m, 1 for the section sec and 2 for b, and the section is what ties track 1 to
// the master.
const char* kSyncMap = R"(
project 0
build 1
track 0 file "m.mus" lead 500 head 0
region 0 4000
track 1 file "b.mus" lead 100 head 0
region 0 2000
node m region 1 track 0 bars 2 beats 4
node sec section track 1 sync 1 master
node b region 2 track 1 timing sec bars 1 beats 4 master
)";

// The master's position is 2000 - 800 = 1200 ms. Its beats fall at 0, 500, 1000 and 1500, so the
// next one is the fourth and lies 300 ms ahead. That gives both the beat number 4 and the start
// time checked here.
TEST(MusicEngineNodes, BankTrackStartsOnTheMastersNextBeat) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kSyncMap), 0);
                  FakeTrack* master = engine.CreateTrack(Handle(0, 0, 0));
                  FakeTrack* follower = engine.CreateTrack(Handle(0, 0, 1));
                  ASSERT_NE(master, nullptr);
                  ASSERT_NE(follower, nullptr);
                  Mndr::MNDRTRACK* masterTrack = Mndr::mdstates[0]->tracks[0];
                  Mndr::MNDRTRACK* track = Mndr::mdstates[0]->tracks[1];
                  masterTrack->currentNode = 0;
                  masterTrack->sectionNode = 0;
                  // The master is 1,200 ms into a 2,000 ms request of 500 ms beats.
                  master->status.word[Mndr::kStatusBeatLength] = 500;
                  master->status.word[Mndr::kStatusNewestLength] = 2000;
                  master->status.word[Mndr::kStatusTimeLeft] = 800;
                  track->bank = 1;
                  track->currentNode = 2;
                  track->beat = -1;
                  follower->TakeCalls();
                  // The start time is given on the engine's clock. No pass has set that clock yet,
                  // so it is brought level with the platform's before anything is worked out.
                  Mndr::milliseconds = engine.kiln->now;
                  WithProject(0xFFFFFFFFu, [&] {
                      // The master is looked up first, and its index is stored in the project.
                      // Queuing the follower's node depends on a master whose beats can be read.
                      MNDRI_getmastertrack();
                      EXPECT_EQ(Mndr::mdstates[0]->masterTrack, 0);
                      Mndr::MNDRBEATINFO info;
                      MNDRI_beatinfo(masterTrack, &info);
                      uint32_t time = 0;
                      EXPECT_EQ(MNDRI_choosesynchtime(2, MNDRI_getnode(1), info, time), 4);
                      EXPECT_EQ(time, engine.kiln->now + 300);
                      // 0 means accepted, not played. For now the call records the time to act and
                      // the chosen beat, and the request itself is left for later.
                      EXPECT_EQ(MNDRI_queuenode(track), 0);
                  });
                  // The step is set 50 ms before the beat, five periods of 10 ms, so the request
                  // is made ahead of the moment it should sound.
                  EXPECT_EQ(track->stepTime, engine.kiln->now + 300 - 50)
                      << "five timer periods early";
                  EXPECT_EQ(track->beat, 4);
                  EXPECT_FALSE(follower->Called("Play")) << "nothing is queued yet";
              }));
}

TEST(MusicEngineNodes, StartWithoutBeatsBeginsAtOnce) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kSyncMap), 0);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
                  ASSERT_NE(engine.CreateTrack(Handle(0, 0, 1)), nullptr);
                  Mndr::milliseconds = engine.kiln->now;
                  WithProject(0xFFFFFFFFu, [&] {
                      Mndr::MNDRBEATINFO info;  // no beat length, nothing left
                      // 99 is neither a plausible start nor the expected one, so finding 0
                      // afterwards proves that the function wrote the time even without beats to
                      // align to.
                      uint32_t time = 99;
                      EXPECT_EQ(MNDRI_choosesynchtime(2, MNDRI_getnode(1), info, time), 1);
                      EXPECT_EQ(time, 0u);
                      // A beat of no length: the next bar.
                      info.word[Mndr::kBeatInfoPacked] = 4u << 24;
                      info.word[Mndr::kBeatInfoBeatLength] = 500;
                      info.word[Mndr::kBeatInfoBarLength] = 2000;
                      info.word[Mndr::kBeatInfoToNextBar] = 1000;
                      EXPECT_EQ(MNDRI_calcwaitbeat(0, 4, 1, &info), 1500)
                          << "1,000 into the bar, first point at 500: the next bar's at 2,500";
                  });
              }));
}

// The position in the bar is 2000 minus the time to the next bar. Points start at the first one
// and repeat every step, spaced by beat length x 4 / division: 500 ms for quarters, 250 ms for
// eighths. The result is the wait until the next point.
TEST(MusicEngineNodes, WaitForBeatPoints) {
    struct Case {
        // How many points to advance from one allowed start to the next. 0 allows just the first
        // point in each bar.
        int step;
        int division;
        int first;
        int toNextBar;
        int wait;
    };
    // Bars of 2,000 ms and beats of 500 ms (unit 4); quarter notes.
    const Case cases[] = {
        {1, 4, 0, 1700, 200},   // 300 ms into the bar: the next beat at 500
        {2, 4, 0, 1700, 700},   // every other beat: 1,000
        {1, 4, 0, 200, 200},    // past the last beat: the next bar's first
        {1, 8, 1, 1900, 150},   // eighths from the second: 250
        {0, 4, 1, 1000, 1500},  // no step, first point passed: next bar + 500
        {0, 4, 3, 1000, 500},   // no step, first point ahead
    };
    EXPECT_EQ(0, RunOnMachine([&] {
                  MusicEngine engine;
                  ASSERT_EQ(engine.AddMap(kSyncMap), 0);
                  for (const Case& c : cases) {
                      Mndr::MNDRBEATINFO info;
                      // The beat unit sits in the top byte of the packed word. It has to be set
                      // for each record, since the spacing of the points is scaled by it.
                      info.word[Mndr::kBeatInfoPacked] = 4u << 24;
                      info.word[Mndr::kBeatInfoBeatLength] = 500;
                      info.word[Mndr::kBeatInfoBarLength] = 2000;
                      info.word[Mndr::kBeatInfoToNextBar] = static_cast<uint32_t>(c.toNextBar);
                      EXPECT_EQ(MNDRI_calcwaitbeat(c.step, c.division, c.first, &info), c.wait)
                          << c.step << "/" << c.division << " from " << c.first << ", "
                          << c.toNextBar << " to the bar";
                  }
              }));
}

}  // namespace
