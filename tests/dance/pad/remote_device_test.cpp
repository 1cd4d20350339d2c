// The remote device over input scripts: buttons, nunchuk defaults, pointer
// validity, pose and tilt tests, rumble pulses, the once-per-frame detector
// update, the classifier statics and the caller's buffer size.

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dance/pad/NWiiPadDevice.h"
#include "host/input.h"
#include "inputgen/script_writer.h"
#include "rvl/wpad.h"
#include "support/engine/engine_machine.h"

namespace {

using inputgen::Frames;
using Values = std::array<float, 128>;

// Fills the buffers before sampling. No value expected from the device equals it, so an entry the
// device left alone can be told from one it set to 0.
constexpr float kUnwritten = 12345.0f;

// Each test writes an input script, then samples a remote at chosen frames while the script plays.
class RemoteDevice : public ::testing::Test {
protected:
    // The script is held by the host and not by the fixture, so it has to be removed or the next
    // test would replay it.
    void TearDown() override { host::input::ClearScript(); }

    // Runs `body` on a machine replaying `script`, with the remote class set
    // up and a remote on channel 0.
    void Run(const inputgen::ScriptWriter& script,
             const std::function<void(cNWiiPadDevice&)>& body) {
        std::string error;
        // The script must be loaded before the machine starts. A script that fails to load ends
        // Run here, and the body is not run.
        ASSERT_TRUE(host::input::LoadScriptText(script.Text(), &error)) << error;
        EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                      // The class-wide setup comes before the first remote is built. clearSvm
                      // follows the body because the classifier is static and would otherwise
                      // outlive this run.
                      cNWiiPadDevice::initStatic();
                      cNWiiPadDevice remote(0);
                      body(remote);
                      cNWiiPadDevice::clearSvm();
                  }));
    }
};

// Samples the remote at the retrace of `frame`.
Values SampleAt(cNWiiPadDevice& remote, int64_t frame, int* count = nullptr) {
    const OSTime at = Frames(frame);
    // Time only runs forwards: a frame that has already passed is sampled at once, at the current
    // time. Tests therefore ask for frames in rising order.
    if (OSGetTime() < at) {
        OSSleepTicks(at - OSGetTime());
    }
    Values values;
    // The whole buffer is marked, and it is larger than the device's value count, so writes past
    // the end of the values show up too.
    values.fill(kUnwritten);
    const int n = remote.sampleButtons(values.data(), static_cast<int>(values.size()));
    if (count != nullptr) {
        *count = n;
    }
    return values;
}

TEST_F(RemoteDevice, ButtonsReachTheirValues) {
    struct Case {
        uint32_t bit;
        int index;
    };
    // The value order is the device's own and does not follow the button bits. C and Z, values 4
    // and 5, sit on the nunchuk, which is why the script connects one.
    const Case cases[] = {{WPAD_BUTTON_A, 0},     {WPAD_BUTTON_B, 1},      {WPAD_BUTTON_2, 2},
                          {WPAD_BUTTON_1, 3},     {WPAD_BUTTON_C, 4},      {WPAD_BUTTON_Z, 5},
                          {WPAD_BUTTON_MINUS, 6}, {WPAD_BUTTON_HOME, 7},   {WPAD_BUTTON_PLUS, 8},
                          {WPAD_BUTTON_LEFT, 9},  {WPAD_BUTTON_RIGHT, 10}, {WPAD_BUTTON_DOWN, 11},
                          {WPAD_BUTTON_UP, 12}};
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    int64_t frame = 5;
    for (const Case& c : cases) {
        // Button k is pressed at frame 5 + 8k for four frames. The first is down from frame 5 to 9
        // and sampled at 8, and the next goes down at 13, so no two are held together.
        script.Press(Frames(frame), 0, c.bit, Frames(4));
        frame += 8;
    }
    Run(script, [&](cNWiiPadDevice& remote) {
        // Repeats the schedule of the script above; the start and the step of 8 have to be changed
        // in both places.
        int64_t at = 5;
        for (const Case& c : cases) {
            int count = 0;
            const Values values = SampleAt(remote, at + 3, &count);
            EXPECT_EQ(count, cNWiiPadDevice::kNumValues);
            // Every button value is checked for each press, so a bit that also reached another
            // value would fail.
            for (const Case& other : cases) {
                EXPECT_EQ(values[other.index], other.index == c.index ? 1.0f : 0.0f)
                    << "pressing " << c.index << ", value " << other.index;
            }
            at += 8;
        }
    });
}

