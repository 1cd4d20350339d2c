#pragma once

// The driver of "null:": nothing opens through it. Its device's thread also
// serves the shared devices and the searches of names without a prefix.

#include "core/files/filesys/DeviceDriver.h"

namespace qz::core::filesys {

class NullFileDriver final : public DeviceDriver {
public:
    NullFileDriver() : DeviceDriver(nullptr) {}
    void* Open(const char*, unsigned int, Handle**) override { return nullptr; }
    void Close(void*) override {}
    unsigned int Read(void*, void*, unsigned int, DeviceDriver*, void*) override { return 0; }
    uint64_t Seek(void*, uint64_t, int, DeviceDriver*, void*) override { return 0; }
    uint64_t GetSize(void*) override { return 0; }
};

extern NullFileDriver NullFileDriverInst;

}  // namespace qz::core::filesys
