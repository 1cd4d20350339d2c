// The public calls over projects and tracks: loading maps, creating,
// stopping, levelling and destroying tracks, and shutting the engine down.

#include <cstdio>
#include <cstring>
#include <new>

#include "audio/music/IMndrToKiln.h"
#include "audio/music/IMndrToSnd.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"
#include "core/thread/Mutex.h"

using namespace Mndr;

namespace {

// Holds the engine lock for one public call, waiting without limit.
class PublicLock {
public:
    // Taking the lock can fail, so the callers test Held() before they touch any engine state and
    // return an error, 0 or null if it is false.
    PublicLock() : mHeld(MNDRI_lock(kLockWaitForever) != 0) {}
    // Unlocks on whichever return path the call takes. A lock that was not obtained is not
    // released.
    ~PublicLock() {
        if (mHeld) {
            MNDRI_unlock();
        }
    }
    PublicLock(const PublicLock&) = delete;
    PublicLock& operator=(const PublicLock&) = delete;
    bool Held() const { return mHeld; }

private:
    bool mHeld;
};

// Returns 0 to 31, or -1 when no bit is set, so callers that have not already checked the bits
// must test for a negative slot. With several bits set the lowest wins: 0x6 gives 1.
int LowestBit(uint32_t bits) {
    for (int bit = 0; bit < 32; ++bit) {
        if ((bits & (1u << bit)) != 0) {
            return bit;
        }
    }
    return -1;
}

// OR-ing in 0x20 folds upper case onto lower case and leaves digits as they are, so two range
// tests are enough. An underscore (0x5F) becomes 0x7F, which is above 'z', and fails. The cast to
// unsigned char keeps bytes from 0x80 up positive, so they fail too.
bool DisplayCharacterPasses(char character) {
    const unsigned folded = static_cast<unsigned char>(character) | 0x20u;
    return (folded >= 'a' && folded <= 'z') || (folded >= '0' && folded <= '9');
}

// Builds a fixed-width name from the instance number and the file's short name. Handle 0x20000001
// with "music/boss_theme.mus" first gives "2boss_theme.mus"; the underscore ends the kept part,
// leaving "2boss" and six spaces.
void MakeDisplayName(MNDRTRACK* track, uint32_t handle, const char* fileName) {
    const char* base = fileName;
    for (const char* at = fileName; *at != '\0'; ++at) {
        if (*at == '\\' || *at == '/' || *at == ':') {
            base = at + 1;
        }
    }
    // The instance is one bit in the top four of the handle. Bits 28 to 31 give 0 to 3, printed as
    // 1 to 4, so the number takes a single character.
    const int instance = LowestBit(handle >> 28);
    char* name = track->displayName;
    std::snprintf(name, sizeof(track->displayName), "%x%s", instance + 1, base);
    // Eleven characters: the short name up to its first character that is
    // not a letter or digit, padded with spaces.
    int keep = 1;
    while (keep < 11 && name[keep] != '\0' && DisplayCharacterPasses(name[keep])) {
        ++keep;
    }
    // Overwrites whatever followed the kept part, the file extension included, before the
    // terminator cuts the name at eleven characters.
    for (int at = keep; at < 11; ++at) {
        name[at] = ' ';
    }
    name[11] = '\0';
}

// Scales the track's own level by its percentage in int arithmetic, rounding down: 127 at 50
// percent gives 63. What reaches the playback track is this product, while the two factors stay
// separate in the track record.
int VolumeOf(const MNDRTRACK* track) {
    return track->volume * track->volumePercent / 100;
}

// Tracks are built with placement new in engine memory, so they need an explicit destructor call
// and MNDRI_memfree rather than delete. The playback track is owned by the track and goes first,
// while the pointer to it can still be read. The caller must already have cleared the slot in the
// project.
void DestroyTrack(MNDRTRACK* track) {
    delete track->implementation;
    track->~MNDRTRACK();
    MNDRI_memfree(track);
}

}  // namespace

// Each call replaces all three functions, so a caller that changes one must pass the other two
// again.
void MNDR_callbacks(MndrSongProgressFunc progress, MndrEventReleaseFunc release,
                    MndrEventActionFunc action) {
    songprogress = progress;
    eventrelease = release;
    eventaction = action;
}

