#include "audio/engine/Dac.h"

#include <cstring>
#include <new>

#include "audio/engine/DacRing.h"
#include "audio/engine/FToI.h"
#include "audio/engine/LinearAlloc.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/System.h"
#include "rvl/ai.h"
#include "rvl/ax.h"

namespace qz::audio::core {

u8 gWiiThreadActive = 0;
MixerExecuteParams gMixerExecuteParams;

const char* const Dac::sModeNames[kModeCount] = {
    "Mono", "Stereo", "Quad", "5.1", "7.1", "Dolby Pro Logic II",
};
const float Dac::sPossibleSampleRates[kPossibleRates] = {32000.0f, 0.0f, 0.0f, 0.0f,
                                                         0.0f,     0.0f, 0.0f};
u8 Dac::sProcessingMode = kDacStopped;
u8 Dac::sOldProcessingMode = kDacStopped;
u32 Dac::sChannels = 4;
CpuLoadBalancer Dac::sCpuLoadBalancer;

namespace {

constexpr u32 kDolbyProLogic2 = 5;
constexpr u32 kRingBytes = kBlockSamples * 2 * static_cast<u32>(sizeof(s16));
constexpr u32 kPieceAlignment = 8;
constexpr int32_t kThreadPriority = 15;

Dac* DacFromTarget(void* target) {
    return static_cast<Dac*>(static_cast<PlugIn*>(target));
}

}  // namespace

struct Dac::DacCommand : Command {
    Dac* mpDac;
};

PlugInDescRunTime* Dac::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        // Attributes: output mode, sample rate, one the Dac never writes.
        MakeParameter(kParamWhole, 3.0, 0.0, 5.0, kParameterOut),
        MakeParameter(kParamFloat, 48000.0, 22050.0, 192000.0, kParameterOut),
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0, kParameterOut),
        // Event 0: query a mode.
        MakeParameter(kParamWhole, 3.0, 0.0, 5.0),
        MakeParameter(kParamFloat, 0.0, 0.0, 1.0, kParameterOut),
        MakeParameter(kParamString, 0.0, 0.0, 0.0, kParameterOut),
        // Event 1: set the mode.
        MakeParameter(kParamWhole, 3.0, 0.0, 5.0),
        // Event 2: set the sample rate.
        MakeParameter(kParamFloat, 48000.0, 22050.0, 192000.0),
        // Event 4: start with a mode.
        MakeParameter(kParamWhole, 0.0, 0.0, 1.0),
    };
    static const PlugInEventDesc events[] = {{3, 0}, {1, 0}, {1, 0}, {0, 0},
                                             {1, 0}, {0, 0}, {0, 0}};
    static const s8 channelMaps[] = {4, 0, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "Dac";
        d.mGetSize = &Dac::GetSize;
        d.mCreateInstance = &Dac::CreateInstance;
        d.mProcess = &Dac::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mpEvents = events;
        d.mId = MakePlugInId('D', 'a', 'c', '0');
        d.mClass = kPlugInClassOther;
        d.mAttributeCount = 3;
        d.mEventCount = 7;
        return d;
    }();
    return &desc;
}

u32 Dac::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(Dac);
}

