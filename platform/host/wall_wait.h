// The real-time clock's waits for the wall clock, ended awake.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/machine.h"

namespace host {

// A sleep can come back late: on a virtual machine an idle core is resumed
// when the host gets round to it, at times 10-25 ms after the timer (a
// whole frame's slack and more). A wait sleeps until `margin` before its
// end and spends the rest awake, spinning on the clock (each yield of the
// core would move the thread's deadline on by a slice, behind every other
// thread wanting the core when the wait ends); the margin follows the
// sleeps' lateness, raised at once to a late sleep's and let down slowly
// (halved after about 2,800 waits, some 45 s of play), so a machine whose
// sleeps come back on time hardly waits awake at all.
class WallWait {
public:
    // The most a wait spends awake.
    static constexpr int64_t kMaxMarginNs = 16'000'000;

    // `clock` sleeps as asked; `pause` is a moment's spin.
    WallWait(WallClock clock, void (*pause)()) : clock_(clock), pause_(pause) {}

    void Wait(int64_t nanoseconds);
    int64_t MarginNs() const { return marginNs_.load(std::memory_order_relaxed); }

private:
    WallClock clock_;
    void (*pause_)();
    std::atomic<int64_t> marginNs_{0};
};

}  // namespace host
