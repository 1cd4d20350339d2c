#pragma once

// Fixtures for the mixing-graph tests: a source that honours its requests and
// computes its samples, a recorder of every channel, chain building, and the
// master voice (SubMix, Gain, GainFader, Dac) on a running machine.

#include <functional>
#include <memory>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace graphtest {

namespace ac = qz::audio::core;

// Registers the standard set and the kinds the game registers itself.
void RegisterEnginePlugIns(ac::System* system);

// WithSystem with the engine's plug-ins registered and the rate at 32 kHz.
void WithGraph(const std::function<void(ac::System*)>& body);

// A source (class 0) that delivers exactly what it is asked for (at most one
// block), sample n of channel c being sample(c, n). Asked for nothing, it
// delivers nothing and does not advance.
struct SignalScript {
    ac::u8 channels = 1;
    float rate = 32000.0f;
    std::function<float(ac::u32 channel, ac::u64 index)> sample = [](ac::u32, ac::u64 index) {
        return static_cast<float>(index + 1);
    };
    ac::u64 produced = 0;
    std::vector<int> requests;
};
ac::PlugInDescRunTime* SignalDesc();

// A recorder (class 4) that appends every channel of each block.
struct CaptureLog {
    std::vector<std::vector<float>> rows;  // one per recorded channel
    std::vector<ac::u32> sampleCounts;     // the mixer's sample count per block
    size_t Blocks() const { return sampleCounts.size(); }
};
ac::PlugInDescRunTime* CaptureDesc();

// One chain element with its constructor parameters kept alive.
struct Element {
    ac::PlugInDescRunTime* desc;
    ac::u8 channels;
    std::vector<ac::Param> params = {};
};
// Creates a voice under the System lock; null when creation fails.
ac::Voice* BuildVoice(ac::System* system, ac::u32 order, const std::vector<Element>& chain);
std::vector<ac::Param> Pointer(const void* pointer);

// Runs one command pass under the execute lock, as the audio thread does.
void Pass(ac::System* system);
// Mixes one block at 32 kHz at the System's mix time, then advances it.
ac::BufferStatus MixBlock(ac::Mixer& mixer, ac::System* system);

// Posts an attribute write or an event under the System lock.
void SetAttribute(ac::System* system, ac::PlugIn* plugIn, int index, float value);
void PostEvent(ac::System* system, ac::PlugIn* plugIn, unsigned event,
               std::vector<ac::Param> params);
void ReleaseVoice(ac::System* system, ac::Voice* voice);

// The master voice the game builds at start-up: order 255, SubMix, Gain,
// GainFader and Dac, four channels each. Creating it starts the audio
// thread; Release posts its stop and release (the audio thread then ends).
struct MasterVoice {
    ac::Voice* voice = nullptr;
    ac::PlugIn* subMix = nullptr;
    ac::PlugIn* dac = nullptr;

    // Builds the voice, makes its SubMix the mastering sub-mix, sets the rate
    // and, unless told otherwise, starts the output in real time.
    bool Create(ac::System* system, bool start = true);
    void Release(ac::System* system);
};

}  // namespace graphtest
