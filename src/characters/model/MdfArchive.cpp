#include "characters/model/MdfArchive.h"

#include <cstring>
#include <new>

#include "core/files/ByteOrder.h"
#include "core/files/zindle/KilnCodec.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/memory/Allocators.h"
#include "core/memory/MemorySystem.h"

namespace {

using JX::Endian::big_get;

int16_t Get16(const uint8_t* at) {
    return static_cast<int16_t>(big_get(at, 2));
}
int32_t Get32(const uint8_t* at) {
    return static_cast<int32_t>(big_get(at, 4));
}
float GetFloat(const uint8_t* at) {
    uint32_t bits = big_get(at, 4);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// True when `count` records of `recordSize` bytes start at `offset` inside a
// body of `size` bytes; an empty table fits wherever it says it starts.
bool Fits(uint64_t offset, uint64_t count, uint64_t recordSize, uint64_t size) {
    return count == 0 || (offset <= size && count * recordSize <= size - offset);
}

// Bodies hold the display lists and vertices the graphics processor reads,
// so they live in the engine's arenas (32-byte aligned) once the memory
// system runs; the content tools and the fuzz target have only the host
// heap. Both kinds are released by array delete.
uint8_t* NewBody(size_t size) {
    if (Memory::generalAllocator_Mem1.isInitialised()) {
        return new (0, 32) uint8_t[size];
    }
    return new (std::nothrow) uint8_t[size];
}

void CopyName(char* out, size_t capacity, const uint8_t* in) {
    std::memcpy(out, in, capacity);
    out[capacity - 1] = '\0';
}

}  // namespace

void ReadMdfHeader(const uint8_t* bytes, tMdfModelHeader& header) {
    header = tMdfModelHeader{};
    std::memcpy(header.fileBytes, bytes, mdf::kHeaderSize);
    header.bodyOffset = big_get(bytes + mdf::kBodyOffset, 4);
    header.bodySize = big_get(bytes + mdf::kBodySize, 4);
    header.geoMorphBlockSize = big_get(bytes + mdf::kGeoMorphBlockSize, 4);
    header.boneTable = big_get(bytes + mdf::kBoneTable, 4);
    header.morphTargetTable = big_get(bytes + mdf::kMorphTargetTable, 4);
    header.morphChannelTable = big_get(bytes + mdf::kMorphChannelTable, 4);
    header.geoMorphTable = big_get(bytes + mdf::kGeoMorphTable, 4);
    header.blendedMatrixTable = big_get(bytes + mdf::kBlendedMatrixTable, 4);
    header.meshGroupTable = big_get(bytes + mdf::kMeshGroupTable, 4);
    header.vertexTable = big_get(bytes + mdf::kVertexTable, 4);
    header.vertexCount = static_cast<uint16_t>(big_get(bytes + mdf::kVertexCount, 2));
    header.boneCount = Get16(bytes + mdf::kBoneCount);
    header.morphCount = Get16(bytes + mdf::kMorphCount);
    header.geoMorphCount = Get16(bytes + mdf::kGeoMorphCount);
    header.blendedMatrixCount = Get16(bytes + mdf::kBlendedMatrixCount);
    header.meshGroupCount = Get16(bytes + mdf::kMeshGroupCount);
    header.partId = static_cast<int8_t>(bytes[mdf::kPartId]);
    // Resolution states are the loader's own; a file cannot claim them.
    header.flags = static_cast<uint8_t>(bytes[mdf::kFlags] &
                                        ~(mdf::kFlagResolved | mdf::kFlagPointersResolved));
}

tMdfPart::~tMdfPart() {
    delete[] header.basePositions;
}

void tMdfPart::LinkRecords() {
    header.body = body.get();
    header.bones = mBones.data();
    header.morphChannels = mChannels.data();
    header.morphTargets = mTargets.data();
    header.geoMorphTargets = mGeoTargets.data();
    header.blendedMatrices = mBlended.data();
    header.meshGroups = mGroups.data();
    header.displayLists = mLists.data();
    header.displayListCount = static_cast<int32_t>(mLists.size());
}

const char* tMdfPart::Resolve() {
    tMdfModelHeader& h = header;
    const uint64_t full = h.bodySize;
    const uint8_t* b = body.get();
    if (h.partId < 0) {
        return "negative part id";
    }
    if (h.boneCount < 0 || h.morphCount < 0 || h.geoMorphCount < 0 || h.blendedMatrixCount < 0 ||
        h.meshGroupCount < 0) {
        return "negative record count";
    }
    if (h.boneCount > mdf::kMaxBones) {
        return "too many bones";
    }
    if (full > 0 && b == nullptr) {
        return "missing body";
    }
    if (h.geoMorphBlockSize > full) {
        return "geo-morph block larger than the body";
    }
    // Everything but the geo-morph targets lies in front of their block: a
    // reshaped copy of the part leaves the block out.
    const uint64_t size = full - h.geoMorphBlockSize;
    if (!Fits(h.boneTable, h.boneCount, mdf::kBoneSize, size) ||
        !Fits(h.morphChannelTable, h.morphCount, mdf::kMorphChannelSize, size) ||
        !Fits(h.morphTargetTable, h.morphCount, mdf::kMorphTargetSize, size) ||
        !Fits(h.blendedMatrixTable, h.blendedMatrixCount, mdf::kBlendedMatrixSize, size) ||
        !Fits(h.meshGroupTable, h.meshGroupCount, mdf::kMeshGroupSize, size) ||
        !Fits(h.vertexTable, h.vertexCount, mdf::kVertexSize, size)) {
        return "table outside the body";
    }
    // The vertex buffer's address is taken even when it is empty.
    if (h.vertexCount == 0) {
        h.vertexTable = 0;
    }
    const uint64_t blockStart = size;
    if (h.geoMorphCount > 0 &&
        (h.geoMorphTable < blockStart ||
         !Fits(h.geoMorphTable, h.geoMorphCount, mdf::kGeoMorphTargetSize, full))) {
        return "geo-morph table outside its block";
    }

    mBones.assign(static_cast<size_t>(h.boneCount), tMdfBone{});
    for (int j = 0; j < h.boneCount; ++j) {
        const uint8_t* at = b + h.boneTable + mdf::kBoneSize * static_cast<uint32_t>(j);
        tMdfBone& bone = mBones[static_cast<size_t>(j)];
        CopyName(bone.name, sizeof bone.name, at);
        bone.parentPart = Get16(at + 0x10);
        bone.parentBone = Get16(at + 0x12);
        bone.channelFlags = static_cast<uint16_t>(big_get(at + 0x14, 2));
        bone.mirrorBone = Get16(at + 0x16);
        std::memcpy(bone.mirrorMap, at + 0x18, 4);
        for (int k = 0; k < 3; ++k) {
            bone.boxMin[k] = GetFloat(at + 0x1C + 4 * k);
            bone.boxMax[k] = GetFloat(at + 0x28 + 4 * k);
        }
        for (int k = 0; k < 4; ++k) {
            bone.bindTranslation[k] = GetFloat(at + 0x40 + 4 * k);
            bone.bindRotation[k] = GetFloat(at + 0x50 + 4 * k);
            bone.mirrorScale[k] = GetFloat(at + 0x60 + 4 * k);
        }
        // Parents precede children: an earlier bone of this part or a bone of
        // a part with a smaller id (whose range the model checks).
        if (bone.parentBone >= 0) {
            if (bone.parentPart < 0 || bone.parentPart > h.partId) {
                return "bone parent in a later part";
            }
            if (bone.parentPart == h.partId && bone.parentBone >= j) {
                return "bone parent not before its child";
            }
        }
        if (bone.mirrorBone < 0 || bone.mirrorBone >= h.boneCount) {
            return "mirror bone outside the part";
        }
        for (uint8_t map : bone.mirrorMap) {
            if (map > 7) {
                return "bad mirror rotation map";
            }
        }
    }

    mChannels.assign(static_cast<size_t>(h.morphCount), tMdfMorphChannel{});
    mTargets.assign(static_cast<size_t>(h.morphCount), tMdfMorphTarget{});
    for (int t = 0; t < h.morphCount; ++t) {
        const uint8_t* channel =
            b + h.morphChannelTable + mdf::kMorphChannelSize * static_cast<uint32_t>(t);
        const int32_t mirror = Get32(channel + 0x1C);
        if (mirror < 0 || mirror >= h.morphCount) {
            return "mirror morph channel outside the part";
        }
        mChannels[static_cast<size_t>(t)].mirrorChannel = mirror;

        const uint8_t* at =
            b + h.morphTargetTable + mdf::kMorphTargetSize * static_cast<uint32_t>(t);
        tMdfMorphTarget& target = mTargets[static_cast<size_t>(t)];
        target.count = Get32(at);
        target.deltaWidth = Get32(at + 4);
        target.deltas = big_get(at + 8, 4);
        target.indices = big_get(at + 12, 4);
        const uint32_t deltaBytes = target.deltaWidth == 0 ? 6 : 3;
        if (target.count < 0 ||
            !Fits(target.deltas, static_cast<uint32_t>(target.count), deltaBytes, size) ||
            !Fits(target.indices, static_cast<uint32_t>(target.count), 2, size)) {
            return "morph target outside the body";
        }
        for (int32_t k = 0; k < target.count; ++k) {
            if (big_get(b + target.indices + 2 * static_cast<uint32_t>(k), 2) >= h.vertexCount) {
                return "morph target names a missing vertex";
            }
        }
    }

    mGeoTargets.assign(static_cast<size_t>(h.geoMorphCount), tMdfGeoMorphTarg{});
    for (int t = 0; t < h.geoMorphCount; ++t) {
        const uint8_t* at =
            b + h.geoMorphTable + mdf::kGeoMorphTargetSize * static_cast<uint32_t>(t);
        tMdfGeoMorphTarg& target = mGeoTargets[static_cast<size_t>(t)];
        CopyName(target.name, sizeof target.name, at);
        target.count = Get32(at + 0x1C);
        const uint64_t deltas = uint64_t{h.geoMorphTable} + big_get(at + 0x20, 4);
        if (target.count < 0 || deltas < blockStart ||
            !Fits(deltas, static_cast<uint32_t>(target.count), mdf::kGeoMorphDeltaSize, full)) {
            return "geo-morph deltas outside their block";
        }
        target.deltas = static_cast<uint32_t>(deltas);
        for (int32_t k = 0; k < target.count; ++k) {
            const uint8_t* delta = b + target.deltas + mdf::kGeoMorphDeltaSize * k;
            if (big_get(delta + 0x10, 2) >= h.vertexCount) {
                return "geo-morph delta names a missing vertex";
            }
        }
    }

    mBlended.assign(static_cast<size_t>(h.blendedMatrixCount), tMdfBlendedMatrix{});
    for (int m = 0; m < h.blendedMatrixCount; ++m) {
        const uint8_t* at =
            b + h.blendedMatrixTable + mdf::kBlendedMatrixSize * static_cast<uint32_t>(m);
        tMdfBlendedMatrix& record = mBlended[static_cast<size_t>(m)];
        record.count = Get32(at);
        const uint32_t influences = big_get(at + 4, 4);
        if (record.count < 1 || record.count > mdf::kMaxInfluences ||
            !Fits(influences, static_cast<uint32_t>(record.count), mdf::kInfluenceSize, size)) {
            return "bad blended matrix";
        }
        for (int k = 0; k < record.count; ++k) {
            const uint8_t* influence = b + influences + mdf::kInfluenceSize * k;
            record.influences[k].weight = Get16(influence);
            record.influences[k].bone = influence[2];
            record.influences[k].partId = influence[3];
            if (influence[3] > 127) {
                return "influence part id out of range";
            }
        }
        record.tableIndex = -1;
    }

    mGroups.assign(static_cast<size_t>(h.meshGroupCount), tMdfMeshGroup{});
    mLists.clear();
    for (int g = 0; g < h.meshGroupCount; ++g) {
        const uint8_t* at = b + h.meshGroupTable + mdf::kMeshGroupSize * static_cast<uint32_t>(g);
        tMdfMeshGroup& group = mGroups[static_cast<size_t>(g)];
        group.matrixCount = Get32(at);
        group.listCount = Get32(at + 4);
        const uint32_t matrices = big_get(at + 8, 4);
        const uint32_t lists = big_get(at + 12, 4);
        if (group.matrixCount < 0 || group.matrixCount > mdf::kMaxGroupMatrices ||
            !Fits(matrices, static_cast<uint32_t>(group.matrixCount), 4, size)) {
            return "bad group matrices";
        }
        if (group.listCount < 0 ||
            !Fits(lists, static_cast<uint32_t>(group.listCount), mdf::kDisplayListSize, size)) {
            return "group lists outside the body";
        }
        for (int k = 0; k < group.matrixCount; ++k) {
            group.matrices[k] = Get32(b + matrices + 4 * k);
            if (group.matrices[k] < 0 || group.matrices[k] >= h.blendedMatrixCount) {
                return "group names a missing blended matrix";
            }
        }
        group.firstList = static_cast<int32_t>(mLists.size());
        for (int k = 0; k < group.listCount; ++k) {
            const uint8_t* record = b + lists + mdf::kDisplayListSize * k;
            tMdfDisplayList list{};
            list.list = big_get(record, 4);
            list.size = Get16(record + 4);
            list.material = Get16(record + 6);
            list.flags = big_get(record + 0x10, 4);
            for (int16_t& slot : list.slots) {
                slot = -1;
            }
            if (list.size < 0 || !Fits(list.list, static_cast<uint16_t>(list.size), 1, size)) {
                return "display list outside the body";
            }
            if (list.material < 0 ||
                !Fits(mdf::kMaterialSize * static_cast<uint32_t>(list.material), 1,
                      mdf::kMaterialSize, size)) {
                return "material outside the body";
            }
            mLists.push_back(list);
        }
    }

    LinkRecords();
    h.flags |= mdf::kFlagPointersResolved;
    return nullptr;
}

std::unique_ptr<tMdfPart> tMdfPart::CopyWithoutGeoMorph(const tMdfModelHeader& source) {
    auto copy = std::make_unique<tMdfPart>();
    const uint32_t size = source.bodySize - source.geoMorphBlockSize;
    copy->header = source;
    copy->header.bodySize = size;
    copy->header.geoMorphCount = 0;
    copy->header.geoMorphBlockSize = 0;
    copy->header.basePositions = nullptr;
    JX::Endian::big_put(copy->header.fileBytes + mdf::kBodySize, size, 4);
    JX::Endian::big_put(copy->header.fileBytes + mdf::kGeoMorphBlockSize, 0, 4);
    JX::Endian::big_put(copy->header.fileBytes + mdf::kGeoMorphCount, 0, 2);
    copy->body.reset(NewBody(size > 0 ? size : 1));
    if (size > 0) {
        std::memcpy(copy->body.get(), source.body, size);
    }
    copy->mBones.assign(source.bones, source.bones + source.boneCount);
    copy->mChannels.assign(source.morphChannels, source.morphChannels + source.morphCount);
    copy->mTargets.assign(source.morphTargets, source.morphTargets + source.morphCount);
    copy->mBlended.assign(source.blendedMatrices,
                          source.blendedMatrices + source.blendedMatrixCount);
    copy->mGroups.assign(source.meshGroups, source.meshGroups + source.meshGroupCount);
    copy->mLists.assign(source.displayLists, source.displayLists + source.displayListCount);
    copy->LinkRecords();
    return copy;
}

bool cMdfArchive::attachArchive(uint8_t* image, size_t size) {
    purge();
    mOwnedImage = image;
    return linkArchive(image, size);
}

bool cMdfArchive::linkArchive(const uint8_t* image, size_t size) {
    mArchive = nullptr;
    mSize = 0;
    if (image == nullptr || size < mdf::kArchiveMinimumSize) {
        return false;
    }
    const int16_t table = Get16(image + mdf::kArchiveHeaderTable);
    const uint32_t packed = big_get(image + mdf::kArchivePackedData, 4);
    if (table < 0 || static_cast<size_t>(table) > size || packed > size) {
        return false;
    }
    mArchive = image;
    mSize = size;
    mHeaderTable = static_cast<uint32_t>(table);
    mPackedData = packed;
    return true;
}

int cMdfArchive::headerCapacity() const {
    if (mArchive == nullptr) {
        return 0;
    }
    return static_cast<int>((mSize - mHeaderTable) / mdf::kHeaderSize);
}

int cMdfArchive::headersBeforePackedData() const {
    if (mArchive == nullptr || mPackedData < mHeaderTable) {
        return 0;
    }
    return static_cast<int>((mPackedData - mHeaderTable) / mdf::kHeaderSize);
}

std::unique_ptr<tMdfPart> cMdfArchive::getModelPartByIndex(int index) const {
    if (mArchive == nullptr || index < 0 || index >= headerCapacity()) {
        return nullptr;
    }
    auto part = std::make_unique<tMdfPart>();
    ReadMdfHeader(mArchive + mHeaderTable + mdf::kHeaderSize * static_cast<uint32_t>(index),
                  part->header);
    const uint32_t bodySize = part->header.bodySize;
    if (bodySize == 0) {
        return part;
    }
    const uint64_t stream = uint64_t{mPackedData} + part->header.bodyOffset;
    if (stream >= mSize) {
        return nullptr;
    }
    const uint8_t* source = mArchive + stream;
    const auto available = static_cast<uint32_t>(mSize - stream);
    // The declared size is checked before allocating, so a bad header cannot
    // ask for more than the stream can produce.
    qz::core::codec::ZindleHeader zindle;
    if (DecompressSize(source, available) != bodySize ||
        !qz::core::codec::ReadZindleHeader(source, available, zindle) ||
        bodySize > qz::core::codec::MaxZindleOutput(available, zindle.headerSize)) {
        return nullptr;
    }
    part->body.reset(NewBody(bodySize));
    if (part->body == nullptr ||
        DecompressData(source, available, part->body.get(), bodySize) != bodySize) {
        return nullptr;
    }
    return part;
}

void cMdfArchive::purge() {
    delete[] mOwnedImage;
    mOwnedImage = nullptr;
    mArchive = nullptr;
    mSize = 0;
    mHeaderTable = 0;
    mPackedData = 0;
}
