#include "movie_info.h"

#include <cstring>
#include <string>

#include "core/files/ByteOrder.h"
#include "movie/AVIUtils.h"
#include "movie/ContainerParser_AVI.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie/SubtitleDecoder.h"

namespace movietool {

namespace {

using qz::movie::ContainerParser_JXChunk;
using qz::movie::IContainerParser;
namespace AVIUtils = qz::movie::AVIUtils;
namespace RIFFUtils = qz::movie::RIFFUtils;

std::string FourCharacters(const uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    }
    return text;
}

std::string FourCharacters(uint32_t littleValue) {
    const uint8_t bytes[4] = {
        static_cast<uint8_t>(littleValue), static_cast<uint8_t>(littleValue >> 8),
        static_cast<uint8_t>(littleValue >> 16), static_cast<uint8_t>(littleValue >> 24)};
    return FourCharacters(bytes);
}

std::string FormatName(uint32_t format) {
    const uint8_t bytes[4] = {static_cast<uint8_t>(format >> 24),
                              static_cast<uint8_t>(format >> 16), static_cast<uint8_t>(format >> 8),
                              static_cast<uint8_t>(format)};
    return FourCharacters(bytes);
}

const char* JustificationName(qz::movie::SUBTITLE_JUSTIFICATION justification) {
    switch (justification) {
        case qz::movie::SUBTITLE_JUSTIFICATION_LEFT:
            return "left";
        case qz::movie::SUBTITLE_JUSTIFICATION_CENTER:
            return "centre";
        case qz::movie::SUBTITLE_JUSTIFICATION_RIGHT:
            return "right";
        case qz::movie::SUBTITLE_JUSTIFICATION_TOP:
            return "top";
        case qz::movie::SUBTITLE_JUSTIFICATION_BOTTOM:
            return "bottom";
    }
    return "?";
}

// The narrow text with its line breaks shown as the two characters "\n".
std::string Shown(const char* text) {
    std::string shown;
    for (const char* c = text; *c != 0; ++c) {
        if (*c == '\n') {
            shown += "\\n";
        } else {
            shown += *c;
        }
    }
    return shown;
}

bool PrintChunks(const std::vector<uint8_t>& bytes, std::FILE* out, std::string* error) {
    size_t at = 0;
    unsigned pictures = 0;
    unsigned soundChunks = 0;
    unsigned subtitles = 0;
    qz::movie::SubtitleDecoder subtitleReader;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8) {
            *error = "a chunk header is cut short at byte " + std::to_string(at);
            return false;
        }
        const uint8_t* chunk = bytes.data() + at;
        const uint32_t size = RIFFUtils::Little32(chunk + 4);
        if (size < 8 || size > bytes.size() - at) {
            *error = "chunk \"" + FourCharacters(chunk) + "\" at byte " + std::to_string(at) +
                     " claims " + std::to_string(size) + " bytes";
            return false;
        }
        const std::string id = FourCharacters(chunk);
        if (id == "MVhd") {
            qz::movie::MovieHeaderInfo info;
            if (!ContainerParser_JXChunk::ReadMovieHeader(chunk, size, &info)) {
                *error = "the movie header cannot set a movie up (short, or a rate or scale of 0)";
                return false;
            }
            std::fprintf(out, "MVhd codec %s (%s) %ux%u, %u frames at %u/%u = %.3f fps\n",
                         FourCharacters(chunk + 8).c_str(), FormatName(info.mVideoFormat).c_str(),
                         info.mWidth, info.mHeight, info.mFrameCount, info.mRate, info.mScale,
                         static_cast<double>(info.mRate) / info.mScale);
        } else if (id == "SCHl" || id.compare(0, 2, "SH") == 0) {
            IContainerParser::ContainerHeader header;
            ContainerParser_JXChunk::ReadAudioHeader(chunk, size, &header);
            std::fprintf(out, "%s sound %s, %u channels at %u Hz, %u samples (%.3f s)\n",
                         id.c_str(), FormatName(header.mAudioFormat).c_str(), header.mChannels,
                         header.mSampleRate, header.mSampleCount,
                         static_cast<double>(header.mLength));
        } else if (id == "SCDl" || id.compare(0, 2, "SD") == 0) {
            ++soundChunks;
            if (size >= 12) {
                std::fprintf(out, "%s sound data, %u samples per channel, %u bytes\n", id.c_str(),
                             JX::Endian::big_get(chunk + 8, 4), size - 8);
            } else {
                std::fprintf(out, "%s sound data, %u bytes\n", id.c_str(), size - 8);
            }
        } else if (id[0] == 'M' && (id[1] == 'V' || id[1] == 'P')) {
            ++pictures;
            std::fprintf(out, "%s picture %u, %u bytes%s\n", id.c_str(), pictures - 1, size - 8,
                         size == 8 ? " (repeat)" : "");
        } else if (id.compare(0, 2, "ST") == 0) {
            ++subtitles;
            qz::movie::SubtitleRenderable record;
            if (subtitleReader.DecodePayload(chunk + 8, size - 8, 0, &record)) {
                std::fprintf(
                    out,
                    "%s subtitle frames %d to %d, colour %02x%02x%02x%02x, %s %s at %.0f,%.0f, "
                    "%u bytes of text: \"%s\"\n",
                    id.c_str(), record.mStartFrame, record.mEndFrame, record.mColour[0],
                    record.mColour[1], record.mColour[2], record.mColour[3],
                    JustificationName(record.mXJustification),
                    JustificationName(record.mYJustification),
                    static_cast<double>(record.mPositionX), static_cast<double>(record.mPositionY),
                    record.mTextSize, Shown(record.mpNarrowText).c_str());
            } else {
                std::fprintf(out, "%s subtitle too short (%u bytes), skipped\n", id.c_str(),
                             size - 8);
            }
        } else {
            std::fprintf(out, "%s %u bytes\n", id.c_str(), size - 8);
        }
        at += size;
    }
    std::fprintf(out, "%u pictures, %u sound chunks, %u subtitles\n", pictures, soundChunks,
                 subtitles);
    return true;
}

