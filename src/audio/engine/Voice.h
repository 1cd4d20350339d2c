#pragma once

// A voice: one allocation holding an ordered chain of plug-in instances that
// the mixer runs front to back every block. Game code creates and changes
// voices under the System lock by posting commands; the voice list, expel
// states and starvation change only on the audio thread.

#include <cstddef>
#include <type_traits>

#include "audio/engine/Command.h"
#include "audio/engine/CpuCycles.h"
#include "audio/engine/Lists.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class PlugIn;
class System;
class Voice;
struct PlugInConfig;
struct PlugInConfig1;
struct Param;

enum ExpelState : u8 {
    kExpelStateActive = 0,
    kExpelStateExpelling = 1,  // expelled once its tail has rung out
    kExpelStateExpelled = 2,
};

enum ExpelReason : u32 {
    kExpelReasonNone = 0,
    kExpelReasonListFull = 1,  // the voice list failed to grow
    kExpelReasonCulled = 2,    // the load balancer's choice
    kExpelReasonStarved = 3,   // starved past its deadline while expelling
    kExpelReasonHardwareLost = 4,
};

struct PlugInLocationDesc {
    PlugInPreProcess mPreProcess = nullptr;
    PlugInProcess mProcess = nullptr;
    u32 mSize = 0;
};

struct VoiceListNode {
    Voice* mpVoice = nullptr;
    u32 mSize = 0;
};

constexpr u8 kNoInputSection = 255;

class Voice {
public:
    // Builds the voice and its plug-ins and posts its create command; null
    // when the allocation, a plug-in or the post fails (the plug-ins built
    // so far are released).
    static Voice* CreateInstanceBody(System* system, u32 order, u32 count,
                                     const PlugInConfig1* chain, bool convertOld);
    // The older form with packed constructor parameters; stores the address
    // of the plug-in array through `out` on success.
    static Voice* CreateInstance(int order, int count, PlugInConfig* chain, PlugIn*** out,
                                 System* system);
    static void ConvertOldConstructorParams(System* system, const PlugInConfig1* old, Param* out,
                                            PlugInConfig1* converted);

    void Release();
    void SetPriority(float priority);

    // Audio-thread operations.
    void ExpelAfterDecay();
    void ExpelImmediate(ExpelReason reason);
    void ReleaseImmediate(bool notListed);
    bool RemoveActiveVoice();

    PlugIn* GetPlugIn(u32 index) const { return mppPlugIns[index]; }
    static Voice* FromExpelledLink(ListDNode* node) {
        return reinterpret_cast<Voice*>(reinterpret_cast<u8*>(node) -
                                        offsetof(Voice, mExpelledLink));
    }

    CpuCycleAverager mCycleAverager;
    System* mpSystem = nullptr;
    const char* mpName = "Unknown";
    PlugInLocationDesc* mpLocationDescs = nullptr;
    ListDNode mExpelledLink;
    float mDecay = 0.0f;
    float mStarvedSamples = 0.0f;
    float mExpelDeadline = 0.0f;
    u32 mCreationPass = 0;
    float mPriority = 100.0f;
    u32 mMixTicks = 0;
    u32 mAllocationSize = 0;
    u8 mPlugInCount = 0;
    u8 mProcessedCount = 0;
    u8 mLastInputIndex = kNoInputSection;
    u8 mExpelState = kExpelStateActive;
    u8 mOrder = 0;
    u32 mExpelReason = kExpelReasonNone;
    void* mpHardwareVoices = nullptr;
    PlugIn** mppPlugIns = nullptr;

    // Cycles a new voice is assumed to cost until it has been measured.
    static constexpr float kInitialCycleEstimate = 51200.0f;
    static constexpr u32 kMaxPlugIns = 254;
};

static_assert(std::is_standard_layout_v<Voice>, "the expelled link is found by offset");

}  // namespace qz::audio::core
