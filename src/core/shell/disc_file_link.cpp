#include "core/shell/disc_file_link.h"

#include <algorithm>

#include "rvl/os.h"

namespace shell {
namespace {

// The one instance the stand-in links use; the DVD completions find it here.
DiscFileLink* gActive = nullptr;

uint32_t RoundUp32(uint32_t value) {
    return (value + (DVD_ALIGNMENT - 1)) & ~(DVD_ALIGNMENT - 1);
}

}  // namespace

bool DiscFileLink::SpinUpLoad(const char* path, void* buffer, uint32_t size, FileCallback loaded) {
    gActive = this;
    if (mSpinUpOpen || path == nullptr || buffer == nullptr)
        return false;
    int32_t entry = DVDConvertPathToEntrynum(path);
    if (entry < 0 || !DVDFastOpen(entry, &mSpinUpFile))
        return false;
    mSpinUpOpen = true;
    mSpinUpLoaded = loaded;
    // Whole 32-byte units of the file, no more than the buffer holds.
    uint32_t length = std::min(size & ~(DVD_ALIGNMENT - 1), RoundUp32(mSpinUpFile.length));
    if (length == 0) {
        SpinUpReadDone(0, &mSpinUpFile);
        return true;
    }
    if (!DVDReadAsyncPrio(&mSpinUpFile, buffer, static_cast<int32_t>(length), 0, SpinUpReadDone,
                          DVD_PRIO_HIGH)) {
        DVDClose(&mSpinUpFile);
        mSpinUpOpen = false;
        return false;
    }
    return true;
}

void DiscFileLink::SpinUpReadDone(int32_t, DVDFileInfo*) {
    if (gActive != nullptr && gActive->mSpinUpLoaded != nullptr)
        gActive->mSpinUpLoaded();
}

void DiscFileLink::SpinUpRelease(FileCallback closed) {
    if (mSpinUpOpen) {
        DVDClose(&mSpinUpFile);
        mSpinUpOpen = false;
    }
    if (closed != nullptr)
        closed();
}

// The completions run in interrupt context, so masking interrupts is the
// lock between them and the main thread.
void DiscFileLink::LockMutex() {
    mLockedInterrupts = OSDisableInterrupts();
}

void DiscFileLink::UnlockMutex() {
    OSRestoreInterrupts(mLockedInterrupts);
}

bool DiscFileLink::ProbeRead(int64_t offset, void* buffer, uint32_t size, FileCallback done) {
    gActive = this;
    if (buffer == nullptr || offset < 0)
        return false;
    if (!mProbeOpen) {
        int32_t entry = DVDConvertPathToEntrynum(kProbePath);
        if (entry < 0 || !DVDFastOpen(entry, &mProbeFile))
            return false;
        mProbeOpen = true;
    }
    // The drive only reads inside the file and in whole 32-byte units: the
    // probe offset is folded into the file and aligned down.
    uint32_t span = RoundUp32(mProbeFile.length);
    uint32_t length = std::min(size & ~(DVD_ALIGNMENT - 1), span);
    if (length == 0)
        return false;
    uint32_t at = static_cast<uint32_t>(offset % (span - length + DVD_ALIGNMENT));
    at &= ~(DVD_ALIGNMENT - 1);
    mProbeDone = done;
    return DVDReadAsyncPrio(&mProbeFile, buffer, static_cast<int32_t>(length),
                            static_cast<int32_t>(at), ProbeReadDone, DVD_PRIO_HIGHEST) != FALSE;
}

void DiscFileLink::ProbeReadDone(int32_t, DVDFileInfo*) {
    if (gActive != nullptr && gActive->mProbeDone != nullptr)
        gActive->mProbeDone();
}

void DiscFileLink::Forget() {
    mSpinUpFile = DVDFileInfo{-1, 0, 0, nullptr, 0, 0};
    mSpinUpOpen = false;
    mSpinUpLoaded = nullptr;
    mProbeFile = DVDFileInfo{-1, 0, 0, nullptr, 0, 0};
    mProbeOpen = false;
    mProbeDone = nullptr;
}

}  // namespace shell
