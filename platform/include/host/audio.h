#pragma once

// The host side of the console's audio: where the final mix goes, and the
// audio frames on the virtual timeline.
//
// Every 3 ms of virtual time (96 samples at 32,000 Hz) is one audio frame,
// an interrupt that mixes the DSP's voices, runs the auxiliary-bus callbacks
// and hands the four main channels to the output. The output folds them to
// stereo (left = front left + 0.7071 × rear left, right likewise, saturated
// to 16 bits) and writes them to a WAV file (16-bit stereo PCM at 32,000 Hz),
// plays them on the host's audio device through SDL2, or drops them.
//
// The output covers the run from the moment the frames start to the end of
// the run: its length is the virtual time elapsed, rounded down to a whole
// sample, with silence wherever the DSP was not running.

#include <cstdint>
#include <functional>
#include <string>

namespace host::audio {

// Where the final mix of the runs that follow goes. Process-wide settings,
// made before host::Run; the last call wins. The default is no output.
// SetOutputs sends it to a WAV file (when `wavPath` is not empty) and to the
// audio device (when `device`), each, both or neither; the others choose one.
void SetOutputs(const std::string& wavPath, bool device);
void SetWavOutput(const std::string& path);
void SetDeviceOutput();
void SetNoOutput();

// Starts the audio frames on the current run's timeline (once per run; later
// calls do nothing). The host program calls it as the run starts, so that the
// output lasts as long as the run; AIInit and AXInit start the frames too.
// Opens the output and registers the exit hook that completes it.
void StartFrames();

// Receives each frame's four main channels (front left, front right, rear
// left, rear right; 96 samples in 16-bit scale, before the stereo fold) in
// the frame's interrupt. For tests and diagnostics; per run.
using FrameObserver = std::function<void(const int32_t* const* channels, uint32_t sampleCount)>;
void SetFrameObserver(FrameObserver observer);

// Samples per channel the current run has output so far.
uint64_t SamplesOutput();

}  // namespace host::audio