// Returns the project number from the map (0 to 3), not a handle, or a negative result. The image
// is used in place rather than copied, so the caller must keep it in memory for as long as the
// project exists.
int MNDR_addmapfile(char* map, uint32_t size) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    // The first map loaded, or the first after a shutdown, starts from an empty project table.
    if (!inited) {
        for (MNDRFINDERSTATE*& slot : mdstates) {
            slot = nullptr;
        }
        inited = 1;
        mdstate = nullptr;
        paused = 0;
    }
    auto* bytes = reinterpret_cast<uint8_t*>(map);
    MapTables tables;
    if (!Map::Validate(bytes, size, &tables)) {
        return kRefused;
    }
    const uint32_t projectNumber = bytes[12];
    // The number selects one of the four project bits of a handle (24 to 27), so 3 is the highest
    // that fits.
    if (projectNumber > 3) {
        return kRefused;
    }
    // The build id is a signed 16-bit value at byte 10. Maps that share a project number must also
    // share it, otherwise instances of one project could disagree about their contents.
    const int32_t buildId = Map::SignedBits(Map::Half(bytes + 10), 0, 16);
    int freeSlot = -1;
    int instances = 0;
    // One walk finds the first free slot and counts the loaded instances of this project number.
    // It does not stop at the free slot, because a matching project may sit in a later one.
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        MNDRFINDERSTATE* project = mdstates[slot];
        if (project == nullptr) {
            if (freeSlot < 0) {
                freeSlot = slot;
            }
            continue;
        }
        if (project->map[12] == projectNumber) {
            if (Map::SignedBits(Map::Half(project->map + 10), 0, 16) != buildId) {
                return kRefused;
            }
            ++instances;
        }
    }
    // Four instances is the limit because the handle has four instance bits; a count above 3 would
    // shift the bit out of the word.
    if (freeSlot < 0 || std::memcmp(bytes, "MNDx", 4) != 0 || bytes[4] != 5 || bytes[5] != 2 ||
        instances > 3) {
        return kRefused;
    }
    void* block = MNDRI_memalloc(static_cast<int>(sizeof(MNDRFINDERSTATE)));
    if (block == nullptr) {
        return kRefused;
    }
    auto* project = new (block) MNDRFINDERSTATE();
    project->map = bytes;
    project->tables = tables;
    // One instance bit and one project bit. The second instance of project 2 gets 0x20000000 |
    // 0x04000000 = 0x24000000.
    project->projectId = (0x10000000u << instances) | (0x01000000u << projectNumber);
    // Slots beyond the map's record count keep their default, a null record with an extent of 0.
    // The offsets in the table count 4-byte words, hence the multiplication by 4 below.
    for (uint32_t slot = 0; slot < kTrackSlots && slot < tables.trackRecordCount; ++slot) {
        // Each record runs to the end of its sub-bank entries (checked on load).
        const uint32_t at = 4 * Map::Word(bytes + tables.trackInfoOffsets + 4 * slot);
        project->trackInfos[slot].bytes = bytes + at;
        project->trackInfos[slot].extent =
            Map::kTrackInfoHeadBytes + Map::kSubBankEntryBytes * Map::Half(bytes + at + 4);
    }
    // The project enters the table only once it is completely filled in, so the refusals above
    // leave the table unchanged.
    mdstates[freeSlot] = project;
    mdstate = project;
    return static_cast<int>(projectNumber);
}

