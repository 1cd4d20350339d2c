// BIG archive images from outside: the header parser and every look-up must
// stay inside the image, whatever the header declares.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/big/Big.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An exact-size copy, so that any read past the image is seen.
    std::vector<uint8_t> image(data, data + size);
    qz::core::Big big(image.data(), image.size());
    (void)qz::core::Big::GetHeaderSize(image.data(), image.size());
    int version = 0;
    big.GetDebugInfo(version);
    const int count = big.GetCount();
    uint32_t cursor = 0;
    int cursorIndex = 0;
    for (int index = 0; index < count && index < 4096; ++index) {
        uint64_t offset = 0;
        uint32_t entrySize = 0;
        const char* name =
            big.LocateEntry(nullptr, index, &offset, &entrySize, &cursor, &cursorIndex);
        if (name != nullptr) {
            const size_t length = std::strlen(name);
            uint32_t located = 0;
            const auto* member = static_cast<const uint8_t*>(big.Locate(name, &located));
            // Compared as distances, so a wild pointer cannot wrap the check.
            const auto start = reinterpret_cast<uintptr_t>(image.data());
            const auto at = reinterpret_cast<uintptr_t>(member);
            if (member != nullptr && (at < start || at - start > image.size() ||
                                      located > image.size() - (at - start))) {
                std::abort();
            }
            (void)length;
        }
    }
    uint64_t offset = 0;
    uint32_t sizeOut = 0;
    uint32_t stored = 0;
    int index = 0;
    while (
        index >= 0 && index < 4096 &&
        big.FindFileByHash(image.size() > 4 ? image[4] : 0, &offset, &sizeOut, &stored, &index)) {
        if (offset > image.size() || stored > image.size() - offset) {
            std::abort();
        }
        ++index;
    }
    (void)big.Locate("a");
    (void)big.Locate("data/a.txt");
    return 0;
}
