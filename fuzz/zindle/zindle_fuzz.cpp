// Zindle streams from outside: the whole-buffer decoder, the streaming
// decoder fed in chunks of sizes taken from the input, and in-place
// expansion must all stay in bounds and agree on well-formed streams.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"
#include "host_allocator.h"
#include "reused_host_blocks.h"

namespace {

// The work per input is bounded so the target runs thousands of inputs a
// second: buffers are sized from what the header declares (never more than
// the stream can give, nor kMaxOutput), and the streamed run's steps grow
// with the sizes so that it takes at most a few thousand rounds. kMaxOutput
// is several of the streaming decoder's windows, and small enough that each
// buffer comes from the sanitizer's pooled blocks: a larger one is a fresh
// mapping per input, paged in and unmapped again, which cost more than the
// decoding.
constexpr size_t kMaxOutput = 96 << 10;
constexpr size_t kTargetRounds = 2048;
constexpr int kMaxRounds = 4 * kTargetRounds + 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const uint8_t* stream = data + 1;
    const size_t streamSize = size - 1;
    qz::core::codec::ZindleHeader header;
    size_t capacity = 0;
    if (qz::core::codec::ReadZindleHeader(stream, streamSize, header)) {
        capacity = std::min<uint64_t>(
            {header.decompressedSize,
             qz::core::codec::MaxZindleOutput(streamSize, header.headerSize), kMaxOutput});
    }
    // The first byte chooses the chunk sizes of the streamed run.
    const size_t inStep = std::max<size_t>(1 + data[0] % 61, streamSize / kTargetRounds);
    const size_t outStep = std::max<size_t>(1 + (data[0] >> 2) * 37, capacity / kTargetRounds);

    std::vector<uint8_t> whole(capacity);
    uint8_t nothing = 0;
    const auto result = qz::core::codec::DecodeZindle(
        stream, streamSize, whole.empty() ? &nothing : whole.data(), whole.size());

    // The decoder's window (128 KiB for the large window) is kept for the
    // next input rather than mapped afresh (reused_host_blocks.h).
    static hostsupport::HostAllocator allocator(fuzzsupport::ReusedHostBlockSource());
    qz::core::codec::ZindleInflate inflate(&allocator);
    std::vector<uint8_t> streamed(capacity);
    size_t in = 0;
    unsigned status = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        if (inflate.GetInputAvailable() == 0 && in < streamSize) {
            const size_t step = std::min(inStep, streamSize - in);
            inflate.SetInputBuffer(stream + in, static_cast<unsigned>(step));
            in += step;
        }
        const size_t produced = inflate.GetOutputTotal();
        const size_t room = std::min(outStep, capacity - produced);
        inflate.SetOutputBuffer(streamed.empty() ? &nothing : streamed.data() + produced,
                                static_cast<unsigned>(room));
        status = inflate.Exec(0);
        if (status != 0 || (in == streamSize && inflate.GetInputAvailable() == 0 &&
                            inflate.GetOutputAvailable() == room)) {
            break;
        }
    }
    if (result.status == qz::core::codec::ZindleStatus::kDone) {
        if (status != qz::core::codec::ZindleInflate::kFinished ||
            inflate.GetOutputTotal() != result.size ||
            (result.size != 0 && std::memcmp(streamed.data(), whole.data(), result.size) != 0)) {
            std::abort();
        }
        // In place, with the stored bytes at the end of a buffer 20 bytes
        // larger than the output.
        const size_t room = std::max<size_t>(result.size + 20, streamSize);
        std::vector<uint8_t> buffer(room);
        const size_t place = (room - streamSize) & ~size_t{3};
        std::memcpy(buffer.data() + place, stream, streamSize);
        const auto inPlace = qz::core::codec::DecodeZindle(buffer.data() + place, streamSize,
                                                           buffer.data(), room, place);
        if (inPlace.status == qz::core::codec::ZindleStatus::kDone && result.size != 0 &&
            std::memcmp(buffer.data(), whole.data(), result.size) != 0) {
            std::abort();
        }
    }
    return 0;
}
