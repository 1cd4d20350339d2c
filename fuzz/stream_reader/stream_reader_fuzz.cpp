// The streaming reader cutting outside bytes into chunks: memory requests
// read through a ring of a size taken from the input and cut by the
// default parser, by the movie chunk container's parser as the player sets
// up its movie and sound-file streams, or by a parser that answers what the
// bytes at the parse point say (a chunk size beyond what is there, nothing,
// or the end), standing for any parser meeting damaged data. The chunks are
// taken in the order the reader made them and given back a few behind, so
// the ring fills, stalls and wraps. Every chunk lies inside the ring and
// holds the next bytes of its request, a request that ends without a
// cancel, a dropped tail or its parser's last chunk has delivered every one
// of its bytes, the reader always comes to an end (a stall with nothing
// held only on a chunk larger than the ring can gather), and every record
// comes back.
//
// Input: byte 0 bits 0-1 the parser (default, movie, sound file, the
// bytes' own answers), bit 2 an unparsed tail dropped, bits 3-5 the chunks
// held before the oldest is given back, bit 6 the second request cancelled
// once the first chunk is taken; byte 1 the ring's size (128 + 64 x value
// bytes); byte 2 the read size (16 x value bytes, 0 for the stream's own
// choice); then up to four requests, each a 16-bit big-endian length and
// its bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "core/files/filesys/Manager.h"
#include "core/files/stream/Stream.h"
#include "core/files/stream/StreamRecords.h"
#include "engine_worker.h"
#include "host_allocator.h"
#include "length_prefixed_records.h"
#include "movie/ContainerParser_JXChunk.h"

