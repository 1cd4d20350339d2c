#pragma once

// Builds RIFF/WAVE images in memory for the microphone tests.

#include <cstdint>
#include <string>
#include <vector>

namespace wavfixture {

struct Format {
    uint16_t code = 1;  // 1 PCM, 3 float, 0xFFFE extensible
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t subFormat = 1;  // for the extensible code
};

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

inline void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
}

inline std::vector<uint8_t> FormatChunk(const Format& format) {
    std::vector<uint8_t> body;
    uint16_t block = static_cast<uint16_t>(format.channels * (format.bits / 8));
    Put16(body, format.code);
    Put16(body, format.channels);
    Put32(body, format.rate);
    Put32(body, format.rate * block);
    Put16(body, block);
    Put16(body, format.bits);
    if (format.code == 0xFFFE) {
        Put16(body, 22);
        Put16(body, format.bits);
        Put32(body, 0);
        Put16(body, format.subFormat);
        for (int i = 0; i < 14; ++i) {
            body.push_back(0);
        }
    }
    return body;
}

// A whole file: format, any chunks in `extra` before the data, then the data.
inline std::vector<uint8_t> Wav(
    const Format& format, const std::vector<uint8_t>& data,
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& extra = {}) {
    std::vector<uint8_t> chunks;
    PutChunk(chunks, "fmt ", FormatChunk(format));
    for (const auto& [id, body] : extra) {
        PutChunk(chunks, id.c_str(), body);
    }
    PutChunk(chunks, "data", data);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put32(out, static_cast<uint32_t>(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

inline std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t sample : samples) {
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

}  // namespace wavfixture
