#include "gamedata/characters/CACDatabase.h"

#include <algorithm>
#include <cstring>

#include "core/hash/HashName.h"
#include "core/memory/MemorySystem.h"
#include "gamedata/characters/CACFileSource.h"
#include "gamedata/characters/CACImageReader.h"

namespace {

constexpr int kAllocFlags = 0;

template <typename T>
bool Allocate(T*& out, uint64_t count) {
    out = nullptr;
    if (count == 0) {
        return true;
    }
    out = new (kAllocFlags) T[static_cast<size_t>(count)];
    return out != nullptr;
}

template <typename Record>
bool BuildIndex(cBinarySearcher<Record>& index, const Record* records, int32_t count) {
    if (index.capacity != count) {
        delete[] index.records;
        index.records = nullptr;
        index.capacity = 0;
        if (count > 0 && !Allocate(index.records, static_cast<uint64_t>(count))) {
            index.count = 0;
            return false;
        }
        index.capacity = count;
    }
    for (int32_t i = 0; i < count; ++i) {
        index.records[i] = &records[i];
    }
    index.count = count;
    std::stable_sort(index.records, index.records + count, [](const Record* a, const Record* b) {
        return static_cast<int32_t>(a->hash) < static_cast<int32_t>(b->hash);
    });
    return true;
}

template <typename Record>
void FreeIndex(cBinarySearcher<Record>& index) {
    delete[] index.records;
    index = {};
}

// An index that must be -1 or below `limit`.
bool OptionalIndex(int32_t value, uint64_t limit) {
    return value == -1 || (value >= 0 && static_cast<uint64_t>(value) < limit);
}

}  // namespace

// Decodes one image into the database's tables; any inconsistency refuses
// the whole image.
class cBECACDB::cDecoder {
public:
    cDecoder(cBECACDB& db, const cCACImageReader& image) : mDb(db), mImage(image) {}

    eCACLoadResult Run();

private:
    bool Header();
    bool Zones();
    bool Parts();
    bool GeometrySets();
    bool GeometryEntries();
    bool ZoneTreeIsShallowTree();
    const char* PoolText(uint32_t offset) const { return mImage.Text(uint64_t{mPool} + offset); }

    cBECACDB& mDb;
    const cCACImageReader& mImage;
    bool mOutOfMemory = false;

    uint32_t mZoneTable = 0, mChildList = 0, mFitTable = 0, mClothTable = 0;
    uint32_t mSetTable = 0, mEntryTable = 0, mTexTable = 0, mPartTable = 0, mTagTable = 0;
    uint32_t mPool = 0;
    uint64_t mChildEnd = 0, mFitEnd = 0, mTagEnd = 0, mSetEnd = 0, mEntryEnd = 0, mClothEnd = 0;
};

bool cBECACDB::cDecoder::Header() {
    if (mImage.Size() < kHeaderSize) {
        return false;
    }
    const uint32_t zones = mImage.U32(8);
    const uint32_t texDefs = mImage.U32(44);
    const uint32_t parts = mImage.U32(60);
    if (zones > INT32_MAX || texDefs > INT32_MAX || parts > INT32_MAX) {
        return false;
    }
    mDb.mZoneCount = static_cast<int32_t>(zones);
    mDb.mTexDefCount = static_cast<int32_t>(texDefs);
    mDb.mPartCount = static_cast<int32_t>(parts);
    mZoneTable = mImage.U32(12);
    mChildList = mImage.U32(16);
    mFitTable = mImage.U32(20);
    mClothTable = mImage.U32(28);
    mSetTable = mImage.U32(36);
    mEntryTable = mImage.U32(40);
    mTexTable = mImage.U32(48);
    mPartTable = mImage.U32(64);
    mTagTable = mImage.U32(72);
    mPool = mImage.U32(80);
    return mPool <= mImage.Size() && mImage.Fits(mZoneTable, zones, 40) &&
           mImage.Fits(mTexTable, texDefs, 28) && mImage.Fits(mPartTable, parts, 36);
}

