// Zindle streams from outside: the whole-buffer decoder, the streaming
// decoder fed in chunks of sizes taken from the input, and in-place
// expansion must all stay in bounds and agree on well-formed streams.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"

namespace {

class HostAllocator final : public JX::Allocator::ICoreAllocator {
public:
    void* Alloc(unsigned long size, const char*, unsigned int) override {
        return std::malloc(size);
    }
    void* Alloc(unsigned long size, const char*, unsigned int, unsigned int,
                unsigned int) override {
        return std::malloc(size);
    }
    void Free(void* block, unsigned long) override { std::free(block); }
    int AddRef() override { return 1; }
    int Release() override { return 1; }
};

constexpr size_t kMaxOutput = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte chooses the chunk sizes of the streamed run.
    const size_t inStep = 1 + data[0] % 61;
    const size_t outStep = 1 + (data[0] >> 2) * 37;
    const uint8_t* stream = data + 1;
    const size_t streamSize = size - 1;

    std::vector<uint8_t> whole(kMaxOutput);
    const auto result =
        qz::core::codec::DecodeZindle(stream, streamSize, whole.data(), whole.size());

    HostAllocator allocator;
    qz::core::codec::ZindleInflate inflate(&allocator);
    std::vector<uint8_t> streamed(kMaxOutput);
    size_t in = 0;
    unsigned status = 0;
    for (int round = 0; round < 4000000; ++round) {
        if (inflate.GetInputAvailable() == 0 && in < streamSize) {
            const size_t step = std::min(inStep, streamSize - in);
            inflate.SetInputBuffer(stream + in, static_cast<unsigned>(step));
            in += step;
        }
        const size_t produced = inflate.GetOutputTotal();
        const size_t room = std::min(outStep, kMaxOutput - produced);
        inflate.SetOutputBuffer(streamed.data() + produced, static_cast<unsigned>(room));
        status = inflate.Exec(0);
        if (status != 0 || (in == streamSize && inflate.GetInputAvailable() == 0 &&
                            inflate.GetOutputAvailable() == room)) {
            break;
        }
    }
    if (result.status == qz::core::codec::ZindleStatus::kDone) {
        if (status != qz::core::codec::ZindleInflate::kFinished ||
            inflate.GetOutputTotal() != result.size ||
            std::memcmp(streamed.data(), whole.data(), result.size) != 0) {
            std::abort();
        }
        // In place, with the stored bytes at the end of a buffer 20 bytes
        // larger than the output.
        const size_t capacity = std::max<size_t>(result.size + 20, streamSize);
        std::vector<uint8_t> buffer(capacity);
        const size_t place = (capacity - streamSize) & ~size_t{3};
        std::memcpy(buffer.data() + place, stream, streamSize);
        const auto inPlace = qz::core::codec::DecodeZindle(buffer.data() + place, streamSize,
                                                           buffer.data(), capacity, place);
        if (inPlace.status == qz::core::codec::ZindleStatus::kDone &&
            std::memcmp(buffer.data(), whole.data(), result.size) != 0) {
            std::abort();
        }
    }
    return 0;
}
