#include "ax/device_output.h"

#include "host/sdl_library.h"

#include <cstdio>

#include "rvl/ax.h"

namespace host::ax {

namespace {

// At most a fifth of a second waits in the device's queue.
constexpr uint32_t kMaxQueuedBytes = AX_SAMPLE_RATE / 5 * 4;

}  // namespace

DeviceOutput::~DeviceOutput() {
    Close();
}

bool DeviceOutput::Open() {
    if (device_ != 0) {
        return true;
    }
    if (!host::sdl::InitSubSystem(SDL_INIT_AUDIO)) {
        std::fprintf(stderr, "audio: no audio device (%s); the output is silent\n",
                     host::sdl::Error());
        return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(AX_SAMPLE_RATE);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 2;
    wanted.samples = 1024;
    SDL_AudioSpec obtained{};
    // No allowed changes: SDL resamples and converts to what the device wants.
    const SDL_AudioDeviceID device =
        host::sdl::Api().OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) {
        std::fprintf(stderr, "audio: cannot open the audio device (%s); the output is silent\n",
                     host::sdl::Error());
        host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_ = device;
    host::sdl::Api().PauseAudioDevice(device, 0);
    return true;
}

void DeviceOutput::Queue(const int16_t* stereo, uint32_t frames) {
    if (device_ == 0 || host::sdl::Api().GetQueuedAudioSize(device_) > kMaxQueuedBytes) {
        return;
    }
    host::sdl::Api().QueueAudio(device_, stereo, frames * 4);
}

void DeviceOutput::Close() {
    if (device_ == 0) {
        return;
    }
    host::sdl::Api().CloseAudioDevice(device_);
    host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
    device_ = 0;
}

}  // namespace host::ax
