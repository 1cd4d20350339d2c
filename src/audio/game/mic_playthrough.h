#pragma once

#include <cstdint>

#include "rvl/mic.h"

namespace Audio {

// The calls of the USB microphone library the capture relies on. The platform's
// library is used unless another table is installed (tests install stand-ins
// that report chosen byte counts and failures).
struct MicLibrary {
    int32_t (*init)(MICAllocFunction alloc, MICFreeFunction free);
    int32_t (*probe)(int32_t index, MICDescription* description);
    int32_t (*open)(int32_t index, const MICOpenParams* params);
    int32_t (*close)(int32_t handle);
    int32_t (*getAvailableBytes)(int32_t handle);
    int32_t (*read)(int32_t handle, void* buffer, uint32_t* length);
    int32_t (*setVolume)(int32_t handle, uint16_t level);
    int32_t (*setMute)(int32_t handle, BOOL mute);
};

// Null puts the platform's library back.
void SetMicLibrary(const MicLibrary* library);
const MicLibrary& GetMicLibrary();

using MicPacketRelease = void (*)(const int16_t* buffer, void* user);

// The voice that plays the singer back (filtering, compression, echo). The
// capture queues its buffers to it and gets each back through the release
// callback, called from FlushUsedPackets. The game's voice is the voice
// manager's microphone voice; without one nothing is played through.
class iMicPlaythroughVoice {
public:
    virtual ~iMicPlaythroughVoice() = default;
    virtual void Play() = 0;
    virtual void Update() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void FlushUsedPackets() = 0;
    // False when the voice's packet ring is full; the buffer is then not held.
    virtual bool SubmitPacket(const int16_t* buffer, int samples, MicPacketRelease release) = 0;
    virtual void SetDryVolume(float volume) = 0;
    virtual void SetDelayVolume(float volume) = 0;
    virtual void SetReverbTime(float seconds) = 0;
    virtual void SetReverbSpaceSize(float size) = 0;
    virtual void SetReverbBrightness(float brightness) = 0;
    virtual void SetDelayTime(float seconds) = 0;
    virtual void SetDelayFeedback(float feedback) = 0;
    virtual void SetHighPassFrequency(float hz) = 0;
    virtual void SetLowShelfFrequency(float hz) = 0;
    virtual void SetLowShelfGain(float gain) = 0;
    virtual void SetHighShelfFrequency(float hz) = 0;
    virtual void SetHighShelfGain(float gain) = 0;
    // The pitch ratio of the played-back voice (1.0 unchanged).
    virtual void SetPitch(float ratio) = 0;
    virtual void SetCompressionThreshold(float db) = 0;
    virtual void SetCompressionRatio(float ratio) = 0;
    virtual void SetCompressionAttackTime(float seconds) = 0;
    virtual void SetCompressionReleaseTime(float seconds) = 0;
};

// The voice in use. Without one installed (null) it is the voice manager's
// microphone voice; without a voice manager there is none.
void SetMicPlaythroughVoice(iMicPlaythroughVoice* voice);
iMicPlaythroughVoice* GetMicPlaythroughVoice();

}  // namespace Audio
