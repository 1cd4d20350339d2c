#pragma once

// Route: adds a range of its voice's channels, at unit gain, into a range of
// a SubMix's bus channels, and passes the signal on unchanged.

#include "audio/engine/PlugIn.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Route final : public PlugIn {
public:
    explicit Route(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void EventEvent(unsigned event, Param* params) override;
    void ReleaseEvent() override { DisconnectImmediate(); }

    void DisconnectImmediate();

    SubMixConnector mConnector;
    float mLastSamples[SubMix::kMaxDeClickChannels] = {};  // by bus channel
    u8 mSourceChannel = 0;
    u8 mDestinationChannel = 0;
    u8 mChannelCount = 0;

private:
    static u32 ConnectHandler(const Command* command);
};

// The SubMix a target Param names, or null when it holds none (or another
// kind of plug-in).
SubMix* SubMixFromParam(const Param& param);

}  // namespace qz::audio::core
