#pragma once

// Host side of the USB microphone: what it hears (--mic), plugging and
// unplugging it, and the WAV reader behind file sources.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rvl/os.h"

namespace host::microphone {

// ---------------------------------------------------------------------------
// WAV files

struct WavAudio {
    uint32_t sampleRate = 0;
    std::vector<int16_t> samples;  // mono: channels are averaged
};

// Reads a RIFF/WAVE image: PCM of 8, 16, 24 or 32 bits, 32-bit float, plain or
// extensible format, 1-8 channels. Never reads outside the bytes; false with a
// message for anything else.
bool ReadWav(const uint8_t* bytes, size_t size, WavAudio* audio, std::string* error);
// Linear resampling of mono samples from `fromRate` to `toRate`.
std::vector<int16_t> Resample(const std::vector<int16_t>& samples, uint32_t fromRate,
                              uint32_t toRate);

// ---------------------------------------------------------------------------
// Configuration of the machines that start their microphone afterwards

// Sets what the microphone hears, from a --mic value:
//   FILE.wav   the file, resampled to 22,050 Hz, then silence
//   tone:HZ    a sine of HZ Hz (1-11,025) at half full scale
//   silence    silence
//   device     the host's default capture device (SDL2), in real time
//   none       no microphone plugged in
// Sample n of a file or tone is heard at n / 22,050 s of virtual time after
// the machine booted. False with a message when the value or file is unusable;
// the previous source then stays.
bool SetSource(std::string_view choice, std::string* error);

// ---------------------------------------------------------------------------
// Injection on the running machine

// Plugs or unplugs the microphone now (from a game thread, a test or an event
// handler). Unplugging invalidates the open handle.
void SetPlugged(bool plugged);
// The same at a time of the timeline (not before now).
void SchedulePlugged(OSTime at, bool plugged);
bool IsPlugged();
// The last level given to micSetVolume and the mute state (for tests).
uint16_t Volume();
bool Muted();

}  // namespace host::microphone
