// The DSP-ADPCM encoder: its sample layout for every header size and channel
// count, the host DSP's reading of every channel (loops included) against the
// encoder's reference decode, the quality of a sine, and what it refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio/engine/HwSampleLayout.h"
#include "ax/sample_memory.h"
#include "ax/sample_reader.h"
#include "dsp_adpcm_encoder.h"
#include "rvl/ax.h"

namespace {

using Channels = std::vector<std::vector<int16_t>>;
using samplewriter::DspAdpcmSample;
namespace ac = qz::audio::core;

constexpr double kPi = 3.14159265358979;

// Three inharmonic tones of -16 dBFS each, a signal no single predictor fits.
std::vector<int16_t> Chord(size_t count) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / 32000.0;
        // The three tones peak at 15600 together, so the cast to 16 bits cannot overflow.
        out[i] = static_cast<int16_t>(std::lround(5200.0 * (std::sin(2.0 * kPi * 311.0 * t) +
                                                            std::sin(2.0 * kPi * 1733.0 * t) +
                                                            std::sin(2.0 * kPi * 4409.0 * t))));
    }
    return out;
}

// `amplitude` is a fraction of full scale: 0.5 peaks near 16384, and anything above 1.0 would
// overflow the cast. The rate is fixed at 32000 Hz, the same rate the tests pass to the writer.
std::vector<int16_t> Sine(size_t count, double hz, double amplitude, double phase = 0.0) {
    std::vector<int16_t> out(count);
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * kPi * hz * i / 32000.0 + phase)));
    }
    return out;
}

// Each channel a different tone so that channels cannot stand in for each
// other.
Channels Tones(size_t channels, size_t count) {
    Channels out;
    for (size_t c = 0; c < channels; ++c) {
        // The phase step makes even the first samples differ; without it every channel would begin
        // at 0.
        out.push_back(Sine(count, 220.0 * static_cast<double>(c + 1), 0.4, 0.3 * c));
    }
    return out;
}

// A voice reading channel `c` of `sample`, set up as the hardware player
// sets it up, with the sample at physical address 0.
AXVoice VoiceFor(const ac::HwSampleLayout& layout, uint32_t c) {
    const ac::HwChannelRecord record = layout.ReadChannelRecord(c);
    // AX addresses ADPCM data in nibbles, so the byte offset is doubled: data at byte 112 starts
    // at nibble 224. Adding the header size to the payload offset measures from the start of the
    // whole sample, which is what sits at address 0.
    const uint32_t start =
        static_cast<uint32_t>(layout.ChannelData(c) - layout.mpPayload + layout.mHeader.mBytes) * 2;
    AXVoice voice{};
    voice.state = AX_VOICE_RUN;
    voice.addr.format = AX_FORMAT_ADPCM;
    voice.addr.looping = layout.mHeader.mLoop;
    // The first two nibbles of each 16-nibble frame are its predictor and scale byte, so the first
    // playable address is start + 2. The layout's own loop and end nibbles already count the frame
    // headers.
    voice.addr.loopAddress = layout.mHeader.mLoop != 0 ? start + layout.mLoopNibble : start + 2;
    voice.addr.endAddress = start + layout.mEndNibble;
    voice.addr.currentAddress = start + 2;
    for (int i = 0; i < 16; ++i) {
        voice.adpcm.coefficients[i] = record.mCoefficients[i];
    }
    // Playback begins past the first frame's header byte, so the voice has to be given that
    // frame's predictor and scale here.
    voice.adpcm.predictorScale = record.mPredictorScale;
    if (layout.mHeader.mLoop != 0) {
        voice.adpcmLoop = {record.mLoopPredictorScale, record.mLoopHistory1, record.mLoopHistory2};
    }
    return voice;
}

// Compares total signal energy with total error energy, so 30 dB means the error holds a
// thousandth of the signal's energy. `decoded` must be at least as long as `reference`, as its
// length is not checked.
double SnrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded) {
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = 0; i < reference.size(); ++i) {
        const double difference = static_cast<double>(decoded[i]) - reference[i];
        signal += static_cast<double>(reference[i]) * reference[i];
        noise += difference * difference;
    }
    // The floor keeps a perfect decode from dividing by zero.
    return 10.0 * std::log10(signal / std::max(noise, 1e-9));
}

