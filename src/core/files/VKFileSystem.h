#pragma once

// The engine's file interface over the asynchronous file system: whole-file
// loads, synchronous and asynchronous, loads of packs (files that may be
// Zindle-compressed or lie inside an in-memory archive image), and the
// "File Mutex" that serialises the engine's calls into the file system.

#include <cstdint>

#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/DefaultFileStream.h"
#include "core/thread/Mutex.h"

namespace qz::core {
class Big;
}
namespace qz::core::filesys {
struct Handle;
}

// One asynchronous whole-file load; the caller owns it and reuses it for one
// load at a time.
class cVKAsyncFile : public qz::core::filesys::AsyncOp {
public:
    void* mpBuffer = nullptr;
    qz::core::filesys::Handle* mpHandle = nullptr;
};

class cVKSyncFile : public qz::core::filesys::DefaultFileStream {};

class cVKFileSystem {
public:
    // Memory flags this layer reads or uses.
    static constexpr int kFlagAlign128 = 0x400;
    static constexpr int kFlagTemporary = 0x4100;  // MEM2, top of the heap
    static constexpr int kFlagCopy = 0x100;

    static void InitFileSystem();
    static void CloseFileSystem();

    static void LockMutex();
    static void UnlockMutex();

    static qz::core::filesys::Handle* AsyncLoadAt(cVKAsyncFile& file, const char* name,
                                                  void* buffer, uint32_t bufferSize,
                                                  qz::core::filesys::AsyncOp::Callback callback,
                                                  int memoryFlags, bool abortOnDiscError,
                                                  int priority, uint32_t* sizeOut);
    static qz::core::filesys::Handle* AsyncLoad(cVKAsyncFile& file, const char* name,
                                                uint32_t* sizeOut,
                                                qz::core::filesys::AsyncOp::Callback callback,
                                                int memoryFlags, bool abortOnDiscError);
    static int AsyncGetStatus(cVKAsyncFile& file);
    static void AsyncCancel(cVKAsyncFile& file);
    static bool AsyncRelease(cVKAsyncFile& file, void** bufferOut, uint32_t* sizeOut,
                             qz::core::filesys::AsyncOp::Callback callback, bool abortOnDiscError);

    static void* Load(const char* name, uint32_t* sizeOut, int memoryFlags, bool unused);
    static void* LoadAt(const char* name, void* buffer, uint32_t bufferSize, int memoryFlags,
                        bool unused, uint32_t* sizeOut);
    static void* LoadPack(const char* name, uint32_t* sizeOut, int memoryFlags, bool unused);

    // One waiting step: without abort, one pass of the main thread's periodic
    // tasks (false); with it, whether the drive reports an error state.
    static bool handleErrors(bool abortOnDiscError);

    static uint64_t SyncWrite(cVKSyncFile& file, void* buffer, unsigned long count);
    static void SyncClose(cVKSyncFile& file);

    static void AsyncFileReleasedCallback(qz::core::filesys::AsyncOp* op);

    static JX::Thread::Mutex mFileSystemMutex;
    static volatile uint8_t svbAsyncOperationReleased;
};

bool VKFILE_exists(const char* name);
int VKFILE_size(const char* name);
// Loads a file or takes it from an archive image, and expands it when it is
// Zindle data. The returned buffer is the caller's (engine delete[]); false
// when the file is missing, a compressed file is malformed, or memory runs
// out. `size` receives the size of the returned data.
bool FileLoad_Uncompress(void** bufferOut, const char* name, uint32_t* size,
                         const qz::core::Big* archive, int memoryFlags);
