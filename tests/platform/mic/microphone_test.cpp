// The USB microphone on the virtual timeline: sources, accumulation up to the
// buffer limit, reads, plugging and the library's error answers.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/machine.h"
#include "host/microphone.h"
#include "rvl/mic.h"
#include "support/machine.h"
#include "wav_fixture.h"

namespace {

using support::RunOnMachine;

constexpr int16_t kRampLength = 30000;
constexpr MICOpenParams kParams = {1, 16, 18, MIC_SAMPLE_RATE};

void SleepFor(OSTime ticks) {
    OSSleepTicks(ticks);
}

// Timeline index of the sample heard at the current time.
int64_t HeardIndex() {
    return static_cast<int64_t>(static_cast<__int128>(host::Now()) * MIC_SAMPLE_RATE /
                                OS_TIMER_CLOCK);
}

std::vector<int16_t> ReadAll(int32_t handle) {
    std::vector<int16_t> samples(MIC_MAX_BUFFERED_SAMPLES + 100);
    uint32_t length = static_cast<uint32_t>(samples.size() * 2);
    EXPECT_EQ(MIC_RESULT_OK, micRead(handle, samples.data(), &length));
    samples.resize(length / 2);
    return samples;
}

// A file whose sample n is n modulo kRampLength, so a sample tells its time.
std::string WriteRampFile(uint32_t rate, size_t count) {
    std::vector<int16_t> ramp(count);
    for (size_t n = 0; n < count; ++n) {
        ramp[n] = static_cast<int16_t>(n % kRampLength);
    }
    std::vector<uint8_t> file = wavfixture::Wav({1, 1, rate, 16}, wavfixture::Pcm16(ramp));
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("encore_mic_ramp_" + std::to_string(::getpid()) + "_" + std::to_string(rate) + ".wav"))
            .string();
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    return path;
}

class Microphone : public ::testing::Test {
protected:
    void TearDown() override {
        std::string error;
        host::microphone::SetSource("silence", &error);
    }
};

TEST_F(Microphone, AnswersBeforeInitialisationAndForBadArguments) {
    EXPECT_EQ(0, RunOnMachine([] {
                  EXPECT_EQ(MIC_RESULT_NOT_INITIALISED, micGetAvailableBytes(0));
                  EXPECT_EQ(MIC_RESULT_NOT_INITIALISED, micProbe(0, nullptr));
                  EXPECT_EQ(MIC_RESULT_NOT_INITIALISED, micOpen(0, &kParams));
                  ASSERT_EQ(MIC_RESULT_OK, micInit(nullptr, nullptr));

                  MICDescription description{};
                  EXPECT_EQ(MIC_RESULT_OK, micProbe(0, &description));
                  EXPECT_NE('\0', description.name[0]);
                  struct Case {
                      int32_t index;
                      MICOpenParams params;
                      int32_t probe;
                      int32_t open;
                  };
                  const Case cases[] = {
                      {1, kParams, MIC_RESULT_NO_DEVICE, MIC_RESULT_NO_DEVICE},
                      {3, kParams, MIC_RESULT_NO_DEVICE, MIC_RESULT_NO_DEVICE},
                      {4, kParams, MIC_RESULT_INVALID, MIC_RESULT_INVALID},
                      {-1, kParams, MIC_RESULT_INVALID, MIC_RESULT_INVALID},
                      {0, {2, 16, 18, MIC_SAMPLE_RATE}, MIC_RESULT_OK, MIC_RESULT_INVALID},
                      {0, {1, 8, 18, MIC_SAMPLE_RATE}, MIC_RESULT_OK, MIC_RESULT_INVALID},
                      {0, {1, 16, 18, 44100}, MIC_RESULT_OK, MIC_RESULT_INVALID},
                  };
                  for (const Case& test : cases) {
                      EXPECT_EQ(test.probe, micProbe(test.index, nullptr)) << test.index;
                      EXPECT_EQ(test.open, micOpen(test.index, &test.params)) << test.index;
                  }
                  EXPECT_EQ(MIC_RESULT_INVALID, micOpen(0, nullptr));

                  int32_t handle = micOpen(0, &kParams);
                  ASSERT_GE(handle, 0);
                  EXPECT_EQ(MIC_RESULT_BUSY, micOpen(0, &kParams));
                  EXPECT_EQ(MIC_RESULT_UNPLUGGED, micGetAvailableBytes(handle + 1));
                  EXPECT_EQ(MIC_RESULT_INVALID, micRead(handle, nullptr, nullptr));
                  EXPECT_EQ(MIC_RESULT_OK, micSetVolume(handle, 112));
                  EXPECT_EQ(112, host::microphone::Volume());
                  EXPECT_EQ(MIC_RESULT_OK, micClose(handle));
                  EXPECT_EQ(MIC_RESULT_UNPLUGGED, micClose(handle));
                  EXPECT_EQ(MIC_RESULT_UNPLUGGED, micGetAvailableBytes(handle));
              }));
}

