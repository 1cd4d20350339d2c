#include "core/files/filesys/WiiDvdFileDeviceDriver.h"

#include <cstring>

#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/NullFileDriver.h"
#include "rvl/os.h"

namespace qz::core::filesys {

WiiDvdFileDeviceDriver gDeviceDriverImpl;
NullFileDriver NullFileDriverInst;

namespace {

constexpr int32_t kDiscPriority = 2;
constexpr int32_t kMessageSlots = 32;

OSMessageQueue ReadFileThreadMsgQ;
OSMessage ReadFileThreadMsgData[kMessageSlots];

// The bounce buffer of the unaligned heads and tails; only the disc device
// thread uses it.
alignas(32) uint8_t gBounce[WiiDvdFileDeviceDriver::kBounceSize];

WiiDvdFileDeviceDriver::TransferObserver gObserver = nullptr;
void* gObserverUser = nullptr;

uintptr_t AlignDown(uintptr_t value) {
    return value & ~uintptr_t{31};
}

bool DriveSettled(int32_t status) {
    return status == DVD_STATE_END || status == DVD_STATE_BUSY || status == DVD_STATE_PAUSING;
}

// Waits while the drive reports an error state; the disc-error screens on the
// main thread resolve it with the player.
void WaitForDrive() {
    while (!DriveSettled(DVDGetDriveStatus())) {
        OSSleepMilliseconds(100);
    }
}

// One platform read into `address`, waited for. A failed read is issued
// once more after the drive recovers; false when that fails too.
bool IssueTransfer(DVDFileInfo* info, void* address, uint32_t length, uint32_t offset,
                   bool bounced) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (gObserver != nullptr) {
            gObserver({address, length, offset, bounced}, gObserverUser);
        }
        if (!DVDReadAsyncPrio(info, address, static_cast<int32_t>(length),
                              static_cast<int32_t>(offset), &AyncDVDCallback, kDiscPriority)) {
            WaitForDrive();
            continue;
        }
        OSMessage message = nullptr;
        OSReceiveMessage(&ReadFileThreadMsgQ, &message, OS_MESSAGE_BLOCK);
        const auto result = static_cast<int32_t>(reinterpret_cast<intptr_t>(message));
        WaitForDrive();
        if (result >= 0) {
            if (!bounced) {
                DCInvalidateRange(address, length);
            }
            return true;
        }
    }
    return false;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool HasDevicePrefix(const char* path) {
    return (path[0] == 'd' || path[0] == 'D') && (path[1] == 'v' || path[1] == 'V') &&
           (path[2] == 'd' || path[2] == 'D') && path[3] == ':';
}

}  // namespace

void AyncDVDCallback(int32_t result, DVDFileInfo*) {
    OSSendMessage(&ReadFileThreadMsgQ, reinterpret_cast<OSMessage>(static_cast<intptr_t>(result)),
                  OS_MESSAGE_NOBLOCK);
}

void WiiDvdFileDeviceDriver::SetTransferObserver(TransferObserver observer, void* user) {
    gObserver = observer;
    gObserverUser = user;
}

bool WiiDvdFileDeviceDriver::Init() {
    OSInitMessageQueue(&ReadFileThreadMsgQ, ReadFileThreadMsgData, kMessageSlots);
    DVDInit();
    return true;
}

void* WiiDvdFileDeviceDriver::Open(const char* path, unsigned int, Handle**) {
    if (path == nullptr || std::strlen(path) > kMaxPathLength) {
        return nullptr;
    }
    char name[kMaxPathLength + 1];
    std::strcpy(name, path);
    for (char* at = name; *at != '\0'; ++at) {
        if (*at == '\\') {
            *at = '/';
        }
    }
    const char* relative = name;
    if (HasDevicePrefix(relative)) {
        relative += 4;
    }
    if (IsSeparator(*relative)) {
        ++relative;
    }
    const int32_t entry = DVDConvertPathToEntrynum(relative);
    if (entry < 0) {
        return nullptr;
    }
    auto* file = static_cast<File*>(Allocate(sizeof(File), nullptr, 32));
    if (file == nullptr) {
        return nullptr;
    }
    std::memset(file, 0, sizeof(File));
    if (!DVDFastOpen(entry, &file->mInfo)) {
        Free(file, sizeof(File));
        return nullptr;
    }
    file->mPosition = 0;
    file->mSize = file->mInfo.length;
    return file;
}

void WiiDvdFileDeviceDriver::Close(void* file) {
    if (file == nullptr) {
        return;
    }
    auto* record = static_cast<File*>(file);
    DVDClose(&record->mInfo);
    Free(record, sizeof(File));
}

uint64_t WiiDvdFileDeviceDriver::Seek(void* file, uint64_t position, int, DeviceDriver*, void*) {
    static_cast<File*>(file)->mPosition = static_cast<uint32_t>(position);
    return position;
}

uint64_t WiiDvdFileDeviceDriver::GetSize(void* file) {
    return static_cast<File*>(file)->mSize;
}

unsigned int WiiDvdFileDeviceDriver::Read(void* file, void* buffer, unsigned int count,
                                          DeviceDriver*, void*) {
    auto* record = static_cast<File*>(file);
    if (record->mPosition >= record->mSize) {
        return 0;
    }
    if (count > record->mSize - record->mPosition) {
        count = record->mSize - record->mPosition;
    }
    if (count == 0) {
        return 0;
    }
    DVDFileInfo* info = &record->mInfo;
    auto* destination = static_cast<uint8_t*>(buffer);
    uint8_t* const end = destination + count;
    uint32_t offset = record->mPosition;
    uint32_t delivered = 0;

    if (count < 32) {
        // A small read: the aligned span that covers it, through the bounce
        // buffer.
        const uint32_t start = offset & ~31u;
        const uint32_t length = (offset + count - start + 31) & ~31u;
        if (IssueTransfer(info, gBounce, length, start, true)) {
            std::memcpy(destination, gBounce + (offset & 31), count);
            delivered = count;
        }
        record->mPosition += delivered;
        return delivered;
    }
    bool failed = false;
    if ((offset & 31) != 0) {
        // The unaligned head.
        const uint32_t head = 32 - (offset & 31);
        if (IssueTransfer(info, gBounce, 32, offset & ~31u, true)) {
            std::memcpy(destination, gBounce + (offset & 31), head);
            destination += head;
            offset += head;
            delivered += head;
        } else {
            failed = true;
        }
    }
    const auto endAligned = reinterpret_cast<uint8_t*>(AlignDown(reinterpret_cast<uintptr_t>(end)));
    if (!failed && (reinterpret_cast<uintptr_t>(destination) & 31) == 0 &&
        destination < endAligned) {
        // The aligned middle, straight into the destination.
        const auto length = static_cast<uint32_t>(endAligned - destination);
        if (IssueTransfer(info, destination, length, offset, false)) {
            destination += length;
            offset += length;
            delivered += length;
        } else {
            failed = true;
        }
    }
    while (!failed && destination < end) {
        // The rest through the bounce buffer, 16 KiB at a time.
        const auto left = static_cast<uint32_t>(end - destination);
        const uint32_t piece = left < kBouncePiece ? left : kBouncePiece;
        const uint32_t length = (piece + 31) & ~31u;
        if (IssueTransfer(info, gBounce, length, offset, true)) {
            std::memcpy(destination, gBounce, piece);
            destination += piece;
            offset += piece;
            delivered += piece;
        } else {
            failed = true;
        }
    }
    record->mPosition += delivered;
    return delivered;
}

}  // namespace qz::core::filesys
