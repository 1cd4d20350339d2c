// Events: the queue and its pool, time-outs, the priority rule, flow
// actions, waits, going to nodes, arithmetic and the values actions write.

#include <gtest/gtest.h>

#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"
#include "music_fakes.h"
#include "support/machine.h"

namespace {

using namespace musictest;
using support::RunOnMachine;

// The tests refer to this map by number: nodes a, b and g1 are 0, 1 and 2, and variables x and y
// are 0 and 1. Group 2 has one section, g1, whose branch leads to b. The waits of 5000 keep events
// in the queue through the passes of a test, so one that is missing afterwards was removed by
// something other than its own end.
const char* kEventMap = R"(
project 0
build 1
track 0 file "a.mus" lead 200 head 0
region 0 1000
region 100 1000
node a region 1 track 0
branch 0 127 b
node b region 2 track 0 timing a
node g1 section track 0 group 2
branch 0 127 b
variable x -15
variable y 9
event 1 Wait timeout 100
  wait 1000
event 3 P3a priority 3
  wait 5000
event 4 P3b priority 3
  wait 5000
event 5 P2a priority 2
  wait 5000
event 6 P2b priority 2
  wait 5000
event 7 Loop
  while always
  wait 0
  callback 1 0
  end
event 8 IfStatus
  if status == 2
  callback 2 0
  else
  callback 3 0
  end
event 9 GoNone
  goto none
event 10 Divide
  calc var 0 / 7
  calc var 1 / 0
event 13 GoGroup
  goto group 2
event 15 SetVar
  set var 1 5
event 16 Hidden internal
  nop
)";

// A global, because MNDR_callbacks is given a plain function, which cannot carry a captured
// object. The EventEngine constructor empties it for each test. Only the middle argument is kept,
// which is the first number of a callback line in the map.
std::vector<int> gCallbacks;
void RecordCallback(int, int b, int) {
    gCallbacks.push_back(b);
}

std::vector<uint32_t> QueuedIds(int project = 0) {
    std::vector<uint32_t> ids;
    const Mndr::MNDRFINDERSTATE* state = Mndr::mdstates[project];
    for (int i = 0; i < state->queuedEvents; ++i) {
        ids.push_back(Mndr::Map::EventId(state->eventQueue[i]));
    }
    return ids;
}

// The -1 reaches every instance, and 0x01000000 is the bit of project 0, the number the event map
// uses.
int Event(uint32_t id) {
    return MNDR_event(-1, 0x01000000u | id);
}

// The engine with the event map and track 0 playing node a.
struct EventEngine {
    MusicEngine engine;
    FakeTrack* fake = nullptr;
    Mndr::MNDRTRACK* track = nullptr;
    // Places the track on node a by writing its fields, without a play request, so each test
    // starts from a known position. The track must be created first, since that fills slot 0.
    EventEngine() {
        EXPECT_EQ(engine.AddMap(kEventMap), 0);
        fake = engine.CreateTrack(Handle(0, 0, 0), "a.mus", 200);
        track = Mndr::mdstates[0]->tracks[0];
        track->currentNode = 0;
        track->sectionNode = 0;
        fake->remaining = {900};
        fake->total = 900;
        gCallbacks.clear();
        MNDR_callbacks(nullptr, nullptr, &RecordCallback);
    }
    // The clock is set by hand before the pass, so time-outs and waits depend only on the numbers
    // in the test.
    void PassAt(uint32_t now) {
        engine.kiln->now = now;
        engine.TaskPass();
    }
};

TEST(MusicEngineEvents, QueueRefusals) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EventEngine e;
                  for (int i = 0; i < 16; ++i) {
                      EXPECT_EQ(Event(3), 0) << i;
                  }
                  EXPECT_EQ(Event(3), -13) << "the seventeenth";
                  EXPECT_EQ(MNDR_clearallevents(-1), 0);
                  EXPECT_TRUE(QueuedIds().empty());
                  EXPECT_EQ(Event(16), -8) << "internal";
                  EXPECT_EQ(Event(99), -8) << "unknown";
                  EXPECT_EQ(MNDR_event(-1, 0x02000003), -8) << "another project's event";
                  EXPECT_EQ(MNDR_clearallevents(0x02000000), -8);
              }));
}

