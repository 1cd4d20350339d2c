// A motion controller's accelerometer as the remote's: the units and axes of
// the conversion, the resampling onto the remote's sample points, and
// gesturegen's gestures written as controller streams (m/s², the
// controller's axes, its own rate, with noise) coming back as the remote
// samples the demo classifier recognises.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "dance/gesture/Classifier.h"
#include "gesture_check.h"
#include "gesture_recipe.h"
#include "gesture_synth.h"
#include "gesture_trainer.h"
#include "host/input.h"
#include "host/motion_sensor.h"
#include "support/engine/engine_machine.h"

namespace {

using host::input::kStandardGravity;
using host::input::kTicksPerSample;
using host::input::RemoteAcceleration;
using host::input::ResampleReadings;
using host::input::SensorReading;
using host::input::SensorResampler;

constexpr float kG = static_cast<float>(kStandardGravity);

void ExpectVector(KPADVec3 expected, KPADVec3 actual, float tolerance, const std::string& where) {
    EXPECT_NEAR(expected.x, actual.x, tolerance) << where;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << where;
    EXPECT_NEAR(expected.z, actual.z, tolerance) << where;
}

TEST(MotionConversion, ControllerMotionsReadAsTheRemotesConventions) {
    // The window's keys set the same conventions: the remote at rest reads
    // (0, -1, 0), a swing to the right reads -x, a thrust away from the
    // player +z.
    struct Case {
        const char* name;
        float x, y, z;  // m/s², the controller's axes
        KPADVec3 remote;
    };
    const Case cases[] = {
        {"lying still", 0.0f, kG, 0.0f, {0.0f, -1.0f, 0.0f}},
        {"upside down", 0.0f, -kG, 0.0f, {0.0f, 1.0f, 0.0f}},
        {"falling freely", 0.0f, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}},
        {"pushed to the right at 1 g", kG, kG, 0.0f, {-1.0f, -1.0f, 0.0f}},
        {"thrust away from the player at 2 g", 0.0f, kG, -2.0f * kG, {0.0f, -1.0f, 2.0f}},
        {"pulled towards the player", 0.0f, kG, 0.5f * kG, {0.0f, -1.0f, -0.5f}},
    };
    for (const Case& c : cases) {
        ExpectVector(c.remote, RemoteAcceleration(c.x, c.y, c.z), 1.0e-6f, c.name);
    }
}

// Readings in g on the controller's y axis only, so that the remote's y is
// minus the value.
SensorReading Upward(double milliseconds, float g) {
    return SensorReading{static_cast<OSTime>(milliseconds * OS_TIMER_CLOCK / 1000.0), 0.0f, g * kG,
                         0.0f};
}

TEST(MotionConversion, ReadingsAreInterpolatedOntoTheSamplePoints) {
    // Samples are 5 ms apart: sample k at k * 5 ms.
    struct Case {
        const char* name;
        std::vector<SensorReading> readings;
        int64_t first;
        std::vector<float> remoteY;
    };
    const std::vector<Case> cases = {
        {"a 100 Hz ramp gives the points between readings halfway values",
         {Upward(0, 0.0f), Upward(10, 1.0f), Upward(20, 2.0f)},
         0,
         {0.0f, -0.5f, -1.0f, -1.5f, -2.0f}},
        {"before the first reading it holds, after the last too",
         {Upward(10, 1.0f), Upward(15, 3.0f)},
         0,
         {-1.0f, -1.0f, -1.0f, -3.0f, -3.0f, -3.0f}},
        {"a 50 Hz stream at odd times",
         {Upward(2, 0.0f), Upward(22, 4.0f)},
         1,
         {-0.6f, -1.6f, -2.6f, -3.6f, -4.0f}},
        {"a reading earlier than the one before counts at the later time",
         {Upward(0, 0.0f), Upward(10, 2.0f), Upward(5, 4.0f), Upward(20, 4.0f)},
         0,
         {0.0f, -1.0f, -4.0f, -4.0f, -4.0f}},
        {"two readings at one time: the later one wins",
         {Upward(0, 0.0f), Upward(10, 2.0f), Upward(10, 6.0f), Upward(20, 6.0f)},
         2,
         {-6.0f, -6.0f, -6.0f}},
        {"no readings: the remote rests", {}, 0, {-1.0f, -1.0f}},
    };
    for (const Case& c : cases) {
        const std::vector<KPADVec3> samples =
            ResampleReadings(c.readings, c.first, c.remoteY.size());
        ASSERT_EQ(c.remoteY.size(), samples.size()) << c.name;
        for (size_t i = 0; i < samples.size(); ++i) {
            ExpectVector({0.0f, c.remoteY[i], 0.0f}, samples[i], 1.0e-5f,
                         std::string(c.name) + ", sample " + std::to_string(c.first + i));
        }
    }
}

