#include "audio/engine/SubMix.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/Mixer.h"
#include "audio/engine/ParameterTable.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/SampleKernels.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

ListDStack SubMix::sSubMixList;
ListDNode* SubMix::spSubMixNextNode = nullptr;

namespace {

// SubMixes whose list command has not run yet. Creation and release both
// hold the System lock, as does the command pass, so the command can tell
// whether its SubMix still exists: a voice whose later plug-in failed
// releases the SubMix before the command runs.
ListDStack gPendingSubMixes;

u32 BusChannels(u8 channels) {
    return std::min<u32>(channels, Mixer::kChannels);
}

}  // namespace

struct SubMix::ListCommand : Command {
    SubMix* mpSubMix;
};

// ---------------------------------------------------------------------------
// Connector

void SubMixConnector::Connect(Voice* /*voice*/, SubMix* target) {
    mpTarget = target;
    mpBus = target->mpSubMixBuffer;
    mChannels = target->mChannels;
    target->mConnectors.Push(this);
}

void SubMixConnector::Disconnect(const float* lastSamples) {
    if (mpTarget == nullptr) {
        return;
    }
    mpTarget->mConnectors.Remove(this);
    if (lastSamples != nullptr) {
        mpTarget->AddDeClickOffsets(lastSamples);
    }
    mpTarget = nullptr;
    mpBus = nullptr;
    mChannels = 0;
}

// ---------------------------------------------------------------------------
// SubMix

SubMix::SubMix(const PlugInBase& base) : PlugIn(base) {
    mListNode.mpOwner = this;
}

PlugInDescRunTime* SubMix::GetPlugInDescRunTime() {
    static ParameterDescRunTime parameters[] = {
        MakeParameter(kParamString, 0.0, 0.0, 0.0),
    };
    static const s8 channelMaps[] = {0, kChannelsAny, kChannelsEnd, kChannelsEnd};
    static PlugInDescRunTime desc = [] {
        PlugInDescRunTime d;
        d.mpName = "SubMix";
        d.mGetSize = &SubMix::GetSize;
        d.mCreateInstance = &SubMix::CreateInstance;
        d.mProcess = &SubMix::Process;
        d.mpChannelMaps = channelMaps;
        d.mpParameters = parameters;
        d.mId = MakePlugInId('S', 'u', 'b', '0');
        d.mClass = kPlugInClassOther;
        d.mConstructorParamCount = 1;
        return d;
    }();
    return &desc;
}

u32 SubMix::GetSize(const PlugInConfig1* /*config*/) {
    return sizeof(SubMix);
}

int SubMix::CreateInstance(PlugIn* plugIn, const Param* constructorParams) {
    SubMix* subMix = PlugIn::Construct<SubMix>(plugIn);
    if (constructorParams != nullptr) {
        if (const char* name = constructorParams[0].GetString()) {
            std::strncpy(subMix->mName, name, kNameBytes - 1);
            subMix->mName[kNameBytes - 1] = '\0';
        }
    }
    const u32 floats = BusChannels(subMix->mChannels) * kBlockSamples;
    subMix->mpSubMixBuffer = static_cast<float*>(subMix->mpSystem->Alloc(
        floats * static_cast<u32>(sizeof(float)), "qz::audio::core::SubMix::mpSubMixBuffer", 32));
    if (subMix->mpSubMixBuffer == nullptr) {
        return 0;
    }
    std::fill(subMix->mpSubMixBuffer, subMix->mpSubMixBuffer + floats, 0.0f);
    gPendingSubMixes.Push(&subMix->mListNode);
    if (ListCommand* command = subMix->mpSystem->PostCommand<ListCommand>(&SubMix::ListHandler)) {
        command->mpSubMix = subMix;
    }
    return 1;
}

u32 SubMix::ListHandler(const Command* command) {
    SubMix* subMix = static_cast<const ListCommand*>(command)->mpSubMix;
    for (ListDNode* node = gPendingSubMixes.GetHead(); node != nullptr; node = node->mpNext) {
        if (static_cast<ListNode*>(node)->mpOwner == subMix) {
            gPendingSubMixes.Remove(node);
            sSubMixList.Push(node);
            subMix->mListed = 1;
            break;
        }
    }
    return CommandBytes<ListCommand>();
}

void SubMix::ReleaseEvent() {
    // Whatever still feeds this bus is cut off without a fade: the bus goes.
    while (ListDNode* node = mConnectors.GetHead()) {
        static_cast<SubMixConnector*>(node)->Disconnect(nullptr);
    }
    if (mListed != 0) {
        if (spSubMixNextNode == &mListNode) {
            spSubMixNextNode = mListNode.mpNext;
        }
        sSubMixList.Remove(&mListNode);
        mListed = 0;
    } else if (mpSubMixBuffer != nullptr) {
        // Created, but its list command has not run (or was never posted).
        gPendingSubMixes.Remove(&mListNode);
    }
    if (mpSubMixBuffer != nullptr) {
        mpSystem->Free(mpSubMixBuffer);
        mpSubMixBuffer = nullptr;
    }
}

SubMix* SubMix::EnumerateSubMix() {
    ListDNode* node = spSubMixNextNode;
    if (node == nullptr) {
        return nullptr;
    }
    spSubMixNextNode = node->mpNext;
    return static_cast<ListNode*>(node)->mpOwner;
}

void SubMix::ResetEnumeration() {
    spSubMixNextNode = sSubMixList.GetHead();
}

void SubMix::AddDeClickOffsets(const float* lastSamples) {
    mDeClickPending = 1;
    const u32 channels = std::min<u32>(mChannels, kMaxDeClickChannels);
    for (u32 c = 0; c < channels; ++c) {
        mDeClickOffsets[c] += lastSamples[c];
    }
}

BufferStatus SubMix::Process(PlugIn* plugIn, Mixer* mixer, bool /*first*/) {
    SubMix* subMix = static_cast<SubMix*>(plugIn);
    mixer->SwapBuffers();
    const u32 channels = BusChannels(subMix->mChannels);
    for (u32 c = 0; c < channels; ++c) {
        std::memcpy(mixer->mpInput->LockChannel(c), subMix->mpSubMixBuffer + c * kBlockSamples,
                    kBlockSamples * sizeof(float));
    }
    if (subMix->mDeClickPending != 0) {
        DeClick(mixer->mpInput->LockChannel(0), subMix->mDeClickOffsets,
                static_cast<int>(std::min<u32>(channels, kMaxDeClickChannels)),
                static_cast<int>(kBlockSamples));
        subMix->mDeClickPending = 0;
    }
    std::fill(subMix->mpSubMixBuffer, subMix->mpSubMixBuffer + channels * kBlockSamples, 0.0f);
    return kBufferAvailable;
}

}  // namespace qz::audio::core
