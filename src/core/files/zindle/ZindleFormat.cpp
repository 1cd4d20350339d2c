#include "core/files/zindle/ZindleFormat.h"

#include <cstring>

#include "core/files/zindle/ZindleCopy.h"

namespace qz::core::codec {

bool ReadZindleHeader(const void* data, size_t available, ZindleHeader& header) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (data == nullptr || available < 2) {
        return false;
    }
    const auto flags = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    if ((flags & kZindleMagicMask) != kZindleMagic) {
        return false;
    }
    const size_t width = (flags & kZindleWideSizes) != 0 ? 4 : 3;
    const size_t fields = (flags & kZindleCompressedSize) != 0 ? 2 : 1;
    const size_t headerSize = 2 + width * fields;
    if (available < headerSize) {
        return false;
    }
    const uint8_t* size = bytes + 2 + width * (fields - 1);
    uint32_t value = 0;
    for (size_t index = 0; index < width; ++index) {
        value = (value << 8) | size[index];
    }
    header.flags = flags;
    header.headerSize = static_cast<uint32_t>(headerSize);
    header.decompressedSize = value;
    return true;
}

namespace {

// The decoder, once for separate buffers and once for in-place expansion,
// where the stored stream lies ahead of the output in the same buffer: there
// no byte may be written past the output, and literals move with memmove.
template <bool kInPlace>
ZindleDecodeResult Decode(const uint8_t* in, size_t sourceSize, uint8_t* out, size_t total,
                          size_t at, size_t sourceOffset, ZindleDecodeResult result) {
    size_t produced = 0;
    for (;;) {
        if (at >= sourceSize) {
            result.status = ZindleStatus::kNeedInput;
            return result;
        }
        const uint32_t b0 = in[at];
        size_t literals = 0;
        size_t distance = 0;
        size_t count = 0;
        bool end = false;
        if (b0 < 0x80) {
            if (sourceSize - at < 2) {
                result.status = ZindleStatus::kNeedInput;
                return result;
            }
            const uint32_t b1 = in[at + 1];
            literals = b0 & 3;
            distance = ((b0 & 0x60) << 3) + b1 + 1;
            count = ((b0 >> 2) & 7) + 3;
            at += 2;
        } else if (b0 < 0xC0) {
            if (sourceSize - at < 3) {
                result.status = ZindleStatus::kNeedInput;
                return result;
            }
            const uint32_t b1 = in[at + 1];
            const uint32_t b2 = in[at + 2];
            literals = b1 >> 6;
            distance = ((b1 & 0x3F) << 8) + b2 + 1;
            count = (b0 & 0x3F) + 4;
            at += 3;
        } else if (b0 < 0xE0) {
            if (sourceSize - at < 4) {
                result.status = ZindleStatus::kNeedInput;
                return result;
            }
            const uint32_t b1 = in[at + 1];
            const uint32_t b2 = in[at + 2];
            const uint32_t b3 = in[at + 3];
            literals = b0 & 3;
            distance = ((b0 & 0x10) << 12) + (b1 << 8) + b2 + 1;
            count = ((b0 & 0x0C) << 6) + b3 + 5;
            at += 4;
        } else if (b0 < 0xFC) {
            literals = ((b0 & 0x1F) + 1) * 4;
            at += 1;
        } else {
            literals = b0 & 3;
            end = true;
            at += 1;
        }
        if (sourceSize - at < literals) {
            result.status = ZindleStatus::kNeedInput;
            return result;
        }
        if (total - produced < literals) {
            result.status = ZindleStatus::kBad;
            return result;
        }
        if constexpr (kInPlace) {
            std::memmove(out + produced, in + at, literals);
        } else if (literals <= kZindleSlack && sourceSize - at >= kZindleSlack &&
                   total - produced >= kZindleSlack) {
            Copy16(out + produced, in + at);
        } else {
            std::memcpy(out + produced, in + at, literals);
        }
        at += literals;
        produced += literals;
        if (kInPlace && produced > sourceOffset + at) {
            result.status = ZindleStatus::kOvertaken;
            return result;
        }
        if (end) {
            result.status = produced == total ? ZindleStatus::kDone : ZindleStatus::kBad;
            result.consumed = at;
            return result;
        }
        if (count != 0) {
            if (distance > produced || total - produced < count) {
                result.status = ZindleStatus::kBad;
                return result;
            }
            if (!kInPlace && total - produced - count >= kZindleSlack) {
                CopyBackWide(out + produced, distance, count);
            } else {
                CopyBackExact(out + produced, distance, count);
            }
            produced += count;
            if (kInPlace && produced > sourceOffset + at) {
                result.status = ZindleStatus::kOvertaken;
                return result;
            }
        }
    }
}

}  // namespace

ZindleDecodeResult DecodeZindle(const void* source, size_t sourceSize, void* destination,
                                size_t capacity, size_t sourceOffset) {
    ZindleDecodeResult result;
    ZindleHeader header;
    if (!ReadZindleHeader(source, sourceSize, header)) {
        // A right magic whose size fields are cut off needs more input.
        const auto* bytes = static_cast<const uint8_t*>(source);
        if (source != nullptr && sourceSize < 2) {
            result.status = ZindleStatus::kNeedInput;
        } else if (source != nullptr &&
                   (((bytes[0] << 8) | bytes[1]) & kZindleMagicMask) == kZindleMagic) {
            result.status = ZindleStatus::kNeedInput;
        }
        return result;
    }
    result.size = header.decompressedSize;
    const size_t total = header.decompressedSize;
    if (total > capacity || destination == nullptr) {
        result.status = ZindleStatus::kBad;
        return result;
    }
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    if (sourceOffset == kZindleNotInPlace) {
        return Decode<false>(in, sourceSize, out, total, header.headerSize, sourceOffset, result);
    }
    return Decode<true>(in, sourceSize, out, total, header.headerSize, sourceOffset, result);
}

}  // namespace qz::core::codec
