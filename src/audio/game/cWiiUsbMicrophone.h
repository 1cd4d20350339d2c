#pragma once

#include <cstdint>

#include "audio/game/cInterpolator.h"
#include "audio/game/cPitchAnalyzer.h"
#include "audio/game/cRmsAnalyzer.h"

namespace Audio {

// The game's single USB microphone. Once per frame it opens a microphone when
// none is open, or reads the samples that arrived since the last frame, in
// whole groups of 28, into a capture buffer; measures their level for the
// vocal assist, feeds them to the pitch analyser and queues the buffer to the
// playthrough voice. It also owns the playthrough volumes, the voice's effect
// presets and the microphone's hardware gain.
class cWiiUsbMicrophone {
public:
    static constexpr int kBufferCount = 6;
    static constexpr int kBufferSamples = 4096;
    static constexpr int kSampleGroup = 28;
    // The largest read: whole groups that fit a capture buffer.
    static constexpr int kMaxReadSamples = (kBufferSamples / kSampleGroup) * kSampleGroup;
    static constexpr float kStandardDryVolume = 1.9403431f;
    static constexpr float kStandardDelayVolume = 0.26461646f;
    static constexpr float kSabotageModifierFloor = 2.2029433f;

    static void construct();
    // The game keeps its microphone to the end; the host's teardown of the
    // audio (a machine shut down between runs) closes and frees it.
    static void destroy();
    static cWiiUsbMicrophone* getInstance() { return m_WiiUsbMicrophoneInstance; }
    static void init();
    static void purge() {}
    static float getDefaultInputVolume() { return 0.4f; }
    static void* microphoneAlloc(uint32_t size, uint32_t alignment);
    static void microphoneFree(void* block);
    static void packetrelease(const int16_t* buffer, void* user);

    cWiiUsbMicrophone();
    ~cWiiUsbMicrophone();
    cWiiUsbMicrophone(const cWiiUsbMicrophone&) = delete;
    cWiiUsbMicrophone& operator=(const cWiiUsbMicrophone&) = delete;

    void update();
    bool isPlugged() const { return m_Handle != -1; }
    void Mute(bool muted) { m_Muted = muted; }
    void setPlaythrough(bool on) { m_Playthrough = on; }
    float getRms() const { return m_Rms; }
    cPitchAnalyzer* getPitchAnalyzer() { return &m_PitchAnalyzer; }
    float getInGameVolumeMultiplier() const { return m_InGameVolumeMultiplier; }
    void setInGameVolumeMultiplier(float m);
    void setInputVolume(float m);
    void setDryVolume(float volume);
    void setDelayVolume(float volume);
    void setStandardReverb();
    void setStandardEcho();
    void setSabotageEcho();
    void SetAttributes();
    void setSabotageActive(bool active) { m_SabotageActive = active; }
    bool isSabotageActive() const { return m_SabotageActive; }
    void Pause();
    void Resume();
    // Between the audio root's first pause and its last resume.
    bool isPlaythroughPaused() const { return m_PlaythroughPaused; }
    void CloseAllMics();

    // Whether the voice holds capture buffer i, and the buffers themselves.
    bool isBufferInUse(int i) const { return m_BufferInUse[i] != 0; }
    const int16_t* getBuffer(int i) const { return m_PcmBuffers[i]; }
    // Marks the buffer free when it is one of this microphone's; others are ignored.
    void releaseBuffer(const int16_t* buffer);

private:
    void updateMicrophone();
    int32_t getJXXAFriendlyNumberOfAvailableSamples() const;
    int getFreeMicrophonePCM_BufferIndex() const;
    void microphoneReadFailed();
    void convertPCMBufferToPlaybackFormat(int16_t* buffer, int samples) const;
    void SNDPacketInit();
    void PausePacketPlayerPlayback(bool paused);
    float PlaythroughModifier() const;

    static cWiiUsbMicrophone* m_WiiUsbMicrophoneInstance;

    int32_t m_Handle = -1;
    int16_t m_PcmBuffers[kBufferCount][kBufferSamples] = {};
    // Where a read goes when the voice holds all six buffers: analysed, never played.
    int16_t m_SpareBuffer[kBufferSamples] = {};
    uint8_t m_BufferInUse[kBufferCount] = {};
    bool m_Muted = false;
    bool m_Playthrough = true;
    cPitchAnalyzer m_PitchAnalyzer;
    cRmsAnalyzer m_RmsAnalyzer;
    float m_Rms = 0.0f;
    cInterpolator m_InputVolumeRamp;
    float m_InGameVolumeMultiplier = 0.4f;
    float m_DryVolume = 0.0f;
    float m_DelayVolume = 0.0f;
    bool m_SabotageActive = false;
    bool m_PlaythroughPaused = false;
};

}  // namespace Audio
