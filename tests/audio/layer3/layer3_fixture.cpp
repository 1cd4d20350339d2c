/*
 * Builds repeatable test signals, encodes them to Layer III frames, and decodes those either with
 * the reference decoder or with a decoder of the engine, so that tests can compare the two. PCM is
 * interleaved 16-bit on the way into the encoder and planar float, one vector per channel, on the
 * way out. DecodeWith runs the whole engine path of create, feed, pull and release, while
 * MakeDecoder and DecodeOnce let a test drive single steps itself. Failures of encoding or feeding
 * are recorded as test failures and do not stop the helper.
 */
#include "layer3_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine_fixture.h"
#include "reference_decoder.h"

namespace layer3test {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The project's own small generator, so the noise is the same everywhere.
struct Lcg {
    uint32_t state = 12345;
    int Next() {
        state = state * 1103515245u + 12345u;
        // Takes bits 16 to 30 of the state, so the result lies in 0 to 32767.
        return static_cast<int>((state >> 16) & 0x7FFF);
    }
};

}  // namespace

std::vector<int16_t> MakeSignal(Signal signal, int channels, int samples, int rate) {
    std::vector<int16_t> out(static_cast<size_t>(samples) * channels);
    // One generator serves all channels in turn, so stereo noise differs between left and right,
    // and each call restarts from the same seed.
    Lcg random;
    for (int i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            double v = 0.0;
            switch (signal) {
                case Signal::kTones:
                    v = 0.35 * std::sin(2 * kPi * (440.0 + 110.0 * c) * t) +
                        0.2 * std::sin(2 * kPi * 1250.0 * t + c) +
                        0.1 * std::sin(2 * kPi * 3100.0 * t);
                    break;
                case Signal::kSweep: {
                    // The sweep ends at 0.4 of the sample rate, below the Nyquist limit of 0.5.
                    // The phase is the integral of 50 + k * t: one second at 32 kHz rises from 50
                    // to 12800 Hz with k = 12750.
                    const double top = rate * 0.4;
                    const double duration = static_cast<double>(samples) / rate;
                    const double k = (top - 50.0) / duration;
                    v = 0.5 * std::sin(2 * kPi * (50.0 * t + 0.5 * k * t * t) + 0.7 * c);
                    break;
                }
                case Signal::kNoise:
                    v = (random.Next() - 16384) / 16384.0 * 0.3;
                    break;
                case Signal::kClicks: {
                    // A sharp click every 100 ms over a quiet tone: the encoder
                    // switches to short blocks around each click.
                    const int period = rate / 10;
                    const int phase = i % period;
                    v = 0.05 * std::sin(2 * kPi * 300.0 * t);
                    // The burst flips sign on every sample and fades linearly over 24 samples: 0.8
                    // at phase 0, 0.4 at phase 12, nothing from phase 24 on.
                    if (phase < 24) {
                        v += (phase % 2 == 0 ? 0.8 : -0.8) * (1.0 - phase / 24.0) *
                             (c == 0 ? 1.0 : 0.7);
                    }
                    break;
                }
            }
            // Scaling by 32000 after the clamp keeps full scale inside the int16_t range.
            out[static_cast<size_t>(i) * channels + c] =
                static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32000.0));
        }
    }
    return out;
}

std::vector<uint8_t> Encode(const std::vector<int16_t>& interleaved,
                            const l3repack::EncodeOptions& options) {
    std::vector<uint8_t> frames;
    std::string error;
    EXPECT_TRUE(l3repack::EncodeLayer3(interleaved, options, &frames, &error)) << error;
    return frames;
}

Planar DecodeReference(const std::vector<uint8_t>& frames, int channels) {
    Planar out = DecodeWithReference(frames, channels);
    if (out.empty() || out[0].empty()) {
        ADD_FAILURE() << "the reference decoder gave nothing";
    }
    return out;
}

void WithSystem(const std::function<void(ac::System*)>& body) {
    enginetest::WithSystem([&](ac::System* system, enginetest::TestAllocator&) { body(system); });
}

