#include "core/files/VKFileSystem.h"

#include <cstring>

#include "core/files/big/BigFile.h"
#include "core/files/big/BigHandler.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "core/memory/MemorySystem.h"
#include "core/memory/VKAllocators.h"
#include "core/shell/ngc_exception.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "rvl/hostpoll.h"
#include "rvl/os.h"

using qz::core::filesys::AsyncOp;
using qz::core::filesys::Handle;

// Initialised by InitFileSystem on the running machine.
JX::Thread::Mutex cVKFileSystem::mFileSystemMutex(nullptr, false);
volatile uint8_t cVKFileSystem::svbAsyncOperationReleased = 0;

namespace {

// A whole-file buffer from the engine heaps with the caller's flags.
void* AllocateBuffer(uint32_t size, int memoryFlags, int alignment) {
    return new (memoryFlags, alignment) uint8_t[size != 0 ? size : 1];
}

// Main-thread waiting loops call the periodic tasks, and must let time pass
// even when none of them makes a platform call.
void WaitStep() {
    SYNCTASK_run();
    HOSTPoll();
}

}  // namespace

void cVKFileSystem::InitFileSystem() {
    qz::core::filesys::Options options;
    options.mSearchSlotCount = 4;
    options.mSearchBufferSize = 1024;
    options.mpAllocator = cVKICoreAllocator::GetTheAllocator();
    qz::core::filesys::Manager::CreateInstance(options);
    mFileSystemMutex.Init(nullptr);
    tLoadStat::printLoadStat("PreInitDevice");
    cBigFile::initDevice();
    tLoadStat::printLoadStat("PostInitDevice");
}

void cVKFileSystem::CloseFileSystem() {
    cBigFile::closeDevice();
    qz::core::filesys::Manager::DestroyInstance();
    if (cVKIAllocator* allocator = cVKIAllocator::GetTheAllocator()) {
        allocator->Release();
    }
}

void cVKFileSystem::LockMutex() {
    for (;;) {
        const int32_t result = mFileSystemMutex.Lock(JX::Thread::kTimeoutImmediate);
        if (result != JX::Thread::kResultTimeout && result != JX::Thread::kResultError) {
            return;
        }
        OSSleepTicks(OSMillisecondsToTicks(1));
    }
}

void cVKFileSystem::UnlockMutex() {
    mFileSystemMutex.Unlock();
}

Handle* cVKFileSystem::AsyncLoadAt(cVKAsyncFile& file, const char* name, void* buffer,
                                   uint32_t bufferSize, AsyncOp::Callback callback, int memoryFlags,
                                   bool abortOnDiscError, int priority, uint32_t* sizeOut) {
    file.mpHandle = nullptr;
    // Nothing can be opened before the file system has started or after it
    // has closed.
    if (qz::core::filesys::Manager::GetInstance() == nullptr) {
        return nullptr;
    }
    LockMutex();
    file.Open(name, 0, nullptr, nullptr, 0);
    UnlockMutex();
    for (;;) {
        LockMutex();
        const int32_t status = file.GetStatus(0);
        UnlockMutex();
        if (status != AsyncOp::kStatusBusy) {
            break;
        }
        if (handleErrors(abortOnDiscError)) {
            LockMutex();
            file.Cancel();
            UnlockMutex();
            file.mpHandle = nullptr;
            return nullptr;
        }
    }
    LockMutex();
    Handle* handle = file.GetResultHandle();
    UnlockMutex();
    if (handle == nullptr) {
        return nullptr;
    }
    LockMutex();
    auto size = static_cast<uint32_t>(qz::core::filesys::GetSize(handle));
    UnlockMutex();
    if (buffer == nullptr) {
        // A packed member's declared size is outside data: a claim its
        // stored bytes could never fill is refused before the allocation.
        const bool overClaimed = qz::core::OverClaimedMember(handle);
        if (overClaimed) {
            OSReport(
                "files: %s declares %u bytes decompressed, more than its stored bytes can "
                "give; not loaded\n",
                name, size);
        }
        buffer = overClaimed ? nullptr
                             : AllocateBuffer(size, memoryFlags,
                                              (memoryFlags & kFlagAlign128) != 0 ? 128 : 4);
        if (buffer == nullptr) {
            LockMutex();
            file.Close(handle, nullptr, nullptr, 1000);
            file.GetStatus(AsyncOp::kWaitForever);
            UnlockMutex();
            return nullptr;
        }
    } else if (size > bufferSize) {
        size = bufferSize;
    }
    file.mpBuffer = buffer;
    file.mpHandle = handle;
    LockMutex();
    file.Read(handle, buffer, 0, size, callback, nullptr, priority);
    UnlockMutex();
    if (sizeOut != nullptr) {
        *sizeOut = size;
    }
    return handle;
}

