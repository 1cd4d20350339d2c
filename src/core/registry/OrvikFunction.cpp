#include "core/registry/OrvikInternal.h"

namespace Orvik::Function {

using namespace Orvik::detail;

int32_t CallFast(FunctionHandle& handle, void* arguments) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    if (handle.mpEntry->subscribers.IsEmpty()) {
        return kResultNoSubscriber;
    }
    CallFunctionClients(handle.mpEntry->subscribers, arguments);
    return kResultOk;
}

int32_t Call(FunctionHandle& handle, void* arguments) {
    ScopedLock lock;
    return CallFast(handle, arguments);
}

int32_t SubscribeFast(FunctionHandle& handle, FunctionClient* client) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    handle.mpEntry->subscribers.Push(client);
    return kResultOk;
}

int32_t UnsubscribeFast(FunctionHandle& handle, FunctionClient* client) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    handle.mpEntry->subscribers.Remove(client);
    return kResultOk;
}

}  // namespace Orvik::Function
