#pragma once

// The base of every plug-in instance. Instances live inside their voice's
// allocation and never free memory themselves; game code changes them only
// through posted commands and synchronous events.

#include <cassert>
#include <new>
#include <utility>

#include "audio/engine/Command.h"
#include "audio/engine/Param.h"
#include "audio/engine/PlugInDesc.h"
#include "audio/engine/Types.h"

namespace qz::audio::core {

class System;
class Voice;
struct PlugInConfig1;

// What the engine fills in before a descriptor constructs its instance.
struct PlugInBase {
    System* mpSystem = nullptr;
    Voice* mpVoice = nullptr;
    PlugInDescRunTime* mpDesc = nullptr;
    u8 mInputChannels = 0;
    u8 mChannels = 0;
};

class PlugIn {
public:
    explicit PlugIn(const PlugInBase& base)
        : mpSystem(base.mpSystem),
          mpVoice(base.mpVoice),
          mpDesc(base.mpDesc),
          mInputChannels(base.mInputChannels),
          mChannels(base.mChannels) {}
    PlugIn(const PlugIn&) = delete;
    PlugIn& operator=(const PlugIn&) = delete;

    virtual void ReleaseEvent() {}
    virtual void EventEvent(unsigned event, Param* params) {
        (void)event;
        (void)params;
    }
    virtual u32 GetPpuTicksEvent() const { return 0; }
    virtual ~PlugIn() = default;

    // Builds the instance in `memory`: the base fields, then the descriptor's
    // own construction. Null when that fails (the instance is released and
    // destroyed again).
    static PlugIn* CreateInstance(void* memory, Voice* voice, PlugInDescRunTime* desc,
                                  const PlugInConfig1* config, u32 inputChannels);

    // For descriptors' CreateInstance: replaces the base instance in `slot`
    // by a T built from the same base fields and `args`.
    template <class T, class... Args>
    static T* Construct(PlugIn* slot, Args&&... args) {
        const PlugInBase base = slot->GetBase();
        slot->~PlugIn();
        T* instance = new (static_cast<void*>(slot)) T(base, std::forward<Args>(args)...);
        assert(static_cast<PlugIn*>(instance) == std::launder(slot));
        return instance;
    }

    static void DefaultAttributes(const PlugInDescRunTime* desc, Param* attributes);

    // Posts a write of attribute `index`; an index outside the descriptor's
    // attributes is ignored.
    void SetAttribute(int index, float value);
    // Read directly; out-of-range indices leave the output alone.
    void GetAttribute(int index, float* value) const;
    void GetAttribute(int index, double* value) const;
    // Runs an event with its arguments in the packed form and writes the
    // values back (how queries answer). Unknown events are ignored.
    void Event(int event, void* args);
    void Event1(unsigned event, Param* params);
    void SetDecay(float samples);

    PlugInBase GetBase() const {
        return PlugInBase{mpSystem, mpVoice, mpDesc, mInputChannels, mChannels};
    }

    System* mpSystem;
    Voice* mpVoice;
    Param* mpAttributes = nullptr;
    PlugInDescRunTime* mpDesc;
    float mLatency = 0.0f;
    float mDecay = 0.0f;
    u32 mTicks = 0;
    u8 mInputChannels;
    u8 mChannels;

private:
    struct SetAttributeCommand : Command {
        PlugIn* mpPlugIn;
        s32 mIndex;
        float mValue;
    };
    static u32 SetAttributeHandler(const Command* command);
};

}  // namespace qz::audio::core