TEST_F(RemoteDevice, WithoutANunchukItsValuesHoldTheirDefaults) {
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_REMOTE);
    script.Press(Frames(2), 0, WPAD_BUTTON_A, Frames(20));
    Run(script, [&](cNWiiPadDevice& remote) {
        const Values values = SampleAt(remote, 10);
        // Values 36 to 48 without a nunchuk. They are not all zero: 37 rests at -1 and 39 at 1.
        const float defaults[] = {0, -1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        EXPECT_EQ(values[4], 0.0f);
        EXPECT_EQ(values[5], 0.0f);
        for (int i = 0; i < 13; ++i) {
            EXPECT_EQ(values[36 + i], defaults[i]) << 36 + i;
        }
        // The remote's own button reads as pressed, which shows the defaults above came from a
        // live sample.
        EXPECT_EQ(values[0], 1.0f);
        EXPECT_EQ(values[61], -1.0f);
        // Indices the device never writes are left to the caller.
        for (int i : {49, 60, 78, 79, 82, 83}) {
            EXPECT_EQ(values[i], 0.0f) << i;
        }
        // The entries past the device's last value must still hold the marker.
        for (int i = cNWiiPadDevice::kNumValues; i < 128; ++i) {
            ASSERT_EQ(values[i], kUnwritten) << i;
        }
    });
}

TEST_F(RemoteDevice, AnInvalidPointerKeepsItsLastValues) {
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_REMOTE);
    script.PointAt(Frames(1), 0, KPADVec2{0.5f, -0.25f});
    script.StopPointing(Frames(20), 0);
    Run(script, [&](cNWiiPadDevice& remote) {
        Values pointing{};
        // Fourteen samples in a row fill the eight-entry ring, so its mean is the pointed position
        // itself and the comparison below can be tight.
        for (int frame = 2; frame <= 15; ++frame) {
            pointing = SampleAt(remote, frame);
        }
        EXPECT_EQ(pointing[32], 2.0f);
        EXPECT_NEAR(pointing[22], 0.5f, 1e-5f);  // the 8-entry mean, ring full
        EXPECT_NEAR(pointing[23], -0.25f, 1e-5f);
        // Pointing stopped at frame 20, so this sample has no valid pointer. Value 32 reports that
        // with -1, where 2 stood while pointing.
        const Values lost = SampleAt(remote, 25);
        EXPECT_EQ(lost[32], -1.0f);
        // Held means bit-for-bit the values of frame 15: they neither drop to zero nor drift
        // towards it.
        for (int i = 22; i <= 31; ++i) {
            EXPECT_EQ(lost[i], pointing[i]) << i;
        }
    });
}

TEST_F(RemoteDevice, PoseTestsOverFiftyStillSamples) {
    struct Case {
        KPADVec3 acc;
        int index;  // the one test of 68-70 that holds
    };
    // Each case holds gravity along one axis and expects a single test to answer 1. Tests 71 to 73
    // must stay 0 in all three.
    for (const Case c : {Case{{0, 0, -1}, 68}, Case{{0, 0, 1}, 69}, Case{{0, -1, 0}, 70}}) {
        inputgen::ScriptWriter script;
        script.Connect(0, 0, WPAD_DEVICE_REMOTE);
        script.HoldPose(0, 0, c.acc);
        Run(script, [&](cNWiiPadDevice& remote) {
            Values values{};
            // Sampling every frame collects more than the fifty still samples the tests look back
            // over. The last sample alone is checked.
            for (int frame = 1; frame <= 20; ++frame) {  // about 66 samples
                values = SampleAt(remote, frame);
            }
            for (int test = 68; test <= 73; ++test) {
                EXPECT_EQ(values[test], test == c.index ? 1.0f : 0.0f)
                    << "pose " << c.index << ", test " << test;
            }
        });
    }
}

TEST_F(RemoteDevice, TiltFollowsTheRollAndSaturatesUpsideDown) {
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_REMOTE);
    script.HoldPose(0, 0, KPADVec3{0.5f, -1.0f, 0.0f});
    // The first pose gives a tilt of -0.5 for x = 0.5 at y = -1. With y positive the remote is
    // upside down, and the tilt goes to the limit on the same side, -1.
    script.HoldPose(Frames(30), 0, KPADVec3{0.5f, 0.2f, 0.0f});
    Run(script, [&](cNWiiPadDevice& remote) {
        Values values{};
        for (int frame = 21; frame <= 28; ++frame) {
            values = SampleAt(remote, frame);
        }
        EXPECT_NEAR(values[74], -0.5f, 1e-6f);
        // Values 74 and 76 carry the same tilt here and must agree exactly.
        EXPECT_EQ(values[74], values[76]);
        // Starts after the change of pose at frame 30 and samples each frame up to 40 before the
        // tilt is read.
        for (int frame = 31; frame <= 40; ++frame) {
            values = SampleAt(remote, frame);
        }
        EXPECT_EQ(values[74], -1.0f);
    });
}

