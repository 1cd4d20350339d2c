/*
 * Sets up a 32000 Hz system with the effects registered, plays one effect between a scripted
 * source and a capture, and computes the echoes a test should hear. Work happens inside the body
 * given to WithEffects: Create builds the voice, Run advances it block by block, and Out and In
 * return captured and source samples under the same block numbering. EchoModel is independent of
 * the engine and keeps its whole history; after Reset it expects one Set before each Block.
 */
#include "effects_fixture.h"

#include <gtest/gtest.h>

#include <random>

#include "audio/engine/Delay.h"
#include "audio/engine/HighPassButterworth.h"
#include "audio/engine/Iir2PlugIns.h"
#include "audio/engine/PlugInRegistry.h"

namespace effectstest {

using namespace qz::audio::core;

void RegisterEffects(System* system) {
    system->Lock();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    registry->RegisterPlugInRunTime(HighPassButterworth::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(HighShelfIir2::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(LowShelfIir2::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(Delay::GetPlugInDescRunTime());
    system->Unlock();
}

void WithEffects(const std::function<void(System*, enginetest::TestAllocator&)>& body) {
    enginetest::WithSystem([&](System* system, enginetest::TestAllocator& allocator) {
        graphtest::RegisterEnginePlugIns(system);
        RegisterEffects(system);
        // The rate is set before the body can create a voice, since the tests turn seconds into
        // samples with it: 0.25 s is 8000.
        system->SetSampleRate(32000.0f);
        body(system, allocator);
    });
}

void EchoModel::Reset(int delay, float feedback) {
    mWritten.clear();
    mDelay = delay;
    mPreviousDelay = delay;
    mChanged = false;
    mPreviousFeedback = 0.0f;
    mFeedback = feedback;
}

void EchoModel::Set(int delay, float feedback) {
    // This happens on each call, so a second Set before the same Block would lose the old feedback
    // that the fade needs. A change of feedback alone takes effect at once, without a fade.
    mPreviousFeedback = mFeedback;
    mFeedback = feedback;
    if (delay != mDelay) {
        mPreviousDelay = mDelay;
        mDelay = delay;
        mChanged = true;
    }
}

float EchoModel::Written(long long index) const {
    // Anything before the first sample reads as silence. The delay must be at least 1, because
    // sample n is not yet stored when its taps are read.
    return index < 0 ? 0.0f : mWritten[static_cast<size_t>(index)];
}

std::vector<float> EchoModel::Block(const std::vector<float>& input) {
    std::vector<float> out(input.size());
    // This is 127/128. The old tap's weight falls by 1/128 a sample and reaches exactly 0 at i =
    // 127; these fractions are exact in a float.
    float weight = 0.9921875f;
    for (size_t i = 0; i < input.size(); ++i) {
        const long long n = static_cast<long long>(mWritten.size());
        const float tap = Written(n - mDelay);
        if (mChanged && i < 128) {
            const float r = weight;
            weight -= 1.0f / 128.0f;
            const float old = Written(n - mPreviousDelay);
            // Each tap is fed back with its own feedback and fade weight. The grouping decides the
            // rounding, which the tests compare bit for bit.
            mWritten.push_back(input[i] + (mPreviousFeedback * r) * old +
                               (mFeedback * (1.0f - r)) * tap);
            out[i] = r * old + (1.0f - r) * tap;
        } else {
            mWritten.push_back(input[i] + mFeedback * tap);
            out[i] = tap;
        }
    }
    mChanged = false;
    return out;
}

std::vector<float> Noise(size_t count, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> samples(count);
    for (float& sample : samples) {
        sample = uniform(generator);
    }
    return samples;
}

bool EffectVoice::Create(System* system, PlugInDescRunTime* desc, u8 channels,
                         std::vector<Param> params) {
    script.channels = channels;
    // The source and capture get pointers to members of this object, so it must stay in place
    // while the voice is alive.
    voice = graphtest::BuildVoice(system, 0,
                                  {{graphtest::SignalDesc(), channels, graphtest::Pointer(&script)},
                                   {desc, channels, std::move(params)},
                                   {graphtest::CaptureDesc(), channels, graphtest::Pointer(&log)}});
    if (voice == nullptr) {
        return false;
    }
    // No block is mixed here, so block 0 of the log is the first one from Run.
    graphtest::Pass(system);
    return true;
}

void EffectVoice::Run(System* system, int blocks) {
    for (int b = 0; b < blocks; ++b) {
        // The pass comes first so that timers can prepare the effect for the block about to be
        // mixed.
        graphtest::Pass(system);
        graphtest::MixBlock(*mixer, system);
    }
}

std::vector<float> EffectVoice::Out(u32 channel, size_t firstBlock, size_t blocks) const {
    const std::vector<float>& row = log.rows[channel];
    const size_t begin = firstBlock * kBlockSamples;
    // A range beyond the captured samples is cut short, or comes back empty, so callers that
    // compare by index may want to check the size.
    const size_t end = std::min(row.size(), begin + blocks * kBlockSamples);
    return std::vector<float>(row.begin() + static_cast<long>(std::min(begin, end)),
                              row.begin() + static_cast<long>(end));
}

std::vector<float> EffectVoice::In(u32 channel, size_t firstBlock, size_t blocks) const {
    std::vector<float> samples;
    for (size_t i = firstBlock * kBlockSamples; i < (firstBlock + blocks) * kBlockSamples; ++i) {
        // The input is generated again rather than recorded, so the script must give the same
        // value each time for an index.
        samples.push_back(script.sample(channel, i));
    }
    return samples;
}

}  // namespace effectstest
