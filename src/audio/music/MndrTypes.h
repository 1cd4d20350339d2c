#pragma once

// The interactive-music engine's records: handles, results, the status and
// beat words a playback track reports, fades, sub-bank records, tracks and
// project states. The map image itself stays a big-endian byte image and is
// read through MndrMap.h; these records are the engine's own memory.

#include <cstdint>

namespace Mndr {

class IMndrTrack;

// Results of the public and internal calls.
constexpr int kRefused = -1;
constexpr int kNothingSelected = -8;
constexpr int kNoRoom = -13;
constexpr int kNoPlaybackTrack = -14;
constexpr int kLockBusy = -18;
constexpr int kNoStatus = -39;
constexpr int kNoStream = -43;
constexpr int kNoMemory = -108;
constexpr int kAlreadyThere = -188;
constexpr int kNotYet = -9999;

constexpr int kProjectSlots = 4;
constexpr int kTrackSlots = 24;
constexpr int kEventQueueLength = 16;
constexpr int kEventPoolBytes = 4096;
constexpr uint32_t kTrackMask = 0x00FFFFFFu;
constexpr uint32_t kProjectMask = 0x0F000000u;
constexpr uint32_t kInstanceMask = 0xF0000000u;
constexpr uint32_t kNoLoadRequest = 0xBEDFACEDu;

// Public calls wait for the engine lock without limit; the service passes
// only try it.
constexpr int64_t kLockWaitForever = -1;
constexpr int64_t kLockTryOnce = 0;

enum MNDREVENTRESULT : int32_t {
    kEventTimedOut = 1,
    kEventSuperseded = 2,
    kEventCompleted = 3,
};

// The status words a playback track fills in.
enum StatusWord : int {
    kStatusPlayingNode = 0,
    kStatusBeat = 2,
    kStatusNewestNode = 3,
    kStatusNewestId = 4,
    kStatusAcceptsRequest = 5,
    kStatusNewestLength = 6,
    kStatusBarLength = 7,
    kStatusBeatLength = 8,
    kStatusTimeLeft = 9,
    kStatusToNextBar = 10,
    kStatusToNextBeat = 11,
    kStatusTotalLeft = 13,
};

struct MNDRSTATUS {
    int32_t word[14] = {};
};

// Word 0 packs the beats per bar (bits 28-31), the beat unit (24-27) and
// the beat now playing (16-23); the others are copies of status words.
struct MNDRBEATINFO {
    uint32_t word[7] = {};
};

enum BeatInfoWord : int {
    kBeatInfoPacked = 0,
    kBeatInfoBeatLength = 1,
    kBeatInfoBarLength = 2,
    kBeatInfoRequestLength = 3,
    kBeatInfoToNextBeat = 4,
    kBeatInfoToNextBar = 5,
    kBeatInfoTimeLeft = 6,
};

struct MNDRFADESTATS {
    uint32_t start = 0;
    uint32_t duration = 0;
    int16_t from = -1;
    int16_t to = -1;
    int16_t curve = -1;
};

enum FadeKind : int {
    kFadeVolume = 0,
    kFadeEffectSend = 1,
    kFadeDryLevel = 2,
    kFadePitch = 3,
    kFadeStretch = 4,
    kFadeCount = 5,
};

// A track slot's record in the map (a view: the bytes stay in the image).
struct MNDRTRACKINFO {
    const uint8_t* bytes = nullptr;
    uint32_t extent = 0;  // bytes of the record, sub-bank entries included

    uint32_t FirstRegion() const;
    uint32_t SubBankCount() const;
    uint32_t EvictionRule() const;
    // The stream head's size, or a bank track's budget in KB.
    uint32_t HeadSize() const;
    // Word 0-3 of sub-bank entry `bank`; 0 outside the record.
    uint32_t SubBankWord(uint32_t bank, int word) const;
};

// One sub-bank slot of a bank track, held by the playback track.
struct MNDRSUBBANK {
    uint32_t entry[4] = {};  // priority in 1, memory figures in KB in 2 and 3
    int32_t bank = -1;       // -1 while the record is free
    int32_t ready = 0;
    int32_t attached = 0;
    int32_t usable = -1;
    char* data = nullptr;
    uint32_t age = 0;
};

struct MNDRTRACK {
    uint8_t slot = 0;
    uint8_t branchValue = 0;
    int8_t volumePercent = 100;
    int8_t volume = 127;
    int16_t currentNode = -1;
    int16_t loopNode = -1;
    uint16_t leadTime = 0;   // 15 bits
    int8_t loopCounter = 0;  // signed 5 bits
    int8_t beat = -1;        // signed 5 bits
    uint8_t paused = 0;
    uint8_t hold = 0;
    uint8_t bank = 0;
    uint8_t effectBus = 0;  // 3 bits
    uint8_t mainVoice = 0;
    uint8_t statusCode = 1;
    uint16_t effectSendLevel = 0;
    uint16_t dryLevel = 0;
    MNDRFADESTATS fades[kFadeCount];
    int32_t sectionNode = -1;  // node index, -1 before the first node
    uint32_t stepTime = 0;
    uint32_t pauseTime = 0;
    uint32_t resumeTime = 0;
    char fileName[128] = {};
    char displayName[32] = {};
    int32_t loadingBank = -1;
    uint32_t loadRequest = kNoLoadRequest;
    uint32_t loadPending = 0;
    uint32_t subBankCookie = 0;
    IMndrTrack* implementation = nullptr;
    uint32_t bankMemoryUsed[2] = {};
};

// Where the map's tables lie, checked against the image when it was loaded.
struct MapTables {
    uint32_t size = 0;
    uint32_t nodeOffsets = 0;
    uint32_t nodeCount = 0;  // N: the offset table holds N + 1 entries
    uint32_t eventOffsets = 0;
    uint32_t eventCount = 0;
    uint32_t variables = 0;
    uint32_t variableCount = 0;
    uint32_t routeIndex = 0;
    uint32_t trackInfoOffsets = 0;
    uint32_t trackRecordCount = 0;
    uint32_t regions = 0;
    uint32_t regionCount = 0;
};

struct MNDRFINDERSTATE {
    int32_t masterTrack = -1;
    uint32_t masterLeadTime = 0;
    uint32_t masterGroup = 0;
    uint32_t taskPeriod = 50;
    uint32_t timerPeriod = 10;
    uint32_t projectId = 0;
    uint8_t* map = nullptr;
    MapTables tables;
    MNDRTRACKINFO trackInfos[kTrackSlots];
    MNDRTRACK* tracks[kTrackSlots] = {};
    uint8_t* eventQueue[kEventQueueLength] = {};
    alignas(4) uint8_t eventPool[kEventPoolBytes] = {};
    int32_t queuedEvents = 0;
};

}  // namespace Mndr
