// The host's sound output and capture device together, for measuring the
// delay between them: both in SDL2's queue mode (no callbacks), the capture
// started first so that it hears the output's first sample.

#include "host/sdl_library.h"

#include <algorithm>

#include "host/mic_latency.h"

namespace host::microphone {
namespace {

class SdlAudioLoop final : public AudioLoop {
public:
    SdlAudioLoop(SDL_AudioDeviceID output, SDL_AudioDeviceID capture, uint32_t rate)
        : output_(output), capture_(capture), rate_(rate) {}
    ~SdlAudioLoop() override {
        host::sdl::Api().CloseAudioDevice(output_);
        host::sdl::Api().CloseAudioDevice(capture_);
        host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool PlayAndCapture(const std::vector<int16_t>& play, uint32_t sampleRate,
                        double captureSeconds, std::vector<int16_t>* captured,
                        std::string* error) override {
        if (sampleRate != rate_) {
            *error = "the devices run at another rate";
            return false;
        }
        const auto wanted = static_cast<size_t>(captureSeconds * sampleRate);
        captured->clear();
        host::sdl::Api().ClearQueuedAudio(output_);
        host::sdl::Api().ClearQueuedAudio(capture_);
        if (host::sdl::Api().QueueAudio(output_, play.data(),
                                        static_cast<Uint32>(play.size() * 2)) != 0) {
            *error = std::string("cannot play the clicks: ") + host::sdl::Error();
            return false;
        }
        host::sdl::Api().PauseAudioDevice(capture_, 0);
        host::sdl::Api().PauseAudioDevice(output_, 0);
        // Twice the time asked for, then whatever has come is all there is.
        const Uint32 deadline =
            host::sdl::Api().GetTicks() + static_cast<Uint32>(captureSeconds * 2000.0);
        int16_t buffer[4096];
        while (captured->size() < wanted && host::sdl::Api().GetTicks() < deadline) {
            host::sdl::Api().Delay(10);
            Uint32 got;
            while ((got = host::sdl::Api().DequeueAudio(capture_, buffer, sizeof buffer)) > 0) {
                captured->insert(captured->end(), buffer, buffer + got / 2);
            }
        }
        host::sdl::Api().PauseAudioDevice(output_, 1);
        host::sdl::Api().PauseAudioDevice(capture_, 1);
        if (captured->size() < wanted) {
            *error = "the capture device delivered " + std::to_string(captured->size()) + " of " +
                     std::to_string(wanted) + " samples";
            return false;
        }
        captured->resize(wanted);
        return true;
    }

private:
    SDL_AudioDeviceID output_;
    SDL_AudioDeviceID capture_;
    uint32_t rate_;
};

SDL_AudioDeviceID OpenDevice(bool capture, uint32_t rate) {
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(rate);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 256;
    wanted.callback = nullptr;  // queue mode
    SDL_AudioSpec obtained{};
    // SDL converts to whatever the device takes.
    return host::sdl::Api().OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
}

}  // namespace

std::unique_ptr<AudioLoop> OpenSdlAudioLoop(std::string* error) {
    if (!host::sdl::InitSubSystem(SDL_INIT_AUDIO)) {
        *error = std::string("cannot start SDL audio: ") + host::sdl::Error();
        return nullptr;
    }
    constexpr uint32_t kRate = 22050;
    SDL_AudioDeviceID output = OpenDevice(false, kRate);
    if (output == 0) {
        *error = std::string("no sound output: ") + host::sdl::Error();
        host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioDeviceID capture = OpenDevice(true, kRate);
    if (capture == 0) {
        *error = std::string("no audio capture device: ") + host::sdl::Error();
        host::sdl::Api().CloseAudioDevice(output);
        host::sdl::Api().QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlAudioLoop>(output, capture, kRate);
}

}  // namespace host::microphone
