// The boot check: verify every save file, offer to delete damaged ones,
// and create the missing ones after checking that they fit.

#include <cstring>

#include "gamedata/saves/FileBanner.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/MemCardMan.h"
#include "rvl/nand.h"
#include "rvl/os.h"

namespace MemCard {

namespace {

// A critical data error or a failed authentication means the file's bytes
// cannot be trusted: the file is damaged, not the storage busy.
bool IsDamageResult(int32_t result) {
    return result == NAND_RESULT_ECC_CRIT || result == NAND_RESULT_AUTHENTICATION;
}

void Pause() {
    OSSleepTicks(OSMillisecondsToTicks(MemCardMan::kCreationPauseMs));
}

}  // namespace

bool MemCardMan::ConfirmDamagedFile(bool& dialogShown) {
    if (!dialogShown) {
        if (mMessage == nullptr) {
            // Nobody can be asked: keep the files and go on without saving.
            mAvailable = false;
            return false;
        }
        mMessage->SendMessageToUser(MemCardMessage::kDamagedFile, 0);
    }
    if (!mAvailable) {
        return false;
    }
    mBlockReset = true;
    mBlockPowerOff = true;
    DeleteAllFiles();
    // Every file is gone, so none of them is still marked damaged: the
    // recreated files must not be offered for deletion again.
    for (int index = 0; index < mFileCount; ++index) {
        mFiles[index]->mForceCorrupt = false;
    }
    dialogShown = true;
    mBlockReset = false;
    mBlockPowerOff = false;
    return true;
}

void MemCardMan::BootCheck(const void* bannerImage, int bannerSize, uint16_t iconCount,
                           const void* iconImages, int iconSize, const char16_t* line1,
                           const char16_t* line2) {
    AddFileHandle(mBanner, true);
    const uint32_t allFiles = mFileCount >= 32 ? ~0u : (1u << mFileCount) - 1u;

    if (mAvailable) {
        bool dialogShown = false;
        mCreateFiles = 0;
        for (int index = 0; index < mFileCount; ++index) {
            FileNand* file = mFiles[index];
            bool damaged = false;
            if (file->FileExist()) {
                if (file->IsCorrupted()) {
                    if (file->mLastError != 0 && !IsDamageResult(file->mLastError)) {
                        // The storage could not be read: that says nothing
                        // about the file, so nothing is deleted.
                        ProcessError(file->mLastError);
                        return;
                    }
                    damaged = true;
                }
            } else if (file->mLastError == 0) {
                mCreateFiles |= 1u << index;
            } else if (IsDamageResult(file->mLastError)) {
                damaged = true;
            } else {
                // Only the storage's own "no such file" makes a file absent;
                // any other failure deletes and creates nothing.
                ProcessError(file->mLastError);
                return;
            }

            if (damaged) {
                file->mLastError = 0;
                file->mForceCorrupt = false;
                if (!ConfirmDamagedFile(dialogShown)) {
                    mUserCancelled = true;
                    return;
                }
                mCreateFiles = allFiles;
                mFilesRecreated = true;
            }
            if (file->mLastError != 0) {
                ProcessError(file->mLastError);
                return;
            }
        }
    }
    if (!mAvailable) {
        return;
    }
    if (mCreateFiles == 0) {
        CheckAndProcessError();
        return;
    }

    // Room for the files to be created, and only those.
    uint32_t blocks = 0;
    uint32_t count = 0;
    for (int index = 0; index < mFileCount; ++index) {
        if ((mCreateFiles & (1u << index)) != 0) {
            blocks += mFiles[index]->mBlocks;
            ++count;
        }
    }
    uint32_t answer = ~0u;
    const int32_t result = NANDCheck(blocks, count, &answer);
    if (result == NAND_RESULT_OK && answer == 0) {
        mBanner->SetGameLine1(line1);
        mBanner->SetGameLine2(line2);
        mBanner->SetBannerImage(bannerImage, bannerSize);
        mBanner->SetIconImages(iconCount, iconImages, iconSize);
        if (mMessage != nullptr) {
            mMessage->ShowSaveIcon();
        }
        Pause();
        CreateListedFiles();
        Pause();
        if (mMessage != nullptr) {
            mMessage->HideSaveIcon();
        }
        CheckAndProcessError();
        return;
    }
    if (result != NAND_RESULT_OK) {
        ProcessError(result);
        CheckAndProcessError();
        return;
    }
    if ((answer & (NAND_CHECK_HOME_INSSPACE | NAND_CHECK_SYS_INSSPACE)) != 0) {
        SendMessage(MemCardMessage::kInsufficientSpace,
                    static_cast<int>(ConvertToExternalBlockSize(blocks)));
    } else if ((answer & (NAND_CHECK_HOME_INSINODE | NAND_CHECK_SYS_INSINODE)) != 0) {
        SendMessage(MemCardMessage::kInsufficientEntries, static_cast<int>(count));
    } else {
        CheckAndProcessError();
    }
}

void MemCardMan::CreateListedFiles() {
    for (int index = 0; index < mFileCount; ++index) {
        if ((mCreateFiles & (1u << index)) == 0) {
            continue;
        }
        FileNand* file = mFiles[index];
        const uint32_t size = file->GetFileSize();
        void* buffer = AllocateMemSize("Temp buffer", size, 32, 0, 0);
        if (buffer == nullptr) {
            file->mLastError = NAND_RESULT_ALLOC_FAILED;
            continue;
        }
        // The bytes a format leaves undefined are written as zeros.
        std::memset(buffer, 0, size);
        file->CreateFileDefaultBuffer(buffer, size);
        mBlockReset = true;
        mBlockPowerOff = true;
        const bool created = file->Create(buffer, size);
        mBlockReset = false;
        mBlockPowerOff = false;
        if (created) {
            file->FileCreated(buffer, size);
        }
        FreeMemSize(buffer, size);
    }
}

}  // namespace MemCard
