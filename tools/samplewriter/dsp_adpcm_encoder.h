#pragma once

// The DSP-ADPCM encoder for the hardware players. Per channel it designs
// eight predictor coefficient pairs by least squares over the signal, then
// encodes each 14-sample frame with the predictor and scale that, tried
// against the host DSP's own decoding, come closest to the input; so the
// DSP's voices play exactly the encoder's reference decode. A looping
// sample records the decoder state at its loop start.
//
// WriteDspAdpcmSample lays a whole sample out in memory the way the hardware
// player reads it: the sample header without an 'H' prefix (codec 8, play
// type 0), the channel records and the channels' data, each channel's data
// starting 8-byte aligned from the sample's first byte (the DSP takes a
// frame header at every sixteenth nibble of the physical address, so an
// embedder only has to place the sample itself 8-aligned).

#include <cstdint>
#include <string>
#include <vector>

namespace samplewriter {

constexpr uint32_t kDspAdpcmFrameSamples = 14;
constexpr uint32_t kDspAdpcmFrameBytes = 8;
constexpr uint32_t kDspAdpcmMaxChannels = 6;

struct DspAdpcmChannel {
    int16_t coefficients[16] = {};
    uint16_t predictorScale = 0;  // the first frame's header
    uint16_t loopPredictorScale = 0;
    int16_t loopHistory1 = 0;      // the reference decode at loop start - 1
    int16_t loopHistory2 = 0;      // and at loop start - 2
    std::vector<uint8_t> data;     // whole frames
    std::vector<int16_t> decoded;  // the reference decode, one per input sample
};

// Eight pairs (c1, c2) in 11-bit fixed point, least-squares predictors of
// the signal's frames grouped into eight classes.
void DesignDspAdpcmCoefficients(const std::vector<int16_t>& samples, int16_t coefficients[16]);

// Encodes one channel; `loopStart` is read when `loop` is set and must lie
// inside the samples.
DspAdpcmChannel EncodeDspAdpcmChannel(const std::vector<int16_t>& samples, bool loop,
                                      uint32_t loopStart);

// The nibble offset of sample `index` from a channel's first nibble.
constexpr uint32_t DspAdpcmNibble(uint32_t index) {
    return index / kDspAdpcmFrameSamples * 16u + 2u + index % kDspAdpcmFrameSamples;
}

struct DspAdpcmSample {
    std::vector<uint8_t> bytes;  // header, payload and data
    uint32_t headerBytes = 0;
    uint32_t dataOffset = 0;  // from payload byte 8
    uint32_t loopNibble = 0;
    uint32_t endNibble = 0;
    uint32_t channelStride = 0;
    std::vector<DspAdpcmChannel> channels;
};

// Planar channels of one length (1 to 6 channels, at least one sample).
// False with `error` set for what the format or the players cannot hold.
bool WriteDspAdpcmSample(const std::vector<std::vector<int16_t>>& channels, uint32_t sampleRate,
                         bool loop, uint32_t loopStart, DspAdpcmSample* sample, std::string* error);

}  // namespace samplewriter
