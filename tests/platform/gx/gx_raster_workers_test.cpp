// How the raster threads share the frame: which thread's bands meet a
// triangle's rows, and how many threads a run gets by default.

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gx/raster_workers.h"

namespace gx {
namespace {

// The band test against walking the rows one by one, as the shader does.
TEST(GxRasterWorkers, BandMeetsRowsAgreesWithTheRowWalk) {
    for (int shift : {0, 3}) {
        for (int count : {1, 2, 3, 4, 7}) {
            for (int top = -20; top < 70; ++top) {
                for (int bottom = top - 1; bottom < top + 45; ++bottom) {
                    for (int band = 0; band < count; ++band) {
                        bool walked = false;
                        for (int y = top; y <= bottom && !walked; ++y) {
                            // Rows above the screen are left to the shader.
                            walked = y < 0 || ((y >> shift) % count) == band;
                        }
                        ASSERT_EQ(BandMeetsRows(top, bottom, shift, count, band), walked)
                            << "rows " << top << ".." << bottom << " shift " << shift << " of "
                            << count << " band " << band;
                    }
                }
            }
        }
    }
}

// A run pinned to fewer cores than the machine has gets as many threads.
TEST(GxRasterWorkers, DefaultFollowsTheCoresTheProcessMayUse) {
    cpu_set_t before;
    CPU_ZERO(&before);
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE && first < 0; ++cpu) {
        if (CPU_ISSET(cpu, &before)) {
            first = cpu;
        }
    }
    ASSERT_GE(first, 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    SetRasterThreads(0);
    const int pinned = RasterThreads();
    const int usable = UsableCores();
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
    EXPECT_EQ(usable, 1);
    EXPECT_EQ(pinned, 1);
    EXPECT_EQ(UsableCores(), CPU_COUNT(&before));
    EXPECT_EQ(RasterThreads(), std::min(CPU_COUNT(&before), kMaxDefaultRasterThreads));
}

// The process's threads by id (from /proc/self/task).
std::vector<pid_t> ProcessThreads() {
    std::vector<pid_t> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ids.push_back(static_cast<pid_t>(std::stol(entry.path().filename().string())));
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(GxRasterWorkers, EachThreadKeepsToACoreOfTheProcessInTurn) {
    cpu_set_t process;
    CPU_ZERO(&process);
    ASSERT_EQ(sched_getaffinity(0, sizeof process, &process), 0);
    std::vector<int> allowed;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &process)) {
            allowed.push_back(cpu);
        }
    }
    ASSERT_FALSE(allowed.empty());
    // More threads than cores wrap round to the first core again.
    const int threads = std::min(static_cast<int>(allowed.size()) + 1, kMaxRasterThreads);
    std::vector<int> wanted;  // each thread's core, in turn
    for (int i = 0; i < threads; ++i) {
        wanted.push_back(allowed[static_cast<size_t>(i) % allowed.size()]);
    }
    std::sort(wanted.begin(), wanted.end());
    for (bool floating : {false, true}) {
        UseFloatingRasterThreads(floating);
        const std::vector<pid_t> before = ProcessThreads();
        RasterWorkers workers(threads);
        std::vector<pid_t> made;
        const std::vector<pid_t> now = ProcessThreads();
        std::set_difference(now.begin(), now.end(), before.begin(), before.end(),
                            std::back_inserter(made));
        ASSERT_EQ(static_cast<int>(made.size()), threads);
        // A thread keeps to its core as it starts: wait for every one.
        std::vector<int> cores;
        bool settled = false;
        for (int attempt = 0; attempt < 200 && !settled; ++attempt) {
            cores.clear();
            settled = true;
            for (pid_t id : made) {
                cpu_set_t set;
                CPU_ZERO(&set);
                ASSERT_EQ(sched_getaffinity(id, sizeof set, &set), 0);
                if (floating) {
                    EXPECT_TRUE(CPU_EQUAL(&set, &process)) << "thread " << id;
                } else if (CPU_COUNT(&set) != 1) {
                    settled = false;
                } else {
                    for (int cpu : allowed) {
                        if (CPU_ISSET(cpu, &set)) {
                            cores.push_back(cpu);
                        }
                    }
                }
            }
            if (!settled) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        if (!floating) {
            EXPECT_TRUE(settled) << "a thread never kept to one core";
            std::sort(cores.begin(), cores.end());
            EXPECT_EQ(cores, wanted);
        }
    }
    UseFloatingRasterThreads(false);
    // The caller's own cores are left as they were.
    cpu_set_t after;
    CPU_ZERO(&after);
    ASSERT_EQ(sched_getaffinity(0, sizeof after, &after), 0);
    EXPECT_TRUE(CPU_EQUAL(&after, &process));
}

// Work each thread runs its share of, recording the order of the shares.
struct ShareLog {
    static constexpr int kThreads = 3;
    std::atomic<int> slowDone[kThreads] = {};
    std::atomic<int> runs[kThreads] = {};
    std::atomic<bool> outOfOrder{false};
    // How long thread 0's slow share lasts.
    std::atomic<int> slowMs{100};

