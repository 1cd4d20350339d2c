// Sub-banks of bank tracks (loaded on demand within a memory budget, with
// eviction) and the byte rate of a stream track.

#include <string>

#include "audio/music/IMndrToKiln.h"
#include "audio/music/IMndrTrack.h"
#include "audio/music/MndrCore.h"
#include "audio/music/MndrMap.h"

using namespace Mndr;

namespace {

// Brings a track's sub-banks into memory in steps and takes them out again. MNDRI_loadbank checks
// the budget and may unload a bank, MNDRI_loadbankdata claims a record and starts the file
// request, and MNDRI_subbankready is called until the data has been read and handed to the
// playback. Between calls the track's loadingBank, loadPending, loadRequest and subBankCookie hold
// the progress. MNDRI_bytesperms stands apart and derives a byte rate from the map's regions.
bool InRange(MNDRTRACK* track, int bank) {
    return bank >= 0 && bank < track->implementation->GetNumSubBanks();
}

// Rule 2: the loaded sub-bank of the lowest priority, then the lowest age.
int LowestPriorityBank(MNDRTRACK* track) {
    int chosen = -1;
    uint32_t priority = 0;
    uint32_t age = 0;
    for (int bank = 0; bank < track->implementation->GetNumSubBanks(); ++bank) {
        const MNDRSUBBANK* record = track->implementation->GetSubBankPtr(bank);
        if (record == nullptr) {
            continue;
        }
        // Both comparisons are strict, so on a full tie the lower bank number stays. Of the
        // (priority, age) pairs (3, 5), (2, 9) and (2, 4) the third is chosen.
        if (chosen < 0 || record->entry[1] < priority ||
            (record->entry[1] == priority && record->age < age)) {
            chosen = bank;
            priority = record->entry[1];
            age = record->age;
        }
    }
    return chosen;
}

}  // namespace

int MNDRI_loadbank(MNDRTRACK* track, int bank) {
    IMndrTrack* playback = track->implementation;
    if (playback == nullptr) {
        return kNoPlaybackTrack;
    }
    const MNDRTRACKINFO* info = MNDRI_gettrackinfo(track->slot);
    if (!InRange(track, bank) || info == nullptr ||
        static_cast<uint32_t>(bank) >= info->SubBankCount()) {
        return kNothingSelected;
    }
    if (playback->GetSubBankPtr(bank) != nullptr) {
        return kAlreadyThere;
    }
    uint32_t entry[4];
    for (int word = 0; word < 4; ++word) {
        entry[word] = info->SubBankWord(static_cast<uint32_t>(bank), word);
    }
    // A budget of 0 means no limit. Otherwise each of the two totals is held against it
    // separately, and reaching it exactly still fits: with a budget of 100 and 90 in use, 10 more
    // passes and 11 does not.
    const uint64_t budget = info->HeadSize();
    const bool overBudget =
        budget != 0 && (uint64_t{track->bankMemoryUsed[0]} + entry[2] > budget ||
                        uint64_t{track->bankMemoryUsed[1]} + entry[3] > budget);
    // Having no free record forces an eviction even within the budget. At most one bank is
    // unloaded per call, and rules other than 1 and 2 unload none.
    const bool evict = overBudget || playback->GetAvailSubBankPtr() == nullptr;
    if (evict) {
        const uint32_t rule = info->EvictionRule();
        if (rule == 2) {
            const int chosen = LowestPriorityBank(track);
            if (chosen == bank) {
                return kNoRoom;
            }
            if (chosen >= 0) {
                MNDRI_unloadbank(track, chosen);
            }
        } else if (rule == 1) {
            MNDRI_unloadmostneglectedsubbank(track);
        }
    }
    // The sizes count units of 1024 bytes: 3 and 5 make 8192. The sum is built in 64 bits and
    // capped because the load call takes an int.
    const uint64_t bytes = (uint64_t{entry[2]} + entry[3]) * 1024;
    const int result =
        MNDRI_loadbankdata(track, bank, bytes > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(bytes));
    // A request that could not start leaves the totals alone. The entry words are kept in the
    // record because MNDRI_unloadbank subtracts these same sizes later and LowestPriorityBank
    // compares entry[1].
    if (result == 0) {
        track->bankMemoryUsed[0] += entry[2];
        track->bankMemoryUsed[1] += entry[3];
        MNDRSUBBANK* record = playback->GetSubBankPtr(bank);
        if (record != nullptr) {
            for (int word = 0; word < 4; ++word) {
                record->entry[word] = entry[word];
            }
        }
    }
    return result;
}

int MNDRI_loadbankdata(MNDRTRACK* track, int bank, int bytes) {
    IMndrTrack* playback = track->implementation;
    if (playback == nullptr || !InRange(track, bank)) {
        return kNothingSelected;
    }
    if (track->loadingBank == bank) {
        return kNotYet;
    }
    if (playback->GetSubBankPtr(bank) != nullptr) {
        return kAlreadyThere;
    }
    MNDRSUBBANK* record = playback->GetAvailSubBankPtr();
    if (record == nullptr) {
        return kNoRoom;
    }
    if (IMndrToKiln::realimp == nullptr) {
        return kNoStatus;
    }
    record->ready = 0;
    record->bank = bank;
    const std::string name = Map::SubBankFileName(track->fileName, bank);
    int request = static_cast<int>(kNoLoadRequest);
    record->data = IMndrToKiln::realimp->LoadFile(name.c_str(), request, bytes);
    if (record->data == nullptr) {
        record->bank = -1;
        return kNoStatus;
    }
    // These fields must be set before MNDRI_subbankready, which reads them. Its answer is not
    // passed on: 0 from here means that the load has started, not that the bank is ready.
    track->loadingBank = bank;
    track->loadPending = 1;
    track->loadRequest = static_cast<uint32_t>(request);
    MNDRI_subbankready(track, bank);
    return 0;
}

