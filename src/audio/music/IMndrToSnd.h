#pragma once

// The audio services the music engine uses: creating playback tracks, and
// the dry and effect sub-mixes they feed (set by the game). The engine calls
// CreateStreamTrack and the destructor.

#include <cstddef>

#include "audio/music/IMndrTrack.h"

namespace qz::audio::core {
class PlugIn;
}

namespace Mndr {

class IMndrToSnd {
public:
    IMndrToSnd() = default;
    virtual ~IMndrToSnd();
    IMndrToSnd(const IMndrToSnd&) = delete;
    IMndrToSnd& operator=(const IMndrToSnd&) = delete;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    virtual int CreateStreamTrack(IMndrTrack** out, int queueLength, float bufferSeconds,
                                  int bytesPerMs) = 0;
    virtual int CreateBankTrack(IMndrTrack** out, int maxSubBanks) = 0;
    virtual void GetDefaultPlayOpts(void* options) = 0;
    virtual void SetDrySubmixPlugin(qz::audio::core::PlugIn* plugIn) = 0;
    virtual qz::audio::core::PlugIn* GetDrySubmixPlugin() = 0;
    virtual void SetFXSubmixPlugin(int bus, qz::audio::core::PlugIn* plugIn) = 0;
    virtual qz::audio::core::PlugIn* GetFXSubmixPlugin(int bus) = 0;
    virtual void UnsetFXSubmixPlugin(int bus) = 0;
    virtual qz::audio::core::PlugIn** GetFXSubmixPlugins() = 0;

    // The audio binding in use, null without one.
    static IMndrToSnd* sndimp;
};

}  // namespace Mndr
