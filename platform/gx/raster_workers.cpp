#include "gx/raster_workers.h"

#include <algorithm>
#include <chrono>
#include <cstddef>

#include "gx/rasterizer.h"
#include "host/frame_times.h"

#if defined(__linux__)
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace gx {

namespace {

std::atomic<int> gConfigured{0};
// For tests: who shares the rows of a thread behind (SetTakeOver).
std::atomic<TakeOver> gTakeOver{TakeOver::AfterSpin};
// Jobs whose rows a thread behind shared, with the producer or a thread
// out of work, since the process started (every pool of threads).
std::atomic<uint64_t> gSplitJobs{0};
// For tests and benchmarks: every thread sets each triangle up again.
std::atomic<bool> gSetUpPerThread{false};
// For tests and benchmarks: a full ring only waits for the slowest thread.
std::atomic<bool> gRingWaitOnly{false};
// For tests and benchmarks: the threads count in a pass before they shade.
std::atomic<bool> gCountingPass{false};
// For tests and benchmarks: threads out of work share the rows of a thread
// behind at a full ring too, not only at a wait for every job.
std::atomic<bool> gRingHelp{true};
// For tests and benchmarks: the threads fetch no job slot ahead.
std::atomic<bool> gNoJobPrefetch{false};
// For tests and benchmarks: each triangle of a quad is a job of its own.
std::atomic<bool> gTriangleJobs{false};
std::atomic<bool> gFloatingThreads{false};
// For tests and benchmarks: a thread woken but not yet running shares its
// rows as one awake does.
std::atomic<bool> gShareWithWoken{false};
std::atomic<int64_t> gWokenGraceNs{kWokenThreadGraceNs};
// For tests: the thread held after a wake, the flag that lets it go, and how
// long it waits for the flag at most.
std::atomic<int> gHeldThread{-1};
std::atomic<std::atomic<bool>*> gHeldRelease{nullptr};
std::atomic<int> gHeldLimitMs{0};
std::atomic<HoldState> gHoldState{HoldState::NotWoken};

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

void UseSetUpPerThread(bool again) {
    gSetUpPerThread.store(again, std::memory_order_relaxed);
}

void UseRingWaitOnly(bool wait) {
    gRingWaitOnly.store(wait, std::memory_order_relaxed);
}

void UseCountingPass(bool pass) {
    gCountingPass.store(pass, std::memory_order_relaxed);
}

void UseRingHelp(bool help) {
    gRingHelp.store(help, std::memory_order_relaxed);
}

void UseNoJobPrefetch(bool none) {
    gNoJobPrefetch.store(none, std::memory_order_relaxed);
}

void UseTriangleJobs(bool each) {
    gTriangleJobs.store(each, std::memory_order_relaxed);
}

bool TriangleJobs() {
    return gTriangleJobs.load(std::memory_order_relaxed);
}

void UseFloatingRasterThreads(bool floating) {
    gFloatingThreads.store(floating, std::memory_order_relaxed);
}

bool SetUpPerThread() {
    return gSetUpPerThread.load(std::memory_order_relaxed);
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

void SetTakeOver(TakeOver takeOver) {
    gTakeOver.store(takeOver, std::memory_order_relaxed);
}

void UseSharingWithWokenThreads(bool share) {
    gShareWithWoken.store(share, std::memory_order_relaxed);
}

void SetWokenThreadGrace(int64_t nanoseconds) {
    gWokenGraceNs.store(nanoseconds, std::memory_order_relaxed);
}

void HoldWokenThread(int index, std::atomic<bool>* release, int limitMs) {
    gHoldState.store(HoldState::NotWoken);
    gHeldLimitMs.store(limitMs);
    gHeldRelease.store(release);
    gHeldThread.store(index);
}

HoldState WokenThreadHold() {
    return gHoldState.load();
}

RasterWorkers::Waits RasterWorkerWaits() {
    SharedPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.workers ? pool.workers->waits() : RasterWorkers::Waits{};
}

namespace {

// How many times a thread looks for work (or the producer for the threads'
// progress) before it sleeps: enough to bridge the gap between two draws
// without a system call, little enough not to hold a core others need.
constexpr int kSpins = 4000;
// Where the threads and the producer outnumber the cores, a thread
// spinning holds a core the producer or a thread with work may wait for:
// there the spin yields the core every so many pauses (a thread waiting
// for this core runs, otherwise the spin goes on at once), and is shorter.
// A yield is a system call of about 2 us here, a pause about 25 ns; a yield
// every 256 pauses made eight times fewer calls and less system time on
// four cores, but more processor time on two, where the producer shares a
// core with a spinning thread.
constexpr int kSharedSpins = 2000;
constexpr int kPausesPerYield = 32;
// How far ahead a thread fetches the first line of a job's slot.
constexpr uint64_t kPrefetchJobs = 4;
// How long the producer waiting for the last jobs spins before it shades
// the rows of a thread still behind itself.
constexpr int kFinishSpins = 200;

int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double Seconds(const std::atomic<int64_t>& ns) {
    return static_cast<double>(ns.load(std::memory_order_relaxed)) * 1e-9;
}

// A thread's sleep on its own word: it sleeps while the word holds
// `value`, and the producer wakes it after it changed the word.
void SleepWhile(std::atomic<uint32_t>& word, uint32_t value) {
#if defined(__linux__)
    static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr,
            nullptr, 0);
#else
    word.wait(value);
#endif
}

void WakeSleeper(std::atomic<uint32_t>& word) {
#if defined(__linux__)
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
#else
    word.notify_one();
#endif
}

// A thread held after its wake, as one whose core is slow to take it up.
void Hold() {
    gHeldThread.store(-1);
    gHoldState.store(HoldState::Held);
    std::atomic<bool>* release = gHeldRelease.load();
    const auto until =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(gHeldLimitMs.load());
    while (release != nullptr && !release->load()) {
        if (std::chrono::steady_clock::now() >= until) {
            gHoldState.store(HoldState::TimedOut);
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    gHoldState.store(HoldState::Released);
}

inline void Pause() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

RasterWorkers::RasterWorkers(int threads) : ring_(kCapacity) {
    // The producer is busy too while the threads shade.
    shared_ = threads + 1 > UsableCores();
    spins_ = shared_ ? kSharedSpins : kSpins;
    for (int i = 0; i < threads; ++i) {
        workers_.push_back(std::make_unique<Worker>());
    }
#if defined(__linux__)
    // On two shared cores a thread the producer woke (or one pre-empted by
    // it) waited in the busy core's queue for up to 6 ms at a time while
    // the other core stood idle; kept to cores of their own, the karaoke
    // round's heaviest frames stopped running late.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (!gFloatingThreads.load(std::memory_order_relaxed) &&
        sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &allowed)) {
                cores_.push_back(cpu);
            }
        }
    }
#endif
    for (int i = 0; i < threads; ++i) {
        workers_[static_cast<size_t>(i)]->thread = std::thread([this, i] { Main(i); });
    }
}

RasterWorkers::~RasterWorkers() {
    Finish();
    stop_.store(true);
    for (auto& worker : workers_) {
        worker->asleep.store(kWoken);
        WakeSleeper(worker->asleep);
    }
    for (auto& worker : workers_) {
        worker->thread.join();
    }
}

void RasterWorkers::Spin(int spin) const {
    if (shared_ && spin % kPausesPerYield == kPausesPerYield - 1) {
        std::this_thread::yield();
    } else {
        Pause();
    }
}

uint64_t RasterWorkers::Slowest() const {
    uint64_t slowest = UINT64_MAX;
    for (const auto& worker : workers_) {
        slowest = std::min(slowest, worker->done.load());
    }
    return slowest;
}

RasterWorkers::Waits RasterWorkers::waits() const {
    Waits w;
    w.threads = threads();
    for (int i = 0; i < w.threads; ++i) {
        w.idleSeconds[i] = Seconds(workers_[static_cast<size_t>(i)]->idleNs);
    }
    w.ringFullSeconds = Seconds(ringFullNs_);
    w.finishSeconds = Seconds(finishNs_);
    w.countSeconds = Seconds(countNs_);
    w.ringFullWaits = ringFullWaits_.load(std::memory_order_relaxed);
    w.finishWaits = finishWaits_.load(std::memory_order_relaxed);
    w.countWaits = countWaits_.load(std::memory_order_relaxed);
    w.sleeps = sleeps_.load(std::memory_order_relaxed);
    w.wakes = wakes_.load(std::memory_order_relaxed);
    w.takenJobs = takenJobs_.load(std::memory_order_relaxed);
    w.splitJobs = gSplitJobs.load(std::memory_order_relaxed);
    return w;
}

template <typename Ready>
void RasterWorkers::WaitProducer(Ready&& ready, std::atomic<int64_t>& waitedNs,
                                 std::atomic<uint64_t>& waits) {
    if (ready()) {
        return;
    }
    waits.fetch_add(1, std::memory_order_relaxed);
    const int64_t start = NowNs();
    for (int spin = 0; spin < spins_; ++spin) {
        if (ready()) {
            const int64_t waited = NowNs() - start;
            waitedNs.fetch_add(waited, std::memory_order_relaxed);
            host::frame_times::Add(host::frame_times::kRasterWaits, waited);
            return;
        }
        Spin(spin);
    }
    sleeps_.fetch_add(1, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lock(mutex_);
    // A worker that finishes a job after this store sees it and wakes us;
    // one that finished before is seen by `ready`.
    producerWaiting_.store(true);
    done_.wait(lock, ready);
    producerWaiting_.store(false);
    const int64_t waited = NowNs() - start;
    waitedNs.fetch_add(waited, std::memory_order_relaxed);
    host::frame_times::Add(host::frame_times::kRasterWaits, waited);
}

void RasterWorkers::Submit(const RasterJob& job) {
    NextJob() = job;
    Queue();
    Publish();
}

RasterJob& RasterWorkers::NextJob() {
    if (submitted_ - slowestSeen_ >= kCapacity) {
        slowestSeen_ = Slowest();
        if (submitted_ - slowestSeen_ >= kCapacity) {
            // The ring is full: wait for the slowest to free the slot (it
            // may need the jobs queued so far), taking a share of its rows
            // meanwhile.
            Publish();
            // The threads out of work share the rows of those behind
            // meanwhile, as at a wait for every job.
            const bool help = !gRingWaitOnly.load(std::memory_order_relaxed) &&
                              gRingHelp.load(std::memory_order_relaxed);
            if (help) {
                finishTo_.store(submitted_);
            }
            ShareWithThreadsBehind();
            WaitProducer([this] { return submitted_ - Slowest() < kCapacity; }, ringFullNs_,
                         ringFullWaits_);
            if (help) {
                finishTo_.store(0);
            }
            slowestSeen_ = Slowest();
        }
    }
    return ring_[submitted_ % kCapacity];
}

void RasterWorkers::ShareWithThreadsBehind() {
    // A thread whose rows hold more of the work (or that gets less of a
    // core on a loaded machine) falls a ring behind while the others go
    // idle, and the producer would then wait for it job by job: it shares
    // that thread's rows instead, as at a wait for every job.
    if (gRingWaitOnly.load(std::memory_order_relaxed)) {
        return;
    }
    const uint64_t need = submitted_ + 1 - kCapacity;  // every thread's `done` must reach it
    const auto free = [this, need] { return Slowest() >= need; };
    const TakeOver takeOver = gTakeOver.load(std::memory_order_relaxed);
    const int spins = takeOver == TakeOver::AtOnce ? 0 : kFinishSpins;
    for (int spin = 0; spin < spins; ++spin) {
        if (free()) {
            return;
        }
        Spin(spin);
    }
    const int64_t start = NowNs();
    int pauses = 0;
    while (!free()) {
        // The thread holding the ring up that has claimed the fewest jobs;
        // one whose jobs are all claimed (shared already) is waited for,
        // and one whose rows someone is sharing now is looked at again
        // after a pause.
        int furthest = -1;
        uint64_t least = submitted_;
        bool shared = false;
        for (int i = 0; i < threads(); ++i) {
            const Worker& worker = *workers_[static_cast<size_t>(i)];
            const uint64_t claim = worker.shadeClaim.load();
            if (worker.done.load() >= need ||
                (takeOver == TakeOver::ThreadsOnly && worker.asleep.load() == kAwake)) {
                continue;
            }
            if (claim < least && worker.claimed.load(std::memory_order_relaxed)) {
                shared = true;
                continue;
            }
            if (claim < least) {
                least = claim;
                furthest = i;
            }
        }
        if (furthest >= 0) {
            ShadeFor(furthest);
        } else if (shared) {
            Spin(pauses++);
        } else {
            break;
        }
    }
    ringFullNs_.fetch_add(NowNs() - start, std::memory_order_relaxed);
}

void RasterWorkers::Queue() {
    ++submitted_;
    if (submitted_ - handedOut_ >= kPublishEvery) {
        Publish();
    }
}

void RasterWorkers::Publish() {
    if (handedOut_ == submitted_) {
        return;
    }
    const uint64_t from = handedOut_;
    handedOut_ = submitted_;
    published_.store(submitted_);
    // A thread going to sleep counts itself before it looks at `published_`
    // for the last time, so one of the two sides sees the other.
    if (sleepers_.load() > 0) {
        for (uint64_t n = from; n < submitted_; ++n) {
            WakeFor(ring_[n % kCapacity]);
        }
    }
}

void RasterWorkers::WakeFor(const RasterJob& job) {
    const int count = threads();
    for (int i = 0; i < count; ++i) {
        Worker& worker = *workers_[static_cast<size_t>(i)];
        if (worker.asleep.load() != kAsleep) {
            continue;  // awake, or woken already
        }
        // A thread asleep has shaded every job it took; the jobs since are
        // none of its rows until one meets them. The producer waiting for
        // every job passes them by for it (ShadeFor), but a full ring waits
        // for the thread itself.
        if (job.task != nullptr || BandMeetsRows(job.top, job.bottom, kBandShift, count, i) ||
            submitted_ - worker.done.load() >= kCapacity / 2) {
            // Once per sleep: the thread takes every job published by the
            // time it runs, so the jobs until then need no wake of their own.
            uint32_t asleep = kAsleep;
            worker.wokenNs.store(NowNs(), std::memory_order_relaxed);
            if (worker.asleep.compare_exchange_strong(asleep, kWoken)) {
                wakes_.fetch_add(1, std::memory_order_relaxed);
                WakeSleeper(worker.asleep);
            }
        }
    }
}

void RasterWorkers::Finish() {
    Publish();
    const auto finished = [this] { return Slowest() == submitted_; };
    if (finished()) {
        return;
    }
    const int64_t start = NowNs();
    finishWaits_.fetch_add(1, std::memory_order_relaxed);
    const TakeOver takeOver = gTakeOver.load(std::memory_order_relaxed);
    const int finishSpins = takeOver == TakeOver::AtOnce ? 0 : kFinishSpins;
    finishTo_.store(submitted_);
    for (;;) {
        for (int spin = 0; spin < finishSpins; ++spin) {
            if (finished()) {
                finishTo_.store(0);
                finishNs_.fetch_add(NowNs() - start, std::memory_order_relaxed);
                return;
            }
            Spin(spin);
        }
        // A thread still behind (busy, or not yet back from sleep on a
        // loaded machine) would keep the producer idle until it is done:
        // the producer takes the rest of the furthest one's rows itself.
        int furthest = -1;
        uint64_t least = submitted_;
        for (int i = 0; i < threads(); ++i) {
            const Worker& worker = *workers_[static_cast<size_t>(i)];
            const uint64_t claim = worker.shadeClaim.load();
            if (takeOver == TakeOver::ThreadsOnly && worker.asleep.load() == kAwake) {
                continue;
            }
            if (claim < least) {
                least = claim;
                furthest = i;
            }
        }
        if (furthest < 0) {
            break;  // every job is claimed: wait for the ones being shaded
        }
        ShadeFor(furthest);
    }
    std::atomic<int64_t> sleptNs{0};
    std::atomic<uint64_t> slept{0};
    WaitProducer(finished, sleptNs, slept);
    finishTo_.store(0);
    finishNs_.fetch_add(NowNs() - start, std::memory_order_relaxed);
}

bool RasterWorkers::Claim(Worker& worker, uint64_t to, bool shareOnly, uint64_t& from,
                          bool& shared) {
    from = worker.shadeClaim.load();
    for (;;) {
        // A thread awake has every job published (its next claim fails and
        // it shades its half); one asleep may not wake for jobs none of
        // whose rows are its own, so those are all taken. A task's share is
        // not cut in rows: it is run whole by the side taking it.
        // A thread woken a while ago but not yet back on a core (a virtual
        // machine's core left idle can take 10 ms to resume) is one asleep:
        // were its rows shared, the rest would wait for it.
        const uint32_t asleep = worker.asleep.load();
        const bool starting =
            asleep == kWoken && (gShareWithWoken.load(std::memory_order_relaxed) ||
                                 NowNs() - worker.wokenNs.load(std::memory_order_relaxed) <
                                     gWokenGraceNs.load(std::memory_order_relaxed));
        shared = from < to && (asleep == kAwake || starting);
        for (uint64_t n = from; n < to && shared; ++n) {
            shared = ring_[n % kCapacity].task == nullptr;
        }
        if (from >= to || (shareOnly && !shared)) {
            return false;
        }
        worker.splitFrom.store(from, std::memory_order_relaxed);
        worker.splitTo.store(to, std::memory_order_relaxed);
        worker.splitLeft.store(shared ? 2 : 0, std::memory_order_relaxed);
        if (worker.shadeClaim.compare_exchange_weak(from, to)) {
            return true;
        }
    }
}

void RasterWorkers::ShadeJobs(PixelShader& shader, uint64_t from, uint64_t to, int bands, int band,
                              int index) {
    for (uint64_t n = from; n < to; ++n) {
        const RasterJob& job = ring_[n % kCapacity];
        if (job.task != nullptr) {
            job.task->run(job.task->context, index, threads());
        } else {
            ShadeJob(shader, job, bands, band, nullptr);
        }
    }
}

void RasterWorkers::ShadeJob(PixelShader& shader, const RasterJob& job, int bands, int band,
                             uint64_t* covered) {
    if (!BandMeetsRows(job.top, job.bottom, kBandShift, bands, band)) {
        return;
    }
    shader.Bind(*job.draw);
    ScreenVertex vertices[4];
    job.v.Unpack(vertices, job.quad ? 4 : 3);
    if (job.quad) {
        // The first triangle's rows of the band, then the second's.
        TriangleSetup setup;
        job.SetUpAt(vertices, setup);
        if (BandMeetsRows(setup.y0, setup.y1, kBandShift, bands, band)) {
            shader.ShadeSetUp(setup, *job.efb, kBandShift, bands, band, covered);
        }
        job.SecondSetUpAt(vertices, setup);
        if (BandMeetsRows(setup.y0, setup.y1, kBandShift, bands, band)) {
            shader.ShadeSetUp(setup, *job.efb, kBandShift, bands, band, covered);
        }
    } else if (job.hasSetup) {
        TriangleSetup setup;
        job.SetUpAt(vertices, setup);
        shader.ShadeSetUp(setup, *job.efb, kBandShift, bands, band, covered);
    } else {
        shader.ShadeTriangle(vertices[0], vertices[1], vertices[2], *job.efb, kBandShift, bands,
                             band);
    }
}

void RasterWorkers::ShadeFor(int index) {
    Worker& worker = *workers_[static_cast<size_t>(index)];
    if (worker.claimed.exchange(true)) {
        return;  // a thread out of work is sharing them
    }
    const uint64_t to = submitted_;
    uint64_t from = 0;
    bool split = false;
    if (!Claim(worker, to, false, from, split)) {
        worker.claimed.store(false);
        return;
    }
    // The thread's counts of those jobs are the producer's too (the other
    // threads count their own rows as before): they must be taken before
    // the thread is reported done, as its ring slots may be written again
    // from then on.
    const uint64_t counting = ClaimCountsOf(index, to);
    // The job the thread is shading now goes first: a pixel's triangles
    // are shaded in order. The thread may be waiting for a core the
    // producer would hold spinning, so the wait sleeps after a while.
    std::atomic<int64_t> waitedNs{0};
    std::atomic<uint64_t> waited{0};
    WaitProducer([&] { return worker.done.load() >= from; }, waitedNs, waited);
    takenJobs_.fetch_add(to - from, std::memory_order_relaxed);
    if (!split) {
        // Every row of the thread's is the producer's: counted as shaded.
        producerPixels_ += ShadeAndCount(from, to, counting, index);
        worker.done.store(to);
        worker.claimed.store(false);
        return;
    }
    // Shared, the producer's rows are the second band of each pair: the
    // thread's rows are counted apart first.
    producerPixels_ += CountJobs(counting, to, index);
    const int count = threads();
    ShadeJobs(producerShader_, from, to, 2 * count, index + count, index);
    gSplitJobs.fetch_add(to - from, std::memory_order_relaxed);
    LeaveSplit(worker, to);
}

void RasterWorkers::LeaveSplit(Worker& worker, uint64_t to) {
    if (worker.splitLeft.fetch_sub(1) != 1) {
        return;
    }
    worker.done.store(to);
    worker.claimed.store(false);
    if (producerWaiting_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_all();
    }
}

bool RasterWorkers::Help(Worker& me, int index) {
    const uint64_t to = finishTo_.load();
    if (to == 0) {
        return false;
    }
    const int count = threads();
    int furthest = -1;
    uint64_t least = to;
    for (int i = 0; i < count; ++i) {
        const Worker& other = *workers_[static_cast<size_t>(i)];
        const uint64_t claim = other.shadeClaim.load();
        if (i != index && claim < least && other.asleep.load() == kAwake &&
            !other.claimed.load(std::memory_order_relaxed)) {
            least = claim;
            furthest = i;
        }
    }
    if (furthest < 0) {
        return false;
    }
    Worker& worker = *workers_[static_cast<size_t>(furthest)];
    if (worker.claimed.exchange(true)) {
        return false;
    }
    // As the producer's claim, but only ever shared: `to` is the
    // producer's count of jobs, which stays while it waits, all of them
    // published (a value read after the wait ended lies at or below every
    // thread's claim, or below the jobs published since a full ring).
    uint64_t from = 0;
    bool shared = false;
    if (!Claim(worker, to, true, from, shared)) {
        worker.claimed.store(false);
        return false;
    }
    // The job the thread is shading now goes first. Its counts need not:
    // the thread counts what nobody has claimed before it shades its half
    // (ShadeSplit), and neither side reports the jobs done alone.
    for (int spin = 0; worker.done.load() < from; ++spin) {
        Spin(spin);
    }
    ShadeJobs(me.shader, from, to, 2 * count, furthest + count, furthest);
    gSplitJobs.fetch_add(to - from, std::memory_order_relaxed);
    LeaveSplit(worker, to);
    return true;
}

void RasterWorkers::ShadeSplit(Worker& me, int index, uint64_t from, uint64_t to,
                               uint64_t& pixels) {
    // The thread's counts of those jobs that nobody has claimed come first:
    // once both sides are done the jobs' ring slots may be written again
    // (a thread out of work sharing the rows at a full ring counts none).
    uint64_t claim = me.countClaim.load();
    if (claim < to && me.countClaim.compare_exchange_strong(claim, to)) {
        pixels += CountJobs(claim, to, index);
        PublishCount(me, pixels, to);
    }
    ShadeJobs(me.shader, from, to, 2 * threads(), index, index);
    LeaveSplit(me, to);
}

void RasterWorkers::RunOnEach(const RasterTask& task) {
    RasterJob job;
    job.task = &task;
    Submit(job);
    Finish();
}

uint64_t RasterWorkers::CollectPixels() {
    Publish();
    CountAll();
    uint64_t total = producerPixels_;
    for (const auto& worker : workers_) {
        total += worker->pixels.load(std::memory_order_relaxed);
    }
    const uint64_t counted = total - collected_;
    collected_ = total;
    return counted;
}

uint64_t RasterWorkers::ClaimCountsOf(int index, uint64_t to) {
    Worker& worker = *workers_[static_cast<size_t>(index)];
    uint64_t claim = worker.countClaim.load();
    while (claim < to && !worker.countClaim.compare_exchange_weak(claim, to)) {
    }
    // As in CountAll: a claim that ends where the producer's last one did
    // has no stretch of the thread's under way.
    const uint64_t waitFor = claim == producerClaimed_[index] ? 0 : claim;
    if (claim < to) {
        producerClaimed_[index] = to;
    }
    WaitProducer([&] { return worker.counted.load() >= waitFor; }, countNs_, countWaits_);
    return std::min(claim, to);
}

uint64_t RasterWorkers::ShadeAndCount(uint64_t from, uint64_t to, uint64_t counting, int index) {
    const int count = threads();
    // A job before `from` the thread is shading itself, having lost the
    // race for its count.
    uint64_t pixels = counting < from ? CountJobs(counting, from, index) : 0;
    const bool walk = !gCountingPass.load(std::memory_order_relaxed);
    for (uint64_t n = from; n < to; ++n) {
        const RasterJob& job = ring_[n % kCapacity];
        if (job.task != nullptr) {
            job.task->run(job.task->context, index, count);
            continue;
        }
        const bool counted = n >= counting && job.count;
        if (counted && walk && job.hasSetup && job.top >= 0) {
            ShadeJob(producerShader_, job, count, index, &pixels);
            continue;
        }
        if (counted) {
            pixels += CountJobs(n, n + 1, index);
        }
        ShadeJob(producerShader_, job, count, index, nullptr);
    }
    return pixels;
}

void RasterWorkers::CountAll() {
    // A thread busy with a large triangle (or asleep) would keep the
    // processor waiting for counts it can make itself: it claims what each
    // thread has not begun to count and counts it, then waits only for the
    // stretches the threads are counting now.
    const int count = threads();
    uint64_t from[kMaxRasterThreads];
    uint64_t waitFor[kMaxRasterThreads];
    bool claimed = false;
    for (int i = 0; i < count; ++i) {
        Worker& worker = *workers_[static_cast<size_t>(i)];
        uint64_t claim = worker.countClaim.load();
        while (claim < submitted_ && !worker.countClaim.compare_exchange_weak(claim, submitted_)) {
        }
        // The thread's own stretches end where the producer's begins; none
        // was claimed since the producer's last claim when the claims end
        // there (the wait then was for the stretches before it).
        waitFor[i] = claim == producerClaimed_[i] ? 0 : claim;
        from[i] = claim;
        claimed = claimed || claim < submitted_;
        if (claim < submitted_) {
            producerClaimed_[i] = submitted_;
        }
    }
    if (claimed) {
        producerPixels_ += CountClaimed(from, submitted_);
    }
    WaitProducer(
        [&] {
            for (int i = 0; i < count; ++i) {
                if (workers_[static_cast<size_t>(i)]->counted.load() < waitFor[i]) {
                    return false;
                }
            }
            return true;
        },
        countNs_, countWaits_);
}

namespace {

// Runs `count` on the set-up of each triangle of a job whose covered pixels
// are still to be counted: the job's own (counting reads no vertex), a
// quad's second too, or one made from the job's vertices unpacked; none for
// tasks, triangles already counted and triangles set-up drops.
template <typename Count>
void ForCountedSetUps(const RasterJob& job, Count&& count) {
    if (job.task != nullptr || !job.count) {
        return;
    }
    if (job.hasSetup) {
        count(job.setup);
        if (job.quad) {
            TriangleSetup second;
            job.SecondSetUpAt(nullptr, second);
            count(second);
        }
        return;
    }
    ScreenVertex vertices[3];
    job.v.Unpack(vertices);
    TriangleSetup own;
    if (SetUpTriangle(vertices[0], vertices[1], vertices[2], job.draw->bounds, own,
                      job.draw->pixel.antiAlias)) {
        count(own);
    }
}

}  // namespace

uint64_t RasterWorkers::CountJobs(uint64_t from, uint64_t to, int index) const {
    const int count = static_cast<int>(workers_.size());
    uint64_t pixels = 0;
    for (uint64_t n = from; n < to; ++n) {
        const RasterJob& job = ring_[n % kCapacity];
        if (!BandMeetsRows(job.top, job.bottom, kBandShift, count, index)) {
            continue;
        }
        ForCountedSetUps(job, [&](const TriangleSetup& setup) {
            if (!BandMeetsRows(setup.y0, setup.y1, kBandShift, count, index)) {
                return;
            }
            const DrawState& draw = *job.draw;
            // As the processor counts them: in the anti-aliased format every
            // pixel with a sample inside.
            pixels += draw.pixel.antiAlias ? CountSampledCoverage(setup, draw.pixel.samples,
                                                                  kBandShift, count, index)
                                           : CountCoverage(setup, kBandShift, count, index);
        });
    }
    return pixels;
}

void RasterWorkers::PublishCount(Worker& me, uint64_t pixels, uint64_t to) {
    me.pixels.store(pixels, std::memory_order_relaxed);
    me.counted.store(to);
    if (producerWaiting_.load()) {
        std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_all();
    }
}

uint64_t RasterWorkers::CountClaimed(const uint64_t* from, uint64_t to) const {
    const int count = threads();
    uint64_t first = to;
    uint64_t all = 0;  // from here every thread's rows are the producer's
    for (int i = 0; i < count; ++i) {
        first = std::min(first, from[i]);
        all = std::max(all, from[i]);
    }
    uint64_t pixels = 0;
    for (uint64_t n = first; n < to; ++n) {
        const RasterJob& job = ring_[n % kCapacity];
        ForCountedSetUps(job, [&](const TriangleSetup& setup) {
            const DrawState& draw = *job.draw;
            if (n >= all) {
                pixels += draw.pixel.antiAlias ? CountSampledCoverage(setup, draw.pixel.samples)
                                               : CountCoverage(setup);
                return;
            }
            for (int i = 0; i < count; ++i) {
                if (n < from[i] || !BandMeetsRows(setup.y0, setup.y1, kBandShift, count, i)) {
                    continue;
                }
                pixels += draw.pixel.antiAlias ? CountSampledCoverage(setup, draw.pixel.samples,
                                                                      kBandShift, count, i)
                                               : CountCoverage(setup, kBandShift, count, i);
            }
        });
    }
    return pixels;
}

void RasterWorkers::PrefetchAhead(uint64_t next, uint64_t available, int index) const {
    // The producer wrote the slots ahead on its own core: a job's first
    // line a few jobs ahead, and the rest of the next job's where its rows
    // are this thread's, arrive while this job is shaded.
    if (next + kPrefetchJobs < available) {
        __builtin_prefetch(&ring_[(next + kPrefetchJobs) % kCapacity]);
    }
    if (next + 1 < available) {
        const RasterJob& after = ring_[(next + 1) % kCapacity];
        if (after.task == nullptr &&
            BandMeetsRows(after.top, after.bottom, kBandShift, threads(), index)) {
            const char* at = reinterpret_cast<const char*>(&after);
            const size_t used = after.UsedBytes();
            for (size_t line = 64; line < used; line += 64) {
                __builtin_prefetch(at + line);
            }
        }
    }
}

void RasterWorkers::KeepToCore(int index) const {
#if defined(__linux__)
    if (cores_.empty()) {
        return;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores_[static_cast<size_t>(index) % cores_.size()], &one);
    // A core taken away since is no worse than floating: the call fails and
    // the thread keeps the process's cores.
    sched_setaffinity(0, sizeof one, &one);
#else
    (void)index;
#endif
}

void RasterWorkers::Main(int index) {
    KeepToCore(index);
    Worker& me = *workers_[static_cast<size_t>(index)];
    const int count = static_cast<int>(workers_.size());
    uint64_t next = 0;
    // The pixels this thread counted: ahead of shading, or as it shades a
    // small triangle. The producer waits for the counts (the processor's
    // time), not for the pixels.
    uint64_t pixels = 0;
    for (;;) {
        uint64_t available = published_.load();
        if (available == next) {
            int64_t start = NowNs();
            for (int spin = 0; spin < spins_ && available == next; ++spin) {
                Spin(spin);
                available = published_.load();
                if (available == next && finishTo_.load(std::memory_order_relaxed) != 0) {
                    const int64_t helping = NowNs();
                    if (Help(me, index)) {
                        // Shading, not idle.
                        start += NowNs() - helping;
                        spin = 0;
                    }
                }
            }
            if (available == next) {
                // The producer publishes before it looks for sleepers, the
                // thread counts itself asleep before it looks for work: one
                // of the two sees the other. The producer clears the word and
                // wakes the thread once a sleep; a return without that wake
                // looks again. (A condition variable notified once a sleep
                // lost a wake now and then here; notified for every job of
                // the thread's rows it cost a call per job.)
                sleepers_.fetch_add(1);
                for (;;) {
                    me.asleep.store(kAsleep);
                    if (stop_.load() || published_.load() > next) {
                        break;
                    }
                    SleepWhile(me.asleep, kAsleep);
                    if (gHeldThread.load(std::memory_order_relaxed) == index) {
                        Hold();
                    }
                }
                me.asleep.store(kAwake);
                sleepers_.fetch_sub(1);
                available = published_.load();
            }
            me.idleNs.fetch_add(NowNs() - start, std::memory_order_relaxed);
            if (available == next) {
                return;  // stopping with nothing left
            }
        }
        const bool prefetch = !gNoJobPrefetch.load(std::memory_order_relaxed);
        for (; next < available; ++next) {
            const uint64_t published = published_.load();
            uint64_t claim = me.countClaim.load();
            const RasterJob& job = ring_[next % kCapacity];
            if (prefetch) {
                PrefetchAhead(next, available, index);
            }
            // A job whose count nobody has claimed is counted as it is
            // shaded: the rows' walk finds the covered pixels anyway. The
            // claim is the job's alone, so the producer collecting the
            // counts waits at most for the one job. Jobs counted ahead
            // (a stretch left after the rows of a thread behind were
            // shared) and the rest go through the counting pass.
            const bool walk = claim == next && claim < published && job.task == nullptr &&
                              job.hasSetup && job.top >= 0 &&
                              !gCountingPass.load(std::memory_order_relaxed);
            if (!walk && claim < published &&
                me.countClaim.compare_exchange_strong(claim, published)) {
                pixels += CountJobs(claim, published, index);
                PublishCount(me, pixels, published);
            }
            uint64_t taken = next;
            if (!me.shadeClaim.compare_exchange_strong(taken, next + 1)) {
                // The producer shades this thread's rows up to `taken` (and
                // publishes nothing more until it is done), or half of them
                // when it shares them with this thread.
                // (A thread woken late may find the producer's earlier
                // claims before this one: their jobs are done.)
                if (me.splitLeft.load(std::memory_order_relaxed) != 0 &&
                    me.splitTo.load(std::memory_order_relaxed) == taken) {
                    ShadeSplit(me, index, me.splitFrom.load(std::memory_order_relaxed), taken,
                               pixels);
                    // The jobs after them wait for the taker's half: their
                    // pixels come after those (a thread sharing the rows
                    // at a full ring leaves the producer publishing).
                    for (int spin = 0; me.done.load() < taken; ++spin) {
                        Spin(spin);
                    }
                }
                next = taken - 1;
                continue;
            }
            uint64_t mine = next;
            if (walk && me.countClaim.compare_exchange_strong(mine, next + 1)) {
                // A large triangle is counted before it is shaded: the
                // producer collecting the counts would wait for its rows.
                const bool small = job.small;
                uint64_t covered = 0;
                if (!small) {
                    pixels += CountJobs(next, next + 1, index);
                    PublishCount(me, pixels, next + 1);
                }
                ShadeJob(me.shader, job, count, index, small && job.count ? &covered : nullptr);
                if (small) {
                    pixels += covered;
                    PublishCount(me, pixels, next + 1);
                }
            } else {
                ShadeJobs(me.shader, next, next + 1, count, index, index);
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