TEST(MotionConversion, TheLiveResamplerRunsItsDelayBehindTheWholeStream) {
    // A 125 Hz sine fed reading by reading: each point, asked for as soon as
    // it is settled, equals the whole stream's value `delay` earlier.
    constexpr OSTime kDelay = 5 * kTicksPerSample;
    std::vector<SensorReading> readings;
    for (int i = 0; i < 60; ++i) {
        double ms = 8.0 * i + 1.0;
        readings.push_back(Upward(ms, static_cast<float>(std::sin(ms / 40.0))));
    }
    SensorResampler live(kDelay);
    EXPECT_EQ(-1, live.LastSettledSample());
    int64_t next = 0;
    for (const SensorReading& reading : readings) {
        live.Add(reading);
        EXPECT_EQ((reading.time + kDelay) / kTicksPerSample, live.LastSettledSample());
        for (; next <= live.LastSettledSample(); ++next) {
            const KPADVec3 whole = ResampleReadings(readings, next - 5, 1)[0];
            ExpectVector(whole, live.At(next), 1.0e-6f, "sample " + std::to_string(next));
        }
    }
    EXPECT_EQ(next, (readings.back().time + kDelay) / kTicksPerSample + 1);
}

// How a controller reports a 200 Hz performance: readings every 1/rate s,
// their times off by up to `jitter` of a period, `noise` m/s² of sensor
// noise; then back through the conversion onto the window's sample points.
struct StreamShape {
    const char* name;
    double rate;
    double jitter;
    float noise;
};

// The performance's value of one axis at fractional sample `at`.
float ValueAt(const std::vector<float>& values, double at, size_t axis) {
    const size_t count = values.size() / gesturegen::kValues;
    if (at <= 0.0) {
        return values[axis];
    }
    const auto below = static_cast<size_t>(at);
    if (below + 1 >= count) {
        return values[(count - 1) * gesturegen::kValues + axis];
    }
    const double weight = at - static_cast<double>(below);
    const double low = values[below * gesturegen::kValues + axis];
    const double high = values[(below + 1) * gesturegen::kValues + axis];
    return static_cast<float>(low + (high - low) * weight);
}

// `values`: samples x 6 (remote xyz, nunchuk xyz) in g at 200 Hz.
std::vector<float> ThroughController(const std::vector<float>& values, const StreamShape& shape,
                                     gesturegen::Random& random) {
    const size_t count = values.size() / gesturegen::kValues;
    std::vector<float> converted(values.size());
    for (size_t sensor = 0; sensor < 2; ++sensor) {
        std::vector<SensorReading> readings;
        const double period = 1.0 / shape.rate;
        for (int k = 0;; ++k) {
            double seconds = period * (k + random.Uniform(-1.0f, 1.0f) * shape.jitter);
            seconds = std::max(seconds, 0.0);
            const double at = seconds * KPAD_SAMPLES_PER_SECOND;
            if (at > static_cast<double>(count - 1) + 1.0) {
                break;
            }
            float controller[3];
            for (size_t axis = 0; axis < 3; ++axis) {
                // The controller's axes point the other way from the remote's.
                controller[axis] =
                    -kG * ValueAt(values, at, sensor * 3 + axis) + shape.noise * random.Normal();
            }
            readings.push_back({static_cast<OSTime>(seconds * OS_TIMER_CLOCK), controller[0],
                                controller[1], controller[2]});
        }
        const std::vector<KPADVec3> samples = ResampleReadings(readings, 0, count);
        for (size_t i = 0; i < count; ++i) {
            converted[i * gesturegen::kValues + sensor * 3 + 0] = samples[i].x;
            converted[i * gesturegen::kValues + sensor * 3 + 1] = samples[i].y;
            converted[i * gesturegen::kValues + sensor * 3 + 2] = samples[i].z;
        }
    }
    return converted;
}

gesturegen::Recipe DemoRecipe() {
    gesturegen::Recipe recipe;
    std::string error;
    EXPECT_TRUE(
        gesturegen::LoadRecipe(std::string(ENCORE_CONTENT_DIR) + "/svm/pop.txt", &recipe, &error))
        << error;
    return recipe;
}

