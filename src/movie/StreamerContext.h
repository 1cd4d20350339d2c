#pragma once

// The parse function's context for one queued file: how far the request has
// got, the optional throttle, and the header it fills.

#include <cstdint>

#include "movie/IContainerParser.h"

namespace qz::movie {

struct StreamerContext {
    // A header chunk with this id ends the request (unused by the player).
    const uint32_t* mpEndChunkId = nullptr;
    uint64_t mTotalBytes = 0;
    uint64_t mPosition = 0;
    uint8_t mAudioFileMode = 0;
    uint32_t mChunkCounter = 0;
    uint32_t mLowWatermark = 0;
    uint32_t mHighWatermark = 0;
    // Shared between the movie's streams: 1 filling, 0 delivering.
    uint8_t* mpThrottleState = nullptr;
    uint8_t mThrottleEnabled = 0;
    IContainerParser::ContainerHeader* mpHeader = nullptr;
    // The stream buffer's size, 0 when unknown: a chunk that cannot fit in it
    // would never be buffered whole, so the parser ends the request instead
    // of waiting for it for ever.
    uint32_t mBufferSize = 0;
};

// The parsers' throttle: once enabled, pieces are held back until the high
// watermark is buffered, then delivered until the buffer drops under the
// low one (both capped by the bytes the request has left). True to hold.
bool StreamThrottled(StreamerContext* context, unsigned int available);

}  // namespace qz::movie
