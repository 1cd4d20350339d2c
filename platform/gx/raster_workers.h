#pragma once

// Threads that shade triangles in parallel. The frame buffer is cut into
// bands of rows dealt out to the threads in turn; every thread goes through
// every triangle in submission order but shades only the rows of its own
// bands. A pixel is thus always written by one thread, in the order the
// triangles were drawn, and the frame buffer ends exactly as if one thread
// had shaded everything. The console's graphics processor is hardware of
// its own, so the host is free to spread its work over several cores.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gx/clipper.h"
#include "gx/draw_state.h"
#include "gx/efb.h"
#include "gx/pixel_shader.h"
#include "gx/rasterizer.h"

namespace gx {

// Threads shading pixels: 1 shades on the graphics processor's own thread.
// 0 restores the default (the cores the process may run on, at most
// kMaxDefaultRasterThreads).
// The output never depends on it. Takes effect at the next command run.
void SetRasterThreads(int count);
// The threads set every triangle up again from its vertices, once to count
// its pixels and once to shade them, instead of taking the producer's
// set-up from the job (the way before; for the tests and the benchmarks
// that compare the two).
void UseSetUpPerThread(bool again);
bool SetUpPerThread();
// At a full ring the producer waits for the slowest thread without sharing
// its rows (the way before; for the tests and the benchmarks).
void UseRingWaitOnly(bool wait);
// Each thread counts the covered pixels of its rows of every job in a pass
// of its own before it shades them (the way before each thread counted a
// job's pixels as it shaded it, where nobody had claimed the count yet;
// for the tests and the benchmarks that compare the two).
void UseCountingPass(bool pass);
// At a full ring the threads out of work share the rows of the thread
// holding it up, as they do at a wait for every job (false: only the
// producer does; the way before, for the tests and the benchmarks).
void UseRingHelp(bool help);
// The threads fetch no slot of the jobs ahead before they read it (the way
// before: the next job's lines, where its rows are the thread's, and a job's
// first line a few ahead are fetched while the thread shades; for the tests
// and the benchmarks).
void UseNoJobPrefetch(bool none);
// Each triangle of a quad goes in a job of its own (the way before: a
// quad's two triangles share one job, shaded one after the other; for the
// tests and the benchmarks that compare the two).
void UseTriangleJobs(bool each);
bool TriangleJobs();
// Each raster thread keeps to one core of those the process may run on
// (thread i the i-th, in turn), so the scheduler never leaves a core idle
// while it moves a thread woken or pre-empted onto the busy one. With
// `floating`, the threads may run on any of them (the way before; for the
// tests and measurements). Takes effect when the threads are made.
void UseFloatingRasterThreads(bool floating);
int RasterThreads();
constexpr int kMaxDefaultRasterThreads = 8;
// The cores the process may run on (its affinity), at least 1.
int UsableCores();
constexpr int kMaxRasterThreads = 16;

// Work every thread does its own share of, between the triangles: `run`
// gets the thread's index and the number of threads.
struct RasterTask {
    void (*run)(void* context, int index, int count) = nullptr;
    void* context = nullptr;
};

// The floats a job's three vertices take, packed with so many colours and
// coordinate sets (JobVertices).
constexpr int PackedVertexFloats(int colourCount, int texCoordCount) {
    return 3 * (4 + 4 * colourCount + 3 * texCoordCount);
}

// A triangle's three vertices as a job carries them: each vertex's x, y,
// depth and 1/w, then only the colour channels and texture coordinates its
// draw reads (DrawState::colours, texCoords), packed one vertex after the
// other. The producer writes a few lines of the ring per triangle (a
// particle's job reads a third of the full vertices), and a thread
// unpacks them into vertices of its own whose other fields are a fresh
// ScreenVertex's, so nothing read depends on what a ring slot held before.
// A quad's job packs a fourth vertex after the three, and its second
// triangle's set-up after that (RasterJob::AddSecond).
struct JobVertices {
    static constexpr int kMaxColours = 2;
    static constexpr int kMaxTexCoords = 8;
    static constexpr int kMaxVertexFloats = PackedVertexFloats(kMaxColours, kMaxTexCoords) / 3;
    static constexpr int kMaxFloats =
        4 * kMaxVertexFloats + static_cast<int>(sizeof(TriangleSetup) / sizeof(float));
    void Pack(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c, int colourCount,
              int texCoordCount);
    // Packs a fourth vertex after the three Pack packed.
    void PackFourth(const ScreenVertex& d);
    // Writes every field of out[0..count-1] (a, b and c as packed, and the
    // fourth vertex with a count of 4).
    void Unpack(ScreenVertex* out, int count = 3) const;
    // The floats of `count` packed vertices, rounded up to a whole double.
    size_t PackedBytes(int count) const {
        const size_t floats =
            static_cast<size_t>(count * PackedVertexFloats(colours, texCoords) / 3);
        return (floats * sizeof(float) + 7) & ~size_t{7};
    }
    uint8_t colours = 0;
    uint8_t texCoords = 0;
    alignas(8) float data[kMaxFloats] = {};  // only the packed prefix is read
};

// Jobs start on a cache line each: a particle's job, its fields, set-up and
// packed vertices, spans the fewest lines.
struct alignas(64) RasterJob {
    const DrawState* draw = nullptr;
    Efb* efb = nullptr;
    const RasterTask* task = nullptr;  // instead of a triangle
    // The rows the triangle may cover (its set-up's box): a thread none of
    // whose bands meets them passes it by without binding its draw.
    int top = 0;
    int bottom = -1;
    // The triangle's covered pixels are still to be counted: each thread
    // counts its share of the rows (CountingBand) before it shades.
    bool count = false;
    // The producer's set-up of the triangle (`top` and `bottom` are its
    // rows), made once for every thread that counts or shades it. Its
    // vertex pointers are null in the ring: a thread points them at its own
    // unpacked vertices, in the order the set-up put them (`swapped`: v[1]
    // and v[2] exchanged to turn the triangle counter-clockwise).
    bool swapped = false;
    bool hasSetup = false;
    // A quad's second triangle follows the first in the job: vertices a, c
    // and the fourth (v's 0, 2 and 3), its set-up packed after them
    // (SecondSetUpAt; `swappedSecond` as `swapped`). A thread shades the
    // first triangle's rows of its bands, then the second's: the order two
    // jobs would give. `top` and `bottom` span both triangles' rows.
    bool quad = false;
    bool swappedSecond = false;
    // The triangles' boxes hold few enough pixels that a thread counts them
    // as it shades them (a larger one is counted first, so the producer
    // collecting the counts never waits long for its shading).
    bool small = false;
    static constexpr int64_t kMaxWalkCountedBox = 64 * 64;
    TriangleSetup setup;
    JobVertices v;  // the triangle's vertices in the order it was drawn
    // Sets `job` up as the producer does from vertices a, b and c drawn
    // with `draw` (set up as `setup`, which points at them).
    void SetTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                     const DrawState& state, const TriangleSetup& triangleSetup);
    // Makes the job a quad's: its second triangle is a, c (of SetTriangle)
    // and `d`, set up as `second` (which points at them).
    void AddSecond(const ScreenVertex& d, const TriangleSetup& second);
    // The job's set-up pointed at `vertices` (its vertices unpacked).
    void SetUpAt(const ScreenVertex* vertices, TriangleSetup& out) const {
        out = setup;
        out.v[0] = &vertices[0];
        out.v[1] = &vertices[swapped ? 2 : 1];
        out.v[2] = &vertices[swapped ? 1 : 2];
    }
    // A quad's second set-up, pointed at its four vertices unpacked (null
    // for the vertices: counting reads none).
    void SecondSetUpAt(const ScreenVertex* vertices, TriangleSetup& out) const {
        std::memcpy(static_cast<void*>(&out), SecondSetUpData(), sizeof out);
        out.v[0] = vertices != nullptr ? &vertices[0] : nullptr;
        out.v[1] = vertices != nullptr ? &vertices[swappedSecond ? 3 : 2] : nullptr;
        out.v[2] = vertices != nullptr ? &vertices[swappedSecond ? 2 : 3] : nullptr;
    }
    // The bytes of the slot a thread reads.
    size_t UsedBytes() const {
        return offsetof(RasterJob, v) + offsetof(JobVertices, data) +
               (quad ? v.PackedBytes(4) + sizeof(TriangleSetup) : v.PackedBytes(3));
    }

private:
    const char* SecondSetUpData() const {
        return reinterpret_cast<const char*>(v.data) + v.PackedBytes(4);
    }
};

