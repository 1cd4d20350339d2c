// The Dac's audio thread and the auxiliary-bus callbacks that pace it. The
// queued-sample count and the ring positions are shared between the
// callbacks (interrupt context) and the thread: the count changes only with
// interrupts disabled, the callback owns the read position and the thread
// the write position.

#include <cstring>

#include "audio/engine/Dac.h"
#include "audio/engine/DacRing.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/System.h"
#include "audio/engine/WiiFxBuffer.h"
#include "audio/engine/WiiHal.h"

namespace qz::audio::core {

int32_t Dac::WiiThreadFunc(void* context) {
    static_cast<Dac*>(context)->WiiThread();
    return 0;
}

void Dac::WiiThread() {
    // The Dac is released by a command this thread runs: once the run flag
    // is down, nothing of the Dac may be touched any more.
    System* system = mpSystem;
    sOldProcessingMode = sProcessingMode;
    system->ExecuteCommandsLock();
    while (gWiiThreadActive != 0) {
        OSSleepThread(&mpWakeRecord->mQueue);
        const u8 oldMode = sOldProcessingMode;
        if (oldMode == kDacStopped) {
            system->ExecuteCommands();
            if (gWiiThreadActive == 0) {
                break;
            }
        } else if (oldMode == kDacRealTime) {
            sCpuLoadBalancer.ResumeOverheadCounting();
            if (GetQueuedSamples() < kRefillThreshold && (mBlockQueued || IsFirstBlockFrame())) {
                system->ExecuteCommands();
                if (gWiiThreadActive == 0) {
                    break;
                }
                if (sProcessingMode == kDacRealTime) {
                    Mix();
                    AddQueued(kBlockSamples);
                    mBlockQueued = true;
                }
            }
        }
        if (WiiHal::spInstance != nullptr) {
            WiiHal::spInstance->GetFxBuffer()->UpdateRead();
        }
        if (sProcessingMode != kDacStopped && oldMode != kDacOffline) {
            sCpuLoadBalancer.PauseOverheadCounting();
        }
        if (sProcessingMode != oldMode) {
            // Offline, the game thread mixes: it needs the execute lock.
            if (oldMode == kDacOffline) {
                system->ExecuteCommandsLock();
            }
            if (sProcessingMode == kDacOffline) {
                system->ExecuteCommandsUnlock();
            }
            sOldProcessingMode = sProcessingMode;
        }
    }
    if (sOldProcessingMode != kDacOffline) {
        system->ExecuteCommandsUnlock();
    }
}

bool Dac::IsFirstBlockFrame() {
    const auto frame = static_cast<u64>(OSGetTime() / kHardwareFrameTicks);
    return frame % kCycleFrames == kFirstBlockFrame;
}

BufferStatus Dac::Mix() {
    System* system = mpSystem;
    sCpuLoadBalancer.Balance();
    gMixerExecuteParams.mBlockTime = system->mMixTime;
    gMixerExecuteParams.mpVoices = system->mpVoiceListNodes;
    gMixerExecuteParams.mOutputRate = system->mSampleRate;
    gMixerExecuteParams.mNumVoices = system->mNumVoices;
    const BufferStatus status = mpMixer->Execute(&gMixerExecuteParams);
    system->mMixTicks = mpMixer->mTicks;
    system->mMixTime += system->mBlockSeconds;
    sCpuLoadBalancer.ResumeOverheadCounting();
    return status;
}

void Dac::OfflineModeMixFrame() {
    // Outside offline mode the audio thread holds the execute lock for good
    // and needs the System lock this caller holds: waiting here would never
    // end, so the frame is not mixed.
    if (sOldProcessingMode != kDacOffline) {
        return;
    }
    System* system = mpSystem;
    system->ExecuteCommandsLock();
    if (gWiiThreadActive != 0) {
        sCpuLoadBalancer.ResumeOverheadCounting();
        system->ExecuteCommands();
        // The pass may have released this Dac: check the run flag first.
        if (gWiiThreadActive != 0 && sProcessingMode != kDacStopped) {
            Mix();
            SetQueued(0);
            sCpuLoadBalancer.PauseOverheadCounting();
        }
    }
    system->ExecuteCommandsUnlock();
}

BufferStatus Dac::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    static_cast<Dac*>(plugIn)->WiiDownMix(mixer);
    if (WiiHal::spInstance != nullptr) {
        WiiHal::spInstance->UpdateProcessHwPlugIns();
    }
    return kBufferAvailable;
}

