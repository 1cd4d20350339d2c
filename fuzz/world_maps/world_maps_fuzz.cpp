// Name and string maps from outside. The input is split at a point taken from
// its first two bytes: the name map before it, the string map after. Every
// entry found must answer its own hash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "world/cHashMap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    size_t split = (size_t{data[0]} << 8 | data[1]) % (size - 1);
    const std::vector<uint8_t> names(data + 2, data + 2 + split);
    const std::vector<uint8_t> strings(data + 2 + split, data + size);
    cHashMap map;
    map.resolveHashMap(names.data(), names.size());
    map.resolveStringMap(strings.data(), strings.size());
    for (uint32_t type = 0; type < kMapTypeCount; ++type) {
        const tHashMapEntry* entries = map.entries(type);
        for (uint32_t i = 0; i < map.count(type); ++i) {
            // Unsorted sections miss names; a found index must hold the hash.
            const int found = map.searchHash(type, entries[i].hash);
            if (found >= 0 && entries[found].hash != entries[i].hash) {
                std::abort();
            }
            if (const char* name = map.nameAt(type, i)) {
                (void)std::strlen(name);
            }
        }
    }
    return 0;
}