// Each piece a copy of fixed size (a copy of the counts' size is a call).
inline void JobVertices::Pack(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                              int colourCount, int texCoordCount) {
    colours = static_cast<uint8_t>(std::clamp(colourCount, 0, kMaxColours));
    texCoords = static_cast<uint8_t>(std::clamp(texCoordCount, 0, kMaxTexCoords));
    float* out = data;
    if (colours == kMaxColours && texCoords == kMaxTexCoords) {
        // Every attribute: the vertices as they lie.
        static_assert(sizeof(ScreenVertex) == sizeof(float) * kMaxVertexFloats &&
                      offsetof(ScreenVertex, colour) == sizeof(float) * 4 &&
                      offsetof(ScreenVertex, texCoord) == sizeof(float) * (4 + 4 * kMaxColours));
        std::memcpy(out, &a, sizeof a);
        std::memcpy(out + kMaxVertexFloats, &b, sizeof b);
        std::memcpy(out + 2 * kMaxVertexFloats, &c, sizeof c);
        return;
    }
    for (const ScreenVertex* vertex : {&a, &b, &c}) {
        out[0] = vertex->x;
        out[1] = vertex->y;
        out[2] = vertex->z;
        out[3] = vertex->invW;
        out += 4;
        for (int k = 0; k < colours; ++k, out += 4) {
            std::memcpy(out, vertex->colour[k], sizeof vertex->colour[k]);
        }
        for (int g = 0; g < texCoords; ++g, out += 3) {
            std::memcpy(out, vertex->texCoord[g], sizeof vertex->texCoord[g]);
        }
    }
}

