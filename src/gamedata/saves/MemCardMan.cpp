#include "gamedata/saves/MemCardMan.h"

#include <new>

#include "gamedata/saves/FileBanner.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/SaveLayerLifetime.h"
#include "rvl/nand.h"

namespace MemCard {

MemCardMan* MemCardMan::mInstance = nullptr;
bool MemCardMan::sIsInstancied = false;

MemCardMan* MemCardMan::GetInstance(JX::Allocator::IAllocator* allocator) {
    if (!sIsInstancied) {
        if (allocator != nullptr) {
            SetMemAllocator(allocator);
        }
        void* memory = AllocateMemSize("MemCardMan", sizeof(MemCardMan), 0, 0, 1);
        if (memory == nullptr) {
            return nullptr;
        }
        mInstance = new (memory) MemCardMan();
        sIsInstancied = true;
        TieSaveLayerToMachine();
    }
    return mInstance;
}

MemCardMan::MemCardMan() {
    // The host says why the storage cannot be used; the game goes on without
    // saves, and no file asks the storage anything.
    FileNand::sStorageInitialised = NANDInit() == NAND_RESULT_OK;
    if (!FileNand::sStorageInitialised) {
        mAvailable = false;
    }
    ResetErrors();
    mBanner = FileBanner::GetInstance();
}

FileNand* MemCardMan::File(int index) const {
    return index >= 0 && index < mFileCount ? mFiles[index] : nullptr;
}

void MemCardMan::AddFileHandle(FileNand* file, bool moveToEnd) {
    if (file == nullptr) {
        return;
    }
    for (int index = 0; index < mFileCount; ++index) {
        if (mFiles[index] != file) {
            continue;
        }
        if (moveToEnd) {
            for (int next = index; next + 1 < mFileCount; ++next) {
                mFiles[next] = mFiles[next + 1];
            }
            mFiles[mFileCount - 1] = file;
        }
        mCreateFiles = ~0u;
        return;
    }
    if (mFileCount >= kMaxFiles) {
        return;
    }
    const unsigned long newSize = sizeof(FileNand*) * static_cast<unsigned long>(mFileCount + 1);
    auto** grown = static_cast<FileNand**>(AllocateMemSize("MemCardFiles", newSize, 4, 0, 0));
    if (grown == nullptr) {
        return;
    }
    for (int index = 0; index < mFileCount; ++index) {
        grown[index] = mFiles[index];
    }
    grown[mFileCount] = file;
    FreeMemSize(mFiles, sizeof(FileNand*) * static_cast<unsigned long>(mFileCount));
    mFiles = grown;
    ++mFileCount;
    mCreateFiles = ~0u;
}

bool MemCardMan::DeleteAllFiles() {
    if (mAvailable) {
        for (int index = 0; index < mFileCount; ++index) {
            mFiles[index]->Delete();
        }
    }
    return true;
}

void MemCardMan::ResetErrors() {
    for (int index = 0; index < mFileCount; ++index) {
        mFiles[index]->mLastError = 0;
    }
}

void MemCardMan::CheckAndProcessError() {
    for (int index = 0; index < mFileCount; ++index) {
        if (mFiles[index]->mLastError != 0) {
            ProcessError(mFiles[index]->mLastError);
        }
    }
}

void MemCardMan::SendMessage(MemCardMessage::MessageList id, int param) {
    if (mMessage != nullptr) {
        mMessage->SendMessageToUser(id, param);
    }
}

void MemCardMan::ShowError(MemCardMessage::MessageList id) {
    // These dialogs have no buttons: the console stays guarded until it is
    // switched off.
    mBlockReset = true;
    mBlockPowerOff = true;
    mBlockHomeMenu = true;
    SendMessage(id, 0);
}

void MemCardMan::ProcessError(int32_t result) {
    switch (result) {
        case NAND_RESULT_OK:
        case NAND_RESULT_ACCESS:
        case NAND_RESULT_EXISTS:
        case NAND_RESULT_INVALID:
        case NAND_RESULT_MAXFD:
        case NAND_RESULT_NOEXISTS:
        case NAND_RESULT_NOTEMPTY:
        case NAND_RESULT_OPENFD:
        case NAND_RESULT_MAXDEPTH:
        case NAND_RESULT_FATAL_ERROR:
            return;
        case NAND_RESULT_ALLOC_FAILED:
        case NAND_RESULT_BUSY:
            ShowError(MemCardMessage::kStorageBusy);
            return;
        case NAND_RESULT_CORRUPT:
            ShowError(MemCardMessage::kStorageCorrupt);
            return;
        case NAND_RESULT_ECC_CRIT:
        case NAND_RESULT_AUTHENTICATION:
            for (int index = 0; index < mFileCount; ++index) {
                mFiles[index]->mForceCorrupt = true;
            }
            mNeedBootCheck = true;
            return;
        case NAND_RESULT_MAXBLOCKS:
            ShowError(MemCardMessage::kTooManyBlocks);
            return;
        case NAND_RESULT_MAXFILES:
            ShowError(MemCardMessage::kTooManyFiles);
            return;
        default:
            // -7, -17 to -64, below -64, and short counts or wrong positions.
            ShowError(MemCardMessage::kUnknownError);
            return;
    }
}

void MemCardMan::ReportDamagedFile(FileNand* file) {
    if (file != nullptr) {
        file->mForceCorrupt = true;
    }
    mNeedBootCheck = true;
}

}  // namespace MemCard
