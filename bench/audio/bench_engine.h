#pragma once

// The engine set-up the audio benchmarks share: a machine run with the
// watchdog off (a long benchmark is not a hang), an engine System over the
// host heap, and the per-block mix the game's audio thread does.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "audio/engine/Mixer.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/System.h"
#include "host/machine.h"
#include "host_allocator.h"

namespace benchaudio {

// A run-time descriptor for a benchmark's own plug-in.
inline qz::audio::core::PlugInDescRunTime MakeDesc(const char* name, uint32_t id, uint8_t kind,
                                                   qz::audio::core::PlugInGetSize size,
                                                   qz::audio::core::PlugInCreate create,
                                                   qz::audio::core::PlugInPreProcess pre,
                                                   qz::audio::core::PlugInProcess process) {
    qz::audio::core::PlugInDescRunTime desc;
    desc.mpName = name;
    desc.mId = id;
    desc.mClass = kind;
    desc.mGetSize = size;
    desc.mCreateInstance = create;
    desc.mPreProcess = pre;
    desc.mProcess = process;
    return desc;
}

// Runs `body(system)` on the host machine with a fresh System of 32 KiB of
// command space over the host heap, and releases the System afterwards. The
// body leaves the System unlocked.
template <typename Body>
void RunWithSystem(Body&& body) {
    hostsupport::HostAllocator allocator;
    host::MachineConfig config;
    config.watchdogSeconds = 0;
    host::Run(config, [&] {
        qz::audio::core::System* system =
            qz::audio::core::System::CreateInstance(&allocator, 32768);
        body(system);
        system->Release();
        return 0;
    });
}

// The same with the System at `rate` and the standard plug-ins registered;
// the body starts with the System locked.
template <typename Body>
void RunWithStandardSystem(float rate, Body&& body) {
    RunWithSystem([&](qz::audio::core::System* system) {
        system->SetSampleRate(rate);
        system->Lock();
        system->RegisterStandardRunTime();
        body(system);
    });
}

// Mixes every voice of a System one block at a time, advancing its mix
// clock as the audio thread does.
class BlockMixer {
public:
    BlockMixer(qz::audio::core::System* system, float rate)
        : mSystem(system), mMixer(new qz::audio::core::Mixer()) {
        mParams.mOutputRate = rate;
    }
    ~BlockMixer() { delete mMixer; }
    BlockMixer(const BlockMixer&) = delete;
    BlockMixer& operator=(const BlockMixer&) = delete;

    void Mix() {
        mParams.mBlockTime = mSystem->mMixTime;
        mParams.mpVoices = mSystem->mpVoiceListNodes;
        mParams.mNumVoices = mSystem->mNumVoices;
        benchmark::DoNotOptimize(mMixer->Execute(&mParams));
        mSystem->mMixTime += mSystem->mBlockSeconds;
    }

private:
    qz::audio::core::System* mSystem;
    qz::audio::core::Mixer* mMixer;
    qz::audio::core::MixerExecuteParams mParams;
};

}  // namespace benchaudio