inline void JobVertices::PackFourth(const ScreenVertex& d) {
    float* out = data + PackedVertexFloats(colours, texCoords);
    if (colours == kMaxColours && texCoords == kMaxTexCoords) {
        std::memcpy(out, &d, sizeof d);
        return;
    }
    out[0] = d.x;
    out[1] = d.y;
    out[2] = d.z;
    out[3] = d.invW;
    out += 4;
    for (int k = 0; k < colours; ++k, out += 4) {
        std::memcpy(out, d.colour[k], sizeof d.colour[k]);
    }
    for (int g = 0; g < texCoords; ++g, out += 3) {
        std::memcpy(out, d.texCoord[g], sizeof d.texCoord[g]);
    }
}

inline void JobVertices::Unpack(ScreenVertex* out, int count) const {
    const float* in = data;
    if (colours == kMaxColours && texCoords == kMaxTexCoords) {
        std::memcpy(static_cast<void*>(out), in, static_cast<size_t>(count) * sizeof(ScreenVertex));
        return;
    }
    for (int k = 0; k < count; ++k) {
        ScreenVertex& vertex = out[k];
        vertex = ScreenVertex{};
        vertex.x = in[0];
        vertex.y = in[1];
        vertex.z = in[2];
        vertex.invW = in[3];
        in += 4;
        for (int n = 0; n < colours; ++n, in += 4) {
            std::memcpy(vertex.colour[n], in, sizeof vertex.colour[n]);
        }
        for (int g = 0; g < texCoords; ++g, in += 3) {
            std::memcpy(vertex.texCoord[g], in, sizeof vertex.texCoord[g]);
        }
    }
}

