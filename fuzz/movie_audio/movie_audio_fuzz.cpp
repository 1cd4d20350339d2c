// The movie's XA audio decoder over audio data chunks from outside. The rest
// of the input after its first byte is a movie (or a separate sound file)
// streamed from memory through the chunk container's parser as the player
// streams it, the audio payloads on the decoder's tap; the decoder pulls
// them until it has nothing more to give. Whatever a chunk's sample count
// and offset table say, the decoder reads nothing outside its chunks (every
// other byte of the ring is poisoned once the input is parsed), writes
// nothing outside the block it fills, and every record comes back.
//
// The first byte: bits 0-2 the decoder's channels (1 + value % 6), bits 3-4
// its rate and so the length of a pass (32,000, 48,000, 16,000 or 16 Hz,
// the last a pass of one frame), bit 5 a separate sound file instead of a
// movie, bit 6 the bytes queued twice with the second request handed to
// the decoder as a looping replay's, bit 7 blocks of 7 frames asked for
// instead of a pass.

#include <sanitizer/asan_interface.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/files/filesys/Manager.h"
#include "core/files/stream/Stream.h"
#include "core/files/stream/StreamRecords.h"
#include "engine_worker.h"
#include "host_allocator.h"
#include "movie/AudioDecoder_JXXA.h"
#include "movie/AudioRenderable.h"
#include "movie/ContainerParser_JXChunk.h"

namespace {

using qz::core::filesys::ChunkStruct;
using qz::core::filesys::Stream;
using qz::movie::AudioDecoder_JXXA;
using qz::movie::AudioRenderable;
using Parser = qz::movie::ContainerParser_JXChunk;

// The ring holds two copies of the largest input whole, so each request is
// parsed as it is queued and the parsed bytes can be poisoned at once.
constexpr uint32_t kLargestInput = 16u << 10;
constexpr uint32_t kRingBytes = 2 * kLargestInput + 256;
constexpr uint32_t kRates[4] = {32000, 48000, 16000, 16};
constexpr uint32_t kFewFrames = 7;

hostsupport::HostAllocator* gAllocator = nullptr;
uint8_t* gRing = nullptr;

void StartFileSystem() {
    gAllocator = new hostsupport::HostAllocator();
    qz::core::filesys::Options options;
    options.mpAllocator = gAllocator;
    qz::core::filesys::Manager::CreateInstance(options);
    gRing = static_cast<uint8_t*>(std::aligned_alloc(16, kRingBytes));
}

void Drain(Stream* tap) {
    while (Stream::ChunkInfo* chunk = tap->GetChunk()) {
        tap->ReleaseChunk(chunk);
    }
}

// Poisons every byte of the ring but those of the tap's ready chunks: what
// the decoder's tap does not get, the decoder must not read.
void PoisonAllBut(const Stream* tap) {
    ASAN_POISON_MEMORY_REGION(gRing, kRingBytes);
    for (const ChunkStruct* chunk = tap->mpNextChunk; chunk != nullptr; chunk = chunk->mpLink) {
        if (chunk->mInfo.mTapNum == tap->TapNum() && chunk->mInfo.mState == 0) {
            ASAN_UNPOISON_MEMORY_REGION(chunk->mInfo.mpData, chunk->mInfo.mSize);
        }
    }
}

void Exercise(const uint8_t* data, size_t size) {
    if (size < 1 || size - 1 > kLargestInput) {
        return;
    }
    const uint8_t options = data[0];
    const uint32_t channels = 1 + (options & 7) % 6;
    const uint32_t rate = kRates[(options >> 3) & 3];
    const bool soundFile = (options & 0x20) != 0;
    const bool replay = (options & 0x40) != 0;
    const bool fewFrames = (options & 0x80) != 0;
    const uint8_t* bytes = data + 1;
    const auto length = static_cast<uint32_t>(size - 1);
    const int live = gAllocator->Live();

    Stream* audioTap =
        Stream::Create(4, gRing, kRingBytes, 0, nullptr, nullptr, Stream::kFlagDropTail);
    if (audioTap == nullptr) {
        std::abort();
    }
    Stream* nullTap = audioTap->CreateTap();
    if (nullTap == nullptr) {
        std::abort();
    }
    qz::movie::IContainerParser::FilterContext filters;
    audioTap->SetFilter(audioTap->TapNum(), &Parser::AudioFilterFunc, &filters);
    audioTap->SetFilter(nullTap->TapNum(), &Parser::NULLFilterFunc, &filters);
    qz::movie::IContainerParser::ContainerHeader headers[2];
    qz::movie::StreamerContext contexts[2];
    int requests[2] = {};
    for (int i = 0; i < (replay ? 2 : 1); ++i) {
        contexts[i].mTotalBytes = length;
        contexts[i].mAudioFileMode = soundFile ? 1 : 0;
        contexts[i].mpHeader = &headers[i];
        contexts[i].mBufferSize = kRingBytes;
        requests[i] = audioTap->QueueMem(bytes, length, &Parser::ParseFunction, &contexts[i]);
    }
    // Every request is parsed as it is queued.
    Drain(nullTap);
    PoisonAllBut(audioTap);

    AudioDecoder_JXXA decoder(gAllocator);
    if (decoder.Init(gAllocator, rate, channels, 16, 0)) {
        decoder.SetStreamTapHandle(audioTap, requests[0]);
        if (replay) {
            decoder.SetStreamTapHandle(audioTap, requests[1]);
        }
        const uint32_t frames = fewFrames ? kFewFrames : decoder.GetPassLength();
        // An exact-size block, so a frame written past it is seen.
        std::vector<uint8_t> block(size_t{frames} * channels * 2);
        // Past the bytes fed, a chunk's declared samples decode as silence:
        // the frames are bounded by what every byte of a request could
        // hold (28 samples in 15 bytes at the densest) and one block more,
        // which keeps each input's work small (twice that ran at three
        // quarters of the rate).
        const uint64_t budget = (replay ? 2 : 1) * (uint64_t{length} / 15 + 1) * 28;
        uint64_t total = 0;
        while (total < budget) {
            AudioRenderable renderable;
            renderable.mpData = block.data();
            renderable.mSampleFrameCount = frames;
            renderable.mFlags = 0;
            AudioRenderable* pointer = &renderable;
            decoder.Decode(&pointer);
            if (renderable.mSampleFrameCount > frames) {
                std::abort();
            }
            if (renderable.mSampleFrameCount == 0) {
                break;
            }
            total += renderable.mSampleFrameCount;
        }
        if (decoder.GetTotalProduced() != total) {
            std::abort();
        }
    }
    decoder.Shutdown();
    ASAN_UNPOISON_MEMORY_REGION(gRing, kRingBytes);
    Drain(audioTap);
    audioTap->Destroy();
    // The stream's records and the decoder's buffers are all given back.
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
