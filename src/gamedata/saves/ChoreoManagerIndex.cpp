// The choreography index's queries: the prebuilt list from the disc, the
// user slots of the index block, the names of a result and the active
// choreography's loads and saves.

#include <cstdio>
#include <cstring>

#include "core/files/VKFileSystem.h"
#include "core/memory/MemorySystem.h"
#include "gamedata/backend/BEImage.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/GameDataServices.h"
#include "gamedata/saves/ChoreoManager.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "rvl/os.h"

// Results point into the prebuilt buffer and the user index block rather than copying headers, so
// they hold only as long as those buffers do, and a slot changed later shows through them.
ChoreoManager::ChoreoQuery ChoreoManager::msDefaultQueryResults;

namespace {

constexpr int kLastSong = ChoreoManager::kSongCount - 1;

// Serves both a 4-byte prebuilt entry and a 50-byte user header, since the two begin with the same
// four bytes.
ChoreoHeader BaseHeaderOf(const uint8_t* bytes) {
    ChoreoHeader header;
    header.songId = bytes[ChoreoManager::kHeaderSong];
    header.level = bytes[ChoreoManager::kHeaderLevel];
    header.index = bytes[ChoreoManager::kHeaderSlot];
    header.numPlayers = bytes[ChoreoManager::kHeaderPlayers];
    return header;
}

// A saved slot; a level outside 1-5 is no choreography the game made.
bool IsUsed(const uint8_t* header) {
    const uint8_t level = header[ChoreoManager::kHeaderLevel];
    // The level is tested as well as the flag, so a slot marked used with level 0 counts as free.
    return header[ChoreoManager::kHeaderUsed] != 0 && level >= 1 && level <= 5;
}

// Only -1 is a wildcard. Any other value is compared as an int with the stored byte, so a value
// outside 0 to 255 matches nothing.
bool Matches(const uint8_t* header, int song, int players, int level) {
    return (song == -1 || header[ChoreoManager::kHeaderSong] == song) &&
           (players == -1 || header[ChoreoManager::kHeaderPlayers] == players) &&
           (level == -1 || header[ChoreoManager::kHeaderLevel] == level);
}

// Writes a zero-terminated text into a big-endian name field of `units`
// units, cut to fit with its terminator; the rest of the field is zero.
void PutName(uint8_t* field, int units, const char16_t* text) {
    int i = 0;
    for (; text != nullptr && i < units - 1 && text[i] != u'\0'; ++i) {
        BEImage::Put16(field + 2 * i, static_cast<uint16_t>(text[i]));
    }
    // The loop above stops at units - 1 at the latest, so at least one zero is written here.
    // Clearing the whole rest keeps the tail of a longer former name out of the field.
    for (; i < units; ++i) {
        BEImage::Put16(field + 2 * i, 0);
    }
}

// Reads a name field into `out` (at most size - 1 units and a terminator).
void GetName(const uint8_t* field, int units, char16_t* out, int size) {
    if (out == nullptr || size <= 0) {
        return;
    }
    int i = 0;
    // Both limits are needed: a field filled to its last unit has no terminator to stop at, and
    // the caller's buffer may be smaller than the field.
    for (; i < units && i < size - 1; ++i) {
        const char16_t unit = static_cast<char16_t>(BEImage::Get16(field + 2 * i));
        if (unit == u'\0') {
            break;
        }
        out[i] = unit;
    }
    out[i] = u'\0';
}

// A null text gives an empty string, so a caller can pass on a lookup's result untested.
void CopyText(const char16_t* text, char16_t* out, int size) {
    if (out == nullptr || size <= 0) {
        return;
    }
    int i = 0;
    for (; text != nullptr && i < size - 1 && text[i] != u'\0'; ++i) {
        out[i] = text[i];
    }
    out[i] = u'\0';
}

// Compares unit by unit, with case. The difference is tested before the end, so "AB" and "ABC"
// part at the third unit, where a terminator meets a letter. Neither text may be null.
bool SameText(const char16_t* a, const char16_t* b) {
    for (int i = 0;; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
        if (a[i] == u'\0') {
            return true;
        }
    }
}

}  // namespace

// ---- Prebuilt index ----