inline void RasterJob::SetTriangle(const ScreenVertex& a, const ScreenVertex& b,
                                   const ScreenVertex& c, const DrawState& state,
                                   const TriangleSetup& triangleSetup) {
    draw = &state;
    task = nullptr;
    top = triangleSetup.y0;
    bottom = triangleSetup.y1;
    count = true;
    swapped = triangleSetup.v[1] == &c;
    quad = false;
    small = int64_t{triangleSetup.y1 - triangleSetup.y0 + 1} *
                (triangleSetup.x1 - triangleSetup.x0 + 1) <=
            kMaxWalkCountedBox;
    setup = triangleSetup;
    setup.v[0] = setup.v[1] = setup.v[2] = nullptr;
    v.Pack(a, b, c, state.colours, state.texCoords);
}

inline void RasterJob::AddSecond(const ScreenVertex& d, const TriangleSetup& second) {
    quad = true;
    swappedSecond = second.v[1] == &d;
    top = std::min(top, second.y0);
    bottom = std::max(bottom, second.y1);
    small = small &&
            int64_t{second.y1 - second.y0 + 1} * (second.x1 - second.x0 + 1) <=
                kMaxWalkCountedBox - int64_t{setup.y1 - setup.y0 + 1} * (setup.x1 - setup.x0 + 1);
    v.PackFourth(d);
    TriangleSetup stored = second;
    stored.v[0] = stored.v[1] = stored.v[2] = nullptr;
    std::memcpy(reinterpret_cast<char*>(v.data) + v.PackedBytes(4), &stored, sizeof stored);
}

// Whether band `band` of `count` (bands of 1 << `shift` rows dealt out in
// turn) holds a row of [top, bottom].
inline bool BandMeetsRows(int top, int bottom, int shift, int count, int band) {
    if (top > bottom) {
        return false;
    }
    if (top < 0) {
        return true;  // rows above the screen: the shader sorts them out
    }
    const int first = top >> shift;
    const int last = bottom >> shift;
    if (last - first + 1 >= count) {
        return true;
    }
    const int distance = ((band - first) % count + count) % count;
    return first + distance <= last;
}

class RasterWorkers {
public:
    static constexpr int kBandShift = 3;  // bands of 8 rows

    explicit RasterWorkers(int threads);
    ~RasterWorkers();
    RasterWorkers(const RasterWorkers&) = delete;
    RasterWorkers& operator=(const RasterWorkers&) = delete;

    int threads() const { return static_cast<int>(workers_.size()); }
    // Queues `job` and hands it to the threads at once.
    void Submit(const RasterJob& job);
    // The producer's way for a primitive's triangles: NextJob gives the
    // ring slot of the next job to fill in place (every field: the slot
    // holds an earlier job), Queue queues it, and Publish hands every queued
    // job to the threads with one store (and the wakes it needs). Queue
    // publishes every kPublishEvery jobs itself, and so does every wait of
    // the producer's (a full ring, Finish, CollectPixels, RunOnEach).
    RasterJob& NextJob();
    void Queue();
    void Publish();
    static constexpr uint64_t kPublishEvery = 32;
    // Returns when every submitted job is shaded. The counts of jobs whose
    // rows were shared out meanwhile may be left unclaimed: CollectPixels
    // (which claims them) must come before the next ring of jobs.
    void Finish();
    // Runs `task` on every thread after the jobs before it, and returns
    // when all of them are done.
    void RunOnEach(const RasterTask& task);
    // Waits until the threads have counted the pixels of every submitted
    // job (shading may still go on) and returns how many they counted since
    // the last call.
    uint64_t CollectPixels();

