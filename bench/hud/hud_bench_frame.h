#pragma once

// Shared by the HUD frame benchmarks: the content's hud.big packed into
// memory, one timed frame (the HUD's quads, if any, then DrawFrame until the
// raster is idle), and the report of a HUD frame against the bare frame.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_packers.h"
#include "hud/HUDMan.h"
#include "render/ngc_graphics_man.h"
#include "rvl/vi.h"

namespace hudbench {

// The archive mkdisc writes from the content's recipes; empty (and `error`
// set) when it could not be packed.
inline std::vector<uint8_t> PackHudArchive(std::string* error) {
    namespace fs = std::filesystem;
    const fs::path archive =
        fs::temp_directory_path() / ("hud-bench-" + std::to_string(::getpid()) + ".big");
    if (!mkdisc::PackArchiveFolder(fs::path(ENCORE_CONTENT_DIR) / "data/textures/hud.big", archive,
                                   error)) {
        return {};
    }
    std::ifstream in(archive, std::ios::binary);
    std::vector<uint8_t> image{std::istreambuf_iterator<char>(in), {}};
    fs::remove(archive);
    return image;
}

inline double FrameSeconds(cNGCGraphicsMan& man, cHUDMan* hud) {
    const auto start = std::chrono::steady_clock::now();
    while (!man.IsRenderReady()) {
        VIWaitForRetrace();
    }
    if (hud != nullptr) {
        hud->Render();
    }
    man.DrawFrame();
    while (!man.IsRenderIdle()) {
        VIWaitForRetrace();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Milliseconds a frame of the HUD (`name`_frame_ms), its share of a 60 Hz
// frame, the bare frame and the ratio (`name`_over_bare).
inline void ReportFrames(benchmark::State& state, const std::string& name, double hudSeconds,
                         double bareSeconds) {
    const double frames = static_cast<double>(state.iterations());
    const double hudMs = frames > 0 ? 1000.0 * hudSeconds / frames : 0;
    const double bareMs = frames > 0 ? 1000.0 * bareSeconds / frames : 0;
    state.counters[name + "_frame_ms"] = hudMs;
    state.counters["share_of_16.7ms"] = hudMs / (1000.0 / 60.0);
    state.counters["bare_frame_ms"] = bareMs;
    state.counters[name + "_over_bare"] = bareMs > 0 ? hudMs / bareMs : 0;
}

}  // namespace hudbench