// Creates only the track record; sound needs MNDR_createstreamimp afterwards. The handle must name
// a track, a project and an instance. If it carries several track bits, only the lowest slot is
// used.
int MNDR_createstreamtrack(int handle, const char* fileName, int leadMs) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    const auto bits = static_cast<uint32_t>(handle);
    if (!MNDRI_switchvoice(bits) || (bits & kTrackMask) == 0 || (bits & kProjectMask) == 0 ||
        (bits & kInstanceMask) == 0) {
        return kNothingSelected;
    }
    const int slot = LowestBit(bits & kTrackMask);
    // An occupied slot is refused, not replaced; the old track has to be destroyed first.
    if (mdstate->tracks[slot] != nullptr) {
        return kNoRoom;
    }
    void* block = MNDRI_memalloc(static_cast<int>(sizeof(MNDRTRACK)));
    if (block == nullptr) {
        return kNoMemory;
    }
    auto* track = new (block) MNDRTRACK();
    track->slot = static_cast<uint8_t>(slot);
    track->volumePercent = volscale;
    track->effectBus = static_cast<uint8_t>(defaultfxbus & 7);
    // Only a track in the first instance starts as main voice. MNDRI_mainvoice can move the role
    // later.
    track->mainVoice = (bits & kInstanceMask) == 0x10000000u ? 1 : 0;
    const char* name = fileName != nullptr ? fileName : "";
    std::snprintf(track->fileName, sizeof(track->fileName), "%s", name);
    MakeDisplayName(track, bits, name);
    // Keeps 15 bits, so larger values wrap instead of saturating: 40000 ms is stored as 7232.
    track->leadTime = static_cast<uint16_t>(leadMs & 0x7FFF);
    mdstate->tracks[slot] = track;
    return 0;
}

// The returned object stays owned by the track, which deletes it on replacement or destruction, so
// the caller must not delete it.
IMndrTrack* MNDR_createstreamimp(int handle, int queueLength, float bufferSeconds) {
    PublicLock lock;
    const auto bits = static_cast<uint32_t>(handle);
    if (!lock.Held() || !MNDRI_switchvoice(bits)) {
        return nullptr;
    }
    const int slot = LowestBit(bits & kTrackMask);
    MNDRTRACK* track = slot >= 0 ? mdstate->tracks[slot] : nullptr;
    if (track == nullptr || IMndrToSnd::sndimp == nullptr) {
        return nullptr;
    }
    // A track gets one playback track: a second call replaces the first.
    if (track->implementation != nullptr) {
        // The old playback track goes before the new one is requested. If creation then fails, the
        // track is left without one and the call returns null.
        delete track->implementation;
        track->implementation = nullptr;
    }
    IMndrTrack* created = nullptr;
    const int result = IMndrToSnd::sndimp->CreateStreamTrack(&created, queueLength, bufferSeconds,
                                                             MNDRI_bytesperms(slot));
    if (result < 0 || created == nullptr) {
        return nullptr;
    }
    track->implementation = created;
    created->SetName(track->displayName);
    created->SetFilePath(track->fileName);
    // The lookup takes only a slot number, so it depends on the project selected by
    // MNDRI_switchvoice above.
    created->SetTrackInfo(MNDRI_gettrackinfo(slot));
    created->SetVolume(VolumeOf(track));
    return created;
}

int MNDR_cachestreamdata(int handle, char* data, int size) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    const auto bits = static_cast<uint32_t>(handle);
    MNDRTRACK* track = MNDRI_gettrackptr(bits);
    // Bank tracks are refused: their head size field is a memory budget in KB, not a byte count
    // for a stream head.
    if (track == nullptr || track->bank || track->implementation == nullptr) {
        return kNothingSelected;
    }
    // A size below 1 means "use the head size from the map", read from the first project that
    // matches the handle. It stays 0 if no project or record is found.
    if (size < 1) {
        size = 0;
        for (int slot = 0; slot < kProjectSlots; ++slot) {
            if (MNDRI_switchproject(slot, bits) != 0) {
                const MNDRTRACKINFO* info = MNDRI_gettrackinfo(track->slot);
                size = info != nullptr ? static_cast<int>(info->HeadSize() & 0x7FFFFFFF) : 0;
                break;
            }
        }
    }
    track->implementation->StreamCache(data, size);
    return 0;
}

// Gives the same figure that MNDR_cachestreamdata falls back to, so a caller can size its buffer
// with it. 0 means there is no answer: no lock, no such track, a bank track, no playback track or
// no record.
int MNDR_getmincachesize(int handle) {
    PublicLock lock;
    const auto bits = static_cast<uint32_t>(handle);
    if (!lock.Held() || !MNDRI_switchvoice(bits)) {
        return 0;
    }
    const int slot = LowestBit(bits & kTrackMask);
    const MNDRTRACK* track = slot >= 0 ? mdstate->tracks[slot] : nullptr;
    if (track == nullptr || track->bank || track->implementation == nullptr) {
        return 0;
    }
    const MNDRTRACKINFO* info = MNDRI_gettrackinfo(slot);
    return info != nullptr ? static_cast<int>(info->HeadSize() & 0x7FFFFFFF) : 0;
}