Handle* cVKFileSystem::AsyncLoad(cVKAsyncFile& file, const char* name, uint32_t* sizeOut,
                                 AsyncOp::Callback callback, int memoryFlags,
                                 bool abortOnDiscError) {
    return AsyncLoadAt(file, name, nullptr, 0, callback, memoryFlags, abortOnDiscError, 0, sizeOut);
}

int cVKFileSystem::AsyncGetStatus(cVKAsyncFile& file) {
    LockMutex();
    const int32_t status = file.GetStatus(0);
    UnlockMutex();
    return status;
}

void cVKFileSystem::AsyncCancel(cVKAsyncFile& file) {
    LockMutex();
    file.Cancel();
    UnlockMutex();
}

bool cVKFileSystem::AsyncRelease(cVKAsyncFile& file, void** bufferOut, uint32_t* sizeOut,
                                 AsyncOp::Callback callback, bool abortOnDiscError) {
    LockMutex();
    // A cancelled read may still be running: its byte count is final only
    // once it has ended.
    if (file.GetStatus(0) == AsyncOp::kStatusBusy) {
        file.GetStatus(AsyncOp::kWaitForever);
    }
    if (bufferOut != nullptr) {
        *bufferOut = file.mpBuffer;
    }
    if (sizeOut != nullptr) {
        *sizeOut = static_cast<uint32_t>(file.mTransferred);
    }
    file.mpBuffer = nullptr;
    Handle* handle = file.mpHandle;
    file.mpHandle = nullptr;
    file.Close(handle, callback, nullptr, 1000);
    UnlockMutex();
    if (callback != nullptr) {
        return true;
    }
    for (;;) {
        if (AsyncGetStatus(file) == AsyncOp::kStatusDone) {
            return true;
        }
        if (handleErrors(abortOnDiscError)) {
            return false;
        }
    }
}

void cVKFileSystem::AsyncFileReleasedCallback(AsyncOp*) {
    svbAsyncOperationReleased = 1;
}

void* cVKFileSystem::Load(const char* name, uint32_t* sizeOut, int memoryFlags, bool unused) {
    return LoadAt(name, nullptr, 0, memoryFlags, unused, sizeOut);
}

void* cVKFileSystem::LoadAt(const char* name, void* buffer, uint32_t bufferSize, int memoryFlags,
                            bool, uint32_t* sizeOut) {
    cVKAsyncFile file;
    uint32_t size = 0;
    if (AsyncLoadAt(file, name, buffer, bufferSize, nullptr, memoryFlags, false, 0, &size) ==
        nullptr) {
        return nullptr;
    }
    while (AsyncGetStatus(file) == AsyncOp::kStatusBusy) {
        WaitStep();
    }
    svbAsyncOperationReleased = 0;
    void* loaded = nullptr;
    AsyncRelease(file, &loaded, nullptr, &cVKFileSystem::AsyncFileReleasedCallback, false);
    while (svbAsyncOperationReleased == 0) {
        WaitStep();
    }
    // The close has called back; wait for the operation record to be let go.
    file.GetStatus(AsyncOp::kWaitForever);
    if (sizeOut != nullptr) {
        *sizeOut = size;
    }
    return loaded;
}

void* cVKFileSystem::LoadPack(const char* name, uint32_t* sizeOut, int memoryFlags, bool) {
    void* buffer = nullptr;
    uint32_t size = 0;
    if (!FileLoad_Uncompress(&buffer, name, &size, nullptr, memoryFlags)) {
        return nullptr;
    }
    if (sizeOut != nullptr) {
        *sizeOut = size;
    }
    return buffer;
}

bool cVKFileSystem::handleErrors(bool abortOnDiscError) {
    if (!abortOnDiscError) {
        WaitStep();
        return false;
    }
    HOSTPoll();
    return cNGCException::isDVDErrorDetected();
}

uint64_t cVKFileSystem::SyncWrite(cVKSyncFile& file, void* buffer, unsigned long count) {
    return file.Write(buffer, count);
}

void cVKFileSystem::SyncClose(cVKSyncFile& file) {
    file.Close();
}
