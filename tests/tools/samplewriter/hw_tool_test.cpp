// encore-tool's sample commands for DSP-ADPCM: writing (and refusing) a
// hardware sample, its payload in "sample info", and "sample render" through
// HwPlayer and HwPan2D on the machine's DSP voices with the host's stereo
// output.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "sample_commands.h"
#include "support/pcm_wav_image.h"
#include "support/temp_folder_test.h"
#include "wav_file.h"

namespace {

using Channels = std::vector<std::vector<int16_t>>;

std::vector<int16_t> Sine(size_t count, double hz) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<int16_t>(
            std::lround(16000.0 * std::sin(2.0 * 3.14159265358979 * hz * i / 32000.0)));
    }
    return out;
}

double Rms(const std::vector<int16_t>& samples) {
    double sum = 0.0;
    for (int16_t value : samples) {
        sum += static_cast<double>(value) * value;
    }
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class HwSampleTool : public support::TempFolderTest {
protected:
    HwSampleTool() : TempFolderTest("encore-hw-sample-tool") {}

    int Run(std::vector<std::string> arguments, std::string* output = nullptr) {
        std::FILE* sink = std::tmpfile();
        const int code = sampletool::RunSampleCommand(arguments, sink, sink);
        if (output != nullptr) {
            std::rewind(sink);
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, sink) != nullptr) {
                *output += buffer;
            }
        }
        std::fclose(sink);
        return code;
    }
    std::string Path(const char* name) const { return (mFolder / name).string(); }
    void WriteWav(const char* name, const Channels& channels) {
        ASSERT_TRUE(host::WriteHostFile(Path(name), testsupport::PcmWavImage(channels, 32000)));
    }
};

TEST_F(HwSampleTool, SevenChannelsAreRefusedAndNothingIsWritten) {
    WriteWav("seven.wav", Channels(7, Sine(1000, 440.0)));
    std::string output;
    EXPECT_EQ(Run({"write", "--codec", "dspadpcm", Path("seven.wav"), Path("seven")}, &output), 1);
    EXPECT_NE(output.find("1 to 6 channels"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(Path("seven.snr")));
    EXPECT_EQ(
        Run({"write", "--codec", "dspadpcm", "--play-type", "1", Path("seven.wav"), Path("seven")}),
        2)
        << "hardware samples are whole samples in memory";
}

TEST_F(HwSampleTool, InfoPrintsThePayload) {
    WriteWav("tone.wav", Channels(2, Sine(700, 440.0)));
    ASSERT_EQ(Run({"write", "--codec", "dspadpcm", "--loop", "28", Path("tone.wav"), Path("tone")}),
              0);
    std::string output;
    ASSERT_EQ(Run({"info", Path("tone.snr")}, &output), 0);
    // 700 samples: the last one, 699, is nibble 49 x 16 + 2 + 13; the loop
    // start 28 begins the third frame.
    EXPECT_NE(output.find("codec 8 channels 2 rate 32000"), std::string::npos) << output;
    EXPECT_NE(output.find("loop nibble 34 end nibble 799 stride 400"), std::string::npos) << output;
    EXPECT_NE(output.find("channel 1: predictor/scale"), std::string::npos) << output;
}

TEST_F(HwSampleTool, RenderPlacesAMonoSineByItsAzimuth) {
    WriteWav("sine.wav", {Sine(16000, 440.0)});
    ASSERT_EQ(Run({"write", "--codec", "dspadpcm", Path("sine.wav"), Path("sine")}), 0);
    const struct {
        const char* azimuth;
        bool leftSilent;
    } cases[] = {{"90", true}, {"0", false}};
    for (const auto& c : cases) {
        const std::string out = Path("out.wav");
        ASSERT_EQ(Run({"render", Path("sine"), "--seconds", "0.4", out, "--azimuth", c.azimuth}),
                  0);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(host::ReadHostFile(out, bytes));
        samplewriter::PcmWav wav;
        std::string error;
        ASSERT_TRUE(samplewriter::ReadPcmWav(bytes, &wav, &error)) << error;
        ASSERT_EQ(wav.channels.size(), 2u);
        EXPECT_EQ(wav.channels[0].size(), 12800u);
        const double left = Rms(wav.channels[0]);
        const double right = Rms(wav.channels[1]);
        EXPECT_GT(right, 3000.0) << c.azimuth;
        if (c.leftSilent) {
            EXPECT_EQ(left, 0.0) << c.azimuth;
        } else {
            for (size_t i = 0; i < wav.channels[0].size(); ++i) {
                ASSERT_EQ(wav.channels[0][i], wav.channels[1][i]) << c.azimuth << " " << i;
            }
        }
    }
    EXPECT_EQ(Run({"render", Path("sine"), "--seconds", "0.4", Path("x.wav"), "--azimuth", "left"}),
              2);
}

}  // namespace
