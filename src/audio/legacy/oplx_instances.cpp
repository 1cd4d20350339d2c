// Module instances: creation by the registry's constructor call, their
// subscriptions, and destruction by their own program or by bank removal.

#include <algorithm>
#include <cstring>
#include <new>

#include "audio/engine/System.h"
#include "audio/legacy/oplx_bank_format.h"
#include "audio/legacy/oplx_runtime.h"

namespace ac = qz::audio::core;

namespace oplx {
namespace {

// Turns a registry constructor call into a running module instance and takes it apart again. An
// instance is one block holding its native bookkeeping and a private copy of the class template,
// linked both into its class's live list and into the runtime's running list. Registry callbacks
// reach it through a SubscriptionClient and just store values in its state bytes; the program
// reads them when the timer next runs it. Creation takes the system lock itself, while
// DestroyModuleInstance takes none and frees the instance it is given.
ModuleInstance* InstanceOf(void* user, uint32_t& stateOffset) {
    auto* client = static_cast<SubscriptionClient*>(user);
    stateOffset = client->stateOffset;
    return client->instance;
}

// Raises a flag word for the program and leaves the instance alive; destruction follows from the
// program's own destroy operation or from bank removal.
void SetClassDestructor(Orvik::Class*, void* user) {
    uint32_t state = 0;
    ModuleInstance* instance = InstanceOf(user, state);
    instance->View(state).SetI32(16, 1);
}

// The number of words a callback copies comes from the class template, which
// nothing rewrites: a copy that changed the instance's own count byte must
// not make the callback read past the caller's block.
uint32_t TemplateCount(const ModuleInstance* instance, uint32_t at) {
    const ClassState& klass = *instance->klass;
    // An offset at or past the instance size counts as 0 words, so the callback copies nothing.
    return at < klass.instanceSize ? klass.bank->memory[klass.templateOffset + at] : 0u;
}

void SetGlobalVariable(void* parameter, void* user) {
    uint32_t state = 0;
    ModuleInstance* instance = InstanceOf(user, state);
    if (parameter == nullptr) {
        return;
    }
    int32_t value = 0;
    // Copied bytewise, so the caller's value needs no particular alignment.
    std::memcpy(&value, parameter, sizeof value);
    instance->View(state).SetI32(24, value);
}

// The count byte lies at 16 of the subscription's state and the words start at 20, so a count of 3
// fills 20, 24 and 28.
void SetClassData(void* parameters, void* user) {
    uint32_t state = 0;
    ModuleInstance* instance = InstanceOf(user, state);
    if (parameters == nullptr) {
        return;
    }
    StateView view = instance->View(state);
    const uint32_t count = TemplateCount(instance, state + 16);
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(parameters) + 4u * i, sizeof value);
        view.SetI32(20 + 4 * int64_t{i}, value);
    }
}

// The count byte is at 24 and the arguments start at 28, so two arguments go to 28 and 32.
void FunctionCallback(void* arguments, void* user) {
    uint32_t state = 0;
    ModuleInstance* instance = InstanceOf(user, state);
    StateView view = instance->View(state);
    const uint32_t count = arguments != nullptr ? TemplateCount(instance, state + 24) : 0u;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value = 0;
        std::memcpy(&value, static_cast<const uint8_t*>(arguments) + 4u * i, sizeof value);
        view.SetI32(28 + 4 * int64_t{i}, value);
    }
    // Set after the arguments are stored, and also for a call with null arguments, so the program
    // still learns of the call.
    view.SetU8(25, 1);
}

// The instance's native parts and its bytes in one engine allocation.
size_t InstanceBytes(const ClassState& klass, size_t& clients, size_t& players, size_t& controls,
                     size_t& bytes) {
    // The ModuleInstance sits at offset 0, so freeing the instance pointer releases the whole
    // block.
    size_t used = sizeof(ModuleInstance);
    const auto place = [&](size_t alignment, size_t size) {
        // Rounds up to the alignment before placing: with 100 bytes used and an alignment of 16
        // the part starts at 112.
        used = (used + alignment - 1) / alignment * alignment;
        const size_t at = used;
        used += size;
        return at;
    };
    clients =
        place(alignof(SubscriptionClient), sizeof(SubscriptionClient) * klass.subscriptionCount);
    players = place(alignof(void*), sizeof(void*) * klass.playerCount);
    controls = place(alignof(void*), sizeof(void*) * klass.controlCount);
    bytes = place(16, klass.instanceSize);
    return used;
}

// Mirrors the subscribing switch in CreateModuleInstance, including its null test for the registry
// instance. A kind added to one must be added to the other, or the registry keeps a pointer into
// freed memory.
void Unsubscribe(ModuleInstance* instance) {
    ClassState& klass = *instance->klass;
    for (uint16_t i = 0; i < klass.subscriptionCount; ++i) {
        SubscriptionSlot& slot = klass.subscriptions[i];
        SubscriptionClient& client = instance->clients[i];
        switch (slot.kind) {
            case eSubscription::kDestructor:
                if (instance->registryInstance != nullptr) {
                    instance->registryInstance->UnsubscribeDestructorFast(&client.destructor);
                }
                break;
            case eSubscription::kGlobalVariable:
                Orvik::GlobalVariable::UnsubscribeFast(slot.handle->variable, &client.function);
                break;
            case eSubscription::kClassData:
                if (instance->registryInstance != nullptr) {
                    instance->registryInstance->UnsubscribeMemberDataFast(&client.function);
                }
                break;
            case eSubscription::kFunction:
                Orvik::Function::UnsubscribeFast(slot.handle->function, &client.function);
                break;
        }
    }
}

}  // namespace

