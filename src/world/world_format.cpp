#include "world/world_format.h"

#include <bit>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "core/files/zindle/ZindleFormat.h"

namespace {

using JX::Endian::big_get;

uint32_t U32(const uint8_t* p) {
    return big_get(p, 4);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(big_get(p, 2));
}
float F32(const uint8_t* p) {
    return std::bit_cast<float>(U32(p));
}
void ReadVector3(const uint8_t* p, t4Vector& v) {
    v = t4Vector(F32(p), F32(p + 4), F32(p + 8), 1.0f);
}

bool Fail(std::string* error, const std::string& reason) {
    if (error != nullptr) {
        *error = reason;
    }
    return false;
}

// True when [offset, offset + length) lies within `size`.
bool Within(size_t size, uint64_t offset, uint64_t length) {
    return offset <= size && length <= size - offset;
}

bool ReadHullList(const uint8_t* data, size_t size, uint32_t offset, uint32_t length,
                  std::vector<uint16_t>& out) {
    if (length == 0) {
        return true;
    }
    if (!Within(size, offset, uint64_t{length} * 2)) {
        return false;
    }
    out.resize(length);
    for (uint32_t i = 0; i < length; ++i) {
        out[i] = U16(data + offset + 2 * i);
    }
    return true;
}

}  // namespace

const char* StreamTypeName(uint32_t type) {
    static const char* const kNames[kStreamTypeCount] = {
        "material",       "patch",       "model",         "instance",      "particle-model",
        "particle-inst",  "light",       "halo",          "spline",        "image",
        "light-page",     "vis-curtain", "collision",     "ice-pick",      "ai-path",
        "painter-image",  "camera-file", "type17",        "audio-bank",    "radar",
        "avalanche",      "type21",      "type22",        "global-script", "particle",
        "mission-script", "type26",      "group-control",
    };
    return type < kStreamTypeCount ? kNames[type] : "unknown";
}

bool ReadHullDatabase(const uint8_t* data, size_t size, tStreamHullDatabase& out,
                      std::string* error) {
    out = tStreamHullDatabase{};
    if (data == nullptr || size < kHullHeaderSize) {
        return Fail(error, "hull database shorter than its 52-byte header");
    }
    out.checksum = U32(data + 4);
    const uint16_t fileCount = U16(data + 10);
    out.totalHullCount = U16(data + 8) != 0 ? U16(data + 8) : fileCount;
    out.firstHull = U16(data + 12);
    const uint16_t locationCount = U16(data + 14);
    ReadVector3(data + 16, out.worldBox.min);
    ReadVector3(data + 28, out.worldBox.max);
    const uint32_t hullOffset = U32(data + 44);
    const uint32_t locationOffset = U32(data + 48);
    if (!Within(size, hullOffset, uint64_t{fileCount} * kHullRecordSize)) {
        return Fail(error, "hull records run past the end of the hull database");
    }
    if (!Within(size, locationOffset, uint64_t{locationCount} * kLocationRecordSize)) {
        return Fail(error, "stage locations run past the end of the hull database");
    }
    if (uint32_t{out.firstHull} + fileCount > 0x10000u) {
        return Fail(error, "hull indices beyond 65535");
    }
    out.hulls.resize(fileCount);
    for (uint32_t i = 0; i < fileCount; ++i) {
        const uint8_t* p = data + hullOffset + i * kHullRecordSize;
        tStreamHullRecord& hull = out.hulls[i];
        ReadVector3(p, hull.box.min);
        ReadVector3(p + 12, hull.box.max);
        hull.recordCount = U16(p + 24);
        hull.flags = U16(p + 28);
        hull.kind = p[30];
        hull.runOffset = U32(p + 32);
        hull.spatialWord = U32(p + 36);
        const uint32_t renderLength = U32(p + 52);
        if (renderLength > kMaxRenderExclusions) {
            return Fail(error, "hull " + std::to_string(i) + " has more than 40 render exclusions");
        }
        if (!ReadHullList(data, size, U32(p + 40), U32(p + 48), hull.streamExclusions) ||
            !ReadHullList(data, size, U32(p + 44), renderLength, hull.renderExclusions)) {
            return Fail(error, "hull " + std::to_string(i) + "'s exclusion list runs past the end");
        }
        for (uint32_t t = 0; t < kStreamTypeCount; ++t) {
            hull.typeCounts[t] = U16(p + 60 + 2 * t);
        }
    }
    out.locations.resize(locationCount);
    for (uint32_t i = 0; i < locationCount; ++i) {
        const uint8_t* p = data + locationOffset + i * kLocationRecordSize;
        tStreamLocationRecord& location = out.locations[i];
        std::memcpy(location.name, p, 15);
        location.name[15] = '\0';
        for (int axis = 0; axis < 3; ++axis) {
            location.position[axis] = F32(p + 16 + 4 * axis);
            location.direction[axis] = F32(p + 28 + 4 * axis);
        }
    }
    return true;
}

