#pragma once

// The disc drive as the game calls it: a read-only file system of entries
// numbered at start-up, opened by entry number and read asynchronously in
// 32-byte units with a priority. Completions arrive in interrupt context.

#include "rvl/types.h"

// Drive states answered by DVDGetDriveStatus.
enum : int32_t {
    DVD_STATE_FATAL_ERROR = -1,
    DVD_STATE_END = 0,  // ready: nothing in progress
    DVD_STATE_BUSY = 1,
    DVD_STATE_NO_DISK = 4,
    DVD_STATE_COVER_OPEN = 5,
    DVD_STATE_WRONG_DISK = 6,
    DVD_STATE_MOTOR_STOPPED = 7,
    DVD_STATE_PAUSING = 8,
    DVD_STATE_RETRY = 11,
};

// Result handed to a read's callback when the read failed; a read that
// succeeds hands over the number of bytes transferred.
constexpr int32_t DVD_RESULT_FATAL_ERROR = -1;

// Requests are served most urgent first (smaller number), and in the order
// they were issued among equals.
enum : int32_t {
    DVD_PRIO_HIGHEST = 0,
    DVD_PRIO_HIGH = 1,
    DVD_PRIO_MEDIUM = 2,
    DVD_PRIO_LOW = 3,
};

// Transfers move whole 32-byte units: address, length and offset of every read
// are multiples of this.
constexpr uint32_t DVD_ALIGNMENT = 32;

struct DVDFileInfo;
using DVDCallback = void (*)(int32_t result, DVDFileInfo* fileInfo);

// The record of an open disc file, owned by the caller. Only `length` is meant
// to be read by the game; the rest belongs to the drive.
struct DVDFileInfo {
    int32_t entrynum;     // entry number of the open file, -1 when closed
    uint32_t startAddr;   // the file's position on the disc, in bytes
    uint32_t length;      // the file's length in bytes
    DVDCallback callback; // callback of the read in progress
    int32_t state;        // DVD_STATE_BUSY while a read is queued or running
    uint64_t request;     // drive-side id of the read in progress, 0 when none
};

// Mounts the disc: indexes the host directory that stands for it.
void DVDInit();
// TRUE lets the drive end the run with its own fatal screen when the disc
// becomes unreadable for good; the game turns this off and shows its own.
void DVDSetAutoFatalMessaging(BOOL enable);
// The entry number of a file or directory, -1 when there is none. Paths are
// taken from the disc's root whether or not they start with a separator; '/'
// and '\' both separate, and letters match without regard to case.
int32_t DVDConvertPathToEntrynum(const char* path);
// Opens the file with an entry number; FALSE for a directory or a bad number.
BOOL DVDFastOpen(int32_t entrynum, DVDFileInfo* fileInfo);
// Closes the file; a read still queued or running on it is dropped without
// its callback.
BOOL DVDClose(DVDFileInfo* fileInfo);
// Queues a read of `length` bytes at `offset` of the file into `address`.
// Address, length and offset must be multiples of 32; the read may run past
// the file's end up to the next multiple of 32, and those bytes read as zero.
// The callback runs in interrupt context when the transfer is done.
BOOL DVDReadAsyncPrio(DVDFileInfo* fileInfo, void* address, int32_t length, int32_t offset,
                      DVDCallback callback, int32_t priority);
// The drive's state (DVD_STATE_*).
int32_t DVDGetDriveStatus();
