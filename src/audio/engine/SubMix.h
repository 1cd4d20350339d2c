#pragma once

// A sub-mix bus. The SubMix plug-in, first in a voice of higher order, plays
// whatever Route and Send plug-ins of lower-order voices added into its bus
// during the block, then clears the bus. Connections change only on the
// audio thread; a connection that goes away hands its last sample to the
// SubMix, which fades it out over kDeClickSamples so that nothing clicks.

#include "audio/engine/Lists.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class Mixer;
class SubMix;

// The link a Route or Send keeps to its target bus. The connector is its own
// node in the target's connector list.
struct SubMixConnector : ListDNode {
    SubMixConnector() {
        mpBus = nullptr;
        mpTarget = nullptr;
        mChannels = 0;
    }

    void Connect(Voice* voice, SubMix* target);
    // Unlinks from the target when connected. With `lastSamples`, the target
    // fades those values out at the start of its next block.
    void Disconnect(const float* lastSamples);
    bool IsConnected() const { return mChannels != 0; }

    float* mpBus;
    SubMix* mpTarget;
    u8 mChannels;  // the target's channel count at connection; 0 = not connected
};

class SubMix final : public PlugIn {
public:
    static constexpr u32 kMaxDeClickChannels = 6;
    static constexpr u32 kNameBytes = 64;

    // Node of the global list of SubMixes, which by-name connects search.
    struct ListNode : ListDNode {
        SubMix* mpOwner = nullptr;
    };

    explicit SubMix(const PlugInBase& base);

    static PlugInDescRunTime* GetPlugInDescRunTime();
    static u32 GetSize(const PlugInConfig1* config);
    static int CreateInstance(PlugIn* plugIn, const Param* constructorParams);
    static BufferStatus Process(PlugIn* plugIn, Mixer* mixer, bool first);
    void ReleaseEvent() override;

    // The SubMix at the enumeration cursor, advancing it; null at the end.
    static SubMix* EnumerateSubMix();
    // Sets the enumeration cursor to the head of the global list.
    static void ResetEnumeration();

    const char* GetName() const { return mName; }
    bool IsListed() const { return mListed != 0; }
    u8 GetChannels() const { return mChannels; }
    void AddDeClickOffsets(const float* lastSamples);

    // The SubMixes findable by name (audio thread only).
    static ListDStack sSubMixList;
    static ListDNode* spSubMixNextNode;

    float* mpSubMixBuffer = nullptr;
    ListDStack mConnectors;
    ListNode mListNode;
    float mDeClickOffsets[kMaxDeClickChannels] = {};
    char mName[kNameBytes] = {};
    u8 mListed = 0;
    u8 mDeClickPending = 0;

private:
    struct ListCommand;
    static u32 ListHandler(const Command* command);
};

}  // namespace qz::audio::core
