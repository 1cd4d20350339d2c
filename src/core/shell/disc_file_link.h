#pragma once

// The spin-up and probe reads straight on the disc drive, for as long as the
// engine's file system does not serve them: one spin-up file at a time, and
// the probe file opened on the first probe and kept open.

#include <cstdint>

#include "core/shell/shell_links.h"
#include "rvl/dvd.h"

namespace shell {

class DiscFileLink final : public IFileLink {
public:
    // The file the eject probe reads; start-up keeps it open for this.
    static constexpr const char* kProbePath = "\\data\\worlds\\stream-info3a-start.txt";

    bool SpinUpLoad(const char* path, void* buffer, uint32_t size, FileCallback loaded) override;
    void SpinUpRelease(FileCallback closed) override;
    void LockMutex() override;
    void UnlockMutex() override;
    bool ProbeRead(int64_t offset, void* buffer, uint32_t size, FileCallback done) override;

    // Forgets the files of a machine that has ended (tests boot many).
    void Forget();

private:
    static void SpinUpReadDone(int32_t result, DVDFileInfo* file);
    static void ProbeReadDone(int32_t result, DVDFileInfo* file);

    DVDFileInfo mSpinUpFile{-1, 0, 0, nullptr, 0, 0};
    bool mSpinUpOpen = false;
    FileCallback mSpinUpLoaded = nullptr;
    DVDFileInfo mProbeFile{-1, 0, 0, nullptr, 0, 0};
    bool mProbeOpen = false;
    FileCallback mProbeDone = nullptr;
    BOOL mLockedInterrupts = FALSE;
};

}  // namespace shell