bool ChoreoManager::LoadPrebuiltIndex(const char* path) {
    // Dropping the old list first means that a failed load leaves a count of 0 and not the former
    // entries.
    UnloadPrebuiltIndex();
    uint32_t size = 0;
    auto* image =
        static_cast<uint8_t*>(cVKFileSystem::Load(path, &size, Memory::kAllocMem2, false));
    if (image == nullptr) {
        OSReport("ChoreoManager: cannot read %s; no prebuilt choreographies\n", path);
        return false;
    }
    // Kept before the size is checked, so that the buffer of a file too short to use is still
    // freed by the next unload.
    mPrebuiltBuffer = image;
    if (size < 4) {
        OSReport("ChoreoManager: %s has no count; no prebuilt choreographies\n", path);
        return false;
    }
    const int entries = CountPrebuiltEntries(image, size);
    // A count that differs from what the file can hold is only reported; the entries that are
    // there are still used.
    if (BEImage::Get32(image) != static_cast<uint32_t>(entries)) {
        OSReport("ChoreoManager: %s lists %u choreographies but holds %d; reading those\n", path,
                 BEImage::Get32(image), entries);
    }
    mPrebuiltCount = entries;
    // Set together with the count. While there is no list the count is 0, and Query never touches
    // the null pointer.
    mPrebuiltHeaders = image + 4;
    return true;
}

int ChoreoManager::CountPrebuiltEntries(const uint8_t* image, uint32_t size) {
    if (image == nullptr || size < 4) {
        return 0;
    }
    const uint32_t count = BEImage::Get32(image);
    // Whole 4-byte entries after the count word; a broken last one is dropped. An image of 41
    // bytes holds (41 - 4) / 4 = 9, so a count of 12 is cut to 9. The comparison is unsigned, so a
    // huge count is cut as well and cannot turn negative.
    const uint32_t held = (size - 4) / 4;
    return static_cast<int>(count < held ? count : held);
}

// May be called with nothing loaded. The header pointer lies inside the buffer and must be cleared
// with it, and prebuilt query results are no longer valid afterwards.
void ChoreoManager::UnloadPrebuiltIndex() {
    delete[] mPrebuiltBuffer;
    mPrebuiltBuffer = nullptr;
    mPrebuiltHeaders = nullptr;
    mPrebuiltCount = 0;
}

void ChoreoManager::UnloadUserCreatedIndex() {
    delete[] mUserIndexBlock;
    // Null is what the other methods test for, so after this user queries find nothing and saves
    // do nothing until Init allocates a block again.
    mUserIndexBlock = nullptr;
}

// Leaves the prebuilt list and the user index in place, but IsInitialised is false from here until
// Init gives the record buffer back.
void ChoreoManager::Purge() {
    mArchive.close();
    delete[] mActive.record;
    mActive.record = nullptr;
    mActive.loaded = false;
}

// ---- User index ----

void ChoreoManager::LoadUserCreatedIndex() {
    // The block is emptied first, so that without a save manager the index is a valid one with
    // every slot free.
    CreateEmptyUserCreatedIndex(false);
    if (GameMemCardMan* saves = GameMemCardMan::GetInstance()) {
        saves->LoadChoreographyHeaders();
    }
}

int ChoreoManager::GetFirstFreeUserChoreoIndex(int song, int players) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const uint8_t* header = GetUserChoreo(song, players, slot);
        // Null means a song or player count out of range, or no index block; the answer is then
        // the same -1 as for ten full slots.
        if (header == nullptr) {
            return -1;
        }
        if (!IsUsed(header)) {
            return slot;
        }
    }
    return -1;
}

bool ChoreoManager::IsNameUsed(int song, int players, const char16_t* name) {
    if (name == nullptr) {
        return false;
    }
    // A list of its own keeps this check from overwriting the shared results, which a caller may
    // still be using.
    ChoreoQuery own;
    Query(kQueryUser, song, players, -1, &own);
    for (int i = 0; i < own.count; ++i) {
        // One unit more than the field, so that even a field without a terminator is read whole
        // and ended.
        char16_t stored[kHeaderNameUnits + 1];
        GetName(own.results[i].header + kHeaderName, kHeaderNameUnits, stored,
                kHeaderNameUnits + 1);
        if (SameText(stored, name)) {
            return true;
        }
    }
    return false;
}

