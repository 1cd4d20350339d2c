#include "movie_mux.h"

#include <algorithm>

namespace moviewriter {

namespace {

constexpr uint32_t kBlockSamples = 28;

uint32_t ChunkSamples(const MovieContents& contents) {
    uint32_t samples = contents.audio.samplesPerChunk;
    if (samples == 0) {
        const uint64_t rate = std::max<uint32_t>(contents.header.rate, 1);
        samples = static_cast<uint32_t>(
            (uint64_t{contents.audio.sampleRate} * std::max<uint16_t>(contents.header.scale, 1) +
             rate - 1) /
            rate);
    }
    return std::max<uint32_t>((samples + kBlockSamples - 1) / kBlockSamples * kBlockSamples,
                              kBlockSamples);
}

// The XA data chunks of the whole sound, in time order.
std::vector<Bytes> AudioChunks(const MovieContents& contents, uint32_t chunkSamples) {
    const MuxAudio& audio = contents.audio;
    const size_t total = audio.channels.empty() ? 0 : audio.channels[0].size();
    std::vector<XaChannelEncoder> encoders(audio.channels.size(), XaChannelEncoder(audio.kind));
    std::vector<Bytes> chunks;
    for (size_t start = 0; start < total; start += chunkSamples) {
        const size_t count = std::min<size_t>(chunkSamples, total - start);
        std::vector<Bytes> blocks(audio.channels.size());
        for (size_t c = 0; c < audio.channels.size(); ++c) {
            encoders[c].Encode(audio.channels[c].data() + start, count, &blocks[c]);
        }
        chunks.push_back(AudioDataPayload(static_cast<uint32_t>(count), blocks));
    }
    return chunks;
}

std::string AudioId(const MovieContents& contents, const char* prefix, const char* whole) {
    return contents.audioStreamId.empty() ? std::string(whole)
                                          : prefix + contents.audioStreamId.substr(0, 2);
}

}  // namespace

MuxResult MuxMovie(const MovieContents& contents) {
    MuxResult result;
    MovieHeader header = contents.header;
    header.frameCount = static_cast<uint32_t>(contents.frames.size());
    AppendChunk(&result.movie, "MVhd", MovieHeaderPayload(header));
    for (const Bytes& data : contents.dataChunks) {
        AppendChunk(&result.movie, contents.dataChunkId, data);
    }

    std::vector<Bytes> audioChunks;
    uint32_t chunkSamples = kBlockSamples;
    if (contents.hasAudio) {
        chunkSamples = ChunkSamples(contents);
        AudioHeader audioHeader;
        audioHeader.channels = static_cast<uint32_t>(contents.audio.channels.size());
        audioHeader.sampleRate = contents.audio.sampleRate;
        audioHeader.sampleCount = contents.audio.channels.empty()
                                      ? 0
                                      : static_cast<uint32_t>(contents.audio.channels[0].size());
        Bytes& target = contents.separateAudio ? result.audio : result.movie;
        AppendChunk(&target, contents.separateAudio ? "SCHl" : AudioId(contents, "SH", "SCHl"),
                    AudioHeaderPayload(audioHeader));
        audioChunks = AudioChunks(contents, chunkSamples);
    }
    const std::string dataId = AudioId(contents, "SD", "SCDl");

    if (contents.separateAudio) {
        for (const Bytes& chunk : audioChunks) {
            AppendChunk(&result.audio, "SCDl", chunk);
        }
        audioChunks.clear();
    }

    // Sound leads the pictures by one frame: before picture k goes every data
    // chunk that starts before picture k + 1 is due.
    size_t nextAudio = 0;
    const uint64_t rate = std::max<uint32_t>(header.rate, 1);
    const uint64_t scale = std::max<uint16_t>(header.scale, 1);
    for (size_t k = 0; k < contents.frames.size(); ++k) {
        while (nextAudio < audioChunks.size() &&
               uint64_t{nextAudio} * chunkSamples * rate <=
                   uint64_t{k + 1} * scale * contents.audio.sampleRate) {
            AppendChunk(&result.movie, dataId, audioChunks[nextAudio++]);
        }
        AppendChunk(&result.movie, contents.frames[k].key ? "MV0K" : "MV0F",
                    contents.frames[k].payload);
    }
    while (nextAudio < audioChunks.size()) {
        AppendChunk(&result.movie, dataId, audioChunks[nextAudio++]);
    }
    return result;
}

namespace {

// A RIFF chunk: the size excludes the header, odd payloads get a pad byte.
void AppendRiffChunk(Bytes* out, std::string_view id, const Bytes& payload) {
    out->insert(out->end(), id.begin(), id.begin() + 4);
    PutLittle(out, static_cast<uint32_t>(payload.size()), 4);
    out->insert(out->end(), payload.begin(), payload.end());
    if (payload.size() % 2 != 0) {
        out->push_back(0);
    }
}

Bytes RiffList(std::string_view type, const Bytes& body) {
    Bytes payload(type.begin(), type.begin() + 4);
    payload.insert(payload.end(), body.begin(), body.end());
    Bytes out;
    AppendRiffChunk(&out, "LIST", payload);
    return out;
}

void PutFourcc(Bytes* out, const std::string& code) {
    for (int i = 0; i < 4; ++i) {
        out->push_back(i < static_cast<int>(code.size()) ? static_cast<uint8_t>(code[i]) : ' ');
    }
}

Bytes StreamHeader(const std::string& type, const std::string& handler, uint32_t scale,
                   uint32_t rate, uint32_t length, uint16_t width, uint16_t height) {
    Bytes out;
    PutFourcc(&out, type);
    PutFourcc(&out, handler);
    PutLittle(&out, 0, 4);  // flags
    PutLittle(&out, 0, 2);  // priority
    PutLittle(&out, 0, 2);  // language
    PutLittle(&out, 0, 4);  // initial frames
    PutLittle(&out, scale, 4);
    PutLittle(&out, rate, 4);
    PutLittle(&out, 0, 4);  // start
    PutLittle(&out, length, 4);
    PutLittle(&out, 0, 4);           // suggested buffer size
    PutLittle(&out, 0xFFFFFFFF, 4);  // quality
    PutLittle(&out, 0, 4);           // sample size
    PutLittle(&out, 0, 2);
    PutLittle(&out, 0, 2);
    PutLittle(&out, width, 2);
    PutLittle(&out, height, 2);
    return out;
}

}  // namespace

Bytes MuxAvi(const MovieContents& contents, const AviOptions& options) {
    const MovieHeader& header = contents.header;
    const uint32_t frames = static_cast<uint32_t>(contents.frames.size());
    const uint32_t rate = header.rate;
    const uint32_t scale = header.scale;

    Bytes mainHeader;
    PutLittle(&mainHeader, rate == 0 ? 0 : static_cast<uint32_t>(1000000ull * scale / rate), 4);
    PutLittle(&mainHeader, 0, 4);     // maximum bytes per second
    PutLittle(&mainHeader, 0, 4);     // padding granularity
    PutLittle(&mainHeader, 0x10, 4);  // has an index
    PutLittle(&mainHeader, frames, 4);
    PutLittle(&mainHeader, 0, 4);  // initial frames
    PutLittle(&mainHeader, 1 + (options.textStream ? 1 : 0) + (options.pcmRate != 0 ? 1 : 0), 4);
    PutLittle(&mainHeader, 0, 4);  // suggested buffer size
    PutLittle(&mainHeader, header.width, 4);
    PutLittle(&mainHeader, header.height, 4);
    for (int i = 0; i < 4; ++i) {
        PutLittle(&mainHeader, 0, 4);
    }

    Bytes bitmap;
    PutLittle(&bitmap, 40, 4);
    PutLittle(&bitmap, header.width, 4);
    PutLittle(&bitmap, header.height, 4);
    PutLittle(&bitmap, 1, 2);   // planes
    PutLittle(&bitmap, 24, 2);  // bit count
    PutFourcc(&bitmap, header.codec);
    PutLittle(&bitmap, uint32_t{header.width} * header.height * 3, 4);
    for (int i = 0; i < 4; ++i) {
        PutLittle(&bitmap, 0, 4);
    }

    Bytes videoStream;
    AppendRiffChunk(
        &videoStream, "strh",
        StreamHeader("vids", header.codec, scale, rate, frames, header.width, header.height));
    AppendRiffChunk(&videoStream, "strf", bitmap);

    Bytes headerLists;
    AppendRiffChunk(&headerLists, "avih", mainHeader);
    const Bytes videoList = RiffList("strl", videoStream);
    headerLists.insert(headerLists.end(), videoList.begin(), videoList.end());
    if (options.textStream) {
        Bytes textStream;
        AppendRiffChunk(&textStream, "strh", StreamHeader("txts", "    ", 1, 1, 0, 0, 0));
        AppendRiffChunk(&textStream, "strf", Bytes{'t', 'e', 'x', 't', 0});
        const Bytes textList = RiffList("strl", textStream);
        headerLists.insert(headerLists.end(), textList.begin(), textList.end());
    }

    const uint32_t pcmBytesPerFrame =
        rate == 0 ? 0 : static_cast<uint32_t>(uint64_t{options.pcmRate} * scale / rate) * 2;
    if (options.pcmRate != 0) {
        Bytes wave;
        PutLittle(&wave, 1, 2);  // PCM
        PutLittle(&wave, 1, 2);  // channels
        PutLittle(&wave, options.pcmRate, 4);
        PutLittle(&wave, options.pcmRate * 2, 4);
        PutLittle(&wave, 2, 2);   // block align
        PutLittle(&wave, 16, 2);  // bits per sample
        PutLittle(&wave, 0, 2);   // no extra bytes
        Bytes audioStream;
        AppendRiffChunk(
            &audioStream, "strh",
            StreamHeader("auds", "    ", 1, options.pcmRate, pcmBytesPerFrame / 2 * frames, 0, 0));
        AppendRiffChunk(&audioStream, "strf", wave);
        const Bytes audioList = RiffList("strl", audioStream);
        headerLists.insert(headerLists.end(), audioList.begin(), audioList.end());
    }

    Bytes movi;
    Bytes index;
    const Bytes junk(12, 0);
    for (uint32_t k = 0; k < frames; ++k) {
        if (options.junk && k > 0) {
            AppendRiffChunk(&movi, "JUNK", junk);
        }
        if (options.pcmRate != 0) {
            AppendRiffChunk(&movi, "01wb", Bytes(pcmBytesPerFrame, 0));
        }
        // Index offsets count from the "movi" form type.
        const uint32_t offset = static_cast<uint32_t>(movi.size() + 4);
        AppendRiffChunk(&movi, "00dc", contents.frames[k].payload);
        index.insert(index.end(), {'0', '0', 'd', 'c'});
        PutLittle(&index, contents.frames[k].key ? 0x10 : 0, 4);
        PutLittle(&index, offset, 4);
        PutLittle(&index, static_cast<uint32_t>(contents.frames[k].payload.size()), 4);
    }

    Bytes body = {'A', 'V', 'I', ' '};
    const Bytes hdrl = RiffList("hdrl", headerLists);
    body.insert(body.end(), hdrl.begin(), hdrl.end());
    if (options.junk) {
        AppendRiffChunk(&body, "JUNK", junk);
    }
    const Bytes moviList = RiffList("movi", movi);
    body.insert(body.end(), moviList.begin(), moviList.end());
    AppendRiffChunk(&body, "idx1", index);

    Bytes out = {'R', 'I', 'F', 'F'};
    PutLittle(&out, static_cast<uint32_t>(body.size()), 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

}  // namespace moviewriter