TEST(MusicEngineEvents, FullPoolQueuesNothing) {
    EXPECT_EQ(0, RunOnMachine([] {
                  MusicEngine engine;
                  std::string source =
                      "project 0\nbuild 1\ntrack 0 file \"a.mus\" lead 1 head 0\n"
                      "event 20 Big\n";
                  // A queued copy takes 20 bytes plus 12 for each action, so this event needs 20 +
                  // 200 * 12 = 2,420.
                  for (int i = 0; i < 200; ++i) {
                      source += "  nop\n";  // 2,420 bytes: two do not fit the pool
                  }
                  ASSERT_EQ(engine.AddMap(source), 0);
                  EXPECT_EQ(Event(20), 0);
                  // The queue still has free entries here, so this refusal has another code than
                  // the -13 of a full queue, and no half-made entry is left behind.
                  EXPECT_EQ(Event(20), -8);
                  EXPECT_EQ(Mndr::mdstates[0]->queuedEvents, 1);
              }));
}

TEST(MusicEngineEvents, TimeOutReleasesAWait) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EventEngine e;
                  EXPECT_EQ(Event(1), 0);
                  // The event's own wait of 1000 would hold it far longer than this test runs, so
                  // its leaving by 1110 is due to the timeout of 100.
                  e.PassAt(1050);
                  EXPECT_EQ(QueuedIds(), std::vector<uint32_t>{1});
                  e.PassAt(1110);
                  EXPECT_TRUE(QueuedIds().empty()) << "released after about 100 ms";
              }));
}

TEST(MusicEngineEvents, PriorityRule) {
    struct Case {
        uint32_t first;
        uint32_t second;
        std::vector<uint32_t> left;
    };
    const Case cases[] = {
        {3, 4, {3}},     // 3 and 3: the odd level removes the later one
        {5, 6, {5, 6}},  // 2 and 2: both stay
        {5, 4, {4}},     // 2 then 3: the earlier gives way
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      EventEngine e;
                      EXPECT_EQ(Event(c.first), 0);
                      EXPECT_EQ(Event(c.second), 0);
                      e.PassAt(1000);
                      EXPECT_EQ(QueuedIds(), c.left) << c.first << " then " << c.second;
                  }));
    }
}

TEST(MusicEngineEvents, WhileLoopRunsOneIterationPerPass) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EventEngine e;
                  EXPECT_EQ(Event(7), 0);
                  // The while always loop has no way out, so a pass must stop after one round or
                  // it would never return. The callback count is therefore one higher after each
                  // pass, from 1 to 4.
                  for (uint32_t pass = 0; pass < 4; ++pass) {
                      e.PassAt(1000 + 50 * pass);
                      EXPECT_EQ(gCallbacks.size(), pass + 1) << "pass " << pass;
                  }
                  EXPECT_EQ(QueuedIds(), std::vector<uint32_t>{7}) << "the loop never ends";
              }));
}

TEST(MusicEngineEvents, IfOnTheTrackStatus) {
    struct Case {
        bool playing;
        int callback;
    };
    const Case cases[] = {{true, 2}, {false, 3}};
    for (const Case& c : cases) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      EventEngine e;
                      // Status 2: playing, not near the end, less buffered than queued.
                      e.fake->ready = 0;
                      e.fake->buffered = 100;
                      if (!c.playing) {
                          // Without a current node the track does not count as playing, so its
                          // status is not 2 and the else part runs.
                          e.track->currentNode = -1;
                      }
                      EXPECT_EQ(Event(8), 0);
                      e.PassAt(1000);
                      EXPECT_EQ(gCallbacks, std::vector<int>{c.callback});
                      EXPECT_TRUE(QueuedIds().empty());
                  }));
    }
}

TEST(MusicEngineEvents, GoingToNodes) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EventEngine e;
                  e.fake->TakeCalls();
                  EXPECT_EQ(Event(13), 0);
                  e.PassAt(1000);
                  // The section itself is not played: its branch leads on to node b, and 100 and
                  // 1000 are the numbers of b's region line.
                  EXPECT_TRUE(e.fake->Called("Play 1 100 0 0 1000"))
                      << "group 2's section leads to b";
                  EXPECT_EQ(e.track->currentNode, 1);
                  EXPECT_EQ(e.track->sectionNode, 0) << "b is timed by a";

                  // A track that takes no request keeps the action pending.
                  e.fake->ready = 0;
                  EXPECT_EQ(Event(9), 0);
                  e.PassAt(1050);
                  EXPECT_EQ(e.track->currentNode, 1);
                  EXPECT_EQ(QueuedIds(), std::vector<uint32_t>{9});
                  e.fake->ready = 1;
                  // Clears the Play that went to b, which would otherwise make the check for no
                  // Play below fail.
                  e.fake->TakeCalls();
                  e.PassAt(1100);
                  EXPECT_EQ(e.track->currentNode, -1) << "going to node -1";
                  EXPECT_FALSE(e.fake->Called("Play"));
                  EXPECT_TRUE(QueuedIds().empty());
              }));
}

