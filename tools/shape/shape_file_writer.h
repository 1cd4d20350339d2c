#pragma once

// Writer of "Shp" shape files: a 16-byte header ("Shp" and a version byte,
// the file size, the entry count, a reserved word; all big-endian), the
// directory records (offset, size, NUL-terminated name), then each entry's
// bytes at a multiple of 32 so that shapes can be used in place.

#include <cstdint>
#include <string>
#include <vector>

namespace shapetool {

struct ShpEntry {
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<uint8_t> WriteShpFile(const std::vector<ShpEntry>& entries);

}  // namespace shapetool
