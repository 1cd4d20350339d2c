#pragma once

// The file system's manager: the registered devices, the device threads'
// parameters, the search path for names without a device prefix, and the
// largest read step.

#include <cstdint>

#include "core/memory/AllocatorInterfaces.h"
#include "core/thread/Thread.h"

namespace qz::core::filesys {

class Device;
class DeviceDriver;
struct Handle;

struct Options {
    uint32_t mSearchSlotCount = 4;
    uint32_t mSearchBufferSize = 1024;
    JX::Allocator::ICoreAllocator* mpAllocator = nullptr;
};

class Manager {
public:
    struct SearchSlot {
        char* mpLocation;
        Device* mpDevice;
    };

    // Registration flag: the device has no thread of its own.
    static constexpr unsigned int kDeviceShared = 1;

    static Manager* CreateInstance(const Options& options);
    static Manager* GetInstance() { return sInstance; }
    static void DestroyInstance();

    void Init();
    Device* RegisterDevice(DeviceDriver* driver, unsigned int flags);
    bool UnregisterDevice(Device* device);
    // Locations separated by ';'; false when the text does not fit the search
    // buffer or holds more locations than there are slots (nothing changes).
    bool SetSearchPath(const char* path);
    bool AddSearchLocation(const char* location, unsigned int prepend);
    void Idle();

    Device* FirstDevice() const { return mpDeviceHead; }
    uint32_t DeviceCount() const { return mDeviceCount; }
    Device* NullDevice() const { return mpNullDevice; }
    const char* DefaultDeviceName() const { return mpDefaultDeviceName; }
    const SearchSlot* SearchSlots() const { return mpSearchSlots; }
    uint32_t SearchSlotCount() const { return mSearchSlotCount; }
    const JX::Thread::ThreadParameters& DeviceThreadParameters() const { return mThreadParameters; }

    static Manager* sInstance;
    static JX::Allocator::ICoreAllocator* sAllocator;
    using IdleFunction = void (*)();
    static IdleFunction sIdleFunction;

    // The largest step of one read; all ones is no limit. Callers may change
    // it at any time.
    uint32_t mMaxReadSize = 0xFFFFFFFFu;

    // Made by CreateInstance only.
    explicit Manager(const Options& options);
    ~Manager();

private:
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    Device* mpDeviceHead = nullptr;
    Device* mpDeviceTail = nullptr;
    uint32_t mDeviceCount = 0;
    JX::Thread::ThreadParameters mThreadParameters;
    Device* mpNullDevice = nullptr;
    char* mpSearchBuffer = nullptr;
    const char* mpDefaultDeviceName = "dvd:";
    uint32_t mSearchBufferSize;
    uint32_t mSearchSlotCount;
    SearchSlot* mpSearchSlots = nullptr;
};

// Synchronous queries on the calling thread.
bool Exists(const char* path);
uint64_t GetSize(const char* path);
uint64_t GetSize(const Handle* handle);
uint64_t GetLocation(const Handle* handle);

}  // namespace qz::core::filesys
