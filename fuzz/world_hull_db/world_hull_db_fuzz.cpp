// Hull databases from outside: the reader either refuses the bytes or every
// table it hands back lies inside them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "world/world_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact copy, so that a read one byte past the end is seen.
    const std::vector<uint8_t> bytes(data, data + size);
    tStreamHullDatabase db;
    if (!ReadHullDatabase(bytes.data(), bytes.size(), db, nullptr)) {
        return 0;
    }
    if (db.hulls.size() * kHullRecordSize > size ||
        db.locations.size() * kLocationRecordSize > size) {
        std::abort();
    }
    for (const tStreamHullRecord& hull : db.hulls) {
        if (hull.renderExclusions.size() > kMaxRenderExclusions) {
            std::abort();
        }
    }
    return 0;
}
