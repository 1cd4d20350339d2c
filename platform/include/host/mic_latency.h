#pragma once

// The delay a PC adds between the game's sound and the microphone: measured
// by playing a train of clicks through the sound output while listening on
// the capture device (encore --calibrate), and taken off the time at which
// the game judges the microphone's samples (--latency, or the measured value
// the host keeps), so that singing in time with the song as heard is judged
// in time. The samples themselves are heard as they arrive.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace host::microphone {

// ---------------------------------------------------------------------------
// Measuring

// Clicks at the microphone's rate: each one a short burst of seeded noise
// (its correlation with itself has one sharp peak), `spacing` apart.
struct ClickTrain {
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples;
    std::vector<size_t> clickStarts;
    size_t clickLength = 0;
};
ClickTrain MakeClickTrain(uint32_t sampleRate, int clicks, double spacingSeconds);

struct RoundTrip {
    bool ok = false;
    double milliseconds = 0.0;  // the median of the clicks heard
    int clicksHeard = 0;
    int clicks = 0;
    std::string error;  // why not, when not ok
};

// Finds each click of `train` in `captured` (the capture started with the
// playing) by cross-correlation over delays up to `maxDelaySeconds`; a click
// counts as heard when its best match explains most of the captured
// window's energy there. Needs at least half of the clicks; never reads
// outside either buffer.
RoundTrip MeasureRoundTrip(const ClickTrain& train, const std::vector<int16_t>& captured,
                           double maxDelaySeconds);

// ---------------------------------------------------------------------------
// The devices

// A sound output and a capture device run together: plays `play` (mono, at
// `sampleRate`) from the moment the capture starts, and returns what the
// capture heard, `captureSeconds` of it. False with a reason.
class AudioLoop {
public:
    virtual ~AudioLoop() = default;
    virtual bool PlayAndCapture(const std::vector<int16_t>& play, uint32_t sampleRate,
                                double captureSeconds, std::vector<int16_t>* captured,
                                std::string* error) = 0;
};

// The host's default sound output and capture device through SDL2; null with
// a reason when either is missing.
std::unique_ptr<AudioLoop> OpenSdlAudioLoop(std::string* error);

// Plays the click train (eight clicks, half a second apart, at the
// microphone's rate) through the loop and measures the round trip.
RoundTrip Calibrate(AudioLoop& loop);

// The longest round trip measured or applied.
constexpr double kMaxLatencyMilliseconds = 400.0;

// ---------------------------------------------------------------------------
// Applying

// How late the microphone hears the game's sound, clamped to 0..400 ms; 0 by
// default. The karaoke judging reads it as it goes (the pitch analyser's and
// the karaoke scorer's song time is the karaoke time less the delay); the
// microphone's samples stay where they arrive on the timeline.
void SetLatencyMilliseconds(double milliseconds);
double LatencyMilliseconds();

}  // namespace host::microphone
