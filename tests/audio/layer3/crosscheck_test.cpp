// "MP30" against the independent reference decoder on frames made at test
// time from synthetic signals: every rate row family, mono, stereo and joint
// stereo, long and short blocks, with the bit reservoir on.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "audio/engine/CMpegLayer3Base.h"
#include "audio/engine/Layer3Dec.h"
#include "audio/engine/Layer3Transforms.h"
#include "l3_repack.h"
#include "layer3_fixture.h"

namespace {

using namespace layer3test;
using l3repack::StereoMode;

struct Fixture {
    const char* name;
    Signal signal;
    int rate;
    StereoMode mode;
    int kbps;
    double minSnrDb;  // with the (offset, slope) power law, as first measured
    bool crc = false;
};

// The bounds are the values first measured, rounded down; none is below the
// 28 dB the power-law approximation allows in the worst case.
const Fixture kFixtures[] = {
    {"tones_32k_stereo", Signal::kTones, 32000, StereoMode::kStereo, 96, 36.0},
    {"sweep_44k_joint", Signal::kSweep, 44100, StereoMode::kJointStereo, 128, 36.0},
    {"noise_22k_mono", Signal::kNoise, 22050, StereoMode::kMono, 48, 73.0},
    {"clicks_16k_joint", Signal::kClicks, 16000, StereoMode::kJointStereo, 48, 38.0},
    {"tones_11k_mono", Signal::kTones, 11025, StereoMode::kMono, 24, 39.0},
    {"clicks_44k_stereo", Signal::kClicks, 44100, StereoMode::kStereo, 160, 37.0},
    {"sweep_22k_stereo", Signal::kSweep, 22050, StereoMode::kStereo, 64, 35.0},
    {"noise_32k_joint", Signal::kNoise, 32000, StereoMode::kJointStereo, 128, 73.0},
    {"tones_44k_mono_crc", Signal::kTones, 44100, StereoMode::kMono, 64, 37.0, true},
};

struct Result {
    double worstSnr = 1e9;
    size_t samples = 0;
    int shortGranules = 0;  // MPEG-1 only
};

// Granules of channel 0 coded as short blocks (MPEG-1 streams).
int CountShortGranules(const std::vector<uint8_t>& frames) {
    l3repack::PairGranules pair;
    std::string error;
    if (!l3repack::SplitGranules(frames, &pair, &error)) {
        return 0;
    }
    int count = 0;
    for (size_t g = 0; g < pair.granules.size(); ++g) {
        const auto& bytes = pair.granules[g];
        // window_switching and block_type after header, index, selection
        // flags (granule 1), part2_3_length, big_values, global_gain and
        // scalefac_compress.
        const size_t at = 8 + 1 + (g % 2 == 1 ? 4u * static_cast<size_t>(pair.channels) : 0u) + 33;
        auto bit = [&](size_t i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; };
        if (bit(at) == 1 && bit(at + 1) == 1 && bit(at + 2) == 0) {
            ++count;
        }
    }
    return count;
}

Result Compare(const Fixture& fixture, bool exact) {
    const int channels = fixture.mode == StereoMode::kMono ? 1 : 2;
    const int samples = fixture.rate * 6 / 10;
    l3repack::EncodeOptions options;
    options.sampleRate = fixture.rate;
    options.mode = fixture.mode;
    options.kbps = fixture.kbps;
    options.crc = fixture.crc;
    const auto pcm = MakeSignal(fixture.signal, channels, samples, fixture.rate);
    const auto frames = Encode(pcm, options);
    const Planar reference = DecodeReference(frames, channels);
    Result result;
    // Block decisions do not depend on the reservoir; the granule splitter
    // reads only frames without it.
    l3repack::EncodeOptions own = options;
    own.reservoir = false;
    result.shortGranules = CountShortGranules(Encode(pcm, own));
    qz::audio::core::CMpegLayer3Base::SetExactPowerLawForTests(exact);
    WithSystem([&](qz::audio::core::System* system) {
        const int length = static_cast<int>(reference[0].size());
        const Planar ours = DecodeWith(system, qz::audio::core::Layer3Dec::GetDecoderDesc(), frames,
                                       static_cast<unsigned>(channels), length);
        for (int c = 0; c < channels; ++c) {
            EXPECT_EQ(ours[c].size(), reference[c].size());
            result.worstSnr = std::min(result.worstSnr, SnrDb(reference[c], ours[c]));
        }
        result.samples = reference[0].size();
    });
    qz::audio::core::CMpegLayer3Base::SetExactPowerLawForTests(false);
    return result;
}

TEST(Layer3CrossCheck, EveryFixtureMatchesTheReferenceDecoder) {
    for (const Fixture& fixture : kFixtures) {
        const Result approx = Compare(fixture, false);
        const Result exact = Compare(fixture, true);
        std::printf("%-20s %7zu samples  approx %.2f dB  exact %.2f dB\n", fixture.name,
                    approx.samples, approx.worstSnr, exact.worstSnr);
        EXPECT_GT(approx.samples, 0u) << fixture.name;
        EXPECT_GE(approx.worstSnr, fixture.minSnrDb) << fixture.name;
        EXPECT_GE(exact.worstSnr, 90.0) << fixture.name;
        if (fixture.signal == Signal::kClicks && fixture.rate == 44100) {
            EXPECT_GT(approx.shortGranules, 0) << "the click train makes short blocks";
        }
    }
}

// Where the processor runs the AVX2 synthesis, whole streams decode to the
// same samples bit for bit with the four-wide versions: long and short
// blocks, joint stereo, mono at a lower rate.
TEST(Layer3CrossCheck, WideAndBaselineVectorsDecodeTheSameSamples) {
    if (!qz::audio::core::layer3::UseWideVectors()) {
        GTEST_SKIP() << "no AVX2 on this processor";
    }
    for (const char* name : {"clicks_44k_stereo", "noise_32k_joint", "tones_11k_mono"}) {
        const Fixture* fixture = nullptr;
        for (const Fixture& f : kFixtures) {
            if (std::strcmp(f.name, name) == 0) {
                fixture = &f;
            }
        }
        ASSERT_NE(fixture, nullptr) << name;
        const int channels = fixture->mode == StereoMode::kMono ? 1 : 2;
        l3repack::EncodeOptions options;
        options.sampleRate = fixture->rate;
        options.mode = fixture->mode;
        options.kbps = fixture->kbps;
        const auto frames = Encode(
            MakeSignal(fixture->signal, channels, fixture->rate / 2, fixture->rate), options);
        Planar decoded[2];
        for (int baseline = 0; baseline < 2; ++baseline) {
            qz::audio::core::layer3::UseBaselineVectorsForTests(baseline != 0);
            WithSystem([&](qz::audio::core::System* system) {
                decoded[baseline] =
                    DecodeWith(system, qz::audio::core::Layer3Dec::GetDecoderDesc(), frames,
                               static_cast<unsigned>(channels), fixture->rate / 2);
            });
        }
        qz::audio::core::layer3::UseBaselineVectorsForTests(false);
        for (int c = 0; c < channels; ++c) {
            ASSERT_EQ(decoded[0][c].size(), decoded[1][c].size()) << name;
            ASSERT_GT(decoded[0][c].size(), 0u) << name;
            EXPECT_EQ(std::memcmp(decoded[0][c].data(), decoded[1][c].data(),
                                  decoded[0][c].size() * sizeof(float)),
                      0)
                << name << " channel " << c;
            double energy = 0.0;
            for (float v : decoded[0][c]) {
                energy += static_cast<double>(v) * v;
            }
            EXPECT_GT(energy, 0.0) << name << " decodes to sound, not silence";
        }
    }
}

}  // namespace
