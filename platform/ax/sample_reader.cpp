#include "ax/sample_reader.h"

#include "ax/adpcm.h"

namespace host::ax {

namespace {

// Nibbles 0 and 1 of an ADPCM frame are its header, never a sample.
constexpr uint32_t kAdpcmHeaderNibbles = 2;

bool IsAdpcmHeaderNibble(uint32_t address) {
    return (address % kAdpcmFrameNibbles) < kAdpcmHeaderNibbles;
}

uint32_t FirstSampleOfFrame(uint32_t address) {
    return address - (address % kAdpcmFrameNibbles) + kAdpcmHeaderNibbles;
}

}  // namespace

SampleReader::SampleReader(AXVoice& voice, const SampleMemory& memory)
    : voice_(voice), memory_(memory) {}

int16_t SampleReader::Next() {
    if (stopped_) {
        return 0;
    }
    const uint32_t address = voice_.addr.currentAddress;
    int16_t sample = 0;
    switch (voice_.addr.format) {
        case AX_FORMAT_PCM16:
            sample = ReadPcm16(address);
            break;
        case AX_FORMAT_PCM8:
            sample = ReadPcm8(address);
            break;
        default:
            sample = ReadAdpcm(address);
            break;
    }
    if (!stopped_) {
        Advance(voice_.addr.currentAddress);
    }
    return sample;
}

bool SampleReader::LoadAdpcmFrame(uint32_t address) {
    const uint32_t index = address / kAdpcmFrameNibbles;
    if (frame_ != nullptr && index == frameIndex_) {
        return true;
    }
    frame_ = memory_.Bytes(index * kAdpcmFrameBytes, kAdpcmFrameBytes);
    frameIndex_ = index;
    return frame_ != nullptr;
}

int16_t SampleReader::ReadAdpcm(uint32_t address) {
    // An address on a frame header (a loop or start address set one or two
    // nibbles early) plays from that frame's first sample, with the frame's
    // own predictor and scale.
    if (IsAdpcmHeaderNibble(address)) {
        address = FirstSampleOfFrame(address);
        voice_.addr.currentAddress = address;
        if (!LoadAdpcmFrame(address)) {
            Stop();
            return 0;
        }
        voice_.adpcm.predictorScale = frame_[0];
    }
    if (!LoadAdpcmFrame(address)) {
        Stop();
        return 0;
    }
    const uint32_t offset = address % kAdpcmFrameNibbles;
    const uint8_t byte = frame_[offset / 2];
    const uint32_t nibble = (offset & 1) != 0 ? byte & 15u : byte >> 4;
    AXVoiceAdpcm& adpcm = voice_.adpcm;
    const uint32_t predictor = AdpcmPredictor(adpcm.predictorScale);
    const int16_t sample = DecodeAdpcmSample(
        nibble, AdpcmScale(adpcm.predictorScale), adpcm.coefficients[predictor * 2],
        adpcm.coefficients[predictor * 2 + 1], adpcm.history1, adpcm.history2);
    adpcm.history2 = adpcm.history1;
    adpcm.history1 = sample;
    return sample;
}

int16_t SampleReader::ReadPcm16(uint32_t address) {
    // Sample data is stored big-endian, as the console's memory holds it.
    const uint8_t* bytes = address < 0x80000000u ? memory_.Bytes(address * 2, 2) : nullptr;
    if (bytes == nullptr) {
        Stop();
        return 0;
    }
    return static_cast<int16_t>(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
}

int16_t SampleReader::ReadPcm8(uint32_t address) {
    const uint8_t* bytes = memory_.Bytes(address, 1);
    if (bytes == nullptr) {
        Stop();
        return 0;
    }
    return static_cast<int16_t>(static_cast<int8_t>(bytes[0]) * 256);
}

void SampleReader::Advance(uint32_t address) {
    AXVoiceAddr& addr = voice_.addr;
    const bool adpcm = addr.format != AX_FORMAT_PCM16 && addr.format != AX_FORMAT_PCM8;
    uint32_t next = address + 1;
    if (adpcm && next % kAdpcmFrameNibbles == 0) {
        next += kAdpcmHeaderNibbles;
    }
    // The end is reached on the end address itself, or when the step jumps
    // over it (an end address on a frame header).
    const bool atEnd =
        address == addr.endAddress || (address < addr.endAddress && addr.endAddress < next);
    if (atEnd) {
        if (addr.looping == 0) {
            Stop();
            return;
        }
        addr.currentAddress = addr.loopAddress;
        if (adpcm) {
            voice_.adpcm.predictorScale = voice_.adpcmLoop.predictorScale;
            voice_.adpcm.history1 = voice_.adpcmLoop.history1;
            voice_.adpcm.history2 = voice_.adpcmLoop.history2;
        }
        return;
    }
    addr.currentAddress = next;
    if (adpcm && next % kAdpcmFrameNibbles == kAdpcmHeaderNibbles) {
        // A new frame: the DSP takes its predictor and scale from its header.
        if (!LoadAdpcmFrame(next)) {
            Stop();
            return;
        }
        voice_.adpcm.predictorScale = frame_[0];
    }
}

void SampleReader::Stop() {
    stopped_ = true;
    voice_.state = AX_VOICE_STOP;
}

}  // namespace host::ax
