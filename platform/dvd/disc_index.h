#pragma once

// The disc's table of entries, built once when the drive starts from the host
// directory that stands for the disc. Entry numbers are given in a depth-first
// walk with names in byte order, the root being entry 0, so they are the same
// on every run over the same files. With the disc's table (disc_table.h) a
// file it lists has the table's length, and the table itself is no entry.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "dvd/disc_table.h"

namespace host::disc {

struct DiscEntry {
    std::string key;  // lower-case path from the root, "" for the root
    bool isDirectory = false;
    uint32_t length = 0;             // bytes, files only
    uint64_t discOffset = 0;         // modelled position on the disc, files only
    std::filesystem::path hostPath;  // the host file read for it
    int32_t tableFile = -1;          // its file in the disc's table, -1 when unlisted
};

class DiscIndex {
public:
    // Indexes the files below `root`, those `table` lists (when given) at
    // its lengths. False when `root` is not a directory; the index then holds
    // the root alone.
    bool Build(const std::filesystem::path& root, const DiscTable* table = nullptr);

    // The entry number of a disc path, -1 when absent or refused.
    int32_t Find(std::string_view path) const;
    const DiscEntry* Entry(int32_t entrynum) const;
    size_t Count() const { return entries_.size(); }

private:
    void Walk(const std::filesystem::path& root, const std::filesystem::path& directory,
              const std::string& prefix, int depth);

    std::vector<DiscEntry> entries_;
    std::unordered_map<std::string, int32_t> byKey_;
    uint64_t nextOffset_ = 0;
    const DiscTable* table_ = nullptr;
};

}  // namespace host::disc
