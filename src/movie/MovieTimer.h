#pragma once

// The movie's playback clock: the audio renderer's play position when the
// movie has sound, else a millisecond stopwatch that the player stops while
// paused.

#include "core/memory/AllocatorInterfaces.h"
#include "core/system/stopwatch.h"
#include "movie/MovieInterfaces.h"

namespace qz::movie {

class MovieTimer {
public:
    explicit MovieTimer(JX::Allocator::ICoreAllocator* allocator);
    ~MovieTimer();
    MovieTimer(const MovieTimer&) = delete;
    MovieTimer& operator=(const MovieTimer&) = delete;

    // Clears the stopwatch and starts it.
    void Start();
    void StopStopwatch();
    void RestartStopwatch();
    // Milliseconds of playback.
    float GetElapsedTime();
    // Milliseconds on the stopwatch alone, whatever the sound's position.
    float GetStopwatchTime();
    void SetAudioRenderer(IAudioRenderer* renderer) { mpAudioRenderer = renderer; }
    IAudioRenderer* GetAudioRenderer() const { return mpAudioRenderer; }

private:
    JX::Allocator::ICoreAllocator* mpAllocator;
    qz::core::timer::Stopwatch* mpStopwatch = nullptr;
    IAudioRenderer* mpAudioRenderer = nullptr;
};

}  // namespace qz::movie
