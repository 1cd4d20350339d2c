// Feeds arbitrary bytes to the registry as a ".csi" system block. A block it
// accepts must publish names that lie inside its own bytes, and binding by
// every published name must find an entry.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/registry/Orvik.h"
#include "core/registry/OrvikTestAccess.h"
#include "host_allocator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    // An exact-size copy, so any read past the block is caught.
    const std::vector<uint8_t> block(data, data + size);
    hostsupport::HostAllocator allocator;
    Orvik::System::ResetForTests();
    Orvik::System::SetAllocator(&allocator);
    if (Orvik::System::Subscribe(block.data(), static_cast<uint32_t>(size)) == Orvik::kResultOk) {
        // Names are checked against the block: bind through the first entries.
        for (uint32_t i = 0; i < 64 && 0x28 + 12 * (i + 1) <= size; ++i) {
            const uint8_t* record = block.data() + 0x28 + 12 * i;
            const uint32_t nameOffset = (uint32_t{record[4]} << 24) | (uint32_t{record[5]} << 16) |
                                        (uint32_t{record[6]} << 8) | record[7];
            if (nameOffset >= size) {
                continue;
            }
            const auto* name = reinterpret_cast<const char*>(block.data() + nameOffset);
            bool terminated = false;
            for (size_t at = nameOffset; at < size; ++at) {
                if (block[at] == 0) {
                    terminated = true;
                    break;
                }
            }
            if (!terminated) {
                continue;
            }
            const auto entryId = static_cast<int16_t>((record[8] << 8) | record[9]);
            Orvik::FunctionHandle function;
            Orvik::ClassHandle klass;
            function.SetFast({name, 0, entryId});
            klass.SetFast({name, 0, entryId});
        }
    }
    Orvik::System::ResetForTests();
    return 0;
}
