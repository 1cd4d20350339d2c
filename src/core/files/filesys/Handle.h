#pragma once

// An open file of the file system.

#include <cstdint>

namespace qz::core::filesys {

class Device;
class DeviceDriver;

struct Handle {
    Handle* mpLink = nullptr;
    // The handle whose driver moves the bytes: the handle itself for plain
    // files, the archive file's handle for archive members.
    Handle* mpBaseHandle = nullptr;
    void* mpDriverFile = nullptr;  // null when the open failed
    // The device whose queue serves reads, writes and closes of this handle.
    Device* mpDevice = nullptr;
    DeviceDriver* mpDriver = nullptr;
    uint64_t mSize = 0;
    // The last position the driver's Seek returned for this base handle.
    uint64_t mPosition = 0;

    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Closes the driver file when there is one.
    ~Handle();
};

}  // namespace qz::core::filesys
