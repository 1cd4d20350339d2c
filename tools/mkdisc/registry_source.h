#pragma once

// The text source of an interface-registry schema ("NAME.registry-source"
// becomes the system block NAME). One record a line (source_lines.h):
//
//   system ID                    the system id, once, before the entries
//   function NAME CODE           a published function
//   class NAME CODE              a published class
//   variable NAME CODE [VALUE]   a global variable and its initial value (0)
//
// CODE is the entry's 16-bit code, which the game's interface ids repeat;
// numbers are decimal or 0x-prefixed hexadecimal. Each kind keeps its entries
// in file order, the order in which the game binds them.

#include <cstdint>
#include <string>
#include <vector>

#include "csi_writer.h"

namespace mkdisc {

struct RegistrySchema {
    int16_t systemId = 0;
    std::vector<csiwriter::tCsiEntry> functions;
    std::vector<csiwriter::tCsiEntry> classes;
    std::vector<csiwriter::tCsiEntry> variables;
};

// False, with "NAME line N: why" in `error`, for an unknown line, a missing
// or repeated system id, a number out of range or a name given twice within
// one kind.
bool ParseRegistrySource(const std::string& text, const std::string& name, RegistrySchema& schema,
                         std::string* error);

}  // namespace mkdisc
