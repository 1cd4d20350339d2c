#pragma once

// The legacy library's standard Layer III frame decoder: a thin object over
// the engine's frame decoder, which holds the bit reader, the reservoir and
// the filter banks. Nothing in the game creates one.

#include <cstdint>

#include "audio/engine/Layer3Dec.h"

namespace Snd {

class CMpegLayer3 {
public:
    static constexpr int kChannelStride = 1152;

    explicit CMpegLayer3(qz::audio::core::System* system);

    // Closes first when open; reads the frame header at `data`. 0, or -1
    // without data, with a refused header, or without memory for the
    // synthesis.
    int Open(const void* data, int size);
    void Close();
    // The next frame starts at `pointer`, which must lie in the opened
    // bytes (other pointers are ignored); the bit register is emptied.
    void Seek(const void* pointer);
    // 0, or -1 without the 11 sync bits or for a free-format bit rate.
    int ProcessHeader(uint32_t word);
    // Decodes the next frame: channel 0 at out, channel 1 at out + 1152,
    // 576 samples per channel and granule, at the 16-bit scale. 0, or -1
    // when the frame cannot be decoded (the caller skips it).
    int Decode(float* out);

    int Channels() const { return mDecoder.mChannels; }
    int SamplesPerFrame() const { return mDecoder.mLsf != 0 ? 576 : 1152; }
    bool IsOpen() const { return mOpen; }

private:
    qz::audio::core::Layer3Dec mDecoder;
    const uint8_t* mpStart = nullptr;
    const uint8_t* mpEnd = nullptr;
    const uint8_t* mpNext = nullptr;
    bool mOpen = false;
};

}  // namespace Snd
