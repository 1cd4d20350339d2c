#pragma once

// The disc driver of "dvd:". The drive moves whole 32-byte units (address,
// offset and length), so unaligned heads and tails of a read go through a
// bounce buffer and only the aligned middle is read straight into the
// caller's buffer. Only the disc device thread calls it.

#include <cstdint>

#include "core/files/filesys/DeviceDriver.h"
#include "rvl/dvd.h"

namespace qz::core::filesys {

class WiiDvdFileDeviceDriver final : public DeviceDriver {
public:
    // Paths longer than this are refused.
    static constexpr uint32_t kMaxPathLength = 255;
    static constexpr uint32_t kBounceSize = 32768;
    static constexpr uint32_t kBouncePiece = 16384;

    struct File {
        DVDFileInfo mInfo;
        uint32_t mPosition;
        uint32_t mSize;
    };

    // One platform transfer, as the tests observe them.
    struct Transfer {
        void* mpAddress;
        uint32_t mLength;
        uint32_t mOffset;
        bool mBounced;  // into the bounce buffer
    };
    using TransferObserver = void (*)(const Transfer& transfer, void* user);
    static void SetTransferObserver(TransferObserver observer, void* user);

    WiiDvdFileDeviceDriver() : DeviceDriver(nullptr) {}

    bool Init() override;
    void* Open(const char* path, unsigned int flags, Handle** base) override;
    void Close(void* file) override;
    unsigned int Read(void* file, void* buffer, unsigned int count, DeviceDriver*, void*) override;
    uint64_t Seek(void* file, uint64_t position, int origin, DeviceDriver*, void*) override;
    uint64_t GetSize(void* file) override;
};

extern WiiDvdFileDeviceDriver gDeviceDriverImpl;

// Completion callback of every disc request: posts the result to the disc
// thread's message queue.
void AyncDVDCallback(int32_t result, DVDFileInfo* info);

}  // namespace qz::core::filesys