void ChoreoManager::DeleteUserChoreography(ChoreoQuery* results, int position) {
    if (results == nullptr || position < 0 || position >= results->count ||
        results->results[position].kind != kKindUser) {
        return;
    }
    // The result's header is read-only, so the slot is looked up again from its song, player count
    // and index to get a pointer that can be written.
    const ChoreoHeader base = results->results[position].GetBaseHeader();
    uint8_t* header = GetUserChoreo(base.songId, base.numPlayers, base.index);
    if (header == nullptr) {
        return;
    }
    // Only the flag changes: level, names and record bytes stay until the slot is saved again. The
    // caller's list is not refreshed either and still holds the entry.
    header[kHeaderUsed] = 0;
    if (GameMemCardMan* saves = GameMemCardMan::GetInstance()) {
        saves->SaveChoreographyHeaders();
    }
}

void ChoreoManager::SetChoreographyFileVersionNumber(uint32_t version) {
    if (mUserIndexBlock != nullptr) {
        BEImage::Put32(mUserIndexBlock, version);
    }
}

// Without an index block the version reads as 0, which differs from kVersion.
uint32_t ChoreoManager::GetChoreographyFileVersionNumber() const {
    return mUserIndexBlock != nullptr ? BEImage::Get32(mUserIndexBlock) : 0;
}

// ---- Queries ----

ChoreoManager::ChoreoQuery* ChoreoManager::Query(eQueryType type, int song, int players, int level,
                                                 ChoreoQuery* results) {
    // The list is emptied before anything is looked up, so a query without matches returns a count
    // of 0 and never null.
    ChoreoQuery* list = results != nullptr ? results : &msDefaultQueryResults;
    list->count = 0;
    if (type != kQueryUser) {
        for (int i = 0; i < mPrebuiltCount; ++i) {
            // Tested before each write, since the index file may hold more entries than the list
            // has room for.
            if (list->count >= kMaxQueryResults) {
                return list;
            }
            const uint8_t* header = mPrebuiltHeaders + 4 * i;
            if (Matches(header, song, players, level)) {
                list->results[list->count++] = Result{kKindPrebuilt, header};
            }
        }
    }
    if (type != kQueryPrebuilt && mUserIndexBlock != nullptr) {
        // The players and level only filter: the walk covers both player
        // counts of every song asked for.
        const int first = song == -1 ? 0 : song;
        // A given song makes the walk a single pass over its 20 slots. A song out of range is
        // harmless, because GetUserChoreo then returns null and the slot is passed over.
        const int last = song == -1 ? kLastSong : song;
        for (int s = first; s <= last; ++s) {
            for (int p = 1; p <= 2; ++p) {
                for (int slot = 0; slot < kSlotCount; ++slot) {
                    const uint8_t* header = GetUserChoreo(s, p, slot);
                    if (header == nullptr || !IsUsed(header) ||
                        !Matches(header, song, players, level)) {
                        continue;
                    }
                    // Reached only by a slot that matches. With song -1 up to 1,440 slots can
                    // match, far more than the 210 places.
                    if (list->count >= kMaxQueryResults) {
                        return list;
                    }
                    list->results[list->count++] = Result{kKindUser, header};
                }
            }
        }
    }
    return list;
}

// A result without a header gives all zeros, and UserChoreoIndex refuses player count 0, so it can
// never be taken for a user slot.
ChoreoHeader ChoreoManager::Result::GetBaseHeader() const {
    return header != nullptr ? BaseHeaderOf(header) : ChoreoHeader{};
}

ChoreoHeader ChoreoManager::ActiveChoreo::GetBaseHeader() const {
    return BaseHeaderOf(header);
}

void ChoreoManager::Result::GetDisplayName(char16_t* buffer, int size) const {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    // Ended at once, so that the early return below leaves an empty string in the buffer.
    buffer[0] = u'\0';
    if (header == nullptr) {
        return;
    }
    if (kind == kKindUser) {
        GetName(header + kHeaderName, kHeaderNameUnits, buffer, size);
        return;
    }
    const ChoreoHeader base = GetBaseHeader();
    tSwitchableTags tag{};
    // The doubled percent sign writes the two characters %d, the mark that goes with the level as
    // its value: for level 3 the pair is "%d" and "3".
    std::snprintf(tag.tag, sizeof tag.tag, "%%d");
    std::snprintf(tag.value, sizeof tag.value, "%d", base.level);
    char text[256] = "";
    GameDataServices().GetStringByName(
        base.numPlayers == 1 ? "CHOREO_NAME_SOLO" : "CHOREO_NAME_DUET", &tag, 1, text, sizeof text,
        false);
    int i = 0;
    for (; i < size - 1 && text[i] != '\0'; ++i) {
        // The cast to unsigned char comes first so that a byte above 127 is not sign-extended:
        // 0xE9 becomes 0x00E9 and not 0xFFE9.
        buffer[i] = static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    }
    buffer[i] = u'\0';
}

