#pragma once

// The world's disc files: the hull database (".gdb"), the stream file's chunk
// runs (".gsb") and the frame of the name and string maps (".ghm", ".gsm").
// Every reader works over a byte span and checks each offset, count and size
// against it before reading; a refused file gets a reason, never a read past
// its end.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/math/BoundBox.h"

// hull << 16 | index in that hull's table of the record's type.
using tResourceID = uint32_t;
constexpr tResourceID kNoResourceID = 0xFFFFFFFFu;
constexpr tResourceID MakeResourceID(uint32_t hull, uint32_t index) {
    return (hull << 16) | (index & 0xFFFFu);
}
constexpr uint32_t ResourceHull(tResourceID id) {
    return id >> 16;
}
constexpr uint32_t ResourceIndex(tResourceID id) {
    return id & 0xFFFFu;
}

enum eVkStreamDataType : uint32_t {
    kStreamMaterial = 0,
    kStreamPatch = 1,
    kStreamModel = 2,
    kStreamInstance = 3,
    kStreamParticleModel = 4,
    kStreamParticleInstance = 5,
    kStreamLight = 6,
    kStreamHalo = 7,
    kStreamSpline = 8,
    kStreamImage = 9,
    kStreamLightPage = 10,
    kStreamVisCurtain = 11,
    kStreamCollisionModel = 12,
    kStreamIcePick = 13,
    kStreamAIPath = 14,
    kStreamPainterImage = 15,
    kStreamCameraFile = 16,
    kStreamUnused17 = 17,
    kStreamAudioBank = 18,
    kStreamRadar = 19,
    kStreamAvalanche = 20,
    kStreamUnused21 = 21,
    kStreamUnused22 = 22,
    kStreamGlobalScript = 23,
    kStreamParticle = 24,
    kStreamMissionScript = 25,
    kStreamUnused26 = 26,
    kStreamGroupControl = 27,
};
constexpr uint32_t kStreamTypeCount = 28;
// A short name per type for tools and messages ("type27" style for unused).
const char* StreamTypeName(uint32_t type);

enum eSpaceNodeType : uint32_t {
    kSpaceSplineSegment = 1,
    kSpaceLight = 6,
    kSpaceParticleInstance = 7,
    kSpaceHalo = 8,
    // An on-stage character; no world file carries this kind, the characters
    // file their own records while they stand on the stage.
    kSpaceCharacter = 9,
};

enum eVkMapDataType : uint32_t {
    kMapInstanceNames = 1,
    kMapLightNames = 7,
    kMapType13 = 13,
    kMapType16 = 16,
};
constexpr uint32_t kMapTypeCount = 18;

// Wire sizes.
constexpr uint32_t kHullHeaderSize = 52;
constexpr uint32_t kHullRecordSize = 116;
constexpr uint32_t kLocationRecordSize = 40;
constexpr uint32_t kChunkHeaderSize = 12;
constexpr uint32_t kRecordHeaderSize = 8;
constexpr uint32_t kMapFrameSize = 12;
constexpr uint32_t kMapSectionHeaderSize = 8;
constexpr uint32_t kMapEntrySize = 16;
// The reader's record buffer: no chunk carries more record bytes.
constexpr uint32_t kMaxChunkRecordBytes = 81920;
constexpr uint32_t kMaxRenderExclusions = 40;

// Hull flags.
constexpr uint16_t kHullStreamed = 1;
constexpr uint16_t kHullResource = 2;
constexpr uint16_t kHullVariantA = 4;
constexpr uint16_t kHullVariantB = 8;
constexpr uint16_t kHullFar = 16;

struct tStreamHullRecord {
    tBoundBox box;
    uint16_t recordCount = 0;
    uint16_t flags = 0;
    uint8_t kind = 0;  // 0 ordinary, 1 global
    uint32_t runOffset = 0;
    uint32_t spatialWord = 0;
    std::vector<uint16_t> streamExclusions;
    std::vector<uint16_t> renderExclusions;
    uint16_t typeCounts[kStreamTypeCount] = {};
};

