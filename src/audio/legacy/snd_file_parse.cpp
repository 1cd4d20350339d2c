// Header parsing of the legacy file players: chunk search, the AIFF sample
// rate's 80-bit float, and MPEG audio frame headers, ID3 tags and sync.

#include <cmath>
#include <cstring>

#include "audio/legacy/snd_file_players.h"

int32_t SNDI_getb(const uint8_t* data, int bytes) {
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value = value << 8 | data[i];
    }
    if (bytes >= 1 && bytes <= 3) {
        const uint32_t sign = 1u << (8 * bytes - 1);
        if ((value & sign) != 0) {
            value |= ~((sign << 1) - 1);
        }
    }
    return static_cast<int32_t>(value);
}

namespace Aur9 {

CListDStack memFormatHandlers;
CListDStack fileFormatHandlers;

namespace fileparse {
namespace {

constexpr int kMpeg1BitRates[16] = {0,   32,  40,  48,  56,  64,  80,  96,
                                    112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kMpeg2BitRates[16] = {0,  8,  16, 24,  32,  40,  48,  56,
                                    64, 80, 96, 112, 128, 144, 160, 0};
constexpr int kMpeg1Rates[3] = {44100, 48000, 32000};

uint32_t Word(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) << 24 | static_cast<uint32_t>(bytes[1]) << 16 |
           static_cast<uint32_t>(bytes[2]) << 8 | bytes[3];
}

}  // namespace
}  // namespace fileparse

using namespace fileparse;

const uint8_t* findchunk(const uint8_t* data, const char* id, uint32_t size) {
    if (data == nullptr || size < 4) {
        return nullptr;
    }
    const bool isData = std::memcmp(id, "data", 4) == 0;
    for (uint32_t i = 0; i + 4 <= size; ++i) {
        if (std::memcmp(data + i, id, 4) != 0) {
            continue;
        }
        // A placeholder "data" chunk of size 0 is not the one.
        if (isData && i + 8 <= size && Word(data + i + 4) == 0) {
            continue;
        }
        return data + i;
    }
    return nullptr;
}

double ConvertFromIeeeExtended(const uint8_t* bytes) {
    const int exponent = (bytes[0] & 0x7F) << 8 | bytes[1];
    const uint32_t high = Word(bytes + 2);
    const uint32_t low = Word(bytes + 6);
    double value = 0.0;
    if (exponent == 0 && high == 0 && low == 0) {
        value = 0.0;
    } else if (exponent == 0x7FFF) {
        value = HUGE_VAL;
    } else {
        value = std::ldexp(static_cast<double>(high), exponent - 16383 - 31) +
                std::ldexp(static_cast<double>(low), exponent - 16383 - 63);
    }
    return (bytes[0] & 0x80) != 0 ? -value : value;
}

int64_t ValidateChunkHeader(uint32_t word) {
    if ((word >> 8) == 0x544147) {  // "TAG"
        return -1;
    }
    if ((word >> 8) == 0x494433) {  // "ID3"
        return -2;
    }
    if (word == 0x52494646) {  // "RIFF"
        return -3;
    }
    const bool sync = (word & 0xFFE00000u) == 0xFFE00000u;
    const uint32_t bitRateIndex = (word >> 12) & 15;
    const uint32_t rateIndex = (word >> 10) & 3;
    if (!sync || bitRateIndex == 15 || rateIndex == 3) {
        return 0;
    }
    return word;
}

int parseLayer3(const uint8_t* frame, uint32_t available, MP3STATE* state) {
    if (frame == nullptr || available < 4) {
        return 0;
    }
    const uint32_t word = Word(frame);
    const int64_t valid = ValidateChunkHeader(word);
    if (valid <= 0) {
        return static_cast<int>(valid);
    }
    const int version = static_cast<int>((word >> 19) & 3);
    const int layer = static_cast<int>((word >> 17) & 3);
    const int bitRateIndex = static_cast<int>((word >> 12) & 15);
    const int rateIndex = static_cast<int>((word >> 10) & 3);
    const int padding = static_cast<int>((word >> 9) & 1);
    const int mode = static_cast<int>((word >> 6) & 3);
    if (layer == 0 || bitRateIndex == 0 || bitRateIndex == 15 || version == 1 || rateIndex == 3) {
        return 0;
    }
    int rate = kMpeg1Rates[rateIndex];
    if (version == 2) {
        rate /= 2;
    } else if (version == 0) {
        rate /= 4;
    }
    const bool mpeg1 = version == 3;
    const int bitRate = mpeg1 ? kMpeg1BitRates[bitRateIndex] : kMpeg2BitRates[bitRateIndex];
    int size = 144000 * bitRate / rate;
    if (!mpeg1) {
        size /= 2;
    }
    size += padding;
    if (state != nullptr) {
        state->version = version;
        state->bitRate = bitRate;
        state->sampleRate = rate;
        state->channels = mode == 3 ? 1 : 2;
        state->samplesPerFrame = mpeg1 ? 1152 : 576;
        state->frameSize = size;
    }
    return size;
}

uint32_t skipID3Tag(const uint8_t* tag) {
    return 10u + ((tag[6] & 0x7Fu) << 21 | (tag[7] & 0x7Fu) << 14 | (tag[8] & 0x7Fu) << 7 |
                  (tag[9] & 0x7Fu));
}

const uint8_t* FindSyncHeader(const uint8_t* data, uint32_t size) {
    if (data == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i + 4 <= size; ++i) {
        if (ValidateChunkHeader(Word(data + i)) != 0) {
            return data + i;
        }
    }
    return nullptr;
}

}  // namespace Aur9
