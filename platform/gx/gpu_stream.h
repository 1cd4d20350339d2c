#pragma once

// The host thread that reads the command stream beside the CPU: the game's
// CPU hands it a run of the FIFO and goes on building the next frame. The
// run's interrupts come back as events with their modelled times, posted in
// the order the run makes them; `progress` says how far on the timeline the
// run has come, so the CPU waits only when its own time reaches a point the
// run may still hold an event at.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace gx {

// What a run beside the CPU hands back to the timeline.
struct StreamEvent {
    enum class Kind : uint8_t { Token, BreakPoint };
    int64_t at = 0;
    Kind kind = Kind::Token;
    bool interrupt = false;  // a token that interrupts the CPU
    uint16_t token = 0;
    uint32_t offset = 0;  // the breakpoint's place in the FIFO
};

class CommandStream {
public:
    CommandStream();
    ~CommandStream();
    CommandStream(const CommandStream&) = delete;
    CommandStream& operator=(const CommandStream&) = delete;

    // CPU side: runs `work` on the stream's thread. The previous work must
    // be done (WaitUpTo returned true).
    void Start(int64_t progress, std::function<void()> work);
    // CPU side: waits until the work is done or has come past `upTo`; moves
    // the events posted so far to `out`. True when the work is done.
    bool WaitUpTo(int64_t upTo, std::vector<StreamEvent>& out);
    // How far the work has come: every event it has not posted is at this
    // time or later.
    int64_t progress() const { return progress_.load(); }
    // Wall time the thread spent on work so far (for benchmarks).
    double busySeconds() const { return static_cast<double>(busyNs_.load()) * 1e-9; }
    // Wall time the CPU spent waiting for the thread so far (for benchmarks).
    double waitSeconds() const { return static_cast<double>(waitNs_.load()) * 1e-9; }

    // Stream side.
    void Post(const StreamEvent& event);
    void Publish(int64_t progress) {
        progress_.store(progress);
        int64_t waiting = waitingFor_.load();
        // One wake-up per wait: the first store past the CPU's time takes
        // the wait over, the later ones make no system call.
        if (progress > waiting && waitingFor_.compare_exchange_strong(waiting, INT64_MAX)) {
            Wake();
        }
    }

private:
    void Main();
    void Wake();

    std::mutex mutex_;
    std::condition_variable workReady_;
    std::condition_variable workMoved_;
    std::function<void()> work_;
    bool busy_ = false;
    bool quit_ = false;
    std::vector<StreamEvent> events_;
    std::atomic<int64_t> progress_{0};
    // The time the CPU waits to see passed (the largest value: none).
    std::atomic<int64_t> waitingFor_{INT64_MAX};
    std::atomic<int64_t> busyNs_{0};
    std::atomic<int64_t> waitNs_{0};
    std::thread thread_;
};

}  // namespace gx
