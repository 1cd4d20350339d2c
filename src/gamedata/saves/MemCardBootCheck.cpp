// The boot check: verify every save file, offer to delete the damaged ones,
// replace the ones a creation cut short, and create the missing ones after
// checking that they fit.

#include <cstdio>
#include <cstring>

#include "gamedata/saves/FileBanner.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/MemCardMan.h"
#include "rvl/hostreport.h"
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

MemCardMan::eFileState MemCardMan::Examine(FileNand* file) {
    if (!file->FileExist()) {
        if (file->mLastError == 0) {
            return eFileState::kAbsent;
        }
        if (IsDamageResult(file->mLastError)) {
            file->mLastError = 0;
            return eFileState::kDamaged;
        }
        // Only the storage's own "no such file" makes a file absent; any
        // other failure deletes and creates nothing.
        return eFileState::kFailed;
    }
    if (!file->IsWhole()) {
        if (file->mLastError == 0) {
            return eFileState::kIncomplete;
        }
        if (!IsDamageResult(file->mLastError)) {
            return eFileState::kFailed;
        }
        file->mLastError = 0;
        // The banner holds no player data: unreadable, it is written again
        // without asking.
        return file == mBanner ? eFileState::kIncomplete : eFileState::kDamaged;
    }
    if (file->IsCorrupted()) {
        if (file->mLastError != 0 && !IsDamageResult(file->mLastError)) {
            // The storage could not be read: that says nothing about the
            // file, so nothing is deleted.
            return eFileState::kFailed;
        }
        file->mLastError = 0;
        return eFileState::kDamaged;
    }
    return eFileState::kPresent;
}

const char* MemCardMan::NamesOf(uint32_t files, bool others) {
    mFileNames[0] = '\0';
    size_t used = 0;
    for (int index = 0; index < mFileCount; ++index) {
        const bool listed = (files & (1u << index)) != 0;
        if (listed == others) {
            continue;
        }
        const int written = std::snprintf(mFileNames + used, sizeof(mFileNames) - used, "%s%s",
                                          used == 0 ? "" : ", ", mFiles[index]->mFileName);
        if (written < 0 || static_cast<size_t>(written) >= sizeof(mFileNames) - used) {
            break;
        }
        used += static_cast<size_t>(written);
    }
    return mFileNames;
}

void MemCardMan::DeleteFiles(uint32_t files) {
    mBlockReset = true;
    mBlockPowerOff = true;
    for (int index = 0; index < mFileCount; ++index) {
        if ((files & (1u << index)) != 0) {
            mFiles[index]->Delete();
            mFiles[index]->mForceCorrupt = false;
        }
    }
    mBlockReset = false;
    mBlockPowerOff = false;
}

bool MemCardMan::ConfirmDamagedFiles(uint32_t damaged) {
    std::snprintf(mDamagedNames, sizeof(mDamagedNames), "%s", NamesOf(damaged, false));
    std::snprintf(mKeptNames, sizeof(mKeptNames), "%s", NamesOf(damaged, true));
    const char* kept = mKeptNames[0] != '\0' ? mKeptNames : "no other file";
    HOSTReportProblem("save file %s is damaged; asking whether to delete it (%s kept either way)",
                      mDamagedNames, kept);
    if (mMessage == nullptr) {
        // Nobody can be asked: keep the files and go on without saving.
        mAvailable = false;
    } else {
        mMessage->SendMessageToUser(MemCardMessage::kDamagedFile, 0);
    }
    if (!mAvailable) {
        HOSTReportProblem("damaged save file %s left as it is; the game goes on without saving",
                          mDamagedNames);
        return false;
    }
    DeleteFiles(damaged);
    HOSTReportProblem("deleted the damaged save file %s to create it anew; %s kept", mDamagedNames,
                      kept);
    return true;
}

void MemCardMan::BootCheck(const void* bannerImage, int bannerSize, uint16_t iconCount,
                           const void* iconImages, int iconSize, const char16_t* line1,
                           const char16_t* line2) {
    AddFileHandle(mBanner, true);
    if (!mAvailable) {
        return;
    }
    // The banner learns its lines and images first: its check compares the
    // stored banner with what they make.
    mBanner->SetGameLine1(line1);
    mBanner->SetGameLine2(line2);
    mBanner->SetBannerImage(bannerImage, bannerSize);
    mBanner->SetIconImages(iconCount, iconImages, iconSize);

    mCreateFiles = 0;
    uint32_t incomplete = 0;
    uint32_t damaged = 0;
    for (int index = 0; index < mFileCount; ++index) {
        FileNand* file = mFiles[index];
        switch (Examine(file)) {
            case eFileState::kPresent:
                break;
            case eFileState::kAbsent:
                mCreateFiles |= 1u << index;
                break;
            case eFileState::kIncomplete:
                incomplete |= 1u << index;
                break;
            case eFileState::kDamaged:
                damaged |= 1u << index;
                break;
            case eFileState::kFailed:
                ProcessError(file->mLastError);
                return;
        }
    }
    // The damaged-file dialog is shown once, for all the damaged files.
    if (damaged != 0) {
        if (!ConfirmDamagedFiles(damaged)) {
            mUserCancelled = true;
            return;
        }
        mCreateFiles |= damaged;
        mFilesRecreated = true;
    }
    // A file cut short by an earlier creation is replaced like a missing
    // one, without a dialog: it never held anything but default contents.
    if (incomplete != 0) {
        DeleteFiles(incomplete);
        mCreateFiles |= incomplete;
    }
    for (int index = 0; index < mFileCount; ++index) {
        if (mFiles[index]->mLastError != 0) {
            ProcessError(mFiles[index]->mLastError);
            return;
        }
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
            // Without this buffer no save can ever be made: the arena is too
            // small for the game, not the storage busy.
            HOSTExitOutOfMemory(
                "MEM2 has no room for the %u-byte buffer that creates the save "
                "file %s; give the game more with --mem2",
                size, file->mFileName);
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
