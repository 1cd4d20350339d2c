#include "audio/engine/Voice.h"

#include <new>

#include "audio/engine/LinearAlloc.h"
#include "audio/engine/PackedParams.h"
#include "audio/engine/ParamInit.h"
#include "audio/engine/PlugIn.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/System.h"

namespace qz::audio::core {

namespace {

struct VoiceCommand : Command {
    Voice* mpVoice;
};

struct VoicePriorityCommand : Command {
    Voice* mpVoice;
    float mPriority;
};

u32 VoiceCreateHandler(const Command* command) {
    Voice* voice = static_cast<const VoiceCommand*>(command)->mpVoice;
    voice->mpSystem->AddVoiceToList(voice);
    return CommandBytes<VoiceCommand>();
}

u32 VoiceReleaseHandler(const Command* command) {
    static_cast<const VoiceCommand*>(command)->mpVoice->ReleaseImmediate(false);
    return CommandBytes<VoiceCommand>();
}

u32 VoicePriorityHandler(const Command* command) {
    const auto* record = static_cast<const VoicePriorityCommand*>(command);
    record->mpVoice->mPriority = record->mPriority;
    return CommandBytes<VoicePriorityCommand>();
}

// The element as voice creation uses it: packed parameters converted into
// `storage` when asked to.
PlugInConfig1 ElementFor(System* system, const PlugInConfig1& element, bool convertOld,
                         Param* storage) {
    if (!convertOld || element.mpDesc->mConstructorParamCount == 0) {
        return element;
    }
    PlugInConfig1 converted;
    Voice::ConvertOldConstructorParams(system, &element, storage, &converted);
    return converted;
}

}  // namespace

void Voice::ConvertOldConstructorParams(System* system, const PlugInConfig1* old, Param* out,
                                        PlugInConfig1* converted) {
    PlugInDescRunTime* desc = old->mpDesc;
    system->GetPlugInRegistry();
    const u8* cursor = reinterpret_cast<const u8*>(old->mpParams);
    const u32 count = desc->mConstructorParamCount;
    for (u32 i = 0; i < count; ++i) {
        out[i] = desc->mpParameters[i].mDefault;
        if (cursor != nullptr) {
            ConvertOldParam(system, &desc->mpParameters[i], cursor, &out[i]);
        }
    }
    converted->mpParams = out;
    converted->mpDesc = desc;
    converted->mChannels = old->mChannels;
}

Voice* Voice::CreateInstanceBody(System* system, u32 order, u32 count, const PlugInConfig1* chain,
                                 bool convertOld) {
    if (order > 255 || count > kMaxPlugIns || (count > 0 && chain == nullptr)) {
        return nullptr;
    }
    for (u32 i = 0; i < count; ++i) {
        if (chain[i].mpDesc == nullptr) {
            return nullptr;
        }
    }
    Param converted[kMaxLocalParams];

    u32 size = 0;
    LinearAllocAddSize(size, sizeof(Voice), 16);
    LinearAllocAddSize(size, count * static_cast<u32>(sizeof(PlugIn*)), alignof(PlugIn*));
    LinearAllocAddSize(size, count * static_cast<u32>(sizeof(PlugInLocationDesc)), 8);
    for (u32 i = 0; i < count; ++i) {
        const PlugInConfig1 element = ElementFor(system, chain[i], convertOld, converted);
        const u32 bytes = element.mpDesc->mGetSize(&element);
        LinearAllocAddSize(size, bytes < sizeof(PlugIn) ? sizeof(PlugIn) : bytes, 16);
    }

    u8* block = static_cast<u8*>(system->Alloc(size, nullptr, 16));
    if (block == nullptr) {
        return nullptr;
    }
    u8* cursor = block;
    Voice* voice = new (LinearAlloc(cursor, sizeof(Voice), 16)) Voice;
    auto* plugIns = reinterpret_cast<PlugIn**>(
        LinearAlloc(cursor, count * static_cast<u32>(sizeof(PlugIn*)), alignof(PlugIn*)));
    auto* locations = reinterpret_cast<PlugInLocationDesc*>(
        LinearAlloc(cursor, count * static_cast<u32>(sizeof(PlugInLocationDesc)), 8));
    for (u32 i = 0; i < count; ++i) {
        new (&plugIns[i]) PlugIn*(nullptr);
        new (&locations[i]) PlugInLocationDesc;
    }
    voice->mppPlugIns = plugIns;
    voice->mpLocationDescs = locations;
    voice->mAllocationSize = size;
    voice->mpSystem = system;
    voice->mPlugInCount = static_cast<u8>(count);
    voice->mOrder = static_cast<u8>(order);
    voice->mCreationPass = system->mCommandPass;
    voice->mCycleAverager.OverRide(kInitialCycleEstimate);

    bool complete = true;
    for (u32 i = 0; i < count; ++i) {
        const PlugInConfig1 element = ElementFor(system, chain[i], convertOld, converted);
        PlugInDescRunTime* desc = element.mpDesc;
        if (desc->IsInputSection()) {
            voice->mLastInputIndex = static_cast<u8>(i);
        }
        const u32 bytes = desc->mGetSize(&element);
        const u32 slotBytes = bytes < sizeof(PlugIn) ? sizeof(PlugIn) : bytes;
        void* slot = LinearAlloc(cursor, slotBytes, 16);
        const u32 inputChannels = i == 0 ? 0u : chain[i - 1].mChannels;
        PlugIn* plugIn = PlugIn::CreateInstance(slot, voice, desc, &element, inputChannels);
        voice->mpLocationDescs[i].mSize = slotBytes;
        if (plugIn == nullptr) {
            complete = false;
            break;
        }
        voice->mppPlugIns[i] = plugIn;
        voice->mpLocationDescs[i].mPreProcess = desc->mPreProcess;
        voice->mpLocationDescs[i].mProcess = desc->mProcess;
    }

    // The plug-ins' own commands (a sub-mix's registration) were posted first
    // and so run before the voice joins the list.
    if (complete) {
        VoiceCommand* command = system->PostCommand<VoiceCommand>(&VoiceCreateHandler);
        if (command != nullptr) {
            command->mpVoice = voice;
            return voice;
        }
    }
    voice->ReleaseImmediate(true);
    return nullptr;
}

Voice* Voice::CreateInstance(int order, int count, PlugInConfig* chain, PlugIn*** out,
                             System* system) {
    if (count < 0 || order < 0 || count > static_cast<int>(kMaxPlugIns)) {
        return nullptr;
    }
    PlugInConfig1 elements[kMaxPlugIns];
    for (int i = 0; i < count; ++i) {
        elements[i].mpParams = static_cast<const Param*>(chain[i].mpPackedParams);
        elements[i].mpDesc = chain[i].mpDesc;
        elements[i].mChannels = chain[i].mChannels;
    }
    Voice* voice = CreateInstanceBody(system, static_cast<u32>(order), static_cast<u32>(count),
                                      elements, true);
    if (voice != nullptr && out != nullptr) {
        *out = voice->mppPlugIns;
    }
    return voice;
}

void Voice::Release() {
    VoiceCommand* command = mpSystem->PostCommand<VoiceCommand>(&VoiceReleaseHandler);
    if (command != nullptr) {
        command->mpVoice = this;
    }
}

void Voice::SetPriority(float priority) {
    VoicePriorityCommand* command =
        mpSystem->PostCommand<VoicePriorityCommand>(&VoicePriorityHandler);
    if (command != nullptr) {
        command->mpVoice = this;
        command->mPriority = priority;
    }
}

void Voice::ExpelAfterDecay() {
    if (mExpelState != kExpelStateActive) {
        return;
    }
    mExpelState = kExpelStateExpelling;
    mExpelDeadline = mDecay;
}

void Voice::ExpelImmediate(ExpelReason reason) {
    if (mExpelState == kExpelStateExpelled) {
        return;
    }
    mExpelReason = reason;
    mExpelState = kExpelStateExpelled;
    mCycleAverager.OverRide(0.0f);
    mMixTicks = 0;
    for (u32 i = 0; i < mPlugInCount; ++i) {
        if (mppPlugIns[i] != nullptr) {
            mppPlugIns[i]->mTicks = 0;
        }
    }
    RemoveActiveVoice();
    mpSystem->mExpelledVoices.Push(&mExpelledLink);
}

void Voice::ReleaseImmediate(bool notListed) {
    for (u32 i = 0; i < mPlugInCount; ++i) {
        if (PlugIn* plugIn = mppPlugIns[i]) {
            plugIn->ReleaseEvent();
            plugIn->~PlugIn();
            mppPlugIns[i] = nullptr;
        }
    }
    System* system = mpSystem;
    if (!notListed) {
        if (!RemoveActiveVoice() && mExpelState == kExpelStateExpelled) {
            system->mExpelledVoices.Remove(&mExpelledLink);
        }
    }
    this->~Voice();
    system->Free(this);
}

}  // namespace qz::audio::core
