#pragma once

// The interactive music's voice: a four-channel sub-mix that the music's
// tracks route into, sent on to the mastering sub-mix. Named "Meandro",
// order 1, priority 100.

namespace qz::audio::core {
class PlugIn;
class Voice;
}  // namespace qz::audio::core

class AuMndrStreamVoice {
public:
    static constexpr unsigned kChannels = 4;
    static constexpr unsigned kOrder = 1;
    static constexpr float kPriority = 100.0f;

    AuMndrStreamVoice() = default;
    ~AuMndrStreamVoice();
    AuMndrStreamVoice(const AuMndrStreamVoice&) = delete;
    AuMndrStreamVoice& operator=(const AuMndrStreamVoice&) = delete;

    // Builds the voice; when it cannot be built it stays uninitialised.
    void Init();
    void Release();
    // The SubMix, or null when the voice has no plug-ins.
    qz::audio::core::PlugIn* GetSubMixPointer() const;
    bool IsInitialised() const { return mInitialised; }
    qz::audio::core::Voice* GetVoice() const { return mpVoice; }

private:
    bool mInitialised = false;
    qz::audio::core::PlugIn** mppPlugIns = nullptr;
    qz::audio::core::Voice* mpVoice = nullptr;
};
