#include "gamedata/saves/FileProfiles.h"

#include <cstring>
#include <new>

#include "gamedata/backend/BEImage.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/MemCardBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/PersistImage.h"
#include "gamedata/saves/MCAllocator.h"
#include "gamedata/saves/MemCardMan.h"
#include "gamedata/saves/SaveLayerLifetime.h"

namespace MemCard {

FileProfiles* FileProfiles::mInstance = nullptr;
bool FileProfiles::sIsInstancied = false;

FileProfiles* FileProfiles::GetInstance() {
    if (!sIsInstancied) {
        void* memory = AllocateMemSize("FileNand", sizeof(FileProfiles), 32, 0, 0);
        if (memory == nullptr) {
            return nullptr;
        }
        mInstance = new (memory) FileProfiles();
        sIsInstancied = true;
        TieSaveLayerToMachine();
    }
    return mInstance;
}

FileProfiles::FileProfiles() {
    mBlocks = kBlocks;
    SetFileName("prof.pro");
    mPersistBuffer =
        static_cast<uint8_t*>(AllocateMemSize("FileNand", mPersistBufferSize, 32, 0, 0));
    mOptionsBuffer =
        static_cast<uint8_t*>(AllocateMemSize("FileNand", mOptionsBufferSize, 32, 0, 0));
    if (mPersistBuffer != nullptr) {
        std::memset(mPersistBuffer, 0, mPersistBufferSize);
    }
    if (mOptionsBuffer != nullptr) {
        std::memset(mOptionsBuffer, 0, mOptionsBufferSize);
    }
}

bool FileProfiles::IsCorrupted() {
    return IsDataFileDamaged(kVersion);
}

void FileProfiles::CreateFileDefaultBuffer(void* buffer, unsigned long size) {
    if (size < kOptionsOffset + kOptionsImageSize) {
        return;
    }
    auto* bytes = static_cast<uint8_t*>(buffer);
    BEImage::Put32(bytes, kVersion);
    BESaveImage::WritePersist(cCommonBE::Data.persist, bytes + kPersistOffset);
    BESaveImage::WriteOptions(cOptionsBE::Data, bytes + kOptionsOffset);
}

void FileProfiles::FileCreated(const void* buffer, unsigned long size) {
    if (mPersistBuffer == nullptr || mOptionsBuffer == nullptr ||
        size < kOptionsOffset + mOptionsBufferSize) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    std::memcpy(mPersistBuffer, bytes + kPersistOffset, mPersistBufferSize);
    std::memcpy(mOptionsBuffer, bytes + kOptionsOffset, mOptionsBufferSize);
    mBuffersMatchFile = true;
    cMemCardBE::SetSavedImages(mPersistBuffer, mOptionsBuffer);
}

void FileProfiles::MarkDamaged() {
    mLastError = 0;
    if (MemCardMan* manager = MemCardMan::GetInstance()) {
        manager->ReportDamagedFile(this);
    }
}

bool FileProfiles::LoadProfilesAndOptions() {
    if (mPersistBuffer == nullptr || mOptionsBuffer == nullptr) {
        mLastError = NAND_RESULT_ALLOC_FAILED;
        return false;
    }
    mBuffersMatchFile = false;
    if (!Open()) {
        Close();
        return false;
    }
    bool loaded = Read(mPersistBuffer, mPersistBufferSize, kPersistOffset);
    bool damaged = false;
    if (loaded) {
        cCommonBE::tPersistGameData persist{};
        if (BESaveImage::ReadPersist(mPersistBuffer, persist)) {
            cCommonBE::setPersistGameData(&persist);
            loaded = Read(mOptionsBuffer, mOptionsBufferSize, kOptionsOffset);
            cOptionsBE::tOptionsData options{};
            if (loaded && BESaveImage::ReadOptions(mOptionsBuffer, options)) {
                cOptionsBE::applyPersistOptionsData(&options);
            } else if (loaded) {
                loaded = false;
                damaged = true;
            }
        } else {
            loaded = false;
            damaged = true;
        }
    }
    // A short read means the file is shorter than its format.
    damaged = damaged || mLastError > 0;
    Close();
    if (damaged) {
        MarkDamaged();
        return false;
    }
    if (loaded) {
        mBuffersMatchFile = true;
        cMemCardBE::SetSavedImages(mPersistBuffer, mOptionsBuffer);
    }
    return loaded;
}

bool FileProfiles::DiffersFromBackEnd() const {
    if (mPersistBuffer == nullptr || mOptionsBuffer == nullptr || !mBuffersMatchFile) {
        return true;
    }
    uint8_t persist[kPersistImageSize];
    uint8_t options[kOptionsImageSize];
    BESaveImage::WritePersist(cCommonBE::Data.persist, persist);
    BESaveImage::WriteOptions(cOptionsBE::Data, options);
    return std::memcmp(persist, mPersistBuffer, kPersistImageSize) != 0 ||
           std::memcmp(options, mOptionsBuffer, kOptionsImageSize) != 0;
}

void FileProfiles::MarkBackEndSaved() {
    if (mPersistBuffer != nullptr && mOptionsBuffer != nullptr && mBuffersMatchFile) {
        cMemCardBE::SetSavedImages(mPersistBuffer, mOptionsBuffer);
    }
}

bool FileProfiles::SaveProfilesAndOptions() {
    if (mPersistBuffer == nullptr || mOptionsBuffer == nullptr) {
        mLastError = NAND_RESULT_ALLOC_FAILED;
        return false;
    }
    BESaveImage::WritePersist(cCommonBE::Data.persist, mPersistBuffer);
    BESaveImage::WriteOptions(cOptionsBE::Data, mOptionsBuffer);
    // The options follow the profiles in the file, so the persist buffer
    // (the file from offset 4) carries both and one write stores them
    // together: a failure or a power cut cannot leave new profiles beside
    // old options.
    std::memcpy(mPersistBuffer + kPersistImageSize, mOptionsBuffer, kOptionsImageSize);
    mBuffersMatchFile = false;

    if (!Open()) {
        Close();
        return false;
    }
    mSaving = true;
    mWriting = true;
    const bool written =
        Write(mPersistBuffer, kPersistImageSize + kOptionsImageSize, kPersistOffset);
    const bool closed = Close();
    mSaving = false;
    mWriting = false;
    if (written && closed) {
        mBuffersMatchFile = true;
        cMemCardBE::SetSavedImages(mPersistBuffer, mOptionsBuffer);
        return true;
    }
    return false;
}

}  // namespace MemCard
