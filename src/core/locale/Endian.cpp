#include "core/locale/Endian.h"

namespace JX::Endian {

uint32_t little_get(const void* bytes, int byteCount) {
    if (byteCount < 1 || byteCount > 4) {
        return 0;
    }
    const auto* data = static_cast<const uint8_t*>(bytes);
    uint32_t value = 0;
    for (int index = byteCount - 1; index >= 0; --index) {
        value = (value << 8) | data[index];
    }
    return value;
}

}  // namespace JX::Endian
