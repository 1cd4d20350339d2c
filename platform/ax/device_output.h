#pragma once

// Plays the host output on the host's audio device through SDL2. SDL converts
// the 32 kHz stereo stream to the device's own rate and format, outside the
// game's timeline. The timeline never waits for the device: when the game
// runs ahead of real time (the virtual clock), audio beyond a short queue is
// dropped, and when it falls behind the device plays silence.

#include <cstdint>

namespace host::ax {

class DeviceOutput {
public:
    DeviceOutput() = default;
    ~DeviceOutput();
    DeviceOutput(const DeviceOutput&) = delete;
    DeviceOutput& operator=(const DeviceOutput&) = delete;

    // Opens the default device; false (with a message on stderr) when there
    // is none.
    bool Open();
    bool IsOpen() const { return device_ != 0; }
    void Queue(const int16_t* stereo, uint32_t frames);
    void Close();

private:
    uint32_t device_ = 0;
};

}  // namespace host::ax
