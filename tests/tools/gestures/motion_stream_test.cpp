// A controller's readings as a sensor stream file: what a file may hold, and
// gesturegen's gestures written as such streams (m/s², the controller's axes,
// 100 Hz, with noise) classified by `encore-tool gestures classify-motion`
// through the window's conversion, as the demo classifier's gestures.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gesture_command.h"
#include "gesture_recipe.h"
#include "gesture_synth.h"
#include "gesture_trainer.h"
#include "host/host_file.h"
#include "host/motion_sensor.h"
#include "sensor_stream.h"

namespace {

namespace fs = std::filesystem;

// Covers the way from a sensor text file to classified gestures. The parser is checked alone on
// short texts. For the rest, a fixture trains a classifier from the demo's recipe and saves it,
// StreamOf turns synthetic performances into sensor text, and Run passes both files to the
// gestures command and reads the printed frames back. The archive must therefore exist before a
// command runs, which SetUp sees to. The last test gives the command unusable arguments and checks
// the exit code, the message and that no frame was printed.
TEST(SensorStream, ReadingsAreReadAndAnythingElseIsRefusedWithItsLine) {
    // The two counts are compared only when the text is accepted, and the reason, a part of the
    // message, only when it is refused.
    struct Case {
        const char* text;
        bool ok;
        size_t remote;
        size_t nunchuk;
        const char* reason;
    };
    const Case cases[] = {
        {"# a controller\n0 accel 0 9.81 0\n0.01 accel 0.5 9.8 -1\n", true, 2, 0, ""},
        {"0 accel 0 9.81 0\n0 accel_l 0 9.81 0 # nunchuk\n\n", true, 1, 1, ""},
        {"0.5 accel 1e2 -1e2 0\n", true, 1, 0, ""},
        {"", false, 0, 0, "no remote (accel) readings"},
        {"0 accel_l 0 9.81 0\n", false, 0, 0, "no remote (accel) readings"},
        {"0 accel 0 9.81\n", false, 0, 0, "line 1: expected SECONDS SENSOR X Y Z"},
        {"0 accel 0 9.81 0 7\n", false, 0, 0, "line 1: expected"},
        {"\n-1 accel 0 9.81 0\n", false, 0, 0, "line 2: the time must be 0 to 3600"},
        {"3601 accel 0 9.81 0\n", false, 0, 0, "line 1: the time"},
        {"nan accel 0 9.81 0\n", false, 0, 0, "line 1"},
        {"0 accel 0 nan 0\n", false, 0, 0, "line 1"},
        {"0 accel 0 1e9 0\n", false, 0, 0, "line 1: a reading beyond 1000"},
        {"0 gyro 0 0 0\n", false, 0, 0, "line 1: the sensor is accel or accel_l, not gyro"},
    };
    for (const Case& c : cases) {
        gesturetrain::SensorStream stream;
        std::string error;
        EXPECT_EQ(c.ok, gesturetrain::ParseSensorStream(c.text, &stream, &error)) << c.text;
        if (c.ok) {
            EXPECT_EQ(c.remote, stream.remote.size()) << c.text;
            EXPECT_EQ(c.nunchuk, stream.nunchuk.size()) << c.text;
        } else {
            EXPECT_NE(std::string::npos, error.find(c.reason)) << c.text << ": " << error;
        }
    }
}

// `seconds` of a performance as a controller at 100 Hz reports it, with
// 0.3 m/s² of sensor noise.
std::string StreamOf(const std::vector<gesturegen::Sample>& samples) {
    std::string text = "# gesturegen's performance as a 100 Hz controller\n";
    // The fixed seed gives the same sequence of noise on each call.
    gesturegen::Random noise(99);
    const float g = static_cast<float>(host::input::kStandardGravity);
    for (size_t i = 0; i < samples.size(); i += 2) {  // every other 200 Hz sample
        // The time comes from the index in the full 200 Hz run, so the step of two gives 0, 0.01,
        // 0.02 seconds and the speed of the movement is kept.
        const double seconds = static_cast<double>(i) / gesturegen::kSampleRate;
        for (int sensor = 0; sensor < 2; ++sensor) {
            // A sample holds six values: 0 to 2 for the first sensor and 3 to 5 for the second.
            const float* v = samples[i].values + sensor * 3;
            // The samples are in units of g with the opposite sign, so a value of 1 is written as
            // about -9.81. The noise is added after the scaling and so is already in m/s².
            text += gesturetrain::FormatSensorReading(
                seconds, sensor == 1, -g * v[0] + 0.3f * noise.Normal(),
                -g * v[1] + 0.3f * noise.Normal(), -g * v[2] + 0.3f * noise.Normal());
        }
    }
    return text;
}

// The first two values printed for a frame. The tests expect 1 for a recognised groove, and -1
// while the controller is still.
struct Frame {
    float idle;
    float groovy;
};

// Trains and saves the classifier anew for each test. A failed ASSERT in SetUp skips the test
// body, so no command runs without its archive.
class ClassifyMotion : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs apart. Tests in one process use the same folder in
        // turn, as TearDown removes it each time.
        mWork =
            fs::temp_directory_path() / ("encore-gestures-motion-" + std::to_string(::getpid()));
        fs::create_directories(mWork);
        gesturegen::Recipe recipe;
        std::string error;
        ASSERT_TRUE(gesturegen::LoadRecipe(std::string(ENCORE_CONTENT_DIR) + "/svm/pop.txt",
                                           &recipe, &error))
            << error;
        std::vector<uint8_t> archive;
        ASSERT_TRUE(gesturetrain::TrainArchive(recipe, &archive, &error)) << error;
        ASSERT_TRUE(host::WriteHostFile((mWork / "pop.big").string(), archive));
    }
    void TearDown() override { fs::remove_all(mWork); }

    // Runs the command; its printed frames, or its exit code and stderr.
    int Run(const std::vector<std::string>& arguments, std::vector<Frame>* frames,
            std::string* errors) {
        // The command writes to temporary files, which are rewound below because writing left them
        // at their end.
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        const int code = gesturetrain::RunGesturesCommand(arguments, out, err);
        std::rewind(out);
        std::rewind(err);
        char line[256];
        while (std::fgets(line, sizeof line, out) != nullptr) {
            int frame = 0;
            Frame values{};
            // Only a line that starts with a frame number and two values counts as a frame;
            // further columns and other lines are ignored. Frames are appended, so the caller
            // passes an empty vector.
            if (std::sscanf(line, "%d %f %f", &frame, &values.idle, &values.groovy) == 3) {
                frames->push_back(values);
            }
        }
        while (std::fgets(line, sizeof line, err) != nullptr) {
            *errors += line;
        }
        std::fclose(out);
        std::fclose(err);
        return code;
    }

    fs::path mWork;
};

