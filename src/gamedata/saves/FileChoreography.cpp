#include "gamedata/saves/FileChoreography.h"

#include <cstring>
#include <new>

#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/MemCardMan.h"
#include "gamedata/saves/SaveFileImage.h"
#include "gamedata/saves/SaveLayerLifetime.h"

namespace MemCard {

FileChoreography* FileChoreography::mInstance = nullptr;
bool FileChoreography::sIsInstancied = false;

namespace {

constexpr uint32_t kIndexSize = ChoreoManager::GetPaddedUserChoreoHeadersSize();

// The index and its buffers, or null (with the error kept) when start-up has
// not made them.
ChoreoManager* ReadyIndex(int32_t& lastError) {
    ChoreoManager* manager = ChoreoManager::GetInstance();
    if (manager == nullptr || !manager->IsInitialised()) {
        lastError = NAND_RESULT_INVALID;
        return nullptr;
    }
    return manager;
}

}  // namespace

FileChoreography* FileChoreography::GetInstance() {
    if (!sIsInstancied) {
        void* memory = AllocateMemSize("FileNand", sizeof(FileChoreography), 32, 0, 0);
        if (memory == nullptr) {
            return nullptr;
        }
        mInstance = new (memory) FileChoreography((ChoreoManager::GetTotalFileSize() >> 14) + 1);
        sIsInstancied = true;
        TieSaveLayerToMachine();
    }
    return mInstance;
}

FileChoreography::FileChoreography(uint32_t blocks) {
    mBlocks = blocks;
    SetFileName("chor.bco");
}

bool FileChoreography::IsCorrupted() {
    return IsDataFileDamaged(kVersion);
}

void FileChoreography::CreateFileDefaultBuffer(void* buffer, unsigned long size) {
    if (size < ChoreoManager::GetTotalFileSize()) {
        return;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    ChoreoManager* manager = ChoreoManager::GetInstance();
    if (manager == nullptr || !manager->IsInitialised()) {
        ChoreoManager::WriteEmptyUserIndex(bytes);
        return;
    }
    manager->CreateEmptyUserCreatedIndex(mKeepActive);
    std::memcpy(bytes, manager->mUserIndexBlock, kIndexSize);
    std::memset(bytes + kRecordsOffset, 0,
                ChoreoManager::kUserChoreoCount * ChoreoManager::kRecordSize);
    const int offset = manager->GetActiveChoreographyFileOffset();
    if (mKeepActive && offset >= 0) {
        std::memcpy(bytes + kRecordsOffset + offset, manager->mActive.record,
                    ChoreoManager::kRecordSize);
    }
}

void FileChoreography::MarkDamaged() {
    mLastError = 0;
    if (MemCardMan* manager = MemCardMan::GetInstance()) {
        manager->ReportDamagedFile(this);
    }
}

bool FileChoreography::LoadChoreographyHeaders() {
    ChoreoManager* manager = ReadyIndex(mLastError);
    if (manager == nullptr) {
        return false;
    }
    if (!Open()) {
        Close();
        return false;
    }
    bool loaded = Read(manager->mUserIndexBlock, kIndexSize, 0);
    const bool shortRead = !loaded && mLastError > 0;
    Close();
    if (loaded && SaveFileImage::CheckChoreographyIndex(manager->mUserIndexBlock, kIndexSize) !=
                      SaveFileImage::eResult::kOk) {
        loaded = false;
    }
    if (!loaded) {
        // Whatever was read is not an index the game can use.
        manager->CreateEmptyUserCreatedIndex(false);
        if (shortRead || mLastError == 0) {
            MarkDamaged();
        }
    }
    return loaded;
}

bool FileChoreography::LoadChoreography() {
    ChoreoManager* manager = ReadyIndex(mLastError);
    if (manager == nullptr) {
        return false;
    }
    const int offset = manager->GetActiveChoreographyFileOffset();
    if (offset < 0) {
        mLastError = NAND_RESULT_INVALID;
        return false;
    }
    if (!Open()) {
        Close();
        return false;
    }
    const bool loaded = Read(manager->mActive.record, kRecordReadSize,
                             kRecordsOffset + static_cast<uint32_t>(offset));
    if (loaded) {
        manager->mActive.loaded = true;
    }
    const bool shortRead = !loaded && mLastError > 0;
    Close();
    if (shortRead) {
        MarkDamaged();
    }
    return loaded;
}

bool FileChoreography::SaveChoreography() {
    ChoreoManager* manager = ReadyIndex(mLastError);
    if (manager == nullptr) {
        return false;
    }
    const int offset = manager->GetActiveChoreographyFileOffset();
    if (offset < 0) {
        mLastError = NAND_RESULT_INVALID;
        return false;
    }
    auto* copy =
        static_cast<uint8_t*>(AllocateMemSize("FileNand", ChoreoManager::kRecordSize, 32, 0, 0));
    if (copy == nullptr) {
        mLastError = NAND_RESULT_ALLOC_FAILED;
        return false;
    }
    std::memcpy(copy, manager->mActive.record, ChoreoManager::kRecordSize);
    if (!Open()) {
        Close();
        FreeMemSize(copy, ChoreoManager::kRecordSize);
        return false;
    }
    mSaving = true;
    mWriting = true;
    // The record goes first: until the index lists it, a cut write leaves
    // the old index describing the old records.
    bool written =
        Write(copy, ChoreoManager::kRecordSize, kRecordsOffset + static_cast<uint32_t>(offset));
    written = written && Write(manager->mUserIndexBlock, kIndexSize, 0);
    FreeMemSize(copy, ChoreoManager::kRecordSize);
    const bool closed = Close();
    mSaving = false;
    mWriting = false;
    return written && closed;
}

bool FileChoreography::SaveChoreographyHeaders() {
    ChoreoManager* manager = ReadyIndex(mLastError);
    if (manager == nullptr) {
        return false;
    }
    if (!Open()) {
        Close();
        return false;
    }
    mSaving = true;
    mWriting = true;
    const bool written = Write(manager->mUserIndexBlock, kIndexSize, 0);
    const bool closed = Close();
    mSaving = false;
    mWriting = false;
    return written && closed;
}

}  // namespace MemCard
