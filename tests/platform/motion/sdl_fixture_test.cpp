// SDL readings of named poses and moves (tests/platform/motion/sdl/, written
// from SDL's documentation of its accelerometer axes) played as the window
// hears them, sensor events through the window input, and read back with
// KPADRead. The expected remote vectors are worked out by hand from each
// pose and the remote's axes (+x left, +y down, +z away from the player, in
// g: the accelerometer reads the push that holds it up, so lying still it
// reads 1 g upwards, y = -1), not from the conversion.

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dance/gesture/Classifier.h"
#include "gesture_recipe.h"
#include "gesture_synth.h"
#include "gesture_trainer.h"
#include "host/host_file.h"
#include "host/input.h"
#include "host/input_window.h"
#include "host/machine.h"
#include "rvl/kpad.h"
#include "sensor_stream.h"
#include "support/engine/engine_machine.h"
#include "support/machine.h"

namespace {

using host::input::kTicksPerFrame;

// A pose reads within this much of its vector on every axis.
constexpr float kTolerance = 0.01f;  // g
// The readings start at frame 3; 40 frames cover the longest file, the
// window's 25 ms delay and a little more.
constexpr OSTime kStart = 3 * kTicksPerFrame;
constexpr int kFrames = 40;
constexpr SDL_JoystickID kPad = 3;

gesturetrain::SensorStream LoadFixture(const std::string& name) {
    const std::string path = std::string(ENCORE_MOTION_FIXTURES) + "/" + name;
    std::string text;
    std::string error;
    gesturetrain::SensorStream stream;
    EXPECT_TRUE(host::ReadHostFile(path, text, &error)) << path << ": " << error;
    EXPECT_TRUE(gesturetrain::ParseSensorStream(text, &stream, &error)) << path << ": " << error;
    EXPECT_FALSE(stream.remote.empty()) << path;
    return stream;
}

struct Heard {
    OSTime at;  // on the timeline
    SDL_Event event;
};

SDL_Event SensorEvent(SDL_SensorType sensor, const host::input::SensorReading& reading) {
    SDL_Event event{};
    event.type = SDL_CONTROLLERSENSORUPDATE;
    event.csensor.which = kPad;
    event.csensor.sensor = sensor;
    event.csensor.data[0] = reading.x;
    event.csensor.data[1] = reading.y;
    event.csensor.data[2] = reading.z;
    // The controller's own clock, in microseconds, from an arbitrary start.
    event.csensor.timestamp_us =
        1'000'000u + static_cast<uint64_t>(reading.time) * 1'000'000u / OS_TIMER_CLOCK;
    return event;
}

// Every sample of channel 0 from the start, oldest first, with the stream's
// readings handed to the window input at their own times.
std::vector<KPADStatus> Play(const gesturetrain::SensorStream& stream) {
    std::vector<Heard> heard;
    for (const auto& reading : stream.remote) {
        heard.push_back({kStart + reading.time, SensorEvent(SDL_SENSOR_ACCEL, reading)});
    }
    for (const auto& reading : stream.nunchuk) {
        heard.push_back({kStart + reading.time, SensorEvent(SDL_SENSOR_ACCEL_L, reading)});
    }
    std::stable_sort(heard.begin(), heard.end(),
                     [](const Heard& a, const Heard& b) { return a.at < b.at; });
    std::vector<KPADStatus> samples;
    EXPECT_EQ(0, support::RunOnMachine([&] {
                  KPADInit();
                  size_t next = 0;
                  for (int frame = 1; frame <= kFrames; ++frame) {
                      const OSTime end = frame * kTicksPerFrame;
                      for (; next < heard.size() && heard[next].at < end; ++next) {
                          if (heard[next].at > OSGetTime()) {
                              OSSleepTicks(heard[next].at - OSGetTime());
                          }
                          host::input::HandleWindowEvent(heard[next].event);
                      }
                      if (end > OSGetTime()) {
                          OSSleepTicks(end - OSGetTime());
                      }
                      KPADStatus buffer[KPAD_MAX_READ_BUFS];
                      const int32_t count = KPADRead(0, buffer, KPAD_MAX_READ_BUFS);
                      for (int32_t i = count - 1; i >= 0; --i) {
                          samples.push_back(buffer[i]);
                      }
                  }
              }));
    return samples;
}

void ExpectNear(KPADVec3 expected, KPADVec3 actual, const std::string& where) {
    EXPECT_NEAR(expected.x, actual.x, kTolerance) << where;
    EXPECT_NEAR(expected.y, actual.y, kTolerance) << where;
    EXPECT_NEAR(expected.z, actual.z, kTolerance) << where;
}

class SdlFixture : public ::testing::Test {
protected:
    void SetUp() override { host::input::UseWindowInput(true); }
    void TearDown() override {
        host::input::UseWindowInput(false);
        host::input::ClearScript();
    }
};

TEST_F(SdlFixture, PosesReadTheirRemoteVectors) {
    struct Case {
        const char* file;
        KPADVec3 remote;
        KPADVec3 nunchuk;
    };
    const KPADVec3 lying{0.0f, -1.0f, 0.0f};  // held up: 1 g towards -y
    const Case cases[] = {
        {"still.txt", lying, lying},
        // The tip points up: holding it up pushes along +z.
        {"tip_up.txt", {0.0f, 0.0f, 1.0f}, lying},
        // Rolled right, the left side (+x) is up.
        {"rolled_right.txt", {1.0f, 0.0f, 0.0f}, lying},
        // Face down, the remote's bottom (+y) is up.
        {"upside_down.txt", {0.0f, 1.0f, 0.0f}, lying},
        {"nunchuk_still.txt", lying, lying},
        {"nunchuk_tip_up.txt", lying, {0.0f, 0.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<KPADStatus> samples = Play(LoadFixture(c.file));
        ASSERT_FALSE(samples.empty()) << c.file;
        // The pose has settled on the last sample.
        ExpectNear(c.remote, samples.back().acc, std::string(c.file) + ", remote");
        ExpectNear(c.nunchuk, samples.back().nunchuk.acc, std::string(c.file) + ", nunchuk");
    }
}

TEST_F(SdlFixture, MovesPushTheRemoteAlongTheirAxis) {
    // Each move pushes at 2 g one way for 0.1 s and brakes at 2 g: the remote
    // reads -2 g of push on its axis's side first (right is -x; away from
    // the player is +z), then +2 g the other way, held up at 1 g throughout.
    struct Case {
        const char* file;
        int axis;         // 0: x, 2: z
        float firstPush;  // the push's sign on that axis, in g
    };
    const Case cases[] = {
        {"swing_right.txt", 0, -2.0f},
        {"thrust_away.txt", 2, 2.0f},
    };
    for (const Case& c : cases) {
        const std::vector<KPADStatus> samples = Play(LoadFixture(c.file));
        auto along = [&](const KPADStatus& s) { return c.axis == 0 ? s.acc.x : s.acc.z; };
        size_t firstPeak = samples.size();
        size_t secondPeak = samples.size();
        for (size_t i = 0; i < samples.size(); ++i) {
            const std::string where = std::string(c.file) + ", sample " + std::to_string(i);
            EXPECT_NEAR(-1.0f, samples[i].acc.y, kTolerance) << where;
            EXPECT_NEAR(0.0f, c.axis == 0 ? samples[i].acc.z : samples[i].acc.x, kTolerance)
                << where;
            if (firstPeak == samples.size() &&
                std::abs(along(samples[i]) - c.firstPush) < kTolerance) {
                firstPeak = i;
            }
            if (std::abs(along(samples[i]) + c.firstPush) < kTolerance) {
                secondPeak = std::min(secondPeak, i);
            }
        }
        ASSERT_LT(firstPeak, samples.size()) << c.file << ": the push never reads";
        ASSERT_LT(secondPeak, samples.size()) << c.file << ": the braking never reads";
        EXPECT_LT(firstPeak, secondPeak) << c.file;
        // 0.1 s of each at 200 Hz: the push holds from its first sample on.
        EXPECT_NEAR(c.firstPush, along(samples[firstPeak + 15]), kTolerance) << c.file;
        EXPECT_NEAR(0.0f, along(samples.back()), kTolerance) << c.file;
    }
}

TEST_F(SdlFixture, TheDemoClassifierNamesTheSwingAndTheThrust) {
    // The demo disc's pop classifier, trained from its recipe by the same
    // trainer mkdisc runs (the same recipe gives the same archive), knows a
    // single swing (100) and thrust (101) beside its dance moves: each
    // window over the move is named as that move, and each window over the
    // still controllers is none.
    gesturegen::Recipe recipe;
    std::string error;
    ASSERT_TRUE(
        gesturegen::LoadRecipe(std::string(ENCORE_CONTENT_DIR) + "/svm/pop.txt", &recipe, &error))
        << error;
    std::vector<uint8_t> archive;
    ASSERT_TRUE(gesturetrain::TrainArchive(recipe, &archive, &error)) << error;
    const size_t length = static_cast<size_t>(recipe.numSamples);
    struct Case {
        const char* file;
        int label;  // -1: no move
    };
    const Case cases[] = {
        {"swing_right.txt", gesturegen::kLabelSwing},
        {"thrust_away.txt", gesturegen::kLabelThrust},
        {"still.txt", -1},
        {"nunchuk_still.txt", -1},
    };
    for (const Case& c : cases) {
        const std::vector<KPADStatus> samples = Play(LoadFixture(c.file));
        // The move's readings run from 0.1 s to 0.3 s after the first
        // reading, which reaches the remote 25 ms after frame 3 (sample 15):
        // samples 35 to 75. Every window ending from 80 to 110 holds all of it.
        ASSERT_GE(samples.size(), 110u) << c.file;
        EXPECT_EQ(
            0, support::RunWithEngineHeap([&] {
                Classifier classifier("pop.big", kDanceStylePop);
                ASSERT_TRUE(classifier.LoadFromImage(archive.data(),
                                                     static_cast<uint32_t>(archive.size())));
                Classifier::Worker worker(&classifier);
                for (size_t end = length; end <= 110; end += 10) {
                    worker.Reset();
                    worker.DetectMove(~uint64_t{0});
                    for (size_t i = end - length; i < end; ++i) {
                        const KPADStatus& s = samples[i];
                        const float values[6] = {s.acc.x,         s.acc.y,         s.acc.z,
                                                 s.nunchuk.acc.x, s.nunchuk.acc.y, s.nunchuk.acc.z};
                        worker.AddSample(values, 6);
                    }
                    for (int pass = 0; pass < 1000 && !worker.Work(1000.0f); ++pass) {
                    }
                    const std::string where =
                        std::string(c.file) + ", window ending at sample " + std::to_string(end);
                    EXPECT_EQ(c.label >= 0, worker.HasMove()) << where;
                    if (c.label >= 0 && worker.HasMove()) {
                        EXPECT_EQ(c.label, worker.GetMove()) << where;
                    }
                }
            }));
    }
}

}  // namespace
