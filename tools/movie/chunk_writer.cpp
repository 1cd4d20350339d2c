#include "chunk_writer.h"

namespace moviewriter {

void PutLittle(Bytes* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void PutBig(Bytes* out, uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out->push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

void AppendChunk(Bytes* out, std::string_view id, const Bytes& payload) {
    for (int i = 0; i < 4; ++i) {
        out->push_back(i < static_cast<int>(id.size()) ? static_cast<uint8_t>(id[i]) : ' ');
    }
    PutLittle(out, static_cast<uint32_t>(payload.size() + 8), 4);
    out->insert(out->end(), payload.begin(), payload.end());
}

Bytes MakeChunk(std::string_view id, const Bytes& payload) {
    Bytes out;
    AppendChunk(&out, id, payload);
    return out;
}

Bytes MovieHeaderPayload(const MovieHeader& header) {
    Bytes out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(i < static_cast<int>(header.codec.size())
                          ? static_cast<uint8_t>(header.codec[i])
                          : ' ');
    }
    PutLittle(&out, header.width, 2);
    PutLittle(&out, header.height, 2);
    PutLittle(&out, header.frameCount, 4);
    PutLittle(&out, 0, 4);
    PutLittle(&out, header.rate, 4);
    PutLittle(&out, header.scale, 2);
    PutLittle(&out, 0, 2);
    return out;
}

namespace {

// A tag value in the fewest bytes the reader takes back unchanged: values
// of one to three bytes are sign-extended, so the top bit must stay clear.
void PutTag(Bytes* out, uint8_t tag, uint32_t value) {
    int bytes = 4;
    for (int n = 1; n < 4; ++n) {
        if (value < (1u << (8 * n - 1))) {
            bytes = n;
            break;
        }
    }
    out->push_back(tag);
    out->push_back(static_cast<uint8_t>(bytes));
    PutBig(out, value, bytes);
}

}  // namespace

Bytes AudioHeaderPayload(const AudioHeader& header) {
    Bytes out = {'P', 'T', 0, 0, 0, 0, 0, 0};
    PutTag(&out, 0x82, header.channels);
    PutTag(&out, 0x84, header.sampleRate);
    PutTag(&out, 0x85, header.sampleCount);
    PutTag(&out, 0xA0, header.codec);
    out.push_back(0xFF);
    return out;
}

Bytes AudioDataPayload(uint32_t samplesPerChannel, const std::vector<Bytes>& channelBlocks) {
    Bytes out;
    PutBig(&out, samplesPerChannel, 4);
    uint32_t offset = 0;
    for (const Bytes& blocks : channelBlocks) {
        PutBig(&out, offset, 4);
        offset += static_cast<uint32_t>(blocks.size());
    }
    for (const Bytes& blocks : channelBlocks) {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    return out;
}

Bytes SubtitlePayload(const Subtitle& subtitle) {
    Bytes out;
    PutLittle(&out, static_cast<uint32_t>(subtitle.startFrame), 4);
    PutLittle(&out, static_cast<uint32_t>(subtitle.endFrame), 4);
    PutLittle(&out, 0, 4);
    PutLittle(&out, 0, 4);
    PutLittle(&out, subtitle.x, 4);
    PutLittle(&out, subtitle.y, 4);
    out.insert(out.end(), subtitle.colour, subtitle.colour + 4);
    out.push_back(static_cast<uint8_t>(subtitle.horizontal));
    out.push_back(static_cast<uint8_t>(subtitle.vertical));
    PutLittle(&out, 0, 2);
    for (char16_t unit : subtitle.text) {
        PutLittle(&out, unit, 2);
    }
    return out;
}

Bytes SubtitleFile(const std::vector<Subtitle>& subtitles, std::string_view id) {
    Bytes out;
    for (const Subtitle& subtitle : subtitles) {
        AppendChunk(&out, id, SubtitlePayload(subtitle));
    }
    return out;
}

}  // namespace moviewriter
