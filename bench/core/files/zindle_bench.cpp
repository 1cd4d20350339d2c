// Zindle decoding speed (whole buffer and streamed) on 4 MiB of mixed data,
// each run beside zlib's inflate and LZ4's decoder on the same data; the
// "vs_zlib" and "vs_lz4" counters are how many times faster ours is.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "big_writer.h"
#include "core/files/zindle/ZindleFormat.h"
#include "core/files/zindle/ZindleInflate.h"
#include "host_allocator.h"
#include "peer_ratio.h"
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

const std::vector<uint8_t>& Packed() {
    static const std::vector<uint8_t> packed = bigtool::ZindlePack(Data());
    return packed;
}

// Decodes the whole stream at once into `out`.
void DecodeWhole(std::vector<uint8_t>& out) {
    const auto result =
        qz::core::codec::DecodeZindle(Packed().data(), Packed().size(), out.data(), out.size());
    if (result.status != qz::core::codec::ZindleStatus::kDone) {
        std::abort();
    }
}

// Decodes through the streaming decoder, fed 32 KiB of input at a time, as
// an archive member is read.
void DecodeStreamed(std::vector<uint8_t>& out) {
    hostsupport::HostAllocator allocator;
    qz::core::codec::ZindleInflate inflate(&allocator);
    size_t in = 0;
    inflate.SetOutputBuffer(out.data(), static_cast<unsigned>(out.size()));
    while (inflate.Exec(0) == qz::core::codec::ZindleInflate::kWorking) {
        const size_t step = std::min<size_t>(32768, Packed().size() - in);
        if (step == 0) {
            break;
        }
        inflate.SetInputBuffer(Packed().data() + in, static_cast<unsigned>(step));
        in += step;
    }
    if (inflate.GetOutputTotal() != Data().size()) {
        std::abort();
    }
}

void ZindleWhole(benchmark::State& state) {
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        DecodeWhole(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
    state.counters["ratio"] =
        static_cast<double>(Packed().size()) / static_cast<double>(Data().size());
}
BENCHMARK(ZindleWhole)->Unit(benchmark::kMillisecond);

void ZindleStreamed32K(benchmark::State& state) {
    std::vector<uint8_t> out(Data().size());
    for (auto _ : state) {
        DecodeStreamed(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Data().size()));
}
BENCHMARK(ZindleStreamed32K)->Unit(benchmark::kMillisecond);

#if ENCORE_BENCH_ZLIB
struct ZlibPeer {
    ZlibPeer() {
        uLongf size = compressBound(Data().size());
        packed.resize(size);
        compress2(packed.data(), &size, Data().data(), Data().size(), 6);
        packed.resize(size);
        out.resize(Data().size());
    }
    void operator()() {
        uLongf size = out.size();
        if (uncompress(out.data(), &size, packed.data(), packed.size()) != Z_OK) {
            std::abort();
        }
        benchmark::DoNotOptimize(out.data());
    }
    std::vector<uint8_t> packed;
    std::vector<uint8_t> out;
};

void ZindleWholeVsZlib(benchmark::State& state) {
    std::vector<uint8_t> out(Data().size());
    ZlibPeer zlib;
    benchpeer::CompareWithPeer(
        state, "zlib", 1, [&] { DecodeWhole(out); }, zlib);
}
BENCHMARK(ZindleWholeVsZlib)->Unit(benchmark::kMillisecond);

void ZindleStreamedVsZlib(benchmark::State& state) {
    std::vector<uint8_t> out(Data().size());
    ZlibPeer zlib;
    benchpeer::CompareWithPeer(
        state, "zlib", 1, [&] { DecodeStreamed(out); }, zlib);
}
BENCHMARK(ZindleStreamedVsZlib)->Unit(benchmark::kMillisecond);
#endif

#if ENCORE_BENCH_LZ4
void ZindleWholeVsLz4(benchmark::State& state) {
    std::vector<char> packed(LZ4_compressBound(static_cast<int>(Data().size())));
    const int packedSize =
        LZ4_compress_default(reinterpret_cast<const char*>(Data().data()), packed.data(),
                             static_cast<int>(Data().size()), static_cast<int>(packed.size()));
    std::vector<char> lz4Out(Data().size());
    std::vector<uint8_t> out(Data().size());
    benchpeer::CompareWithPeer(
        state, "lz4", 1, [&] { DecodeWhole(out); },
        [&] {
            benchmark::DoNotOptimize(LZ4_decompress_safe(packed.data(), lz4Out.data(), packedSize,
                                                         static_cast<int>(lz4Out.size())));
        });
    state.counters["lz4_ratio"] =
        static_cast<double>(packedSize) / static_cast<double>(Data().size());
}
BENCHMARK(ZindleWholeVsLz4)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