bool cBECACDB::cDecoder::Zones() {
    if (!Allocate(mDb.mZones, static_cast<uint64_t>(mDb.mZoneCount))) {
        mOutOfMemory = true;
        return false;
    }
    for (int32_t i = 0; i < mDb.mZoneCount; ++i) {
        const uint64_t at = mZoneTable + uint64_t{40} * static_cast<uint64_t>(i);
        tCACZone& zone = mDb.mZones[i];
        zone.hash = mImage.U32(at);
        zone.name = PoolText(mImage.U32(at + 4));
        zone.childCount = mImage.U32(at + 12);
        zone.firstChild = mImage.U32(at + 16);
        zone.fitCount = mImage.U32(at + 20);
        zone.firstFit = mImage.U32(at + 24);
        zone.hidesChildren = mImage.U32(at + 36);
        if (zone.name == nullptr) {
            return false;
        }
        mChildEnd = std::max(mChildEnd, uint64_t{zone.firstChild} + zone.childCount);
        mFitEnd = std::max(mFitEnd, uint64_t{zone.firstFit} + zone.fitCount);
    }
    if (!mImage.Fits(mChildList, mChildEnd, 4) || !mImage.Fits(mFitTable, mFitEnd, 16)) {
        return false;
    }
    if (!Allocate(mDb.mZoneChildren, mChildEnd) || !Allocate(mDb.mFits, mFitEnd)) {
        mOutOfMemory = true;
        return false;
    }
    const uint64_t zoneCount = static_cast<uint64_t>(mDb.mZoneCount);
    for (uint64_t i = 0; i < mChildEnd; ++i) {
        mDb.mZoneChildren[i] = mImage.U32(mChildList + 4 * i);
        if (mDb.mZoneChildren[i] >= zoneCount) {
            return false;
        }
    }
    for (uint64_t i = 0; i < mFitEnd; ++i) {
        const uint64_t at = mFitTable + 16 * i;
        tCACFit& fit = mDb.mFits[i];
        fit.value = mImage.U32(at);
        fit.requiredZones[0] = mImage.I32(at + 8);
        fit.requiredZones[1] = mImage.I32(at + 12);
        if (!OptionalIndex(fit.requiredZones[0], zoneCount) ||
            !OptionalIndex(fit.requiredZones[1], zoneCount)) {
            return false;
        }
    }
    return true;
}

bool cBECACDB::cDecoder::Parts() {
    if (!Allocate(mDb.mParts, static_cast<uint64_t>(mDb.mPartCount))) {
        mOutOfMemory = true;
        return false;
    }
    for (int32_t i = 0; i < mDb.mPartCount; ++i) {
        const uint64_t at = mPartTable + uint64_t{36} * static_cast<uint64_t>(i);
        tCACPart& part = mDb.mParts[i];
        part.hash = mImage.U32(at);
        part.name = PoolText(mImage.U32(at + 4));
        part.tagCount = mImage.U32(at + 8);
        part.firstTag = mImage.U32(at + 12);
        part.geometrySet = mImage.I32(at + 16);
        part.textureDef = mImage.I32(at + 20);
        part.facialExpression = static_cast<CACFacialExpEnum>(mImage.U32(at + 28));
        part.scale = mImage.U8(at + 32);
        if (part.name == nullptr || part.geometrySet < -1 ||
            !OptionalIndex(part.textureDef, static_cast<uint64_t>(mDb.mTexDefCount))) {
            return false;
        }
        mTagEnd = std::max(mTagEnd, uint64_t{part.firstTag} + part.tagCount);
        if (part.geometrySet >= 0) {
            mSetEnd = std::max(mSetEnd, static_cast<uint64_t>(part.geometrySet) + 1);
        }
    }
    if (!mImage.Fits(mTagTable, mTagEnd, 8)) {
        return false;
    }
    if (!Allocate(mDb.mTagHashes, mTagEnd)) {
        mOutOfMemory = true;
        return false;
    }
    for (uint64_t i = 0; i < mTagEnd; ++i) {
        mDb.mTagHashes[i] = mImage.U32(mTagTable + 8 * i);
    }
    if (!Allocate(mDb.mTexDefs, static_cast<uint64_t>(mDb.mTexDefCount))) {
        mOutOfMemory = true;
        return false;
    }
    for (int32_t i = 0; i < mDb.mTexDefCount; ++i) {
        const uint64_t at = mTexTable + uint64_t{28} * static_cast<uint64_t>(i);
        tCACTexDef& def = mDb.mTexDefs[i];
        def.hash = mImage.U32(at);
        def.percentages[0] = mImage.I32(at + 16);
        def.percentages[1] = mImage.I32(at + 20);
        def.percentages[2] = mImage.I32(at + 24);
    }
    return true;
}

