#include "ax/frame_mixer.h"

#include <cstring>

#include "ax/voice_renderer.h"

namespace host::ax {

namespace {

constexpr BusChannel kRoutes[AX_MIX_COUNT] = {
    {0, 0},  // main left
    {0, 1},  // main right
    {0, 2},  // main surround: the rear left output
    {1, 0},  // A left
    {1, 1},  // A right
    {1, 2},  // A surround
    {2, 0},  // B left
    {2, 1},  // B right
    {2, 2},  // B surround
    {0, 3},  // C left: the main rear right output
    {1, 3},  // C right: A's rear right
    {2, 3},  // C surround: B's rear right
};

Bus& BusAt(MixBuses& buses, uint32_t index) {
    switch (index) {
        case 0:
            return buses.main;
        case 1:
            return buses.auxA;
        default:
            return buses.auxB;
    }
}

int32_t Saturate32(int64_t value) {
    if (value > INT32_MAX) {
        return INT32_MAX;
    }
    if (value < INT32_MIN) {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

BusChannel RouteOf(AXMixChannel level) {
    return kRoutes[level % AX_MIX_COUNT];
}

void ClearBuses(MixBuses& buses) {
    std::memset(&buses, 0, sizeof(buses));
}

void MixVoices(AXVoice* voices, uint32_t count, const SampleMemory& memory, MixBuses& buses) {
    int32_t rendered[AX_SAMPLES_PER_FRAME];
    for (uint32_t index = 0; index < count; ++index) {
        AXVoice& voice = voices[index];
        const uint32_t produced = RenderVoice(voice, memory, rendered, AX_SAMPLES_PER_FRAME);
        for (uint32_t level = 0; level < AX_MIX_COUNT && produced > 0; ++level) {
            const BusChannel route = kRoutes[level];
            MixAtLevel(rendered, produced, voice.mix[level],
                       BusAt(buses, route.bus).channels[route.channel]);
        }
        voice.changes = 0;
    }
}

void RunAuxCallbacks(MixBuses& buses, const AuxReturn& auxA, const AuxReturn& auxB) {
    const struct {
        const AuxReturn& aux;
        Bus& bus;
    } order[] = {{auxA, buses.auxA}, {auxB, buses.auxB}};
    for (const auto& entry : order) {
        if (entry.aux.callback == nullptr) {
            std::memset(&entry.bus, 0, sizeof(entry.bus));
            continue;
        }
        int32_t* channels[AX_BUS_CHANNELS];
        for (uint32_t c = 0; c < AX_BUS_CHANNELS; ++c) {
            channels[c] = entry.bus.channels[c];
        }
        entry.aux.callback(channels, entry.aux.context);
    }
}

void CombineOutput(const MixBuses& buses, const AuxReturn& auxA, const AuxReturn& auxB,
                   int32_t out[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME]) {
    for (uint32_t c = 0; c < AX_BUS_CHANNELS; ++c) {
        for (uint32_t i = 0; i < AX_SAMPLES_PER_FRAME; ++i) {
            const int64_t sum = int64_t{buses.main.channels[c][i]} +
                                ((int64_t{buses.auxA.channels[c][i]} * auxA.volume) >> 15) +
                                ((int64_t{buses.auxB.channels[c][i]} * auxB.volume) >> 15);
            out[c][i] = Saturate32(sum);
        }
    }
}

}  // namespace host::ax