void MNDRI_stop(MNDRTRACK* track) {
    if (track->implementation != nullptr) {
        track->implementation->Stop();
    }
    // With currentNode at -1 the service passes treat the track as inactive, so they neither
    // advance its fades nor step it to another node.
    track->currentNode = -1;
    track->beat = -1;
}

// One handle may select several tracks in several projects. The result is 0 if at least one was
// stopped, and kNothingSelected otherwise.
int MNDR_stop(int handle) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    const auto bits = static_cast<uint32_t>(handle);
    int result = kNothingSelected;
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        if (MNDRI_switchproject(slot, bits) == 0) {
            continue;
        }
        for (int k = 0; k < kTrackSlots; ++k) {
            if ((bits & (1u << k)) != 0 && mdstate->tracks[k] != nullptr) {
                MNDRI_stop(mdstate->tracks[k]);
                result = 0;
            }
        }
    }
    return result;
}

// Leaves status untouched when there is no playback track, so callers that ignore the result must
// clear the record beforehand.
int MNDRI_status(MNDRTRACK* track, MNDRSTATUS* status) {
    if (track->implementation == nullptr) {
        return kNoStatus;
    }
    return track->implementation->GetMndrStatus(status);
}

int MNDR_status(int handle, MNDRSTATUS* status) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    const auto bits = static_cast<uint32_t>(handle);
    MNDRTRACK* track = MNDRI_gettrackptr(bits);
    if (track == nullptr || !MNDRI_switchvoice(bits) || status == nullptr) {
        return kNothingSelected;
    }
    return MNDRI_status(track, status);
}

int MNDR_volume(int handle, int percent) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    const int8_t clamped = static_cast<int8_t>(percent < 0 ? 0 : (percent > 100 ? 100 : percent));
    // Handle -1 also sets the percentage that later tracks start with. It then selects tracks with
    // all bits set, and still returns kNothingSelected if none exists.
    if (handle == -1) {
        volscale = clamped;
    }
    const auto bits = static_cast<uint32_t>(handle);
    int result = kNothingSelected;
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        if (MNDRI_switchproject(slot, bits) == 0) {
            continue;
        }
        for (int k = 0; k < kTrackSlots; ++k) {
            MNDRTRACK* track = mdstate->tracks[k];
            if ((bits & (1u << k)) == 0 || track == nullptr) {
                continue;
            }
            track->volumePercent = clamped;
            // A target of -1 means no volume fade is running. During a fade only the percentage is
            // stored, since sending the steady level now would make the sound jump.
            if (track->fades[kFadeVolume].to < 0 && track->implementation != nullptr) {
                track->implementation->SetVolume(VolumeOf(track));
            }
            result = 0;
        }
    }
    return result;
}

// Sets the level at once and cancels a running volume fade. Without the reset at the end, the next
// service pass would carry on with the old fade.
void MNDRI_volume(MNDRTRACK* track, signed char volume) {
    track->volume = volume;
    if (track->implementation != nullptr) {
        track->implementation->SetVolume(VolumeOf(track));
    }
    track->fades[kFadeVolume] = MNDRFADESTATS{};
}

// Looks at the same slot number in every loaded project. Turning the voice on clears it in the
// others; turning it off hands it to the first other track found and clears the rest.
void MNDRI_mainvoice(MNDRTRACK* track, int on) {
    // A negative value is taken as 0: the slot keeps exactly one main voice.
    if (on < 0) {
        on = 0;
    }
    bool given = false;
    for (MNDRFINDERSTATE* project : mdstates) {
        if (project == nullptr) {
            continue;
        }
        MNDRTRACK* other = project->tracks[track->slot];
        if (other == nullptr || other == track) {
            continue;
        }
        if (on == 0 && !given) {
            other->mainVoice = 1;
            given = true;
        } else {
            other->mainVoice = 0;
        }
    }
    // If nobody could take over, the track stays main voice even when asked to give it up.
    track->mainVoice = (on > 0 || !given) ? 1 : 0;
}