TEST(DspAdpcmWriter, EveryChannelStartsEightAlignedAndReadsBack) {
    for (bool loop : {false, true}) {
        for (size_t channels = 1; channels <= 6; ++channels) {
            // A frame holds 14 samples, and these lengths vary how full the last one is: 1013
            // samples leave 5 in it, 1026 leave 4, and 1078 fill 77 frames exactly.
            const size_t count = 1000 + 13 * channels;
            // 337 is 24 * 14 + 1, so the loop starts inside a frame and not on its first sample.
            const uint32_t loopStart = loop ? 337 : 0;
            DspAdpcmSample sample;
            std::string error;
            ASSERT_TRUE(samplewriter::WriteDspAdpcmSample(Tones(channels, count), 32000, loop,
                                                          loopStart, &sample, &error))
                << error;
            EXPECT_EQ(sample.headerBytes, loop ? 12u : 8u);
            ac::HwSampleLayout layout;
            ASSERT_TRUE(ac::ReadHwSampleLayout(sample.bytes.data(), sample.bytes.size(), &layout));
            EXPECT_EQ(layout.mHeader.mCodec, ac::kCodecNumberDspAdpcm);
            EXPECT_EQ(layout.mHeader.mChannels, channels);
            EXPECT_EQ(layout.mHeader.mSampleCount, count);
            EXPECT_EQ(layout.mHeader.mLoop, loop ? 1 : 0);
            // A stride in whole 8-byte frames keeps every later channel aligned once the first one
            // is.
            EXPECT_EQ(layout.mChannelStride % 8, 0u);
            // The end nibble is inclusive: it addresses the last sample, not the place after it.
            EXPECT_EQ(layout.mEndNibble, samplewriter::DspAdpcmNibble(count - 1));
            EXPECT_EQ(layout.mLoopNibble, loop ? samplewriter::DspAdpcmNibble(loopStart) : 0u);
            for (uint32_t c = 0; c < channels; ++c) {
                // Measured from the start of the buffer, header included, because a 12-byte loop
                // header alone would leave the payload off an 8-byte boundary.
                const size_t offset =
                    static_cast<size_t>(layout.ChannelData(c) - sample.bytes.data());
                EXPECT_EQ(offset % 8, 0u) << channels << " channels, loop " << loop << ", " << c;
                const ac::HwChannelRecord record = layout.ReadChannelRecord(c);
                const samplewriter::DspAdpcmChannel& encoded = sample.channels[c];
                for (int i = 0; i < 16; ++i) {
                    EXPECT_EQ(record.mCoefficients[i], encoded.coefficients[i]);
                }
                EXPECT_EQ(record.mPredictorScale, encoded.predictorScale);
                // The record repeats the first frame's header byte; a voice starts from the
                // record, so the two must agree.
                EXPECT_EQ(record.mPredictorScale, *layout.ChannelData(c));
                EXPECT_EQ(record.mLoopHistory1, encoded.loopHistory1);
                EXPECT_EQ(record.mLoopHistory2, encoded.loopHistory2);
            }
        }
    }
}

TEST(DspAdpcmWriter, TheDspPlaysTheReferenceDecodeLoopIncluded) {
    // 700 samples fill 50 frames, while 701 and 29 leave a single sample in the last one. Loop
    // starts 14 and 350 fall on a frame's first sample and 15 on its second; 698 of 699 makes a
    // loop one sample long.
    const struct {
        size_t count;
        bool loop;
        uint32_t loopStart;
    } cases[] = {
        {700, false, 0},  {700, true, 0},   {700, true, 14},
        {701, true, 350}, {699, true, 698}, {29, true, 15},
    };
    for (const auto& c : cases) {
        DspAdpcmSample sample;
        std::string error;
        ASSERT_TRUE(samplewriter::WriteDspAdpcmSample(Tones(2, c.count), 32000, c.loop, c.loopStart,
                                                      &sample, &error));
        ac::HwSampleLayout layout;
        ASSERT_TRUE(ac::ReadHwSampleLayout(sample.bytes.data(), sample.bytes.size(), &layout));
        const host::ax::SampleMemory memory(sample.bytes.data(),
                                            static_cast<uint32_t>(sample.bytes.size()), nullptr, 0);
        for (uint32_t channel = 0; channel < 2; ++channel) {
            AXVoice voice = VoiceFor(layout, channel);
            host::ax::SampleReader reader(voice, memory);
            const std::vector<int16_t>& decoded = sample.channels[channel].decoded;
            ASSERT_EQ(decoded.size(), c.count);
            for (size_t i = 0; i < c.count; ++i) {
                // Every sample is predicted from the two before it, so one mismatch would spoil
                // those that follow; the assertion stops at the first.
                ASSERT_EQ(reader.Next(), decoded[i]) << c.count << " sample " << i;
            }
            if (!c.loop) {
                // The stop is checked after one read beyond the last sample, whose value does not
                // matter.
                reader.Next();
                EXPECT_TRUE(reader.Stopped());
                continue;
            }
            // Twice more round the loop, from the loop predictor and history.
            for (int pass = 0; pass < 2; ++pass) {
                // The second pass shows that the loop state is restored at every wrap, not just
                // the first.
                for (size_t i = c.loopStart; i < c.count; ++i) {
                    ASSERT_EQ(reader.Next(), decoded[i])
                        << "loop from " << c.loopStart << " pass " << pass << " sample " << i;
                }
            }
            EXPECT_FALSE(reader.Stopped());
        }
    }
}

