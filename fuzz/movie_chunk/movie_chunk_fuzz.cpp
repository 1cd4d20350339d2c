// Cuts arbitrary bytes with the movie chunk container's parse function, as
// the streaming reader would through the movie, sound-file and subtitle
// filters, with the buffered window and the stream buffer's size taken from
// the first bytes; every sound payload is then decoded by the XA block
// decoder. Nothing may read outside the bytes, and the cutting must end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/files/ByteOrder.h"
#include "engine_worker.h"
#include "movie/ContainerParser_JXChunk.h"
#include "movie/MovieSnd.h"

namespace {

using qz::core::filesys::Stream;
using qz::movie::ContainerParser_JXChunk;
using Parser = ContainerParser_JXChunk;

struct Filter {
    Stream::FilterFunction function;
    int tap;
};

void DecodeSound(const uint8_t* payload, uint32_t size) {
    if (size < 4) {
        return;
    }
    // At most a few thousand samples: enough to walk every block the bytes hold.
    const uint32_t samples = std::min<uint32_t>(JX::Endian::big_get(payload, 4), 4096);
    std::vector<float> out(samples + 2);
    qz::movie::Snd::CJXXABLKDecf decoder;
    decoder.Feed(payload + 4, static_cast<int>(size - 4), static_cast<int>(samples));
    float* at = out.data() + 2;
    int got = 0;
    while ((got = decoder.Decode(&at, 1000)) > 0) {
        at += got;
    }
}

void Cut(const uint8_t* data, size_t size, const std::vector<Filter>& filters, bool audioFile,
         uint32_t window, uint32_t bufferSize) {
    qz::movie::IContainerParser::ContainerHeader header;
    qz::movie::IContainerParser::FilterContext context;
    context.mpSubtitleChunkId = "ST00";
    context.mpDataChunkId = "USR0";
    if (!audioFile && window % 2 == 0) {
        context.mpAudioStreamId = "01";
    }
    qz::movie::StreamerContext streamer;
    streamer.mTotalBytes = size;
    streamer.mAudioFileMode = audioFile ? 1 : 0;
    streamer.mpHeader = &header;
    streamer.mBufferSize = bufferSize;
    size_t at = 0;
    // A parse that never takes a byte must still end: one answer per byte.
    for (size_t steps = 0; at < size && steps <= size + 8; ++steps) {
        const auto available = static_cast<unsigned int>(std::min<size_t>(size - at, window));
        std::vector<uint8_t> shown(data + at, data + at + available);
        bool found = false;
        for (const Filter& filter : filters) {
            unsigned int piece = 0;
            const Stream::ParseReturnValue result = Parser::ParseFunction(
                shown.data(), available, 1, &streamer, filter.function, &context, &piece);
            if (result == Stream::kParseNoChunk) {
                continue;
            }
            piece = std::min(piece, available);
            if (piece == 0 && result != Stream::kParseLastChunk) {
                continue;
            }
            if (filter.tap == 2) {
                DecodeSound(shown.data(), piece);
            }
            at += piece;
            if (result == Stream::kParseLastChunk) {
                return;
            }
            found = true;
            break;
        }
        if (!found) {
            return;
        }
    }
}

void Exercise(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const uint32_t window = 8u + data[0] * 16u;
    const uint32_t bufferSize = data[1] % 2 == 0 ? 0 : window;
    const uint8_t* bytes = data + 2;
    const size_t length = size - 2;
    Cut(bytes, length,
        {{&Parser::VideoFilterFunc, 1},
         {&Parser::HeaderFilterFunc, 3},
         {&Parser::DataFilterFunc, 4},
         {&Parser::AudioFilterFunc, 2},
         {&Parser::NULLFilterFunc, 0}},
        false, window, bufferSize);
    Cut(bytes, length, {{&Parser::AudioFilterFunc, 2}, {&Parser::NULLFilterFunc, 0}}, true, window,
        bufferSize);
    Cut(bytes, length,
        {{&Parser::SubtitleFilterFunc, 5},
         {&Parser::SubtitleHeaderFilterFunc, 6},
         {&Parser::NULLFilterFunc, 0}},
        false, window, bufferSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
