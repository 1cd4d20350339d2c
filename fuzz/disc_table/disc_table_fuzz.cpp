// The disc table's parser on arbitrary bytes: it either takes the whole
// table or refuses it with a reason, and a table it takes lists files in key
// order, each found by its key, with every block's hash inside the bytes.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dvd/disc_table.h"

// Keeps the hash reads from being left out.
volatile uint64_t gHashSink = 0;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::disc::DiscTable table;
    std::string error;
    if (!table.Parse(std::vector<uint8_t>(data, data + size), &error)) {
        if (error.empty() || table.FileCount() != 0) {
            std::abort();
        }
        return 0;
    }
    uint64_t hashes = 0;
    for (size_t i = 0; i < table.FileCount(); ++i) {
        const host::disc::DiscTableFile& file = table.File(i);
        if (file.path.empty() || file.path.size() > host::disc::kDiscTableMaxPath ||
            table.Find(file.key) != static_cast<int32_t>(i) ||
            (i > 0 && !(table.File(i - 1).key < file.key))) {
            std::abort();
        }
        for (uint32_t block = 0; block < file.blocks; ++block) {
            hashes ^= table.BlockHash(file, block);
        }
    }
    gHashSink = hashes;
    return 0;
}
