#pragma once

// The game's single owner of the audio engine: it creates the engine's
// System, joins the engine's lock to the interface registry's, registers the
// plug-ins and decoders the game builds its voices from (a table of handles
// by plug-in kind), builds the mastering voice (sub-mix, master gain, master
// fader, output), starts the output at 32,000 Hz, starts the legacy sound
// library and makes the stream pools. It offers the master volume and fades.

#include <cstdint>

#include "audio/engine/Types.h"
#include "audio/game/AudioCoreAllocator.h"
#include "audio/game/cSingleton.h"

namespace qz::audio::core {
class PlugIn;
class PlugInRegistry;
class StreamPool;
class System;
class Voice;
struct PlugInDescRunTime;
}  // namespace qz::audio::core

// The game's plug-in kinds, by their index in the handle table.
enum eAuQzacPluginHandleTypes : int {
    kAuPlugInSend = 0,
    kAuPlugInSubMix = 1,
    kAuPlugInGain = 2,
    kAuPlugInGainFader = 3,
    kAuPlugInVuMeter = 4,
    kAuPlugInResample = 5,
    kAuPlugInRechannel = 6,
    kAuPlugInPacketPlayer = 7,
    kAuPlugInCompressor1 = 8,
    kAuPlugInSndPlayer1 = 9,
    kAuPlugInRoute = 10,
    kAuPlugInPause = 11,
    kAuPlugInMapChannels = 12,
    kAuPlugInHwFxReturn = 13,
    kAuPlugInTimeStretch = 14,
    kAuPlugInReverbModel1 = 15,
    kAuPlugInDelay = 16,
    kAuPlugInHighPassButterworth = 17,
    kAuPlugInHighPassIir2 = 18,
    kAuPlugInLowShelfIir2 = 19,
    kAuPlugInHighShelfIir2 = 20,
    kAuPlugInHandleCount = 21,
};

// The interface registry's abort-message callback: the registry ignores it.
void OrvikAbortMessage(const char* message);
// The engine's assert handler: every assertion that carries a message is
// answered true, and play goes on.
bool SndAbortMessage(const char* message);

class LowLevelAudioManager : public cSingleton<LowLevelAudioManager> {
public:
    static constexpr float kOutputRate = 32000.0f;
    static constexpr uint32_t kMasterOrder = 255;

    LowLevelAudioManager() = default;
    ~LowLevelAudioManager();

    void InitQZAC();
    // Creates the voice manager, which builds the game's voices.
    void Init();
    void InitMusicStream();
    void InitOplxStreams();
    void InitMndrStream();
    // Releases the "OPLX" pool and returns once the audio thread has let it
    // go.
    void FreeOplxStreams();
    // A full shut-down: the voices, the legacy library, the output, the
    // mastering voice, the pools and the engine.
    void Purge();

    void SetMasterDacVolume(float volume);
    void FadeOutMasterVolume(float seconds);
    // Silence at once, then a rise to full gain over `seconds`.
    void FadeInMasterVolume(float seconds);

    qz::audio::core::System* GetSndSystem() const { return mpSystem; }
    // Null for a kind outside the table or one that is not built.
    qz::audio::core::PlugInDescRunTime* GetPlugInHandle(eAuQzacPluginHandleTypes type) const;
    qz::audio::core::Voice* GetMasteringVoice() const { return mpMasteringVoice; }
    qz::audio::core::PlugIn* GetDac() const;
    float GetMasterDacVolume() const { return mMasterVolume; }
    AudioCoreAllocator* GetAllocator() { return &mAllocator; }

    void StartAudioProfiling() {}
    void StopAudioProfiling() {}

private:
    void FillHandleTable();
    void BuildMasteringVoice();
    void SendMasterFade(float seconds, float target);
    qz::audio::core::StreamPool* CreatePool(qz::audio::core::StreamPool* existing, uint32_t id,
                                            int count, int bytes, int depth);

    qz::audio::core::System* mpSystem = nullptr;
    qz::audio::core::Voice* mpMasteringVoice = nullptr;
    qz::audio::core::PlugInRegistry* mpPlugInRegistry = nullptr;
    qz::audio::core::PlugIn** mppMasterPlugIns = nullptr;
    qz::audio::core::PlugInDescRunTime* mPlugInHandles[kAuPlugInHandleCount] = {};
    qz::audio::core::StreamPool* mpOplxPool = nullptr;
    qz::audio::core::StreamPool* mpMusicPool = nullptr;
    qz::audio::core::StreamPool* mpMndrPool = nullptr;
    AudioCoreAllocator mAllocator;
    float mMasterVolume = 1.0f;
};

// The mastering voice's plug-ins, in chain order.
enum eAuMasterPlugIn : int {
    kMasterSubMix = 0,
    kMasterGain = 1,
    kMasterGainFader = 2,
    kMasterDac = 3,
};