namespace {

using qz::core::filesys::ChunkStruct;
using qz::core::filesys::Stream;
using qz::core::filesys::StreamStruct;
using Container = qz::movie::ContainerParser_JXChunk;

constexpr size_t kMostRequests = 4;

enum class Cutter { kDefault, kMovie, kSoundFile, kBytesSay };

hostsupport::HostAllocator* gAllocator = nullptr;

void StartFileSystem() {
    gAllocator = new hostsupport::HostAllocator();
    qz::core::filesys::Options options;
    options.mpAllocator = gAllocator;
    qz::core::filesys::Manager::CreateInstance(options);
}

// The answer is the kind (byte 0, modulo 3) and a chunk size (bytes 1-2,
// big-endian) at the parse point, whatever is available.
Stream::ParseReturnValue BytesSayParser(void* data, unsigned int available, int, void*,
                                        Stream::FilterFunction filter, void* filterData,
                                        unsigned int* size) {
    if (available < 3 || (filter != nullptr && !filter(data, filterData))) {
        return Stream::kParseNoChunk;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    *size = static_cast<unsigned int>(bytes[1] << 8 | bytes[2]);
    return static_cast<Stream::ParseReturnValue>(bytes[0] % 3);
}

// A request's parser and its data, and whether the parser ended the
// request with a last chunk (before its end, perhaps).
struct Cutting {
    Stream::ParserFunction parser = nullptr;
    void* data = nullptr;
    bool endedByParser = false;
};

Stream::ParseReturnValue RecordingParser(void* data, unsigned int available, int requestId,
                                         void* cuttingData, Stream::FilterFunction filter,
                                         void* filterData, unsigned int* size) {
    auto* cutting = static_cast<Cutting*>(cuttingData);
    const Stream::ParseReturnValue result =
        cutting->parser(data, available, requestId, cutting->data, filter, filterData, size);
    // The reader takes a last chunk whenever it is answered.
    if (result == Stream::kParseLastChunk) {
        cutting->endedByParser = true;
    }
    return result;
}

// The second tap of the bytes' own answers takes the chunks whose first
// byte has bit 2 set.
bool BitTwoFilter(void* data, void*) {
    return (*static_cast<const uint8_t*>(data) & 4) != 0;
}

// The oldest ready chunk of any tap: the next the reader made.
const ChunkStruct* NextReady(const Stream* tap) {
    for (const ChunkStruct* chunk = tap->mpStream->mpChunkHead; chunk != nullptr;
         chunk = chunk->mpLink) {
        if (chunk->mInfo.mState == 0) {
            return chunk;
        }
    }
    return nullptr;
}

void Exercise(const uint8_t* data, size_t size) {
    if (size < 3) {
        return;
    }
    const auto cutter = static_cast<Cutter>(data[0] & 3);
    const unsigned int flags = (data[0] & 4) != 0 ? Stream::kFlagDropTail : 0;
    const size_t held = (data[0] >> 3) & 7;
    const bool cancel = (data[0] & 0x40) != 0;
    const uint32_t ringSize = 128 + 64u * data[1];
    const int readSize = 16 * data[2];
    const fuzzsupport::LengthPrefixedRecords records =
        fuzzsupport::SplitLengthPrefixedRecords(data, size, 3, kMostRequests);
    const int live = gAllocator->Live();

    // An exact-size ring, so a byte read or written past it is seen.
    const auto ring = std::make_unique<uint8_t[]>(ringSize);
    Stream* first = Stream::Create(static_cast<int>(kMostRequests), ring.get(), ringSize, readSize,
                                   nullptr, nullptr, flags);
    if (first == nullptr) {
        return;
    }
    std::vector<Stream*> taps = {first};
    qz::movie::IContainerParser::FilterContext filters;
    // The first filter set takes over tap 1's; the others follow it in the
    // order they are tried.
    const auto addTap = [&](Stream::FilterFunction filter) {
        Stream* tap = first->CreateTap();
        if (tap == nullptr) {
            std::abort();
        }
        first->SetFilter(tap->TapNum(), filter, &filters);
        taps.push_back(tap);
    };
    Stream::ParserFunction parser = nullptr;
    switch (cutter) {
        case Cutter::kDefault:
            break;
        case Cutter::kMovie:
            // The player's movie stream: video, header, audio, the rest.
            parser = &Container::ParseFunction;
            first->SetFilter(first->TapNum(), &Container::VideoFilterFunc, &filters);
            addTap(&Container::HeaderFilterFunc);
            addTap(&Container::AudioFilterFunc);
            addTap(&Container::NULLFilterFunc);
            break;
        case Cutter::kSoundFile:
            parser = &Container::ParseFunction;
            first->SetFilter(first->TapNum(), &Container::AudioFilterFunc, &filters);
            addTap(&Container::NULLFilterFunc);
            break;
        case Cutter::kBytesSay:
            // Tap 2 is asked first; tap 1 takes whatever it leaves.
            parser = &BytesSayParser;
            addTap(&BitTwoFilter);
            first->SetFilter(first->TapNum(), nullptr, nullptr);
            break;
    }

    const size_t count = records.bytes.size();
    std::vector<qz::movie::IContainerParser::ContainerHeader> headers(count);
    std::vector<qz::movie::StreamerContext> contexts(count);
    std::vector<Cutting> cuttings(count);
    std::vector<int> requests(count, 0);
    // What each request has delivered so far, in the reader's order.
    std::vector<uint32_t> delivered(count, 0);
    for (size_t i = 0; i < count; ++i) {
        contexts[i].mTotalBytes = records.sizes[i];
        contexts[i].mAudioFileMode = cutter == Cutter::kSoundFile ? 1 : 0;
        contexts[i].mpHeader = &headers[i];
        contexts[i].mBufferSize = ringSize;
        cuttings[i] = {parser, &contexts[i], false};
        // The stream's own parser never ends a request before its end.
        requests[i] = first->QueueMem(records.bytes[i].get(), records.sizes[i],
                                      parser != nullptr ? &RecordingParser : nullptr, &cuttings[i]);
    }

    // Each step takes a chunk or gives back all held: a reader that never
    // ends would run out of them (every chunk holds at least one byte). A
    // stream left stalled with nothing held is left as the reader leaves it
    // (the input ends there), but only once its parser has been shown all
    // the ring can hold and has found no chunk in them: a chunk larger than
    // the ring, or a parser that never answers.
    std::deque<std::pair<Stream*, Stream::ChunkInfo*>> taken;
    bool cancelled = false;
    const size_t steps = 4 * (size + 16);
    size_t step = 0;
    for (; step < steps; ++step) {
        const ChunkStruct* next = NextReady(first);
        if (next == nullptr) {
            if (taken.empty()) {
                break;
            }
            for (const auto& [tap, chunk] : taken) {
                tap->ReleaseChunk(chunk);
            }
            taken.clear();
            continue;
        }
        const auto owner = std::find_if(taps.begin(), taps.end(), [&](const Stream* tap) {
            return tap->TapNum() == next->mInfo.mTapNum;
        });
        if (owner == taps.end()) {
            std::abort();
        }
        Stream::ChunkInfo* chunk = (*owner)->GetChunk();
        if (chunk != &next->mInfo) {
            std::abort();
        }
        const auto request = std::find(requests.begin(), requests.end(), chunk->mRequestId);
        if (chunk->mRequestId == 0 || request == requests.end()) {
            std::abort();
        }
        const auto index = static_cast<size_t>(request - requests.begin());
        const auto offset =
            reinterpret_cast<uintptr_t>(chunk->mpData) - reinterpret_cast<uintptr_t>(ring.get());
        if (chunk->mSize == 0 || offset > ringSize || chunk->mSize > ringSize - offset ||
            chunk->mSize > records.sizes[index] - delivered[index] ||
            std::memcmp(chunk->mpData, records.bytes[index].get() + delivered[index],
                        chunk->mSize) != 0) {
            std::abort();
        }
        delivered[index] += chunk->mSize;
        taken.emplace_back(*owner, chunk);
        if (taken.size() > held) {
            taken.front().first->ReleaseChunk(taken.front().second);
            taken.pop_front();
        }
        if (cancel && !cancelled && count > 1) {
            cancelled = true;
            first->CancelRequest(requests[1]);
        }
    }
    if (step == steps) {
        std::abort();
    }
    const StreamStruct* stream = first->mpStream;
    if (stream->mState == Stream::kStateStalled) {
        // Moved to the ring's start (at most 15 bytes in, for a file's
        // alignment), unparsed bytes stall only when fewer than 16 bytes of
        // room and the ring's 16-byte guard are left after them.
        const int64_t gatherable = (stream->mpBufferEnd - stream->mpBufferStart) - 15 - 32;
        if (stream->mpFill - stream->mpParse <= gatherable) {
            std::abort();
        }
    }
    for (size_t i = 0; i < count; ++i) {
        // Freed (0) or read complete: a request is freed only once it is
        // complete or cancelled.
        const int state = first->GetRequestState(requests[i]);
        const bool complete = state == Stream::kRequestReadComplete || state == 0;
        const bool cut = (cancelled && i == 1) || flags != 0 || cuttings[i].endedByParser;
        if (complete && !cut && delivered[i] != records.sizes[i]) {
            std::abort();
        }
    }
    for (const auto& [tap, chunk] : taken) {
        tap->ReleaseChunk(chunk);
    }
    first->Destroy();
    if (gAllocator->Live() != live) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: the machine's thread serves until the process ends.
    static auto* worker = new fuzzsupport::EngineWorker(&StartFileSystem, &Exercise);
    worker->Run(data, size);
    return 0;
}
