#pragma once

// The choreography index as far as the save layer needs it: the user index
// block (the first 72,032 bytes of "chor.bco": version word, 1,440 user
// headers of 50 bytes, padding), the active choreography with its header and
// record buffer, and the file's sizes. The game flow's choreography code
// grows this class with the prebuilt index, queries and the editor.
//
// User headers are kept as the big-endian bytes the save file holds:
// 0 song, 1 level, 2 slot, 3 players, 4 used, 5 reserved, 6 name (13 UTF-16
// units), 32 creator (9 UTF-16 units).

#include <cstdint>

class ChoreoManager {
public:
    static constexpr uint32_t kVersion = 3;
    static constexpr int kSongCount = 72;
    static constexpr int kSlotCount = 10;
    static constexpr int kUserChoreoCount = kSongCount * 2 * kSlotCount;
    static constexpr uint32_t kUserHeaderSize = 50;
    static constexpr uint32_t kRecordSize = 996;
    static constexpr uint32_t kRecordBufferSize = 1'028;

    // Offsets inside a user header.
    static constexpr uint32_t kHeaderSong = 0;
    static constexpr uint32_t kHeaderLevel = 1;
    static constexpr uint32_t kHeaderSlot = 2;
    static constexpr uint32_t kHeaderPlayers = 3;
    static constexpr uint32_t kHeaderUsed = 4;
    static constexpr uint32_t kHeaderName = 6;
    static constexpr uint32_t kHeaderNameUnits = 13;
    static constexpr uint32_t kHeaderCreator = 32;
    static constexpr uint32_t kHeaderCreatorUnits = 9;
    static_assert(kHeaderName + 2 * kHeaderNameUnits == kHeaderCreator);
    static_assert(kHeaderCreator + 2 * kHeaderCreatorUnits == kUserHeaderSize);

    enum eKind : int32_t { kKindPrebuilt = 0, kKindUser = 1, kKindNone = 2 };

    struct ActiveChoreo {
        eKind kind = kKindNone;
        uint8_t header[kUserHeaderSize] = {};
        bool loaded = false;
        uint8_t* record = nullptr;  // kRecordBufferSize bytes, 32-byte aligned
    };

    static ChoreoManager* instance;
    static ChoreoManager* GetInstance();

    // Allocates the record buffer and the user index block and empties the
    // index. Start-up runs it before any save command.
    void Init();
    bool IsInitialised() const { return mUserIndexBlock != nullptr && mActive.record != nullptr; }

    // Marks every user header free (keeping its song, player count and slot)
    // and sets the version word; with `keepActive` the active choreography's
    // header goes back into its slot, marked used.
    void CreateEmptyUserCreatedIndex(bool keepActive);
    // Writes an empty index into `block` (GetPaddedUserChoreoHeadersSize bytes).
    static void WriteEmptyUserIndex(uint8_t* block);

    // The active choreography's record index 0 to 1,439, or -1 when its
    // header names no user slot.
    int GetActiveChoreographyIndex() const;
    int GetActiveChoreographyFileOffset() const;
    static constexpr uint32_t GetActualUserChoreoHeadersSize() {
        return kUserChoreoCount * kUserHeaderSize;
    }
    static constexpr uint32_t GetPaddedUserChoreoHeadersSize() {
        return GetActualUserChoreoHeadersSize() +
               (32 - ((GetActualUserChoreoHeadersSize() + 4) % 32)) + 4;
    }
    static constexpr uint32_t GetTotalFileSize() {
        return GetPaddedUserChoreoHeadersSize() + kUserChoreoCount * kRecordSize +
               (32 - ((GetPaddedUserChoreoHeadersSize() + kUserChoreoCount * kRecordSize) % 32));
    }

    // The user header of a song (0 to 71), player count (1 or 2) and slot
    // (0 to 9), or null outside those.
    uint8_t* GetUserChoreo(int song, int players, int slot);
    // Makes a user header (50 bytes) the active choreography, not loaded.
    void SetActiveChoreography(const uint8_t* userHeader);

    uint8_t* mUserIndexBlock = nullptr;  // 32-byte aligned
    ActiveChoreo mActive;

private:
    ChoreoManager() = default;
};

static_assert(ChoreoManager::GetPaddedUserChoreoHeadersSize() == 72'032);
static_assert(ChoreoManager::GetTotalFileSize() == 1'506'304);