TEST(MusicEngineEvents, ArithmeticAndVariablesOfEveryInstance) {
    EXPECT_EQ(
        0, RunOnMachine([] {
            MusicEngine engine;
            ASSERT_EQ(engine.AddMap(kEventMap), 0);
            ASSERT_EQ(engine.AddMap(kEventMap), 0);
            ASSERT_NE(engine.CreateTrack(Handle(0, 0, 0)), nullptr);
            EXPECT_EQ(MNDR_event(0x11000000, 0x01000000 | 10), 0) << "the first instance only";
            engine.TaskPass();
            for (int project = 0; project < 2; ++project) {
                // The division drops the fraction towards zero: -15 / 7 is -2, where rounding down
                // would give -3. The event was sent to one instance, yet both hold the result, as
                // a variable is written to every instance of the project.
                EXPECT_EQ(MNDRI_getvariable(Mndr::mdstates[project], 0), -2) << "-15 / 7";
                EXPECT_EQ(MNDRI_getvariable(Mndr::mdstates[project], 1), 9) << "9 / 0 stays 9";
            }
            EXPECT_EQ(MNDR_event(0x11000000, 0x01000000 | 15), 0);
            engine.TaskPass();
            EXPECT_EQ(MNDRI_getvariable(Mndr::mdstates[1], 1), 5) << "written into every instance";
            EXPECT_EQ(MNDRI_getvariable(Mndr::mdstates[1], 7), 0) << "beyond the table";
        }));
}

TEST(MusicEngineEvents, ValuesWrittenByActions) {
    struct Case {
        int index;
        int value;
        int stored;
        const char* call;  // the call on the playback track, or ""
    };
    // Values beyond a limit are stored at that limit: 12 and -12 become 7 and -7 for value 6, and
    // 200 becomes 127 for the dry level. Value 7 differs: 13 comes back as 5, as if only its low
    // three bits were kept.
    const Case cases[] = {
        {6, 12, 7, ""},
        {6, -12, -7, ""},
        {6, 3, 3, ""},
        {1, 0x1FF, 255, ""},
        {8, 200, 127, "SetDryLevel 127"},
        {9, -4, 0, "SetFXSendLevel 0 0"},
        {23, 64, 64, "SetVolume 64"},
        {7, 13, 5, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(0, RunOnMachine([&] {
                      EventEngine e;
                      e.fake->TakeCalls();
                      WithProject(0xFFFFFFFFu, [&] {
                          uint8_t* copy = MNDRI_copyevent(MNDRI_findevent(3, 0xFFFFFF));
                          // A failed ASSERT leaves only this inner lambda, so the check of the
                          // call log after WithProject still runs.
                          ASSERT_NE(copy, nullptr);
                          MNDRI_setvalue(c.index, 1, c.value, e.track, copy);
                          EXPECT_EQ(MNDRI_getvalue(c.index, 1, e.track, copy), c.stored)
                              << "value " << c.index << " set to " << c.value;
                      });
                      if (c.call[0] != '\0') {
                          EXPECT_TRUE(e.fake->Called(c.call)) << c.call;
                      }
                  }));
    }
}

TEST(MusicEngineEvents, ReleaseClosesThePool) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EventEngine e;
                  EXPECT_EQ(Event(3), 0);
                  EXPECT_EQ(Event(7), 0);
                  EXPECT_EQ(Event(4), 0);
                  WithProject(0xFFFFFFFFu, [&] {
                      uint8_t* pool = Mndr::mdstate->eventPool;
                      ASSERT_EQ(Mndr::mdstate->eventQueue[0], pool);
                      // Copies lie end to end: 32 bytes for event 3, 68 for event 7 with its four
                      // actions and 32 for event 4. Releasing the first moves the others from
                      // offsets 32 and 100 down to 0 and 68 and corrects their queue pointers, so
                      // a pointer to a queued copy must not be kept across a release. The next
                      // copy then starts at 68 + 32 = 100.
                      MNDRI_releaseevent(0, Mndr::kEventCompleted);
                      EXPECT_EQ(Mndr::mdstate->eventQueue[0], pool) << "the next copy moved down";
                      EXPECT_EQ(Mndr::Map::EventId(Mndr::mdstate->eventQueue[0]), 7u);
                      EXPECT_EQ(Mndr::mdstate->eventQueue[1], pool + 20 + 12 * 4);
                      EXPECT_EQ(Mndr::Map::EventId(Mndr::mdstate->eventQueue[1]), 4u);
                      uint8_t* copy = MNDRI_copyevent(MNDRI_findevent(3, 0xFFFFFF));
                      EXPECT_EQ(copy, pool + 20 + 12 * 4 + 32) << "behind the last queued copy";
                  });
              }));
}

}  // namespace
