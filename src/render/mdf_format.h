#pragma once

// The MDF model-part format: the 128-byte part header, the body records and
// their native forms. On disc every field is big-endian and every link is an
// offset from the first byte of the part body. At load a part is parsed into
// the native records below, which keep body offsets rather than pointers: the
// display lists and the vertex buffer stay in the body as the GX pipe reads
// them (big-endian), and a private copy of a part only needs its body pointer
// changed. The game's reader, its validation and the content tool's writer
// all use the sizes and offsets here.

#include <cstdint>

namespace mdf {

constexpr uint32_t kHeaderSize = 128;
constexpr uint32_t kBoneSize = 112;
constexpr uint32_t kMorphChannelSize = 32;
constexpr uint32_t kMorphTargetSize = 16;
constexpr uint32_t kGeoMorphTargetSize = 36;
constexpr uint32_t kGeoMorphDeltaSize = 18;
constexpr uint32_t kBlendedMatrixSize = 12;
constexpr uint32_t kInfluenceSize = 4;
constexpr uint32_t kMeshGroupSize = 16;
constexpr uint32_t kDisplayListSize = 20;
constexpr uint32_t kMaterialSize = 32;
constexpr uint32_t kVertexSize = 16;

// Archive image: offset of the part-header table (int16) and of the packed
// data (u32).
constexpr uint32_t kArchiveHeaderTable = 6;
constexpr uint32_t kArchivePackedData = 8;
constexpr uint32_t kArchiveMinimumSize = 12;

// Header field offsets.
enum HeaderField : uint32_t {
    kBodyOffset = 0x10,
    kBodySize = 0x14,
    kGeoMorphBlockSize = 0x18,
    kBoneTable = 0x1C,
    kFurtherTable = 0x20,
    kMorphTargetTable = 0x24,
    kMorphChannelTable = 0x28,
    kGeoMorphTable = 0x2C,
    kBlendedMatrixTable = 0x30,
    kMeshGroupTable = 0x34,
    kVertexTable = 0x38,
    kBasePositions = 0x48,
    kVertexCount = 0x5E,
    kBoneCount = 0x60,
    kMorphCount = 0x62,
    kGeoMorphCount = 0x64,
    kBlendedMatrixCount = 0x66,
    kMeshGroupCount = 0x68,
    kPartId = 0x6C,
    kFlags = 0x6D,
};

// Flags byte of the header.
constexpr uint8_t kFlagAlternateLevel = 1;
constexpr uint8_t kFlagResolved = 2;
constexpr uint8_t kFlagPointersResolved = 4;

// The renderer loads a group's matrices into the ten position-matrix slots.
constexpr int kMaxGroupMatrices = 10;
constexpr int kMaxInfluences = 3;
// Every part's bones share the skeleton-wide arrays of 92 entries.
constexpr int kMaxBones = 92;

// Draw flags added by material resolution.
constexpr uint32_t kDrawFlagDull = 0x200;
constexpr uint32_t kDrawFlagBorder = 0x400;
constexpr int kDrawPassShift = 11;
constexpr uint32_t kDrawPassMask = 0x1F;

// Four characters as the big-endian code a texture tag is read as.
constexpr uint32_t Tag(const char (&text)[5]) {
    return (uint32_t{static_cast<unsigned char>(text[0])} << 24) |
           (uint32_t{static_cast<unsigned char>(text[1])} << 16) |
           (uint32_t{static_cast<unsigned char>(text[2])} << 8) |
           uint32_t{static_cast<unsigned char>(text[3])};
}

}  // namespace mdf

// One bone record, parsed (the master flag is written by the model's build).
struct tMdfBone {
    char name[16];
    int16_t parentPart;
    int16_t parentBone;
    uint16_t channelFlags;
    int16_t mirrorBone;
    uint8_t mirrorMap[4];
    float boxMin[3];
    float boxMax[3];
    int16_t master;
    float bindTranslation[4];
    float bindRotation[4];
    float mirrorScale[4];
};

struct tMdfMorphChannel {
    int32_t mirrorChannel;
};

// A blend-shape target: n deltas (3 × int16 or 3 × int8) and n u16 vertex
// indices, both in the body.
struct tMdfMorphTarget {
    int32_t count;
    int32_t deltaWidth;  // 0: 16-bit deltas
    uint32_t deltas;     // body offsets
    uint32_t indices;
};

// A body-shape target: its deltas (18 bytes each) at a body offset.
struct tMdfGeoMorphTarg {
    char name[28];
    int32_t count;
    uint32_t deltas;
};

struct tMdfMatrixInfluence {
    int16_t weight;  // hundredths
    uint8_t bone;    // within the part in a part's records; skeleton index when merged
    uint8_t partId;
};

// A skinning record. The influences live inside the record (at most three).
struct tMdfBlendedMatrix {
    int32_t count;
    tMdfMatrixInfluence influences[mdf::kMaxInfluences];
    int32_t tableIndex;  // the equal entry of the level's merged table
};

// A display list: its bytes in the body, the material it names in the file,
// and once resolved its five texture slots and the added draw flags.
struct tMdfDisplayList {
    uint32_t list;  // body offset of the bytes
    int16_t size;
    int16_t material;
    int16_t slots[5];
    uint32_t flags;

    int Pass() const {
        return static_cast<int>((flags >> mdf::kDrawPassShift) & mdf::kDrawPassMask) & 7;
    }
};

struct tMdfMeshGroup {
    int32_t matrixCount;
    int32_t listCount;
    int32_t matrices[mdf::kMaxGroupMatrices];  // indices into the part's blended matrices
    int32_t firstList;                         // index of the first list in the part's lists
};

// The part header: the 128 file bytes as read (carried along in copies), the
// fields the game reads, and the native run-time links. A level of a model
// holds a copy of it; every copy links the same records.
struct tMdfModelHeader {
    uint8_t fileBytes[mdf::kHeaderSize];

    uint32_t bodyOffset;
    uint32_t bodySize;
    uint32_t geoMorphBlockSize;
    uint32_t boneTable;
    uint32_t morphTargetTable;
    uint32_t morphChannelTable;
    uint32_t geoMorphTable;
    uint32_t blendedMatrixTable;
    uint32_t meshGroupTable;
    uint32_t vertexTable;
    uint16_t vertexCount;
    int16_t boneCount;
    int16_t morphCount;
    int16_t geoMorphCount;
    int16_t blendedMatrixCount;
    int16_t meshGroupCount;
    int8_t partId;
    uint8_t flags;

    // Run time (flag 4 once set).
    uint8_t* body;  // the part body, writable: drawing rewrites lists and vertices
    tMdfBone* bones;
    tMdfMorphChannel* morphChannels;
    tMdfMorphTarget* morphTargets;
    tMdfGeoMorphTarg* geoMorphTargets;
    tMdfBlendedMatrix* blendedMatrices;
    tMdfMeshGroup* meshGroups;
    tMdfDisplayList* displayLists;
    int32_t displayListCount;
    uint8_t* basePositions;  // 6 bytes per vertex, a byte copy of the position fields
    float* morphWeights;     // this level's weights in the model

    uint8_t* Vertices() const { return body + vertexTable; }
};

// Reads the file fields of a 128-byte header; the run-time links are cleared.
void ReadMdfHeader(const uint8_t* bytes, tMdfModelHeader& header);
