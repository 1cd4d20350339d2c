#pragma once

// Orvik, the interface registry. The game, the loaded sound modules and the
// audio engine meet here by name: functions whose calls fan out to every
// subscriber, classes whose instances are built by constructor subscribers,
// and 32-bit global variables whose changes are pushed to subscribers.
//
// Interfaces are published by system blocks (the ".csi" schema). The block's
// bytes stay read-only; everything that changes at run time (keys, resolved
// names, subscriber lists, variable values) lives in a side table allocated
// when the block is subscribed. One recursive OS mutex guards the registry;
// after start-up the audio engine uses the same mutex as its system lock, so
// code holding it calls the `Fast` forms.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"
#include "core/registry/ListDStack.h"

namespace Orvik {

// Result codes of every registry operation.
enum : int32_t {
    kResultOk = 0,
    kResultAllocFailed = -1,
    // A system block whose counts, tables or names do not fit inside its bytes.
    kResultBadBlock = -2,
    kResultUnset = -3,
    kResultNoSubscriber = -4,
    kResultNotFound = -5,
    kResultNoEntry = -6,
    kResultAllocatorLocked = -7,
};

struct InterfaceId {
    const char* name;
    int16_t systemId;
    int16_t entryId;
};

class Class;

// Subscriber nodes belong to the subscriber; the registry only links them.
struct FunctionClient : CListDNode {
    // Function subscribers get the argument block, member-data subscribers the
    // parameter block, variable subscribers a pointer to the 32-bit value.
    void (*callback)(void* block, void* user) = nullptr;
    void* user = nullptr;
};

struct ClassConstructorClient : CListDNode {
    void (*callback)(Class* instance, void* parameters, void* user) = nullptr;
    void* user = nullptr;
};

struct ClassDestructorClient : CListDNode {
    void (*callback)(Class* instance, void* user) = nullptr;
    void* user = nullptr;
};

// One published function, class or global variable, in a side table next to
// its read-only block.
struct Entry {
    CListDStack subscribers;  // function subscribers, class constructors or variable subscribers
    const char* name = nullptr;
    int16_t entryId = 0;
    int16_t key = 0;
    int32_t value = 0;  // global variables only

    // Entry id in the upper 16 bits, registry key in the lower 16 bits.
    int32_t KeyWord() const {
        const uint32_t word = (static_cast<uint32_t>(static_cast<uint16_t>(entryId)) << 16) |
                              static_cast<uint16_t>(key);
        return static_cast<int32_t>(word);
    }
};

enum class eEntryKind : int { kFunction = 0, kClass = 1, kGlobalVariable = 2 };

// What a handle holds: the entry it is bound to and the key word it saw then.
class HandleBase {
public:
    // A negative key is returned unchanged; no entry gives kResultNoEntry; a
    // key that no longer matches the entry resets the handle to unset.
    int32_t Valid();

    Entry* mpEntry = nullptr;
    int32_t mKey = kResultUnset;

protected:
    int32_t BindFast(const InterfaceId& id, eEntryKind kind);
    int32_t Bind(const InterfaceId& id, eEntryKind kind);
};

class FunctionHandle : public HandleBase {
public:
    int32_t Set(const InterfaceId& id) { return Bind(id, eEntryKind::kFunction); }
    int32_t SetFast(const InterfaceId& id) { return BindFast(id, eEntryKind::kFunction); }
};

class ClassHandle : public HandleBase {
public:
    int32_t Set(const InterfaceId& id) { return Bind(id, eEntryKind::kClass); }
    int32_t SetFast(const InterfaceId& id) { return BindFast(id, eEntryKind::kClass); }
};

class GlobalVariableHandle : public HandleBase {
public:
    int32_t Set(const InterfaceId& id) { return Bind(id, eEntryKind::kGlobalVariable); }
    int32_t SetFast(const InterfaceId& id) { return BindFast(id, eEntryKind::kGlobalVariable); }
};

namespace System {

int32_t SetAllocator(JX::Allocator::ICoreAllocator* allocator);
int32_t SetAbortMessage(void (*callback)(const char* message));
int32_t Init();
int32_t Lock();
int32_t Unlock();
void* Alloc(unsigned long size);
void Free(void* block);

// Publishes a system block of `size` bytes. The bytes must stay in memory,
// unchanged, while the registry lives; they are never written. A block whose
// tables or names leave its bytes is refused with kResultBadBlock.
int32_t Subscribe(const void* block, uint32_t size);

}  // namespace System

// The next registry key: 1 to 32,767, then 1 again.
int16_t GenerateUniqueKeyId();

namespace Function {

int32_t Call(FunctionHandle& handle, void* arguments);
int32_t CallFast(FunctionHandle& handle, void* arguments);
int32_t SubscribeFast(FunctionHandle& handle, FunctionClient* client);
int32_t UnsubscribeFast(FunctionHandle& handle, FunctionClient* client);

}  // namespace Function

// The data of a class instance: the class, the references and the instance's
// own subscribers.
struct ClassData {
    Entry* classEntry = nullptr;
    int32_t refCount = 1;
    CListDStack memberData;
    CListDStack destructors;

    // Calls every member-data subscriber with the parameter block.
    void SendParameters(void* parameters);
    // Drops one reference; the last one returns the instance to the allocator.
    void DecRefInline();
};

class Class : public ClassData {
public:
    static int32_t CreateInstance(ClassHandle& handle, void* parameters, Class** out);
    static int32_t CreateInstanceFast(ClassHandle& handle, void* parameters, Class** out);
    static int32_t SubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client);
    static int32_t UnsubscribeConstructorFast(ClassHandle& handle, ClassConstructorClient* client);

    // Calls every destructor subscriber, then drops the caller's reference.
    int32_t Release();
    int32_t ReleaseFast();
    int32_t GetRefCount(int32_t* count) const;
    int32_t SetMemberData(void* parameters);
    int32_t SetMemberDataFast(void* parameters);

    // Each subscriber holds a reference to the instance until it unsubscribes.
    int32_t SubscribeDestructorFast(ClassDestructorClient* client);
    int32_t UnsubscribeDestructorFast(ClassDestructorClient* client);
    int32_t SubscribeMemberDataFast(FunctionClient* client);
    int32_t UnsubscribeMemberDataFast(FunctionClient* client);
};

namespace GlobalVariable {

int32_t Set(GlobalVariableHandle& handle, const int32_t* value);
int32_t SetFast(GlobalVariableHandle& handle, const int32_t* value);
// The client is called at once with the current value.
int32_t Subscribe(GlobalVariableHandle& handle, FunctionClient* client);
int32_t SubscribeFast(GlobalVariableHandle& handle, FunctionClient* client);
int32_t Unsubscribe(GlobalVariableHandle& handle, FunctionClient* client);
int32_t UnsubscribeFast(GlobalVariableHandle& handle, FunctionClient* client);

}  // namespace GlobalVariable

}  // namespace Orvik
