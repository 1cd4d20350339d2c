#include "big_writer.h"

#include <cctype>
#include <set>

#include "core/files/ByteOrder.h"
#include "core/files/zindle/KilnCodec.h"
#include "core/files/zindle/ZindleDeflate.h"
#include "core/memory/AllocatorInterfaces.h"
#include "host_allocator.h"

namespace bigtool {

namespace {

bool Fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

void Put(std::vector<uint8_t>& bytes, size_t at, uint64_t value, long width) {
    JX::Endian::big_put(bytes.data() + at, value, width);
}

}  // namespace

uint32_t NameHash(const std::string& name) {
    uint32_t hash = 5381;
    for (unsigned char c : name) {
        hash = hash * 33u + c;
    }
    return hash;
}

std::vector<uint8_t> ZindlePack(const std::vector<uint8_t>& data, int level) {
    std::vector<uint8_t> packed(KilnCodec::Zindle::GetMaxCompressedSize(data.size()));
    if (level < 0) {
        KilnCodec::Zindle codec;
        const uint32_t size = codec.Compress(data.data(), data.size(), packed.data());
        packed.resize(size);
        return packed;
    }
    hostsupport::HostAllocator allocator;
    qz::core::codec::ZindleDeflate deflate(&allocator, static_cast<unsigned>(level));
    deflate.SetInputBuffer(data.data(), static_cast<unsigned>(data.size()));
    deflate.SetOutputBuffer(packed.data(), static_cast<unsigned>(packed.size()));
    if (deflate.Exec(0) != qz::core::codec::ZindleDeflate::kFinished) {
        return {};
    }
    packed.resize(deflate.GetOutputTotal());
    return packed;
}

bool WriteArchive(const std::vector<Member>& members, const WriteOptions& options, Archive& out,
                  std::string* error) {
    struct Stored {
        std::vector<uint8_t> bytes;
        uint32_t decompressed = 0;  // kind 2: 0 when stored plain
    };
    std::vector<Stored> stored;
    for (const Member& member : members) {
        if (member.name.empty() || member.name.size() > 255) {
            return Fail(error, "member name empty or longer than 255 characters: " + member.name);
        }
        Stored item;
        item.bytes = member.data;
        if (member.compress) {
            std::vector<uint8_t> packed = ZindlePack(member.data);
            if (!packed.empty() && packed.size() < member.data.size()) {
                item.bytes = std::move(packed);
                item.decompressed = static_cast<uint32_t>(member.data.size());
            }
        }
        stored.push_back(std::move(item));
    }
    // A hashed archive's header has no room for a version: asking for one is
    // refused rather than silently dropped.
    if (options.kind == ArchiveKind::kViv4 && !options.trailer.empty()) {
        return Fail(error, "kind 2 archives have no version trailer");
    }
    const std::string& trailer = options.trailer;
    if (!trailer.empty() &&
        (trailer.size() != 4 || !std::isalpha(static_cast<unsigned char>(trailer[0])) ||
         !std::isdigit(static_cast<unsigned char>(trailer[1])) ||
         !std::isdigit(static_cast<unsigned char>(trailer[2])) ||
         !std::isdigit(static_cast<unsigned char>(trailer[3])))) {
        return Fail(error, "a trailer is a letter and three digits");
    }
    uint32_t width = 4;
    size_t headerSize = 0;
    switch (options.kind) {
        case ArchiveKind::kBig: {
            const char w = options.widthCharacter;
            if (!(w == 'F' || (w >= '1' && w <= '8'))) {
                return Fail(error, "offset width must be 1-8 or F");
            }
            width = w == 'F' ? 4 : static_cast<uint32_t>(w - '0');
            headerSize = 16;
            for (const Member& member : members) {
                headerSize += width + (width < 4 ? width : 4) + member.name.size() + 1;
            }
            break;
        }
        case ArchiveKind::kC0FB:
            width = 3;
            headerSize = 6;
            for (const Member& member : members) {
                headerSize += 6 + member.name.size() + 1;
            }
            break;
        case ArchiveKind::kViv4: {
            headerSize = 16 + 16 * members.size();
            std::set<uint32_t> hashes;
            for (const Member& member : members) {
                if (!hashes.insert(NameHash(member.name)).second) {
                    return Fail(error, "two member names share a hash: " + member.name);
                }
            }
            break;
        }
    }
    headerSize += trailer.empty() ? 0 : 8;
    if (options.kind == ArchiveKind::kC0FB && headerSize - 4 > 0xFFFF) {
        return Fail(error, "header too large for a 0xC0FB archive");
    }
    const uint32_t alignment = options.memberAlignment != 0 ? options.memberAlignment : 1;
    std::vector<uint64_t> offsets;
    uint64_t at = (headerSize + alignment - 1) / alignment * alignment;
    const uint32_t sizeWidth = width < 4 ? width : 4;
    // With sharing, the first of identical members holds the bytes and the
    // later ones point at it.
    std::vector<size_t> holder(stored.size());
    for (size_t index = 0; index < stored.size(); ++index) {
        holder[index] = index;
        for (size_t earlier = 0; options.shareIdentical && earlier < index; ++earlier) {
            if (holder[earlier] == earlier && stored[earlier].bytes == stored[index].bytes &&
                stored[earlier].decompressed == stored[index].decompressed) {
                holder[index] = earlier;
                break;
            }
        }
    }
    for (size_t index = 0; index < stored.size(); ++index) {
        const Stored& item = stored[index];
        if (holder[index] != index) {
            offsets.push_back(offsets[holder[index]]);
            continue;
        }
        offsets.push_back(at);
        if (sizeWidth < 4 && item.bytes.size() >= (uint64_t{1} << (8 * sizeWidth))) {
            return Fail(error, "a member is too large for the archive's size fields");
        }
        if (width < 8 && at >= (uint64_t{1} << (8 * width))) {
            return Fail(error, "a member offset is too large for the archive's offset fields");
        }
        at += item.bytes.size();
        at = (at + alignment - 1) / alignment * alignment;
    }
    if (at > 0xFFFFFFFFull) {
        return Fail(error, "archive larger than 4 GiB");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(at), 0);
    size_t cursor = 0;
    switch (options.kind) {
        case ArchiveKind::kBig:
            bytes[0] = 'B';
            bytes[1] = 'I';
            bytes[2] = 'G';
            bytes[3] = static_cast<uint8_t>(options.widthCharacter);
            Put(bytes, 4, at, 4);
            Put(bytes, 8, members.size(), 4);
            Put(bytes, 12, headerSize, 4);
            cursor = 16;
            break;
        case ArchiveKind::kC0FB:
            Put(bytes, 0, 0xC0FB, 2);
            Put(bytes, 2, headerSize - 4, 2);
            Put(bytes, 4, members.size(), 2);
            cursor = 6;
            break;
        case ArchiveKind::kViv4:
            bytes[0] = 'V';
            bytes[1] = 'i';
            bytes[2] = 'v';
            bytes[3] = '4';
            Put(bytes, 4, at, 4);
            Put(bytes, 8, members.size(), 4);
            Put(bytes, 12, headerSize, 4);
            cursor = 16;
            break;
    }
    for (size_t index = 0; index < members.size(); ++index) {
        const Stored& item = stored[index];
        if (options.kind == ArchiveKind::kViv4) {
            Put(bytes, cursor, offsets[index], 4);
            Put(bytes, cursor + 4, item.bytes.size(), 4);
            Put(bytes, cursor + 8, item.decompressed, 4);
            Put(bytes, cursor + 12, NameHash(members[index].name), 4);
            cursor += 16;
        } else {
            Put(bytes, cursor, offsets[index], width);
            Put(bytes, cursor + width, item.bytes.size(), sizeWidth);
            cursor += width + sizeWidth;
            const std::string& name = members[index].name;
            std::copy(name.begin(), name.end(), bytes.begin() + static_cast<long>(cursor));
            cursor += name.size() + 1;
        }
        if (holder[index] == index) {
            std::copy(item.bytes.begin(), item.bytes.end(),
                      bytes.begin() + static_cast<long>(offsets[index]));
        }
    }
    if (!trailer.empty()) {
        std::copy(trailer.begin(), trailer.end(),
                  bytes.begin() + static_cast<long>(headerSize - 8));
    }
    out.bytes = std::move(bytes);
    out.headerSize = static_cast<uint32_t>(headerSize);
    return true;
}

}  // namespace bigtool