struct tStreamLocationRecord {
    char name[16] = {};  // always NUL-terminated here
    float position[3] = {};
    float direction[3] = {};
};

struct tStreamHullDatabase {
    uint32_t checksum = 0;
    uint16_t totalHullCount = 0;  // after the fallback to the file's own count
    uint16_t firstHull = 0;
    tBoundBox worldBox;
    std::vector<tStreamHullRecord> hulls;
    std::vector<tStreamLocationRecord> locations;
};

// False with a reason for a database that does not fit its bytes.
bool ReadHullDatabase(const uint8_t* data, size_t size, tStreamHullDatabase& out,
                      std::string* error);

// Chunk headers: the id, a little-endian size and a big-endian flags word.
constexpr uint8_t kChunkEndID[4] = {'D', 'N', 'E', 'C'};
// The id of every other chunk: neither the end id nor a Zindle header.
constexpr uint8_t kChunkDataID[4] = {'K', 'N', 'H', 'C'};
constexpr uint32_t kChunkVariantA = 1u << 24;
constexpr uint32_t kChunkVariantB = 1u << 25;
constexpr uint32_t kChunkStored = 1u << 27;
constexpr uint32_t kChunkFirstRecordMask = 0x00FFFFFFu;

struct tVkRealStreamChunkHeader {
    uint8_t id[4] = {};
    uint32_t size = 0;  // header included
    uint32_t flags = 0;

    bool isEnd() const;
    uint32_t firstRecordOffset() const { return flags & kChunkFirstRecordMask; }
};

bool ReadChunkHeader(const uint8_t* data, size_t size, size_t offset,
                     tVkRealStreamChunkHeader& out);
void WriteChunkHeader(uint8_t* out, const tVkRealStreamChunkHeader& header);

// Record classes (bits 22-23 of the first header word).
constexpr uint32_t kClassNeither = 0;
constexpr uint32_t kClassA = 1;
constexpr uint32_t kClassB = 2;
constexpr uint32_t kClassBoth = 3;
constexpr uint32_t kMaxRecordSize = (1u << 22) - 1;

struct tStreamRecordHeader {
    uint32_t type = 0;
    uint32_t recordClass = 0;
    uint32_t size = 0;
    tResourceID id = kNoResourceID;
};

tStreamRecordHeader ReadRecordHeader(const uint8_t* bytes);
void WriteRecordHeader(uint8_t* out, const tStreamRecordHeader& header);

struct tStreamRecord {
    tStreamRecordHeader header;
    const uint8_t* data = nullptr;  // `header.size` bytes, valid during the call
};

// Walks one hull's chunk run: the chunks from `runOffset` up to the end
// chunk, for the variant asked for (A when `variantA`), and hands over each
// record whose class includes that variant, reassembled across chunk ends.
// Stops after `recordCount` records (taken or not) or at the end chunk (the
// other variant's chunks hold records this one never sees); `seen` gets the
// count read. False with a reason when a chunk or record does not fit or a
// packed payload is bad.
bool WalkHullRun(const uint8_t* data, size_t size, uint32_t runOffset, uint32_t recordCount,
                 bool variantA, const std::function<void(const tStreamRecord&)>& take,
                 std::string* error, uint32_t* seen = nullptr);

// The chunks of a run as they lie (for the tool's listing).
struct tChunkInfo {
    uint32_t offset = 0;
    tVkRealStreamChunkHeader header;
};
bool ListHullChunks(const uint8_t* data, size_t size, uint32_t runOffset,
                    std::vector<tChunkInfo>& out, std::string* error);

// Map frames. A section that does not fit ends the map there (reported
// through `error` when given); the sections before it stand.
struct tHashMapSectionView {
    uint32_t type = 0;
    uint32_t count = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};
std::vector<tHashMapSectionView> ReadMapSections(const uint8_t* data, size_t size,
                                                 std::string* error);