bool cBECACDB::cDecoder::GeometrySets() {
    if (!mImage.Fits(mSetTable, mSetEnd, 32)) {
        return false;
    }
    if (!Allocate(mDb.mGeometrySets, mSetEnd)) {
        mOutOfMemory = true;
        return false;
    }
    const uint64_t zoneCount = static_cast<uint64_t>(mDb.mZoneCount);
    for (uint64_t i = 0; i < mSetEnd; ++i) {
        const uint64_t at = mSetTable + 32 * i;
        tCACGeometrySet& set = mDb.mGeometrySets[i];
        set.entryCount = mImage.U32(at + 8);
        set.firstEntry = mImage.U32(at + 12);
        for (int z = 0; z < 4; ++z) {
            set.zones[z] = mImage.I32(at + 16 + 4 * static_cast<uint64_t>(z));
            if (!OptionalIndex(set.zones[z], zoneCount)) {
                return false;
            }
        }
        mEntryEnd = std::max(mEntryEnd, uint64_t{set.firstEntry} + set.entryCount);
    }
    return true;
}

bool cBECACDB::cDecoder::GeometryEntries() {
    if (!mImage.Fits(mEntryTable, mEntryEnd, 16)) {
        return false;
    }
    if (!Allocate(mDb.mGeometryEntries, mEntryEnd)) {
        mOutOfMemory = true;
        return false;
    }
    for (uint64_t i = 0; i < mEntryEnd; ++i) {
        const uint64_t at = mEntryTable + 16 * i;
        tCACGeometryEntry& entry = mDb.mGeometryEntries[i];
        entry.requiredFit = mImage.I32(at);
        entry.fileName = PoolText(mImage.U32(at + 4));
        entry.clothDef = mImage.I32(at + 8);
        entry.slotBits = static_cast<int8_t>(mImage.U8(at + 12));
        entry.gender = static_cast<int8_t>(mImage.U8(at + 13));
        if (entry.fileName == nullptr || entry.clothDef < -1) {
            return false;
        }
        if (entry.clothDef >= 0) {
            mClothEnd = std::max(mClothEnd, static_cast<uint64_t>(entry.clothDef) + 1);
        }
    }
    if (!mImage.Fits(mClothTable, mClothEnd, 32)) {
        return false;
    }
    if (!Allocate(mDb.mClothDefs, mClothEnd)) {
        mOutOfMemory = true;
        return false;
    }
    for (uint64_t i = 0; i < mClothEnd; ++i) {
        std::memcpy(mDb.mClothDefs[i].bytes, mImage.Image() + mClothTable + 32 * i, 32);
    }
    return true;
}

