#include "mic/capture_device.h"

#include "host/sdl_library.h"

#include <cstring>
#include <vector>

#include "rvl/mic.h"

namespace host::microphone {
namespace {

// About a second of audio: a host that stops reading does not grow the queue.
constexpr size_t kMaxQueued = MIC_SAMPLE_RATE;

}  // namespace

std::shared_ptr<CaptureDevice> CaptureDevice::Open(std::string* error) {
    if (!host::sdl::InitSubSystem(SDL_INIT_AUDIO)) {
        if (error != nullptr) {
            *error = std::string("cannot start SDL audio: ") + host::sdl::Error();
        }
        return nullptr;
    }
    std::shared_ptr<CaptureDevice> device(new CaptureDevice());
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(MIC_SAMPLE_RATE);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &CaptureDevice::Callback;
    wanted.userdata = device.get();
    SDL_AudioSpec obtained{};
    device->device_ = host::sdl::Api().OpenAudioDevice(nullptr, 1, &wanted, &obtained, 0);
    if (device->device_ == 0) {
        if (error != nullptr) {
            *error = std::string("no audio capture device: ") + host::sdl::Error();
        }
        host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    host::sdl::Api().PauseAudioDevice(device->device_, 0);
    return device;
}

CaptureDevice::~CaptureDevice() {
    if (device_ != 0) {
        host::sdl::Api().CloseAudioDevice(device_);
        host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
    }
}

std::shared_ptr<CaptureDevice> CaptureDevice::Unopened() {
    return std::shared_ptr<CaptureDevice>(new CaptureDevice());
}

void CaptureDevice::Callback(void* user, uint8_t* stream, int length) {
    auto* device = static_cast<CaptureDevice*>(user);
    std::vector<int16_t> samples(length > 0 ? static_cast<size_t>(length) / 2 : 0);
    if (!samples.empty()) {
        std::memcpy(samples.data(), stream, samples.size() * 2);
    }
    device->Receive(samples.data(), samples.size());
}

void CaptureDevice::Receive(const int16_t* samples, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    captured_.insert(captured_.end(), samples, samples + count);
    while (captured_.size() > kMaxQueued) {
        captured_.pop_front();
    }
}

void CaptureDevice::Take(int16_t* out, size_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    while (captured_.size() > count + kKeptBacklog) {
        captured_.pop_front();
    }
    for (size_t i = 0; i < count; ++i) {
        if (captured_.empty()) {
            out[i] = 0;
        } else {
            out[i] = captured_.front();
            captured_.pop_front();
        }
    }
}

}  // namespace host::microphone
