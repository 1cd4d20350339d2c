#pragma once

// One asynchronous file operation (open, read, write or close), queued on a
// device and run by its I/O thread; completion is reported through the
// status word and a callback. The owner embeds it and never copies it while
// it is queued.

#include <cstdint>

namespace qz::core::filesys {

class Device;
struct Handle;

class AsyncOp {
public:
    using Callback = void (*)(AsyncOp*);
    // Returns 0 when the operation is not finished (it has requeued itself),
    // otherwise its final status.
    using Function = int32_t (*)(AsyncOp*);

    enum Status : int32_t {
        kStatusNew = -3,
        kStatusOpenFailed = -2,
        kStatusCancelled = -1,
        kStatusBusy = 0,
        kStatusDone = 1,
    };

    // Deadlines of GetStatus: milliseconds of the thread library's clock.
    static constexpr uint64_t kWaitForever = ~uint64_t{0};

    AsyncOp() = default;
    AsyncOp(const AsyncOp&) = delete;
    AsyncOp& operator=(const AsyncOp&) = delete;

    // Each request queues itself and returns at once. A name whose device
    // prefix is not registered, or a null handle, fails at once (status -2
    // for an open, 1 with nothing moved otherwise) and calls back.
    void Open(const char* path, unsigned int flags, Callback callback, void* userData,
              int priority);
    void Read(Handle* handle, void* buffer, uint64_t position, uint64_t size, Callback callback,
              void* userData, int priority);
    void Write(Handle* handle, const void* buffer, uint64_t position, uint64_t size,
               Callback callback, void* userData, int priority);
    void Close(Handle* handle, Callback callback, void* userData, int priority);

    // Moves a queued operation within its queue; nothing happens once it runs.
    void SetPriority(int priority);
    // A queued operation is taken out of its queue, gets status -1 and is
    // called back at once on the calling thread; a running one goes on.
    void Cancel();
    // With a timeout of 0 the status at once; otherwise waits until the
    // operation ends or the absolute deadline passes.
    int32_t GetStatus(const uint64_t& timeout);
    // Wait without limit, then the opened handle (null when the open failed)
    // or the number of bytes moved.
    Handle* GetResultHandle();
    uint64_t GetResultSize();

    // The device thread's operation functions.
    static int32_t DoOpen(AsyncOp* op);
    static int32_t DoRead(AsyncOp* op);
    static int32_t DoWrite(AsyncOp* op);
    static int32_t DoClose(AsyncOp* op);

    AsyncOp* mpLink = nullptr;
    volatile int32_t mStatus = kStatusNew;
    uint8_t mIsRead = 0;
    int32_t mPriority = 0;
    Handle* mpHandle = nullptr;
    void* mpUserData = nullptr;
    Callback mpCallback = nullptr;
    uint64_t mPosition = 0;
    uint64_t mRemaining = 0;
    // Next destination or source byte; for an open, the private path copy.
    uint8_t* mpBuffer = nullptr;
    uint64_t mTransferred = 0;
    // The device the request was made on; a shared device's operations wait
    // in the null device's queue.
    Device* mpDevice = nullptr;
    Function mpFunction = nullptr;
    uint32_t mOpenFlags = 0;

private:
    void Queue(Device* device, Function function, Callback callback, void* userData, int priority);
    void FailAtOnce(int32_t status, Callback callback, void* userData);
};

}  // namespace qz::core::filesys
