// The UI input levels over the demo input map: exclusivity groups, the
// level stack with its cool-down, the stick and the pointer, the remote
// locks and the releases.

#include <gtest/gtest.h>

#include "natives_fixture.h"
#include "shell/cUnplug.h"
#include "support/machine.h"

namespace {

using nativestest::DemoRemotes;
using nativestest::QueuedEvent;
using nativestest::RecordingLinks;
using nativestest::TvFormat;

// Queued events are written as type, state, controller. The controller number is 4 plus the
// remote's index, so remote 0 shows up as 4 and remote 1 as 5.
constexpr int32_t kStart = 301;
constexpr int32_t kUp = 14;
constexpr int32_t kPressed = 0;
constexpr int32_t kReleased = 1;

// Each test sets raw values on the remotes, runs Frame and compares what the integration sent with
// what links recorded. Only the queue is emptied by Take; the stick, pointer, call and counter
// records keep growing until a test clears them.
class InputLevelsTest : public testing::Test {
protected:
    InputLevelsTest() {
        links.inputs[0] = &remotes.input(0);
        links.inputs[1] = &remotes.input(1);
    }

    // One input frame: the pads take their raw values, then the levels run.
    void Frame() {
        // The pads must update first: the other way round, a value set before a Frame would reach
        // the levels one frame late and the frame counts in these tests would shift.
        remotes.Update();
        integration.Update();
    }

    // Lets the pads' first edges settle with every value at rest.
    void Settle() {
        for (int i = 0; i < cInputPad::kSettleUpdates; ++i) {
            Frame();
        }
        // Drops whatever the settling frames queued, so a test's first Take holds only its own
        // events.
        Take();
    }

    // The events queued since the last call.
    std::vector<QueuedEvent> Take() {
        std::vector<QueuedEvent> events;
        events.swap(links.queue);
        return events;
    }

