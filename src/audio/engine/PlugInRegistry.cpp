#include "audio/engine/PlugInRegistry.h"

#include <cmath>
#include <new>

#include "audio/engine/System.h"

namespace qz::audio::core {

u32 PlugInDescRunTime::EventParameterBase(u32 event) const {
    u32 base = static_cast<u32>(mConstructorParamCount) + mAttributeCount;
    for (u32 i = 0; i < event && i < mEventCount; ++i) {
        base += mpEvents[i].mParameterCount;
    }
    return base;
}

PlugInRegistry* PlugInRegistry::CreateInstance(System* system) {
    void* memory = system->Alloc(sizeof(PlugInRegistry), nullptr, 16);
    if (memory == nullptr) {
        return nullptr;
    }
    PlugInRegistry* registry = new (memory) PlugInRegistry;
    registry->mpSystem = system;
    return registry;
}

void PlugInRegistry::Release() {
    System* system = mpSystem;
    this->~PlugInRegistry();
    system->Free(this);
}

PlugInDescRunTime* PlugInRegistry::RegisterPlugInRunTime(PlugInDescRunTime* desc) {
    if (PlugInDescRunTime* registered = GetPlugInHandle(desc->mId)) {
        return registered;
    }
    if (desc->mRegistrationIndex == 0) {
        OptimizeDefaultValues(desc);
    }
    desc->mpRegistryNext = mpHead;
    mpHead = desc;
    if (mpTail == nullptr) {
        mpTail = desc;
    }
    ++mCount;
    desc->mRegistrationIndex = mNextIndex++;
    return desc;
}

PlugInDescRunTime* PlugInRegistry::GetPlugInHandle(u32 id) const {
    for (PlugInDescRunTime* desc = mpHead; desc != nullptr; desc = desc->mpRegistryNext) {
        if (desc->mId == id) {
            return desc;
        }
    }
    return nullptr;
}

ParameterDescRunTime* PlugInRegistry::GetEventParameter(PlugInDescRunTime* desc, int event,
                                                        int index) const {
    if (event < 0 || index < 0 || static_cast<u32>(event) >= desc->mEventCount ||
        static_cast<u32>(index) >= desc->EventParameterCount(static_cast<u32>(event))) {
        return nullptr;
    }
    return &desc->mpParameters[desc->EventParameterBase(static_cast<u32>(event)) +
                               static_cast<u32>(index)];
}

namespace {

// Saturating conversion of a default to an unsigned word; NaN gives 0.
u32 DoubleToU32(double value) {
    if (!(value > 0.0)) {
        return 0;
    }
    if (value >= 4294967295.0) {
        return 0xFFFFFFFFu;
    }
    return static_cast<u32>(value);
}

}  // namespace

void PlugInRegistry::OptimizeDefaultValue(ParameterDescRunTime* parameter) {
    const double value = parameter->mDefault.GetDouble();
    switch (parameter->mType) {
        case kParamWhole:
        case kParamFloat:
            parameter->mDefault.SetFloat(static_cast<float>(value));
            break;
        case kParamUnsigned:
            parameter->mDefault.SetU32(DoubleToU32(value));
            break;
        case kParamString:
        case kParamPointer:
            parameter->mDefault.SetPointer(nullptr);
            break;
        default:
            break;
    }
}

void PlugInRegistry::OptimizeDefaultValues(PlugInDescRunTime* desc) {
    if (desc->mpParameters == nullptr) {
        return;
    }
    const u32 count = desc->EventParameterBase(desc->mEventCount);
    for (u32 i = 0; i < count; ++i) {
        OptimizeDefaultValue(&desc->mpParameters[i]);
    }
}

}  // namespace qz::audio::core