// Mask bits 24 to 27 choose positions 0 to 3 in mdstates, not project numbers: 0x02000000 counts
// the tracks of whichever project sits in position 1.
int MNDR_numtracks(unsigned mask) {
    int count = 0;
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        const MNDRFINDERSTATE* project = mdstates[slot];
        if (project == nullptr || (mask & (0x01000000u << slot)) == 0) {
            continue;
        }
        for (const MNDRTRACK* track : project->tracks) {
            count += track != nullptr ? 1 : 0;
        }
    }
    return count;
}

uint32_t MNDR_milliseconds() {
    return IMndrToKiln::realimp != nullptr ? IMndrToKiln::realimp->GetMilliseconds() : 0;
}

// Returns the number of tracks destroyed; projects freed along the way are not counted.
int MNDR_destroy(int handle) {
    PublicLock lock;
    if (!lock.Held()) {
        return kLockBusy;
    }
    if (!inited) {
        return 0;
    }
    const auto bits = static_cast<uint32_t>(handle);
    int destroyed = 0;
    for (int slot = 0; slot < kProjectSlots; ++slot) {
        if (MNDRI_switchproject(slot, bits) == 0) {
            continue;
        }
        for (int k = 0; k < kTrackSlots; ++k) {
            MNDRTRACK* track = mdstate->tracks[k];
            if ((bits & (1u << k)) != 0 && track != nullptr) {
                // The slot is emptied before the track is freed, so the table does not point at
                // released memory.
                mdstate->tracks[k] = nullptr;
                DestroyTrack(track);
                ++destroyed;
            }
        }
        // A selected project with no tracks left is freed as well, including one that never had
        // any.
        if (MNDR_numtracks(0x01000000u << slot) == 0) {
            // Another project's queue may hold a copy in this pool.
            MNDRI_dropeventsinpool(mdstate);
            MNDRFINDERSTATE* project = mdstates[slot];
            mdstates[slot] = nullptr;
            // The current project is the one about to be freed, so the pointer must not outlive
            // it.
            mdstate = nullptr;
            project->~MNDRFINDERSTATE();
            MNDRI_memfree(project);
        }
    }
    // Loaded projects first, in ascending order of id.
    for (int pass = 0; pass < kProjectSlots; ++pass) {
        // Neighbours swap when the later one is loaded and the earlier is empty or has a higher
        // id. Four passes are enough to move an entry from one end of the table to the other.
        for (int slot = 0; slot + 1 < kProjectSlots; ++slot) {
            MNDRFINDERSTATE* earlier = mdstates[slot];
            MNDRFINDERSTATE* later = mdstates[slot + 1];
            if (later != nullptr && (earlier == nullptr || later->projectId < earlier->projectId)) {
                mdstates[slot] = later;
                mdstates[slot + 1] = earlier;
            }
        }
    }
    return destroyed;
}

// Returns 1 when the engine is down and 0 when it is still up.
int MNDR_shutdown() {
    if (!MNDRI_lock(kLockWaitForever)) {
        return inited ? 0 : 1;
    }
    if (inited) {
        // The lock is already held here and MNDR_destroy takes it again, so the same thread must
        // be able to lock twice. The handle has no track bits, so no track is destroyed; only
        // projects without tracks can go.
        MNDR_destroy(0x0F000000);
    }
    // Any remaining track keeps the platform objects and the mutex alive, so tracks must be
    // destroyed before shutdown can succeed.
    if (MNDR_numtracks(0x0F000000u) == 0) {
        delete IMndrToKiln::realimp;
        IMndrToKiln::realimp = nullptr;
        delete IMndrToSnd::sndimp;
        IMndrToSnd::sndimp = nullptr;
        MNDRI_unlock();
        JX::Thread::Mutex* mutex = mndrmutex;
        mndrmutex = nullptr;
        mutex->~Mutex();
        MNDRI_memfree(mutex);
        inited = 0;
    } else {
        MNDRI_unlock();
    }
    return inited ? 0 : 1;
}
