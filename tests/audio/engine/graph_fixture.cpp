#include "graph_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/engine/Dac.h"
#include "audio/engine/Gain.h"
#include "audio/engine/GainFader.h"
#include "audio/engine/MapChannels.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/Pause.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/Route.h"
#include "audio/engine/SubMix.h"
#include "engine_fixture.h"

namespace graphtest {

using namespace qz::audio::core;

void RegisterEnginePlugIns(System* system) {
    system->Lock();
    system->RegisterStandardRunTime();
    PlugInRegistry* registry = system->GetPlugInRegistry();
    registry->RegisterPlugInRunTime(GainFader::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(Pause::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(MapChannels::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(Route::GetPlugInDescRunTime());
    registry->RegisterPlugInRunTime(SignalDesc());
    registry->RegisterPlugInRunTime(CaptureDesc());
    system->Unlock();
}

void WithGraph(const std::function<void(System*)>& body) {
    enginetest::WithSystem([&](System* system, enginetest::TestAllocator&) {
        RegisterEnginePlugIns(system);
        system->SetSampleRate(32000.0f);
        body(system);
    });
}

namespace {

class SignalPlugIn final : public PlugIn {
public:
    SignalPlugIn(const PlugInBase& base, const Param* params) : PlugIn(base) {
        mpScript = static_cast<SignalScript*>(params[0].GetPointer());
    }
    static u32 GetSize(const PlugInConfig1*) { return sizeof(SignalPlugIn); }
    static int Create(PlugIn* slot, const Param* params) {
        PlugIn::Construct<SignalPlugIn>(slot, params);
        return 1;
    }
    static int PreProcess(PlugIn* plugIn, Mixer*, bool, int outputSamples) {
        auto* self = static_cast<SignalPlugIn*>(plugIn);
        self->mpScript->requests.push_back(outputSamples);
        self->mRequest = std::clamp(outputSamples, 0, static_cast<int>(kBlockSamples));
        return outputSamples;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        auto* self = static_cast<SignalPlugIn*>(plugIn);
        SignalScript& script = *self->mpScript;
        const u32 count = static_cast<u32>(self->mRequest);
        for (u32 c = 0; c < script.channels; ++c) {
            float* row = mixer->mpInput->LockChannel(c);
            for (u32 i = 0; i < count; ++i) {
                row[i] = script.sample(c, script.produced + i);
            }
        }
        script.produced += count;
        mixer->mSampleCount = count;
        mixer->mSampleRate = script.rate;
        mixer->mChannelCount = script.channels;
        return kBufferAvailable;
    }

    SignalScript* mpScript;
    int mRequest = 0;
};

class CapturePlugIn final : public PlugIn {
public:
    CapturePlugIn(const PlugInBase& base, const Param* params) : PlugIn(base) {
        mpLog = static_cast<CaptureLog*>(params[0].GetPointer());
        mpLog->rows.resize(mChannels);
    }
    static u32 GetSize(const PlugInConfig1*) { return sizeof(CapturePlugIn); }
    static int Create(PlugIn* slot, const Param* params) {
        PlugIn::Construct<CapturePlugIn>(slot, params);
        return 1;
    }
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool) {
        auto* self = static_cast<CapturePlugIn*>(plugIn);
        for (u32 c = 0; c < self->mChannels; ++c) {
            const float* row = mixer->mpInput->LockChannel(c);
            self->mpLog->rows[c].insert(self->mpLog->rows[c].end(), row, row + kBlockSamples);
        }
        self->mpLog->sampleCounts.push_back(mixer->mSampleCount);
        return kBufferAvailable;
    }

    CaptureLog* mpLog;
};

}  // namespace

PlugInDescRunTime* SignalDesc() {
    static ParameterDescRunTime parameters[] = {MakeParameter(kParamPointer, 0.0, 0.0, 0.0)};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Signal";
        d.mGetSize = &SignalPlugIn::GetSize;
        d.mCreateInstance = &SignalPlugIn::Create;
        d.mPreProcess = &SignalPlugIn::PreProcess;
        d.mProcess = &SignalPlugIn::Process;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('S', 'i', 'g', '0');
        d.mClass = kPlugInClassPlayer;
        d.mConstructorParamCount = 1;
        d.mPlayer = 1;
        return d;
    }();
    return &desc;
}

PlugInDescRunTime* CaptureDesc() {
    static ParameterDescRunTime parameters[] = {MakeParameter(kParamPointer, 0.0, 0.0, 0.0)};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Capture";
        d.mGetSize = &CapturePlugIn::GetSize;
        d.mCreateInstance = &CapturePlugIn::Create;
        d.mProcess = &CapturePlugIn::Process;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('C', 'a', 'p', '0');
        d.mClass = kPlugInClassOther;
        d.mConstructorParamCount = 1;
        return d;
    }();
    return &desc;
}

Voice* BuildVoice(System* system, u32 order, const std::vector<Element>& chain) {
    std::vector<PlugInConfig1> configs;
    for (const Element& element : chain) {
        configs.push_back(PlugInConfig1{element.params.empty() ? nullptr : element.params.data(),
                                        element.desc, element.channels});
    }
    system->Lock();
    Voice* voice = Voice::CreateInstanceBody(system, order, static_cast<u32>(configs.size()),
                                             configs.data(), false);
    system->Unlock();
    return voice;
}

std::vector<Param> Pointer(const void* pointer) {
    return {Param::FromPointer(pointer)};
}

void Pass(System* system) {
    system->ExecuteCommandsLock();
    system->ExecuteCommands();
    system->ExecuteCommandsUnlock();
}

BufferStatus MixBlock(Mixer& mixer, System* system) {
    MixerExecuteParams params;
    params.mBlockTime = system->mMixTime;
    params.mpVoices = system->mpVoiceListNodes;
    params.mNumVoices = system->mNumVoices;
    params.mOutputRate = 32000.0f;
    const BufferStatus status = mixer.Execute(&params);
    system->mMixTime += static_cast<double>(kBlockSamples) / 32000.0;
    return status;
}

void SetAttribute(System* system, PlugIn* plugIn, int index, float value) {
    system->Lock();
    plugIn->SetAttribute(index, value);
    system->Unlock();
}

void PostEvent(System* system, PlugIn* plugIn, unsigned event, std::vector<Param> params) {
    system->Lock();
    plugIn->Event1(event, params.empty() ? nullptr : params.data());
    system->Unlock();
}

void ReleaseVoice(System* system, Voice* voice) {
    system->Lock();
    voice->Release();
    system->Unlock();
}

bool MasterVoice::Create(System* system, bool start) {
    const std::vector<Element> chain = {
        {SubMix::GetPlugInDescRunTime(), 4, {Param::FromPointer("Master")}},
        {Gain::GetPlugInDescRunTime(), 4},
        {GainFader::GetPlugInDescRunTime(), 4},
        {Dac::GetPlugInDescRunTime(), 4},
    };
    voice = BuildVoice(system, 255, chain);
    if (voice == nullptr) {
        return false;
    }
    subMix = voice->GetPlugIn(0);
    dac = voice->GetPlugIn(3);
    system->Lock();
    system->SetMasteringSubMix(subMix);
    dac->Event1(kDacEventSetSampleRate, std::vector<Param>{Param::FromFloat(32000.0f)}.data());
    if (start) {
        Param mode = Param::FromFloat(0.0f);
        dac->Event1(kDacEventStartWithMode, &mode);
    }
    system->Unlock();
    return true;
}

void MasterVoice::Release(System* system) {
    system->Lock();
    dac->Event1(kDacEventStop, nullptr);
    voice->Release();
    system->SetMasteringSubMix(nullptr);
    system->Unlock();
}

}  // namespace graphtest
