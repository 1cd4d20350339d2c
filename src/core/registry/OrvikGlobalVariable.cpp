#include "core/registry/OrvikInternal.h"

namespace Orvik::GlobalVariable {

using namespace Orvik::detail;

int32_t SetFast(GlobalVariableHandle& handle, const int32_t* value) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    Entry& entry = *handle.mpEntry;
    // Subscribers hear about changes only.
    if (entry.value == *value) {
        return kResultOk;
    }
    entry.value = *value;
    CallFunctionClients(entry.subscribers, &entry.value);
    return kResultOk;
}

int32_t Set(GlobalVariableHandle& handle, const int32_t* value) {
    ScopedLock lock;
    return SetFast(handle, value);
}

int32_t SubscribeFast(GlobalVariableHandle& handle, FunctionClient* client) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    Entry& entry = *handle.mpEntry;
    entry.subscribers.Push(client);
    if (client->callback != nullptr) {
        client->callback(&entry.value, client->user);
    }
    return kResultOk;
}

int32_t Subscribe(GlobalVariableHandle& handle, FunctionClient* client) {
    ScopedLock lock;
    return SubscribeFast(handle, client);
}

int32_t UnsubscribeFast(GlobalVariableHandle& handle, FunctionClient* client) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    handle.mpEntry->subscribers.Remove(client);
    return kResultOk;
}

int32_t Unsubscribe(GlobalVariableHandle& handle, FunctionClient* client) {
    ScopedLock lock;
    return UnsubscribeFast(handle, client);
}

}  // namespace Orvik::GlobalVariable
