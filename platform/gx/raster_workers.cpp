#include "gx/raster_workers.h"

#include <algorithm>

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
    unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, kMaxDefaultRasterThreads);
}

}  // namespace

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
        stop_ = true;
    }
    work_.notify_all();
    for (auto& worker : workers_) {
        worker->thread.join();
    }
}

uint64_t RasterWorkers::SlowestLocked() const {
    uint64_t slowest = UINT64_MAX;
    for (const auto& worker : workers_) {
        slowest = std::min(slowest, worker->done);
    }
    return slowest;
}

void RasterWorkers::Publish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (published_ == submitted_) {
            return;
        }
        published_ = submitted_;
    }
    work_.notify_all();
}

void RasterWorkers::Submit(const RasterJob& job) {
    if (submitted_ - slowestSeen_ >= kCapacity) {
        std::unique_lock<std::mutex> lock(mutex_);
        slowestSeen_ = SlowestLocked();
        if (submitted_ - slowestSeen_ >= kCapacity) {
            // The ring is full: let the threads see everything, wait for the
            // slowest to free the slot.
            published_ = submitted_;
            work_.notify_all();
            done_.wait(lock, [this] { return submitted_ - SlowestLocked() < kCapacity; });
            slowestSeen_ = SlowestLocked();
        }
    }
    ring_[submitted_ % kCapacity] = job;
    ++submitted_;
    if (submitted_ % kPublishEvery == 0) {
        Publish();
    }
}

void RasterWorkers::Finish() {
    Publish();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return SlowestLocked() == submitted_; });
}

void RasterWorkers::Main(int index) {
    Worker& me = *workers_[static_cast<size_t>(index)];
    const int count = static_cast<int>(workers_.size());
    uint64_t next = 0;
    for (;;) {
        uint64_t available;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            me.done = next;
            done_.notify_one();
            work_.wait(lock, [&] { return stop_ || published_ > next; });
            if (published_ == next) {
                return;  // stopping with nothing left
            }
            available = published_;
        }
        for (; next < available; ++next) {
            const RasterJob& job = ring_[next % kCapacity];
            me.shader.Bind(*job.draw);
            me.shader.ShadeTriangle(job.v[0], job.v[1], job.v[2], *job.efb, kBandShift, count,
                                    index);
        }
    }
}

}  // namespace gx
