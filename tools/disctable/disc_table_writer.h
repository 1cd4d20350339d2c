#pragma once

// Writes the table a disc carries of its own bytes (the format is in
// platform/dvd/disc_table.h and docs/host-devices-storage.md): each file
// under the disc folder with its length and a hash of every 32 KiB block.
// The host drive checks the blocks it reads against it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace disctable {

struct TableFile {
    std::string path;  // relative to the disc root, names joined by '/'
    std::vector<uint8_t> bytes;
};

// The table's bytes for these files (in any order; a path listed twice,
// whatever its case, or a file over 4 GiB is refused).
bool EncodeDiscTable(std::vector<TableFile> files, std::vector<uint8_t>* table, std::string* error);

// Writes the table of every file under `disc` (but the table itself) to
// the disc root. The same files give the same bytes.
bool WriteDiscTable(const std::filesystem::path& disc, std::string* error);

}  // namespace disctable
