// Cuts arbitrary bytes with the AVI parse function through the movie
// stream's filters, with the buffered window and the stream buffer's size
// taken from the first bytes. Nothing may read outside the bytes, and the
// cutting must end.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine_worker.h"
#include "movie/ContainerParser_AVI.h"

namespace {

using qz::core::filesys::Stream;
using Parser = qz::movie::ContainerParser_AVI;

void Exercise(const uint8_t* data, size_t size) {
    if (size < 2) {
        return;
    }
    const uint32_t window = 4u + data[0] * 16u;
    const uint32_t bufferSize = data[1] % 2 == 0 ? 0 : window;
    const uint8_t* bytes = data + 2;
    const size_t length = size - 2;
    const Stream::FilterFunction filters[] = {&Parser::VideoFilterFunc, &Parser::HeaderFilterFunc,
                                              &Parser::AudioFilterFunc, &Parser::NULLFilterFunc};
    qz::movie::IContainerParser::ContainerHeader header;
    qz::movie::IContainerParser::FilterContext context;
    qz::movie::StreamerContext streamer;
    streamer.mTotalBytes = length;
    streamer.mpHeader = &header;
    streamer.mBufferSize = bufferSize;
    size_t at = 0;
    for (size_t steps = 0; at < length && steps <= length + 8; ++steps) {
        const auto available = static_cast<unsigned int>(std::min<size_t>(length - at, window));
        std::vector<uint8_t> shown(bytes + at, bytes + at + available);
        bool found = false;
        for (Stream::FilterFunction filter : filters) {
            unsigned int piece = 0;
            const Stream::ParseReturnValue result = Parser::ParseFunction(
                shown.data(), available, 1, &streamer, filter, &context, &piece);
            if (result == Stream::kParseNoChunk) {
                continue;
            }
            piece = std::min(piece, available);
            if (piece == 0 && result != Stream::kParseLastChunk) {
                continue;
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
