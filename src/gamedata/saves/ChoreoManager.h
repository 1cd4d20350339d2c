#pragma once

// The choreography index: the prebuilt choreographies listed in
// "data/choreo/choreolist.bcl" and stored in "data/choreo/choreo.big", the
// user index block (the first 72,032 bytes of "chor.bco": version word,
// 1,440 user headers of 50 bytes, padding), queries over both, and the
// active choreography with its header and record buffer, loaded from the
// archive or through the save manager.
//
// User headers are kept as the big-endian bytes the save file holds:
// 0 song, 1 level, 2 slot, 3 players, 4 used, 5 reserved, 6 name (13 UTF-16
// units), 32 creator (9 UTF-16 units).

#include <cstdint>

#include "core/files/big/BigFile.h"

struct tChoreography;

// A choreography's identity: song (0-71), level (1-5), index (the user
// slot 0-9 for a user choreography) and number of players (1 or 2).
struct ChoreoHeader {
    uint8_t songId = 0;
    uint8_t level = 0;
    uint8_t index = 0;
    uint8_t numPlayers = 0;
};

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
    enum eQueryType : int32_t { kQueryPrebuilt = 0, kQueryUser = 1, kQueryAll = 2 };
    static constexpr int kMaxQueryResults = 210;
    static constexpr const char* kArchivePath = "data/choreo/choreo.big";
    static constexpr const char* kIndexPath = "data/choreo/choreolist.bcl";
    // Longest names a user header keeps, in UTF-16 units before the terminator.
    static constexpr int kMaxNameUnits = kHeaderNameUnits - 1;
    static constexpr int kMaxCreatorUnits = kHeaderCreatorUnits - 1;

    struct ActiveChoreo {
        eKind kind = kKindNone;
        uint8_t header[kUserHeaderSize] = {};
        bool loaded = false;
        // An edit's recording that no save has kept yet: only it may be
        // saved as a new choreography.
        bool unsavedRecording = false;
        uint8_t* record = nullptr;  // kRecordBufferSize bytes, 32-byte aligned
        ChoreoHeader GetBaseHeader() const;
    };

    // One query result: a prebuilt entry of the index file (4 header bytes)
    // or a user header (50 bytes) of the index block.
    struct Result {
        eKind kind = kKindNone;
        const uint8_t* header = nullptr;

        ChoreoHeader GetBaseHeader() const;
        // At most size - 1 units and a terminator.
        void GetDisplayName(char16_t* buffer, int size) const;
        void GetCreatorName(char16_t* buffer, int size) const;
        void FillData(tChoreography& choreography) const;
    };

    struct ChoreoQuery {
        int count = 0;
        Result results[kMaxQueryResults];
    };
    // The shared result list most callers use; a new query overwrites it.
    static ChoreoQuery msDefaultQueryResults;

    static ChoreoManager* instance;
    static ChoreoManager* GetInstance();

    // Opens the archive and loads the prebuilt index (once the file system
    // is up), allocates the record buffer and the user index block and
    // empties the user index. Start-up runs it before any save command.
    void Init();
    bool IsInitialised() const { return mUserIndexBlock != nullptr && mActive.record != nullptr; }
    // Closes the archive and frees the record buffer.
    void Purge();
    void Update() {}
    // A missing or short index file leaves no prebuilt choreography; the
    // count never exceeds the entries the file holds.
    bool LoadPrebuiltIndex(const char* path);
    // The entries of an index file image that the game reads: its count
    // word, cut to the entries the image holds; 0 without a count.
    static int CountPrebuiltEntries(const uint8_t* image, uint32_t size);
    void UnloadPrebuiltIndex();
    void UnloadUserCreatedIndex();
    int GetPrebuiltCount() const { return mPrebuiltCount; }

    // Empties the user index and asks the save manager for the saved one.
    void LoadUserCreatedIndex();
    // The first free slot 0-9 of a song and player count, or -1.
    int GetFirstFreeUserChoreoIndex(int song, int players);
    // A user choreography of that song and player count has that name.
    bool IsNameUsed(int song, int players, const char16_t* name);
    // Frees the slot of a user result and saves the index block.
    void DeleteUserChoreography(ChoreoQuery* results, int position);
    void SetChoreographyFileVersionNumber(uint32_t version);
    uint32_t GetChoreographyFileVersionNumber() const;

    // Fills `results` (the shared list when null) with at most 210
    // choreographies: prebuilt ones in file order, then user ones by song,
    // player count and slot. -1 matches any song, player count or level.
    ChoreoQuery* Query(eQueryType type, int song, int players, int level,
                       ChoreoQuery* results = nullptr);

    void SetActiveChoreography(ChoreoQuery* results, int position);
    void SetActiveChoreographyName(const char16_t* name);
    void SetActiveChoreographyProfileName(const char16_t* name);
    void SetActiveChoreographyLevel(int level);
    void SetActiveChoreographyNumPlayers(int players);
    // A prebuilt record is read from the archive (at most 996 bytes), a user
    // record through the save manager; false when nothing could be asked for.
    bool LoadActiveChoreography();
    void SaveActiveChoreography();
    // Whether the active choreography is an edit's recording not yet saved,
    // in a user slot.
    bool IsActiveUnsavedRecording() const;
    // Whether the active choreography is a saved user one.
    bool IsActiveSavedUserChoreography() const;

    // "%03d_%d_%d_%02d": song, players, level, index (at least 11 bytes).
    static void ConstructFilenameFromHeader(const ChoreoHeader& header, char* out);
    // One line per result with its file name and names, for the debug
    // listing; returns the number of lines.
    int DumpQueryResults(const ChoreoQuery* results, void (*line)(const char* text, void* user),
                         void* user) const;
    void CreatePlaceholderUserChoreographies(int, int) {}
    void ExampleUsage() {}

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

    // The user choreography number of a song (0 to 71), player count (1 or
    // 2) and slot (0 to 9): its header's and record's place in "chor.bco";
    // -1 outside those.
    static int UserChoreoIndex(int song, int players, int slot);
    // The user header of a song (0 to 71), player count (1 or 2) and slot
    // (0 to 9), or null outside those.
    uint8_t* GetUserChoreo(int song, int players, int slot);
    // Makes a user header (50 bytes) the active choreography, not loaded.
    void SetActiveChoreography(const uint8_t* userHeader);

    cBigFile mArchive;
    uint8_t* mPrebuiltBuffer = nullptr;
    int mPrebuiltCount = 0;
    const uint8_t* mPrebuiltHeaders = nullptr;  // after the count word
    uint8_t* mUserIndexBlock = nullptr;         // 32-byte aligned
    ActiveChoreo mActive;

private:
    ChoreoManager() = default;
};

static_assert(ChoreoManager::GetPaddedUserChoreoHeadersSize() == 72'032);
static_assert(ChoreoManager::GetTotalFileSize() == 1'506'304);
