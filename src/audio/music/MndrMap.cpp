/*
 * Decodes the big-endian map image in place and checks it before use. Word and Half read the
 * bytes, the field helpers cut bits out of a word, and the node, event and action accessors are
 * fixed bit positions on top of them. Those accessors do no bounds checks, so Validate has to
 * accept an image first. The readers for seek entries and event names take a buffer size and check
 * it as they go.
 */
#include "audio/music/MndrMap.h"

#include <cstdio>

#include "core/files/ByteOrder.h"

namespace Mndr {

// The track record accessors answer 0 when no record is attached, so a caller can read an empty
// slot.
uint32_t MNDRTRACKINFO::FirstRegion() const {
    return bytes != nullptr ? Map::Word(bytes) : 0;
}
uint32_t MNDRTRACKINFO::SubBankCount() const {
    return bytes != nullptr ? Map::Half(bytes + 4) : 0;
}
uint32_t MNDRTRACKINFO::EvictionRule() const {
    return bytes != nullptr ? Map::Half(bytes + 6) : 0;
}
uint32_t MNDRTRACKINFO::HeadSize() const {
    return bytes != nullptr ? Map::Word(bytes + 12) : 0;
}
// Word 3 of bank 2 lies at 20 + 2 * 16 + 12 = 64 and needs an extent of at least 68. The sum is 64
// bits wide so that a large bank number can't wrap back into range.
uint32_t MNDRTRACKINFO::SubBankWord(uint32_t bank, int word) const {
    const uint64_t at = Map::kTrackInfoHeadBytes + uint64_t{bank} * Map::kSubBankEntryBytes +
                        4u * static_cast<uint32_t>(word);
    if (bytes == nullptr || word < 0 || word > 3 || bank >= SubBankCount() || at + 4 > extent) {
        return 0;
    }
    return Map::Word(bytes + at);
}

namespace Map {

uint32_t Word(const uint8_t* bytes) {
    return JX::Endian::big_get(bytes, 4);
}
void SetWord(uint8_t* bytes, uint32_t value) {
    JX::Endian::big_put(bytes, value, 4);
}
uint32_t Half(const uint8_t* bytes) {
    return JX::Endian::big_get(bytes, 2);
}
// The index counts 32-bit words, not bytes: word 1, low bit 20, count 12 is the top 12 bits of
// bytes 4 to 7.
uint32_t Field(const uint8_t* bytes, int index, int low, int count) {
    return Bits(Word(bytes + 4 * index), low, count);
}
// The top bit of the field is its sign, so a 5-bit field holding 31 reads as -1.
int32_t SignedField(const uint8_t* bytes, int index, int low, int count) {
    return SignedBits(Word(bytes + 4 * index), low, count);
}
// Reads the word, replaces the chosen bits and writes it back, so neighbouring fields keep their
// values. Bits of the value beyond the field's width are dropped.
void SetField(uint8_t* bytes, int index, int low, int count, uint32_t value) {
    SetWord(bytes + 4 * index, WithBits(Word(bytes + 4 * index), low, count, value));
}

namespace {

// Byte positions of header words that hold table offsets.
enum HeaderOffset : uint32_t {
    kNodeTable = 20,
    kEventTable = 28,
    kVariableTable = 36,
    kRouteIndex = 40,
    kTrackTable = 44,
    kRegionTable = 52,
    kRegionEnd = 56,
};

// Subtracts instead of adding, so no sum can overflow. The first test must come first, or size -
// offset would wrap. An empty range that starts exactly at the end fits.
bool Fits(uint64_t offset, uint64_t bytes, uint32_t size) {
    return offset <= size && bytes <= size - offset;
}

}  // namespace

// Works on a local copy and hands the tables out after the last check has passed. Each offset is
// checked before anything is read through it, and each head before the count stored in it is used,
// so the order of the checks matters.
bool Validate(const uint8_t* map, uint32_t size, MapTables* tables) {
    if (map == nullptr || size < kHeaderBytes) {
        return false;
    }
    MapTables t;
    t.size = size;
    // Covers all ten header words from 20 to 56, including those without a name, since the search
    // for the end of the variables reads them too.
    for (uint32_t at = 20; at <= 56; at += 4) {
        if (Word(map + at) > size) {
            return false;
        }
    }
    t.nodeOffsets = Word(map + kNodeTable);
    t.nodeCount = Half(map + 18);
    t.eventOffsets = Word(map + kEventTable);
    t.eventCount = map[15];
    t.variables = Word(map + kVariableTable);
    t.routeIndex = Word(map + kRouteIndex);
    t.trackInfoOffsets = Word(map + kTrackTable);
    t.trackRecordCount = map[13];
    t.regions = Word(map + kRegionTable);
    const uint32_t regionEnd = Word(map + kRegionEnd);
    // Without this test the unsigned subtraction below would wrap and give a huge region count.
    if (regionEnd < t.regions) {
        return false;
    }
    t.regionCount = (regionEnd - t.regions) / kRegionBytes;

    // The variable table has no count: it runs to the next table (or the
    // end of the image).
    uint32_t variableEnd = size;
    // Picks the nearest table that starts at or after the variables. With variables at 400 and
    // other tables at 300 and 460, the table ends at 460 and holds three variables of 20 bytes.
    for (uint32_t at = 20; at <= 56; at += 4) {
        const uint32_t other = Word(map + at);
        if (at != kVariableTable && other >= t.variables && other < variableEnd) {
            variableEnd = other;
        }
    }
    t.variableCount = (variableEnd - t.variables) / kVariableBytes;

    // One entry more than nodeCount, to match the inclusive bound in MNDRI_getnode.
    if (!Fits(t.nodeOffsets, 2ull * (t.nodeCount + 1), size)) {
        return false;
    }
    for (uint32_t i = 0; i <= t.nodeCount; ++i) {
        const uint64_t at = 4ull * Half(map + t.nodeOffsets + 2 * i);
        if (!Fits(at, kNodeBytes, size)) {
            return false;
        }
        const uint8_t* node = map + at;
        // The branches follow the node head directly, and their count could be read only once the
        // head was known to fit.
        if (!Fits(at, kNodeBytes + uint64_t{kBranchBytes} * NodeBranchCount(node), size)) {
            return false;
        }
        const int32_t kind = NodeKind(node);
        // Kinds above zero are region numbers counted from 1. Zero and below mark control nodes,
        // which need no region.
        if (kind > 0 && static_cast<uint32_t>(kind) > t.regionCount) {
            return false;
        }
        const uint32_t routeSet = NodeRouteSet(node);
        if (routeSet != 0) {
            // Route set n is bounded by index words n - 1 and n, so set 1 needs the first 8 bytes
            // of the index. Set 0 means no routes.
            if (!Fits(t.routeIndex, 4ull * routeSet + 4, size)) {
                return false;
            }
            const uint64_t first = Word(map + t.routeIndex + 4 * (routeSet - 1));
            const uint64_t last = Word(map + t.routeIndex + 4 * routeSet);
            // The run ends before `last`, and equal bounds make an empty run. Both count 4-byte
            // words, hence the multiplication before comparing with the size.
            if (first > last || 4 * last > size) {
                return false;
            }
        }
    }
    if (!Fits(t.eventOffsets, 2ull * t.eventCount, size)) {
        return false;
    }
    for (uint32_t i = 0; i < t.eventCount; ++i) {
        const uint64_t at = 4ull * Half(map + t.eventOffsets + 2 * i);
        // The action count sits inside the event head, so the head must fit before the second test
        // reads it.
        if (!Fits(at, kEventHeadBytes, size) ||
            !Fits(at, kEventHeadBytes + uint64_t{kActionBytes} * EventActionCount(map + at),
                  size)) {
            return false;
        }
    }
    if (!Fits(t.trackInfoOffsets, 4ull * t.trackRecordCount, size)) {
        return false;
    }
    for (uint32_t i = 0; i < t.trackRecordCount; ++i) {
        // Entries here are full words, unlike the halfwords of the node and event tables, but they
        // also count 4-byte units.
        const uint64_t at = 4ull * Word(map + t.trackInfoOffsets + 4 * i);
        if (!Fits(at, kTrackInfoHeadBytes, size)) {
            return false;
        }
        const uint8_t* record = map + at;
        if (!Fits(at, kTrackInfoHeadBytes + uint64_t{kSubBankEntryBytes} * Half(record + 4),
                  size) ||
            Word(record) > t.regionCount) {
            return false;
        }
    }
    *tables = t;
    return true;
}

// Above zero this is a region number counted from 1; zero or below selects a control node for the
// walk.
int32_t NodeKind(const uint8_t* node) {
    return SignedField(node, 0, 16, 16);
}
uint32_t NodeOwner(const uint8_t* node) {
    return Field(node, 0, 11, 5);
}
uint32_t NodeGroup(const uint8_t* node) {
    return Field(node, 0, 5, 6);
}
// A signed 5-bit count, from -16 to 15.
int32_t NodeCount(const uint8_t* node) {
    return SignedField(node, 0, 0, 5);
}
uint32_t NodeRouteSet(const uint8_t* node) {
    return Field(node, 1, 20, 12);
}
uint32_t NodeBranchCount(const uint8_t* node) {
    return Field(node, 1, 15, 5);
}
uint32_t NodeSectionOption(const uint8_t* node) {
    return Field(node, 1, 12, 3);
}
uint32_t NodeBeatsPerBar(const uint8_t* node) {
    return Field(node, 1, 8, 4);
}
uint32_t NodeBars(const uint8_t* node) {
    return Field(node, 1, 0, 8);
}
int32_t NodeSection(const uint8_t* node) {
    return SignedField(node, 2, 16, 16);
}
uint32_t NodeBeatUnit(const uint8_t* node) {
    return Field(node, 2, 4, 4);
}
uint32_t NodeSyncMode(const uint8_t* node) {
    return Field(node, 2, 2, 2);
}
bool NodeSyncToMaster(const uint8_t* node) {
    return Field(node, 3, 31, 1) != 0;
}
bool NodeBeatByBeat(const uint8_t* node) {
    return Field(node, 3, 30, 1) != 0;
}
uint32_t NodeEventId(const uint8_t* node) {
    return Field(node, 3, 8, 24);
}
// The index must be below NodeBranchCount. A branch packs two signed bytes and a signed 16-bit
// target: 0x007F0005 covers values 0 to 127 and leads to node 5.
Branch NodeBranch(const uint8_t* node, uint32_t index) {
    const uint32_t word = Word(node + kNodeBytes + kBranchBytes * index);
    return Branch{SignedBits(word, 24, 8), SignedBits(word, 16, 8), SignedBits(word, 0, 16)};
}

// Head and actions together, so an event with two actions takes 20 + 2 * 12 = 44 bytes.
uint32_t EventBytes(const uint8_t* event) {
    return kEventHeadBytes + kActionBytes * EventActionCount(event);
}
uint32_t EventId(const uint8_t* event) {
    return Field(event, 3, 8, 24);
}
uint32_t EventActionCount(const uint8_t* event) {
    return Field(event, 3, 0, 8);
}
uint32_t EventCurrentAction(const uint8_t* event) {
    return Field(event, 4, 24, 8);
}
// Alters the event it is given, and the index must fit in 8 bits.
void SetEventCurrentAction(uint8_t* event, uint32_t index) {
    SetField(event, 4, 24, 8, index);
}
int32_t EventPriority(const uint8_t* event) {
    return SignedField(event, 4, 16, 4);
}
bool EventInternal(const uint8_t* event) {
    return Field(event, 4, 14, 1) != 0;
}
uint8_t* EventAction(uint8_t* event, uint32_t index) {
    return event + kEventHeadBytes + kActionBytes * index;
}

uint32_t ActionOperation(const uint8_t* action) {
    return Field(action, 1, 17, 7);
}
bool ActionDone(const uint8_t* action) {
    return Field(action, 1, 16, 1) != 0;
}
void SetActionDone(uint8_t* action, bool done) {
    SetField(action, 1, 16, 1, done ? 1 : 0);
}
uint32_t ActionKindA(const uint8_t* action) {
    return Field(action, 1, 14, 2);
}
uint32_t ActionKindB(const uint8_t* action) {
    return Field(action, 1, 12, 2);
}
uint32_t ActionFlowKind(const uint8_t* action) {
    return Field(action, 1, 9, 3);
}
uint32_t ActionComparison(const uint8_t* action) {
    return Field(action, 1, 6, 3);
}
uint32_t ActionDepth(const uint8_t* action) {
    return Field(action, 1, 3, 3);
}
// The field has three bits, so depths 0 to 7 can be stored.
void SetActionDepth(uint8_t* action, uint32_t depth) {
    SetField(action, 1, 3, 3, depth);
}

// "city.mus" with bank 2 becomes "city2.mus". A name shorter than four characters leaves just the
// number and extension. The scan stops at 511 characters, and snprintf cuts a result that would
// not fit the buffer.
std::string SubBankFileName(const char* trackFileName, int bank) {
    int length = 0;
    while (length < 511 && trackFileName[length] != '\0') {
        ++length;
    }
    char name[512];
    std::snprintf(name, sizeof(name), "%.*s%d.mus", length >= 4 ? length - 4 : 0, trackFileName,
                  bank);
    return name;
}

namespace {

constexpr uint32_t kFileHeaderBytes = 8;
constexpr uint32_t kEntryBytes = 12;

}  // namespace

int FindSeekEntry(const uint8_t* head, uint32_t size, uint32_t locator, SeekEntry* entry) {
    if (head == nullptr) {
        return kNothingSelected;
    }
    // Widened to 64 bits because a large locator times 128 would overflow 32. Locator 3 stands for
    // byte 384.
    const int64_t position = int64_t{locator} * 128;
    // The bound demands a whole entry, so a partial one at the end is ignored.
    for (uint64_t at = kFileHeaderBytes; at + kEntryBytes <= size; at += kEntryBytes) {
        const int32_t headerOffset = static_cast<int32_t>(Word(head + at + 4));
        const int32_t fileOffset = static_cast<int32_t>(Word(head + at + 8));
        if (fileOffset >= position || headerOffset >= position) {
            // The first entry that reaches the position decides; if its sample header lies outside
            // the head, the search fails instead of trying later entries.
            if (headerOffset < 0 || static_cast<uint32_t>(headerOffset) >= size) {
                return kNothingSelected;
            }
            *entry = SeekEntry{headerOffset, fileOffset};
            return 0;
        }
    }
    return kNothingSelected;
}

// Needs an exact match of both halfwords, unlike the position search above, and the first match
// decides. The output entry stays untouched on failure.
int FindSubBankEntry(const uint8_t* data, uint32_t size, uint32_t sample, uint32_t beat,
                     SeekEntry* entry) {
    if (data == nullptr) {
        return kNothingSelected;
    }
    for (uint64_t at = kFileHeaderBytes; at + kEntryBytes <= size; at += kEntryBytes) {
        if (Half(data + at) == sample && Half(data + at + 2) == beat) {
            const uint32_t headerOffset = Word(data + at + 4);
            if (headerOffset >= size) {
                return kNothingSelected;
            }
            *entry = SeekEntry{static_cast<int32_t>(headerOffset),
                               static_cast<int32_t>(Word(data + at + 8))};
            return 0;
        }
    }
    return kNothingSelected;
}

// Reads three counts, the track handles, the event numbers, a skipped block and then one
// zero-terminated name for each event. The output is replaced only when the whole file has been
// read.
bool ReadEventNames(const uint8_t* bytes, uint32_t size, EventNames* names) {
    if (bytes == nullptr || size < 12) {
        return false;
    }
    const uint64_t handles = Word(bytes);
    const uint64_t events = Word(bytes + 4);
    const uint64_t skipped = Word(bytes + 8);
    uint64_t at = 12;
    // Dividing the remaining bytes avoids overflow and refuses an impossible count before the
    // vector grows. A 20-byte file has room for at most two handles.
    if (handles > (size - at) / 4) {
        return false;
    }
    EventNames result;
    for (uint64_t i = 0; i < handles; ++i, at += 4) {
        result.trackHandles.push_back(Word(bytes + at));
    }
    if (events > (size - at) / 4) {
        return false;
    }
    for (uint64_t i = 0; i < events; ++i, at += 4) {
        result.eventNumbers.push_back(Word(bytes + at));
    }
    if (skipped > size - at) {
        return false;
    }
    at += skipped;
    for (uint64_t i = 0; i < events; ++i) {
        std::string name;
        while (at < size && bytes[at] != 0) {
            name.push_back(static_cast<char>(bytes[at]));
            ++at;
        }
        // A name that reaches the end of the file without its zero byte makes the whole read fail.
        if (at >= size) {
            return false;
        }
        ++at;
        result.names.push_back(std::move(name));
    }
    *names = std::move(result);
    return true;
}

}  // namespace Map
}  // namespace Mndr
