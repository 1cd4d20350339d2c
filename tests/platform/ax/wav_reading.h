#pragma once

// Reads back the WAV files the host output writes, for the tests.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ax_test {

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
}

inline uint32_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes.at(at) | (bytes.at(at + 1) << 8) | (bytes.at(at + 2) << 16) |
           (static_cast<uint32_t>(bytes.at(at + 3)) << 24);
}

inline uint16_t Le16(const std::vector<uint8_t>& bytes, size_t at) {
    return static_cast<uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

// The header fields of a canonical 44-byte PCM WAV header.
struct WavInfo {
    bool valid = false;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    uint32_t dataBytes = 0;
};

inline WavInfo ParseWav(const std::vector<uint8_t>& bytes) {
    WavInfo info;
    if (bytes.size() < 44 || std::string(bytes.begin(), bytes.begin() + 4) != "RIFF" ||
        std::string(bytes.begin() + 8, bytes.begin() + 16) != "WAVEfmt " ||
        std::string(bytes.begin() + 36, bytes.begin() + 40) != "data") {
        return info;
    }
    info.channels = Le16(bytes, 22);
    info.sampleRate = Le32(bytes, 24);
    info.bits = Le16(bytes, 34);
    info.dataBytes = Le32(bytes, 40);
    info.valid = Le32(bytes, 4) == 36 + info.dataBytes && Le16(bytes, 20) == 1 &&
                 Le32(bytes, 16) == 16 &&
                 Le32(bytes, 28) == info.sampleRate * info.channels * info.bits / 8 &&
                 Le16(bytes, 32) == info.channels * info.bits / 8 &&
                 bytes.size() == 44 + size_t{info.dataBytes};
    return info;
}

}  // namespace ax_test
