/*
 * Gives the music engine its clock, its file access and the two drivers that keep it running: a
 * service thread calling MNDRI_servicetask and an audio timer calling MNDRI_servicetimer. A load
 * goes through open, read and close, and moves on only when LoadFileDone is polled, so a caller
 * that stops polling leaves the loader busy. LoadFile allocates the buffer and hands it to the
 * caller; a failed load frees it through the pointer passed to the poll. The constructor starts
 * the thread last, and the destructor ends it before removing the timer and freeing the stopwatch.
 */
#include "audio/music/binding/MndrToQZFileSystem.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "audio/engine/System.h"
#include "audio/music/MndrCore.h"
#include "audio/music/binding/AudioCoreLock.h"
#include "core/files/filesys/Manager.h"
#include "core/system/stopwatch.h"
#include "core/thread/Thread.h"
#include "core/thread/ThreadTypes.h"
#include "host/machine.h"

namespace Mndr {

namespace fs = qz::core::filesys;

namespace {

constexpr int kServicePeriodMs = 50;
constexpr float kTimerPeriodSeconds = 0.01f;
constexpr int kMinStreamBufferBytes = 8192;

// One flag serves every binding: a constructor sets it and a destructor clears it, so two bindings
// must not overlap in time.
std::atomic<int> keepRunning{1};

void NoAbortMessage(const char*, ...) {}

// Nothing the loader hands out may look like "no request" or "completed".
int32_t DrawRequestId() {
    uint32_t id = MNDRI_random();
    while (id == kNoLoadRequest || id == kLoadCompleted) {
        id = MNDRI_random();
    }
    return static_cast<int32_t>(id);
}

// The engine asks again for a head it could not load, every pass: one line
// for a file until another file fails.
void ReportFailure(const char* name, const char* what) {
    // As long as QZCoreAsyncOp::mName, so a name cut short there is stored whole here and still
    // compares equal at the next failure.
    static char lastFailed[sizeof(QZCoreAsyncOp::mName)] = {};
    if (std::strcmp(lastFailed, name) == 0) {
        return;
    }
    std::snprintf(lastFailed, sizeof(lastFailed), "%s", name);
    std::fprintf(stderr, "music: %s %s; the music goes on without it\n", name, what);
}

}  // namespace

bool MndrServiceKeepRunning() {
    return keepRunning.load() != 0;
}

void ROVuvodIdazTask::RoVuvodIdazTimer(float elapsedSeconds) {
    // Elapsed time is added after the test, so a call acts on the time gathered before it. With
    // calls of 0.004 s the differences seen are 0, 0.004, 0.008 and 0.012, and the fourth call
    // makes the pass.
    if (mAccumulated - mLastPass > kTimerPeriodSeconds) {
        MNDRI_servicetimer();
        mLastPass = mAccumulated;
    }
    mAccumulated += elapsedSeconds;
}

void QZCoreAsyncOp::Clear() {
    mBusy = 0;
    mRequestId = 0;
    mSize = -1;
    mpResultHandle = nullptr;
    mOpening = 0;
    mReading = 0;
    mClosing = 0;
    mFailed = 0;
    mName[0] = '\0';
}

void QZCoreAsyncOp::OpenFile(const char* name, int size) {
    Open(name, 0, nullptr, nullptr, 0);
    mRequestId = DrawRequestId();
    mOpening = 1;
    mReading = 0;
    mClosing = 0;
    mFailed = 0;
    mSize = size;
    std::snprintf(mName, sizeof(mName), "%s", name);
}

MndrToQZFileSystem::MndrToQZFileSystem(const JX::Thread::ThreadParameters* threadParameters) {
    mAbortMessage = &NoAbortMessage;
    mDebugPrint = &std::printf;
    mLogPrint = nullptr;
    // Loads return at once and are polled; the engine polls every load.
    mSynchMode = 1;
    {
        AudioCoreLock lock;
        mpSystem = lock.Lock();
        if (mpSystem != nullptr) {
            mpSystem->AddTimer(&mTimerTask);
        }
    }
    void* watch = MNDRI_memalloc(static_cast<int>(sizeof(qz::core::timer::Stopwatch)));
    if (watch != nullptr) {
        mpStopwatch = new (watch)
            qz::core::timer::Stopwatch(qz::core::timer::Stopwatch::kUnitsMilliseconds, true);
    }
    // The flag has to be up before the thread begins: an earlier binding's destructor leaves it at
    // 0, and ThreadFunc1 would return at once.
    keepRunning.store(1);
    void* thread = MNDRI_memalloc(static_cast<int>(JX::Thread::ThreadFactory::GetThreadSize()));
    if (thread != nullptr) {
        mpThread = JX::Thread::ThreadFactory::ConstructThread(thread);
        if (mpThread->Begin(&ThreadFunc1, nullptr, threadParameters) == nullptr) {
            std::fprintf(stderr,
                         "music: the service thread could not start; the music does not advance\n");
        }
    }
}

MndrToQZFileSystem::~MndrToQZFileSystem() {
    mAbortMessage = nullptr;
    mDebugPrint = nullptr;
    mLogPrint = nullptr;
    keepRunning.store(0);
    if (mpThread != nullptr) {
        // The thread notices the cleared flag only after its current pass and sleep, so this can
        // block for a service period plus the pass.
        mpThread->WaitForEnd(JX::Thread::kTimeoutNone);
        JX::Thread::ThreadFactory::DestructThread(mpThread);
        MNDRI_memfree(mpThread);
        mpThread = nullptr;
    }
    if (mpSystem != nullptr) {
        mpSystem->Lock();
        // Timer passes run under the System's lock, so once this returns none of them can still be
        // using mTimerTask, which dies with this object.
        mpSystem->RemoveTimer(&mTimerTask);
        mpSystem->Unlock();
        mpSystem = nullptr;
    }
    if (mpStopwatch != nullptr) {
        mpStopwatch->Stop();
        mpStopwatch->~Stopwatch();
        MNDRI_memfree(mpStopwatch);
        mpStopwatch = nullptr;
    }
    AbandonLoad();
}

int32_t MndrToQZFileSystem::ThreadFunc1(void*) {
    while (keepRunning.load() != 0) {
        MNDRI_servicetask();
        JX::Thread::ThreadSleep(kServicePeriodMs);
    }
    return 0;
}

uint32_t MndrToQZFileSystem::GetMilliseconds() {
    return mpStopwatch != nullptr ? static_cast<uint32_t>(mpStopwatch->GetElapsedTime()) : 0;
}

int MndrToQZFileSystem::GetMinStreamBufferSize(int) {
    return kMinStreamBufferBytes;
}

// Returns null if a load is under way, the name is null, no size can be found or memory runs out.
// A size below 1 means the file's own size; a file above 0x7FFFFFFF bytes counts as 0 and is
// turned down. With mSynchMode set, request receives the id to poll with. Otherwise it ends as
// kLoadCompleted even after a failure, and a null result tells the two apart.
char* MndrToQZFileSystem::LoadFile(const char* name, int& request, int size) {
    QZCoreAsyncOp& op = mFileOperation;
    if (op.mBusy || name == nullptr) {
        return nullptr;
    }
    op.mBusy = 1;
    if (size < 1) {
        const uint64_t fileSize = fs::GetSize(name);
        size = fileSize > 0x7FFFFFFF ? 0 : static_cast<int>(fileSize);
        if (size < 1) {
            op.mBusy = 0;
            return nullptr;
        }
    }
    char* buffer = static_cast<char*>(MNDRI_memalloc(size));
    if (buffer == nullptr) {
        op.mBusy = 0;
        return nullptr;
    }
    op.OpenFile(name, size);
    request = op.mRequestId;
    if (mSynchMode != 0) {
        return buffer;
    }
    while (LoadFileDone(request, buffer) == 0) {
        JX::Thread::ThreadSleep(0);
        host::Poll();
    }
    request = static_cast<int>(kLoadCompleted);
    op.mBusy = 0;
    return buffer;
}

void MndrToQZFileSystem::AbandonLoad() {
    QZCoreAsyncOp& op = mFileOperation;
    if (op.mOpening || op.mReading || op.mClosing) {
        op.Cancel();
        op.GetStatus(fs::AsyncOp::kWaitForever);
        fs::Handle* handle = op.mpResultHandle;
        // The open may have finished before the cancel reached it. Its handle is not in
        // mpResultHandle yet, so it is collected here and closed below, or the file would stay
        // open.
        if (op.mOpening && op.mStatus == fs::AsyncOp::kStatusDone) {
            handle = op.GetResultHandle();
        }
        if (handle != nullptr && !op.mClosing) {
            op.Close(handle, nullptr, nullptr, 0);
            op.GetStatus(fs::AsyncOp::kWaitForever);
        }
    }
    op.Clear();
}

int MndrToQZFileSystem::LoadFileDone(int request, char*& data) {
    QZCoreAsyncOp& op = mFileOperation;
    if (static_cast<uint32_t>(request) == kLoadCompleted) {
        return 1;
    }
    // An id that does not match ends the load in progress, so a caller must drop an id once its
    // load is finished. The caller's data pointer is left as it was.
    if (!op.mBusy || request != op.mRequestId) {
        // A poll for a load given up: whatever is still in flight ends
        // first, then the loader is free again.
        AbandonLoad();
        return 1;
    }
    const uint64_t now = 0;
    const int32_t status = op.GetStatus(now);
    if (status == fs::AsyncOp::kStatusBusy) {
        return 0;
    }
    const bool failed = status != fs::AsyncOp::kStatusDone;
    // Each finished operation queues the next one and answers 0, so a load takes at least three
    // polls: one that finds the open done, one the read and one the close.
    if (op.mOpening) {
        op.mOpening = 0;
        op.mpResultHandle = failed ? nullptr : op.GetResultHandle();
        if (op.mpResultHandle == nullptr) {
            ReportFailure(op.mName, "could not be opened");
            MNDRI_memfree(data);
            data = nullptr;
            op.Clear();
            return 1;
        }
        op.Read(op.mpResultHandle, data, 0, static_cast<uint64_t>(op.mSize), nullptr, nullptr, 0);
        op.mReading = 1;
        return 0;
    }
    if (op.mReading) {
        op.mReading = 0;
        if (failed || op.GetResultSize() != static_cast<uint64_t>(op.mSize)) {
            // Only noted here: the file still has to be closed, and the buffer is freed and the
            // failure reported once that is over.
            op.mFailed = 1;
        }
        op.Close(op.mpResultHandle, nullptr, nullptr, 0);
        op.mClosing = 1;
        return 0;
    }
    if (op.mClosing) {
        if (op.mFailed) {
            ReportFailure(op.mName, "could not be read whole");
            MNDRI_memfree(data);
            data = nullptr;
        }
        op.Clear();
        return 1;
    }
    return 0;
}

char* MndrToQZFileSystem::LoadFileSync(const char* name, int size) {
    const SynchMode mode = mSynchMode;
    // Clearing the mode for one call sends LoadFile down its waiting path; the old mode is put
    // back whatever the outcome.
    mSynchMode = 0;
    int request = static_cast<int>(kNoLoadRequest);
    char* data = LoadFile(name, request, size);
    mSynchMode = mode;
    return data;
}

int MndrToQZFileSystem::FileExists(const char* name) {
    return name != nullptr && fs::Exists(name) ? 1 : 0;
}

int MndrToQZFileSystem::FileSize(const char* name) {
    if (name == nullptr) {
        return 0;
    }
    const uint64_t size = fs::GetSize(name);
    return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(size);
}

}  // namespace Mndr

void MNDR_vectortoqzfilesystem(const JX::Thread::ThreadParameters* threadParameters) {
    // The old binding must be gone before the new one is built. In the other order its destructor
    // would clear keepRunning and stop the new service thread.
    delete Mndr::IMndrToKiln::realimp;
    Mndr::IMndrToKiln::realimp = new Mndr::MndrToQZFileSystem(threadParameters);
}
