#pragma once

// The decoder of one chunk's compressed channel stream. A chunk's constants
// are unpacked once into an accessor (kept by the cache); sampling then
// reads the per-frame samples straight from the bank image.

#include <cstdint>

#include "core/math/Vector4.h"

struct tCmpFrameAccessor {
    // One vector per channel in group order (the cache slot's storage).
    t4Vector* consts = nullptr;
    const uint8_t* samples8 = nullptr;
    const uint8_t* samples8Half = nullptr;
    const uint8_t* samples16 = nullptr;
    const uint8_t* samples32 = nullptr;
    const uint8_t* groupCounts = nullptr;
    const uint8_t* channelMap = nullptr;
    // The chunk's frame count and channel count (0: the chunk is empty and
    // decodes to nothing).
    int frames = 0;
    int channelCount = 0;
};

// Unpacks the stream's header and constants into `acc`, whose `consts` must
// hold one vector per channel. The stream must have passed
// AdfCheckChunkStream; an empty stream leaves an accessor that writes nothing.
void dcmpInitFrameAccessor(tCmpFrameAccessor* acc, const unsigned char* stream, int frames);

// Writes every channel at local time t (frames): out[index] for each
// channel's output index, dropping indices at or past `outSize`.
void dcmpGetFrame(const tCmpFrameAccessor* acc, float t, int channels, float* out, int outSize);

// Writes only the channels whose output index i is in first ... first +
// count - 1, to out[i - first].
void dcmpGetFrameRange(const tCmpFrameAccessor* acc, float t, int first, int count, float* out);