TEST_F(RemoteDevice, RumbleLevelsPulseOrHoldTheMotor) {
    struct Case {
        float strength;
        std::vector<uint32_t> commands;
    };
    // The expected motor commands in order, 1 for start and 0 for stop, over the six frames
    // sampled below.
    const Case cases[] = {
        {0.1f, {1, 0, 1, 0, 1}},  // level 3600: on every second frame
        {0.11f, {1}},             // above 3600: on and left on
        {0.0f, {}},
    };
    for (const Case& c : cases) {
        inputgen::ScriptWriter script;
        script.Connect(0, 0, WPAD_DEVICE_REMOTE);
        Run(script, [&](cNWiiPadDevice& remote) {
            // Sets a level and no more; the pulses are made by the sampling that follows, so a
            // remote that is not sampled would not pulse.
            remote.setActuator(0, c.strength);
            for (int frame = 1; frame <= 6; ++frame) {
                SampleAt(remote, frame);
            }
            std::vector<uint32_t> commands;
            for (const host::input::MotorCall& call : host::input::MotorCalls(0)) {
                commands.push_back(call.command);
            }
            // The whole list is compared, so a start command repeated on every frame would fail
            // the 0.11 case, which expects one.
            EXPECT_EQ(commands, c.commands) << c.strength;
            remote.clearAllVibrations();
            EXPECT_EQ(remote.rumbleLevel(), 0);
        });
    }
}

TEST_F(RemoteDevice, WithoutAClassifierTheGestureValuesRestAtReset) {
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_NUNCHUK);
    Run(script, [&](cNWiiPadDevice& remote) {
        // No application runs here, so its frame number stands still.
        SampleAt(remote, 1);
        const Values values = SampleAt(remote, 2);
        // Without a classifier: idle, no motions, no position, the initial
        // velocity.
        const float expected[] = {1, -1, -1, -1, -1, -1};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(values[62 + i], expected[i]) << 62 + i;
        }
        // The tempo is given in beats a minute and read back in beats a second: 120 / 60 = 2. It
        // replaces the -1 that value 65 held above.
        remote.setSvmInitialTempo(120.0f);
        EXPECT_EQ(SampleAt(remote, 3)[65], 2.0f);
        remote.setSvmResponse(kSvmResponseLong);
        EXPECT_EQ(remote.motionDetector().GetHistoryLength(), 30);
        // A response outside the known ones gives a history of 20 and does not keep the 30 set
        // just before.
        remote.setSvmResponse(static_cast<eSvmResponse>(7));
        EXPECT_EQ(remote.motionDetector().GetHistoryLength(), 20);
    });
}

TEST_F(RemoteDevice, LoadingTheSameArchiveKeepsTheClassifier) {
    inputgen::ScriptWriter script;
    Run(script, [&](cNWiiPadDevice&) {
        // The counter is static and may have been raised before this test, so it is compared
        // relative to this reading.
        const uint32_t before = cNWiiPadDevice::sSvmCounter;
        cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
        Classifier* first = cNWiiPadDevice::sClassifier;
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->GetPath(), "data\\svm\\pop.big");
        // loadSvm returns before the archive is read; the classifier exists at once but is still
        // loading.
        EXPECT_TRUE(first->IsLoading());
        // Asking again for the archive already held must not start another load: the pointer is
        // unchanged and the counter has risen once in total.
        cNWiiPadDevice::loadSvm("pop", kDanceStylePop);
        EXPECT_EQ(cNWiiPadDevice::sClassifier, first);
        EXPECT_EQ(cNWiiPadDevice::sSvmCounter, before + 1);
        cNWiiPadDevice::loadSvm("hiphop", kDanceStyleHipHop);
        // The counter and the style show the new load. Comparing pointers would not do, since a
        // new classifier could sit at the old address.
        EXPECT_EQ(cNWiiPadDevice::sSvmCounter, before + 2);
        EXPECT_EQ(cNWiiPadDevice::sClassifier->GetStyle(), kDanceStyleHipHop);
        cNWiiPadDevice::processLoadedSvm();
        // Run calls clearSvm once more after this body, so clearing has to work when no classifier
        // is left.
        cNWiiPadDevice::clearSvm();
        EXPECT_EQ(cNWiiPadDevice::sClassifier, nullptr);
    });
}

