// Remote samples replayed from scripts: the rate and order of KPADRead, the
// fields and their derived values, connection changes, pointer tracking,
// smoothing and button repeat.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/input.h"
#include "host/machine.h"
#include "inputgen/script_writer.h"
#include "rvl/kpad.h"
#include "support/machine.h"

namespace {

using inputgen::Frames;
using inputgen::Samples;
using support::RunOnMachine;

void SleepUntil(OSTime time) {
    OSTime now = host::Now();
    if (time > now) {
        OSSleepTicks(time - now);
    }
}

// Reads everything waiting on a channel, oldest first.
std::vector<KPADStatus> ReadOldestFirst(int32_t channel) {
    KPADStatus buffer[KPAD_MAX_READ_BUFS];
    int32_t count = KPADRead(channel, buffer, KPAD_MAX_READ_BUFS);
    return std::vector<KPADStatus>(std::rbegin(buffer) + (KPAD_MAX_READ_BUFS - count),
                                   std::rend(buffer));
}

class Kpad : public ::testing::Test {
protected:
    void Use(const inputgen::ScriptWriter& writer) {
        std::string error;
        ASSERT_TRUE(host::input::LoadScriptText(writer.Text(), &error)) << error;
    }
    void TearDown() override { host::input::ClearScript(); }
};

// A script whose acceleration x counts the samples, so a sample tells its index.
inputgen::ScriptWriter CountingScript(int64_t samples) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    for (int64_t index = 0; index <= samples; ++index) {
        writer.State(Samples(index), 0, "acc=" + std::to_string(index) + ",-1,0");
    }
    return writer;
}

TEST_F(Kpad, TwoHundredSamplesPerSecondNewestFirst) {
    Use(CountingScript(220));
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  int32_t total = 0;
                  for (int frame = 1; frame <= 60; ++frame) {
                      SleepUntil(Frames(frame));
                      KPADStatus buffer[KPAD_MAX_READ_BUFS];
                      int32_t count = KPADRead(0, buffer, KPAD_MAX_READ_BUFS);
                      EXPECT_TRUE(count == 3 || count == 4) << "frame " << frame << ": " << count;
                      total += count;
                      // Newest first, one sample apart, the newest the latest due.
                      EXPECT_EQ(static_cast<float>(host::Now() / host::input::kTicksPerSample),
                                buffer[0].acc.x);
                      for (int32_t i = 1; i < count; ++i) {
                          EXPECT_EQ(buffer[i - 1].acc.x - 1.0f, buffer[i].acc.x);
                      }
                  }
                  EXPECT_EQ(200, total);
              }));
}

TEST_F(Kpad, ALongGapKeepsTheNewestSixteenAndShortReadsTakeTheNewest) {
    Use(CountingScript(300));
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  SleepUntil(Frames(60));
                  std::vector<KPADStatus> kept = ReadOldestFirst(0);
                  ASSERT_EQ(16u, kept.size());
                  EXPECT_EQ(200.0f, kept.back().acc.x);
                  EXPECT_EQ(185.0f, kept.front().acc.x);
                  // The first kept sample still changes from the one before it.
                  EXPECT_FLOAT_EQ(1.0f, kept.front().accSpeed);

                  SleepUntil(Frames(66));  // 20 more samples
                  KPADStatus two[2];
                  ASSERT_EQ(2, KPADRead(0, two, 2));
                  EXPECT_EQ(220.0f, two[0].acc.x);
                  EXPECT_EQ(219.0f, two[1].acc.x);
                  EXPECT_EQ(0, KPADRead(0, two, 2));

                  SleepUntil(Frames(69));
                  KPADReset();
                  EXPECT_EQ(0, KPADRead(0, two, 2));
              }));
}

