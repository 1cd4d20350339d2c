#include "core/startup/shell_bindings.h"

#include "core/startup/async_device.h"
#include "core/system/sync_task.h"
#include "core/system/system_thread.h"
#include "core/system/system_timer.h"

cVKAsyncFile g_spinupAsyncDevice;

namespace shell_bindings {
namespace {

using qz::core::filesys::AsyncOp;

cEngineSystemLink gSystemLink;
cEngineFileLink gFileLink;

// The shell's completions take no arguments; the file system's pass the
// operation. One spin-up and one probe are outstanding at most, so one
// stored completion of each kind is enough; the device thread calls them.
shell::FileCallback gSpinUpLoaded = nullptr;
shell::FileCallback gSpinUpClosed = nullptr;
shell::FileCallback gProbeDone = nullptr;

void SpinUpLoaded(AsyncOp*) {
    if (shell::FileCallback callback = gSpinUpLoaded)
        callback();
}

void SpinUpClosed(AsyncOp*) {
    if (shell::FileCallback callback = gSpinUpClosed)
        callback();
}

// What the probe read is of no interest: it only makes the drive notice an
// ejected disc.
void ProbeDone(AsyncOp*) {
    if (shell::FileCallback callback = gProbeDone)
        callback();
}

}  // namespace

bool cEngineSystemLink::AddSyncTask(shell::SyncTaskFunction function, int32_t period, int32_t delay,
                                    void* user) {
    return SYNCTASK_add(function, period, delay, user);
}

void cEngineSystemLink::RunSyncTasks() {
    SYNCTASK_run();
}

void cEngineSystemLink::YieldTicks(int32_t timerTicks) {
    THREAD_yieldticks(timerTicks);
}

void cEngineSystemLink::YieldMilliseconds(int32_t milliseconds) {
    THREAD_yield(milliseconds);
}

void cEngineSystemLink::RestoreTimer() {
    TIMER_restore();
}

bool cEngineFileLink::SpinUpLoad(const char* path, void* buffer, uint32_t size,
                                 shell::FileCallback loaded) {
    if (path == nullptr || buffer == nullptr)
        return false;
    gSpinUpLoaded = loaded;
    // The open gives up while the drive reports an error: the recovery must
    // not wait on a failing drive.
    return cVKFileSystem::AsyncLoadAt(g_spinupAsyncDevice, path, buffer, size, &SpinUpLoaded, 0,
                                      true, kSpinUpPriority, nullptr) != nullptr;
}

void cEngineFileLink::SpinUpRelease(shell::FileCallback closed) {
    gSpinUpClosed = closed;
    // The buffer is the shell's own, so nothing is handed back.
    cVKFileSystem::AsyncRelease(g_spinupAsyncDevice, nullptr, nullptr, &SpinUpClosed, true);
}

void cEngineFileLink::LockMutex() {
    cVKFileSystem::LockMutex();
}

void cEngineFileLink::UnlockMutex() {
    cVKFileSystem::UnlockMutex();
}

bool cEngineFileLink::ProbeRead(int64_t offset, void* buffer, uint32_t size,
                                shell::FileCallback done) {
    qz::core::filesys::Handle* handle = g_asyncDevice.mpHandle;
    if (handle == nullptr || buffer == nullptr || offset < 0)
        return false;
    gProbeDone = done;
    cVKFileSystem::LockMutex();
    g_asyncDevice.Read(handle, buffer, static_cast<uint64_t>(offset), size, &ProbeDone,
                       &g_asyncDevice, kProbePriority);
    cVKFileSystem::UnlockMutex();
    return true;
}

void InstallEngineLinks() {
    shell::Links links{};
    links.system = &gSystemLink;
    links.files = &gFileLink;
    shell::SetLinks(links);
}

}  // namespace shell_bindings
