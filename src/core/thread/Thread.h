#pragma once

// Threads of the portable thread library over the OS threads. Each begun
// thread has a shared record, held by the Thread object and by the running
// thread; 32 static records serve most threads, and the 33rd and later
// simultaneous threads take records from the heap.

#include <cstddef>
#include <cstdint>

#include "core/thread/AtomicInt.h"
#include "core/thread/ThreadTypes.h"
#include "rvl/os.h"

namespace JX::Thread {

using RunnableFunction = int32_t (*)(void* context);
// Wraps a thread's entry: called with the entry and its context.
using RunnableFunctionUserWrapper = int32_t (*)(RunnableFunction function, void* context);

struct ThreadParameters {
    void* mpStack = nullptr;  // null: the library allocates the stack
    int32_t mnStackSize = 16384;
    int32_t mnPriority = 0;               // larger is more urgent
    int32_t mnProcessor = -1;             // not used on this platform
    bool mbDisablePriorityBoost = false;  // not used on this platform
    const char* mpName = "";
};

enum eThreadStatus : int32_t {
    kStatusNone = 0,
    kStatusRunning = 1,
    kStatusEnded = 2,
};

struct JXThreadDynamicData {
    OSThread mOSThread;
    ThreadId mpHandle;  // the OS thread once created; cleared after an unbounded wait
    int32_t mnStatus;
    int32_t mnReturnValue;
    RunnableFunction mpStartFunction;
    void* mpContext;
    bool mbJoined;
    void* mpStackAllocated;  // the library's own stack block, or null
    void* mpStackBase;
    RunnableFunctionUserWrapper mpWrapper;
    AtomicInt<int32_t> mnRefCount;
    char mName[32];
    // A record whose last reference went while its OS thread was still
    // finishing waits on this list until the thread has ended.
    JXThreadDynamicData* mpNextToReclaim;
};

constexpr int kStaticThreadRecords = 32;
extern JXThreadDynamicData gThreadDynamicData[kStaticThreadRecords];
extern AtomicInt<int32_t> gThreadDynamicDataAllocated[kStaticThreadRecords];

// Records taken from the heap and not yet freed (for diagnostics).
int32_t GetHeapThreadRecordCount();

// OS priority of a library priority: 16 - priority, clamped to 0..31.
int32_t ToOSPriority(int32_t priority);

class Thread {
public:
    Thread() = default;
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts `function(context)` on a new thread. Returns the thread's id, or
    // null when the OS thread cannot be created.
    ThreadId Begin(RunnableFunction function, void* context = nullptr,
                   const ThreadParameters* parameters = nullptr,
                   RunnableFunctionUserWrapper wrapper = nullptr);

    // Waits for the thread to end until the deadline; the status (0 none,
    // 1 running, 2 ended). The return value is stored through `result` when
    // the thread has ended.
    int32_t WaitForEnd(const ThreadTime& deadline = kTimeoutNone, int32_t* result = nullptr);
    int32_t GetStatus(int32_t* result = nullptr);

    // False without a running thread or when the OS refuses.
    bool SetPriority(int32_t priority);

    static RunnableFunctionUserWrapper GetGlobalRunnableFunctionUserWrapper() {
        return sGlobalRunnableFunctionUserWrapper;
    }
    static RunnableFunctionUserWrapper sGlobalRunnableFunctionUserWrapper;

    JXThreadDynamicData* mThreadData = nullptr;
};

class ThreadFactory {
public:
    static size_t GetThreadSize() { return sizeof(Thread); }
    // Builds a Thread without a record in the caller's memory (none for null).
    static Thread* ConstructThread(void* memory);
    // Runs the destructor; the memory stays the caller's.
    static void DestructThread(Thread* thread);
};

}  // namespace JX::Thread