    void Reset(int slowShareMs) {
        for (int i = 0; i < kThreads; ++i) {
            slowDone[i].store(0);
            runs[i].store(0);
        }
        outOfOrder.store(false);
        slowMs.store(slowShareMs);
    }
};

ShareLog gLog;

// Thread 0's share is slow: the producer waiting for every job takes the
// rest of thread 0's jobs while thread 0 is still in it.
void SlowShare(void*, int index, int) {
    if (index == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(gLog.slowMs.load()));
    }
    gLog.slowDone[index].store(1);
}

void LaterShare(void*, int index, int) {
    if (gLog.slowDone[index].load() == 0) {
        gLog.outOfOrder.store(true);
    }
    gLog.runs[index].fetch_add(1);
}

// Each thread's share of every job runs once, after that thread's share of
// the jobs before it, whoever runs it.
TEST(GxRasterWorkers, ProducerTakesOverAThreadBehindInOrder) {
    gLog.Reset(100);
    RasterWorkers workers(ShareLog::kThreads);
    const RasterWorkers::Waits before = workers.waits();
    const RasterTask slow{&SlowShare, nullptr};
    const RasterTask later{&LaterShare, nullptr};
    RasterJob job;
    job.task = &slow;
    workers.Submit(job);
    constexpr int kLater = 20;
    job.task = &later;
    for (int n = 0; n < kLater; ++n) {
        workers.Submit(job);
    }
    workers.Finish();
    for (int i = 0; i < ShareLog::kThreads; ++i) {
        EXPECT_EQ(gLog.slowDone[i].load(), 1) << "thread " << i;
        EXPECT_EQ(gLog.runs[i].load(), kLater) << "thread " << i;
    }
    EXPECT_FALSE(gLog.outOfOrder.load());
    // Thread 0 was in its slow share for far longer than the producer waits.
    EXPECT_GE(workers.waits().takenJobs - before.takenJobs, uint64_t{kLater});
    // The threads go on after the producer took their jobs.
    workers.RunOnEach(later);
    for (int i = 0; i < ShareLog::kThreads; ++i) {
        EXPECT_EQ(gLog.runs[i].load(), kLater + 1) << "thread " << i;
    }
}