// Every zone has at most one parent, and walking up from any zone reaches a
// root within kMaxZoneDepth steps: no cycles, and ghost marking recurses a
// bounded depth.
bool cBECACDB::cDecoder::ZoneTreeIsShallowTree() {
    const int32_t count = mDb.mZoneCount;
    if (count == 0) {
        return true;
    }
    int32_t* parents = nullptr;
    if (!Allocate(parents, static_cast<uint64_t>(count))) {
        mOutOfMemory = true;
        return false;
    }
    bool ok = true;
    std::fill(parents, parents + count, -1);
    for (int32_t z = 0; z < count && ok; ++z) {
        const tCACZone& zone = mDb.mZones[z];
        for (uint32_t c = 0; c < zone.childCount; ++c) {
            const uint32_t child = mDb.mZoneChildren[zone.firstChild + c];
            if (parents[child] != -1 || static_cast<int32_t>(child) == z) {
                ok = false;
                break;
            }
            parents[child] = z;
        }
    }
    for (int32_t z = 0; z < count && ok; ++z) {
        int32_t at = z;
        int steps = 0;
        while (parents[at] != -1) {
            at = parents[at];
            if (++steps > kMaxZoneDepth) {
                ok = false;
                break;
            }
        }
    }
    delete[] parents;
    return ok;
}

eCACLoadResult cBECACDB::cDecoder::Run() {
    const bool decoded = Header() && Zones() && Parts() && GeometrySets() && GeometryEntries() &&
                         ZoneTreeIsShallowTree();
    if (!decoded) {
        return mOutOfMemory ? eCACLoadResult::kOutOfMemory : eCACLoadResult::kBadImage;
    }
    if (!BuildIndex(mDb.mPartIndex, mDb.mParts, mDb.mPartCount) ||
        !BuildIndex(mDb.mZoneIndex, mDb.mZones, mDb.mZoneCount) ||
        !BuildIndex(mDb.mTexDefIndex, mDb.mTexDefs, mDb.mTexDefCount)) {
        return eCACLoadResult::kOutOfMemory;
    }
    return eCACLoadResult::kOk;
}

cBECACDB::~cBECACDB() {
    Clear();
}

void cBECACDB::Clear() {
    delete[] mImage;
    delete[] mZones;
    delete[] mParts;
    delete[] mTexDefs;
    delete[] mZoneChildren;
    delete[] mFits;
    delete[] mGeometrySets;
    delete[] mGeometryEntries;
    delete[] mClothDefs;
    delete[] mTagHashes;
    FreeIndex(mPartIndex);
    FreeIndex(mZoneIndex);
    FreeIndex(mTexDefIndex);
    mImage = nullptr;
    mImageSize = 0;
    mZoneCount = mPartCount = mTexDefCount = 0;
    mZones = nullptr;
    mParts = nullptr;
    mTexDefs = nullptr;
    mZoneChildren = nullptr;
    mFits = nullptr;
    mGeometrySets = nullptr;
    mGeometryEntries = nullptr;
    mClothDefs = nullptr;
    mTagHashes = nullptr;
}

eCACLoadResult cBECACDB::Load(const char* path) {
    uint32_t size = 0;
    uint8_t* image = CACLoadWholeFile(path, &size);
    if (image == nullptr) {
        Clear();
        return eCACLoadResult::kNoFile;
    }
    return LoadImage(image, size);
}

eCACLoadResult cBECACDB::LoadImage(uint8_t* image, uint32_t size) {
    Clear();
    mImage = image;
    mImageSize = size;
    const cCACImageReader reader(image, size);
    cDecoder decoder(*this, reader);
    const eCACLoadResult result = decoder.Run();
    if (result != eCACLoadResult::kOk) {
        Clear();
    }
    return result;
}

bool cBECACDB::HasTag(const tCACPart* part, uint32_t tagHash) const {
    if (part == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < part->tagCount; ++i) {
        if (mTagHashes[part->firstTag + i] == tagHash) {
            return true;
        }
    }
    return false;
}

bool cBECACDB::HasTag(const tCACPart* part, const char* tag) const {
    return HasTag(part, GetHashValue32(tag));
}