// Moves a load through two stages and answers kNotYet until both are over: the file must be read
// and passed to AddSubBank, then AddSubBankDone must agree. Clearing loadPending keeps a later
// call from adding the data twice.
int MNDRI_subbankready(MNDRTRACK* track, int bank) {
    IMndrTrack* playback = track->implementation;
    if (playback == nullptr || !InRange(track, bank)) {
        return kNothingSelected;
    }
    MNDRSUBBANK* record = playback->GetSubBankPtr(bank);
    if (record == nullptr || record->data == nullptr) {
        return kNothingSelected;
    }
    if (track->loadPending) {
        char* data = record->data;
        if (IMndrToKiln::realimp == nullptr ||
            IMndrToKiln::realimp->LoadFileDone(static_cast<int>(track->loadRequest), data) == 0) {
            return kNotYet;
        }
        track->loadRequest = kNoLoadRequest;
        track->subBankCookie = static_cast<uint32_t>(playback->AddSubBank(bank, data));
        track->loadPending = 0;
    }
    if (track->loadingBank >= 0) {
        if (playback->AddSubBankDone(bank) == 0) {
            return kNotYet;
        }
        playback->DetachSubBankHeader(bank, static_cast<int>(track->subBankCookie));
        track->subBankCookie = 0;
        track->loadingBank = -1;
    }
    record->ready = 1;
    record->bank = bank;
    return 0;
}

int MNDRI_unloadbank(MNDRTRACK* track, int bank) {
    IMndrTrack* playback = track->implementation;
    if (playback == nullptr || !InRange(track, bank)) {
        return kNothingSelected;
    }
    const MNDRSUBBANK* record = playback->GetSubBankPtr(bank);
    if (record == nullptr) {
        return kNothingSelected;
    }
    // The sizes are read before RemoveSubBank, after which the record should not be relied on.
    const uint32_t first = record->entry[2];
    const uint32_t second = record->entry[3];
    // The upper 16 bits of a sample offset name the sub-bank, so 0x00030010 lies in bank 3. A
    // track whose current node uses this bank is stopped before the bank is removed.
    if (track->currentNode >= 0 &&
        (MNDRI_sampleoffset(track->currentNode) >> 16) == static_cast<uint32_t>(bank)) {
        MNDRI_stop(track);
    }
    const int result = playback->RemoveSubBank(bank);
    track->bankMemoryUsed[0] -= first;
    track->bankMemoryUsed[1] -= second;
    // Otherwise MNDRI_readyfornewrequest would go on refusing because of a bank that is gone.
    if (track->loadingBank == bank) {
        track->loadingBank = -1;
    }
    return result;
}

int MNDRI_unloadmostneglectedsubbank(MNDRTRACK* track) {
    IMndrTrack* playback = track->implementation;
    if (playback == nullptr) {
        return kNothingSelected;
    }
    int chosen = -1;
    uint32_t age = 0;
    for (int bank = 0; bank < playback->GetNumSubBanks(); ++bank) {
        const MNDRSUBBANK* record = playback->GetSubBankPtr(bank);
        // Records with an age above 0x07FFFFFE are passed over; if no other is loaded, the result
        // is kNothingSelected. Among ages 40, 12 and 12 the first 12 goes.
        if (record == nullptr || record->age > 0x07FFFFFEu) {
            continue;
        }
        if (chosen < 0 || record->age < age) {
            chosen = bank;
            age = record->age;
        }
    }
    return chosen >= 0 ? MNDRI_unloadbank(track, chosen) : kNothingSelected;
}

int MNDRI_bytesperms(int slot) {
    const MNDRTRACKINFO* info = MNDRI_gettrackinfo(slot);
    if (info == nullptr) {
        return 0;
    }
    const uint32_t regionCount = mdstate->tables.regionCount;
    const uint32_t first = info->FirstRegion();
    uint32_t end = regionCount;
    const MNDRTRACKINFO* next = MNDRI_gettrackinfo(slot + 1);
    if (next != nullptr && next->FirstRegion() >= first && next->FirstRegion() < end) {
        end = next->FirstRegion();
    }
    const uint8_t* regions = mdstate->map + mdstate->tables.regions;
    double highest = 0.0;
    // The rate needs the start of the following region, so the track's last region is not measured
    // and a track with a single region yields 0.
    for (uint32_t r = first; r + 1 < end; ++r) {
        const uint8_t* region = regions + Map::kRegionBytes * r;
        const double length = Map::Word(region + 4);
        if (length <= 0.0) {
            continue;
        }
        // Subtracting as doubles keeps a smaller next start negative instead of wrapping. Starts
        // of 1000 and 2500 with a length of 1000 give 1500 * 128 / 1000 = 192.
        const double span =
            static_cast<double>(Map::Word(region + Map::kRegionBytes)) - Map::Word(region);
        const double rate = span * 128.0 / length;
        if (rate > highest) {
            highest = rate;
        }
    }
    if (highest > 2147483000.0) {
        highest = 2147483000.0;
    }
    return static_cast<int>(highest + 0.5);
}