bool PrintAvi(const std::vector<uint8_t>& bytes, std::FILE* out, std::string* error) {
    const uint8_t* cursor = bytes.data();
    auto remaining = static_cast<uint32_t>(bytes.size() > 0xFFFFFFFFu ? 0xFFFFFFFFu : bytes.size());
    uint32_t streamType = 0;
    unsigned frames = 0;
    while (remaining > 0) {
        RIFFUtils::RIFFChunkHeader chunk;
        if (!RIFFUtils::ReadRIFFChunkHeader(cursor, remaining, chunk)) {
            *error = "a chunk header is cut short";
            return false;
        }
        if (chunk.id == AVIUtils::FCC_RIFF || chunk.id == AVIUtils::FCC_LIST) {
            uint32_t form = 0;
            if (!RIFFUtils::ReadFOURCC(cursor, remaining, form)) {
                *error = "a list type is cut short";
                return false;
            }
            std::fprintf(out, "%s %s\n", FourCharacters(chunk.id).c_str(),
                         FourCharacters(form).c_str());
            continue;
        }
        if (chunk.id == AVIUtils::FCC_idx1) {
            std::fprintf(out, "idx1 %u entries (the movie ends here)\n", chunk.size / 16);
            std::fprintf(out, "%u frame chunks\n", frames);
            return true;
        }
        const uint64_t padded = (uint64_t{chunk.size} + 1) & ~uint64_t{1};
        if (padded > remaining) {
            *error = "chunk \"" + FourCharacters(chunk.id) + "\" runs past the end";
            return false;
        }
        const uint8_t* body = cursor;
        uint32_t bodySize = chunk.size;
        if (chunk.id == AVIUtils::FCC_avih) {
            AVIUtils::AVIHeader header;
            if (!AVIUtils::ReadAVIHeader(body, bodySize, header)) {
                *error = "the main header is cut short";
                return false;
            }
            std::fprintf(out, "avih %ux%u, %u frames, %u streams\n", header.width, header.height,
                         header.totalFrames, header.streams);
        } else if (chunk.id == AVIUtils::FCC_strh) {
            AVIUtils::AVIStreamHeader header;
            if (!AVIUtils::ReadAVIStreamHeader(body, bodySize, header)) {
                *error = "a stream header is cut short";
                return false;
            }
            streamType = header.type;
            std::fprintf(out, "strh %s rate %u/%u, length %u\n",
                         FourCharacters(header.type).c_str(), header.rate, header.scale,
                         header.length);
        } else if (chunk.id == AVIUtils::FCC_strf && streamType == AVIUtils::FCC_vids) {
            AVIUtils::BitmapInfoHeader bitmap;
            if (!AVIUtils::ReadBitmapInfoHeader(body, bodySize, bitmap)) {
                *error = "a bitmap header is cut short";
                return false;
            }
            std::fprintf(out, "strf video %s\n", FourCharacters(bitmap.compression).c_str());
        } else if (chunk.id == AVIUtils::FCC_strf && streamType == AVIUtils::FCC_auds) {
            AVIUtils::WaveFormatEx wave;
            if (!AVIUtils::ReadWaveFormatEx(body, bodySize, chunk.size, wave, nullptr, 0)) {
                *error = "a wave format is cut short";
                return false;
            }
            std::fprintf(out, "strf sound tag %u, %u channels at %u Hz, %u bits\n", wave.formatTag,
                         wave.channels, wave.samplesPerSec, wave.bitsPerSample);
        } else {
            const auto type = static_cast<uint16_t>(chunk.id >> 16);
            if (type == AVIUtils::TCC_chunkTypeDIBcompressed ||
                type == AVIUtils::TCC_chunkTypeDIBbits) {
                ++frames;
            }
            std::fprintf(out, "%s %u bytes\n", FourCharacters(chunk.id).c_str(), chunk.size);
        }
        cursor += padded;
        remaining -= static_cast<uint32_t>(padded);
    }
    *error = "no index chunk";
    return false;
}

}  // namespace

bool PrintMovieInfo(const std::vector<uint8_t>& bytes, std::FILE* out, std::string* error) {
    if (bytes.size() < 8) {
        *error = "too short for a movie file";
        return false;
    }
    const uint8_t* cursor = bytes.data();
    uint32_t remaining = 8;
    RIFFUtils::RIFFChunkHeader first;
    RIFFUtils::ReadRIFFChunkHeader(cursor, remaining, first);
    if (qz::movie::ContainerParser_AVI::DiscoverFormat(first) == 0) {
        return PrintAvi(bytes, out, error);
    }
    if (ContainerParser_JXChunk::DiscoverFormat(first) == 0) {
        return PrintChunks(bytes, out, error);
    }
    *error = "neither a chunk-container nor a RIFF/AVI movie";
    return false;
}

}  // namespace movietool