// Runs as the constructor callback that Resolve installed, with the class state as context. It
// reports no failure: without an engine, memory or a free place under the limit, the registry
// object simply gets no module instance.
void CreateModuleInstance(Orvik::Class* registryInstance, void*, void* context) {
    auto* klass = static_cast<ClassState*>(context);
    ac::System* system = ac::System::spInstance;
    if (system == nullptr) {
        return;
    }
    system->Lock();
    // With maxInstances 4, a fifth call while four are alive creates nothing.
    if (klass->liveCount >= klass->maxInstances || klass->bank->removalPending) {
        system->Unlock();
        return;
    }
    size_t clientsAt = 0;
    size_t playersAt = 0;
    size_t controlsAt = 0;
    size_t bytesAt = 0;
    const size_t total = InstanceBytes(*klass, clientsAt, playersAt, controlsAt, bytesAt);
    auto* block = static_cast<uint8_t*>(
        system->Alloc(static_cast<uint32_t>(total), "OPLX Module Instance", 16));
    if (block == nullptr) {
        system->Unlock();
        return;
    }
    auto* instance = new (block) ModuleInstance();
    instance->klass = klass;
    instance->registryInstance = registryInstance;
    instance->clients = reinterpret_cast<SubscriptionClient*>(block + clientsAt);
    // The clients lie in raw memory behind the instance and are constructed one by one before they
    // are used.
    for (uint16_t i = 0; i < klass->subscriptionCount; ++i) {
        new (&instance->clients[i]) SubscriptionClient();
    }
    instance->players = reinterpret_cast<Aur9::IOplxSamplePlayer**>(block + playersAt);
    // Null marks a player or control as not in use; destruction skips such entries.
    std::fill_n(instance->players, klass->playerCount, nullptr);
    instance->controls = reinterpret_cast<Orvik::Class**>(block + controlsAt);
    std::fill_n(instance->controls, klass->controlCount, nullptr);
    instance->bytes = block + bytesAt;
    // The instance starts from the template's state and changes its own copy, so later instances
    // start from the same values.
    std::memcpy(instance->bytes, klass->bank->memory + klass->templateOffset, klass->instanceSize);

    instance->classNode.instance = instance;
    instance->runningNode.instance = instance;
    // Two lists with two nodes: bank removal walks the live list of a class, and the timer walks
    // the running list across classes.
    klass->live.Push(&instance->classNode);
    sndoplx().running.Push(&instance->runningNode);

    // Subscribing comes after the bytes are in place, because a callback writes straight into
    // them.
    for (uint16_t i = 0; i < klass->subscriptionCount; ++i) {
        SubscriptionSlot& slot = klass->subscriptions[i];
        SubscriptionClient& client = instance->clients[i];
        client.instance = instance;
        // A callback receives just this client, so the client carries both the instance and the
        // place of the subscription's state.
        client.stateOffset = slot.stateOffset;
        switch (slot.kind) {
            case eSubscription::kDestructor:
                client.destructor.callback = SetClassDestructor;
                client.destructor.user = &client;
                if (registryInstance != nullptr) {
                    registryInstance->SubscribeDestructorFast(&client.destructor);
                }
                break;
            case eSubscription::kGlobalVariable:
                client.function.callback = SetGlobalVariable;
                client.function.user = &client;
                Orvik::GlobalVariable::SubscribeFast(slot.handle->variable, &client.function);
                break;
            case eSubscription::kClassData:
                client.function.callback = SetClassData;
                client.function.user = &client;
                if (registryInstance != nullptr) {
                    registryInstance->SubscribeMemberDataFast(&client.function);
                }
                break;
            case eSubscription::kFunction:
                client.function.callback = FunctionCallback;
                client.function.user = &client;
                Orvik::Function::SubscribeFast(slot.handle->function, &client.function);
                break;
        }
    }
    ++klass->liveCount;
    // The live count is mirrored in the class record in bank memory as a big-endian 16-bit number;
    // DestroyModuleInstance writes it back in the same way.
    JX::Endian::big_put(klass->bank->memory + klass->recordOffset + kRecordLiveCount,
                        static_cast<uint16_t>(klass->liveCount), 2);
    system->Unlock();
}

// Ends the instance; the pointer and any view of its bytes are dead afterwards, which is why
// UpdateDestroy tells the interpreter to stop.
void DestroyModuleInstance(ModuleInstance* instance) {
    ClassState& klass = *instance->klass;
    Runtime& runtime = sndoplx();
    klass.live.Remove(&instance->classNode);
    runtime.running.Remove(&instance->runningNode);
    // The registry holds pointers to clients inside this block, so they are withdrawn before it is
    // freed.
    Unsubscribe(instance);
    for (uint8_t i = 0; i < klass.playerCount; ++i) {
        if (instance->players[i] != nullptr) {
            PlayerStop(instance, i);
        }
    }
    for (uint8_t i = 0; i < klass.controlCount; ++i) {
        if (instance->controls[i] != nullptr) {
            instance->controls[i]->ReleaseFast();
            instance->controls[i] = nullptr;
        }
    }
    --klass.liveCount;
    JX::Endian::big_put(klass.bank->memory + klass.recordOffset + kRecordLiveCount,
                        static_cast<uint16_t>(klass.liveCount), 2);
    // The instance was built with placement new, so its destructor is called by hand before the
    // block goes back to the engine.
    instance->~ModuleInstance();
    ac::System::spInstance->Free(instance);
}

}  // namespace oplx
