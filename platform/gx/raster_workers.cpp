#include "gx/raster_workers.h"

#include <algorithm>

#include "gx/rasterizer.h"

#if defined(__linux__)
#include <sched.h>
#endif

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx {

namespace {

std::atomic<int> gConfigured{0};

struct SharedPool {
    std::mutex mutex;  // guards `workers` being replaced
    std::unique_ptr<RasterWorkers> workers;
    std::atomic<bool> busy{false};
};

SharedPool& Pool() {
    static SharedPool pool;
    return pool;
}

int DefaultThreads() {
    return std::clamp(UsableCores(), 1, kMaxDefaultRasterThreads);
}

}  // namespace

int UsableCores() {
#if defined(__linux__)
    // The cores this process may run on: a run pinned to two cores of eight
    // with more threads than that only makes them wait for each other.
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return count;
        }
    }
#endif
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void SetRasterThreads(int count) {
    gConfigured.store(std::clamp(count, 0, kMaxRasterThreads));
}

int RasterThreads() {
    int configured = gConfigured.load();
    return configured > 0 ? configured : DefaultThreads();
}

RasterWorkers* AcquireRasterWorkers() {
    int threads = RasterThreads();
    if (threads <= 1) {
        return nullptr;
    }
    SharedPool& pool = Pool();
    bool expected = false;
    if (!pool.busy.compare_exchange_strong(expected, true)) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.workers || pool.workers->threads() != threads) {
        pool.workers.reset();
        pool.workers = std::make_unique<RasterWorkers>(threads);
    }
    return pool.workers.get();
}

void ReleaseRasterWorkers() {
    Pool().busy.store(false);
}

namespace {

// How many times a thread looks for work (or the producer for the threads'
// progress) before it sleeps: enough to bridge the gap between two draws
// without a system call, little enough not to hold a core others need.
constexpr int kSpins = 4000;

inline void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

RasterWorkers::RasterWorkers(int threads) : ring_(kCapacity) {
    for (int i = 0; i < threads; ++i) {
        workers_.push_back(std::make_unique<Worker>());
    }
    for (int i = 0; i < threads; ++i) {
        workers_[static_cast<size_t>(i)]->thread = std::thread([this, i] { Main(i); });
    }
}

RasterWorkers::~RasterWorkers() {
    Finish();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_.store(true);
    }
    work_.notify_all();
    for (auto& worker : workers_) {
        worker->thread.join();
    }
}

uint64_t RasterWorkers::Slowest() const {
    uint64_t slowest = UINT64_MAX;
    for (const auto& worker : workers_) {
        slowest = std::min(slowest, worker->done.load());
    }
    return slowest;
}

uint64_t RasterWorkers::SlowestCount() const {
    uint64_t slowest = UINT64_MAX;
    for (const auto& worker : workers_) {
        slowest = std::min(slowest, worker->counted.load());
    }
    return slowest;
}

template <typename Ready>
void RasterWorkers::WaitProducer(Ready&& ready) {
    for (int spin = 0; spin < kSpins; ++spin) {
        if (ready()) {
            return;
        }
        Pause();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    // A worker that finishes a job after this store sees it and wakes us;
    // one that finished before is seen by `ready`.
    producerWaiting_.store(true);
    done_.wait(lock, ready);
    producerWaiting_.store(false);
}

void RasterWorkers::Submit(const RasterJob& job) {
    if (submitted_ - slowestSeen_ >= kCapacity) {
        slowestSeen_ = Slowest();
        if (submitted_ - slowestSeen_ >= kCapacity) {
            // The ring is full: wait for the slowest to free the slot.
            WaitProducer([this] { return submitted_ - Slowest() < kCapacity; });
            slowestSeen_ = Slowest();
        }
    }
    ring_[submitted_ % kCapacity] = job;
    ++submitted_;
    published_.store(submitted_);
    // A thread going to sleep counts itself before it looks at `published_`
    // for the last time, so one of the two sides sees the other.
    if (sleepers_.load() > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        work_.notify_all();
    }
}

void RasterWorkers::Finish() {
    WaitProducer([this] { return Slowest() == submitted_; });
}

void RasterWorkers::RunOnEach(const RasterTask& task) {
    RasterJob job;
    job.task = &task;
    Submit(job);
    Finish();
}

uint64_t RasterWorkers::CollectPixels() {
    WaitProducer([this] { return SlowestCount() == submitted_; });
    uint64_t total = 0;
    for (const auto& worker : workers_) {
        total += worker->pixels.load(std::memory_order_relaxed);
    }
    const uint64_t counted = total - collected_;
    collected_ = total;
    return counted;
}

uint64_t RasterWorkers::CountJobs(uint64_t from, uint64_t to, int index) const {
    const int count = static_cast<int>(workers_.size());
    uint64_t pixels = 0;
    for (uint64_t n = from; n < to; ++n) {
        const RasterJob& job = ring_[n % kCapacity];
        if (job.task != nullptr || !job.count) {
            continue;
        }
        const DrawState& draw = *job.draw;
        TriangleSetup setup;
        if (!SetUpTriangle(job.v[0], job.v[1], job.v[2], draw.bounds, setup,
                           draw.pixel.antiAlias)) {
            continue;
        }
        // As the processor counts them: in the anti-aliased format every
        // pixel with a sample inside.
        pixels += draw.pixel.antiAlias
                      ? CountSampledCoverage(setup, draw.pixel.samples, kBandShift, count, index)
                      : CountCoverage(setup, kBandShift, count, index);
    }
    return pixels;
}

void RasterWorkers::Main(int index) {
    Worker& me = *workers_[static_cast<size_t>(index)];
    const int count = static_cast<int>(workers_.size());
    uint64_t next = 0;
    // Jobs counted ahead of shading: the producer waits for the counts
    // (the processor's time), not for the pixels.
    uint64_t counted = 0;
    uint64_t pixels = 0;
    for (;;) {
        uint64_t available = published_.load();
        for (int spin = 0; spin < kSpins && available == next; ++spin) {
            Pause();
            available = published_.load();
        }
        if (available == next) {
            std::unique_lock<std::mutex> lock(mutex_);
            sleepers_.fetch_add(1);
            work_.wait(lock, [&] { return stop_.load() || published_.load() > next; });
            sleepers_.fetch_sub(1);
            available = published_.load();
            if (available == next) {
                return;  // stopping with nothing left
            }
        }
        for (; next < available; ++next) {
            const uint64_t published = published_.load();
            if (counted < published) {
                pixels += CountJobs(counted, published, index);
                counted = published;
                me.pixels.store(pixels, std::memory_order_relaxed);
                me.counted.store(counted);
                if (producerWaiting_.load()) {
                    std::lock_guard<std::mutex> lock(mutex_);
                    done_.notify_all();
                }
            }
            const RasterJob& job = ring_[next % kCapacity];
            if (job.task != nullptr) {
                job.task->run(job.task->context, index, count);
            } else if (BandMeetsRows(job.top, job.bottom, kBandShift, count, index)) {
                me.shader.Bind(*job.draw);
                me.shader.ShadeTriangle(job.v[0], job.v[1], job.v[2], *job.efb, kBandShift, count,
                                        index);
            }
            me.done.store(next + 1);
            if (producerWaiting_.load()) {
                std::lock_guard<std::mutex> lock(mutex_);
                done_.notify_all();
            }
        }
    }
}

}  // namespace gx