TEST_F(RemoteDevice, NeverWritesPastTheCallersBuffer) {
    inputgen::ScriptWriter script;
    script.Connect(0, 0, WPAD_DEVICE_REMOTE);
    script.Connect(Frames(10), 1, 255);  // an attachment that gives no values
    Run(script, [&](cNWiiPadDevice& remote) {
        // Lets two frames pass so the connected remote has input to give.
        OSSleepTicks(Frames(2));
        // Twelve entries with a stated size of 10 leave two marked entries behind the limit. Entry
        // 9 is written, entry 10 is not, and the count returned is the limit itself.
        std::array<float, 12> small;
        small.fill(kUnwritten);
        EXPECT_EQ(remote.sampleButtons(small.data(), 10), 10);
        EXPECT_EQ(small[9], 0.0f);
        EXPECT_EQ(small[10], kUnwritten);
        // With no room at all the device reports no values.
        EXPECT_EQ(remote.sampleButtons(small.data(), 0), 0);

        // Pointer tracking follows the device's switch.
        remote.enableDPD();
        EXPECT_TRUE(WPADIsDpdEnabled(0));
        remote.disableDPD();
        EXPECT_FALSE(WPADIsDpdEnabled(0));

        cNWiiPadDevice other(1);
        // Starts at -1 so that the 0 below must come from the device. Frame 15 is after the
        // connection at frame 10, so it is the attachment type that gives no values.
        int count = -1;
        SampleAt(other, 15, &count);
        EXPECT_EQ(count, 0);
    });
}

TEST(SwingDetector, ASwingIsToldOnceAndBothTogetherGiveUnitValues) {
    struct Case {
        KPADVec3 rising;  // the acceleration of the second frame
        int state;
        float horizontal;
        float vertical;
    };
    // From rest at (x, -1, 0), z jumps to 1: dZ = 0.125, so 40 x X' x dZ.
    const Case cases[] = {
        {{1.0f, -1.0f, 1.0f}, 2, 1.25f, 0.0f},
        {{-1.0f, -1.0f, 1.0f}, 1, -1.25f, 0.0f},
        {{0.0f, 0.0f, 1.0f}, 4, 0.0f, -1.25f},
        {{0.0f, -1.0f, 1.0f}, 0, 0.0f, 0.0f},  // too weak
    };
    for (const Case& c : cases) {
        wiipad::tSwingDetector swing;
        // Both outputs start from the marker, so the weak case also proves that update writes 0
        // when there is no swing.
        float h = kUnwritten;
        float v = kUnwritten;
        // The detector works on the change between frames. This first one has the same x and y
        // with z at 0, so the next differs in z alone.
        swing.update(KPADVec3{c.rising.x, c.rising.y, 0.0f}, &h, &v);
        swing.update(c.rising, &h, &v);
        EXPECT_EQ(swing.state, c.state) << c.rising.x << "," << c.rising.y;
        EXPECT_FLOAT_EQ(h, c.horizontal);
        EXPECT_FLOAT_EQ(v, c.vertical);
    }

    // Held for 15 frames without a swing, the detector is idle again.
    wiipad::tSwingDetector swing;
    float h = 0.0f;
    float v = 0.0f;
    swing.update(KPADVec3{1.0f, -1.0f, 0.0f}, &h, &v);
    swing.update(KPADVec3{1.0f, -1.0f, 1.0f}, &h, &v);
    ASSERT_EQ(swing.state, 2);
    int frames = 0;
    // The limit of 40 ends the loop if the detector does not go idle. The acceleration stays the
    // same throughout, so z no longer changes and no new swing can start.
    while (swing.state != 0 && frames < 40) {
        swing.update(KPADVec3{0.0f, -1.0f, 1.0f}, &h, &v);
        ++frames;
    }
    // Fifteen updates keep the state and the sixteenth clears it.
    EXPECT_EQ(frames, 16);

    wiipad::tSwingDetector remote;
    wiipad::tSwingDetector nunchuk;
    // The two detectors disagree at first, 2 against 3. The combined update writes the remote's
    // state into the nunchuk's, so both then report the same swing.
    remote.state = 2;
    nunchuk.state = 3;
    float values[86] = {};
    wiipad::tDoubleSwing both;
    both.update(remote, nunchuk, values);
    EXPECT_EQ(nunchuk.state, 2);
    EXPECT_EQ(values[80], 1.0f);
    EXPECT_EQ(values[84], 1.0f);
    EXPECT_FALSE(both.armed);
    // Cleared by hand, so a second report of the same double swing would show as a 1.
    values[80] = 0.0f;
    both.update(remote, nunchuk, values);  // disarmed until both are idle
    EXPECT_EQ(values[80], 0.0f);
    // Both states must return to 0 before another double swing can be told; this update arms the
    // detector again.
    remote.state = 0;
    nunchuk.state = 0;
    both.update(remote, nunchuk, values);
    EXPECT_TRUE(both.armed);
}

}  // namespace
