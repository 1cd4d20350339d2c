// The operations that meet the interface registry: the subscription states
// that callbacks fill, function calls, control classes and variable sets.
// The registry's Fast forms are used: the module timer runs under the
// engine lock, which is the registry's mutex once the game has started.

#include <array>

#include "audio/legacy/oplx_operations.h"
#include "audio/legacy/snd_numeric.h"

namespace oplx {
namespace {

// Clips `count` words from `values` to the ranges at `ranges` when the flag
// is set, in place, and gathers them as native words for the registry.
void GatherArguments(StateView& s, bool clip, uint32_t count, int64_t ranges, int64_t values,
                     std::array<int32_t, 256>& out) {
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = s.I32(values + 4 * int64_t{i});
        if (clip) {
            value = SNDI_clipint32(value, s.I32(ranges + 8 * int64_t{i}),
                                   s.I32(ranges + 8 * int64_t{i} + 4));
            s.SetI32(values + 4 * int64_t{i}, value);
        }
        out[i] = value;
    }
}

}  // namespace

int32_t UpdateClassDestructor(OperationContext& c) {
    const int32_t fired = c.state.I32(16);
    c.state.SetI32(16, 0);
    return fired;
}

int32_t UpdateClassData(OperationContext& c) {
    return c.state.I32(20);
}

int32_t UpdateGlobalVariable(OperationContext& c) {
    return c.state.I32(24);
}

int32_t UpdateFunction(OperationContext& c) {
    const int32_t called = c.state.U8(25);
    c.state.SetU8(25, 0);
    return called;
}

int32_t UpdateCallFunction(OperationContext& c) {
    StateView& s = c.state;
    const bool clip = s.U8(8) != 0;
    const uint32_t count = s.U8(9);
    const int64_t trigger = 12 + (clip ? 8 * int64_t{count} : 0);
    std::array<int32_t, 256> arguments{};
    GatherArguments(s, clip, count, 12, trigger + 4, arguments);
    if (s.I32(trigger) != 0) {
        Orvik::Function::CallFast(c.instruction->handle->function, arguments.data());
    }
    return 0;
}

int32_t UpdateControlClass(OperationContext& c) {
    StateView& s = c.state;
    Orvik::Class*& instance = c.instance->controls[c.instruction->slot];
    const bool clip = s.U8(12) != 0;
    const uint32_t count = s.U8(13);
    const int64_t words = 16 + (clip ? 8 * int64_t{count} : 0);
    std::array<int32_t, 256> members{};
    if (s.I32(words + 4) != 0) {
        if (instance != nullptr) {
            instance->ReleaseFast();
            instance = nullptr;
        }
    } else if (s.I32(words) != 0) {
        if (instance == nullptr) {
            GatherArguments(s, clip, count, 16, words + 8, members);
            Orvik::Class* created = nullptr;
            if (Orvik::Class::CreateInstanceFast(c.instruction->handle->klass, members.data(),
                                                 &created) >= 0) {
                instance = created;
            }
        }
    } else if (instance != nullptr) {
        GatherArguments(s, clip, count, 16, words + 8, members);
        instance->SetMemberDataFast(members.data());
    }
    int32_t references = 0;
    if (instance != nullptr) {
        instance->GetRefCount(&references);
    }
    return references;
}

int32_t UpdateSetGlobalVariable(OperationContext& c) {
    StateView& s = c.state;
    const int32_t input = s.I32(20);
    if (input != s.I32(16)) {
        s.SetI32(16, input);
        const int32_t value = SNDI_clipint32(input, s.I32(8), s.I32(12));
        Orvik::GlobalVariable::SetFast(c.instruction->handle->variable, &value);
    }
    return 0;
}

}  // namespace oplx
