#pragma once

// The disc's check of its own bytes: a table, written with the disc, of each
// file's length and a hash of every 32 KiB block of it, as a console disc
// carries error-checking data the drive reads with every sector. The drive
// reads a file at the table's length and compares each block a read touches
// with the table before it hands over any byte of it.
//
// The table is a file at the disc root, `.disctable`, that the disc's index
// skips, so the game can neither see nor open it. Its format (all fields
// big-endian), described in docs/host-devices-storage.md:
//
//   "DTBL"  u32 version (1)  u32 block size (32768)  u32 file count
//   per file, in strictly increasing order of their lower-case paths:
//     u16 path length (1-1024)  path bytes (names joined by '/')
//     u32 length  u64 hash of each block (ceil(length / block size) of them)
//
// A block's hash is the 64-bit XXH3 of its bytes (the last block of a file
// holds only the file's bytes). Nothing follows the last file.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace host::disc {

inline constexpr const char* kDiscTableName = ".disctable";
inline constexpr uint32_t kDiscTableVersion = 1;
// The drive's alignment: files start at multiples of it on the disc.
inline constexpr uint32_t kDiscBlockSize = 32 * 1024;
inline constexpr size_t kDiscTableMaxPath = 1024;

// The hash of one block's bytes, as the table holds it.
uint64_t DiscBlockHash(const uint8_t* bytes, size_t size);

struct DiscTableFile {
    std::string path;  // as written, names joined by '/'
    std::string key;   // the path in lower case, as the disc's index names it
    uint32_t length = 0;
    uint32_t blocks = 0;
    size_t hashOffset = 0;  // of the first block's hash in the table's bytes
};

class DiscTable {
public:
    // Takes a table's bytes. False, with the reason in `error`, when they do
    // not hold a table of this format; the table is then empty.
    bool Parse(std::vector<uint8_t> bytes, std::string* error);

    // The file of a lower-case disc path; -1 when the table does not list it.
    int32_t Find(std::string_view key) const;
    size_t FileCount() const { return files_.size(); }
    const DiscTableFile& File(size_t index) const { return files_[index]; }
    // The hash the table holds for block `block` of `file` (below its blocks).
    uint64_t BlockHash(const DiscTableFile& file, uint32_t block) const;

private:
    std::vector<uint8_t> bytes_;
    std::vector<DiscTableFile> files_;  // in key order
};

}  // namespace host::disc