// Registration and creation happen under one hold of the system lock. The caller owns the decoder
// and must Release it; the result can be null.
ac::Decoder* MakeDecoder(ac::System* system, ac::DecoderDesc* desc, unsigned channels,
                         unsigned slots) {
    system->Lock();
    ac::DecoderRegistry* registry = system->GetDecoderRegistry();
    ac::Decoder* decoder =
        registry->DecoderFactory(registry->RegisterDecoder(desc), channels, slots, system);
    system->Unlock();
    return decoder;
}

int DecodeOnce(ac::Decoder* decoder, std::vector<float>& storage, unsigned channels,
               unsigned blockLength) {
    // The fill value lies far outside normal audio levels, so samples the decoder leaves unwritten
    // stand out, for instance in a check for silence.
    storage.assign(channels * blockLength, -7.0f);
    ac::SampleBuffer view;
    view.mpData = storage.data();
    view.mStride = static_cast<ac::u16>(blockLength);
    view.mCapacity = static_cast<ac::u8>(channels);
    // Calling the hook directly, not Decode, shows the sample count of a single codec call.
    return decoder->mDecodeHook(decoder, &view, static_cast<int>(blockLength));
}

Planar Pull(ac::Decoder* decoder, unsigned channels, int samples) {
    Planar out(channels, std::vector<float>(static_cast<size_t>(samples), 0.0f));
    // A step of 1000 is no multiple of 576 or 1152, so requests end inside frames. For 2500
    // samples the requests are 1000, 1000 and 500.
    constexpr int kStep = 1000;
    std::vector<float> buffer(static_cast<size_t>(channels) * kStep);
    ac::SampleBuffer view;
    view.mpData = buffer.data();
    view.mStride = kStep;
    view.mCapacity = static_cast<ac::u8>(channels);
    int done = 0;
    while (done < samples) {
        const int want = std::min(kStep, samples - done);
        const int got = decoder->Decode(&view, want);
        for (unsigned c = 0; c < channels; ++c) {
            std::copy(buffer.begin() + c * kStep, buffer.begin() + c * kStep + got,
                      out[c].begin() + done);
        }
        if (got <= 0) {
            break;
        }
        done += got;
    }
    // Trims each channel to what was really delivered, so a decoder that stops early shows up in
    // the vector size and not as trailing zeros.
    for (auto& channel : out) {
        channel.resize(static_cast<size_t>(done));
    }
    return out;
}

// Both sample positions count from the start of the stream, so the output holds at most endSample
// - startSample samples per channel.
Planar DecodeWith(ac::System* system, ac::DecoderDesc* desc, const std::vector<uint8_t>& data,
                  unsigned channels, int endSample, int startSample, const void* seekTable) {
    ac::Decoder* decoder = MakeDecoder(system, desc, channels);
    if (decoder == nullptr) {
        ADD_FAILURE() << "no decoder";
        return Planar(channels);
    }
    EXPECT_GE(decoder->Feed(data.data(), endSample, ac::kFeedReset, startSample, seekTable, 0,
                            static_cast<int>(data.size())),
              0);
    Planar out = Pull(decoder, channels, endSample - startSample);
    decoder->Release();
    return out;
}

double SnrDb(const std::vector<float>& reference, const std::vector<float>& test, size_t skip) {
    // Only the common length is compared; callers check the sizes themselves.
    const size_t n = std::min(reference.size(), test.size());
    double signal = 0.0;
    double noise = 0.0;
    for (size_t i = skip; i < n; ++i) {
        signal += static_cast<double>(reference[i]) * reference[i];
        const double d = static_cast<double>(reference[i]) - test[i];
        noise += d * d;
    }
    // Identical input would divide by zero, so it yields infinity, which passes any lower bound.
    // Otherwise a noise energy of 1/10000 of the signal gives 40 dB.
    if (noise == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return 10.0 * std::log10(signal / noise);
}

}  // namespace layer3test
