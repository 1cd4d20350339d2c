// Zindle decoding speed (whole buffer and streamed) on 4 MiB of mixed data,
// beside zlib and LZ4 on the same data.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "big_writer.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"
#include "support/zindle_fixture.h"

#if ENCORE_BENCH_ZLIB
#include <zlib.h>
#endif
#if ENCORE_BENCH_LZ4
#include <lz4.h>
#endif

namespace {

const std::vector<uint8_t>& Data() {
    static const std::vector<uint8_t> data = support::MixedData(4 << 20, 17);
    return data;
}

void ZindleWhole(benchmark::State& state) {
    const std::vector<uint8_t> packed = bigtool::ZindlePack(Data());
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        const auto result =
            qz::core::codec::DecodeZindle(packed.data(), packed.size(), out.data(), out.size());
        benchmark::DoNotOptimize(result.size);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
    state.counters["ratio"] =
        static_cast<double>(packed.size()) / static_cast<double>(Data().size());
}
BENCHMARK(ZindleWhole)->Unit(benchmark::kMillisecond);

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

void ZindleStreamed32K(benchmark::State& state) {
    const std::vector<uint8_t> packed = bigtool::ZindlePack(Data());
    std::vector<uint8_t> out(Data().size());
    HostAllocator allocator;
    for (auto _ : state) {
        qz::core::codec::ZindleInflate inflate(&allocator);
        size_t in = 0;
        inflate.SetOutputBuffer(out.data(), static_cast<unsigned>(out.size()));
        while (inflate.Exec(0) == 0) {
            const size_t step = std::min<size_t>(32768, packed.size() - in);
            if (step == 0) {
                break;
            }
            inflate.SetInputBuffer(packed.data() + in, static_cast<unsigned>(step));
            in += step;
        }
        benchmark::DoNotOptimize(inflate.GetOutputTotal());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(ZindleStreamed32K)->Unit(benchmark::kMillisecond);

#if ENCORE_BENCH_ZLIB
void ZlibUncompress(benchmark::State& state) {
    uLongf packedSize = compressBound(Data().size());
    std::vector<uint8_t> packed(packedSize);
    compress2(packed.data(), &packedSize, Data().data(), Data().size(), 6);
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        uLongf outSize = out.size();
        uncompress(out.data(), &outSize, packed.data(), packedSize);
        benchmark::DoNotOptimize(outSize);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
    state.counters["ratio"] = static_cast<double>(packedSize) / static_cast<double>(Data().size());
}
BENCHMARK(ZlibUncompress)->Unit(benchmark::kMillisecond);
#endif

#if ENCORE_BENCH_LZ4
void Lz4Decompress(benchmark::State& state) {
    std::vector<char> packed(LZ4_compressBound(static_cast<int>(Data().size())));
    const int packedSize =
        LZ4_compress_default(reinterpret_cast<const char*>(Data().data()), packed.data(),
                             static_cast<int>(Data().size()), static_cast<int>(packed.size()));
    std::vector<char> out(Data().size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(LZ4_decompress_safe(packed.data(), out.data(), packedSize,
                                                     static_cast<int>(out.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(Lz4Decompress)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