void ChoreoManager::Result::GetCreatorName(char16_t* buffer, int size) const {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    buffer[0] = u'\0';
    if (header == nullptr) {
        return;
    }
    if (kind == kKindUser) {
        GetName(header + kHeaderCreator, kHeaderCreatorUnits, buffer, size);
        return;
    }
    // Prebuilt entries are 4 bytes long and hold no creator, so all of them share one text from
    // the string table.
    CopyText(GameDataServices().GetStringByName("DESC_JX_CREATOR", false), buffer, size);
}

void ChoreoManager::Result::FillData(tChoreography& choreography) const {
    const ChoreoHeader base = GetBaseHeader();
    choreography.relativeId = base.index;
    choreography.level = base.level;
    choreography.nbPlayer = base.numPlayers;
    choreography.prebuilt = kind == kKindPrebuilt;
    char16_t name[64];
    char utf8[192];
    GetCreatorName(name, 64);
    // A UTF-16 unit needs at most three bytes in UTF-8, so 63 units and a terminator take at most
    // 190 of the 192 bytes.
    MCTextToUtf8(name, utf8, sizeof utf8);
    choreography.creatorName = utf8;
    // The same buffer serves again, here with a limit of 30 units and a terminator.
    GetDisplayName(name, 31);
    MCTextToUtf8(name, utf8, sizeof utf8);
    choreography.choreographyName = utf8;
}

// Song 7 with 2 players, level 3 and index 4 gives "007_2_3_04". Even four bytes of 255 make only
// 15 characters, but the limit of 16 is fixed here, so a buffer of 16 bytes holds every case.
void ChoreoManager::ConstructFilenameFromHeader(const ChoreoHeader& header, char* out) {
    std::snprintf(out, 16, "%03d_%d_%d_%02d", header.songId, header.numPlayers, header.level,
                  header.index);
}

int ChoreoManager::DumpQueryResults(const ChoreoQuery* results,
                                    void (*line)(const char* text, void* user), void* user) const {
    if (results == nullptr) {
        return 0;
    }
    for (int i = 0; i < results->count; ++i) {
        const Result& result = results->results[i];
        char file[16];
        ConstructFilenameFromHeader(result.GetBaseHeader(), file);
        char16_t name[32];
        char nameUtf8[96];
        char creatorUtf8[96];
        result.GetDisplayName(name, 32);
        MCTextToUtf8(name, nameUtf8, sizeof nameUtf8);
        result.GetCreatorName(name, 32);
        MCTextToUtf8(name, creatorUtf8, sizeof creatorUtf8);
        char text[256];
        std::snprintf(text, sizeof text, "%s %s \"%s\" by \"%s\"", file,
                      result.kind == kKindPrebuilt ? "prebuilt" : "user",
                      nameUtf8[0] != '\0' ? nameUtf8 : "<NONAME>",
                      creatorUtf8[0] != '\0' ? creatorUtf8 : "<NONAME>");
        // Without a callback nothing is printed, and the count is returned all the same.
        if (line != nullptr) {
            line(text, user);
        }
    }
    return results->count;
}

// ---- Active choreography ----

void ChoreoManager::SetActiveChoreography(ChoreoQuery* results, int position) {
    if (results == nullptr || position < 0 || position >= results->count) {
        return;
    }
    const Result& result = results->results[position];
    // The kind decides later where LoadActiveChoreography reads the record from, so it must change
    // together with the header.
    mActive.kind = result.kind;
    mActive.loaded = false;
    mActive.unsavedRecording = false;
    if (result.kind == kKindUser) {
        // Bytes 0 to 4 and then everything from the name on; the reserved byte 5 of the active
        // header is left alone.
        std::memcpy(mActive.header, result.header, 5);
        std::memcpy(mActive.header + kHeaderName, result.header + kHeaderName,
                    kUserHeaderSize - kHeaderName);
    } else {
        // A prebuilt entry is only 4 bytes long, and copying more would read into the next one.
        // The used flag and names in the active header stay as they were.
        std::memcpy(mActive.header, result.header, 4);
    }
}

