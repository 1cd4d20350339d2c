// Karaoke charts from outside: the checks made on load, then the queries the
// pitch analyser, scorer and HUD make across the chart's time range and
// every lyric index. Nothing may be read outside the image or the records.

#include <cstdint>
#include <vector>

#include "audio/game/cSongInfo.h"
#include "engine_worker.h"

namespace {

void Exercise(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    Audio::cSongInfo chart;
    if (!chart.LoadImage(image.data(), image.size())) {
        return;
    }
    const int count = chart.GetVertexCount();
    for (int i = -1; i <= count && i < 256; ++i) {
        Audio::SongVertex* vertex = chart.GetVertexByIndex(i);
        (void)chart.GetTubeLength(vertex != nullptr ? vertex : chart.GetVertexByIndex(0));
        if (vertex != nullptr) {
            (void)chart.GetStartOfTube(vertex);
            (void)chart.GetEndOfTube(vertex);
            (void)chart.GetLyricsAt(vertex->mLyricIndex);
            (void)chart.GetVertexAfterTime(vertex->mTime, vertex);
            (void)chart.GetVertexBeforeTime(vertex->mTime, vertex);
        }
    }
    for (float ms : {-1.0f, 0.0f, 250.0f, 1000.0f, 1500.0f, 60000.0f, 1e30f}) {
        (void)chart.GetNote(ms);
        (void)chart.GetNextValidNote(ms);
        (void)chart.GetTubeAtTime(ms);
    }
    for (int page = -1; page <= chart.GetPageCount() && page < 64; ++page) {
        (void)chart.GetScoringPage(page);
    }
    chart.Reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    static auto* worker = new fuzzsupport::EngineWorker(&Exercise);
    worker->Run(data, size);
    return 0;
}
