#pragma once

// A real microphone through SDL2 audio capture. The capture runs in real time
// on SDL's thread; the virtual timeline takes what has arrived and pads with
// silence when the host falls behind.

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

namespace host::microphone {

class CaptureDevice {
public:
    // Opens the default capture device at 22,050 Hz mono; null with a message
    // when there is none.
    static std::shared_ptr<CaptureDevice> Open(std::string* error);
    ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    // Takes `count` samples, silence for any not captured yet. Of a longer
    // backlog (captured before the game listened, or while the host fell
    // behind) only the newest samples are kept, so the game hears the
    // microphone as it is now rather than seconds ago.
    void Take(int16_t* out, size_t count);
    // Adds captured samples (SDL's thread; the tests call it directly).
    void Receive(const int16_t* samples, size_t count);
    // A device that captures nothing by itself, for the tests.
    static std::shared_ptr<CaptureDevice> Unopened();

    // The samples kept beyond those a take asks for: SDL's blocks and the
    // game's reads do not line up.
    static constexpr size_t kKeptBacklog = 2048;

private:
    CaptureDevice() = default;
    static void Callback(void* user, uint8_t* stream, int length);

    uint32_t device_ = 0;
    std::mutex mutex_;
    std::deque<int16_t> captured_;
};

}  // namespace host::microphone
