// The DSP mixer's global services: start and stop, output mode, and the
// auxiliary buses' callbacks and return volumes.

#include "ax/audio_frames.h"
#include "ax/ax_state.h"
#include "host/machine.h"
#include "rvl/ax.h"

using host::ax::Ax;
using host::ax::AxState;

void AXInit() {
    host::Tick();
    AxState& ax = Ax();
    if (ax.initialised) {
        return;
    }
    for (uint32_t index = 0; index < AX_VOICE_COUNT; ++index) {
        host::ax::ResetVoice(ax.voices[index], index);
        ax.acquiredOrder[index] = 0;
    }
    ax.auxA = {};
    ax.auxB = {};
    ax.auxCReturnVolume = AX_VOLUME_UNITY;
    ax.mode = AX_MODE_STEREO;
    ax.compressor = 0;
    ax.initialised = true;
    host::ax::StartAudioFrames();
}

void AXQuit() {
    host::Tick();
    AxState& ax = Ax();
    // Voices are stopped and freed without their drop callbacks: their owners
    // are shutting down with the library.
    for (uint32_t index = 0; index < AX_VOICE_COUNT; ++index) {
        host::ax::ResetVoice(ax.voices[index], index);
        ax.acquiredOrder[index] = 0;
    }
    ax.auxA = {};
    ax.auxB = {};
    ax.initialised = false;
}

void AXSetCompressor(uint32_t enabled) {
    host::Tick();
    Ax().compressor = enabled;
}

void AXSetMode(uint32_t mode) {
    host::Tick();
    Ax().mode = mode;
}

void AXRegisterAuxACallback(AXAuxCallback callback, void* context) {
    host::Tick();
    Ax().auxA.callback = callback;
    Ax().auxA.context = context;
}

void AXRegisterAuxBCallback(AXAuxCallback callback, void* context) {
    host::Tick();
    Ax().auxB.callback = callback;
    Ax().auxB.context = context;
}

void AXGetAuxACallback(AXAuxCallback* callback, void** context) {
    host::Tick();
    if (callback != nullptr) {
        *callback = Ax().auxA.callback;
    }
    if (context != nullptr) {
        *context = Ax().auxA.context;
    }
}

void AXGetAuxBCallback(AXAuxCallback* callback, void** context) {
    host::Tick();
    if (callback != nullptr) {
        *callback = Ax().auxB.callback;
    }
    if (context != nullptr) {
        *context = Ax().auxB.context;
    }
}

uint16_t AXGetAuxAReturnVolume() {
    host::Tick();
    return Ax().auxA.volume;
}

uint16_t AXGetAuxBReturnVolume() {
    host::Tick();
    return Ax().auxB.volume;
}

uint16_t AXGetAuxCReturnVolume() {
    host::Tick();
    return Ax().auxCReturnVolume;
}

void AXSetAuxAReturnVolume(uint16_t volume) {
    host::Tick();
    Ax().auxA.volume = volume;
}

void AXSetAuxBReturnVolume(uint16_t volume) {
    host::Tick();
    Ax().auxB.volume = volume;
}

void AXSetAuxCReturnVolume(uint16_t volume) {
    host::Tick();
    Ax().auxCReturnVolume = volume;
}