bool tVkRealStreamChunkHeader::isEnd() const {
    return std::memcmp(id, kChunkEndID, 4) == 0;
}

bool ReadChunkHeader(const uint8_t* data, size_t size, size_t offset,
                     tVkRealStreamChunkHeader& out) {
    if (!Within(size, offset, kChunkHeaderSize)) {
        return false;
    }
    const uint8_t* p = data + offset;
    std::memcpy(out.id, p, 4);
    out.size = uint32_t{p[4]} | uint32_t{p[5]} << 8 | uint32_t{p[6]} << 16 | uint32_t{p[7]} << 24;
    out.flags = U32(p + 8);
    return true;
}

void WriteChunkHeader(uint8_t* out, const tVkRealStreamChunkHeader& header) {
    std::memcpy(out, header.id, 4);
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<uint8_t>(header.size >> (8 * i));
    }
    JX::Endian::big_put(out + 8, header.flags, 4);
}

tStreamRecordHeader ReadRecordHeader(const uint8_t* bytes) {
    const uint32_t word = U32(bytes);
    tStreamRecordHeader header;
    header.type = word >> 24;
    header.recordClass = (word >> 22) & 3u;
    header.size = word & kMaxRecordSize;
    header.id = U32(bytes + 4);
    return header;
}

void WriteRecordHeader(uint8_t* out, const tStreamRecordHeader& header) {
    const uint32_t word =
        (header.type << 24) | ((header.recordClass & 3u) << 22) | (header.size & kMaxRecordSize);
    JX::Endian::big_put(out, word, 4);
    JX::Endian::big_put(out + 4, header.id, 4);
}

namespace {

// The record bytes of one chunk: stored as they are, or unpacked into
// `buffer`. False for a payload that is not a whole Zindle stream of at most
// the reader's buffer size.
bool ChunkRecordBytes(const uint8_t* payload, uint32_t length, bool stored,
                      std::vector<uint8_t>& buffer, const uint8_t*& bytes, uint32_t& count) {
    if (stored) {
        if (length > kMaxChunkRecordBytes) {
            return false;
        }
        bytes = payload;
        count = length;
        return true;
    }
    qz::core::codec::ZindleHeader header;
    if (!qz::core::codec::ReadZindleHeader(payload, length, header) ||
        header.decompressedSize > kMaxChunkRecordBytes) {
        return false;
    }
    buffer.resize(header.decompressedSize);
    const auto result =
        qz::core::codec::DecodeZindle(payload, length, buffer.data(), buffer.size());
    if (result.status != qz::core::codec::ZindleStatus::kDone) {
        return false;
    }
    bytes = buffer.data();
    count = header.decompressedSize;
    return true;
}

}  // namespace