int Dac::CreateInstance(PlugIn* plugIn, const Param* /*constructorParams*/) {
    Dac* dac = PlugIn::Construct<Dac>(plugIn);
    System* system = dac->mpSystem;
    DefaultAttributes(dac->mpDesc, dac->mAttributeValues);
    dac->mpAttributes = dac->mAttributeValues;
    sCpuLoadBalancer.Init(system);

    void* mixerMemory = system->Alloc(sizeof(Mixer), nullptr, 32);
    if (mixerMemory == nullptr) {
        return 0;
    }
    dac->mpMixer = new (mixerMemory) Mixer;
    dac->mpMixer->mpSystem = system;

    dac->mModes[0] = kDolbyProLogic2;
    dac->mModeCount = 1;
    for (float rate : sPossibleSampleRates) {
        if (rate > 0.0f) {
            dac->mRates[dac->mRateCount++] = rate;
        }
    }
    dac->mAttributeValues[1].SetFloat(32000.0f);
    system->SetSampleRate(32000.0f);

    u32 size = 0;
    for (u32 c = 0; c < kDacChannels; ++c) {
        LinearAllocAddSize(size, kRingBytes, kPieceAlignment);
    }
    LinearAllocAddSize(size, sizeof(WakeRecord), kPieceAlignment);
    u8* block = static_cast<u8*>(system->Alloc(size, "qz::audio::core::Dac::mpWiiBuffers", 32));
    if (block == nullptr) {
        return 0;
    }
    std::memset(block, 0, size);
    dac->mpWiiBuffers = block;
    u8* cursor = block;
    for (u32 c = 0; c < kDacChannels; ++c) {
        dac->mpRings[c] = reinterpret_cast<s16*>(LinearAlloc(cursor, kRingBytes, kPieceAlignment));
    }
    dac->mpWakeRecord = new (LinearAlloc(cursor, sizeof(WakeRecord), kPieceAlignment)) WakeRecord{};
    dac->mReadPosition = 0;
    dac->mWritePosition = 0;
    dac->SetQueued(0);

    AIInit(nullptr);
    AXInit();
    AXSetCompressor(0);
    dac->mHardwareStarted = true;
    dac->mAttributeValues[0].SetFloat(static_cast<float>(kDolbyProLogic2));
    sChannels = 4;
    AXSetMode(AX_MODE_DPL2);
    OSInitThreadQueue(&dac->mpWakeRecord->mQueue);

    gWiiThreadActive = 1;
    JX::Thread::ThreadParameters parameters;
    parameters.mnStackSize = static_cast<int32_t>(system->mThreadStackSize);
    parameters.mnPriority = system->mThreadPriority;
    parameters.mnProcessor = system->mThreadProcessor;
    parameters.mpName = "ROVuvodIdaz Dac";
    JX::Thread::ThreadId id = dac->mThread.Begin(&Dac::WiiThreadFunc, dac, &parameters);
    if (id == nullptr) {
        // Without its thread the engine would never mix.
        gWiiThreadActive = 0;
        return 0;
    }
    dac->mThread.SetPriority(system->mThreadPriority);
    system->SetRoVuvodIdazThreadId(&id);

    AXRegisterAuxBCallback(&Dac::WiiAuxBCallback, dac);
    AXRegisterAuxACallback(&Dac::WiiAuxACallback, dac);
    return 1;
}

void Dac::ReleaseEvent() {
    StopImmediate();
    gWiiThreadActive = 0;
    AXAuxCallback callback = nullptr;
    void* context = nullptr;
    AXGetAuxBCallback(&callback, &context);
    if (callback == &Dac::WiiAuxBCallback && context == this) {
        AXRegisterAuxBCallback(nullptr, nullptr);
    }
    AXGetAuxACallback(&callback, &context);
    if (callback == &Dac::WiiAuxACallback && context == this) {
        AXRegisterAuxACallback(nullptr, nullptr);
    }
    if (mpWakeRecord != nullptr) {
        OSWakeupThread(&mpWakeRecord->mQueue);
        mpWakeRecord = nullptr;
    }
    if (mpWiiBuffers != nullptr) {
        mpSystem->Free(mpWiiBuffers);
        mpWiiBuffers = nullptr;
        for (s16*& ring : mpRings) {
            ring = nullptr;
        }
    }
    if (mHardwareStarted) {
        AXQuit();
        AIReset();
        mHardwareStarted = false;
    }
    JX::Thread::ThreadId none = nullptr;
    mpSystem->SetRoVuvodIdazThreadId(&none);
    if (mpMixer != nullptr) {
        mpMixer->~Mixer();
        mpSystem->Free(mpMixer);
        mpMixer = nullptr;
    }
}

void Dac::EventEvent(unsigned event, Param* params) {
    switch (event) {
        case kDacEventQueryMode: {
            if (params == nullptr) {
                return;
            }
            const s32 mode = FToI::Round(params[0].GetFloat());
            bool supported = false;
            for (u32 i = 0; i < mModeCount; ++i) {
                supported = supported || static_cast<s32>(mModes[i]) == mode;
            }
            const bool known = mode >= 0 && mode < static_cast<s32>(kModeCount);
            params[2].SetPointer(known ? sModeNames[mode] : nullptr);
            params[1].SetFloat(known && supported ? 1.0f : 0.0f);
            return;
        }
        case kDacEventSetMode:
            if (params != nullptr) {
                mpSystem->SetParamHandler(&SetModeHandler, static_cast<PlugIn*>(this), 1, params);
            }
            return;
        case kDacEventSetSampleRate:
            if (params != nullptr) {
                mpSystem->SetParamHandler(&SetSampleRateHandler, static_cast<PlugIn*>(this), 1,
                                          params);
            }
            return;
        case kDacEventStart:
            if (DacCommand* command = mpSystem->PostCommand<DacCommand>(&StartHandler)) {
                command->mpDac = this;
            }
            return;
        case kDacEventStartWithMode:
            if (params != nullptr) {
                mpSystem->SetParamHandler(&Start2Handler, static_cast<PlugIn*>(this), 1, params);
            }
            return;
        case kDacEventStop:
            if (DacCommand* command = mpSystem->PostCommand<DacCommand>(&StopHandler)) {
                command->mpDac = this;
            }
            return;
        case kDacEventOfflineMixFrame:
            OfflineModeMixFrame();
            return;
        default:
            return;
    }
}

