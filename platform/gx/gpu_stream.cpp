/*
 * Runs one piece of work at a time on its own thread and passes its events back to the caller.
 * Start hands over a function, Main takes and runs it, and WaitUpTo collects what Post queued. The
 * mutex guards work_, busy_, quit_ and events_; progress_ and waitingFor_ are atomics, so Publish
 * takes the lock only through Wake.
 */
#include "gx/gpu_stream.h"

#include <chrono>
#include <utility>

namespace gx {

// thread_ is the last member declared, so Main starts with the mutex, conditions and flags already
// built.
CommandStream::CommandStream() : thread_([this] { Main(); }) {}

CommandStream::~CommandStream() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
    }
    workReady_.notify_one();
    thread_.join();
}

void CommandStream::Start(int64_t progress, std::function<void()> work) {
    progress_.store(progress);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        work_ = std::move(work);
        busy_ = true;
    }
    workReady_.notify_one();
}

bool CommandStream::WaitUpTo(int64_t upTo, std::vector<StreamEvent>& out) {
    // The stream reads `waitingFor_` after each store of its progress; this
    // side reads the progress after storing it, so one of the two sees the
    // other (both sequentially consistent) and no wake-up is lost.
    waitingFor_.store(upTo);
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    workMoved_.wait(lock, [&] { return !busy_ || progress_.load() > upTo; });
    waitNs_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now() - start)
                          .count(),
                      std::memory_order_relaxed);
    waitingFor_.store(INT64_MAX);
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
    return !busy_;
}

void CommandStream::Post(const StreamEvent& event) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(event);
}

// Taking the mutex keeps the notify from landing between WaitUpTo's test and its sleep, where it
// would be lost.
void CommandStream::Wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    workMoved_.notify_one();
}

void CommandStream::Main() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        workReady_.wait(lock, [&] { return quit_ || work_ != nullptr; });
        // Work is tested before quit_, so work handed over just before destruction still runs.
        if (work_ == nullptr) {
            return;
        }
        std::function<void()> work = std::move(work_);
        work_ = nullptr;
        // Post and Wake lock this mutex from inside the work, so it can't be held here.
        lock.unlock();
        const auto start = std::chrono::steady_clock::now();
        work();
        busyNs_.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count());
        lock.lock();
        busy_ = false;
        workMoved_.notify_one();
    }
}

}  // namespace gx
