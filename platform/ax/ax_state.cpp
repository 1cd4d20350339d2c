#include "ax/ax_state.h"

#include <cstring>

#include "host/machine.h"

namespace host::ax {

AxState::AxState() {
    for (uint32_t index = 0; index < AX_VOICE_COUNT; ++index) {
        ResetVoice(voices[index], index);
    }
    ClearBuses(buses);
}

AxState& Ax() {
    return State<AxState>();
}

void ResetVoice(AXVoice& voice, uint32_t index) {
    voice = AXVoice{};
    voice.index = index;
    voice.state = AX_VOICE_STOP;
    voice.srcType = AX_SRC_TYPE_4TAP;
    voice.envelope.level = AX_VOLUME_UNITY;
    voice.src.ratio = 0x10000;
}

void RunDspFrame(int32_t out[AX_BUS_CHANNELS][AX_SAMPLES_PER_FRAME]) {
    AxState& ax = Ax();
    if (!ax.initialised) {
        std::memset(out, 0, sizeof(int32_t) * AX_BUS_CHANNELS * AX_SAMPLES_PER_FRAME);
        return;
    }
    ClearBuses(ax.buses);
    MixVoices(ax.voices, AX_VOICE_COUNT, SampleMemory::OfMachine(), ax.buses);
    // The callbacks run in this interrupt; they may enable interrupts, and
    // the next frame is scheduled only once they have returned, so the frame
    // never re-enters itself.
    RunAuxCallbacks(ax.buses, ax.auxA, ax.auxB);
    CombineOutput(ax.buses, ax.auxA, ax.auxB, out);
}

}  // namespace host::ax
