#include "audio/game/cWiiUsbMicrophone.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <new>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/mic_playthrough.h"
#include "audio/game/mic_voice_playthrough.h"
#include "audio/game/singing_convert.h"
#include "core/memory/MemoryLock.h"
#include "core/memory/MemorySystem.h"

namespace Audio {

namespace {

constexpr MicLibrary kPlatformMicLibrary = {
    micInit, micProbe, micOpen, micClose, micGetAvailableBytes, micRead, micSetVolume, micSetMute};
const MicLibrary* gMicLibrary = &kPlatformMicLibrary;
iMicPlaythroughVoice* gMicVoice = nullptr;

constexpr int kProbeCount = 4;
constexpr MICOpenParams kOpenParams = {1, 16, 18, MIC_SAMPLE_RATE};
constexpr int kAllocFlags = 0x8000;
// MEM2's general heap, from the top.
constexpr int kMicLibraryAllocFlags = 0x4100;

}  // namespace

void SetMicLibrary(const MicLibrary* library) {
    gMicLibrary = library != nullptr ? library : &kPlatformMicLibrary;
}

const MicLibrary& GetMicLibrary() {
    return *gMicLibrary;
}

void SetMicPlaythroughVoice(iMicPlaythroughVoice* voice) {
    gMicVoice = voice;
}

iMicPlaythroughVoice* GetMicPlaythroughVoice() {
    return gMicVoice != nullptr ? gMicVoice : VoiceManagerMicPlaythrough();
}

cWiiUsbMicrophone* cWiiUsbMicrophone::m_WiiUsbMicrophoneInstance = nullptr;

void cWiiUsbMicrophone::construct() {
    // One microphone for the life of the program: a later start-up keeps it.
    if (m_WiiUsbMicrophoneInstance != nullptr) {
        return;
    }
    cWiiUsbMicrophone* microphone = new (kAllocFlags) cWiiUsbMicrophone;
    if (microphone == nullptr) {
        std::fprintf(stderr, "microphone: out of memory for the capture; singing is not heard\n");
    }
}

void cWiiUsbMicrophone::destroy() {
    cWiiUsbMicrophone* microphone = m_WiiUsbMicrophoneInstance;
    if (microphone == nullptr) {
        return;
    }
    microphone->CloseAllMics();
    microphone->~cWiiUsbMicrophone();
    operator delete(microphone);
}

cWiiUsbMicrophone::cWiiUsbMicrophone() {
    m_WiiUsbMicrophoneInstance = this;
    GetMicLibrary().init(microphoneAlloc, microphoneFree);
    SNDPacketInit();
    m_InGameVolumeMultiplier = getDefaultInputVolume();
    m_InputVolumeRamp.SetValue(m_InGameVolumeMultiplier);
}

cWiiUsbMicrophone::~cWiiUsbMicrophone() {
    if (m_WiiUsbMicrophoneInstance == this) {
        m_WiiUsbMicrophoneInstance = nullptr;
    }
}

void cWiiUsbMicrophone::init() {
    if (m_WiiUsbMicrophoneInstance == nullptr) {
        return;
    }
    m_WiiUsbMicrophoneInstance->SetAttributes();
    m_WiiUsbMicrophoneInstance->m_PitchAnalyzer.Init();
}

void cWiiUsbMicrophone::SNDPacketInit() {
    setDryVolume(kStandardDryVolume);
    setDelayVolume(kStandardDelayVolume);
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->Play();
    }
}

void* cWiiUsbMicrophone::microphoneAlloc(uint32_t size, uint32_t /*alignment*/) {
    // The smallest power of two that is at least 16 and not below the size
    // rounded up to 16.
    const uint64_t rounded = (static_cast<uint64_t>(size) + 15u) & ~static_cast<uint64_t>(15u);
    const uint64_t alignment = std::bit_ceil(rounded < 16u ? uint64_t{16} : rounded);
    if (alignment > 0x40000000u) {
        return nullptr;
    }
    Memory::tRealMutex lock;
    void* block = vkBlockAlloc(size, static_cast<int>(alignment), kMicLibraryAllocFlags);
    if (block == nullptr) {
        vkPrintMemory(static_cast<Memory::eDisplayLevel>(2),
                      static_cast<Memory::eBlockFilterType>(0), "microphone");
    }
    return block;
}

