#pragma once

// The parts database, loaded whole from "data/char/cacdb.dat". The image is
// checked completely at load (every count, offset and index, the string
// pool, and that the zones form a tree) and decoded into native tables, with
// sorted indexes of parts, zones and texture definitions for lookups by hash.

#include <cstdint>

#include "gamedata/characters/CACRecords.h"

// A sorted array of record pointers, ordered by the records' first word as
// a signed integer.
template <typename Record>
struct cBinarySearcher {
    int32_t capacity = 0;
    int32_t count = 0;
    const Record** records = nullptr;

    const Record* Find(uint32_t hash) const;
};

// What a load can fail on.
enum class eCACLoadResult {
    kOk,
    kNoFile,
    kBadImage,
    kOutOfMemory,
};

class cBECACDB {
public:
    static constexpr uint32_t kHeaderSize = 84;
    // Zone trees deeper than this are refused: the body has a handful of levels.
    static constexpr int kMaxZoneDepth = 32;

    cBECACDB() = default;
    ~cBECACDB();
    cBECACDB(const cBECACDB&) = delete;
    cBECACDB& operator=(const cBECACDB&) = delete;

    // Loads the whole file through the file source and decodes it.
    eCACLoadResult Load(const char* path);
    // Takes an image from the engine heap (freed with delete[]) and decodes
    // it. A refused image is freed and the database is left empty.
    eCACLoadResult LoadImage(uint8_t* image, uint32_t size);
    void Dump() const {}

    const tCACPart* GetPartByHash(uint32_t hash) const { return mPartIndex.Find(hash); }
    const tCACZone* GetZoneByHash(uint32_t hash) const { return mZoneIndex.Find(hash); }
    const tCACTexDef* GetTexDefByHash(uint32_t hash) const { return mTexDefIndex.Find(hash); }
    bool HasTag(const tCACPart* part, uint32_t tagHash) const;
    bool HasTag(const tCACPart* part, const char* tag) const;

    int32_t ZoneCount() const { return mZoneCount; }
    int32_t PartCount() const { return mPartCount; }
    const tCACZone& Zone(int32_t index) const { return mZones[index]; }
    int32_t ZoneIndex(const tCACZone* zone) const { return static_cast<int32_t>(zone - mZones); }
    // Parts in file order.
    const tCACPart& Part(int32_t index) const { return mParts[index]; }
    uint32_t ZoneChild(uint32_t index) const { return mZoneChildren[index]; }
    const tCACFit& Fit(uint32_t index) const { return mFits[index]; }
    const tCACGeometrySet& GeometrySet(int32_t index) const { return mGeometrySets[index]; }
    const tCACGeometryEntry& GeometryEntry(uint32_t index) const { return mGeometryEntries[index]; }
    const tCACTexDef& TexDef(int32_t index) const { return mTexDefs[index]; }
    const tCACClothDef* ClothDef(int32_t index) const {
        return index < 0 ? nullptr : &mClothDefs[index];
    }

private:
    class cDecoder;
    friend class cDecoder;

    void Clear();

    uint8_t* mImage = nullptr;
    uint32_t mImageSize = 0;
    int32_t mZoneCount = 0;
    int32_t mPartCount = 0;
    int32_t mTexDefCount = 0;
    tCACZone* mZones = nullptr;
    tCACPart* mParts = nullptr;
    tCACTexDef* mTexDefs = nullptr;
    uint32_t* mZoneChildren = nullptr;
    tCACFit* mFits = nullptr;
    tCACGeometrySet* mGeometrySets = nullptr;
    tCACGeometryEntry* mGeometryEntries = nullptr;
    tCACClothDef* mClothDefs = nullptr;
    uint32_t* mTagHashes = nullptr;
    cBinarySearcher<tCACPart> mPartIndex;
    cBinarySearcher<tCACZone> mZoneIndex;
    cBinarySearcher<tCACTexDef> mTexDefIndex;
};

template <typename Record>
const Record* cBinarySearcher<Record>::Find(uint32_t hash) const {
    const int32_t key = static_cast<int32_t>(hash);
    int32_t low = 0;
    int32_t high = count - 1;
    while (low <= high) {
        const int32_t middle = low + (high - low) / 2;
        const int32_t value = static_cast<int32_t>(records[middle]->hash);
        if (value == key) {
            return records[middle];
        }
        if (value < key) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return nullptr;
}
