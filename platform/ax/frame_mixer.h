#pragma once

// One audio frame of the DSP mixer in its four-output layout: the voices are
// mixed into the main bus and buses A and B, four channels each (left, right,
// rear left, rear right). Bus C has no channels of its own here: its left,
// right and surround levels feed the rear right channel of the main bus, of
// bus A and of bus B. The aux A then aux B callbacks see their bus, and the
// output is main + A × A's return volume + B × B's return volume.

#include <cstdint>

#include "ax/sample_memory.h"
#include "rvl/ax.h"

namespace host::ax {

struct Bus {
    int32_t channels[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME];
};

struct MixBuses {
    Bus main;
    Bus auxA;
    Bus auxB;
};

struct AuxReturn {
    AXAuxCallback callback = nullptr;
    void* context = nullptr;
    uint16_t volume = AX_VOLUME_UNITY;
};

// Where each of a voice's mix levels lands: the bus (0 main, 1 A, 2 B) and
// its channel.
struct BusChannel {
    uint8_t bus;
    uint8_t channel;
};
BusChannel RouteOf(AXMixChannel level);

void ClearBuses(MixBuses& buses);

// Mixes every running voice, in index order, into the buses and clears the
// change marks of all voices.
void MixVoices(AXVoice* voices, uint32_t count, const SampleMemory& memory, MixBuses& buses);

// Calls aux A's callback with bus A, then aux B's with bus B. A bus without a
// callback is silenced: nothing of it reaches the output.
void RunAuxCallbacks(MixBuses& buses, const AuxReturn& auxA, const AuxReturn& auxB);

// The four output channels: main + returned A + returned B, each return
// scaled by volume / 0x8000 (rounded down), saturated to 32 bits.
void CombineOutput(const MixBuses& buses, const AuxReturn& auxA, const AuxReturn& auxB,
                   int32_t out[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME]);

}  // namespace host::ax