void cWiiUsbMicrophone::microphoneFree(void* block) {
    if (block == nullptr) {
        return;
    }
    Memory::tRealMutex lock;
    vkSlowDelete(block);
}

void cWiiUsbMicrophone::packetrelease(const int16_t* buffer, void* /*user*/) {
    if (m_WiiUsbMicrophoneInstance != nullptr) {
        m_WiiUsbMicrophoneInstance->releaseBuffer(buffer);
    }
}

void cWiiUsbMicrophone::releaseBuffer(const int16_t* buffer) {
    for (int i = 0; i < kBufferCount; ++i) {
        if (buffer == m_PcmBuffers[i]) {
            m_BufferInUse[i] = 0;
        }
    }
}

void cWiiUsbMicrophone::update() {
    m_InputVolumeRamp.Update();
    if (m_InputVolumeRamp.HasChanged()) {
        setInputVolume(m_InputVolumeRamp.GetValue());
        m_InputVolumeRamp.ClearChanged();
    }
    updateMicrophone();
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->Update();
    }
}

int32_t cWiiUsbMicrophone::getJXXAFriendlyNumberOfAvailableSamples() const {
    const int32_t bytes = GetMicLibrary().getAvailableBytes(m_Handle);
    if (bytes < 0) {
        return bytes;
    }
    const int32_t samples = bytes / 2;
    return samples - samples % kSampleGroup;
}

int cWiiUsbMicrophone::getFreeMicrophonePCM_BufferIndex() const {
    for (int i = 0; i < kBufferCount; ++i) {
        if (m_BufferInUse[i] == 0) {
            return i;
        }
    }
    return -1;
}

void cWiiUsbMicrophone::microphoneReadFailed() {
    GetMicLibrary().close(m_Handle);
    m_Handle = -1;
    // Buffers the voice still holds stay marked: only their release frees them.
}

void cWiiUsbMicrophone::convertPCMBufferToPlaybackFormat(int16_t* buffer, int samples) const {
    // The voice plays little-endian samples; the library delivers host order.
    if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < samples; ++i) {
            const uint16_t bits = static_cast<uint16_t>(buffer[i]);
            buffer[i] = static_cast<int16_t>(static_cast<uint16_t>((bits << 8) | (bits >> 8)));
        }
    } else {
        (void)buffer;
        (void)samples;
    }
}

void cWiiUsbMicrophone::updateMicrophone() {
    const MicLibrary& library = GetMicLibrary();
    if (m_Handle == -1) {
        int index = -1;
        for (int i = 0; i < kProbeCount; ++i) {
            MICDescription description{};
            if (library.probe(i, &description) == MIC_RESULT_OK) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            return;
        }
        const int32_t handle = library.open(index, &kOpenParams);
        if (handle < 0) {
            return;
        }
        m_Handle = handle;
        setInputVolume(m_InputVolumeRamp.GetValue());
        library.setMute(m_Handle, FALSE);
        return;
    }

    int32_t count = getJXXAFriendlyNumberOfAvailableSamples();
    if (count == MIC_RESULT_UNPLUGGED || count == MIC_RESULT_NOT_INITIALISED) {
        microphoneReadFailed();
        return;
    }
    if (m_Muted || count <= 0) {
        return;
    }
    // A library reporting more than a buffer holds gets the rest next frame.
    if (count > kMaxReadSamples) {
        count = kMaxReadSamples;
    }
    const int index = getFreeMicrophonePCM_BufferIndex();
    int16_t* buffer = index >= 0 ? m_PcmBuffers[index] : m_SpareBuffer;
    uint32_t length = static_cast<uint32_t>(count) * 2u;
    if (library.read(m_Handle, buffer, &length) != MIC_RESULT_OK) {
        microphoneReadFailed();
        return;
    }
    // Only what the library delivered is analysed.
    const uint32_t delivered = length / 2u;
    if (delivered < static_cast<uint32_t>(count)) {
        count = static_cast<int32_t>(delivered);
    }

    m_RmsAnalyzer.Feed(buffer, count);
    m_Rms = m_RmsAnalyzer.CalculateRMS();
    if (cQoxAudio* audio = cAudioInterface::getAudio()) {
        if (cVocAssist* assist = audio->GetVocAssist()) {
            assist->SetSingerLevel(m_Rms);
        }
    }
    m_PitchAnalyzer.Update(count, buffer, m_Rms);

    iMicPlaythroughVoice* voice = GetMicPlaythroughVoice();
    if (!m_Playthrough || voice == nullptr) {
        return;
    }
    voice->FlushUsedPackets();
    if (index < 0) {
        return;
    }
    convertPCMBufferToPlaybackFormat(buffer, count);
    if (voice->SubmitPacket(buffer, count, packetrelease)) {
        m_BufferInUse[index] = 1;
    }
}

