// The delay of a PC's sound output and microphone: the click train measured
// through loopbacks that return the output late by a known amount (with
// noise, hum, quiet and lost clicks), the microphone's samples left where
// they arrive whatever the delay, and a live capture that keeps only its
// newest samples.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "host/machine.h"
#include "host/mic_latency.h"
#include "host/microphone.h"
#include "mic/capture_device.h"
#include "rvl/mic.h"
#include "support/machine.h"
#include "wav_fixture.h"

namespace {

using host::microphone::RoundTrip;
using support::RunOnMachine;

constexpr MICOpenParams kLatencyParams = {1, 16, 18, MIC_SAMPLE_RATE};

// A loop whose capture hears the output `delayMs` late, scaled by `gain`,
// with seeded noise, a mains hum, and clicks in `lost` (by index) dropped.
class Loopback final : public host::microphone::AudioLoop {
public:
    double delayMs = 180.0;
    double gain = 0.3;
    double noise = 0.0;  // deviation, in sample units
    double hum = 0.0;    // amplitude of a 50 Hz hum
    std::vector<int> lost;
    bool fails = false;
    std::vector<size_t> clickStarts;  // for dropping clicks

    bool PlayAndCapture(const std::vector<int16_t>& play, uint32_t rate, double seconds,
                        std::vector<int16_t>* captured, std::string* error) override {
        if (fails) {
            *error = "no audio capture device";
            return false;
        }
        const auto total = static_cast<size_t>(seconds * rate);
        const auto delay = static_cast<size_t>(std::lround(delayMs * rate / 1000.0));
        uint32_t state = 12345;
        captured->assign(total, 0);
        for (size_t n = 0; n < total; ++n) {
            double value = 0.0;
            if (n >= delay && n - delay < play.size()) {
                value = gain * play[n - delay];
            }
            for (int index : lost) {
                size_t start = clickStarts.at(static_cast<size_t>(index)) + delay;
                if (n >= start && n < start + rate / 50) {
                    value = 0.0;
                }
            }
            state = state * 1664525u + 1013904223u;
            double uniform = static_cast<double>(state >> 8) / (1u << 24) - 0.5;
            value += noise * uniform * std::sqrt(12.0);
            value += hum * std::sin(2.0 * std::numbers::pi * 50.0 * n / rate);
            (*captured)[n] = static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
        }
        return true;
    }
};

TEST(MicLatency, TheClickTrainsRoundTripIsMeasuredWithinFiveMilliseconds) {
    const host::microphone::ClickTrain train =
        host::microphone::MakeClickTrain(MIC_SAMPLE_RATE, 8, 0.5);
    ASSERT_EQ(8u, train.clickStarts.size());
    struct Case {
        const char* name;
        double delayMs;
        double gain;
        double noise;
        double hum;
        std::vector<int> lost;
    };
    const Case cases[] = {
        {"180 ms, clean", 180.0, 0.3, 0.0, 0.0, {}},
        {"180 ms, a quiet microphone in a noisy room", 180.0, 0.05, 300.0, 400.0, {}},
        {"35 ms, a fast sound card", 35.0, 0.5, 50.0, 0.0, {}},
        {"330 ms, a slow wireless headset", 330.0, 0.2, 100.0, 0.0, {}},
        {"180 ms, three clicks lost", 180.0, 0.3, 100.0, 0.0, {0, 3, 6}},
        {"no delay at all", 0.0, 0.3, 20.0, 0.0, {}},
    };
    for (const Case& c : cases) {
        Loopback loop;
        loop.delayMs = c.delayMs;
        loop.gain = c.gain;
        loop.noise = c.noise;
        loop.hum = c.hum;
        loop.lost = c.lost;
        loop.clickStarts = train.clickStarts;
        const RoundTrip measured = host::microphone::Calibrate(loop);
        ASSERT_TRUE(measured.ok) << c.name << ": " << measured.error;
        EXPECT_NEAR(c.delayMs, measured.milliseconds, 5.0) << c.name;
        EXPECT_EQ(8 - static_cast<int>(c.lost.size()), measured.clicksHeard) << c.name;
        EXPECT_EQ(8, measured.clicks) << c.name;
    }
}

TEST(MicLatency, ALoopThatHearsNoClicksIsAFailureNotAMeasurement) {
    const host::microphone::ClickTrain train =
        host::microphone::MakeClickTrain(MIC_SAMPLE_RATE, 8, 0.5);
    struct Case {
        const char* name;
        Loopback loop;
        const char* reason;
    };
    Loopback silent;
    silent.gain = 0.0;
    Loopback noiseOnly;
    noiseOnly.gain = 0.0;
    noiseOnly.noise = 2000.0;
    Loopback mostLost;
    mostLost.lost = {0, 1, 2, 3, 4};
    mostLost.clickStarts = train.clickStarts;
    Loopback tooLate;
    tooLate.delayMs = 600.0;  // beyond the longest round trip looked for
    Loopback broken;
    broken.fails = true;
    const Case cases[] = {
        {"a silent capture", silent, "heard 0 of 8"},
        {"noise only", noiseOnly, "heard 0 of 8"},
        {"five of eight clicks lost", mostLost, "heard 3 of 8"},
        {"a delay beyond the window", tooLate, "of 8"},
        {"no capture device", broken, "no audio capture device"},
    };
    for (const Case& c : cases) {
        Loopback loop = c.loop;
        const RoundTrip measured = host::microphone::Calibrate(loop);
        EXPECT_FALSE(measured.ok) << c.name << ": " << measured.milliseconds;
        EXPECT_NE(std::string::npos, measured.error.find(c.reason))
            << c.name << ": " << measured.error;
    }
    // A capture shorter than the clicks: nothing read beyond its end.
    const std::vector<int16_t> shortCapture(100, 500);
    EXPECT_FALSE(host::microphone::MeasureRoundTrip(train, shortCapture, 0.4).ok);
    EXPECT_FALSE(host::microphone::MeasureRoundTrip(train, {}, 0.4).ok);
    EXPECT_FALSE(host::microphone::MeasureRoundTrip({}, shortCapture, 0.4).ok);
}

class MicLatencyOnMachine : public ::testing::Test {
protected:
    void TearDown() override {
        host::microphone::SetLatencyMilliseconds(0.0);
        std::string error;
        host::microphone::SetSource("silence", &error);
    }
};

TEST_F(MicLatencyOnMachine, TheDelayLeavesTheSamplesWhereTheyArrive) {
    // A file whose sample n is n: whatever the delay, the sample heard at
    // timeline index i is the file's i. The delay is taken off once, where
    // the game judges the samples (the karaoke session's song time), so a
    // recorded singer and a live one are judged alike.
    std::vector<int16_t> ramp(MIC_SAMPLE_RATE * 2);
    for (size_t n = 0; n < ramp.size(); ++n) {
        ramp[n] = static_cast<int16_t>(n % 30000);
    }
    const std::vector<uint8_t> file =
        wavfixture::Wav({1, 1, MIC_SAMPLE_RATE, 16}, wavfixture::Pcm16(ramp));
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("encore_mic_latency_" + std::to_string(::getpid()) + ".wav"))
                                 .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    struct Case {
        double latencyMs;
        double kept;  // what the judging reads back
    };
    const Case cases[] = {{0.0, 0.0}, {180.0, 180.0}, {20.0, 20.0}, {1000.0, 400.0}};
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(host::microphone::SetSource(path, &error)) << error;
        host::microphone::SetLatencyMilliseconds(c.latencyMs);
        EXPECT_EQ(c.kept, host::microphone::LatencyMilliseconds());
        EXPECT_EQ(0, RunOnMachine([&] {
                      micInit(nullptr, nullptr);
                      OSSleepTicks(OSMillisecondsToTicks(100));
                      int32_t handle = micOpen(0, &kLatencyParams);
                      ASSERT_GE(handle, 0);
                      const int64_t opened = static_cast<int64_t>(
                          static_cast<__int128>(host::Now()) * MIC_SAMPLE_RATE / OS_TIMER_CLOCK);
                      OSSleepTicks(OSMillisecondsToTicks(50));
                      int16_t group[28];
                      uint32_t length = sizeof group;
                      ASSERT_EQ(MIC_RESULT_OK, micRead(handle, group, &length));
                      ASSERT_EQ(sizeof group, length);
                      EXPECT_EQ(opened % 30000, group[0]) << c.latencyMs;
                      EXPECT_EQ((opened + 27) % 30000, group[27]) << c.latencyMs;
                  }));
    }
    std::filesystem::remove(path);
}

