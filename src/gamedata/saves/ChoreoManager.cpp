/*
 * Keeps the user choreography index in memory and tells which choreography is active.
 * UserChoreoIndex is the base of it: song, player count and slot become one number, from which the
 * places of the 50-byte header and the 996-byte record are worked out. Init must run before the
 * index is used, because it allocates the block and the record buffer; without the block the
 * functions here return null or do nothing. The active choreography holds its own copy of a
 * header, so changes to it reach the index only when they are copied back.
 */
#include "gamedata/saves/ChoreoManager.h"

#include <cstring>

#include "core/memory/MemorySystem.h"
#include "gamedata/backend/BEImage.h"
#include "gamedata/saves/SaveLayerLifetime.h"

ChoreoManager* ChoreoManager::instance = nullptr;

// A song takes 20 numbers, ten slots for one player and then ten for two. Song 3 with 2 players
// and slot 4 is 60 + 10 + 4 = 74; the last, song 71 with 2 players and slot 9, is 1439.
int ChoreoManager::UserChoreoIndex(int song, int players, int slot) {
    if (song < 0 || song >= kSongCount || players < 1 || players > 2 || slot < 0 ||
        slot >= kSlotCount) {
        return -1;
    }
    return song * 20 + (players - 1) * 10 + slot;
}

ChoreoManager* ChoreoManager::GetInstance() {
    if (instance == nullptr) {
        instance = new (Memory::kAllocMem2, 16) ChoreoManager();
        MemCard::TieSaveLayerToMachine();
    }
    return instance;
}

void ChoreoManager::Init() {
    // The disc's index and archive exist once the file system is up (it
    // creates the archive device); the save layer alone runs without them.
    if (cBigFile::BigFileDevice != nullptr) {
        mArchive.open(kArchivePath, 0);
        LoadPrebuiltIndex(kIndexPath);
    }
    // The buffers are allocated only when absent, so a second Init keeps them, but it still
    // empties the user index below.
    if (mActive.record == nullptr) {
        mActive.record = new (Memory::kAllocMem2, 32) uint8_t[kRecordBufferSize];
        if (mActive.record != nullptr) {
            std::memset(mActive.record, 0, kRecordBufferSize);
        }
    }
    if (mUserIndexBlock == nullptr) {
        mUserIndexBlock = new (Memory::kAllocMem2, 32) uint8_t[GetPaddedUserChoreoHeadersSize()];
        if (mUserIndexBlock != nullptr) {
            std::memset(mUserIndexBlock, 0, GetPaddedUserChoreoHeadersSize());
        }
    }
    CreateEmptyUserCreatedIndex(false);
}

void ChoreoManager::WriteEmptyUserIndex(uint8_t* block) {
    BEImage::Put32(block, kVersion);
    for (int song = 0; song < kSongCount; ++song) {
        for (int players = 1; players <= 2; ++players) {
            for (int slot = 0; slot < kSlotCount; ++slot) {
                // The version word takes the first 4 bytes, so header 74 starts at 4 + 74 * 50 =
                // 3704. Level, names and padding are not written here and keep what the block
                // held.
                uint8_t* header =
                    block + 4 + UserChoreoIndex(song, players, slot) * kUserHeaderSize;
                header[kHeaderSong] = static_cast<uint8_t>(song);
                header[kHeaderSlot] = static_cast<uint8_t>(slot);
                header[kHeaderPlayers] = static_cast<uint8_t>(players);
                header[kHeaderUsed] = 0;
            }
        }
    }
}

void ChoreoManager::CreateEmptyUserCreatedIndex(bool keepActive) {
    if (mUserIndexBlock == nullptr) {
        return;
    }
    WriteEmptyUserIndex(mUserIndexBlock);
    if (keepActive) {
        const int index = GetActiveChoreographyIndex();
        if (index >= 0) {
            uint8_t* header = mUserIndexBlock + 4 + index * kUserHeaderSize;
            // The first five bytes and both names; the reserved byte stays.
            std::memcpy(header, mActive.header, 5);
            std::memcpy(header + kHeaderName, mActive.header + kHeaderName,
                        kUserHeaderSize - kHeaderName);
            // Set after the copy, because the five bytes copied include the used flag, which may
            // be 0 in the active header.
            header[kHeaderUsed] = 1;
        }
    }
}

// A header still all zero has player count 0 and so gives -1.
int ChoreoManager::GetActiveChoreographyIndex() const {
    return UserChoreoIndex(mActive.header[kHeaderSong], mActive.header[kHeaderPlayers],
                           mActive.header[kHeaderSlot]);
}

// Counts from the first record, without the header block before it: index 74 gives 73,704.
int ChoreoManager::GetActiveChoreographyFileOffset() const {
    const int index = GetActiveChoreographyIndex();
    return index < 0 ? -1 : index * static_cast<int>(kRecordSize);
}

uint8_t* ChoreoManager::GetUserChoreo(int song, int players, int slot) {
    const int index = UserChoreoIndex(song, players, slot);
    if (index < 0 || mUserIndexBlock == nullptr) {
        return nullptr;
    }
    return mUserIndexBlock + 4 + index * kUserHeaderSize;
}

// The record buffer still holds the former choreography, so loaded is cleared until the new record
// is read.
void ChoreoManager::SetActiveChoreography(const uint8_t* userHeader) {
    std::memcpy(mActive.header, userHeader, kUserHeaderSize);
    mActive.kind = kKindUser;
    mActive.loaded = false;
    mActive.unsavedRecording = false;
}
