#pragma once

// The console shell's links to the engine services that start-up brings up
// before the shell starts: the main-thread periodic tasks, sleeps and the
// system timer, and the engine's file layer for the spin-up and eject-probe
// reads. The application installs the graphics and application links itself
// once it has built them; audio, pads, the movie player, localisation, the
// save manager and the Home Button host keep the shell's stand-ins until
// those services exist.

#include "core/files/VKFileSystem.h"
#include "core/shell/shell_links.h"

// The asynchronous file of the disc-error recovery's spin-up reads.
extern cVKAsyncFile g_spinupAsyncDevice;

namespace shell_bindings {

// The periodic tasks, thread sleeps and system timer of the engine.
class cEngineSystemLink final : public shell::ISystemLink {
public:
    bool AddSyncTask(shell::SyncTaskFunction function, int32_t period, int32_t delay,
                     void* user) override;
    void RunSyncTasks() override;
    void YieldTicks(int32_t timerTicks) override;
    void YieldMilliseconds(int32_t milliseconds) override;
    void RestoreTimer() override;
};

// The engine's file layer: spin-up reads through g_spinupAsyncDevice, eject
// probes on the spin-up file that start-up keeps open in g_asyncDevice.
class cEngineFileLink final : public shell::IFileLink {
public:
    static constexpr int kSpinUpPriority = 1000;
    static constexpr int kProbePriority = 0;

    bool SpinUpLoad(const char* path, void* buffer, uint32_t size,
                    shell::FileCallback loaded) override;
    void SpinUpRelease(shell::FileCallback closed) override;
    void LockMutex() override;
    void UnlockMutex() override;
    bool ProbeRead(int64_t offset, void* buffer, uint32_t size, shell::FileCallback done) override;
};

// Installs both links; start-up calls it before the shell starts.
void InstallEngineLinks();

}  // namespace shell_bindings