// Thread 0 stuck in a slow share while more jobs come than the ring holds:
// at the full ring the producer runs thread 0's shares of the later jobs
// itself (each once, in order) instead of waiting job by job; waiting only
// (the way before) it takes none until the last wait for every job.
TEST(GxRasterWorkers, FullRingSharesTheThreadBehind) {
    for (const bool waitOnly : {false, true}) {
        SCOPED_TRACE(waitOnly ? "waiting only" : "sharing");
        // Long enough for the producer to fill the ring meanwhile on a
        // loaded machine under the sanitizers.
        gLog.Reset(500);
        UseRingWaitOnly(waitOnly);
        RasterWorkers workers(ShareLog::kThreads);
        const RasterTask slow{&SlowShare, nullptr};
        const RasterTask later{&LaterShare, nullptr};
        RasterJob job;
        job.task = &slow;
        workers.Submit(job);
        constexpr int kLater = static_cast<int>(3 * RasterWorkers::kCapacity);  // three rings
        job.task = &later;
        for (int n = 0; n < kLater; ++n) {
            workers.Submit(job);
        }
        const uint64_t takenBeforeFinish = workers.waits().takenJobs;
        workers.Finish();
        UseRingWaitOnly(false);
        for (int i = 0; i < ShareLog::kThreads; ++i) {
            EXPECT_EQ(gLog.runs[i].load(), kLater) << "thread " << i;
        }
        EXPECT_FALSE(gLog.outOfOrder.load());
        if (waitOnly) {
            EXPECT_GT(workers.waits().ringFullWaits, 0u);
            EXPECT_EQ(takenBeforeFinish, 0u);
        } else {
            // Thread 0's shares of the first ring's jobs after its slow one
            // at least ran on the producer while it filled the ring.
            EXPECT_GE(takenBeforeFinish, RasterWorkers::kCapacity - 24);
        }
    }
}

// A task that counts its shares run on each thread.
struct Runs {
    std::atomic<int> count[4] = {};
};
Runs runs;

void CountRun(void*, int index, int) {
    runs.count[index].fetch_add(1);
}

// Threads asleep are woken only by jobs of their rows, yet a long run of
// jobs none of them shades (more than the ring holds) neither stalls the
// producer on a full ring nor leaves a thread behind: each thread still
// runs its share of a task after them, once.
TEST(GxRasterWorkers, JobsOfNoThreadsRowsPassSleepingThreads) {
    const RasterTask task{&CountRun, nullptr};
    for (int threads : {2, 4}) {
        for (auto& c : runs.count) {
            c.store(0);
        }
        RasterWorkers workers(threads);
        // Long enough for every thread to give up spinning and sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        RasterJob empty;  // rows 0..-1: no thread's bands meet them
        for (uint64_t n = 0; n < 5 * RasterWorkers::kCapacity; ++n) {
            workers.Submit(empty);
        }
        workers.RunOnEach(task);
        for (int i = 0; i < threads; ++i) {
            EXPECT_EQ(runs.count[i].load(), 1) << threads << " threads, thread " << i;
        }
        // And once more after they slept again with the ring wrapped.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (uint64_t n = 0; n < 3 * RasterWorkers::kCapacity; ++n) {
            workers.Submit(empty);
        }
        workers.Finish();
        workers.RunOnEach(task);
        for (int i = 0; i < threads; ++i) {
            EXPECT_EQ(runs.count[i].load(), 2) << threads << " threads, thread " << i;
        }
    }
}

// Whether every one of `threads` threads ran `expected` counting tasks
// within ten seconds. Polled, not waited for: a wait would run the shares of
// a thread that never woke on the producer's thread.
bool EveryThreadRan(int threads, int expected, int round) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool all = false;
    while (!all && std::chrono::steady_clock::now() < deadline) {
        all = true;
        for (int i = 0; i < threads; ++i) {
            all = all && runs.count[i].load() == expected;
        }
        if (!all) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    for (int i = 0; i < threads; ++i) {
        EXPECT_EQ(runs.count[i].load(), expected)
            << threads << " threads, round " << round << ", thread " << i;
    }
    return all;
}

// Threads asleep wake for the jobs published after they slept and run them
// themselves, with no wait of the producer to push them: each of several
// tasks published back to back after every thread fell asleep runs on every
// thread, round after round.
TEST(GxRasterWorkers, SleepingThreadsWakeForEveryJobWithoutAWait) {
    const RasterTask task{&CountRun, nullptr};
    for (int threads : {2, 4}) {
        for (auto& c : runs.count) {
            c.store(0);
        }
        RasterWorkers workers(threads);
        constexpr int kRounds = 20;
        constexpr int kTasks = 3;
        for (int round = 1; round <= kRounds; ++round) {
            // Long enough for every thread to give up spinning and sleep.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            RasterJob job;
            job.task = &task;
            for (int n = 0; n < kTasks; ++n) {
                workers.Submit(job);
            }
            ASSERT_TRUE(EveryThreadRan(threads, round * kTasks, round));
        }
        workers.Finish();
        EXPECT_EQ(workers.waits().takenJobs, 0u) << threads << " threads";
    }
}