TEST_F(Kpad, ButtonsWithTheirEdgesAndTheNunchukButtonsOnlyWithANunchuk) {
    struct Case {
        uint32_t device;
        uint32_t held;
    };
    const Case cases[] = {
        {WPAD_DEVICE_REMOTE, WPAD_BUTTON_A},
        {WPAD_DEVICE_NUNCHUK, WPAD_BUTTON_A | WPAD_BUTTON_C},
        {WPAD_DEVICE_CLASSIC, WPAD_BUTTON_A},
    };
    for (const Case& test : cases) {
        inputgen::ScriptWriter writer;
        writer.Connect(0, 0, test.device);
        writer.Press(Samples(3), 0, WPAD_BUTTON_A | WPAD_BUTTON_C, Samples(4));
        Use(writer);
        EXPECT_EQ(0, RunOnMachine([&] {
                      KPADInit();
                      SleepUntil(Samples(10));
                      std::vector<KPADStatus> samples = ReadOldestFirst(0);
                      ASSERT_EQ(10u, samples.size());  // samples 1-10
                      for (size_t i = 0; i < samples.size(); ++i) {
                          int64_t index = static_cast<int64_t>(i) + 1;
                          bool held = index >= 3 && index < 7;
                          EXPECT_EQ(held ? test.held : 0u, samples[i].hold) << index;
                          EXPECT_EQ(index == 3 ? test.held : 0u, samples[i].trigger) << index;
                          EXPECT_EQ(index == 7 ? test.held : 0u, samples[i].release) << index;
                          EXPECT_EQ(test.device, samples[i].devType);
                          EXPECT_EQ(0, samples[i].wpadError);
                      }
                  }));
    }
}

TEST_F(Kpad, DisconnectedRemotesReportNoDeviceAndReconnectAfresh) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    writer.HoldPose(0, 0, {0.0f, -1.0f, 0.0f});
    writer.Disconnect(Samples(5), 0);
    writer.HoldPose(Samples(6), 0, {1.0f, 0.0f, 0.0f});
    writer.Connect(Samples(8), 0, WPAD_DEVICE_NUNCHUK);
    writer.State(Samples(9), 0, "error=-2");
    Use(writer);
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  SleepUntil(Samples(9));
                  std::vector<KPADStatus> samples = ReadOldestFirst(0);
                  ASSERT_EQ(9u, samples.size());
                  EXPECT_EQ(WPAD_DEVICE_REMOTE, samples[3].devType);  // sample 4
                  for (size_t i = 4; i < 7; ++i) {                    // samples 5-7
                      EXPECT_EQ(WPAD_DEVICE_NONE, samples[i].devType);
                      EXPECT_EQ(WPAD_RESULT_NO_REMOTE, samples[i].wpadError);
                      EXPECT_EQ(0.0f, samples[i].accValue);
                  }
                  // Back with a nunchuk and the pose set while away, without a
                  // change carried over from before the disconnection.
                  EXPECT_EQ(WPAD_DEVICE_NUNCHUK, samples[7].devType);
                  EXPECT_EQ(1.0f, samples[7].acc.x);
                  EXPECT_EQ(0.0f, samples[7].accSpeed);
                  EXPECT_EQ(-1.0f, samples[7].nunchuk.acc.y);
                  EXPECT_EQ(1.0f, samples[7].nunchuk.accValue);
                  EXPECT_EQ(WPAD_RESULT_BUSY, samples[8].wpadError);
                  // A channel nothing ever connects to.
                  std::vector<KPADStatus> empty = ReadOldestFirst(3);
                  ASSERT_FALSE(empty.empty());
                  EXPECT_EQ(WPAD_DEVICE_NONE, empty.back().devType);
              }));
}

TEST_F(Kpad, DerivedValuesAreComputedUnlessTheScriptGivesThem) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    writer.State(Samples(1), 0, "acc=0,-1,0 pos=0,0 horizon=1,0 dist=1 nacc=0,0,1");
    writer.State(Samples(2), 0, "acc=0.6,-0.8,0 pos=0.3,0.4 horizon=0.8,0.6 dist=1.5 nacc=0,0,-1");
    writer.State(Samples(3), 0, "accspeed=9 distvec=-7");
    writer.State(Samples(5), 0, "accspeed=auto");
    Use(writer);
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  SleepUntil(Samples(5));
                  std::vector<KPADStatus> samples = ReadOldestFirst(0);
                  ASSERT_EQ(5u, samples.size());
                  const KPADStatus& moved = samples[1];  // sample 2
                  EXPECT_FLOAT_EQ(1.0f, moved.accValue);
                  EXPECT_FLOAT_EQ(std::sqrt(0.36f + 0.04f), moved.accSpeed);
                  EXPECT_FLOAT_EQ(0.3f, moved.vec.x);
                  EXPECT_FLOAT_EQ(0.4f, moved.vec.y);
                  EXPECT_FLOAT_EQ(0.5f, moved.speed);
                  EXPECT_FLOAT_EQ(-0.2f, moved.horiVec.x);
                  EXPECT_FLOAT_EQ(std::sqrt(0.04f + 0.36f), moved.horiSpeed);
                  EXPECT_FLOAT_EQ(0.5f, moved.distVec);
                  EXPECT_FLOAT_EQ(0.5f, moved.distSpeed);
                  EXPECT_FLOAT_EQ(2.0f, moved.nunchuk.accSpeed);
                  // Given values stay while nothing changes, until "auto".
                  EXPECT_FLOAT_EQ(9.0f, samples[2].accSpeed);
                  EXPECT_FLOAT_EQ(-7.0f, samples[2].distVec);
                  EXPECT_FLOAT_EQ(9.0f, samples[3].accSpeed);
                  EXPECT_FLOAT_EQ(0.0f, samples[4].accSpeed);
                  EXPECT_FLOAT_EQ(-7.0f, samples[4].distVec);
              }));
}

