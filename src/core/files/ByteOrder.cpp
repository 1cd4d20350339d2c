#include "core/files/ByteOrder.h"

namespace JX::Endian {

uint32_t big_get(const void* bytes, long width) {
    if (width < 1 || width > 4) {
        return 0;
    }
    return static_cast<uint32_t>(big_get64(bytes, width));
}

uint64_t big_get64(const void* bytes, long width) {
    if (width < 1 || width > 8) {
        return 0;
    }
    const auto* data = static_cast<const unsigned char*>(bytes);
    uint64_t value = 0;
    for (long index = 0; index < width; ++index) {
        value = (value << 8) | data[index];
    }
    return value;
}

void big_put(void* bytes, uint64_t value, long width) {
    auto* data = static_cast<unsigned char*>(bytes);
    for (long index = width - 1; index >= 0; --index) {
        data[index] = static_cast<unsigned char>(value);
        value >>= 8;
    }
}

}  // namespace JX::Endian
