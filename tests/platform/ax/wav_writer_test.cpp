// The WAV writer of the host output.

#include "ax/wav_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "wav_reading.h"

namespace {

using ax_test::ParseWav;
using ax_test::ReadFile;
using host::ax::WavWriter;

std::string TempPath(const char* name) {
    return ::testing::TempDir() + name;
}

TEST(WavWriter, WritesLittleEndianSamplesUnderAnExactHeader) {
    const std::string path = TempPath("ax_wav_samples.wav");
    {
        WavWriter writer;
        ASSERT_TRUE(writer.Open(path, 32000, 2));
        const int16_t samples[] = {1, -2, 0x1234, -32768};
        writer.Append(samples, 2);
        writer.AppendSilence(3);
        EXPECT_EQ(writer.FramesWritten(), 5u);
    }  // the destructor closes the file
    const std::vector<uint8_t> bytes = ReadFile(path);
    const auto info = ParseWav(bytes);
    ASSERT_TRUE(info.valid);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 32000u);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.dataBytes, 20u);
    const std::vector<uint8_t> data(bytes.begin() + 44, bytes.end());
    EXPECT_EQ(data, (std::vector<uint8_t>{0x01, 0x00, 0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80, 0, 0,
                                          0,    0,    0,    0,    0,    0,    0,    0,    0, 0}));
    std::remove(path.c_str());
}

TEST(WavWriter, HeaderIsValidAfterEveryFlushWhileStillOpen) {
    const std::string path = TempPath("ax_wav_flush.wav");
    WavWriter writer;
    ASSERT_TRUE(writer.Open(path, 32000, 2));
    EXPECT_TRUE(ParseWav(ReadFile(path)).valid);  // empty but valid from the start
    // More than a second of audio triggers a flush by itself.
    std::vector<int16_t> samples(2 * 40000, 5);
    writer.Append(samples.data(), 40000);
    const auto flushed = ParseWav(ReadFile(path));
    ASSERT_TRUE(flushed.valid);
    EXPECT_EQ(flushed.dataBytes, 40000u * 4);
    writer.Append(samples.data(), 10);
    writer.Flush();
    EXPECT_EQ(ParseWav(ReadFile(path)).dataBytes, 40010u * 4);
    writer.Close();
    std::remove(path.c_str());
}

TEST(WavWriter, UnwritablePathFailsCleanly) {
    WavWriter writer;
    EXPECT_FALSE(writer.Open("/nonexistent-directory/out.wav", 32000, 2));
    EXPECT_FALSE(writer.IsOpen());
    const int16_t samples[2] = {1, 2};
    writer.Append(samples, 1);  // ignored
    EXPECT_EQ(writer.FramesWritten(), 0u);
}

}  // namespace
