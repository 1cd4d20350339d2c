#include "wav_file.h"

namespace samplewriter {

namespace {

uint32_t Le(const uint8_t* p, int bytes) {
    uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

}  // namespace

bool ReadPcmWav(const std::vector<uint8_t>& bytes, PcmWav* wav, std::string* error) {
    *wav = PcmWav{};
    const size_t size = bytes.size();
    if (size < 12 || Le(bytes.data(), 4) != 0x46464952u || Le(bytes.data() + 8, 4) != 0x45564157u) {
        *error = "not a RIFF/WAVE file";
        return false;
    }
    uint32_t channels = 0;
    uint32_t bits = 0;
    uint32_t format = 0;
    size_t offset = 12;
    while (size - offset >= 8) {
        const uint32_t id = Le(bytes.data() + offset, 4);
        const uint32_t length = Le(bytes.data() + offset + 4, 4);
        offset += 8;
        if (length > size - offset) {
            *error = "a chunk runs past the end of the file";
            return false;
        }
        const uint8_t* body = bytes.data() + offset;
        if (id == 0x20746D66u) {  // "fmt "
            if (length < 16) {
                *error = "short fmt chunk";
                return false;
            }
            format = Le(body, 2);
            channels = Le(body + 2, 2);
            wav->sampleRate = Le(body + 4, 4);
            bits = Le(body + 14, 2);
            if (format == 0xFFFE && length >= 26) {
                format = Le(body + 24, 2);
            }
        } else if (id == 0x61746164u) {  // "data"
            if (format != 1 || bits != 16 || channels == 0 || channels > 64) {
                *error = "only 16-bit PCM of 1-64 channels is read";
                return false;
            }
            const size_t frames = length / (2u * channels);
            wav->channels.assign(channels, std::vector<int16_t>(frames));
            for (size_t i = 0; i < frames; ++i) {
                for (uint32_t c = 0; c < channels; ++c) {
                    wav->channels[c][i] =
                        static_cast<int16_t>(Le(body + 2 * (i * channels + c), 2));
                }
            }
            return true;
        }
        offset += length + (length & 1u);
        if (offset > size) {
            break;
        }
    }
    *error = "no data chunk";
    return false;
}

}  // namespace samplewriter
