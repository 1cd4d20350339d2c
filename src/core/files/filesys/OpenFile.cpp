#include "core/files/filesys/OpenFile.h"

#include <cstdio>
#include <cstring>

#include "core/files/filesys/Device.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"

namespace qz::core::filesys {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool TryDevice(Handle& handle, Device* device, const char* path, unsigned int flags) {
    DeviceDriver* driver = device->Driver();
    if (driver == nullptr || !device->Start()) {
        return false;
    }
    Handle* parent = nullptr;
    void* file = driver->Open(path, flags, &parent);
    if (file == nullptr) {
        return false;
    }
    handle.mpDriverFile = file;
    handle.mpDevice = device;
    handle.mpDriver = driver;
    handle.mSize = driver->GetSize(file);
    handle.mpBaseHandle = &handle;
    // A member of a file stored inside another file moves its bytes through
    // that file's handle and device.
    if (parent != nullptr) {
        handle.mpBaseHandle = parent;
        handle.mpDevice = parent->mpDevice;
    }
    return true;
}

}  // namespace

bool OpenFile(Handle& handle, const char* path, unsigned int flags, Device* device) {
    if (path == nullptr || device == nullptr) {
        return false;
    }
    if (path[0] == '.' && IsSeparator(path[1])) {
        path += 2;
    }
    Manager* manager = Manager::GetInstance();
    if (manager == nullptr || device != manager->NullDevice()) {
        return TryDevice(handle, device, path, flags);
    }
    const Manager::SearchSlot* slots = manager->SearchSlots();
    for (uint32_t index = 0; slots != nullptr && index < manager->SearchSlotCount(); ++index) {
        const Manager::SearchSlot& slot = slots[index];
        if (slot.mpLocation == nullptr || slot.mpLocation[0] == '\0') {
            break;
        }
        if (slot.mpDevice == nullptr) {
            continue;
        }
        char joined[256];
        const char* attempt = path;
        if (!IsSeparator(path[0])) {
            const int length = std::snprintf(joined, sizeof joined, "%s/%s", slot.mpLocation, path);
            if (length < 0 || static_cast<size_t>(length) >= sizeof joined) {
                continue;
            }
            attempt = joined;
        }
        if (TryDevice(handle, slot.mpDevice, attempt, flags)) {
            return true;
        }
    }
    return false;
}

bool Exists(const char* path) {
    Device* device = Device::GetInstance(path);
    if (device == nullptr) {
        return false;
    }
    Handle handle;
    return OpenFile(handle, path, 0, device);
}

uint64_t GetSize(const char* path) {
    Device* device = Device::GetInstance(path);
    if (device == nullptr) {
        return 0;
    }
    Handle handle;
    return OpenFile(handle, path, 0, device) ? handle.mSize : 0;
}

uint64_t GetSize(const Handle* handle) {
    return handle != nullptr ? handle->mSize : 0;
}

uint64_t GetLocation(const Handle* handle) {
    if (handle == nullptr || handle->mpDriver == nullptr || handle->mpDriverFile == nullptr) {
        return 0;
    }
    return handle->mpDriver->QueryLocation(handle->mpDriverFile);
}

}  // namespace qz::core::filesys