TEST(DspAdpcmWriter, SignalsKeepTheirQuality) {
    const struct {
        const char* name;
        std::vector<int16_t> samples;
        double minimumDb;
    } cases[] = {
        {"-6 dBFS sine at 1 kHz", Sine(32000, 1000.0, 0.5), 30.0},
        {"-6 dBFS sine at 97 Hz", Sine(32000, 97.0, 0.5), 30.0},
        {"-6 dBFS sine at 6 kHz", Sine(32000, 6000.0, 0.5), 30.0},
        {"a chord of three tones", Chord(32000), 30.0},
    };
    for (const auto& c : cases) {
        // Encodes one channel directly, without the container. The decode measured is the
        // encoder's own, which the playback test holds equal to what the DSP reads.
        const samplewriter::DspAdpcmChannel channel =
            samplewriter::EncodeDspAdpcmChannel(c.samples, false, 0);
        const double snr = SnrDb(c.samples, channel.decoded);
        EXPECT_GE(snr, c.minimumDb) << c.name;
    }
}

TEST(DspAdpcmWriter, RefusesWhatThePlayersCannotHold) {
    // The limits are probed one step beyond what is valid: six channels are accepted above, and
    // the last usable loop start for 100 samples is 99.
    const struct {
        const char* name;
        Channels channels;
        bool loop;
        uint32_t loopStart;
    } cases[] = {
        {"seven channels", Tones(7, 100), false, 0},
        {"no channels", {}, false, 0},
        {"no samples", Channels{{}}, false, 0},
        {"channels of different lengths", Channels{Sine(10, 100, 0.5), Sine(11, 100, 0.5)}, false,
         0},
        {"loop past the end", Tones(1, 100), true, 100},
    };
    for (const auto& c : cases) {
        DspAdpcmSample sample;
        std::string error;
        EXPECT_FALSE(samplewriter::WriteDspAdpcmSample(c.channels, 32000, c.loop, c.loopStart,
                                                       &sample, &error))
            << c.name;
        // A refusal must give a reason and leave no partial sample behind.
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_TRUE(sample.bytes.empty()) << c.name;
    }
}

TEST(HwSampleLayoutReader, RefusesTruncatedSamples) {
    DspAdpcmSample sample;
    std::string error;
    ASSERT_TRUE(samplewriter::WriteDspAdpcmSample(Tones(3, 500), 32000, true, 20, &sample, &error));
    ac::HwSampleLayout layout;
    ASSERT_TRUE(ac::ReadHwSampleLayout(sample.bytes.data(), sample.bytes.size(), &layout));
    // The byte holding the last channel's end nibble is the last one read.
    const size_t endByte =
        static_cast<size_t>(layout.ChannelData(2) - sample.bytes.data()) + layout.mEndNibble / 2;
    // The cuts fall at nothing at all, inside the 12-byte loop header, early in the payload, one
    // byte short of the end of the third 40-byte channel record, and just before the last sample's
    // byte.
    for (size_t size : {size_t{0}, size_t{4}, size_t{sample.headerBytes + 23},
                        size_t{sample.headerBytes + 24 + 3 * 40 - 1}, endByte}) {
        EXPECT_FALSE(ac::ReadHwSampleLayout(sample.bytes.data(), size, &layout)) << size;
    }
    // One byte more is enough, so the reader does not require the unused rest of the last frame.
    EXPECT_TRUE(ac::ReadHwSampleLayout(sample.bytes.data(), endByte + 1, &layout));
}

}  // namespace