    // Declared before links, which keeps pointers to these inputs, so the remotes are destroyed
    // last.
    DemoRemotes remotes;
    RecordingLinks links;
    cVexInputIntegration integration;
};

TEST_F(InputLevelsTest, ActionButtonsAreSharedAndReleasesAlwaysPass) {
    ASSERT_TRUE(remotes.ok());
    Settle();
    remotes.Set(0, DemoRemotes::kPlus, 1.0f);
    remotes.Set(1, DemoRemotes::kPlus, 1.0f);
    Frame();
    EXPECT_EQ(Take(), (std::vector<QueuedEvent>{{kStart, kPressed, 4}}))
        << "of two Start presses in one frame only remote 0's goes through";

    // Only remote 0 lets go. Remote 1 keeps Start down, so its press is delayed rather than lost
    // and goes out on the third frame from here.
    remotes.Set(0, DemoRemotes::kPlus, 0.0f);
    Frame();
    Frame();
    EXPECT_TRUE(Take().empty()) << "remote 1's Start is held back for two frames";
    Frame();
    EXPECT_EQ(Take(), (std::vector<QueuedEvent>{{kStart, kPressed, 5}}));
    // Remote 0's release edge arrives (the pad lets an edge settle for
    // three updates) while remote 1's press holds the group back.
    Frame();
    EXPECT_EQ(Take(), (std::vector<QueuedEvent>{{kStart, kReleased, 4}}));
    // The total matches the three events taken above, two presses and one release.
    EXPECT_EQ(links.buttonPresses, 3);
}

// Remote 1 joins at frame 3, two frames after remote 0's press, when a shared button would still
// be held back. Its press goes out at once, so directions don't block each other across remotes.
// Each remote repeats from its own first press: 1, 7, 13 and 3, 9, with 15 falling past the loop's
// end.
TEST_F(InputLevelsTest, HeldDirectionRepeatsEverySixFramesPerRemote) {
    ASSERT_TRUE(remotes.ok());
    std::vector<int> remote0Frames;
    std::vector<int> remote1Frames;
    remotes.Set(0, DemoRemotes::kPadUp, 1.0f);
    for (int frame = 1; frame <= 14; ++frame) {
        if (frame == 3) {
            remotes.Set(1, DemoRemotes::kPadUp, 1.0f);
        }
        Frame();
        for (const QueuedEvent& event : Take()) {
            // The queue may hold other events too, so only Up presses are counted.
            if (event.type == kUp && event.state == kPressed) {
                (event.controller == 4 ? remote0Frames : remote1Frames).push_back(frame);
            }
        }
    }
    EXPECT_EQ(remote0Frames, (std::vector<int>{1, 7, 13}));
    EXPECT_EQ(remote1Frames, (std::vector<int>{3, 9}));
}

TEST_F(InputLevelsTest, PopRemovesItsLevelAndTheLevelBeneathComesBack) {
    EXPECT_EQ(integration.PushInputState(), 1);
    // The status applies to the current level. A pushed level starts with both remotes off, so
    // level 1 now has only remote 0 on, and level 2 will have only remote 1 on.
    integration.SetActiveStatus(0, true);
    EXPECT_EQ(integration.PushInputState(), 2);
    integration.SetActiveStatus(1, true);

    // Takes out level 1's row from under the current level 2, which slides down and becomes level
    // 1.
    integration.PopInputState(1);
    EXPECT_EQ(integration.GetCurrentLevel(), 1);
    EXPECT_FALSE(integration.IsEnabled(1, 0)) << "level 2's row moved down to 1";
    EXPECT_TRUE(integration.IsEnabled(1, 1));
    EXPECT_TRUE(integration.IsEnabled(0, 0));
    EXPECT_TRUE(integration.IsEnabled(0, 1));

    // With -1 the current level is the one removed, leaving level 0 with both remotes on as at the
    // start.
    integration.PopInputState(-1);
    EXPECT_EQ(integration.GetCurrentLevel(), 0);
    EXPECT_TRUE(integration.IsEnabled(0, 0));
    EXPECT_TRUE(integration.IsEnabled(0, 1));
    EXPECT_EQ(links.flushes, 4) << "each push and each pop flushes the queue";
}

TEST_F(InputLevelsTest, NothingIsQueuedForFourTicksAfterAPop) {
    ASSERT_TRUE(remotes.ok());
    // A pop at level 0 stays at level 0 but still flushes and cools down.
    for (int32_t level : {0, -1}) {
        SCOPED_TRACE(level);
        integration.PushInputState();
        // Popping level 0 moves this row down into its place, so both remotes must be on here or
        // the Start press below would never be queued.
        integration.SetActiveStatus(-1, true);
        integration.PopInputState(level);
        integration.PopInputState(level);
        EXPECT_EQ(integration.GetCurrentLevel(), 0);
        // Start stays down through the cool-down, so the press is still waiting and goes out on
        // the fifth frame.
        remotes.Set(0, DemoRemotes::kPlus, 1.0f);
        for (int tick = 0; tick < 4; ++tick) {
            Frame();
        }
        EXPECT_TRUE(Take().empty());
        Frame();
        EXPECT_EQ(Take(), (std::vector<QueuedEvent>{{kStart, kPressed, 4}}));
        remotes.Set(0, DemoRemotes::kPlus, 0.0f);
        // A release edge comes out on the fourth frame after the value drops. Running all four and
        // discarding the result keeps it out of the next pass.
        for (int tick = 0; tick < 4; ++tick) {
            Frame();
        }
        Take();
    }
}

// Pushes past level 3 return 3 and are not counted, so a single pop afterwards lands on level 2.
// Remote 1 was switched on at level 3 only, and that row goes with the pop.
TEST_F(InputLevelsTest, PushesStopAtTheTopLevel) {
    for (int32_t expected : {1, 2, 3, 3, 3}) {
        EXPECT_EQ(integration.PushInputState(), expected);
    }
    integration.SetActiveStatus(1, true);
    EXPECT_TRUE(integration.IsEnabled(3, 1));
    integration.PopInputState(-1);
    EXPECT_EQ(integration.GetCurrentLevel(), 2);
    EXPECT_FALSE(integration.IsEnabled(2, 1));
}

TEST_F(InputLevelsTest, DisabledControllerAndClearedUIFlagQueueNothing) {
    ASSERT_TRUE(remotes.ok());
    // Switching remote 1 off stops its stick as well as its buttons, which is why just one stick
    // record is expected below.
    integration.SetActiveStatus(1, false);
    remotes.Set(1, DemoRemotes::kA, 1.0f);
    remotes.Set(1, DemoRemotes::kStickRight, 1.0f);
    remotes.Set(0, DemoRemotes::kA, 1.0f);
    remotes.Set(0, DemoRemotes::kStickUp, 1.0f);
    remotes.input(0).mButtonsToUI = false;
    Frame();
    EXPECT_TRUE(Take().empty());
    ASSERT_EQ(links.sticks.size(), 1u) << "the stick is still read without the UI flag";
    EXPECT_EQ(links.sticks[0].controller, 0);
    EXPECT_EQ(links.sticks[0].kind, 502);
    EXPECT_FLOAT_EQ(links.sticks[0].x, 0.0f);
    EXPECT_FLOAT_EQ(links.sticks[0].y, 1.0f);
}

TEST_F(InputLevelsTest, PointerIsScaledClampedAndShiftedOnWideScreens) {
    ASSERT_TRUE(remotes.ok());
    struct Case {
        uint32_t format;
        float rawX;
        float rawY;
        int32_t x;
        int32_t y;
        int32_t passedX;
    };
    // Raw values from -1 to 1 span the screen, 640 or 854 wide and 480 high: 0.25 gives 1.25 * 320
    // = 400 and 0.5 gives 1.5 * 240 = 360. A raw x of -1.5 would give -160 and is clamped to 0; a
    // raw y of 2 would give 720 and is clamped to 480. On the wide format the passed x is 107
    // less, half of 854 - 640, so 854 becomes 747 and the left edge -107, while GetPointerX keeps
    // the unshifted value.
    const Case cases[] = {
        {1, 1.0f, 0.0f, 854, 240, 747},  {0, 1.0f, 0.0f, 640, 240, 640},
        {1, -1.0f, -1.0f, 0, 0, -107},   {0, -1.5f, 2.0f, 0, 480, 0},
        {0, 0.25f, 0.5f, 400, 360, 400},
    };
    remotes.Set(0, DemoRemotes::kPointerValid, 1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rawX);
        TvFormat format(c.format);
        links.pointer.clear();
        remotes.Set(0, DemoRemotes::kPointerX, c.rawX);
        remotes.Set(0, DemoRemotes::kPointerY, c.rawY);
        Frame();
        EXPECT_EQ(integration.GetPointerX(0), c.x);
        EXPECT_EQ(integration.GetPointerY(0), c.y);
        ASSERT_EQ(links.pointer.size(), 1u) << "only the remote with a valid pointer";
        EXPECT_EQ(links.pointer[0], (std::array<int32_t, 3>{c.passedX, c.y, 0}));
    }
    // Without the cursor flag the position is kept but not passed on.
    remotes.input(0).mRemotePointerEnabled = false;
    links.pointer.clear();
    // Moves away from the last case's 400, so reading 320 proves the position was updated in this
    // frame.
    remotes.Set(0, DemoRemotes::kPointerX, 0.0f);
    Frame();
    EXPECT_EQ(integration.GetPointerX(0), 320);
    EXPECT_TRUE(links.pointer.empty());
}

