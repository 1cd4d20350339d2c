// Decodes arbitrary bytes as one subtitle chunk payload for a frame taken
// from the first bytes, then narrows the text into buffers of every small
// size. Nothing may read or write outside the bytes and buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "movie/SubtitleDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4 || size > (1u << 16)) {
        return 0;
    }
    const int32_t frame =
        static_cast<int32_t>(static_cast<uint32_t>(data[0]) | data[1] << 8 | data[2] << 16 |
                             static_cast<uint32_t>(data[3]) << 24);
    const std::vector<uint8_t> payload(data + 4, data + size);
    qz::movie::SubtitleDecoder decoder;
    qz::movie::SubtitleRenderable record;
    if (!decoder.DecodePayload(payload.data(), static_cast<uint32_t>(payload.size()), frame,
                               &record)) {
        return 0;
    }
    // The record's own sizes must hold.
    if (record.mTextSize > 1024 || record.mTextSize % 2 != 0) {
        __builtin_trap();
    }
    for (uint32_t capacity = 0; capacity < 16; ++capacity) {
        std::vector<char> narrow(capacity == 0 ? 1 : capacity);
        qz::movie::Unicode2Ascii(narrow.data(), capacity, record.mpWideText);
    }
    return 0;
}
