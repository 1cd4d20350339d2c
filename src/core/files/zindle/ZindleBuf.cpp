#include "core/files/zindle/ZindleBuf.h"

#include "core/files/zindle/ZindleFormat.h"

namespace qz::core::codec {

uint32_t ZindleBuf::Decompress(void* destination, uint32_t capacity, const void* source,
                               uint32_t sourceSize) {
    if (source == nullptr) {
        return 0;
    }
    const ZindleDecodeResult result = DecodeZindle(source, sourceSize, destination, capacity);
    return result.status == ZindleStatus::kDone ? result.size : 0;
}

uint32_t ZindleBuf::GetDecompressedSize(const void* source, uint32_t available) {
    ZindleHeader header;
    return ReadZindleHeader(source, available, header) ? header.decompressedSize : 0;
}

}  // namespace qz::core::codec