TEST_F(Microphone, AFileIsHeardAtTwentyTwoKilohertzOfVirtualTime) {
    // The 44.1 kHz file comes out at 22,050 Hz, every second sample.
    for (uint32_t rate : {22050u, 44100u}) {
        std::string error;
        ASSERT_TRUE(host::microphone::SetSource(WriteRampFile(rate, rate * 3), &error)) << error;
        const int16_t step = rate == 22050 ? 1 : 2;
        EXPECT_EQ(0, RunOnMachine([&] {
                      micInit(nullptr, nullptr);
                      SleepFor(OSMillisecondsToTicks(200));
                      int32_t handle = micOpen(0, &kParams);
                      ASSERT_GE(handle, 0);
                      int64_t opened = HeardIndex();
                      SleepFor(OSMillisecondsToTicks(100));
                      int32_t bytes = micGetAvailableBytes(handle);
                      int64_t heard = HeardIndex();
                      EXPECT_EQ((heard - opened) * 2, bytes);
                      EXPECT_NEAR(2205 * 2, bytes, 4);

                      // Whole groups of 28, as the game reads them.
                      int16_t group[28];
                      uint32_t length = sizeof group;
                      ASSERT_EQ(MIC_RESULT_OK, micRead(handle, group, &length));
                      EXPECT_EQ(sizeof group, length);
                      EXPECT_EQ(opened * step % kRampLength, group[0]);
                      for (int i = 1; i < 28; ++i) {
                          EXPECT_EQ(group[i - 1] + step, group[i]);
                      }
                      EXPECT_EQ(bytes - 56, micGetAvailableBytes(handle));

                      // The rest continues without a gap up to now.
                      std::vector<int16_t> rest = ReadAll(handle);
                      ASSERT_FALSE(rest.empty());
                      EXPECT_EQ(group[27] + step, rest.front());
                      EXPECT_EQ((HeardIndex() - 1) * step % kRampLength, rest.back());
                      EXPECT_EQ(0, micGetAvailableBytes(handle));
                  }));
    }
}

TEST_F(Microphone, UnreadSamplesAreKeptUpToTheLimitAndTheOldestDropped) {
    std::string error;
    ASSERT_TRUE(host::microphone::SetSource(WriteRampFile(22050, 22050 * 3), &error)) << error;
    EXPECT_EQ(0, RunOnMachine([] {
                  micInit(nullptr, nullptr);
                  int32_t handle = micOpen(0, &kParams);
                  ASSERT_GE(handle, 0);
                  // 150 ms is 3,307 samples: all kept; 150 ms more overflows.
                  SleepFor(OSMillisecondsToTicks(150));
                  EXPECT_LT(micGetAvailableBytes(handle), int32_t{MIC_MAX_BUFFERED_SAMPLES * 2});
                  SleepFor(OSMillisecondsToTicks(150));
                  EXPECT_EQ(int32_t{MIC_MAX_BUFFERED_SAMPLES * 2}, micGetAvailableBytes(handle));
                  SleepFor(OSMillisecondsToTicks(1000));
                  std::vector<int16_t> kept = ReadAll(handle);
                  ASSERT_EQ(MIC_MAX_BUFFERED_SAMPLES, kept.size());
                  EXPECT_EQ((HeardIndex() - 1) % kRampLength, kept.back());
                  EXPECT_EQ((HeardIndex() - MIC_MAX_BUFFERED_SAMPLES) % kRampLength, kept.front());
              }));
}