    // Where the threads' time went since they started (for benchmarks):
    // each thread's time waiting for work, and the producer's time waiting
    // for the threads, by what it waited for.
    struct Waits {
        int threads = 0;
        double idleSeconds[kMaxRasterThreads] = {};
        double ringFullSeconds = 0;  // a full ring
        double finishSeconds = 0;    // every job shaded (copies, the frame's end)
        double countSeconds = 0;     // the pixel counts (the processor's time)
        uint64_t ringFullWaits = 0;
        uint64_t finishWaits = 0;
        uint64_t countWaits = 0;
        uint64_t sleeps = 0;     // waits of the producer that slept
        uint64_t wakes = 0;      // threads the producer woke
        uint64_t takenJobs = 0;  // jobs the producer ran for a thread still behind
        // Jobs whose rows a thread behind shared, with the producer (some of
        // `takenJobs`) or a thread out of work (every pool's, since the
        // process started).
        uint64_t splitJobs = 0;
    };
    Waits waits() const;

    // Jobs the ring holds: enough that a run of particles landing on one
    // thread's bands leaves the others work to take meanwhile.
    static constexpr uint64_t kCapacity = 4096;

private:
    // A thread's `asleep` word.
    static constexpr uint32_t kAwake = 0;
    static constexpr uint32_t kAsleep = 1;
    static constexpr uint32_t kWoken = 2;  // woken, not yet running again

    // Each on a cache line of its own: the threads write their progress
    // while the producer writes the ring.
    struct alignas(64) Worker {
        std::thread thread;
        PixelShader shader;
        std::atomic<uint64_t> done{0};  // jobs finished
        // Jobs taken for shading this thread's rows: the thread takes them one
        // at a time, the producer waiting for the last jobs takes the rest.
        std::atomic<uint64_t> shadeClaim{0};
        // Jobs whose pixels for this thread's rows are being or have been
        // counted: this thread and the producer each claim a stretch from
        // here before they count it, so a stretch is counted once.
        std::atomic<uint64_t> countClaim{0};
        // The end of the last stretch this thread counted, and the pixels it
        // counted (published by the store of `counted`).
        std::atomic<uint64_t> counted{0};
        std::atomic<uint64_t> pixels{0};
        std::atomic<int64_t> idleNs{0};  // waiting for jobs
        // kAsleep while asleep waiting for a job of its rows (or a task):
        // the producer wakes only the threads a job concerns, each once a
        // sleep (it marks the word kWoken before it wakes the thread, and
        // the thread marks it kAwake once it runs again).
        std::atomic<uint32_t> asleep{kAwake};
        std::atomic<int64_t> wokenNs{0};  // when the producer last woke it
        // Jobs [splitFrom, splitTo) taken from this thread (by the producer
        // or a thread out of work) while it was awake and shading: their
        // rows are shared out in bands twice as many, the first of each pair
        // the thread's, the second the taker's. Set before the taker's
        // claim, read by the thread once its own claim fails; `splitLeft`
        // counts the sides still at work (0: the producer shades every row),
        // and the side that brings it to 0 reports the jobs done.
        std::atomic<uint64_t> splitFrom{0};
        std::atomic<uint64_t> splitTo{0};
        std::atomic<int> splitLeft{0};
        // Held by whoever takes this thread's jobs (the producer, or a
        // thread out of work helping at a wait for every job) from before it
        // writes the split until the jobs are done.
        std::atomic<bool> claimed{false};
    };

