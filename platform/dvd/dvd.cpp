// The disc calls of the console, on the modelled drive of the running machine.

#include "rvl/dvd.h"

#include "dvd/disc_drive.h"
#include "host/machine.h"

namespace {

host::disc::DiscDrive& Drive() { return host::State<host::disc::DiscDrive>(); }

// Every disc call is a scheduling point, and a drive that was never started
// is the game's mistake, which the console would not survive either.
host::disc::DiscDrive& StartedDrive(const char* call) {
    host::Tick();
    host::disc::DiscDrive& drive = Drive();
    if (!drive.Initialised()) {
        host::Misuse("%s before DVDInit", call);
    }
    return drive;
}

bool IsAligned(uint64_t value) { return value % DVD_ALIGNMENT == 0; }

}  // namespace

void DVDInit() {
    host::Tick();
    Drive().Init();
}

void DVDSetAutoFatalMessaging(BOOL enable) {
    host::Tick();
    Drive().SetAutoFatal(enable != FALSE);
}

int32_t DVDConvertPathToEntrynum(const char* path) {
    host::disc::DiscDrive& drive = StartedDrive("DVDConvertPathToEntrynum");
    if (path == nullptr) {
        return -1;
    }
    return drive.Index().Find(path);
}

BOOL DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo) {
    host::disc::DiscDrive& drive = StartedDrive("DVDFastOpen");
    const host::disc::DiscEntry* entry = drive.Index().Entry(entrynum);
    if (fileInfo == nullptr || entry == nullptr || entry->isDirectory) {
        return FALSE;
    }
    *fileInfo = DVDFileInfo{};
    fileInfo->entrynum = entrynum;
    fileInfo->startAddr = static_cast<uint32_t>(entry->discOffset);
    fileInfo->length = entry->length;
    fileInfo->state = DVD_STATE_END;
    return TRUE;
}

BOOL DVDClose(DVDFileInfo* fileInfo) {
    host::disc::DiscDrive& drive = StartedDrive("DVDClose");
    if (fileInfo == nullptr) {
        return FALSE;
    }
    drive.Drop(fileInfo);
    fileInfo->entrynum = -1;
    fileInfo->state = DVD_STATE_END;
    fileInfo->request = 0;
    fileInfo->callback = nullptr;
    return TRUE;
}

BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset,
                      DVDCallback callback, int32_t priority) {
    host::disc::DiscDrive& drive = StartedDrive("DVDReadAsyncPrio");
    if (fileInfo == nullptr || drive.Index().Entry(fileInfo->entrynum) == nullptr) {
        host::Misuse("DVDReadAsyncPrio on a file that is not open");
    }
    if (fileInfo->request != 0) {
        host::Misuse("DVDReadAsyncPrio on a file whose previous read has not completed");
    }
    const auto addressValue = reinterpret_cast<uintptr_t>(address);
    if (address == nullptr || length < 0 || offset < 0 || !IsAligned(addressValue) ||
        !IsAligned(static_cast<uint64_t>(length)) || !IsAligned(static_cast<uint64_t>(offset))) {
        host::Misuse("DVDReadAsyncPrio(address %p, length %d, offset %d): address, length and "
                     "offset must be multiples of 32",
                     address, length, offset);
    }
    const uint64_t paddedLength = (uint64_t{fileInfo->length} + DVD_ALIGNMENT - 1) /
                                  DVD_ALIGNMENT * DVD_ALIGNMENT;
    if (uint64_t{static_cast<uint32_t>(offset)} + static_cast<uint32_t>(length) > paddedLength) {
        host::Misuse("DVDReadAsyncPrio(length %d, offset %d) runs past the end of a file of %u "
                     "bytes",
                     length, offset, fileInfo->length);
    }
    host::disc::ReadRequest request;
    request.id = drive.NextRequestId();
    request.fileInfo = fileInfo;
    request.entrynum = fileInfo->entrynum;
    request.destination = static_cast<uint8_t*>(address);
    request.length = static_cast<uint32_t>(length);
    request.offset = static_cast<uint32_t>(offset);
    request.callback = callback;
    request.priority = priority;
    fileInfo->state = DVD_STATE_BUSY;
    fileInfo->request = request.id;
    fileInfo->callback = callback;
    drive.Submit(std::move(request));
    return TRUE;
}

int32_t DVDGetDriveStatus() {
    host::disc::DiscDrive& drive = StartedDrive("DVDGetDriveStatus");
    return drive.Status();
}
