#include "core/files/filesys/Manager.h"

#include <cstring>

#include "core/files/filesys/Device.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/NullFileDriver.h"
#include "core/files/filesys/WiiDvdFileDeviceDriver.h"

namespace qz::core::filesys {

Manager* Manager::sInstance = nullptr;
JX::Allocator::ICoreAllocator* Manager::sAllocator = nullptr;
Manager::IdleFunction Manager::sIdleFunction = nullptr;

namespace {
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}
}  // namespace

Manager::Manager(const Options& options)
    : mSearchBufferSize(options.mSearchBufferSize), mSearchSlotCount(options.mSearchSlotCount) {
    // Device threads run just above the game's main thread (library priority
    // 2 is OS priority 14), so a queued read starts at once.
    mThreadParameters.mnStackSize = 16384;
    mThreadParameters.mnPriority = 2;
    mThreadParameters.mpName = "qz::core::filesys::Device";
}

Manager* Manager::CreateInstance(const Options& options) {
    if (sInstance != nullptr || options.mpAllocator == nullptr || options.mSearchSlotCount == 0 ||
        options.mSearchBufferSize == 0) {
        return sInstance;
    }
    sAllocator = options.mpAllocator;
    sInstance = New<Manager>(options);
    if (sInstance == nullptr) {
        sAllocator = nullptr;
        return nullptr;
    }
    sInstance->Init();
    return sInstance;
}

void Manager::DestroyInstance() {
    if (sInstance == nullptr) {
        return;
    }
    Delete(sInstance);
    sInstance = nullptr;
    sAllocator = nullptr;
}

void Manager::Init() {
    mpSearchBuffer = static_cast<char*>(Allocate(mSearchBufferSize));
    mpSearchSlots = static_cast<SearchSlot*>(Allocate(sizeof(SearchSlot) * mSearchSlotCount));
    if (mpSearchBuffer != nullptr) {
        std::memset(mpSearchBuffer, 0, mSearchBufferSize);
    }
    if (mpSearchSlots != nullptr) {
        std::memset(static_cast<void*>(mpSearchSlots), 0, sizeof(SearchSlot) * mSearchSlotCount);
    }
    NullFileDriverInst.AddRoot("null:");
    mpNullDevice = RegisterDevice(&NullFileDriverInst, 0);
    gDeviceDriverImpl.AddRoot("dvd:");
    RegisterDevice(&gDeviceDriverImpl, 0);
    mpDefaultDeviceName = "dvd:";
    SetSearchPath("dvd:");
}

Manager::~Manager() {
    if (mpSearchSlots != nullptr) {
        Free(mpSearchSlots, sizeof(SearchSlot) * mSearchSlotCount);
        mpSearchSlots = nullptr;
    }
    if (mpSearchBuffer != nullptr) {
        Free(mpSearchBuffer, mSearchBufferSize);
        mpSearchBuffer = nullptr;
    }
    while (mpDeviceHead != nullptr) {
        UnregisterDevice(mpDeviceHead);
    }
    NullFileDriverInst.Restore();
    gDeviceDriverImpl.Restore();
}

Device* Manager::RegisterDevice(DeviceDriver* driver, unsigned int flags) {
    Device* device = New<Device>(driver, (flags & kDeviceShared) != 0);
    if (device == nullptr) {
        return nullptr;
    }
    if (mpDeviceTail != nullptr) {
        mpDeviceTail->mpLink = device;
    } else {
        mpDeviceHead = device;
    }
    mpDeviceTail = device;
    ++mDeviceCount;
    return device;
}

bool Manager::UnregisterDevice(Device* device) {
    Device* previous = nullptr;
    for (Device* at = mpDeviceHead; at != nullptr; previous = at, at = at->mpLink) {
        if (at != device) {
            continue;
        }
        if (previous != nullptr) {
            previous->mpLink = at->mpLink;
        } else {
            mpDeviceHead = at->mpLink;
        }
        if (mpDeviceTail == at) {
            mpDeviceTail = previous;
        }
        --mDeviceCount;
        if (mpNullDevice == at) {
            mpNullDevice = nullptr;
        }
        for (uint32_t slot = 0; mpSearchSlots != nullptr && slot < mSearchSlotCount; ++slot) {
            if (mpSearchSlots[slot].mpDevice == at) {
                mpSearchSlots[slot].mpDevice = nullptr;
            }
        }
        Delete(at);
        return true;
    }
    return false;
}

bool Manager::SetSearchPath(const char* path) {
    if (mpSearchBuffer == nullptr || mpSearchSlots == nullptr || path == nullptr) {
        return false;
    }
    const size_t length = std::strlen(path);
    if (length + 1 > mSearchBufferSize) {
        return false;
    }
    uint32_t locations = 1;
    for (size_t index = 0; index < length; ++index) {
        locations += path[index] == ';' ? 1 : 0;
    }
    if (locations > mSearchSlotCount) {
        return false;
    }
    std::memset(mpSearchBuffer, 0, mSearchBufferSize);
    std::memset(static_cast<void*>(mpSearchSlots), 0, sizeof(SearchSlot) * mSearchSlotCount);
    std::memcpy(mpSearchBuffer, path, length);
    // Split in place; a separator that ends a location is dropped.
    uint32_t slot = 0;
    char* start = mpSearchBuffer;
    for (size_t index = 0; index <= length; ++index) {
        char& c = mpSearchBuffer[index];
        if (c != ';' && c != '\0') {
            continue;
        }
        c = '\0';
        if (index > 0 && &mpSearchBuffer[index - 1] >= start &&
            IsSeparator(mpSearchBuffer[index - 1])) {
            mpSearchBuffer[index - 1] = '\0';
        }
        if (*start != '\0') {
            mpSearchSlots[slot].mpLocation = start;
            mpSearchSlots[slot].mpDevice = Device::GetInstance(start);
            ++slot;
        }
        start = &mpSearchBuffer[index + 1];
    }
    return true;
}

bool Manager::AddSearchLocation(const char* location, unsigned int prepend) {
    if (mpSearchBuffer == nullptr || mpSearchSlots == nullptr || location == nullptr) {
        return false;
    }
    // The current path text from the slots (a separator removed from the end
    // of a location would be removed again, so it is not restored).
    const size_t capacity = mSearchBufferSize + mSearchSlotCount + std::strlen(location) + 2;
    auto* text = static_cast<char*>(Allocate(capacity));
    if (text == nullptr) {
        return false;
    }
    std::memset(text, 0, capacity);
    size_t at = 0;
    auto append = [&](const char* part) {
        const size_t length = std::strlen(part);
        std::memcpy(text + at, part, length);
        at += length;
    };
    if (prepend != 0) {
        append(location);
    }
    for (uint32_t slot = 0; slot < mSearchSlotCount && mpSearchSlots[slot].mpLocation != nullptr;
         ++slot) {
        const char* current = mpSearchSlots[slot].mpLocation;
        if (at > 0) {
            append(";");
        }
        append(current);
    }
    if (prepend == 0) {
        if (at > 0) {
            append(";");
        }
        append(location);
    }
    const bool result = SetSearchPath(text);
    Free(text, capacity);
    return result;
}

void Manager::Idle() {
    if (sIdleFunction != nullptr) {
        sIdleFunction();
    }
}

}  // namespace qz::core::filesys
