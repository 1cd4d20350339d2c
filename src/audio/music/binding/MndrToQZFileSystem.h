#pragma once

// The music engine's platform binding: its clock (a stopwatch started with
// the binding), its file loads (one asynchronous open, read and close at a
// time), its service thread (a task pass every 50 ms) and its timer pass on
// the audio thread (about every 10 ms of audio time). MNDR_vectortoqzfilesystem
// installs one.

#include <cstdint>

#include "audio/engine/ITask.h"
#include "audio/music/IMndrToKiln.h"
#include "core/files/filesys/AsyncOp.h"

namespace JX::Thread {
class Thread;
struct ThreadParameters;
}  // namespace JX::Thread

namespace qz::core::timer {
class Stopwatch;
}

namespace qz::audio::core {
class System;
}

namespace Mndr {

// Marks a load that completed inside LoadFile.
constexpr uint32_t kLoadCompleted = 0xBEEFDEAFu;

// The timer client on the audio engine's task list.
class ROVuvodIdazTask final : public qz::audio::core::ITask {
public:
    void RoVuvodIdazTimer(float elapsedSeconds) override;

    float mLastPass = 0.0f;
    float mAccumulated = 0.0f;
};

// The one file load in progress: open, read, close.
class QZCoreAsyncOp final : public qz::core::filesys::AsyncOp {
public:
    QZCoreAsyncOp() { Clear(); }
    void Clear();
    // Queues the open; the request id is drawn from the engine's generator.
    void OpenFile(const char* name, int size);

    int32_t mRequestId = 0;
    int32_t mSize = -1;
    qz::core::filesys::Handle* mpResultHandle = nullptr;
    uint8_t mBusy = 0;
    uint8_t mOpening = 0;
    uint8_t mReading = 0;
    uint8_t mClosing = 0;
    // The read moved fewer bytes than asked, or failed: the buffer is not
    // the file.
    uint8_t mFailed = 0;
    // For the failure messages.
    char mName[128] = {};
};

class MndrToQZFileSystem final : public IMndrToKiln {
public:
    // Starts the service thread (default parameters when null) and registers
    // the timer task with the audio System.
    explicit MndrToQZFileSystem(const JX::Thread::ThreadParameters* threadParameters);
    // Ends the service thread, waiting for it, and removes the timer task.
    ~MndrToQZFileSystem() override;

    uint32_t GetMilliseconds() override;
    int GetMinStreamBufferSize(int bytesPerMs) override;
    char* LoadFile(const char* name, int& request, int size) override;
    int LoadFileDone(int request, char*& data) override;
    char* LoadFileSync(const char* name, int size) override;
    int FileExists(const char* name) override;
    int FileSize(const char* name) override;

    bool LoaderBusy() const { return mFileOperation.mBusy != 0; }
    JX::Thread::Thread* ServiceThread() const { return mpThread; }

    static int32_t ThreadFunc1(void* context);

private:
    // Waits for an operation still queued or running to end, closes what it
    // opened and frees the loader. The buffer stays the caller's.
    void AbandonLoad();

    ROVuvodIdazTask mTimerTask;
    JX::Thread::Thread* mpThread = nullptr;
    qz::core::timer::Stopwatch* mpStopwatch = nullptr;
    QZCoreAsyncOp mFileOperation;
    qz::audio::core::System* mpSystem = nullptr;
};

// While set, the service thread keeps serving the engine.
bool MndrServiceKeepRunning();

}  // namespace Mndr

// Installs the platform binding (a previous one is destroyed first) and
// starts its service thread.
void MNDR_vectortoqzfilesystem(const JX::Thread::ThreadParameters* threadParameters);
