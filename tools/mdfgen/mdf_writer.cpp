/*
 * Lays out a part as a header and a body of tables, and packs a list of such parts into one
 * archive. Writing a part takes two passes in the same order: the first only adds up sizes and
 * notes where each table starts, the second writes records at those offsets, so a changed size or
 * table has to be changed in both. Numbers are stored high byte first. The archive step compresses
 * the bodies and fills in the header field that depends on the archive, the body's offset.
 */
#include "mdf_writer.h"

#include <algorithm>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "core/files/zindle/KilnCodec.h"
#include "render/mdf_format.h"

namespace mdfgen {

namespace {

using JX::Endian::big_put;

// Stores the float's bit pattern, copied because reading it through an integer pointer would be
// undefined: 1.0 becomes 3F 80 00 00.
void PutFloat(uint8_t* at, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    big_put(at, bits, 4);
}

// Rounds up to a multiple of four: 5 becomes 8, and 8 stays 8.
uint32_t Align4(uint32_t offset) {
    return (offset + 3u) & ~3u;
}

}  // namespace

// The first letter ends up in the highest byte and missing letters count as zero: "env" gives
// 0x656E7600 and an empty tag 0. Letters after the fourth are ignored.
uint32_t TagCode(const std::string& tag) {
    uint32_t code = 0;
    for (size_t index = 0; index < 4; ++index) {
        const auto c = index < tag.size() ? static_cast<unsigned char>(tag[index]) : 0u;
        code = (code << 8) | c;
    }
    return code;
}

PartImage WritePart(const Part& part) {
    PartImage image;
    BodyLayout& at = image.layout;

    // Pass 1: place every table.
    uint32_t offset = mdf::kMaterialSize * static_cast<uint32_t>(part.materials.size());
    // Materials start the body at offset 0, so they need no noted offset. An empty table takes no
    // room and shares its offset with whatever comes next.
    at.bones = offset;
    offset += mdf::kBoneSize * static_cast<uint32_t>(part.bones.size());
    at.channels = offset;
    offset += mdf::kMorphChannelSize * static_cast<uint32_t>(part.morphTargets.size());
    at.targets = offset;
    offset += mdf::kMorphTargetSize * static_cast<uint32_t>(part.morphTargets.size());
    std::vector<uint32_t> deltaAt, indexAt;
    // Deltas take 3 bytes when narrow and 6 otherwise, and both arrays are padded to four. From an
    // aligned start, five narrow deltas fill 15 bytes, so their indices begin at 16, and those 10
    // bytes end the target at 28.
    for (const MorphTarget& target : part.morphTargets) {
        deltaAt.push_back(offset);
        offset += (target.narrow ? 3u : 6u) * static_cast<uint32_t>(target.deltas.size());
        offset = Align4(offset);
        indexAt.push_back(offset);
        offset += 2u * static_cast<uint32_t>(target.vertices.size());
        offset = Align4(offset);
    }
    at.blended = offset;
    offset += mdf::kBlendedMatrixSize * static_cast<uint32_t>(part.blendedMatrices.size());
    std::vector<uint32_t> influencesAt;
    for (const auto& blended : part.blendedMatrices) {
        influencesAt.push_back(offset);
        offset += mdf::kInfluenceSize * static_cast<uint32_t>(blended.size());
    }
    at.groups = offset;
    offset += mdf::kMeshGroupSize * static_cast<uint32_t>(part.groups.size());
    std::vector<uint32_t> matricesAt, listsAt;
    std::vector<std::vector<uint32_t>> bytesAt(part.groups.size());
    // The matrix arrays and list records of all groups come first; the lists' bytes follow in a
    // second loop, which keeps the alignment gaps out of the records.
    for (const MeshGroup& group : part.groups) {
        matricesAt.push_back(offset);
        offset += 4u * static_cast<uint32_t>(group.matrices.size());
        listsAt.push_back(offset);
        offset += mdf::kDisplayListSize * static_cast<uint32_t>(group.lists.size());
    }
    for (size_t g = 0; g < part.groups.size(); ++g) {
        for (const DisplayList& list : part.groups[g].lists) {
            // An offset of 100 moves to 128. In memory this holds only if the body itself is
            // loaded on a 32-byte boundary.
            offset = (offset + 31u) & ~31u;  // GX reads lists from 32-byte boundaries
            bytesAt[g].push_back(offset);
            offset += static_cast<uint32_t>(list.bytes.size());
        }
    }
    offset = Align4(offset);
    at.vertices = offset;
    offset += mdf::kVertexSize * static_cast<uint32_t>(part.vertices.size());
    at.geoMorph = offset;
    offset += mdf::kGeoMorphTargetSize * static_cast<uint32_t>(part.geoMorphTargets.size());
    std::vector<uint32_t> geoDeltasAt;
    for (const GeoMorphTarget& target : part.geoMorphTargets) {
        geoDeltasAt.push_back(offset);
        offset += mdf::kGeoMorphDeltaSize * static_cast<uint32_t>(target.deltas.size());
    }
    at.size = offset;

    // Pass 2: write.
    image.body.assign(offset, 0);
    // The body already has its full size, so this pointer stays valid, and every byte not written
    // below is zero.
    uint8_t* body = image.body.data();
    for (size_t m = 0; m < part.materials.size(); ++m) {
        uint8_t* record = body + mdf::kMaterialSize * m;
        for (int k = 0; k < 5; ++k) {
            big_put(record + 4 * k, TagCode(part.materials[m].tags[static_cast<size_t>(k)]), 4);
        }
        PutFloat(record + 0x18, part.materials[m].value);
    }
    for (size_t j = 0; j < part.bones.size(); ++j) {
        const Bone& bone = part.bones[j];
        uint8_t* record = body + at.bones + mdf::kBoneSize * j;
        // At most 15 characters are copied, which leaves the sixteenth byte as the closing zero.
        std::memcpy(record, bone.name.c_str(), std::min<size_t>(bone.name.size(), 15));
        big_put(record + 0x10, static_cast<uint16_t>(bone.parentPart), 2);
        big_put(record + 0x12, static_cast<uint16_t>(bone.parentBone), 2);
        big_put(record + 0x14, bone.channels, 2);
        // A negative mirror bone stands for the bone itself: bone 7 with -1 stores 7.
        big_put(
            record + 0x16,
            static_cast<uint16_t>(bone.mirrorBone < 0 ? static_cast<int16_t>(j) : bone.mirrorBone),
            2);
        std::memcpy(record + 0x18, bone.mirrorMap.data(), 4);
        for (int k = 0; k < 3; ++k) {
            PutFloat(record + 0x1C + 4 * k, bone.boxMin[static_cast<size_t>(k)]);
            PutFloat(record + 0x28 + 4 * k, bone.boxMax[static_cast<size_t>(k)]);
            PutFloat(record + 0x40 + 4 * k, bone.bindTranslation[static_cast<size_t>(k)]);
        }
        // This float follows the three of the bind translation and is 1 for every bone.
        PutFloat(record + 0x4C, 1.0f);
        for (int k = 0; k < 4; ++k) {
            PutFloat(record + 0x50 + 4 * k, bone.bindRotation[static_cast<size_t>(k)]);
            PutFloat(record + 0x60 + 4 * k, bone.mirrorScale[static_cast<size_t>(k)]);
        }
    }
    for (size_t t = 0; t < part.morphTargets.size(); ++t) {
        const MorphTarget& target = part.morphTargets[t];
        // Only the mirror channel of this record is filled; as with bones, a negative one means
        // the target's own index.
        big_put(body + at.channels + mdf::kMorphChannelSize * t + 0x1C,
                static_cast<uint32_t>(target.mirrorChannel < 0 ? static_cast<int32_t>(t)
                                                               : target.mirrorChannel),
                4);
        uint8_t* record = body + at.targets + mdf::kMorphTargetSize * t;
        // One count serves both arrays, so a target's deltas and vertices must be equally long;
        // delta k belongs to vertex entry k.
        big_put(record, target.vertices.size(), 4);
        big_put(record + 4, target.narrow ? 1 : 0, 4);
        big_put(record + 8, deltaAt[t], 4);
        big_put(record + 12, indexAt[t], 4);
        for (size_t k = 0; k < target.deltas.size(); ++k) {
            for (int c = 0; c < 3; ++c) {
                const int16_t d = target.deltas[k][static_cast<size_t>(c)];
                if (target.narrow) {
                    // Only the low byte is kept, so narrow deltas must lie within -128 to 127.
                    body[deltaAt[t] + 3 * k + static_cast<size_t>(c)] = static_cast<uint8_t>(d);
                } else {
                    big_put(body + deltaAt[t] + 6 * k + 2 * static_cast<size_t>(c),
                            static_cast<uint16_t>(d), 2);
                }
            }
        }
        for (size_t k = 0; k < target.vertices.size(); ++k) {
            big_put(body + indexAt[t] + 2 * k, target.vertices[k], 2);
        }
    }
    for (size_t m = 0; m < part.blendedMatrices.size(); ++m) {
        const auto& influences = part.blendedMatrices[m];
        uint8_t* record = body + at.blended + mdf::kBlendedMatrixSize * m;
        big_put(record, influences.size(), 4);
        big_put(record + 4, influencesAt[m], 4);
        for (size_t k = 0; k < influences.size(); ++k) {
            uint8_t* influence = body + influencesAt[m] + mdf::kInfluenceSize * k;
            big_put(influence, static_cast<uint16_t>(influences[k].weight), 2);
            influence[2] = influences[k].bone;
            influence[3] = influences[k].partId;
        }
    }
    for (size_t g = 0; g < part.groups.size(); ++g) {
        const MeshGroup& group = part.groups[g];
        uint8_t* record = body + at.groups + mdf::kMeshGroupSize * g;
        big_put(record, group.matrices.size(), 4);
        big_put(record + 4, group.lists.size(), 4);
        big_put(record + 8, matricesAt[g], 4);
        big_put(record + 12, listsAt[g], 4);
        for (size_t k = 0; k < group.matrices.size(); ++k) {
            // These index the blended matrix table, while the strips address a matrix by its place
            // in this array.
            big_put(body + matricesAt[g] + 4 * k, static_cast<uint32_t>(group.matrices[k]), 4);
        }
        for (size_t k = 0; k < group.lists.size(); ++k) {
            const DisplayList& list = group.lists[k];
            uint8_t* entry = body + listsAt[g] + mdf::kDisplayListSize * k;
            big_put(entry, bytesAt[g][k], 4);
            // The size has two bytes, so a list must stay under 65536 bytes, padding included.
            big_put(entry + 4, list.bytes.size(), 2);
            big_put(entry + 6, static_cast<uint16_t>(list.material), 2);
            big_put(entry + 0x10, list.flags, 4);
            // An empty vector may return a null pointer, which memcpy must not be given.
            if (!list.bytes.empty()) {
                std::memcpy(body + bytesAt[g][k], list.bytes.data(), list.bytes.size());
            }
        }
    }
    for (size_t v = 0; v < part.vertices.size(); ++v) {
        const Vertex& vertex = part.vertices[v];
        uint8_t* record = body + at.vertices + mdf::kVertexSize * v;
        for (int c = 0; c < 3; ++c) {
            big_put(record + 2 * c, static_cast<uint16_t>(vertex.position[static_cast<size_t>(c)]),
                    2);
            big_put(record + 6 + 2 * c,
                    static_cast<uint16_t>(vertex.normal[static_cast<size_t>(c)]), 2);
        }
        big_put(record + 0x0C, vertex.u, 2);
        big_put(record + 0x0E, vertex.v, 2);
    }
    for (size_t t = 0; t < part.geoMorphTargets.size(); ++t) {
        const GeoMorphTarget& target = part.geoMorphTargets[t];
        uint8_t* record = body + at.geoMorph + mdf::kGeoMorphTargetSize * t;
        // Up to 27 characters go into a field of 28, so a closing zero remains.
        std::memcpy(record, target.name.c_str(), std::min<size_t>(target.name.size(), 27));
        big_put(record + 0x1C, target.deltas.size(), 4);
        // Counted from the start of the geo-morph block, unlike the other offsets, which count
        // from the body's start: with the block at 4096 and the deltas at 4168, this stores 72.
        big_put(record + 0x20, geoDeltasAt[t] - at.geoMorph, 4);
        for (size_t k = 0; k < target.deltas.size(); ++k) {
            const GeoMorphDelta& d = target.deltas[k];
            uint8_t* delta = body + geoDeltasAt[t] + mdf::kGeoMorphDeltaSize * k;
            for (int c = 0; c < 3; ++c) {
                big_put(delta + 2 * c, static_cast<uint16_t>(d.position[static_cast<size_t>(c)]),
                        2);
                big_put(delta + 0x0A + 2 * c,
                        static_cast<uint16_t>(d.normal[static_cast<size_t>(c)]), 2);
            }
            big_put(delta + 6, static_cast<uint16_t>(d.du), 2);
            big_put(delta + 8, static_cast<uint16_t>(d.dv), 2);
            big_put(delta + 0x10, d.vertex, 2);
        }
    }

    uint8_t* header = image.header.data();
    std::memcpy(header, "MDF part", 8);
    big_put(header + mdf::kBodySize, at.size, 4);
    big_put(header + mdf::kGeoMorphBlockSize, at.size - at.geoMorph, 4);
    big_put(header + mdf::kBoneTable, at.bones, 4);
    // This field points at the bone table a second time, not at a table of its own.
    big_put(header + mdf::kFurtherTable, at.bones, 4);
    big_put(header + mdf::kMorphTargetTable, at.targets, 4);
    big_put(header + mdf::kMorphChannelTable, at.channels, 4);
    big_put(header + mdf::kGeoMorphTable, at.geoMorph, 4);
    big_put(header + mdf::kBlendedMatrixTable, at.blended, 4);
    big_put(header + mdf::kMeshGroupTable, at.groups, 4);
    big_put(header + mdf::kVertexTable, at.vertices, 4);
    big_put(header + mdf::kVertexCount, part.vertices.size(), 2);
    big_put(header + mdf::kBoneCount, part.bones.size(), 2);
    big_put(header + mdf::kMorphCount, part.morphTargets.size(), 2);
    big_put(header + mdf::kGeoMorphCount, part.geoMorphTargets.size(), 2);
    big_put(header + mdf::kBlendedMatrixCount, part.blendedMatrices.size(), 2);
    big_put(header + mdf::kMeshGroupCount, part.groups.size(), 2);
    header[mdf::kPartId] = static_cast<uint8_t>(part.partId);
    header[mdf::kFlags] = part.flags;
    return image;
}

std::vector<uint8_t> WriteArchive(const std::vector<PartImage>& parts) {
    constexpr uint32_t kTable = 16;
    // The part headers stand right behind the 16 bytes at the front, and the packed data behind
    // the last header.
    const auto packedStart = static_cast<uint32_t>(kTable + mdf::kHeaderSize * parts.size());
    std::vector<uint8_t> image(packedStart, 0);
    std::memcpy(image.data(), "MDF", 3);
    big_put(image.data() + mdf::kArchiveHeaderTable, kTable, 2);
    big_put(image.data() + mdf::kArchivePackedData, packedStart, 4);
    KilnCodec::Zindle codec;
    for (size_t index = 0; index < parts.size(); ++index) {
        const PartImage& part = parts[index];
        // Taken anew for each part, because appending packed bytes may move the buffer.
        uint8_t* header = image.data() + kTable + mdf::kHeaderSize * index;
        std::memcpy(header, part.header.data(), mdf::kHeaderSize);
        // Body offsets count from the start of the packed data, so the first part has 0.
        const auto at = static_cast<uint32_t>(image.size() - packedStart);
        big_put(header + mdf::kBodyOffset, at, 4);
        // A part without a body keeps its header and adds no bytes, so the next part gets the same
        // offset.
        if (part.body.empty()) {
            continue;
        }
        // The buffer is sized for the worst case, and only as many bytes as the codec reports are
        // appended.
        std::vector<uint8_t> packed(KilnCodec::Zindle::GetMaxCompressedSize(part.body.size()));
        const uint32_t size = codec.Compress(part.body.data(), part.body.size(), packed.data());
        image.insert(image.end(), packed.begin(), packed.begin() + size);
        // Fills up to a multiple of four, counted from the start of the archive.
        while ((image.size() & 3) != 0) {
            image.push_back(0);
        }
    }
    return image;
}

}  // namespace mdfgen