    uint64_t Slowest() const;
    uint64_t SlowestCount() const;
    // Counts the pixels of jobs [from, to) of this thread's rows.
    uint64_t CountJobs(uint64_t from, uint64_t to, int index) const;
    // Publishes thread `me`'s count of every job before `to` (`pixels` in
    // all) and wakes the producer if it waits.
    void PublishCount(Worker& me, uint64_t pixels, uint64_t to);
    // The producer counts the stretches it claimed: jobs [from[i], to) of
    // thread i's rows, each triangle set up once.
    uint64_t CountClaimed(const uint64_t* from, uint64_t to) const;
    // Producer only: claims and counts every job's pixels not yet claimed
    // by a thread and waits for the threads' counts under way.
    void CountAll();
    // Producer only: claims thread `index`'s counts of the jobs before `to`
    // that nobody has claimed and waits for the stretch the thread is
    // counting now. Returns where the claim stood: the jobs from there to
    // `to` are the producer's to count for the thread.
    uint64_t ClaimCountsOf(int index, uint64_t to);
    // Producer only: shades jobs [from, to) for thread `index`'s rows, as
    // ShadeJobs does, and returns the pixels of those rows of the jobs from
    // `counting` on (counting <= to; jobs before `from` counted apart),
    // counted as the rows' walk finds them where it can.
    uint64_t ShadeAndCount(uint64_t from, uint64_t to, uint64_t counting, int index);
    // Producer only, at a full ring: shares the rows of the threads holding
    // it up (ShadeFor) until the next slot is free or they are all shared.
    void ShareWithThreadsBehind();
    // Producer only: shades the jobs thread `index` has not yet taken, for
    // its rows (half of them when the thread is awake to shade the others).
    void ShadeFor(int index);
    // A thread out of work while the producer waits for every job: shares
    // the rows of the thread furthest behind as the producer does. False
    // when there was none to share.
    bool Help(Worker& me, int index);
    // One side of a claim shared with `worker` is done with jobs [.., to):
    // the side that finishes last reports them done.
    void LeaveSplit(Worker& worker, uint64_t to);
    // Moves `worker`'s claim to `to`, writing first whether its rows are
    // shared (`shared`); false, claiming nothing, when it already reaches
    // `to` or, with `shareOnly`, the jobs cannot be shared. `from` is where
    // the claim stood. The caller holds the worker's `claimed`.
    bool Claim(Worker& worker, uint64_t to, bool shareOnly, uint64_t& from, bool& shared);
    // Shades jobs [from, to) for the rows of band `band` of `bands`, and runs
    // their tasks' shares of thread `index`.
    void ShadeJobs(PixelShader& shader, uint64_t from, uint64_t to, int bands, int band, int index);
    // Shades triangle `job`'s rows of band `band` of `bands` (none when they
    // do not meet them), adding their covered pixels to `covered` where
    // given (a job with its set-up only).
    static void ShadeJob(PixelShader& shader, const RasterJob& job, int bands, int band,
                         uint64_t* covered);
    // The thread's side of jobs the producer shares with it (see splitFrom).
    // Its counts of those jobs not yet claimed are added to `pixels` first.
    void ShadeSplit(Worker& me, int index, uint64_t from, uint64_t to, uint64_t& pixels);
    // Wakes the sleeping threads the job just published concerns: those
    // whose rows it meets (every one for a task), and any so far behind
    // that the ring needs its progress.
    void WakeFor(const RasterJob& job);
    // One step of a spin: a pause, or now and then a yield of the core
    // where the threads and the producer share cores.
    void Spin(int spin) const;
    // Waits, spinning a little before it sleeps, until `ready` holds.
    template <typename Ready>
    void WaitProducer(Ready&& ready, std::atomic<int64_t>& waitedNs, std::atomic<uint64_t>& waits);
    // Fetches the slots ahead of job `next` (of `available` published) that
    // thread `index` will read.
    void PrefetchAhead(uint64_t next, uint64_t available, int index) const;
    void Main(int index);
    // Keeps the calling thread to core `cores_[index % cores_.size()]`.
    void KeepToCore(int index) const;

