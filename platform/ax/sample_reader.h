#pragma once

// Fetches a voice's source samples one at a time from memory, in the voice's
// format, and moves its current address: across ADPCM frame headers, to the
// loop address after the end address of a looping voice, or to a stop after
// the end address of a one-shot voice. The decoder state lives in the voice's
// parameter block, so a voice continues seamlessly from frame to frame.

#include <cstdint>

#include "ax/sample_memory.h"
#include "rvl/ax.h"

namespace host::ax {

class SampleReader {
public:
    SampleReader(AXVoice& voice, const SampleMemory& memory);

    // The sample at the current address; moves past it. After the end sample
    // of a one-shot voice, or when the data lies outside both arenas (the
    // sample then reads as 0), the voice is stopped and Stopped() is true.
    int16_t Next();
    bool Stopped() const { return stopped_; }

private:
    int16_t ReadAdpcm(uint32_t address);
    int16_t ReadPcm16(uint32_t address);
    int16_t ReadPcm8(uint32_t address);
    // Moves the current address past the sample just read at `address`.
    void Advance(uint32_t address);
    // Makes `frame_` point at the ADPCM frame holding `address`; false when it
    // lies outside memory.
    bool LoadAdpcmFrame(uint32_t address);
    void Stop();

    AXVoice& voice_;
    const SampleMemory& memory_;
    const uint8_t* frame_ = nullptr;
    uint32_t frameIndex_ = 0;
    bool stopped_ = false;
};

}  // namespace host::ax