void SpeakerFoldDown4x4_PL2(float** out, float** in) {
    const int n = static_cast<int>(kBlockSamples);
    CopyWithGain(out[0], in[0], 1.0f, n);
    CopyWithGain(out[1], in[1], 1.0f, n);
    CopyWithGain(out[2], in[2], 0.87f, n);
    MixWithGain(out[2], in[3], 0.492f, n);
    CopyWithGain(out[3], in[3], 0.87f, n);
    MixWithGain(out[3], in[2], 0.492f, n);
}

void Dac::WiiDownMix(Mixer* mixer) {
    float* out[kDacChannels];
    float* in[kDacChannels];
    for (u32 c = 0; c < kDacChannels; ++c) {
        out[c] = mixer->mpOutput->LockChannel(c);
        in[c] = mixer->mpInput->LockChannel(c);
    }
    SpeakerFoldDown4x4_PL2(out, in);
    for (u32 c = 0; c < kDacChannels; ++c) {
        ClipFloats(out[c], -1.0f, 1.0f, static_cast<int>(kBlockSamples));
    }
    mixer->SwapBuffers();
    const float* rows[kDacChannels];
    for (u32 c = 0; c < kDacChannels; ++c) {
        rows[c] = mixer->mpInput->LockChannel(c);
    }
    WriteBlockToRings(mpRings, mWritePosition, rows);
}

void Dac::WiiAuxBCallback(void* data, void* context) {
    const BOOL enabled = OSEnableInterrupts();
    Dac* dac = static_cast<Dac*>(context);
    auto* const* buffers = static_cast<s32* const*>(data);
    if (WiiHal* hal = WiiHal::spInstance) {
        hal->ExecuteTimers();
        WiiFxBuffer* fx = hal->GetFxBuffer();
        for (u32 c = 0; c < kDacChannels; ++c) {
            fx->Write(buffers[c], 4 + c);
        }
        fx->UpdateWrite();
    }
    if (dac->GetQueuedSamples() < kDacFrameSamples) {
        if (sProcessingMode == kDacRealTime && dac->mBlockQueued) {
            ++dac->mUnderrunFrames;
        }
        OSWakeupThread(&dac->mpWakeRecord->mQueue);
        for (u32 c = 0; c < kDacChannels; ++c) {
            std::memset(buffers[c], 0, kDacFrameSamples * sizeof(s32));
        }
    } else {
        ReadFrameFromRings(dac->mpRings, dac->mReadPosition, buffers);
        const BOOL section = OSDisableInterrupts();
        dac->mpWakeRecord->mQueued -= kDacFrameSamples;
        const u32 queued = dac->mpWakeRecord->mQueued;
        OSRestoreInterrupts(section);
        if (queued < kRefillThreshold) {
            OSWakeupThread(&dac->mpWakeRecord->mQueue);
        }
    }
    OSRestoreInterrupts(enabled);
}

void Dac::WiiAuxACallback(void* data, void* /*context*/) {
    auto* const* buffers = static_cast<s32* const*>(data);
    if (WiiHal* hal = WiiHal::spInstance) {
        WiiFxBuffer* fx = hal->GetFxBuffer();
        for (u32 c = 0; c < kDacChannels; ++c) {
            fx->Write(buffers[c], c);
        }
    }
    // Bus A's sends reach the mix only through the effect returns.
    for (u32 c = 0; c < kDacChannels; ++c) {
        std::memset(buffers[c], 0, kDacFrameSamples * sizeof(s32));
    }
}

}  // namespace qz::audio::core
