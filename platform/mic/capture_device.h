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

    // Takes `count` samples, silence for any not captured yet.
    void Take(int16_t* out, size_t count);

private:
    CaptureDevice() = default;
    static void Callback(void* user, uint8_t* stream, int length);

    uint32_t device_ = 0;
    std::mutex mutex_;
    std::deque<int16_t> captured_;
};

}  // namespace host::microphone