u32 Dac::SetModeHandler(const Command* /*command*/) {
    // Dolby Pro Logic II is the only mode: nothing changes.
    return ParamCommand::Bytes(1);
}

u32 Dac::SetSampleRateHandler(const Command* command) {
    const auto* record = static_cast<const ParamCommand*>(command);
    Dac* dac = DacFromTarget(record->mpTarget);
    if (dac->mRateCount > 0) {
        const float requested = record->Params()[0].GetFloat();
        float rate = dac->mRates[dac->mRateCount - 1];
        for (u32 i = 0; i < dac->mRateCount; ++i) {
            if (dac->mRates[i] >= requested) {
                rate = dac->mRates[i];
                break;
            }
        }
        dac->mAttributeValues[1].SetFloat(rate);
        dac->mpSystem->SetSampleRate(rate);
        dac->RestartImmediate();
    }
    return ParamCommand::Bytes(1);
}

u32 Dac::StartHandler(const Command* command) {
    Dac* dac = static_cast<const DacCommand*>(command)->mpDac;
    if (sProcessingMode == kDacStopped) {
        dac->StartImmediate(kStartRealTime);
        sCpuLoadBalancer.Reset();
        sCpuLoadBalancer.ResumeOverheadCounting();
    }
    return CommandBytes<DacCommand>();
}

u32 Dac::Start2Handler(const Command* command) {
    const auto* record = static_cast<const ParamCommand*>(command);
    Dac* dac = DacFromTarget(record->mpTarget);
    if (sProcessingMode == kDacStopped) {
        const s32 mode = FToI::Round(record->Params()[0].GetFloat());
        dac->StartImmediate(mode == static_cast<s32>(kStartOffline) ? kStartOffline
                                                                    : kStartRealTime);
        sCpuLoadBalancer.Reset();
        sCpuLoadBalancer.ResumeOverheadCounting();
    }
    return ParamCommand::Bytes(1);
}

u32 Dac::StopHandler(const Command* command) {
    Dac* dac = static_cast<const DacCommand*>(command)->mpDac;
    if (sProcessingMode != kDacStopped) {
        dac->StopImmediate();
        sCpuLoadBalancer.Balance();
    }
    return CommandBytes<DacCommand>();
}

void Dac::StartImmediate(StartMode mode) {
    if (sProcessingMode != kDacStopped) {
        return;
    }
    mReadPosition = 0;
    mWritePosition = 0;
    SetQueued(0);
    mBlockQueued = false;
    sProcessingMode = mode == kStartOffline ? kDacOffline : kDacRealTime;
}

void Dac::StopImmediate() {
    if (sProcessingMode == kDacStopped) {
        return;
    }
    SetQueued(0);
    sProcessingMode = kDacStopped;
}

void Dac::RestartImmediate() {
    if (sProcessingMode == kDacStopped) {
        return;
    }
    const StartMode mode = sProcessingMode == kDacOffline ? kStartOffline : kStartRealTime;
    StopImmediate();
    StartImmediate(mode);
}

u32 Dac::GetQueuedSamples() const {
    if (mpWakeRecord == nullptr) {
        return 0;
    }
    const BOOL enabled = OSDisableInterrupts();
    const u32 queued = mpWakeRecord->mQueued;
    OSRestoreInterrupts(enabled);
    return queued;
}

void Dac::SetQueued(u32 samples) {
    if (mpWakeRecord == nullptr) {
        return;
    }
    const BOOL enabled = OSDisableInterrupts();
    mpWakeRecord->mQueued = samples;
    OSRestoreInterrupts(enabled);
}

void Dac::AddQueued(u32 samples) {
    const BOOL enabled = OSDisableInterrupts();
    mpWakeRecord->mQueued += samples;
    OSRestoreInterrupts(enabled);
}

}  // namespace qz::audio::core
