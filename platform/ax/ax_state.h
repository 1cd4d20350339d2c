#pragma once

// The DSP mixer of one machine: its voices, auxiliary buses and settings,
// and the frame that mixes them.

#include <cstdint>

#include "ax/frame_mixer.h"
#include "rvl/ax.h"

namespace host::ax {

struct AxState {
    AxState();

    bool initialised = false;
    uint32_t mode = AX_MODE_STEREO;
    uint32_t compressor = 0;
    AXVoice voices[AX_VOICE_COUNT];
    // Acquisition order of each voice, to steal the earliest among equals.
    uint64_t acquiredOrder[AX_VOICE_COUNT] = {};
    uint64_t nextAcquisition = 1;
    AuxReturn auxA;
    AuxReturn auxB;
    uint16_t auxCReturnVolume = AX_VOLUME_UNITY;
    MixBuses buses;
};

AxState& Ax();

// Gives a voice its free, silent defaults.
void ResetVoice(AXVoice& voice, uint32_t index);

// Mixes one audio frame of the machine's DSP into four output channels
// (silence while the mixer is not initialised).
void RunDspFrame(int32_t out[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME]);

}  // namespace host::ax
