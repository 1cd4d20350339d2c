// The host's sound output and capture device together, for measuring the
// delay between them: both in SDL2's queue mode (no callbacks), the capture
// started first so that it hears the output's first sample.

#include <SDL.h>

#include <algorithm>

#include "host/mic_latency.h"

namespace host::microphone {
namespace {

class SdlAudioLoop final : public AudioLoop {
public:
    SdlAudioLoop(SDL_AudioDeviceID output, SDL_AudioDeviceID capture, uint32_t rate)
        : output_(output), capture_(capture), rate_(rate) {}
    ~SdlAudioLoop() override {
        SDL_CloseAudioDevice(output_);
        SDL_CloseAudioDevice(capture_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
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
        SDL_ClearQueuedAudio(output_);
        SDL_ClearQueuedAudio(capture_);
        if (SDL_QueueAudio(output_, play.data(), static_cast<Uint32>(play.size() * 2)) != 0) {
            *error = std::string("cannot play the clicks: ") + SDL_GetError();
            return false;
        }
        SDL_PauseAudioDevice(capture_, 0);
        SDL_PauseAudioDevice(output_, 0);
        // Twice the time asked for, then whatever has come is all there is.
        const Uint32 deadline = SDL_GetTicks() + static_cast<Uint32>(captureSeconds * 2000.0);
        int16_t buffer[4096];
        while (captured->size() < wanted && SDL_GetTicks() < deadline) {
            SDL_Delay(10);
            Uint32 got;
            while ((got = SDL_DequeueAudio(capture_, buffer, sizeof buffer)) > 0) {
                captured->insert(captured->end(), buffer, buffer + got / 2);
            }
        }
        SDL_PauseAudioDevice(output_, 1);
        SDL_PauseAudioDevice(capture_, 1);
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
    return SDL_OpenAudioDevice(nullptr, capture ? 1 : 0, &wanted, &obtained, 0);
}

}  // namespace

std::unique_ptr<AudioLoop> OpenSdlAudioLoop(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *error = std::string("cannot start SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    constexpr uint32_t kRate = 22050;
    SDL_AudioDeviceID output = OpenDevice(false, kRate);
    if (output == 0) {
        *error = std::string("no sound output: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    SDL_AudioDeviceID capture = OpenDevice(true, kRate);
    if (capture == 0) {
        *error = std::string("no audio capture device: ") + SDL_GetError();
        SDL_CloseAudioDevice(output);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return std::make_unique<SdlAudioLoop>(output, capture, kRate);
}

}  // namespace host::microphone