void cWiiUsbMicrophone::setInGameVolumeMultiplier(float m) {
    m_InGameVolumeMultiplier = m;
    m_InputVolumeRamp.SetValue(m);
}

void cWiiUsbMicrophone::setInputVolume(float m) {
    if (m_Handle == -1) {
        return;
    }
    const float gain = std::fmaf(0.59557825f, m, 0.20426805f);
    const int32_t level = SingingTruncateToInt(255.0f * gain);
    GetMicLibrary().setVolume(m_Handle, static_cast<uint16_t>(level));
}

float cWiiUsbMicrophone::PlaythroughModifier() const {
    float modifier = 1.0f;
    if (cQoxAudio* audio = cAudioInterface::getAudio()) {
        if (cVocAssist* assist = audio->GetVocAssist()) {
            modifier = assist->GetMicModifier();
        }
    }
    if (m_SabotageActive && modifier < kSabotageModifierFloor) {
        modifier = kSabotageModifierFloor;
    }
    return modifier;
}

void cWiiUsbMicrophone::setDryVolume(float volume) {
    const float modifier = PlaythroughModifier();
    m_DryVolume = volume;
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetDryVolume(volume * modifier);
    }
}

void cWiiUsbMicrophone::setDelayVolume(float volume) {
    const float modifier = PlaythroughModifier();
    m_DelayVolume = volume;
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetDelayVolume(volume * modifier);
    }
}

void cWiiUsbMicrophone::setStandardReverb() {
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetReverbTime(0.0f);
        voice->SetReverbSpaceSize(15.0f);
        voice->SetReverbBrightness(1.0f);
    }
}

void cWiiUsbMicrophone::setStandardEcho() {
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetDelayTime(0.2f);
        voice->SetDelayFeedback(0.1f);
    }
    setDryVolume(kStandardDryVolume);
    setDelayVolume(kStandardDelayVolume);
}

void cWiiUsbMicrophone::setSabotageEcho() {
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetDelayTime(0.3f);
        voice->SetDelayFeedback(0.6f);
    }
    setDryVolume(0.22049601f);
    setDelayVolume(1.9844636f);
}

void cWiiUsbMicrophone::SetAttributes() {
    m_InputVolumeRamp.SetValue(m_InGameVolumeMultiplier);
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->SetHighPassFrequency(0.0f);
        voice->SetLowShelfFrequency(200.0f);
        voice->SetLowShelfGain(0.4f);
        voice->SetHighShelfFrequency(6007.686f);
        voice->SetHighShelfGain(0.3f);
        voice->SetCompressionThreshold(-2.987324f);
        voice->SetCompressionRatio(10.011626f);
        voice->SetCompressionAttackTime(0.04901386f);
        voice->SetCompressionReleaseTime(0.049515586f);
    }
    setStandardReverb();
    setStandardEcho();
    setDryVolume(kStandardDryVolume);
    setDelayVolume(kStandardDelayVolume);
}

void cWiiUsbMicrophone::PausePacketPlayerPlayback(bool paused) {
    // The voice keeps the buffers it holds until it releases them, so none
    // is marked free here.
    m_PlaythroughPaused = paused;
}

void cWiiUsbMicrophone::Pause() {
    PausePacketPlayerPlayback(true);
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->Pause();
    }
}

void cWiiUsbMicrophone::Resume() {
    PausePacketPlayerPlayback(false);
    setDryVolume(m_DryVolume);
    setDelayVolume(m_DelayVolume);
    if (iMicPlaythroughVoice* voice = GetMicPlaythroughVoice()) {
        voice->Resume();
    }
}

void cWiiUsbMicrophone::CloseAllMics() {
    if (m_Handle >= 0) {
        GetMicLibrary().close(m_Handle);
    }
    m_Handle = -1;
}

}  // namespace Audio
