#pragma once

// Host file work of the flash storage. A file is replaced whole through a
// temporary file and a rename, so a write that fails half-way (a full host
// disk, the host program killed) leaves the old file as it was.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace host::nand {

bool ReadWholeFile(const std::filesystem::path& path, std::string* bytes);

// Replaces (or creates) `path` with exactly `bytes`. False, with the old file
// untouched, when the host refuses.
bool ReplaceFile(const std::filesystem::path& path, std::string_view bytes);

struct Usage {
    uint64_t blocks = 0;   // 16 KiB blocks of the files, each rounded up
    uint64_t entries = 0;  // files and directories
};
// What the tree below `root` holds, leaving out the storage's temporary files.
Usage MeasureUsage(const std::filesystem::path& root);

constexpr uint64_t BlocksFor(uint64_t bytes) { return (bytes + 16 * 1024 - 1) / (16 * 1024); }

// Removes temporary files left by a host program that stopped mid-write.
void RemoveTemporaryFiles(const std::filesystem::path& root);

}  // namespace host::nand
