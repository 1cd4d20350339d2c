#include "core/files/filesys/Device.h"

#include <cstring>

#include "core/files/filesys/AsyncOp.h"
#include "core/files/filesys/DeviceDriver.h"
#include "core/files/filesys/Manager.h"
#include "rvl/os.h"

namespace qz::core::filesys {

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) {
            return false;
        }
    }
    return *a == *b;
}

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// Completes a path without a device to the default device.
bool Expand(const char* path, char* expanded, size_t expandedSize) {
    const Manager* manager = Manager::GetInstance();
    if (std::strchr(path, ':') != nullptr) {
        if (std::strlen(path) + 1 > expandedSize) {
            return false;
        }
        std::strcpy(expanded, path);
        return true;
    }
    const char* device = manager != nullptr ? manager->DefaultDeviceName() : "dvd:";
    if (path[0] == '.' && IsSeparator(path[1])) {
        path += 2;
    }
    const char* joint = IsSeparator(path[0]) ? "" : "/";
    if (std::strlen(device) + std::strlen(joint) + std::strlen(path) + 1 > expandedSize) {
        return false;
    }
    std::strcpy(expanded, device);
    std::strcat(expanded, joint);
    std::strcat(expanded, path);
    return true;
}

}  // namespace

Device::Device(DeviceDriver* driver, bool shared) : mShared(shared ? 1 : 0), mpDriver(driver) {
    JX::Thread::ConditionParameters parameters("filesys queue");
    mQueueCondition.Init(&parameters);
}

Device::~Device() {
    if (mShared != 0) {
        mRunning = 0;
    } else if (mRunning != 0) {
        mQueueMutex.Lock();
        mStopRequested = 1;
        mQueueMutex.Unlock();
        mQueueCondition.Signal(true);
        while (mRunning != 0) {
            JX::Thread::ThreadSleep(1);
        }
        mThread.WaitForEnd();
    }
    if (mpDriver != nullptr) {
        mpDriver->Restore();
    }
}

Device* Device::GetInstance(const char* path, char* expanded, size_t expandedSize) {
    Manager* manager = Manager::GetInstance();
    if (manager == nullptr || path == nullptr) {
        return nullptr;
    }
    if (expanded != nullptr) {
        if (!Expand(path, expanded, expandedSize)) {
            return nullptr;
        }
        path = expanded;
    }
    const char* colon = std::strchr(path, ':');
    if (colon == nullptr) {
        return manager->NullDevice();
    }
    const size_t prefixLength = static_cast<size_t>(colon - path) + 1;
    if (prefixLength > DeviceDriver::kMaxRootLength) {
        return nullptr;
    }
    char prefix[16] = {};
    std::memcpy(prefix, path, prefixLength);
    for (Device* device = manager->FirstDevice(); device != nullptr; device = device->mpLink) {
        if (device->mpDriver == nullptr) {
            break;
        }
        for (const DeviceDriver::Root* root = device->mpDriver->FirstRoot(); root != nullptr;
             root = root->mpLink) {
            if (EqualIgnoringAsciiCase(root->mName, prefix)) {
                return device;
            }
        }
    }
    return nullptr;
}

Device* Device::QueueDevice() {
    if (mShared == 0) {
        return this;
    }
    Manager* manager = Manager::GetInstance();
    return manager != nullptr && manager->NullDevice() != nullptr ? manager->NullDevice() : this;
}

bool Device::Start() {
    if (mRunning != 0) {
        return true;
    }
    if (mpDriver != nullptr) {
        mpDriver->Init();
    }
    if (mShared != 0) {
        mRunning = 1;
        return true;
    }
    Manager* manager = Manager::GetInstance();
    JX::Thread::ThreadParameters parameters;
    if (manager != nullptr) {
        parameters = manager->DeviceThreadParameters();
    }
    mStopRequested = 0;
    if (mThread.Begin(&Device::ThreadEntry, this, &parameters) == nullptr) {
        return false;
    }
    while (mRunning == 0) {
        JX::Thread::ThreadSleep(1);
    }
    return true;
}

void Device::InsertOp(AsyncOp* op, bool front) {
    Device* queue = QueueDevice();
    if (queue != this) {
        Start();
        queue->InsertOp(op, front);
        return;
    }
    mQueueMutex.Lock();
    if (mRunning == 0) {
        Start();
    }
    InsertLocked(op, front);
    mQueueMutex.Unlock();
    mQueueCondition.Signal(false);
}

