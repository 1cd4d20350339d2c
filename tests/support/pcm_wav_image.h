#pragma once

// A RIFF/WAVE image of 16-bit PCM from planar channels, for tests that hand
// the sample tools a WAV file.

#include <cstdint>
#include <vector>

namespace testsupport {

inline std::vector<uint8_t> PcmWavImage(const std::vector<std::vector<int16_t>>& channels,
                                        uint32_t rate) {
    const uint32_t count = static_cast<uint32_t>(channels.size());
    const uint32_t frames = static_cast<uint32_t>(channels[0].size());
    std::vector<uint8_t> out;
    auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
        }
    };
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put(36 + frames * count * 2, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(1, 2);
    put(count, 2);
    put(rate, 4);
    put(rate * count * 2, 4);
    put(count * 2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(frames * count * 2, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        for (uint32_t c = 0; c < count; ++c) {
            put(static_cast<uint16_t>(channels[c][i]), 2);
        }
    }
    return out;
}

}  // namespace testsupport