TEST_F(Microphone, UnpluggingClosesTheHandleAndPluggingAgainNeedsANewOpen) {
    EXPECT_EQ(0, RunOnMachine([] {
                  micInit(nullptr, nullptr);
                  int32_t handle = micOpen(0, &kParams);
                  ASSERT_GE(handle, 0);
                  host::microphone::SchedulePlugged(host::Now() + OSMillisecondsToTicks(10), false);
                  SleepFor(OSMillisecondsToTicks(5));
                  EXPECT_GE(micGetAvailableBytes(handle), 0);
                  SleepFor(OSMillisecondsToTicks(10));
                  EXPECT_FALSE(host::microphone::IsPlugged());
                  EXPECT_EQ(MIC_RESULT_UNPLUGGED, micGetAvailableBytes(handle));
                  int16_t sample;
                  uint32_t length = sizeof sample;
                  EXPECT_EQ(MIC_RESULT_UNPLUGGED, micRead(handle, &sample, &length));
                  EXPECT_EQ(MIC_RESULT_NO_DEVICE, micProbe(0, nullptr));
                  EXPECT_EQ(MIC_RESULT_NO_DEVICE, micOpen(0, &kParams));

                  host::microphone::SetPlugged(true);
                  EXPECT_EQ(MIC_RESULT_OK, micProbe(0, nullptr));
                  EXPECT_EQ(MIC_RESULT_UNPLUGGED, micGetAvailableBytes(handle));
                  int32_t again = micOpen(0, &kParams);
                  ASSERT_GE(again, 0);
                  EXPECT_NE(handle, again);
                  EXPECT_EQ(0, micGetAvailableBytes(again));
              }));
}

TEST_F(Microphone, ToneMuteAndNoMicrophoneSources) {
    std::string error;
    // 441 Hz repeats every 50 samples.
    ASSERT_TRUE(host::microphone::SetSource("tone:441", &error)) << error;
    EXPECT_EQ(
        0, RunOnMachine([] {
            micInit(nullptr, nullptr);
            int32_t handle = micOpen(0, &kParams);
            SleepFor(OSMillisecondsToTicks(20));
            std::vector<int16_t> tone = ReadAll(handle);
            ASSERT_GE(tone.size(), 400u);
            for (size_t i = 50; i < tone.size(); ++i) {
                EXPECT_NEAR(tone[i - 50], tone[i], 1) << i;
            }
            auto [low, high] = std::minmax_element(tone.begin(), tone.end());
            // Half full scale; the samples nearest the crest of a 50-sample
            // period reach cos(pi / 50) of it.
            EXPECT_NEAR(16383 - 16, *high, 20);
            EXPECT_NEAR(-16383 + 16, *low, 20);

            ASSERT_EQ(MIC_RESULT_OK, micSetMute(handle, TRUE));
            EXPECT_TRUE(host::microphone::Muted());
            SleepFor(OSMillisecondsToTicks(10));
            std::vector<int16_t> muted = ReadAll(handle);
            ASSERT_FALSE(muted.empty());
            EXPECT_TRUE(std::all_of(muted.begin(), muted.end(), [](int16_t s) { return s == 0; }));
        }));

    ASSERT_TRUE(host::microphone::SetSource("none", &error)) << error;
    EXPECT_EQ(0, RunOnMachine([] {
                  micInit(nullptr, nullptr);
                  EXPECT_FALSE(host::microphone::IsPlugged());
                  EXPECT_EQ(MIC_RESULT_NO_DEVICE, micProbe(0, nullptr));
              }));
}

TEST_F(Microphone, UnusableSourcesAreRefusedAndTheOldOneStays) {
    std::string error;
    ASSERT_TRUE(host::microphone::SetSource("none", &error));
    std::string notWav = (std::filesystem::temp_directory_path() /
                          ("encore_mic_not_" + std::to_string(::getpid()) + ".wav"))
                             .string();
    std::ofstream(notWav) << "hello";
    for (const char* choice : {"", "tone:", "tone:0", "tone:11026", "tone:abc", "tone:440Hz",
                               "/nonexistent/encore.wav", notWav.c_str()}) {
        error.clear();
        EXPECT_FALSE(host::microphone::SetSource(choice, &error)) << choice;
        EXPECT_FALSE(error.empty()) << choice;
    }
    EXPECT_EQ(0, RunOnMachine([] { EXPECT_FALSE(host::microphone::IsPlugged()); }));
}

}  // namespace