// Changes the active header only; the slot in the index gets the name when the choreography is
// saved.
void ChoreoManager::SetActiveChoreographyName(const char16_t* name) {
    PutName(mActive.header + kHeaderName, kHeaderNameUnits, name);
}

void ChoreoManager::SetActiveChoreographyProfileName(const char16_t* name) {
    PutName(mActive.header + kHeaderCreator, kHeaderCreatorUnits, name);
}

void ChoreoManager::SetActiveChoreographyLevel(int level) {
    // The level is not checked here. It should be 1 to 5, because IsUsed takes a saved slot with
    // any other level for a free one.
    mActive.header[kHeaderLevel] = static_cast<uint8_t>(level);
}

void ChoreoManager::SetActiveChoreographyNumPlayers(int players) {
    // This also moves the choreography to another slot number: song 3 with slot 4 is 64 for one
    // player and 74 for two.
    mActive.header[kHeaderPlayers] = static_cast<uint8_t>(players);
}

bool ChoreoManager::LoadActiveChoreography() {
    if (mActive.kind == kKindUser) {
        GameMemCardMan* saves = GameMemCardMan::GetInstance();
        if (saves == nullptr) {
            return false;
        }
        // True means only that the save manager was asked; loaded is not set here for a user
        // choreography.
        saves->LoadChoreography();
        return true;
    }
    if (mActive.kind != kKindPrebuilt || mActive.record == nullptr) {
        return false;
    }
    char name[16];
    ConstructFilenameFromHeader(mActive.GetBaseHeader(), name);
    char path[96];
    // Names one entry inside the archive, such as "big:data/choreo/choreo.big|007_2_3_04.bct".
    std::snprintf(path, sizeof path, "big:%s|%s.bct", kArchivePath, name);
    // Bytes past a short record read as zero: an empty rest of the buffer.
    std::memset(mActive.record, 0, kRecordBufferSize);
    // The read is limited to the 996 bytes of a record, so the last 32 bytes of the 1,028-byte
    // buffer stay zero.
    if (cVKFileSystem::LoadAt(path, mActive.record, kRecordSize, 0, false, nullptr) == nullptr) {
        OSReport("ChoreoManager: cannot read %s; no choreography is loaded\n", path);
        return false;
    }
    mActive.loaded = true;
    return true;
}

// All the conditions are needed: a recording whose header names no valid slot, or one with no
// index block to go into, has no place to be saved.
bool ChoreoManager::IsActiveUnsavedRecording() const {
    return mActive.kind == kKindUser && mActive.loaded && mActive.unsavedRecording &&
           mUserIndexBlock != nullptr && GetActiveChoreographyIndex() >= 0;
}

bool ChoreoManager::IsActiveSavedUserChoreography() const {
    if (mActive.kind != kKindUser || mUserIndexBlock == nullptr) {
        return false;
    }
    const int index = GetActiveChoreographyIndex();
    // The flag and level are read from the index block and not from the active copy, so a
    // choreography deleted while active no longer counts as saved.
    return index >= 0 && !mActive.unsavedRecording &&
           IsUsed(mUserIndexBlock + 4 + index * kUserHeaderSize);
}

void ChoreoManager::SaveActiveChoreography() {
    const int index = GetActiveChoreographyIndex();
    if (index < 0 || mUserIndexBlock == nullptr) {
        return;
    }
    // Once written the recording is a saved choreography like any other.
    mActive.unsavedRecording = false;
    uint8_t* header = mUserIndexBlock + 4 + index * kUserHeaderSize;
    std::memcpy(header, mActive.header, 5);
    std::memcpy(header + kHeaderName, mActive.header + kHeaderName, kUserHeaderSize - kHeaderName);
    // The copied bytes bring the active header's own flag along, so the slot is marked used after
    // them. The index must be complete before the save manager is called.
    header[kHeaderUsed] = 1;
    if (GameMemCardMan* saves = GameMemCardMan::GetInstance()) {
        saves->SaveChoreography();
    }
}