// The releases are queued by the call itself, with no Frame needed. ReleaseAll sends the same
// number for controllers 4 to 7 in order, 4 * 5 = 20 events.
TEST_F(InputLevelsTest, ReleasesGoOutForNextAndTheDirections) {
    integration.ReleaseController(1);
    EXPECT_EQ(Take(), (std::vector<QueuedEvent>{
                          {302, 1, 5}, {1, 1, 5}, {2, 1, 5}, {14, 1, 5}, {15, 1, 5}}));
    integration.ReleaseAll();
    const std::vector<QueuedEvent> all = Take();
    ASSERT_EQ(all.size(), 20u);
    EXPECT_EQ(all.front().controller, 4);
    EXPECT_EQ(all.back().controller, 7);
}

TEST_F(InputLevelsTest, ActiveCallbackRunsWhenARemoteStartsOrStopsReporting) {
    ASSERT_TRUE(remotes.ok());
    integration.SetActiveCallback("_root.onActive");
    integration.SetActiveStatus(-1, false);
    Frame();
    EXPECT_TRUE(integration.IsControllerActive(0)) << "tracked even while disabled";
    // One call per remote, as both begin reporting in the same frame. The next frame changes
    // nothing and adds no call.
    EXPECT_EQ(links.calls, (std::vector<std::string>{"_root.onActive", "_root.onActive"}));
    Frame();
    EXPECT_EQ(links.calls.size(), 2u);
    // A missing input counts as a remote that stopped reporting.
    links.inputs[1] = nullptr;
    Frame();
    EXPECT_FALSE(integration.IsControllerActive(1));
    EXPECT_EQ(links.calls.size(), 3u);
}

TEST(InputLevelsLocks, ResetEnablesOnlyTheLockedRemotes) {
    EXPECT_EQ(support::RunOnMachine([] {
                  cUnplug unplug;
                  cUnplug::SetMonitor(&unplug);
                  struct Case {
                      int32_t lock0;
                      int32_t lock1;
                      bool enabled0;
                      bool enabled1;
                  };
                  // The first two values are the remotes locked in slots 0 and 1, with -1 leaving
                  // a slot unset. No lock enables both remotes, the order of the slots doesn't
                  // matter, and a lock on remote 3 alone leaves remotes 0 and 1 off.
                  for (const Case c : {Case{-1, -1, true, true}, Case{-1, 1, false, true},
                                       Case{0, -1, true, false}, Case{1, 0, true, true},
                                       Case{3, -1, false, false}}) {
                      SCOPED_TRACE(testing::Message() << c.lock0 << " " << c.lock1);
                      // One cUnplug serves all the cases, so the previous case's locks have to go
                      // first.
                      unplug.clearLockedControllers();
                      if (c.lock0 >= 0) {
                          unplug.setLockedController(0, c.lock0);
                      }
                      if (c.lock1 >= 0) {
                          unplug.setLockedController(1, c.lock1);
                      }
                      cVexInputIntegration integration;
                      // Leaves level 0 so that Reset has a level to return from; it must also
                      // rewrite the rows of all levels, not just the current one.
                      integration.PushInputState();
                      integration.Reset();
                      EXPECT_EQ(integration.GetCurrentLevel(), 0);
                      for (int32_t level = 0; level < cVexInputIntegration::kNumLevels; ++level) {
                          EXPECT_EQ(integration.IsEnabled(level, 0), c.enabled0);
                          EXPECT_EQ(integration.IsEnabled(level, 1), c.enabled1);
                      }
                  }
                  // Unregisters the monitor before the local unplug goes out of scope, so no
                  // dangling pointer stays behind.
                  cUnplug::SetMonitor(nullptr);
              }),
              0);
}

}  // namespace
