#pragma once

// Storage paths as the game names them, mapped onto the host directory that
// holds the home directory. Absolute paths must lie in the home directory;
// relative ones start there (the current directory). A path never leaves the
// host directory (see dvd/host_path.h for the rules).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "dvd/host_path.h"

namespace host::nand {

// Host names starting with this are the storage's own temporary files and are
// invisible to the game.
inline constexpr std::string_view kTemporaryPrefix = ".encore-";

struct ResolvedPath {
    int32_t result = 0;  // NAND_RESULT_OK, or why the path is refused
    std::vector<std::string> names;  // below the home directory
};

// Checks a path and gives its names below the home directory: INVALID for a
// missing, empty or over-long path or a "." or ".." name, ACCESS for an
// absolute path outside the home directory.
ResolvedPath ResolvePath(const char* path);

struct HostEntry {
    hostpath::EntryKind kind = hostpath::EntryKind::Missing;
    std::filesystem::path path;
};

// Finds the host entry for the names under the canonical `root`; Missing when
// any name on the way is absent (or a link leading out).
HostEntry FindHostEntry(const std::filesystem::path& root, const std::vector<std::string>& names);

}  // namespace host::nand
