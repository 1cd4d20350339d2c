#pragma once

// Writes parts databases ("cacdb.dat") for the character-assembly tests, the
// fuzz corpus and the demo disc: the big-endian header, the zone, child, fit,
// cloth, geometry-set, geometry-entry, texture-definition, part and tag
// tables, and the string pool (names are offsets into the pool).

#include <cstdint>
#include <string>
#include <vector>

namespace cacdbwriter {

struct tCacdbFit {
    uint32_t value = 0;
    int32_t requiredZones[2] = {-1, -1};
};

struct tCacdbZone {
    std::string name;
    uint32_t hash = 0;
    std::vector<uint32_t> children;  // zone indices
    std::vector<tCacdbFit> fits;
    bool hidesChildren = false;
};

struct tCacdbGeometryEntry {
    std::string file;  // without "big:" and ".mnf"
    int32_t requiredFit = -1;
    int32_t clothDef = -1;
    int8_t slotBits = 8;
    int8_t gender = 2;
};

struct tCacdbPart {
    std::string name;
    uint32_t hash = 0;
    std::vector<uint32_t> tagHashes;
    bool hasGeometry = true;  // false writes geometry set -1
    int32_t zones[4] = {-1, -1, -1, -1};
    std::vector<tCacdbGeometryEntry> entries;
    int32_t texDef = -1;
    uint32_t facialExpression = 0;
    uint8_t scale = 255;
};

struct tCacdbTexDef {
    uint32_t hash = 0;
    int32_t percentages[3] = {0, 0, 0};
};

struct tCacdb {
    std::vector<tCacdbZone> zones;
    std::vector<tCacdbPart> parts;
    std::vector<tCacdbTexDef> texDefs;
    uint32_t clothDefs = 0;  // cloth records, each filled with its index
};

// Where the writer put each table, for tests that damage one field.
struct tCacdbLayout {
    uint32_t zoneTable, childList, fitTable, clothTable, setTable, entryTable, texTable, partTable,
        tagTable, pool;
};

std::vector<uint8_t> WriteCacdb(const tCacdb& db, tCacdbLayout* layout = nullptr);

// Stores a big-endian word into an image (for damaging fixtures).
void PutBigU32(std::vector<uint8_t>& image, size_t at, uint32_t value);

}  // namespace cacdbwriter
