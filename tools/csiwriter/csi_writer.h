#pragma once

// Builds ".csi" system blocks for the demo disc, the registry tests and the
// fuzz corpus: the big-endian header, the three entry tables and a pool of
// names after them.

#include <cstdint>
#include <string>
#include <vector>

namespace csiwriter {

struct tCsiEntry {
    std::string name;
    int16_t entryId = 0;
    int32_t value = 0;  // initial value of a global variable
};

std::vector<uint8_t> WriteCsi(int16_t systemId, const std::vector<tCsiEntry>& functions,
                              const std::vector<tCsiEntry>& classes,
                              const std::vector<tCsiEntry>& globals);

}  // namespace csiwriter
