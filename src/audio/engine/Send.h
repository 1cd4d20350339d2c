#pragma once

// Send: folds its voice's whole signal into a SubMix's channel layout with a
// ramped gain, and passes the signal on unchanged. It connects by pointer
// (event 0) or by the bus's name (event 1).

#include "audio/engine/PlugIn.h"
#include "audio/engine/SubMix.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Send final : public PlugIn {
public:
    explicit Send(const PlugInBase& base) : PlugIn(base) {}

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void EventEvent(unsigned event, Param* params) override;
    void ReleaseEvent() override { DisconnectImmediate(); }

    void DisconnectImmediate();
    void ConnectByName(const char* name);

    Param mAttributeValues[1];
    SubMixConnector mConnector;
    // The last delivered sample of each source channel, times the gain.
    float mLastSamples[SubMix::kMaxDeClickChannels] = {};
    float mCurrentGain = 1.0f;
    u8 mReset = 0;

private:
    struct ConnectCommand;
    struct ConnectByNameCommand;
    static u32 ConnectHandler(const Command* command);
    static u32 ConnectByNameHandler(const Command* command);
};

}  // namespace qz::audio::core
