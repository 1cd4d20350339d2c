#pragma once

// Writers of the movie chunk container: chunks of a four-character id and a
// little-endian size that counts the 8-byte header, and the payloads of the
// header, audio and subtitle chunks.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace moviewriter {

using Bytes = std::vector<uint8_t>;

void PutLittle(Bytes* out, uint32_t value, int bytes);
void PutBig(Bytes* out, uint32_t value, int bytes);

// `id` must be four characters.
void AppendChunk(Bytes* out, std::string_view id, const Bytes& payload);
Bytes MakeChunk(std::string_view id, const Bytes& payload);

struct MovieHeader {
    std::string codec = "vp60";  // four characters
    uint16_t width = 0;
    uint16_t height = 0;
    uint32_t frameCount = 0;
    uint32_t rate = 30;
    uint16_t scale = 1;
};

// The "MVhd" payload.
Bytes MovieHeaderPayload(const MovieHeader& header);

struct AudioHeader {
    uint32_t channels = 1;
    uint32_t sampleRate = 32000;
    uint32_t sampleCount = 0;
    uint32_t codec = 10;  // XA blocks
};

// The audio header payload: an 8-byte patch header, then the tag list
// (channels, rate, sample count, codec) ended by 0xFF.
Bytes AudioHeaderPayload(const AudioHeader& header);

// The audio data payload: S, the channels' offsets after the offset table,
// then each channel's blocks.
Bytes AudioDataPayload(uint32_t samplesPerChannel, const std::vector<Bytes>& channelBlocks);

struct Subtitle {
    int32_t startFrame = 0;
    int32_t endFrame = -1;
    uint8_t colour[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    char horizontal = 'C';
    char vertical = 'B';
    uint32_t x = 0;
    uint32_t y = 0;
    std::u16string text;  // "\\n" stays as the two units the decoder breaks on
};

// A subtitle payload: the 32-byte header and the text's units.
Bytes SubtitlePayload(const Subtitle& subtitle);

// A subtitle file: one chunk of `id` per subtitle, in the given order.
Bytes SubtitleFile(const std::vector<Subtitle>& subtitles, std::string_view id = "ST00");

}  // namespace moviewriter
