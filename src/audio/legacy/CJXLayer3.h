#pragma once

// The legacy library's decoder of the one-granule Layer III packets: each
// packet carries one granule behind a one-byte header, with its own main
// data. A thin object over the engine's granule core. Nothing in the game
// creates one.

#include <cstdint>
#include <memory>

#include "audio/engine/JxLayer3DecBase.h"

namespace Snd {

class CJXLayer3 {
public:
    static constexpr int kGranuleSamples = 576;

    CJXLayer3(qz::audio::core::System* system, int channels);

    // Closes first when open; reads the header byte at `data`. 0, or -1
    // without data or for a refused header.
    int Open(const void* data, int size);
    void Close();
    void Seek(const void* pointer);
    // The header byte: 0, or -1 for the reserved version or rate.
    int ProcessHeader(uint32_t header);
    // Decodes the packet at the read position into the output (576 samples
    // per channel, channel after channel, at the 16-bit scale); afterwards
    // PayloadSize() is the packet's length in bytes. 0, or -1 when it
    // cannot be decoded (the output is then silence).
    int Decode();

    const float* Output() const { return mOutput; }
    int PayloadSize() const { return mPayloadSize; }

private:
    qz::audio::core::JXLayer3Core mCore;
    int mChannels;
    float mOutput[2 * kGranuleSamples] = {};
    const uint8_t* mpStart = nullptr;
    const uint8_t* mpEnd = nullptr;
    const uint8_t* mpNext = nullptr;
    int mPayloadSize = 0;
    bool mOpen = false;
};

}  // namespace Snd
