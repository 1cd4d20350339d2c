// encore-tool's sample commands end to end: a WAV written into sample files
// and rendered back through the game's SndPlayer1.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "host/host_file.h"
#include "sample_commands.h"
#include "sample_fixture.h"
#include "support/pcm_wav_image.h"
#include "support/temp_folder_test.h"
#include "wav_file.h"
#include "xas_encoder.h"

namespace {

using Channels = std::vector<std::vector<int16_t>>;

// Turns a decoded float into the sample the rendered WAV should hold. The limits are tested before
// the cast because converting an out-of-range float to int16_t is undefined: 1.0 scales to 32768
// and is held at 32767, while -1.0 gives exactly -32768.
int16_t Pcm16(float value) {
    const float scaled = std::nearbyint(value * 32768.0f);
    return scaled >= 32767.0f
               ? int16_t{32767}
               : (scaled <= -32768.0f ? int16_t{-32768} : static_cast<int16_t>(scaled));
}

class SampleTool : public support::TempFolderTest {
protected:
    SampleTool() : TempFolderTest("encore-sample-tool") {}

    // Runs one command with both of its output streams sent to a temporary file, and returns its
    // exit code.
    int Run(std::vector<std::string> arguments) {
        std::FILE* sink = std::tmpfile();
        const int code = sampletool::RunSampleCommand(arguments, sink, sink);
        std::fclose(sink);
        return code;
    }

    // Writes `channels`, renders `seconds` back and returns the rendering.
    samplewriter::PcmWav RoundTrip(const Channels& channels, const std::string& codec,
                                   const std::string& playType, double seconds,
                                   const std::string& loop = "") {
        const std::string in = (mFolder / "in.wav").string();
        const std::string base = (mFolder / "song").string();
        const std::string out = (mFolder / "out.wav").string();
        EXPECT_TRUE(host::WriteHostFile(in, testsupport::PcmWavImage(channels, 32000)));
        std::vector<std::string> write = {"write",  "--codec", codec, "--play-type",
                                          playType, "--chunk", "2048"};
        // The option has to go in before the two paths, which end the argument list.
        if (!loop.empty()) {
            write.insert(write.end(), {"--loop", loop});
        }
        write.insert(write.end(), {in, base});
        EXPECT_EQ(Run(write), 0);
        EXPECT_EQ(Run({"info", base + ".snr"}), 0);
        // to_string keeps six decimals, enough for the lengths used here: 0.25 s, and 18432 /
        // 32000 = 0.576 s.
        EXPECT_EQ(Run({"render", base, "--seconds", std::to_string(seconds), out}), 0);
        std::vector<uint8_t> bytes;
        EXPECT_TRUE(host::ReadHostFile(out, bytes));
        samplewriter::PcmWav wav;
        std::string error;
        EXPECT_TRUE(samplewriter::ReadPcmWav(bytes, &wav, &error)) << error;
        return wav;
    }
};

TEST_F(SampleTool, Pcm16RoundTripsUnchangedInEveryPlayType) {
    // The ramp passes 32767 at index 5110 and wraps to -32766, so values near both ends of the
    // 16-bit range are covered.
    const Channels channels = {sampletest::Ramp(7000, -3000, 7),
                               sampletest::Sine(7000, 300.0, 0.7)};
    for (const char* playType : {"0", "1", "2"}) {
        const samplewriter::PcmWav wav = RoundTrip(channels, "pcm16be", playType, 0.25);
        ASSERT_EQ(wav.channels.size(), 2u) << playType;
        // 0.25 s at 32 kHz is 8000 samples: the 7000 written and then 1000 of silence, which is
        // where index 7500 lies.
        ASSERT_EQ(wav.channels[0].size(), 8000u);
        for (size_t c = 0; c < 2; ++c) {
            for (size_t i = 0; i < 7000; ++i) {
                ASSERT_EQ(wav.channels[c][i], channels[c][i]) << playType << " " << c << " " << i;
            }
            EXPECT_EQ(wav.channels[c][7500], 0);
        }
    }
}

TEST_F(SampleTool, Xas1RendersTheEncoderReferenceAndLoopsExactly) {
    const Channels channels = {sampletest::Sine(6144, 440.0, 0.5)};
    // Chunks of 2048 samples: the reference decodes them one by one.
    std::vector<float> reference;
    for (size_t start = 0; start < 6144; start += 2048) {
        // Encoded on its own, as the 2048-sample chunks of the written file are, so that the
        // reference can be compared sample for sample.
        const std::vector<int16_t> piece(
            channels[0].begin() + static_cast<std::ptrdiff_t>(start),
            channels[0].begin() + static_cast<std::ptrdiff_t>(start + 2048));
        const auto decoded =
            samplewriter::DecodeXas1Reference(samplewriter::EncodeXas1({piece}), 1, 2048);
        reference.insert(reference.end(), decoded[0].begin(), decoded[0].end());
    }
    for (const char* playType : {"0", "1", "2"}) {
        // Loop from 2048: the whole sample, then [2048, 6144) three times.
        const samplewriter::PcmWav wav =
            RoundTrip(channels, "xas1", playType, (6144.0 + 3 * 4096.0) / 32000.0, "2048");
        ASSERT_EQ(wav.channels.size(), 1u);
        ASSERT_EQ(wav.channels[0].size(), 6144u + 3 * 4096u);
        for (size_t i = 0; i < wav.channels[0].size(); ++i) {
            // Maps an output index to its place in the sample. 6144 is the first looped sample and
            // maps to 2048, 10239 maps to the last one, 6143, and 10240 starts the next turn at
            // 2048.
            const size_t source = i < 6144 ? i : 2048 + (i - 6144) % 4096;
            ASSERT_EQ(wav.channels[0][i], Pcm16(reference[source])) << playType << " " << i;
        }
    }
}

// Exit code 2 stands for arguments the tool refuses, 1 for well-formed commands whose files are
// absent or unreadable. The refused write commands name files the test never creates, yet give 2,
// so the arguments are judged before any input is opened.
TEST_F(SampleTool, RefusesBadArgumentsAndFiles) {
    EXPECT_EQ(Run({}), 2);
    EXPECT_EQ(Run({"write", "--codec", "mp3", "--play-type", "0", "a.wav", "b"}), 2);
    EXPECT_EQ(Run({"write", "--codec", "xas1", "--play-type", "3", "a.wav", "b"}), 2);
    EXPECT_EQ(Run({"write", "--codec", "xas1", "--play-type", "0", (mFolder / "none.wav").string(),
                   (mFolder / "b").string()}),
              1);
    const std::string junk = (mFolder / "junk.snr").string();
    ASSERT_TRUE(host::WriteHostFile(junk, {0x10, 0x20}));
    EXPECT_EQ(Run({"info", junk}), 1);
    // render takes the base name without its extension, so this reaches the two-byte junk.snr
    // written above.
    EXPECT_EQ(Run({"render", (mFolder / "junk").string(), "--seconds", "1", junk + ".wav"}), 1);
    EXPECT_EQ(Run({"render", "x", "--seconds", "-1", "y.wav"}), 2);
}

}  // namespace
