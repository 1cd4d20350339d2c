#pragma once

// Shared pieces of the effect tests: a model of the feedback echo that keeps
// its whole history (no ring, no alignment, no scratch), a voice of a signal,
// one effect and a recorder, and a deterministic noise signal.

#include <functional>
#include <memory>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "engine_fixture.h"
#include "graph_fixture.h"

namespace effectstest {

namespace ac = qz::audio::core;

// The echo a DelayLine with a DelayFilter must produce, sample by sample and
// with the same float operations. Samples before the first are silence.
class EchoModel {
public:
    // Starts over at `delay` with both feedbacks 0, then `feedback`.
    void Reset(int delay, float feedback);
    // What the owner does before a block: new feedback, possibly new delay.
    void Set(int delay, float feedback);
    // One block of `input`, returned.
    std::vector<float> Block(const std::vector<float>& input);

private:
    float Written(long long index) const;

    std::vector<float> mWritten;
    int mDelay = 1;
    int mPreviousDelay = 1;
    bool mChanged = false;
    float mFeedback = 0.0f;
    float mPreviousFeedback = 0.0f;
};

// Registers the effects the game registers itself at start-up (the pass
// sections are in the standard set already); their defaults take their typed
// form only then.
void RegisterEffects(ac::System* system);

// WithSystem with the engine's plug-ins and the effects registered and the
// rate at 32 kHz.
void WithEffects(const std::function<void(ac::System*, enginetest::TestAllocator&)>& body);

// Uniform noise in [-1, 1) from a fixed seed.
std::vector<float> Noise(size_t count, unsigned seed);

// A voice of Signal -> effect -> Capture, created and joined to the list.
struct EffectVoice {
    graphtest::SignalScript script;
    graphtest::CaptureLog log;
    ac::Voice* voice = nullptr;
    std::unique_ptr<ac::Mixer> mixer = std::make_unique<ac::Mixer>();

    // False when the voice could not be created.
    bool Create(ac::System* system, ac::PlugInDescRunTime* desc, ac::u8 channels,
                std::vector<ac::Param> params = {});
    ac::PlugIn* Effect() const { return voice->GetPlugIn(1); }
    // Runs a command pass (timers included) and mixes `blocks` blocks.
    void Run(ac::System* system, int blocks = 1);
    // The recorded samples of channel c from block `first` on.
    std::vector<float> Out(ac::u32 channel, size_t firstBlock, size_t blocks) const;
    // The signal's samples for the same span.
    std::vector<float> In(ac::u32 channel, size_t firstBlock, size_t blocks) const;
};

}  // namespace effectstest