bool WalkHullRun(const uint8_t* data, size_t size, uint32_t runOffset, uint32_t recordCount,
                 bool variantA, const std::function<void(const tStreamRecord&)>& take,
                 std::string* error, uint32_t* seenOut) {
    const uint32_t wantedChunk = variantA ? kChunkVariantA : kChunkVariantB;
    const uint32_t wantedClass = variantA ? kClassA : kClassB;
    std::vector<uint8_t> unpacked;
    std::vector<uint8_t> carry;  // the record in progress, its header included
    bool resync = true;          // read the next accepted chunk from its first record
    uint32_t seen = 0;
    if (seenOut != nullptr) {
        *seenOut = 0;
    }
    size_t offset = runOffset;
    while (seen < recordCount) {
        tVkRealStreamChunkHeader chunk;
        if (!ReadChunkHeader(data, size, offset, chunk)) {
            return Fail(error, "chunk header past the end of the stream file");
        }
        if (chunk.isEnd()) {
            break;
        }
        if (chunk.size < kChunkHeaderSize || !Within(size, offset, chunk.size)) {
            return Fail(error, "chunk at " + std::to_string(offset) + " runs past the end");
        }
        const size_t next = offset + chunk.size;
        if ((chunk.flags & wantedChunk) == 0) {
            carry.clear();
            resync = true;
            offset = next;
            continue;
        }
        const uint8_t* bytes = nullptr;
        uint32_t count = 0;
        if (!ChunkRecordBytes(data + offset + kChunkHeaderSize, chunk.size - kChunkHeaderSize,
                              (chunk.flags & kChunkStored) != 0, unpacked, bytes, count)) {
            return Fail(error, "chunk at " + std::to_string(offset) + " has a bad payload");
        }
        uint32_t start = 0;
        if (resync) {
            start = chunk.firstRecordOffset();
            if (start > count) {
                return Fail(error, "chunk at " + std::to_string(offset) +
                                       " points its first record past its bytes");
            }
            resync = false;
        }
        carry.insert(carry.end(), bytes + start, bytes + count);
        size_t used = 0;
        while (seen < recordCount && carry.size() - used >= kRecordHeaderSize) {
            const tStreamRecordHeader header = ReadRecordHeader(carry.data() + used);
            if (carry.size() - used - kRecordHeaderSize < header.size) {
                break;
            }
            if ((header.recordClass & wantedClass) != 0) {
                take(tStreamRecord{header, carry.data() + used + kRecordHeaderSize});
            }
            used += kRecordHeaderSize + header.size;
            ++seen;
        }
        carry.erase(carry.begin(), carry.begin() + static_cast<std::ptrdiff_t>(used));
        offset = next;
        if (seenOut != nullptr) {
            *seenOut = seen;
        }
    }
    return true;
}

bool ListHullChunks(const uint8_t* data, size_t size, uint32_t runOffset,
                    std::vector<tChunkInfo>& out, std::string* error) {
    out.clear();
    size_t offset = runOffset;
    for (;;) {
        tChunkInfo info;
        if (!ReadChunkHeader(data, size, offset, info.header)) {
            return Fail(error, "chunk header past the end of the stream file");
        }
        info.offset = static_cast<uint32_t>(offset);
        out.push_back(info);
        if (info.header.isEnd()) {
            return true;
        }
        if (info.header.size < kChunkHeaderSize || !Within(size, offset, info.header.size)) {
            return Fail(error, "chunk at " + std::to_string(offset) + " runs past the end");
        }
        offset += info.header.size;
    }
}

std::vector<tHashMapSectionView> ReadMapSections(const uint8_t* data, size_t size,
                                                 std::string* error) {
    std::vector<tHashMapSectionView> sections;
    if (data == nullptr || size < kMapFrameSize) {
        if (error != nullptr) {
            *error = "map shorter than its 12-byte frame";
        }
        return sections;
    }
    const uint32_t count = U32(data + 8);
    size_t offset = kMapFrameSize;
    for (uint32_t i = 0; i < count; ++i) {
        if (!Within(size, offset, kMapSectionHeaderSize)) {
            if (error != nullptr) {
                *error = "section " + std::to_string(i) + " header past the end; map ends there";
            }
            break;
        }
        const uint32_t word = U32(data + offset);
        tHashMapSectionView section;
        section.type = word >> 24;
        section.size = word & 0x00FFFFFFu;
        section.count = U32(data + offset + 4);
        if (!Within(size, offset + kMapSectionHeaderSize, section.size)) {
            if (error != nullptr) {
                *error = "section " + std::to_string(i) + " runs past the end; map ends there";
            }
            break;
        }
        section.data = data + offset + kMapSectionHeaderSize;
        sections.push_back(section);
        offset += kMapSectionHeaderSize + section.size;
    }
    return sections;
}
