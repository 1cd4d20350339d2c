#pragma once

// Reads one archive member the way the game does: a machine is booted with
// the file system and the archive device, the archive is registered and the
// member is read as "big:ARCHIVE|MEMBER", expanded by the game's decoders.

#include <cstdint>
#include <string>
#include <vector>

namespace bigtool {

enum class MemberReadStatus {
    kOk,
    kNoArchive,    // the archive file cannot be read
    kBadArchive,   // it is not a valid archive (the device refuses it)
    kNoMember,     // the archive holds no such member
    kOverClaimed,  // a packed member declares more than its stored bytes can give
    kShort,        // fewer bytes came than the member's size (a bad stream)
};

struct MemberRead {
    MemberReadStatus status = MemberReadStatus::kNoArchive;
    std::vector<uint8_t> bytes;
    uint64_t declaredSize = 0;  // the member's (expanded) size
    uint64_t storedSize = 0;    // its stored size when packed, else 0
};

// `archivePath` is a host path; the member name is the archive's own.
MemberRead ReadArchiveMember(const std::string& archivePath, const std::string& member);

}  // namespace bigtool
