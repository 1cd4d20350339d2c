#include <new>

#include "core/registry/OrvikInternal.h"

namespace Orvik {

using namespace detail;

void ClassData::SendParameters(void* parameters) {
    CallFunctionClients(memberData, parameters);
}

void ClassData::DecRefInline() {
    refCount -= 1;
    if (refCount == 0 && gpCoreAllocator != nullptr) {
        gpCoreAllocator->Free(static_cast<Class*>(this), 0);
    }
}

int32_t Class::CreateInstanceFast(ClassHandle& handle, void* parameters, Class** out) {
    *out = nullptr;
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    void* memory = gpCoreAllocator == nullptr
                       ? nullptr
                       : gpCoreAllocator->Alloc(sizeof(Class), "OrvikAlloc", 1);
    if (memory == nullptr) {
        return kResultAllocFailed;
    }
    auto* instance = new (memory) Class;
    instance->classEntry = handle.mpEntry;
    CListDNode* node = handle.mpEntry->subscribers.head;
    while (node != nullptr) {
        CListDNode* next = node->next;
        auto* client = static_cast<ClassConstructorClient*>(node);
        if (client->callback != nullptr) {
            client->callback(instance, parameters, client->user);
        }
        node = next;
    }
    // The constructors have added the instance's member-data subscribers;
    // they get the creation parameters too.
    instance->SendParameters(parameters);
    *out = instance;
    return kResultOk;
}

int32_t Class::CreateInstance(ClassHandle& handle, void* parameters, Class** out) {
    ScopedLock lock;
    return CreateInstanceFast(handle, parameters, out);
}

int32_t Class::SubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    handle.mpEntry->subscribers.Push(client);
    return kResultOk;
}

int32_t Class::UnsubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client) {
    const int32_t valid = handle.Valid();
    if (valid < 0) {
        return valid;
    }
    handle.mpEntry->subscribers.Remove(client);
    return kResultOk;
}

int32_t Class::ReleaseFast() {
    CListDNode* node = destructors.head;
    while (node != nullptr) {
        CListDNode* next = node->next;
        auto* client = static_cast<ClassDestructorClient*>(node);
        if (client->callback != nullptr) {
            client->callback(this, client->user);
        }
        node = next;
    }
    DecRefInline();
    return kResultOk;
}

int32_t Class::Release() {
    ScopedLock lock;
    return ReleaseFast();
}

int32_t Class::GetRefCount(int32_t* count) const {
    *count = refCount;
    return kResultOk;
}

int32_t Class::SetMemberDataFast(void* parameters) {
    SendParameters(parameters);
    return kResultOk;
}

int32_t Class::SetMemberData(void* parameters) {
    ScopedLock lock;
    return SetMemberDataFast(parameters);
}

int32_t Class::SubscribeDestructorFast(ClassDestructorClient* client) {
    destructors.Push(client);
    refCount += 1;
    return kResultOk;
}

int32_t Class::UnsubscribeDestructorFast(ClassDestructorClient* client) {
    destructors.Remove(client);
    DecRefInline();
    return kResultOk;
}

int32_t Class::SubscribeMemberDataFast(FunctionClient* client) {
    memberData.Push(client);
    refCount += 1;
    return kResultOk;
}

int32_t Class::UnsubscribeMemberDataFast(FunctionClient* client) {
    memberData.Remove(client);
    DecRefInline();
    return kResultOk;
}

}  // namespace Orvik
