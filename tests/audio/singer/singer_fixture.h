#pragma once

// Shared pieces of the singer's chain tests: the plug-ins and codecs the game
// registers for the microphone, a system with them at 32 kHz, and a master
// voice that records what reaches the mastering sub-mix.

#include <functional>
#include <memory>
#include <vector>

#include "audio/engine/Mixer.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"
#include "audio/game/LowLevelAudioManager.h"
#include "effects_fixture.h"
#include "engine_fixture.h"
#include "graph_fixture.h"

namespace singertest {

namespace ac = qz::audio::core;

// WithEffects plus the singer's plug-ins and the two packet codecs.
void WithSinger(const std::function<void(ac::System*, enginetest::TestAllocator&)>& body);

// The game's handle table filled from the system's registry.
std::vector<ac::PlugInDescRunTime*> HandleTable(ac::System* system);

// Order 255: a one-channel SubMix made the mastering sub-mix, then a
// recorder.
struct RecordingMaster {
    graphtest::CaptureLog log;
    ac::Voice* voice = nullptr;
    bool Create(ac::System* system);
};

// A command pass and one mixed block, as the audio thread runs them.
void RunBlock(ac::System* system, ac::Mixer& mixer);

// A tone of `hertz` at `rate` with amplitude `amplitude`.
std::vector<float> Tone(size_t count, float hertz, float rate, float amplitude);

// The strongest frequency of `samples` between `low` and `high` (Goertzel
// scan in `step` Hz).
float PeakFrequency(const std::vector<float>& samples, float rate, float low, float high,
                    float step);

}  // namespace singertest
