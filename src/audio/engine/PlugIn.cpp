#include "audio/engine/PlugIn.h"

#include "audio/engine/PackedParams.h"
#include "audio/engine/ParamInit.h"
#include "audio/engine/PlugInConfig.h"
#include "audio/engine/PlugInRegistry.h"
#include "audio/engine/System.h"
#include "audio/engine/Voice.h"

namespace qz::audio::core {

PlugIn* PlugIn::CreateInstance(void* memory, Voice* voice, PlugInDescRunTime* desc,
                               const PlugInConfig1* config, u32 inputChannels) {
    PlugInBase base;
    base.mpSystem = System::spInstance;
    base.mpVoice = voice;
    base.mpDesc = desc;
    base.mInputChannels = static_cast<u8>(inputChannels);
    base.mChannels = config->mChannels;
    PlugIn* slot = new (memory) PlugIn(base);
    const int created = desc->mCreateInstance(slot, config->mpParams);
    PlugIn* instance = std::launder(slot);
    if (created == 0) {
        instance->ReleaseEvent();
        instance->~PlugIn();
        return nullptr;
    }
    return instance;
}

void PlugIn::DefaultAttributes(const PlugInDescRunTime* desc, Param* attributes) {
    InitParams(desc->mAttributeCount, desc->mpParameters + desc->mConstructorParamCount,
               attributes);
}

void PlugIn::SetAttribute(int index, float value) {
    if (index < 0 || index >= mpDesc->mAttributeCount) {
        return;
    }
    SetAttributeCommand* command = mpSystem->PostCommand<SetAttributeCommand>(&SetAttributeHandler);
    if (command != nullptr) {
        command->mpPlugIn = this;
        command->mIndex = index;
        command->mValue = value;
    }
}

u32 PlugIn::SetAttributeHandler(const Command* command) {
    const auto* record = static_cast<const SetAttributeCommand*>(command);
    PlugIn* plugIn = record->mpPlugIn;
    if (record->mIndex >= 0 && record->mIndex < plugIn->mpDesc->mAttributeCount &&
        plugIn->mpAttributes != nullptr) {
        plugIn->mpAttributes[record->mIndex].SetFloat(record->mValue);
    }
    return CommandBytes<SetAttributeCommand>();
}

void PlugIn::GetAttribute(int index, float* value) const {
    if (index < 0 || index >= mpDesc->mAttributeCount || mpAttributes == nullptr) {
        return;
    }
    *value = mpAttributes[index].GetFloat();
}

void PlugIn::GetAttribute(int index, double* value) const {
    if (index < 0 || index >= mpDesc->mAttributeCount || mpAttributes == nullptr) {
        return;
    }
    *value = mpAttributes[index].GetDouble();
}

void PlugIn::Event(int event, void* args) {
    PlugInRegistry* registry = mpSystem->GetPlugInRegistry();
    if (event < 0 || static_cast<u32>(event) >= mpDesc->mEventCount || registry == nullptr) {
        return;
    }
    const u32 count = mpDesc->EventParameterCount(static_cast<u32>(event));
    if (args == nullptr) {
        EventEvent(static_cast<unsigned>(event), nullptr);
        return;
    }
    if (count > kMaxLocalParams) {
        return;
    }
    Param params[kMaxLocalParams];
    const u8* in = static_cast<const u8*>(args);
    for (u32 i = 0; i < count; ++i) {
        params[i] = Param{};
        ConvertOldParam(mpSystem, registry->GetEventParameter(mpDesc, event, static_cast<int>(i)),
                        in, &params[i]);
    }
    EventEvent(static_cast<unsigned>(event), params);
    u8* out = static_cast<u8*>(args);
    for (u32 i = 0; i < count; ++i) {
        PackedParams::Write(registry->GetEventParameter(mpDesc, event, static_cast<int>(i))->mType,
                            params[i], out);
    }
}

void PlugIn::Event1(unsigned event, Param* params) {
    if (event >= mpDesc->mEventCount) {
        return;
    }
    EventEvent(event, params);
}

void PlugIn::SetDecay(float samples) {
    mpVoice->mDecay += samples - mDecay;
    mDecay = samples;
}

}  // namespace qz::audio::core
