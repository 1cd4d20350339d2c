/*
 * Supplies the movie's playback clock, in milliseconds when it comes from the stopwatch. The audio
 * renderer's position is preferred when there is one; otherwise the stopwatch, which Start resets
 * and pausing stops, gives the time. If the stopwatch could not be allocated, its calls do nothing
 * and its time reads 0.
 */
#include "movie/MovieTimer.h"

#include <new>

namespace qz::movie {

using qz::core::timer::Stopwatch;

MovieTimer::MovieTimer(JX::Allocator::ICoreAllocator* allocator) : mpAllocator(allocator) {
    if (mpAllocator != nullptr) {
        void* block =
            mpAllocator->Alloc(sizeof(Stopwatch), "Stopwatch object", 0, alignof(Stopwatch), 0);
        if (block != nullptr) {
            mpStopwatch = new (block) Stopwatch(Stopwatch::kUnitsMilliseconds, false);
        }
    }
}

MovieTimer::~MovieTimer() {
    if (mpStopwatch != nullptr) {
        mpStopwatch->~Stopwatch();
        mpAllocator->Free(mpStopwatch, sizeof(Stopwatch));
    }
}

void MovieTimer::Start() {
    if (mpStopwatch != nullptr) {
        // A fresh stopwatch in place clears what an earlier movie counted.
        mpStopwatch->~Stopwatch();
        mpStopwatch = new (mpStopwatch) Stopwatch(Stopwatch::kUnitsMilliseconds, true);
    }
}

void MovieTimer::StopStopwatch() {
    if (mpStopwatch != nullptr && mpStopwatch->IsRunning()) {
        mpStopwatch->Stop();
    }
}

void MovieTimer::RestartStopwatch() {
    if (mpStopwatch != nullptr && !mpStopwatch->IsRunning()) {
        mpStopwatch->Start();
    }
}

// A negative position means the audio has no usable time yet: -1 falls through to the stopwatch,
// whereas 0 is returned as a valid position.
float MovieTimer::GetElapsedTime() {
    if (mpAudioRenderer != nullptr) {
        const float position = mpAudioRenderer->GetRenderingPosition();
        if (position >= 0.0f) {
            return position;
        }
    }
    return GetStopwatchTime();
}

float MovieTimer::GetStopwatchTime() {
    return mpStopwatch != nullptr ? mpStopwatch->GetElapsedTimeFloat() : 0.0f;
}

}  // namespace qz::movie