// Jobs queued in the ring in place and published a batch at a time wake
// the sleeping threads as jobs published one by one do: a batch of tasks
// followed by jobs of no thread's rows, published with one store after
// every thread fell asleep, runs on every thread without a wait of the
// producer's.
TEST(GxRasterWorkers, SleepingThreadsWakeForEveryJobOfABatch) {
    const RasterTask task{&CountRun, nullptr};
    for (int threads : {2, 4}) {
        for (auto& c : runs.count) {
            c.store(0);
        }
        RasterWorkers workers(threads);
        constexpr int kRounds = 10;
        constexpr int kTasks = 3;
        for (int round = 1; round <= kRounds; ++round) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            for (int n = 0; n < kTasks + 2; ++n) {
                RasterJob& job = workers.NextJob();
                job = RasterJob{};
                job.task = n < kTasks ? &task : nullptr;  // then two of no rows
                workers.Queue();
            }
            workers.Publish();
            ASSERT_TRUE(EveryThreadRan(threads, round * kTasks, round));
        }
        workers.Finish();
        EXPECT_EQ(workers.waits().takenJobs, 0u) << threads << " threads";
    }
}

// Each thread's log of the tasks it (or the producer for it) ran.
struct OrderLog {
    std::vector<int> ran[4];
};
OrderLog orderLog;

struct OrderedTask {
    RasterTask task;
    int id = 0;
};

void LogRun(void* context, int index, int) {
    orderLog.ran[index].push_back(static_cast<const OrderedTask*>(context)->id);
}

// Jobs handed over every way the producer has, mixed at random (published
// one by one, queued in batches of any length, published by Queue itself,
// by a full ring or by Finish, and jobs of no thread's rows between them):
// every thread runs every task once, in the order they were queued, with
// the producer taking over threads behind now and then.
TEST(GxRasterWorkers, QueuedJobsRunOnceInOrderHoweverTheyArePublished) {
    constexpr int kTasks = 4000;
    std::vector<OrderedTask> tasks(kTasks);
    for (int n = 0; n < kTasks; ++n) {
        tasks[static_cast<size_t>(n)].id = n;
        tasks[static_cast<size_t>(n)].task = {&LogRun, &tasks[static_cast<size_t>(n)]};
    }
    for (int threads : {2, 3, 4}) {
        for (auto& log : orderLog.ran) {
            log.clear();
        }
        std::mt19937 random(static_cast<uint32_t>(threads));
        RasterWorkers workers(threads);
        for (int n = 0; n < kTasks; ++n) {
            const int empties = random() % 4 == 0 ? static_cast<int>(random() % 40) : 0;
            for (int e = 0; e < empties; ++e) {
                RasterJob& empty = workers.NextJob();
                empty = RasterJob{};
                workers.Queue();
            }
            RasterJob job;
            job.task = &tasks[static_cast<size_t>(n)].task;
            switch (random() % 8) {
                case 0:
                    workers.Submit(job);
                    break;
                case 1:
                    workers.NextJob() = job;
                    workers.Queue();
                    workers.Publish();
                    break;
                default:  // left for a later Publish, Queue or wait
                    workers.NextJob() = job;
                    workers.Queue();
                    break;
            }
            if (random() % 500 == 0) {
                workers.Finish();
            }
        }
        workers.Finish();
        std::vector<int> all(kTasks);
        for (int n = 0; n < kTasks; ++n) {
            all[static_cast<size_t>(n)] = n;
        }
        for (int i = 0; i < threads; ++i) {
            EXPECT_EQ(orderLog.ran[i], all) << threads << " threads, thread " << i;
        }
    }
}

}  // namespace
}  // namespace gx
