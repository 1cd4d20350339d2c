// Decoding of WAV files for the microphone, and resampling to its rate.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/microphone.h"
#include "wav_fixture.h"

namespace {

using host::microphone::ReadWav;
using host::microphone::Resample;
using host::microphone::WavAudio;
using wavfixture::Format;
using wavfixture::Wav;

TEST(WavReader, DecodesEverySupportedFormatToMono16) {
    std::vector<uint8_t> float32;
    for (float value : {0.5f, -1.0f}) {
        uint32_t raw;
        std::memcpy(&raw, &value, sizeof raw);
        wavfixture::Put32(float32, raw);
    }
    struct Case {
        const char* label;
        Format format;
        std::vector<uint8_t> data;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"16-bit mono", {}, wavfixture::Pcm16({0, 1000, -32768, 32767}), {0, 1000, -32768, 32767}},
        {"16-bit stereo averaged", {1, 2}, wavfixture::Pcm16({1000, 3000, -200, 200}), {2000, 0}},
        {"8-bit unsigned", {1, 1, 22050, 8}, {128, 255, 0}, {0, 32512, -32768}},
        {"24-bit", {1, 1, 22050, 24}, {0x00, 0x00, 0x40, 0x00, 0x00, 0xC0}, {16384, -16384}},
        {"32-bit float", {3, 1, 22050, 32}, float32, {16384, -32768}},
        {"extensible PCM", {0xFFFE, 1, 22050, 16, 1}, wavfixture::Pcm16({123}), {123}},
        // A data chunk that ends in half a sample: the whole samples count.
        {"odd data size", {}, {0x10, 0x00, 0x20}, {16}},
    };
    for (const Case& test : cases) {
        WavAudio audio;
        std::string error;
        std::vector<uint8_t> file = Wav(test.format, test.data);
        ASSERT_TRUE(ReadWav(file.data(), file.size(), &audio, &error))
            << test.label << ": " << error;
        EXPECT_EQ(22050u, audio.sampleRate) << test.label;
        EXPECT_EQ(test.expected, audio.samples) << test.label;
    }
}

TEST(WavReader, SkipsOtherChunksWithTheirPadding) {
    std::vector<uint8_t> file =
        Wav({}, wavfixture::Pcm16({7, 8}), {{"LIST", {'a', 'b', 'c'}}, {"junk", {}}});
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(ReadWav(file.data(), file.size(), &audio, &error)) << error;
    EXPECT_EQ((std::vector<int16_t>{7, 8}), audio.samples);
}

TEST(WavReader, ADataChunkLongerThanTheFileIsReadAsFarAsItGoes) {
    std::vector<uint8_t> file = Wav({}, wavfixture::Pcm16({1, 2, 3}));
    file.erase(file.end() - 3, file.end());  // cut in the middle of the second sample
    WavAudio audio;
    std::string error;
    ASSERT_TRUE(ReadWav(file.data(), file.size(), &audio, &error)) << error;
    EXPECT_EQ((std::vector<int16_t>{1}), audio.samples);
}

TEST(WavReader, RefusesWhatItCannotRead) {
    std::vector<uint8_t> good = Wav({}, wavfixture::Pcm16({1}));
    std::vector<uint8_t> notRiff = good;
    notRiff[0] = 'X';
    std::vector<uint8_t> notWave = good;
    notWave[8] = 'X';
    std::vector<uint8_t> dataFirst = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    wavfixture::PutChunk(dataFirst, "data", wavfixture::Pcm16({1}));
    wavfixture::PutChunk(dataFirst, "fmt ", wavfixture::FormatChunk({}));
    std::vector<uint8_t> shortFormat = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    wavfixture::PutChunk(shortFormat, "fmt ", {1, 0, 1, 0});
    std::vector<uint8_t> noData = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    wavfixture::PutChunk(noData, "fmt ", wavfixture::FormatChunk({}));
    std::vector<uint8_t> hugeChunk = {'R', 'I', 'F', 'F', 0,   0,   0,    0,    'W',  'A',
                                      'V', 'E', 'L', 'I', 'S', 'T', 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<uint8_t> badAlign = good;
    badAlign[12 + 8 + 12] = 4;  // block alignment of the format chunk

    struct Case {
        const char* label;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header only", {'R', 'I', 'F', 'F'}},
        {"not RIFF", notRiff},
        {"not WAVE", notWave},
        {"data before format", dataFirst},
        {"short format chunk", shortFormat},
        {"no data", noData},
        {"chunk size past the end", hugeChunk},
        {"block alignment mismatch", badAlign},
        {"ADPCM", Wav({2, 1, 22050, 4}, {0, 0})},
        {"12-bit", Wav({1, 1, 22050, 12}, {0, 0})},
        {"16-bit float", Wav({3, 1, 22050, 16}, {0, 0})},
        {"no channels", Wav({1, 0, 22050, 16}, {})},
        {"nine channels", Wav({1, 9, 22050, 16}, wavfixture::Pcm16({1, 2, 3, 4, 5, 6, 7, 8, 9}))},
        {"rate zero", Wav({1, 1, 0, 16}, wavfixture::Pcm16({1}))},
        {"extensible ADPCM", Wav({0xFFFE, 1, 22050, 16, 2}, wavfixture::Pcm16({1}))},
    };
    for (const Case& test : cases) {
        WavAudio audio;
        std::string error;
        EXPECT_FALSE(ReadWav(test.file.data(), test.file.size(), &audio, &error)) << test.label;
        EXPECT_FALSE(error.empty()) << test.label;
    }
}

TEST(Resample, KeepsTheRateOrInterpolatesLinearly) {
    struct Case {
        const char* label;
        std::vector<int16_t> in;
        uint32_t from;
        std::vector<int16_t> expected;
    };
    const Case cases[] = {
        {"same rate", {1, 2, 3}, 22050, {1, 2, 3}},
        {"half rate doubles", {0, 100, 200}, 11025, {0, 50, 100, 150, 200, 200}},
        {"double rate halves", {0, 10, 20, 30, 40}, 44100, {0, 20, 40}},
        {"empty", {}, 44100, {}},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.expected, Resample(test.in, test.from, 22050)) << test.label;
    }
    // 48 kHz to 22,050 Hz: a second stays a second.
    EXPECT_EQ(22050u, Resample(std::vector<int16_t>(48000, 5), 48000, 22050).size());
}

}  // namespace
