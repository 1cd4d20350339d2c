#pragma once

// The Zindle stream format shared by every reader and writer: the header
// rule and the checked whole-buffer decoder. Compressed data comes from the
// disc, so every reader checks the input end, the output capacity and each
// copy's distance against what was produced.

#include <cstddef>
#include <cstdint>
#include <limits>

namespace qz::core::codec {

constexpr uint16_t kZindleMagic = 0x10FB;
constexpr uint16_t kZindleMagicMask = 0x3EFF;
constexpr uint16_t kZindleWideSizes = 0x8000;       // size fields of 4 bytes
constexpr uint16_t kZindleSmallWindow = 0x4000;     // the streaming decoder's 16 KiB window
constexpr uint16_t kZindleCompressedSize = 0x0100;  // the compressed size comes first

// Commands carry at most this many literals, and copies at most this many bytes.
constexpr uint32_t kZindleMaxLiteralRun = 112;
constexpr uint32_t kZindleMaxCopy = 1028;

// No command gives more than this many bytes per byte of the stream: the
// four-byte copy command yields at most kZindleMaxCopy bytes, the shorter
// copies yield far less for their two or three bytes, and every literal costs
// one stream byte for one byte out.
constexpr uint64_t kZindleMaxExpansion = kZindleMaxCopy / 4;

// The largest decompressed size a stream of `streamSize` bytes (its header of
// `headerSize` bytes included) can produce. Every reader refuses a header
// that declares more before allocating for it, so a hostile header cannot
// ask for gigabytes.
constexpr uint64_t MaxZindleOutput(uint64_t streamSize, uint64_t headerSize) {
    return streamSize > headerSize ? (streamSize - headerSize) * kZindleMaxExpansion : 0;
}

struct ZindleHeader {
    uint16_t flags = 0;
    uint32_t headerSize = 0;  // bytes before the first command
    uint32_t decompressedSize = 0;
};

// False when the magic is wrong or `available` does not hold the whole header.
bool ReadZindleHeader(const void* data, size_t available, ZindleHeader& header);

enum class ZindleStatus {
    kDone,       // the end command was reached with exactly the declared output
    kNeedInput,  // the input ended inside the stream
    kBad,        // a malformed stream: bad header, output past the declared size,
                 // a copy reaching before the start, or an early end command
    kOvertaken,  // in-place expansion: the output reached stored bytes not yet read
};

// The source is not inside the destination.
constexpr size_t kZindleNotInPlace = std::numeric_limits<size_t>::max() / 2;

struct ZindleDecodeResult {
    ZindleStatus status = ZindleStatus::kBad;
    uint32_t size = 0;    // the declared decompressed size (when the header was read)
    size_t consumed = 0;  // input bytes used, the end command included (when done)
};

// Decodes a whole stream. The destination must hold the declared size:
// a smaller capacity is a bad stream. For in-place expansion the source lies
// `sourceOffset` bytes into the destination, and decoding stops (kOvertaken)
// as soon as the output would reach stored bytes still to be read.
ZindleDecodeResult DecodeZindle(const void* source, size_t sourceSize, void* destination,
                                size_t capacity, size_t sourceOffset = kZindleNotInPlace);

}  // namespace qz::core::codec
