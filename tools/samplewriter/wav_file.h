#pragma once

// 16-bit PCM WAV files with all their channels, for the sample commands.
// (The microphone's reader folds channels to mono; songs keep theirs.)

#include <cstdint>
#include <string>
#include <vector>

namespace samplewriter {

struct PcmWav {
    uint32_t sampleRate = 0;
    std::vector<std::vector<int16_t>> channels;  // planar
};

// Reads a RIFF/WAVE image of 16-bit PCM, 1-64 channels. Never reads outside
// the bytes; false with a message for anything else.
bool ReadPcmWav(const std::vector<uint8_t>& bytes, PcmWav* wav, std::string* error);

}  // namespace samplewriter
