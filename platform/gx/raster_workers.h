#pragma once

// Threads that shade triangles in parallel. The frame buffer is cut into
// bands of rows dealt out to the threads in turn; every thread goes through
// every triangle in submission order but shades only the rows of its own
// bands. A pixel is thus always written by one thread, in the order the
// triangles were drawn, and the frame buffer ends exactly as if one thread
// had shaded everything. The console's graphics processor is hardware of
// its own, so the host is free to spread its work over several cores.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gx/clipper.h"
#include "gx/draw_state.h"
#include "gx/efb.h"
#include "gx/pixel_shader.h"

namespace gx {

// Threads shading pixels: 1 shades on the graphics processor's own thread.
// 0 restores the default (the host's cores, at most kMaxDefaultRasterThreads).
// The output never depends on it. Takes effect at the next command run.
void SetRasterThreads(int count);
int RasterThreads();
constexpr int kMaxDefaultRasterThreads = 8;
constexpr int kMaxRasterThreads = 16;

struct RasterJob {
    ScreenVertex v[3];
    const DrawState* draw = nullptr;
    Efb* efb = nullptr;
};

class RasterWorkers {
public:
    static constexpr int kBandShift = 3;  // bands of 8 rows

    explicit RasterWorkers(int threads);
    ~RasterWorkers();
    RasterWorkers(const RasterWorkers&) = delete;
    RasterWorkers& operator=(const RasterWorkers&) = delete;

    int threads() const { return static_cast<int>(workers_.size()); }
    void Submit(const RasterJob& job);
    // Returns when every submitted job is shaded.
    void Finish();

private:
    static constexpr uint64_t kCapacity = 1024;
    static constexpr uint64_t kPublishEvery = 16;

    struct Worker {
        std::thread thread;
        PixelShader shader;
        uint64_t done = 0;  // jobs finished (guarded by mutex_)
    };

    void Publish();
    uint64_t SlowestLocked() const;
    void Main(int index);

    std::vector<RasterJob> ring_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::mutex mutex_;
    std::condition_variable work_;  // jobs published or stop
    std::condition_variable done_;  // a worker made progress
    uint64_t submitted_ = 0;        // producer only
    uint64_t slowestSeen_ = 0;      // producer only: a lower bound of every worker's progress
    uint64_t published_ = 0;        // guarded by mutex_
    bool stop_ = false;
};

// The process's raster threads, shared by every graphics processor: one
// processor at a time holds them (the others shade on their own thread).
// Returns null when they are busy or only one thread is configured.
RasterWorkers* AcquireRasterWorkers();
void ReleaseRasterWorkers();

}  // namespace gx
