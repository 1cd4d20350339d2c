#pragma once

// The music engine's audio binding: creates its playback tracks on the
// audio engine and keeps the dry sub-mix and the effect sub-mixes the
// tracks' sends feed. MNDR_vectortoqzaudiocore installs one.

#include "audio/music/IMndrToSnd.h"

namespace Mndr {

class MndrToROVuvodIdaz final : public IMndrToSnd {
public:
    struct FXSubmix {
        int bus = 0;
        qz::audio::core::PlugIn* subMix = nullptr;
        FXSubmix* next = nullptr;
    };

    MndrToROVuvodIdaz() = default;
    ~MndrToROVuvodIdaz() override;

    // Without bufferSeconds the track gets no pool of its own: the caller
    // attaches one.
    int CreateStreamTrack(IMndrTrack** out, int queueLength, float bufferSeconds,
                          int bytesPerMs) override;
    int CreateBankTrack(IMndrTrack** out, int maxSubBanks) override;
    void GetDefaultPlayOpts(void* options) override;
    // Null sends the dry signal to the System's mastering sub-mix.
    void SetDrySubmixPlugin(qz::audio::core::PlugIn* plugIn) override;
    qz::audio::core::PlugIn* GetDrySubmixPlugin() override;
    void SetFXSubmixPlugin(int bus, qz::audio::core::PlugIn* plugIn) override;
    qz::audio::core::PlugIn* GetFXSubmixPlugin(int bus) override;
    void UnsetFXSubmixPlugin(int bus) override;
    qz::audio::core::PlugIn** GetFXSubmixPlugins() override;

    const FXSubmix* FXSubmixes() const { return mpFXSubmixes; }

    // Bytes of a track's own stream pool: 1,000 x seconds x bytes per ms
    // (48 when unknown), rounded down to 16 after adding 15.
    static int StreamPoolBytes(float bufferSeconds, int bytesPerMs);

private:
    qz::audio::core::PlugIn* mpDrySubmix = nullptr;
    FXSubmix* mpFXSubmixes = nullptr;
};

}  // namespace Mndr

// Installs the audio binding (a previous one is destroyed first).
void MNDR_vectortoqzaudiocore();
