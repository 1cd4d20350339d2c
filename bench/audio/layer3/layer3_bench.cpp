// The Layer III decoders on one core. "MP30" decodes a stereo 44.1 kHz
// stream and, in the same run, the peer (the reference decoder, libmpg123)
// decodes the same frames: the counter vs_libmpg123 is the peer's time over
// ours (the goal is 1 or more). Argument 1 runs our four-wide versions where
// the processor would take the AVX2 ones, as a processor without AVX2 does.
// The game's case follows: a four-channel "JL31" song at 32 kHz as a
// real-time factor. Times are thread CPU times.

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <vector>

#include "audio/engine/Decoder.h"
#include "audio/engine/JxLayer3DecBase.h"
#include "audio/engine/Layer3Dec.h"
#include "audio/engine/Layer3Transforms.h"
#include "audio/engine/System.h"
#include "bench_engine.h"
#include "l3_repack.h"
#include "lame_encoder.h"
#include "reference_decoder.h"

namespace {

using namespace qz::audio::core;

// CPU time of the calling thread: the machine is shared, and the decoders
// run on different threads (ours on the host machine's), so wall time would
// measure the neighbours.
double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::vector<int16_t> Music(int channels, int samples, double rate) {
    std::vector<int16_t> out(static_cast<size_t>(channels) * samples);
    for (int i = 0; i < samples; ++i) {
        const double t = i / rate;
        for (int c = 0; c < channels; ++c) {
            const double v = 0.3 * std::sin(2.0 * M_PI * (220.0 + 55.0 * c) * t) +
                             0.2 * std::sin(2.0 * M_PI * (900.0 + 400.0 * std::sin(t)) * t) +
                             0.1 * std::sin(2.0 * M_PI * 5200.0 * t + c);
            out[static_cast<size_t>(i) * channels + c] = static_cast<int16_t>(v * 30000.0);
        }
    }
    return out;
}

const std::vector<uint8_t>& StereoFrames() {
    static const std::vector<uint8_t> frames = [] {
        l3repack::EncodeOptions options;
        options.sampleRate = 44100;
        options.mode = l3repack::StereoMode::kJointStereo;
        options.kbps = 128;
        std::vector<uint8_t> out;
        std::string error;
        l3repack::EncodeLayer3(Music(2, 44100 * 4, 44100.0), options, &out, &error);
        return out;
    }();
    return frames;
}

// Decodes `data` from the start with `desc` until `samples` per channel are
// out, `rounds` times; the seconds spent.
double DecodeRounds(DecoderDesc* desc, const std::vector<uint8_t>& data, unsigned channels,
                    int samples, int rounds) {
    double seconds = 0.0;
    benchaudio::RunWithSystem([&](System* system) {
        system->Lock();
        DecoderRegistry* registry = system->GetDecoderRegistry();
        Decoder* decoder =
            registry->DecoderFactory(registry->RegisterDecoder(desc), channels, 4, system);
        system->Unlock();
        std::vector<float> buffer(channels * 256u);
        SampleBuffer view;
        view.mpData = buffer.data();
        view.mStride = 256;
        view.mCapacity = static_cast<u8>(channels);
        const double start = ThreadSeconds();
        for (int r = 0; r < rounds; ++r) {
            decoder->Feed(data.data(), samples, kFeedReset, 0, nullptr, 0,
                          static_cast<int>(data.size()));
            int done = 0;
            while (done < samples) {
                const int got = decoder->Decode(&view, 256);
                if (got <= 0) {
                    break;
                }
                benchmark::DoNotOptimize(buffer[0]);
                done += got;
            }
        }
        seconds = ThreadSeconds() - start;
        decoder->Release();
    });
    return seconds;
}

void BM_Mp30StereoAgainstLibmpg123(benchmark::State& state) {
    const std::vector<uint8_t>& frames = StereoFrames();
    const int samples = 44100 * 4;
    double ours = 0.0;
    double peer = 0.0;
    int rounds = 0;
    qz::audio::core::layer3::UseBaselineVectorsForTests(state.range(0) != 0);
    for (auto _ : state) {
        ours += DecodeRounds(Layer3Dec::GetDecoderDesc(), frames, 2, samples, 1);
        // The peer's samples are looked at and dropped, as ours are.
        const double start = ThreadSeconds();
        layer3test::DecodeWithReference(frames, 2, [](const float* interleaved, size_t) {
            benchmark::DoNotOptimize(interleaved[0]);
        });
        peer += ThreadSeconds() - start;
        ++rounds;
    }
    state.counters["ours_realtime_factor"] = ours > 0.0 ? rounds * 4.0 / ours : 0.0;
    state.counters["peer_realtime_factor"] = peer > 0.0 ? rounds * 4.0 / peer : 0.0;
    state.counters["vs_libmpg123"] = ours > 0.0 ? peer / ours : 0.0;
    qz::audio::core::layer3::UseBaselineVectorsForTests(false);
}
BENCHMARK(BM_Mp30StereoAgainstLibmpg123)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("four_wide_only")
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_Jl31FourChannelSong(benchmark::State& state) {
    static const l3repack::BlockStream song = [] {
        std::vector<l3repack::PairGranules> pairs(2);
        for (int p = 0; p < 2; ++p) {
            l3repack::EncodeOptions options;
            options.mode = l3repack::StereoMode::kJointStereo;
            options.reservoir = false;
            std::vector<uint8_t> frames;
            std::string error;
            l3repack::EncodeLayer3(Music(2, 32000 * 4, 32000.0), options, &frames, &error);
            l3repack::SplitGranules(frames, &pairs[p], &error);
        }
        return l3repack::BuildJl31(pairs, l3repack::RowsFor(32000 * 4));
    }();
    const int samples = 32000 * 4;
    double seconds = 0.0;
    int rounds = 0;
    for (auto _ : state) {
        seconds += DecodeRounds(JxLayer31Dec::GetDecoderDesc(), song.data, 4, samples, 1);
        ++rounds;
    }
    state.counters["realtime_factor"] = seconds > 0.0 ? rounds * 4.0 / seconds : 0.0;
}
BENCHMARK(BM_Jl31FourChannelSong)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
