#include "core/thread/Thread.h"

#include <cstring>
#include <new>

#include "core/thread/ThreadAllocator.h"

namespace JX::Thread {

JXThreadDynamicData gThreadDynamicData[kStaticThreadRecords];
AtomicInt<int32_t> gThreadDynamicDataAllocated[kStaticThreadRecords];
RunnableFunctionUserWrapper Thread::sGlobalRunnableFunctionUserWrapper = nullptr;

namespace {

// States of a static record's flag.
constexpr int32_t kRecordFree = 0;
constexpr int32_t kRecordInUse = 1;
constexpr int32_t kRecordReclaim = 2;  // released; its OS thread is still finishing

constexpr int32_t kDefaultStackSize = 8192;
constexpr uintptr_t kStackAlignment = 16;

// Heap records awaiting the end of their OS thread.
JXThreadDynamicData* gHeapRecordsToReclaim = nullptr;
AtomicInt<int32_t> gHeapRecordCount;

int StaticIndex(const JXThreadDynamicData* record) {
    for (int index = 0; index < kStaticThreadRecords; ++index) {
        if (record == &gThreadDynamicData[index]) {
            return index;
        }
    }
    return -1;
}

// Every field but the OS thread record starts at zero.
void ConstructRecord(JXThreadDynamicData* record) {
    record->mpHandle = nullptr;
    record->mnStatus = kStatusNone;
    record->mnReturnValue = 0;
    record->mpStartFunction = nullptr;
    record->mpContext = nullptr;
    record->mbJoined = false;
    record->mpStackAllocated = nullptr;
    record->mpStackBase = nullptr;
    record->mpWrapper = nullptr;
    record->mnRefCount.mValue = 0;
    std::memset(record->mName, 0, sizeof record->mName);
    record->mpNextToReclaim = nullptr;
}

void DestroyRecord(JXThreadDynamicData* record) {
    if (record->mpStackAllocated != nullptr) {
        ThreadFree(record->mpStackAllocated);
        record->mpStackAllocated = nullptr;
    }
}

void FreeRecord(JXThreadDynamicData* record) {
    DestroyRecord(record);
    const int index = StaticIndex(record);
    if (index >= 0) {
        gThreadDynamicDataAllocated[index].SetValue(kRecordFree);
    } else {
        record->~JXThreadDynamicData();
        ThreadFree(record);
        gHeapRecordCount.Decrement();
    }
}

// Whether the OS is done with the record's thread, so that its memory may go.
bool OSThreadFinished(JXThreadDynamicData* record) {
    if (record->mbJoined || record->mpHandle == nullptr) {
        return true;  // joined, or never created
    }
    return OSIsThreadTerminated(record->mpHandle) != FALSE;
}

// Frees the records whose threads have ended since their release.
void ReclaimFinishedRecords() {
    for (int index = 0; index < kStaticThreadRecords; ++index) {
        if (gThreadDynamicDataAllocated[index].GetValue() == kRecordReclaim &&
            OSThreadFinished(&gThreadDynamicData[index])) {
            DestroyRecord(&gThreadDynamicData[index]);
            gThreadDynamicDataAllocated[index].SetValue(kRecordFree);
        }
    }
    const BOOL enabled = OSDisableInterrupts();
    JXThreadDynamicData** link = &gHeapRecordsToReclaim;
    while (*link != nullptr) {
        JXThreadDynamicData* record = *link;
        if (OSThreadFinished(record)) {
            *link = record->mpNextToReclaim;
            FreeRecord(record);
        } else {
            link = &record->mpNextToReclaim;
        }
    }
    OSRestoreInterrupts(enabled);
}

JXThreadDynamicData* AllocateRecord() {
    ReclaimFinishedRecords();
    for (int index = 0; index < kStaticThreadRecords; ++index) {
        if (gThreadDynamicDataAllocated[index].SetValueConditional(kRecordInUse, kRecordFree)) {
            JXThreadDynamicData* record = &gThreadDynamicData[index];
            ConstructRecord(record);
            return record;
        }
    }
    void* memory = ThreadAllocate(sizeof(JXThreadDynamicData));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* record = new (memory) JXThreadDynamicData();
    ConstructRecord(record);
    gHeapRecordCount.Increment();
    return record;
}

void ReleaseRecord(JXThreadDynamicData* record) {
    if (record->mnRefCount.Decrement() > 0) {
        return;
    }
    if (!record->mbJoined && record->mpHandle != nullptr) {
        OSDetachThread(record->mpHandle);
    }
    if (OSThreadFinished(record)) {
        FreeRecord(record);
        return;
    }
    // The record holds the OS thread's own record, which the OS still uses
    // until the thread has ended (the thread itself may be the one releasing
    // it): it is freed later, once the thread is gone.
    const int index = StaticIndex(record);
    if (index >= 0) {
        gThreadDynamicDataAllocated[index].SetValue(kRecordReclaim);
    } else {
        const BOOL enabled = OSDisableInterrupts();
        record->mpNextToReclaim = gHeapRecordsToReclaim;
        gHeapRecordsToReclaim = record;
        OSRestoreInterrupts(enabled);
    }
}

void* RunnableFunctionInternal(void* argument) {
    auto* record = static_cast<JXThreadDynamicData*>(argument);
    record->mnStatus = kStatusRunning;
    record->mbJoined = false;
    const int32_t result = record->mpWrapper != nullptr
                               ? record->mpWrapper(record->mpStartFunction, record->mpContext)
                               : record->mpStartFunction(record->mpContext);
    record->mnReturnValue = result;
    record->mnStatus = kStatusEnded;
    ReleaseRecord(record);
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

}  // namespace

int32_t GetHeapThreadRecordCount() {
    ReclaimFinishedRecords();
    return gHeapRecordCount.GetValue();
}

int32_t ToOSPriority(int32_t priority) {
    const int64_t os = int64_t{16} - priority;
    if (os < OS_PRIORITY_MIN) {
        return OS_PRIORITY_MIN;
    }
    if (os > OS_PRIORITY_MAX) {
        return OS_PRIORITY_MAX;
    }
    return static_cast<int32_t>(os);
}

Thread::~Thread() {
    if (mThreadData != nullptr) {
        ReleaseRecord(mThreadData);
        mThreadData = nullptr;
    }
}

ThreadId Thread::Begin(RunnableFunction function, void* context, const ThreadParameters* parameters,
                       RunnableFunctionUserWrapper wrapper) {
    if (mThreadData != nullptr) {
        ReleaseRecord(mThreadData);
        mThreadData = nullptr;
    }
    if (function == nullptr) {
        return nullptr;
    }
    JXThreadDynamicData* record = AllocateRecord();
    if (record == nullptr) {
        return nullptr;
    }
    mThreadData = record;
    record->mnRefCount.Add(2);  // this Thread and the running thread
    record->mpStartFunction = function;
    record->mpContext = context;
    record->mpWrapper = wrapper;
    if (parameters != nullptr && parameters->mpName != nullptr) {
        std::strncpy(record->mName, parameters->mpName, sizeof record->mName);
        record->mName[sizeof record->mName - 1] = '\0';
    }

    int32_t stackSize = kDefaultStackSize;
    if (parameters != nullptr && parameters->mnStackSize > 0) {
        stackSize = parameters->mnStackSize;
    }
    void* stack = parameters != nullptr ? parameters->mpStack : nullptr;
    if (stack == nullptr) {
        stack = ThreadAllocate(static_cast<size_t>(stackSize) + 16);
        record->mpStackAllocated = stack;
    }
    record->mpStackBase = stack;

    bool created = false;
    if (stack != nullptr) {
        const uintptr_t base = reinterpret_cast<uintptr_t>(stack);
        const uintptr_t top = (base + static_cast<uintptr_t>(stackSize)) & ~(kStackAlignment - 1);
        const uint32_t usable = static_cast<uint32_t>(top - base);
        const int32_t priority = ToOSPriority(parameters != nullptr ? parameters->mnPriority : 0);
        created = OSCreateThread(&record->mOSThread, RunnableFunctionInternal, record,
                                 reinterpret_cast<void*>(top), usable, priority, 0) != FALSE;
    }
    if (!created) {
        if (record->mpStackAllocated != nullptr) {
            ThreadFree(record->mpStackAllocated);
            record->mpStackAllocated = nullptr;
        }
        ReleaseRecord(record);
        ReleaseRecord(record);
        mThreadData = nullptr;
        return nullptr;
    }
    record->mpHandle = &record->mOSThread;
    OSResumeThread(record->mpHandle);
    return record->mpHandle;
}

int32_t Thread::GetStatus(int32_t* result) {
    JXThreadDynamicData* record = mThreadData;
    if (record == nullptr) {
        return kStatusNone;
    }
    if (record->mpHandle != nullptr && record->mnStatus != kStatusEnded &&
        OSIsThreadTerminated(record->mpHandle)) {
        record->mnStatus = kStatusEnded;
    }
    if (record->mnStatus == kStatusEnded && result != nullptr) {
        *result = record->mnReturnValue;
    }
    return record->mnStatus;
}

int32_t Thread::WaitForEnd(const ThreadTime& deadline, int32_t* result) {
    if (mThreadData == nullptr) {
        // Another thread may be about to begin this one.
        while ((mThreadData == nullptr || mThreadData->mpHandle == nullptr) &&
               deadline != kTimeoutImmediate && DeadlineAllowsRetry(deadline)) {
            ThreadSleep(1);
        }
        if (mThreadData == nullptr) {
            return kStatusNone;
        }
        return WaitForEnd(deadline, nullptr);
    }
    JXThreadDynamicData* record = mThreadData;
    if (record->mpHandle == nullptr) {
        if (result != nullptr) {
            *result = record->mnReturnValue;
        }
        return kStatusEnded;
    }
    if (deadline == kTimeoutNone) {
        if (!record->mbJoined) {
            OSJoinThread(record->mpHandle, nullptr);
            record->mbJoined = true;
        }
        record->mpHandle = nullptr;
        record->mnStatus = kStatusEnded;
        if (result != nullptr) {
            *result = record->mnReturnValue;
        }
        return kStatusEnded;
    }
    int32_t status = GetStatus(result);
    while (status != kStatusEnded && DeadlineAllowsRetry(deadline)) {
        ThreadSleep(1);
        status = GetStatus(result);
    }
    if (status == kStatusEnded && !record->mbJoined) {
        OSJoinThread(record->mpHandle, nullptr);
        record->mbJoined = true;
    }
    return status;
}

bool Thread::SetPriority(int32_t priority) {
    if (mThreadData == nullptr || mThreadData->mpHandle == nullptr) {
        return false;
    }
    return OSSetThreadPriority(mThreadData->mpHandle, ToOSPriority(priority)) != FALSE;
}

Thread* ThreadFactory::ConstructThread(void* memory) {
    return memory == nullptr ? nullptr : new (memory) Thread();
}

void ThreadFactory::DestructThread(Thread* thread) {
    if (thread != nullptr) {
        thread->~Thread();
    }
}

}  // namespace JX::Thread