TEST_F(Kpad, PointerValidityFollowsTheScriptAndTheTrackingSwitch) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    writer.PointAt(Samples(1), 0, {0.5f, -0.25f});
    writer.StopPointing(Samples(6), 0);
    Use(writer);
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  SleepUntil(Samples(2));
                  std::vector<KPADStatus> samples = ReadOldestFirst(0);
                  EXPECT_EQ(2, samples.back().dpdValid);
                  EXPECT_FLOAT_EQ(0.5f, samples.back().pos.x);
                  EXPECT_TRUE(WPADIsDpdEnabled(0));

                  KPADDisableDPD(0);
                  EXPECT_FALSE(WPADIsDpdEnabled(0));
                  SleepUntil(Samples(4));
                  EXPECT_EQ(0, ReadOldestFirst(0).back().dpdValid);

                  KPADEnableDPD(0);
                  SleepUntil(Samples(5));
                  EXPECT_EQ(2, ReadOldestFirst(0).back().dpdValid);
                  SleepUntil(Samples(7));
                  EXPECT_EQ(0, ReadOldestFirst(0).back().dpdValid);
              }));
}

TEST_F(Kpad, SmoothingFollowsPartOfEachChange) {
    struct Case {
        const char* label;
        float playRadius;
        float sensitivity;
        float target;
        std::vector<float> expected;  // pos.x of the samples after the change
    };
    const Case cases[] = {
        {"neutral", 0.0f, 1.0f, 1.0f, {1.0f, 1.0f}},
        {"half", 0.0f, 0.5f, 1.0f, {0.5f, 0.75f, 0.875f}},
        // A change inside the radius is followed by its share of the radius.
        {"inside the radius", 0.1f, 1.0f, 0.05f, {0.025f, 0.03125f}},
    };
    for (const Case& test : cases) {
        inputgen::ScriptWriter writer;
        writer.Connect(0, 0);
        writer.PointAt(0, 0, {0.0f, 0.0f});
        writer.PointAt(Samples(3), 0, {test.target, 0.0f});
        Use(writer);
        EXPECT_EQ(0, RunOnMachine([&] {
                      KPADInit();
                      KPADSetPosParam(0, test.playRadius, test.sensitivity);
                      SleepUntil(Samples(2 + static_cast<int64_t>(test.expected.size())));
                      std::vector<KPADStatus> samples = ReadOldestFirst(0);
                      ASSERT_EQ(2 + test.expected.size(), samples.size());
                      EXPECT_EQ(0.0f, samples[1].pos.x) << test.label;
                      for (size_t i = 0; i < test.expected.size(); ++i) {
                          EXPECT_FLOAT_EQ(test.expected[i], samples[2 + i].pos.x)
                              << test.label << " sample " << i;
                      }
                  }));
    }
}

TEST_F(Kpad, ButtonRepeatTriggersAgainWhileHeld) {
    inputgen::ScriptWriter writer;
    writer.Connect(0, 0);
    writer.Press(Samples(1), 0, WPAD_BUTTON_A, Samples(40));
    Use(writer);
    EXPECT_EQ(0, RunOnMachine([] {
                  KPADInit();
                  KPADSetBtnRepeat(0, 0.1f, 0.05f);
                  std::vector<int64_t> triggered;
                  for (int64_t upTo = 8; upTo <= 48; upTo += 8) {
                      SleepUntil(Samples(upTo));
                      std::vector<KPADStatus> samples = ReadOldestFirst(0);
                      for (size_t i = 0; i < samples.size(); ++i) {
                          if (samples[i].trigger != 0) {
                              triggered.push_back(upTo - static_cast<int64_t>(samples.size()) + 1 +
                                                  static_cast<int64_t>(i));
                          }
                      }
                  }
                  // Pressed at sample 1, then after 100 ms every 50 ms.
                  EXPECT_EQ((std::vector<int64_t>{1, 21, 31}), triggered);
              }));
}

}  // namespace
