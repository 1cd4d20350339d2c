#include "big_commands.h"

#include "big_writer.h"
#include "core/files/big/Big.h"
#include "core/files/zindle/ZindleFormat.h"
#include "host_file.h"
#include "member_reader.h"

namespace bigtool {

namespace {

int Usage(std::FILE* err) {
    std::fprintf(err,
                 "usage: big create [--kind 0|1|2] [--compress] [--trailer L231] OUT.big FILE...\n"
                 "       big list ARCHIVE\n"
                 "       big extract ARCHIVE MEMBER OUT\n");
    return 2;
}

int Create(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    WriteOptions options;
    bool compress = false;
    size_t at = 1;
    for (; at < arguments.size() && arguments[at].rfind("--", 0) == 0; ++at) {
        const std::string& option = arguments[at];
        if (option == "--compress") {
            compress = true;
        } else if ((option == "--kind" || option == "--trailer") && at + 1 < arguments.size()) {
            const std::string& value = arguments[++at];
            if (option == "--trailer") {
                options.trailer = value;
            } else if (value == "0" || value == "1" || value == "2") {
                options.kind = static_cast<ArchiveKind>(value[0] - '0');
            } else {
                return Usage(err);
            }
        } else {
            return Usage(err);
        }
    }
    if (arguments.size() - at < 2) {
        return Usage(err);
    }
    const std::string target = arguments[at++];
    std::vector<Member> members;
    for (; at < arguments.size(); ++at) {
        Member member;
        member.name = arguments[at];
        member.compress = compress;
        std::string reason;
        if (!ReadHostFile(member.name, member.data, &reason)) {
            std::fprintf(err, "big: %s: %s\n", member.name.c_str(), reason.c_str());
            return 1;
        }
        members.push_back(std::move(member));
    }
    Archive archive;
    std::string error;
    if (!WriteArchive(members, options, archive, &error)) {
        std::fprintf(err, "big: %s\n", error.c_str());
        return 1;
    }
    if (!WriteHostFile(target, archive.bytes)) {
        std::fprintf(err, "big: cannot write %s\n", target.c_str());
        return 1;
    }
    std::fprintf(out, "big: %zu members into %s\n", members.size(), target.c_str());
    return 0;
}

bool LoadArchive(const std::string& path, std::vector<uint8_t>& bytes, qz::core::Big& big,
                 std::FILE* err) {
    std::string reason;
    if (!ReadHostFile(path, bytes, &reason)) {
        std::fprintf(err, "big: %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    big.SetFile(bytes.data(), bytes.size());
    if (big.GetKind() == qz::core::Big::kKindNone || !big.IsValid()) {
        std::fprintf(err, "big: %s is not a valid archive\n", path.c_str());
        return false;
    }
    return true;
}

int List(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 2) {
        return Usage(err);
    }
    std::vector<uint8_t> bytes;
    qz::core::Big big;
    if (!LoadArchive(arguments[1], bytes, big, err)) {
        return 1;
    }
    int version = 0;
    big.GetDebugInfo(version);
    std::fprintf(out, "kind %d, %d members, version %d\n", big.GetKind(), big.GetCount(), version);
    for (int index = 0; index < big.GetCount(); ++index) {
        if (big.GetKind() == qz::core::Big::kKindViv4) {
            const uint8_t* entry = bytes.data() + 16 + index * 16;
            auto word = [entry](int at) {
                return (uint32_t{entry[at]} << 24) | (uint32_t{entry[at + 1]} << 16) |
                       (uint32_t{entry[at + 2]} << 8) | entry[at + 3];
            };
            std::fprintf(out, "%08x  offset %u  stored %u  size %u\n", word(12), word(0), word(4),
                         word(8) != 0 ? word(8) : word(4));
            continue;
        }
        uint64_t offset = 0;
        uint32_t size = 0;
        const char* name = big.LocateEntry(nullptr, index, &offset, &size);
        qz::core::codec::ZindleHeader header;
        const bool packed = offset <= bytes.size() && size <= bytes.size() - offset &&
                            qz::core::codec::ReadZindleHeader(bytes.data() + offset, size, header);
        std::fprintf(out, "%s  offset %llu  stored %u  size %u%s\n", name != nullptr ? name : "?",
                     static_cast<unsigned long long>(offset), size,
                     packed ? header.decompressedSize : size, packed ? "  zindle" : "");
    }
    return 0;
}

int Extract(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.size() != 4) {
        return Usage(err);
    }
    const std::string& archive = arguments[1];
    const std::string& member = arguments[2];
    const MemberRead read = ReadArchiveMember(archive, member);
    switch (read.status) {
        case MemberReadStatus::kOk:
            break;
        case MemberReadStatus::kNoArchive:
            std::fprintf(err, "big: cannot read %s\n", archive.c_str());
            return 1;
        case MemberReadStatus::kBadArchive:
            std::fprintf(err, "big: %s is not a valid archive\n", archive.c_str());
            return 1;
        case MemberReadStatus::kNoMember:
            std::fprintf(err, "big: %s holds no member %s\n", archive.c_str(), member.c_str());
            return 1;
        case MemberReadStatus::kOverClaimed:
            std::fprintf(err,
                         "big: member %s declares %llu bytes, more than its %llu stored bytes "
                         "can hold\n",
                         member.c_str(), static_cast<unsigned long long>(read.declaredSize),
                         static_cast<unsigned long long>(read.storedSize));
            return 1;
        case MemberReadStatus::kShort:
            std::fprintf(err, "big: member %s is a malformed Zindle stream\n", member.c_str());
            return 1;
    }
    if (!WriteHostFile(arguments[3], read.bytes)) {
        std::fprintf(err, "big: cannot write %s\n", arguments[3].c_str());
        return 1;
    }
    std::fprintf(out, "big: %zu bytes into %s\n", read.bytes.size(), arguments[3].c_str());
    return 0;
}

}  // namespace

int RunBigCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (arguments.empty()) {
        return Usage(err);
    }
    if (arguments[0] == "create") {
        return Create(arguments, out, err);
    }
    if (arguments[0] == "list") {
        return List(arguments, out, err);
    }
    if (arguments[0] == "extract") {
        return Extract(arguments, out, err);
    }
    return Usage(err);
}

}  // namespace bigtool
