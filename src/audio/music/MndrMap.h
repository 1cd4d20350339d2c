#pragma once

// The map image (track.mpf) and the files beside it, read in place. The
// image is big-endian and the engine writes into it (variables) and into the
// pool copies of its events, so every field goes through the word helpers
// below: bit fields are numbered from the least significant bit of a 32-bit
// big-endian word, and signed fields are sign-extended explicitly.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/music/MndrTypes.h"

namespace Mndr::Map {

constexpr uint32_t kHeaderBytes = 60;
constexpr uint32_t kNodeBytes = 16;
constexpr uint32_t kBranchBytes = 4;
constexpr uint32_t kEventHeadBytes = 20;
constexpr uint32_t kActionBytes = 12;
constexpr uint32_t kVariableBytes = 20;
constexpr uint32_t kRegionBytes = 8;
constexpr uint32_t kTrackInfoHeadBytes = 20;
constexpr uint32_t kSubBankEntryBytes = 16;

uint32_t Word(const uint8_t* bytes);
void SetWord(uint8_t* bytes, uint32_t value);
uint32_t Half(const uint8_t* bytes);

constexpr uint32_t Bits(uint32_t word, int low, int count) {
    return (word >> low) & ((count >= 32) ? 0xFFFFFFFFu : ((1u << count) - 1u));
}
constexpr int32_t SignedBits(uint32_t word, int low, int count) {
    const uint32_t field = Bits(word, low, count);
    const uint32_t sign = 1u << (count - 1);
    return static_cast<int32_t>(field ^ sign) - static_cast<int32_t>(sign);
}
constexpr uint32_t WithBits(uint32_t word, int low, int count, uint32_t value) {
    const uint32_t mask = ((count >= 32) ? 0xFFFFFFFFu : ((1u << count) - 1u)) << low;
    return (word & ~mask) | ((value << low) & mask);
}
constexpr int ClampInt(int value, int lowest, int highest) {
    return value < lowest ? lowest : (value > highest ? highest : value);
}

// Flow kinds of flow actions (operation 1).
enum FlowKind : uint32_t { kWhile = 0, kIf = 1, kElseIf = 2, kElse = 3, kEnd = 4 };
constexpr uint32_t kFlowOperation = 1;

// Reads and writes a field of the word at `bytes` + 4 × `index`.
uint32_t Field(const uint8_t* bytes, int index, int low, int count);
int32_t SignedField(const uint8_t* bytes, int index, int low, int count);
void SetField(uint8_t* bytes, int index, int low, int count, uint32_t value);

// Checks every table, offset, count, node, branch run, route run, event,
// track record and region against the image size. False leaves `tables`
// in no particular state.
bool Validate(const uint8_t* map, uint32_t size, MapTables* tables);

// Node fields.
int32_t NodeKind(const uint8_t* node);
uint32_t NodeOwner(const uint8_t* node);
uint32_t NodeGroup(const uint8_t* node);
int32_t NodeCount(const uint8_t* node);
uint32_t NodeRouteSet(const uint8_t* node);
uint32_t NodeBranchCount(const uint8_t* node);
uint32_t NodeSectionOption(const uint8_t* node);
uint32_t NodeBeatsPerBar(const uint8_t* node);
uint32_t NodeBars(const uint8_t* node);
int32_t NodeSection(const uint8_t* node);
uint32_t NodeBeatUnit(const uint8_t* node);
uint32_t NodeSyncMode(const uint8_t* node);
bool NodeSyncToMaster(const uint8_t* node);
bool NodeBeatByBeat(const uint8_t* node);
uint32_t NodeEventId(const uint8_t* node);
struct Branch {
    int32_t lowest;
    int32_t highest;
    int32_t target;
};
Branch NodeBranch(const uint8_t* node, uint32_t index);

// Event heads and actions (in the map or in a pool copy).
uint32_t EventBytes(const uint8_t* event);
uint32_t EventId(const uint8_t* event);
uint32_t EventActionCount(const uint8_t* event);
uint32_t EventCurrentAction(const uint8_t* event);
void SetEventCurrentAction(uint8_t* event, uint32_t index);
int32_t EventPriority(const uint8_t* event);
bool EventInternal(const uint8_t* event);
uint8_t* EventAction(uint8_t* event, uint32_t index);

enum EventWord : int { kEventQueued = 0, kEventTimeout = 1, kEventLastFinished = 2 };

uint32_t ActionOperation(const uint8_t* action);
bool ActionDone(const uint8_t* action);
void SetActionDone(uint8_t* action, bool done);
uint32_t ActionKindA(const uint8_t* action);
uint32_t ActionKindB(const uint8_t* action);
uint32_t ActionFlowKind(const uint8_t* action);
uint32_t ActionComparison(const uint8_t* action);
uint32_t ActionDepth(const uint8_t* action);
void SetActionDepth(uint8_t* action, uint32_t depth);

// Sub-bank file of a track: "%.*s%d.mus" over the file name without its
// last four characters.
std::string SubBankFileName(const char* trackFileName, int bank);

// The stream head's seek entry for region locator `locator` (units of 128
// bytes): the first entry whose file offset or head offset reaches the
// byte position. kNothingSelected when none lies inside the head, or the
// entry's sample header lies outside it.
struct SeekEntry {
    int32_t headerOffset;
    int32_t fileOffset;
};
int FindSeekEntry(const uint8_t* head, uint32_t size, uint32_t locator, SeekEntry* entry);
// The sub-bank file's entry for sample `sample` at beat `beat`.
int FindSubBankEntry(const uint8_t* data, uint32_t size, uint32_t sample, uint32_t beat,
                     SeekEntry* entry);

// The event-name file (track.pfe).
struct EventNames {
    std::vector<uint32_t> trackHandles;
    std::vector<uint32_t> eventNumbers;
    std::vector<std::string> names;
};
bool ReadEventNames(const uint8_t* bytes, uint32_t size, EventNames* names);

}  // namespace Mndr::Map
