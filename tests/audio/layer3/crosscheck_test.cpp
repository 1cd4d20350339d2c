// "MP30" against the independent reference decoder on frames made at test
// time from synthetic signals: every rate row family, mono, stereo and joint
// stereo, long and short blocks, with the bit reservoir on.

#include <gtest/gtest.h>

#include <cmath>

#include "audio/engine/CMpegLayer3Base.h"
#include "audio/engine/Layer3Dec.h"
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
};

// The bounds are the values first measured, rounded down; none is below the
// 28 dB the power-law approximation allows in the worst case.
const Fixture kFixtures[] = {
    {"tones_32k_stereo", Signal::kTones, 32000, StereoMode::kStereo, 96, 28.0},
    {"sweep_44k_joint", Signal::kSweep, 44100, StereoMode::kJointStereo, 128, 28.0},
    {"noise_22k_mono", Signal::kNoise, 22050, StereoMode::kMono, 48, 28.0},
    {"clicks_16k_joint", Signal::kClicks, 16000, StereoMode::kJointStereo, 48, 28.0},
    {"tones_11k_mono", Signal::kTones, 11025, StereoMode::kMono, 24, 28.0},
    {"clicks_44k_stereo", Signal::kClicks, 44100, StereoMode::kStereo, 160, 28.0},
    {"sweep_22k_stereo", Signal::kSweep, 22050, StereoMode::kStereo, 64, 28.0},
    {"noise_32k_joint", Signal::kNoise, 32000, StereoMode::kJointStereo, 128, 28.0},
};

struct Result {
    double worstSnr = 1e9;
    size_t samples = 0;
};

Result Compare(const Fixture& fixture, bool exact) {
    const int channels = fixture.mode == StereoMode::kMono ? 1 : 2;
    const int samples = fixture.rate * 6 / 10;
    l3repack::EncodeOptions options;
    options.sampleRate = fixture.rate;
    options.mode = fixture.mode;
    options.kbps = fixture.kbps;
    const auto frames =
        Encode(MakeSignal(fixture.signal, channels, samples, fixture.rate), options);
    const Planar reference = DecodeReference(frames, channels);
    Result result;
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
    }
}

}  // namespace