TEST(CaptureDevice, ABacklogIsCutToTheNewestSamples) {
    // A second captured before the game listens: the first take gets the
    // samples just before the kept backlog, not the second-old ones.
    auto device = host::microphone::CaptureDevice::Unopened();
    std::vector<int16_t> second(MIC_SAMPLE_RATE);
    for (size_t n = 0; n < second.size(); ++n) {
        second[n] = static_cast<int16_t>(n % 30000);
    }
    device->Receive(second.data(), second.size());
    constexpr size_t kBacklog = host::microphone::CaptureDevice::kKeptBacklog;
    int16_t taken[368];
    device->Take(taken, 368);
    const size_t first = second.size() - kBacklog - 368;
    EXPECT_EQ(static_cast<int16_t>(first % 30000), taken[0]);
    EXPECT_EQ(static_cast<int16_t>((first + 367) % 30000), taken[367]);
    // Then it runs on without a gap, and pads with silence once it is empty.
    std::vector<int16_t> rest(kBacklog + 10);
    device->Take(rest.data(), rest.size());
    EXPECT_EQ(static_cast<int16_t>((first + 368) % 30000), rest[0]);
    EXPECT_EQ(static_cast<int16_t>((second.size() - 1) % 30000), rest[kBacklog - 1]);
    for (size_t i = kBacklog; i < rest.size(); ++i) {
        EXPECT_EQ(0, rest[i]) << i;
    }
}

}  // namespace