TEST(MotionConversion, AGestureAt100HzComesBackAsTheSynthesisersSamples) {
    // Four seconds of each motion at 200 Hz, reported at 100 Hz without
    // noise: 800 samples come back, and between readings the interpolation
    // stays within 0.25 g of the synthesiser's own sample (its sensor noise
    // and the fast shake's curvature), within 0.04 g on average.
    const StreamShape shape{"100 Hz", 100.0, 0.0, 0.0f};
    const gesturegen::Motion motions[] = {
        gesturegen::Motion::kSideStep,    gesturegen::Motion::kBodyRoll,
        gesturegen::Motion::kShoulderPop, gesturegen::Motion::kHipSway,
        gesturegen::Motion::kShake,       gesturegen::Motion::kCircle,
    };
    for (gesturegen::Motion motion : motions) {
        gesturegen::Performance performance;
        performance.motion = motion;
        performance.seed = 77;
        const int count = 4 * gesturegen::kSampleRate;
        std::vector<float> values;
        for (const gesturegen::Sample& s : gesturegen::Perform(performance, count)) {
            values.insert(values.end(), s.values, s.values + gesturegen::kValues);
        }
        gesturegen::Random random(5);
        const std::vector<float> back = ThroughController(values, shape, random);
        ASSERT_EQ(values.size(), back.size());
        double largest = 0.0;
        double sum = 0.0;
        for (size_t i = 0; i < values.size(); ++i) {
            const double difference = std::fabs(static_cast<double>(values[i]) - back[i]);
            largest = std::max(largest, difference);
            sum += difference;
            // The samples on a reading's time are the reading itself.
            if ((i / gesturegen::kValues) % 2 == 0) {
                ASSERT_NEAR(values[i], back[i], 1.0e-5f)
                    << gesturegen::MotionName(motion) << " value " << i;
            }
        }
        EXPECT_LE(largest, 0.25) << gesturegen::MotionName(motion);
        EXPECT_LE(sum / static_cast<double>(values.size()), 0.04) << gesturegen::MotionName(motion);
        std::printf("%s: largest %.3f g, mean %.4f g\n", gesturegen::MotionName(motion), largest,
                    sum / static_cast<double>(values.size()));
    }
}

TEST(MotionConversion, ControllerStreamsOfTheHeldOutGesturesAreRecognised) {
    const gesturegen::Recipe recipe = DemoRecipe();
    std::vector<uint8_t> archive;
    std::string error;
    ASSERT_TRUE(gesturetrain::TrainArchive(recipe, &archive, &error)) << error;
    const std::vector<gesturegen::Window> heldOut =
        gesturegen::ClassificationWindows(recipe, recipe.evalSeeds, recipe.evalTempoJitter);
    ASSERT_FALSE(heldOut.empty());
    // The rates of a remote's own report (100 Hz) and of a pad's motion
    // sensor, slower and faster than the remote's 200 Hz, with their timing
    // jitter and sensor noise (0.3 m/s² is about 0.03 g).
    const StreamShape shapes[] = {
        {"100 Hz", 100.0, 0.0, 0.0f},
        {"100 Hz with noise and jitter", 100.0, 0.2, 0.3f},
        {"62.5 Hz with noise", 62.5, 0.1, 0.3f},
        {"250 Hz with noise and jitter", 250.0, 0.3, 0.3f},
    };
    EXPECT_EQ(0, support::RunWithEngineHeap([&] {
                  Classifier classifier("pop.big", kDanceStylePop);
                  ASSERT_TRUE(classifier.LoadFromImage(archive.data(),
                                                       static_cast<uint32_t>(archive.size())));
                  for (const StreamShape& shape : shapes) {
                      gesturegen::Random random(1234);
                      std::vector<gesturegen::Window> windows = heldOut;
                      for (gesturegen::Window& window : windows) {
                          window.values = ThroughController(window.values, shape, random);
                      }
                      const gesturetrain::EvalResult result =
                          gesturetrain::EvaluateWindows(classifier, recipe, windows);
                      ASSERT_EQ(result.labels.size(), recipe.labels.size());
                      EXPECT_GE(result.Overall(), 0.9) << shape.name;
                      for (size_t k = 0; k < result.labels.size(); ++k) {
                          EXPECT_GT(result.Total(k), 0) << shape.name;
                          EXPECT_GE(result.Rate(k), 0.8)
                              << shape.name << ", label " << result.labels[k];
                      }
                      std::printf("%s: %.1f%% recognised\n", shape.name, 100.0 * result.Overall());
                  }
              }));
}

}  // namespace
