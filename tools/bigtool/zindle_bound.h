#pragma once

// The most bytes a Zindle stream can expand to, so that the tools refuse a
// header's declared size before they allocate for it.

#include <cstdint>

#include "core/files/zindle/ZindleFormat.h"

namespace bigtool {

// No command gives more than this many bytes per byte of the stream: the
// four-byte copy command yields at most kZindleMaxCopy bytes, the shorter
// copies yield far less for their two or three bytes, and every literal costs
// one stream byte for one byte out.
constexpr uint64_t kZindleMaxExpansion = qz::core::codec::kZindleMaxCopy / 4;

// The largest decompressed size a stream of `streamSize` bytes (its header of
// `headerSize` bytes included) can produce.
constexpr uint64_t MaxZindleOutput(uint64_t streamSize, uint64_t headerSize) {
    return streamSize > headerSize ? (streamSize - headerSize) * kZindleMaxExpansion : 0;
}

}  // namespace bigtool
