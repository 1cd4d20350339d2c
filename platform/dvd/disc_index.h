#pragma once

// The disc's table of entries, built once when the drive starts from the host
// directory that stands for the disc. Entry numbers are given in a depth-first
// walk with names in byte order, the root being entry 0, so they are the same
// on every run over the same files.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host::disc {

struct DiscEntry {
    std::string key;                  // lower-case path from the root, "" for the root
    bool isDirectory = false;
    uint32_t length = 0;              // bytes, files only
    uint64_t discOffset = 0;          // modelled position on the disc, files only
    std::filesystem::path hostPath;   // the host file read for it
};

class DiscIndex {
public:
    // Indexes the files below `root`. False when `root` is not a directory;
    // the index then holds the root alone.
    bool Build(const std::filesystem::path& root);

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
};

}  // namespace host::disc
