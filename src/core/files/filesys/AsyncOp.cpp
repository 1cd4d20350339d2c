#include "core/files/filesys/AsyncOp.h"

#include <cstdio>
#include <cstring>

#include "core/files/filesys/Device.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/files/filesys/FileSystemAllocator.h"
#include "core/files/filesys/Handle.h"
#include "core/files/filesys/Manager.h"
#include "core/files/filesys/OpenFile.h"

namespace qz::core::filesys {

namespace {
void NoCallback(AsyncOp*) {}
}  // namespace

void AsyncOp::Queue(Device* device, Function function, Callback callback, void* userData,
                    int priority) {
    mpDevice = device;
    mpFunction = function;
    mpCallback = callback != nullptr ? callback : &NoCallback;
    mpUserData = userData;
    mPriority = priority;
    mStatus = kStatusBusy;
    device->InsertOp(this, false);
}

void AsyncOp::FailAtOnce(int32_t status, Callback callback, void* userData) {
    mpDevice = nullptr;
    mpCallback = callback != nullptr ? callback : &NoCallback;
    mpUserData = userData;
    mStatus = status;
    mpCallback(this);
}

void AsyncOp::Open(const char* path, unsigned int flags, Callback callback, void* userData,
                   int priority) {
    mIsRead = 0;
    mpHandle = nullptr;
    mPosition = 0;
    mRemaining = 0;
    mTransferred = 0;
    mOpenFlags = flags;
    mpBuffer = nullptr;
    Device* device = path != nullptr ? Device::GetInstance(path) : nullptr;
    char* copy = device != nullptr ? CopyString(path) : nullptr;
    if (copy == nullptr) {
        FailAtOnce(kStatusOpenFailed, callback, userData);
        return;
    }
    mpBuffer = reinterpret_cast<uint8_t*>(copy);
    Queue(device, &AsyncOp::DoOpen, callback, userData, priority);
}

void AsyncOp::Read(Handle* handle, void* buffer, uint64_t position, uint64_t size,
                   Callback callback, void* userData, int priority) {
    mIsRead = 1;
    mpHandle = handle;
    mPosition = position;
    mRemaining = size;
    mTransferred = 0;
    mpBuffer = static_cast<uint8_t*>(buffer);
    if (handle == nullptr || handle->mpDevice == nullptr) {
        FailAtOnce(kStatusDone, callback, userData);
        return;
    }
    Queue(handle->mpDevice, &AsyncOp::DoRead, callback, userData, priority);
}

void AsyncOp::Write(Handle* handle, const void* buffer, uint64_t position, uint64_t size,
                    Callback callback, void* userData, int priority) {
    mIsRead = 0;
    mpHandle = handle;
    mPosition = position;
    mRemaining = size;
    mTransferred = 0;
    // The operation only reads from a write's buffer.
    mpBuffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
    if (handle == nullptr || handle->mpDevice == nullptr) {
        FailAtOnce(kStatusDone, callback, userData);
        return;
    }
    Queue(handle->mpDevice, &AsyncOp::DoWrite, callback, userData, priority);
}

void AsyncOp::Close(Handle* handle, Callback callback, void* userData, int priority) {
    mIsRead = 0;
    mpHandle = handle;
    mPosition = 0;
    mRemaining = 0;
    mTransferred = 0;
    mpBuffer = nullptr;
    if (handle == nullptr || handle->mpDevice == nullptr) {
        Delete(handle);
        FailAtOnce(kStatusDone, callback, userData);
        return;
    }
    Queue(handle->mpDevice, &AsyncOp::DoClose, callback, userData, priority);
}

void AsyncOp::SetPriority(int priority) {
    if (priority == mPriority || mStatus != kStatusBusy || mpDevice == nullptr) {
        return;
    }
    mpDevice->ChangeOpPriority(this, priority);
}

void AsyncOp::Cancel() {
    if (mStatus != kStatusBusy || mpDevice == nullptr) {
        return;
    }
    if (mpDevice->RemoveOp(this)) {
        if (mpFunction == &AsyncOp::DoOpen && mpBuffer != nullptr) {
            FreeString(reinterpret_cast<char*>(mpBuffer));
            mpBuffer = nullptr;
        }
        mStatus = kStatusCancelled;
        mpCallback(this);
    }
}

int32_t AsyncOp::GetStatus(const uint64_t& timeout) {
    if (timeout != 0 && mStatus == kStatusBusy && mpDevice != nullptr) {
        mpDevice->Wait(this, timeout);
    }
    return mStatus;
}

Handle* AsyncOp::GetResultHandle() {
    GetStatus(kWaitForever);
    return mStatus == kStatusDone ? mpHandle : nullptr;
}

uint64_t AsyncOp::GetResultSize() {
    GetStatus(kWaitForever);
    return mTransferred;
}

int32_t AsyncOp::DoOpen(AsyncOp* op) {
    auto* path = reinterpret_cast<char*>(op->mpBuffer);
    op->mpBuffer = nullptr;
    Handle* handle = New<Handle>();
    bool opened = false;
    if (handle != nullptr) {
        opened = OpenFile(*handle, path, op->mOpenFlags, op->mpDevice);
    }
    FreeString(path);
    if (!opened) {
        Delete(handle);
        op->mpHandle = nullptr;
        return kStatusOpenFailed;
    }
    op->mpHandle = handle;
    return kStatusDone;
}

int32_t AsyncOp::DoRead(AsyncOp* op) {
    Handle* handle = op->mpHandle;
    Handle* base = handle->mpBaseHandle != nullptr ? handle->mpBaseHandle : handle;
    DeviceDriver* driver = handle->mpDriver;
    base->mPosition =
        driver->Seek(handle->mpDriverFile, op->mPosition, 0, base->mpDriver, base->mpDriverFile);
    uint64_t step = op->mRemaining;
    const uint64_t driverLimit = driver->GetMaxReadSize();
    step = step < driverLimit ? step : driverLimit;
    const Manager* manager = Manager::GetInstance();
    const uint64_t managerLimit = manager != nullptr ? manager->mMaxReadSize : 0xFFFFFFFFu;
    step = step < managerLimit ? step : managerLimit;
    // A step ends at the next 32 KiB boundary of the medium, so that a more
    // urgent read waits for at most one step of a long one.
    const uint64_t location = driver->QueryLocation(handle->mpDriverFile) + op->mPosition;
    if ((location & 0x7FFF) != 0) {
        const uint64_t toBoundary = 0x8000 - (location & 0x7FFF);
        step = step < toBoundary ? step : toBoundary;
    }
    uint64_t moved = 0;
    if (step > 0) {
        moved = driver->Read(handle->mpDriverFile, op->mpBuffer, static_cast<unsigned int>(step),
                             base->mpDriver, base->mpDriverFile);
        if (moved > step) {
            moved = step;
        }
    }
    op->mRemaining -= moved;
    op->mPosition += moved;
    op->mTransferred += moved;
    op->mpBuffer += moved;
    if (op->mRemaining > 0 && moved == step && step > 0) {
        op->mpDevice->InsertOp(op, true);
        return 0;
    }
    return kStatusDone;
}

int32_t AsyncOp::DoWrite(AsyncOp* op) {
    Handle* handle = op->mpHandle;
    Handle* base = handle->mpBaseHandle != nullptr ? handle->mpBaseHandle : handle;
    DeviceDriver* driver = handle->mpDriver;
    base->mPosition =
        driver->Seek(handle->mpDriverFile, op->mPosition, 0, base->mpDriver, base->mpDriverFile);
    const uint64_t count = op->mRemaining < 0xFFFFFFFFu ? op->mRemaining : 0xFFFFFFFFu;
    uint64_t moved =
        driver->Write(handle->mpDriverFile, op->mpBuffer, static_cast<unsigned int>(count),
                      base->mpDriver, base->mpDriverFile);
    if (moved > count) {
        moved = count;
    }
    base->mPosition += moved;
    handle->mSize = driver->GetSize(handle->mpDriverFile);
    op->mTransferred += moved;
    op->mRemaining -= moved;
    return kStatusDone;
}

int32_t AsyncOp::DoClose(AsyncOp* op) {
    Delete(op->mpHandle);
    op->mpHandle = nullptr;
    return kStatusDone;
}

}  // namespace qz::core::filesys
