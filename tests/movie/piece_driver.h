#pragma once

// Drives a container parse function over bytes exactly as the streaming
// reader does (filters tried in order, an empty piece skipped unless it ends
// the request), so the parsers can be checked piece by piece and tap by tap.

#include <cstdint>
#include <functional>
#include <vector>

#include "core/files/stream/Stream.h"

namespace movietest {

using Bytes = std::vector<uint8_t>;

struct TapFilter {
    qz::core::filesys::Stream::FilterFunction function;
    int tap;
};

struct Piece {
    int tap = 0;
    Bytes bytes;
    bool last = false;
};

struct DriveResult {
    std::vector<Piece> pieces;
    bool ended = false;     // a piece or an empty answer ended the request
    uint32_t unparsed = 0;  // bytes no filter took
};

// `window` limits the bytes shown per call (the buffered part of a stream);
// 0 shows everything that is left.
DriveResult DrivePieces(const Bytes& bytes, qz::core::filesys::Stream::ParserFunction parser,
                        void* parserData, const std::vector<TapFilter>& filters, void* filterData,
                        uint32_t window = 0);

// Runs `body` on a booted machine (the parsers set their ready words with
// interrupts off) and expects a clean exit.
void OnMachine(const std::function<void()>& body);

// The pieces that went to one tap.
std::vector<Bytes> PiecesOf(const DriveResult& result, int tap);

}  // namespace movietest
