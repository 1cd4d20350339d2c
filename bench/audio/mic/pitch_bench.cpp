// The pitch analyser on one core. Each iteration feeds one second of a sung
// line as the microphone reads it, 60 reads of 364-392 samples, with the song
// time advancing a frame each read, so every read transforms, and most start
// a formant update with its spline and scoring. In the same run the peer, a
// plain YIN estimator, judges the same reads (one estimate per read).
// Counters: game_core = the analyser's share of one core at the 22,050 Hz
// input rate, yin_core the peer's, and vs_yin = the peer's time over ours.
// Times are thread CPU times, as the machine is shared.

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <vector>

#include "audio/game/cPitchAnalyzer.h"
#include "singer_voice.h"
#include "table_chart.h"
#include "yin_estimator.h"

namespace {

double ThreadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

constexpr uint32_t kRate = 22050;

// One second of a voice singing a rising line, with vibrato.
std::vector<int16_t> SungSecond() {
    singer::VoiceSynth synth(kRate, singer::Timbre::kPulse);
    std::vector<int16_t> samples;
    for (int i = 0; i < 4; ++i) {
        singer::Note note;
        note.midi = 55.0f + 3.0f * static_cast<float>(i);
        note.samples = kRate / 4;
        note.vibratoCents = 30.0f;
        note.onsetSamples = kRate * 6 / 100;
        synth.Sing(note, samples);
    }
    samples.resize(kRate + 4096, 0);
    return samples;
}

// 60 reads summing to one second: whole groups of 28 samples, 13 or 14 of them.
std::vector<int> ReadSizes() {
    std::vector<int> sizes;
    int total = 0;
    for (int i = 0; i < 60; ++i) {
        const int target = static_cast<int>(static_cast<long>(kRate) * (i + 1) / 60);
        int size = (target - total) / 28 * 28;
        if (size < 364) {
            size = 364;
        }
        if (size > 392) {
            size = 392;
        }
        sizes.push_back(size);
        total += size;
    }
    return sizes;
}

void BM_PitchAnalyzerSecondOfSinging(benchmark::State& state) {
    const std::vector<int16_t> samples = SungSecond();
    const std::vector<int> sizes = ReadSizes();
    mictest::TableChart chart = mictest::TableChart::Tube(0, 1000000, 57.0f);
    mictest::SessionScope scope(&chart);
    auto analyzer = std::make_unique<Audio::cPitchAnalyzer>();
    double gameSeconds = 0.0;
    double yinSeconds = 0.0;
    double checksum = 0.0;
    uint32_t frame = 0;
    int64_t seconds = 0;
    for (auto _ : state) {
        size_t at = 0;
        const double start = ThreadSeconds();
        for (int size : sizes) {
            chart.timeMs = 1000 + (frame++ * 1000) / 60;
            analyzer->Update(size, samples.data() + at, 0.0f);
            at += static_cast<size_t>(size);
        }
        const double middle = ThreadSeconds();
        at = 4096;
        for (int size : sizes) {
            at += static_cast<size_t>(size);
            checksum += mictest::YinPitch(samples.data(), at, 512, kRate);
        }
        const double end = ThreadSeconds();
        gameSeconds += middle - start;
        yinSeconds += end - middle;
        benchmark::DoNotOptimize(analyzer->GetDetectedNote());
        ++seconds;
    }
    benchmark::DoNotOptimize(checksum);
    const double input = static_cast<double>(seconds);
    state.counters["game_core"] = gameSeconds / input;
    state.counters["yin_core"] = yinSeconds / input;
    state.counters["vs_yin"] = gameSeconds > 0.0 ? yinSeconds / gameSeconds : 0.0;
}
BENCHMARK(BM_PitchAnalyzerSecondOfSinging)->Unit(benchmark::kMillisecond);

}  // namespace