void Device::InsertLocked(AsyncOp* op, bool front) {
    AsyncOp* previous = nullptr;
    AsyncOp* at = mpQueueHead;
    while (at != nullptr) {
        if (at->mPriority < op->mPriority || (front && at->mPriority == op->mPriority)) {
            break;
        }
        previous = at;
        at = at->mpLink;
    }
    op->mpLink = at;
    if (previous != nullptr) {
        previous->mpLink = op;
    } else {
        mpQueueHead = op;
    }
    if (at == nullptr) {
        mpQueueTail = op;
    }
    ++mQueueCount;
}

bool Device::UnlinkLocked(AsyncOp* op) {
    AsyncOp* previous = nullptr;
    for (AsyncOp* at = mpQueueHead; at != nullptr; previous = at, at = at->mpLink) {
        if (at != op) {
            continue;
        }
        if (previous != nullptr) {
            previous->mpLink = at->mpLink;
        } else {
            mpQueueHead = at->mpLink;
        }
        if (mpQueueTail == at) {
            mpQueueTail = previous;
        }
        at->mpLink = nullptr;
        --mQueueCount;
        return true;
    }
    return false;
}

void Device::ChangeOpPriority(AsyncOp* op, int priority) {
    Device* queue = QueueDevice();
    if (queue != this) {
        queue->ChangeOpPriority(op, priority);
        return;
    }
    mQueueMutex.Lock();
    if (UnlinkLocked(op)) {
        op->mPriority = priority;
        InsertLocked(op, false);
    }
    mQueueMutex.Unlock();
}

bool Device::RemoveOp(AsyncOp* op) {
    Device* queue = QueueDevice();
    if (queue != this) {
        return queue->RemoveOp(op);
    }
    mQueueMutex.Lock();
    const bool removed = UnlinkLocked(op);
    mQueueMutex.Unlock();
    return removed;
}

void Device::PostCompletion() {
    // A post wakes every waiter: each takes one unit and checks its own
    // operation again.
    const Manager* manager = Manager::GetInstance();
    int32_t wanted = manager != nullptr ? static_cast<int32_t>(manager->DeviceCount()) : 1;
    const BOOL enabled = OSDisableInterrupts();
    if (mWaiters > wanted) {
        wanted = mWaiters;
    }
    OSRestoreInterrupts(enabled);
    const int32_t present = mCompletion.GetCount();
    if (present < wanted) {
        mCompletion.Post(wanted - present);
    }
}

void Device::Wait(AsyncOp* op, uint64_t deadline) {
    Device* queue = QueueDevice();
    if (queue != this) {
        queue->Wait(op, deadline);
        return;
    }
    while (op->mStatus == AsyncOp::kStatusBusy) {
        const int64_t now = JX::Thread::GetThreadTime();
        if (deadline != AsyncOp::kWaitForever && static_cast<uint64_t>(now) >= deadline) {
            return;
        }
        BOOL enabled = OSDisableInterrupts();
        ++mWaiters;
        OSRestoreInterrupts(enabled);
        const int32_t result = mCompletion.Wait(deadline);
        enabled = OSDisableInterrupts();
        --mWaiters;
        OSRestoreInterrupts(enabled);
        if (result < 0 && op->mStatus == AsyncOp::kStatusBusy &&
            result != JX::Thread::kResultTimeout) {
            // A failed wait must not spin: give the device thread the CPU.
            JX::Thread::ThreadSleep(1);
        }
    }
}

int32_t Device::ThreadEntry(void* context) {
    auto* device = static_cast<Device*>(context);
    device->mRunning = 1;
    device->mQueueMutex.Lock();
    while (device->mStopRequested == 0) {
        if (device->mpQueueHead == nullptr) {
            if (device->mQueueCondition.Wait(&device->mQueueMutex) == JX::Thread::kResultError) {
                break;
            }
            continue;
        }
        AsyncOp* op = device->mpQueueHead;
        device->UnlinkLocked(op);
        device->mQueueMutex.Unlock();
        const int32_t result = op->mpFunction(op);
        if (result != 0) {
            op->mStatus = result;
            if (op->mpCallback != nullptr) {
                op->mpCallback(op);
            }
            device->PostCompletion();
        }
        device->mQueueMutex.Lock();
    }
    device->mQueueMutex.Unlock();
    device->mRunning = 0;
    return 0;
}

}  // namespace qz::core::filesys
