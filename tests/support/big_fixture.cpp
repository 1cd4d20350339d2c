#include "support/big_fixture.h"

#include <cstddef>

namespace support {

std::vector<uint8_t> WideOffsetArchive(uint64_t offset, uint32_t size) {
    std::vector<uint8_t> image(64, 0);
    auto put = [&](size_t at, uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            image[at + static_cast<size_t>(i)] =
                static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
        }
    };
    image[0] = 'B';
    image[1] = 'I';
    image[2] = 'G';
    image[3] = '8';
    put(4, image.size(), 4);
    put(8, 1, 4);    // one entry
    put(12, 32, 4);  // header size
    put(16, offset, 8);
    put(24, size, 4);
    image[28] = 'a';
    return image;
}

}  // namespace support
