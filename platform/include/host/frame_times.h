#pragma once

// Where a run's wall time goes, by host part: counted only while turned on
// (the host program's late-frame log), so that a run without it pays one
// relaxed load at each measured place. The totals only grow; a reader takes
// the difference between two readings, e.g. two retraces.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace host::frame_times {

enum Part : int {
    kIdle = 0,        // the real-time clock waiting for the wall clock
    kGxStream,        // the graphics processor's command runs on the CPU's
                      // thread, and the CPU's waits for a run beside it
    kRasterWaits,     // the CPU waiting for the raster threads (also inside
                      // the command runs)
    kAudio,           // the host DSP's audio frames (with the game's callbacks)
    kPresent,         // the window's picture: conversion and presentation
    kIdleOverAsleep,  // of kIdle, how far past their ends the waits' sleeps
                      // came back (a core resumed late)
    kIdleOverAwake,   // of kIdle, how far past their ends the waits came
                      // back from their awake part (the thread stopped)
    kPartCount,
};

void Enable(bool on);
bool Enabled();
void Add(Part part, int64_t nanoseconds);

struct Totals {
    int64_t ns[kPartCount] = {};
};
Totals Read();

int64_t NowNs();

// Adds the wall time of its scope to `part`, when the counting is on.
class Scope {
public:
    explicit Scope(Part part) : part_(part), start_(Enabled() ? NowNs() : -1) {}
    ~Scope() {
        if (start_ >= 0) {
            Add(part_, NowNs() - start_);
        }
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    Part part_;
    int64_t start_;
};

}  // namespace host::frame_times
