/*
 * Walks a byte buffer through a container parse function and records which filter took which
 * bytes, with helpers to run such checks on the test machine and to pick out one tap's pieces.
 * Each round shows the parser a fresh copy of the next bytes and asks the filters in order until
 * one takes something, then moves on by the size taken. The walk stops at the end of the bytes, at
 * a last-chunk answer, or when no filter moves it on.
 */
#include "piece_driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/machine.h"

namespace movietest {

using qz::core::filesys::Stream;

DriveResult DrivePieces(const Bytes& bytes, Stream::ParserFunction parser, void* parserData,
                        const std::vector<TapFilter>& filters, void* filterData, uint32_t window) {
    DriveResult result;
    size_t at = 0;
    Bytes shown;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        const auto available =
            static_cast<unsigned int>(window == 0 ? left : std::min<size_t>(left, window));
        // A copy of exactly the shown bytes, so reading past them is seen.
        shown.assign(bytes.begin() + static_cast<long>(at),
                     bytes.begin() + static_cast<long>(at + available));
        bool found = false;
        for (const TapFilter& filter : filters) {
            unsigned int size = 0;
            const Stream::ParseReturnValue answer =
                parser(shown.data(), available, 1, parserData, filter.function, filterData, &size);
            if (answer == Stream::kParseNoChunk) {
                continue;
            }
            // An answer larger than the shown bytes is cut to them: with a window of 4, an answer
            // of 10 takes 4, and the parser is asked again from there.
            size = std::min(size, available);
            if (size == 0 && answer != Stream::kParseLastChunk) {
                continue;
            }
            found = true;
            const bool last = answer == Stream::kParseLastChunk;
            if (size > 0) {
                result.pieces.push_back(
                    {filter.tap, Bytes(shown.begin(), shown.begin() + size), last});
            }
            at += size;
            if (last) {
                result.ended = true;
                result.unparsed = static_cast<uint32_t>(bytes.size() - at);
                return result;
            }
            break;
        }
        // The position did not move, so another round would show the same bytes again.
        if (!found) {
            break;
        }
    }
    result.unparsed = static_cast<uint32_t>(bytes.size() - at);
    return result;
}

void OnMachine(const std::function<void()>& body) {
    EXPECT_EQ(support::RunOnMachine(body), 0);
}

std::vector<Bytes> PiecesOf(const DriveResult& result, int tap) {
    std::vector<Bytes> pieces;
    for (const Piece& piece : result.pieces) {
        if (piece.tap == tap) {
            pieces.push_back(piece.bytes);
        }
    }
    return pieces;
}

}  // namespace movietest
