// Input scripts come from files the user names: any bytes must parse or fail
// cleanly, and a parsed script must replay through the sampler.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "host/input.h"
#include "pad/channel_replay.h"
#include "pad/remote_sampler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    host::input::Script script;
    host::input::ParseError error;
    if (!host::input::ParseScript(text, &script, &error)) {
        return 0;
    }
    auto shared = std::make_shared<const host::input::Script>(std::move(script));
    for (int32_t channel = 0; channel < WPAD_MAX_CHANNELS; ++channel) {
        host::input::ChannelReplay replay(shared, channel);
        host::input::RemoteSampler sampler;
        sampler.acc.playRadius = 0.1f;
        sampler.acc.sensitivity = 0.5f;
        sampler.repeatDelay = 0.2f;
        sampler.repeatPulse = 0.05f;
        // The first second, sample by sample, then the script's events.
        for (int64_t index = 0; index < 200; ++index) {
            OSTime time = index * host::input::kTicksPerSample;
            replay.AdvanceTo(time);
            sampler.Sample(replay, time);
        }
        for (const host::input::ScriptEvent& event : shared->events) {
            replay.AdvanceTo(event.time);
            sampler.Sample(replay, event.time);
        }
    }
    return 0;
}