    std::vector<RasterJob> ring_;
    // The cores the process could run on when the threads were made, in
    // order; empty where the threads float.
    std::vector<int> cores_;
    std::vector<std::unique_ptr<Worker>> workers_;
    uint64_t submitted_ = 0;       // producer only: jobs queued
    uint64_t handedOut_ = 0;       // producer only: jobs published
    uint64_t slowestSeen_ = 0;     // producer only: a lower bound of every worker's progress
    uint64_t collected_ = 0;       // producer only: pixels CollectPixels returned so far
    PixelShader producerShader_;   // the producer shading a thread's rows
    uint64_t producerPixels_ = 0;  // producer only: pixels it counted for the threads
    // Producer only: where its last claim of each thread's counts ended.
    uint64_t producerClaimed_[kMaxRasterThreads] = {};
    alignas(64) std::atomic<uint64_t> published_{0};
    // While the producer waits for every job, or at a full ring, the jobs
    // queued (0 otherwise): the threads out of work share the rows of those
    // behind.
    std::atomic<uint64_t> finishTo_{0};
    std::atomic<bool> stop_{false};
    // How long either side spins before it sleeps: long while every thread
    // and the producer have a core of their own, short where they share
    // cores and a spinning thread holds one another thread needs.
    int spins_ = 0;
    bool shared_ = false;
    // Threads asleep (or about to be) waiting for work, and whether the
    // producer sleeps waiting for them: the other side wakes them only
    // then, so a busy frame makes no system calls.
    // Each pair on a cache line apart from `published_`, which the threads
    // load for every job: `producerWaiting_` is loaded after every job too,
    // and the counters below are the producer's to add to.
    alignas(64) std::atomic<int> sleepers_{0};
    std::atomic<bool> producerWaiting_{false};
    alignas(64) std::atomic<int64_t> ringFullNs_{0};
    std::atomic<int64_t> finishNs_{0};
    std::atomic<int64_t> countNs_{0};
    std::atomic<uint64_t> ringFullWaits_{0};
    std::atomic<uint64_t> finishWaits_{0};
    std::atomic<uint64_t> countWaits_{0};
    std::atomic<uint64_t> sleeps_{0};
    std::atomic<uint64_t> wakes_{0};
    std::atomic<uint64_t> takenJobs_{0};
    std::mutex mutex_;
    std::condition_variable done_;  // a worker made progress
};

// The process's raster threads, shared by every graphics processor: one
// processor at a time holds them (the others shade on their own thread).
// Returns null when they are busy or only one thread is configured.
RasterWorkers* AcquireRasterWorkers();
void ReleaseRasterWorkers();
// The waits of the process's raster threads so far (all zero without them).
RasterWorkers::Waits RasterWorkerWaits();
// For tests: who shares the rows of a thread behind at a wait for every
// job. By default the producer after a spin, and the threads out of work;
// `AtOnce` the producer without the spin; `ThreadsOnly` the threads out of
// work alone (the producer still takes the jobs of a thread asleep).
enum class TakeOver { AfterSpin, AtOnce, ThreadsOnly };
void SetTakeOver(TakeOver takeOver);
// The producer shares the rows of a thread it woke that is not yet running
// as it does an awake thread's, even once the thread's grace to start ran
// out (the way before; by default it then takes them whole, as a sleeping
// thread's; for the tests and measurements).
void UseSharingWithWokenThreads(bool share);
// How long a woken thread has to start running before the producer takes its
// rows whole (most wakes run within 0.1 ms); tests set 0 and back.
constexpr int64_t kWokenThreadGraceNs = 1'000'000;
void SetWokenThreadGrace(int64_t nanoseconds);
// For tests: raster thread `index`, once next woken from a sleep, waits for
// `release` (at most `limitMs`) before it runs, as a thread whose core is
// slow to take it up; and where that hold is.
void HoldWokenThread(int index, std::atomic<bool>* release, int limitMs);
enum class HoldState { NotWoken, Held, Released, TimedOut };
HoldState WokenThreadHold();

}  // namespace gx