TEST_F(ClassifyMotion, AControllersGrooveIsRecognisedAndAStillOneIsIdle) {
    // Groovy 1 (two beats, body roll) at 120 bpm, six seconds, and a still
    // controller for four.
    gesturegen::Performance performance;
    // Two beats at 120 bpm take one second, so the movement repeats about six times in the stream.
    performance.motion = gesturegen::Motion::kBodyRoll;
    performance.beats = 2;
    performance.bpm = 120.0f;
    performance.seed = 4242;
    std::ofstream(mWork / "groove.txt")
        << StreamOf(gesturegen::Perform(performance, 6 * gesturegen::kSampleRate));
    std::ofstream(mWork / "still.txt") << StreamOf(gesturegen::Still(3, 4 * 200));

    std::vector<Frame> groove;
    std::string errors;
    // The tempo and the content folder are optional: the still controller is classified below
    // without them.
    ASSERT_EQ(0, Run({"classify-motion", (mWork / "pop.big").string(),
                      (mWork / "groove.txt").string(), "120", ENCORE_CONTENT_DIR},
                     &groove, &errors))
        << errors;
    // Six seconds of frames and the half second after them.
    ASSERT_EQ(6u * 60 + 30, groove.size());
    // Over the last two seconds of the groove: groovy 1, not idle.
    for (size_t f = 4 * 60; f < 6 * 60; ++f) {
        EXPECT_EQ(1.0f, groove[f].groovy) << f;
        EXPECT_EQ(0.0f, groove[f].idle) << f;
    }

    std::vector<Frame> still;
    ASSERT_EQ(0,
              Run({"classify-motion", (mWork / "pop.big").string(), (mWork / "still.txt").string()},
                  &still, &errors))
        << errors;
    ASSERT_FALSE(still.empty());
    // The first second, frames 0 to 59, is not checked.
    for (size_t f = 60; f < still.size(); ++f) {
        EXPECT_EQ(1.0f, still[f].idle) << f;
        EXPECT_EQ(-1.0f, still[f].groovy) << f;
    }
}

TEST_F(ClassifyMotion, UnusableInputIsOneLineAndExitCodeOne) {
    std::ofstream(mWork / "bad.txt") << "0 accel 0 9.81 0\n0.01 accel zero 9.81 0\n";
    std::ofstream(mWork / "good.txt") << "0 accel 0 9.81 0\n";
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* reason;
    };
    const std::string archive = (mWork / "pop.big").string();
    // A missing argument gives code 2 and the usage text; arguments that are present but unusable
    // give 1. The BPM case also passes the bad stream, yet the message must name the tempo. The
    // third case passes a text file as the classifier.
    const Case cases[] = {
        {{"classify-motion", archive, (mWork / "bad.txt").string()}, 1, "bad.txt: line 2"},
        {{"classify-motion", archive, (mWork / "absent.txt").string()}, 1, "absent.txt"},
        {{"classify-motion", (mWork / "bad.txt").string(), (mWork / "good.txt").string()},
         1,
         "not a usable gesture classifier"},
        {{"classify-motion", archive, (mWork / "bad.txt").string(), "fast"}, 1, "BPM"},
        {{"record-motion", (mWork / "out.txt").string(), "0"}, 1, "SECONDS"},
        {{"classify-motion", archive}, 2, "usage"},
    };
    for (const Case& c : cases) {
        std::vector<Frame> frames;
        std::string errors;
        EXPECT_EQ(c.code, Run(c.arguments, &frames, &errors)) << c.reason;
        EXPECT_NE(std::string::npos, errors.find(c.reason)) << c.reason << ": " << errors;
        // A refused run must not leave a partial result on the output.
        EXPECT_TRUE(frames.empty()) << c.reason;
    }
}

}  // namespace
