// The USB microphone library on the virtual timeline: sample n of the source
// is heard at n / 22,050 s after the machine booted, and an open microphone
// keeps the samples not yet read, up to MIC_MAX_BUFFERED_SAMPLES.

#include <algorithm>
#include <array>
#include <cstring>

#include "host/machine.h"
#include "host/microphone.h"
#include "mic/mic_source.h"
#include "rvl/mic.h"

namespace host::microphone {
namespace {

struct MicMachine {
    bool created = false;
    bool initialised = false;
    bool plugged = false;
    Source source;
    int32_t nextHandle = 0;
    int32_t openHandle = -1;
    int64_t produced = 0;  // timeline index of the next sample to hear
    // Ring of the unread samples.
    std::array<int16_t, MIC_MAX_BUFFERED_SAMPLES> buffer{};
    size_t head = 0;  // oldest unread sample
    size_t count = 0;
    uint16_t volume = 0;
    bool muted = false;
};

MicMachine& Machine() {
    MicMachine& machine = host::State<MicMachine>();
    if (!machine.created) {
        machine.created = true;
        machine.source = ConfiguredSource();
        machine.plugged = machine.source.kind != SourceKind::None;
    }
    return machine;
}

void SchedulingPoint() {
    if (!host::InInterrupt()) {
        host::Tick();
    }
}

// Timeline index of the sample heard at the current time.
int64_t CurrentIndex() {
    __int128 scaled = static_cast<__int128>(host::Now()) * MIC_SAMPLE_RATE;
    return static_cast<int64_t>(scaled / OS_TIMER_CLOCK);
}

// Brings the open microphone's buffer up to now; the oldest samples go when
// it is full.
void Pump(MicMachine& machine) {
    int64_t current = CurrentIndex();
    if (current <= machine.produced) {
        return;
    }
    int64_t fresh = current - machine.produced;
    if (fresh >= static_cast<int64_t>(MIC_MAX_BUFFERED_SAMPLES)) {
        // Everything buffered would be pushed out: start over with the newest.
        machine.produced = current - MIC_MAX_BUFFERED_SAMPLES;
        machine.head = 0;
        machine.count = 0;
        fresh = MIC_MAX_BUFFERED_SAMPLES;
    }
    std::array<int16_t, MIC_MAX_BUFFERED_SAMPLES> incoming;
    RenderSource(machine.source, machine.produced, incoming.data(), static_cast<size_t>(fresh));
    if (machine.muted) {
        std::fill_n(incoming.begin(), fresh, int16_t{0});
    }
    for (int64_t i = 0; i < fresh; ++i) {
        if (machine.count == MIC_MAX_BUFFERED_SAMPLES) {
            machine.head = (machine.head + 1) % MIC_MAX_BUFFERED_SAMPLES;
            --machine.count;
        }
        machine.buffer[(machine.head + machine.count) % MIC_MAX_BUFFERED_SAMPLES] =
            incoming[static_cast<size_t>(i)];
        ++machine.count;
    }
    machine.produced = current;
}

// MIC_RESULT_OK when `handle` names the open microphone.
int32_t CheckHandle(MicMachine& machine, int32_t handle) {
    if (!machine.initialised) {
        return MIC_RESULT_NOT_INITIALISED;
    }
    if (!machine.plugged || handle < 0 || handle != machine.openHandle) {
        return MIC_RESULT_UNPLUGGED;
    }
    return MIC_RESULT_OK;
}

void ApplyPlugged(bool plugged) {
    MicMachine& machine = Machine();
    if (machine.plugged == plugged) {
        return;
    }
    machine.plugged = plugged;
    if (!plugged) {
        machine.openHandle = -1;
        machine.count = 0;
    }
    host::TraceValue(plugged ? 0x4d49'4301u : 0x4d49'4300u);
}

}  // namespace

void SetPlugged(bool plugged) {
    ApplyPlugged(plugged);
}

void SchedulePlugged(OSTime at, bool plugged) {
    host::ScheduleEvent(
        std::max(at, host::Now()), [plugged] { ApplyPlugged(plugged); },
        plugged ? "microphone plugged" : "microphone unplugged");
}

bool IsPlugged() {
    return Machine().plugged;
}
uint16_t Volume() {
    return Machine().volume;
}
bool Muted() {
    return Machine().muted;
}

}  // namespace host::microphone

using host::microphone::MicMachine;

int32_t micInit(MICAllocFunction, MICFreeFunction) {
    host::microphone::SchedulingPoint();
    host::microphone::Machine().initialised = true;
    return MIC_RESULT_OK;
}

int32_t micProbe(int32_t index, MICDescription* description) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    if (!machine.initialised) {
        return MIC_RESULT_NOT_INITIALISED;
    }
    if (index < 0 || index >= MIC_MAX_DEVICES) {
        return MIC_RESULT_INVALID;
    }
    // The one microphone sits at index 0.
    if (index != 0 || !machine.plugged) {
        return MIC_RESULT_NO_DEVICE;
    }
    if (description != nullptr) {
        *description = MICDescription{};
        description->vendor = 0x0001;
        description->product = 0x0001;
        std::strncpy(description->name, "Encore host microphone", sizeof description->name - 1);
    }
    return MIC_RESULT_OK;
}

int32_t micOpen(int32_t index, const MICOpenParams* params) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    if (!machine.initialised) {
        return MIC_RESULT_NOT_INITIALISED;
    }
    if (params == nullptr || index < 0 || index >= MIC_MAX_DEVICES) {
        return MIC_RESULT_INVALID;
    }
    if (index != 0 || !machine.plugged) {
        return MIC_RESULT_NO_DEVICE;
    }
    if (params->channels != 1 || params->bitsPerSample != 16 ||
        params->sampleRate != MIC_SAMPLE_RATE) {
        return MIC_RESULT_INVALID;
    }
    if (machine.openHandle >= 0) {
        return MIC_RESULT_BUSY;
    }
    // Handles are never reused, so a handle kept across an unplug stays dead.
    machine.openHandle = machine.nextHandle;
    machine.nextHandle = machine.nextHandle == INT32_MAX ? 0 : machine.nextHandle + 1;
    machine.produced = host::microphone::CurrentIndex();
    machine.head = 0;
    machine.count = 0;
    machine.muted = false;
    return machine.openHandle;
}

int32_t micClose(int32_t handle) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    int32_t result = host::microphone::CheckHandle(machine, handle);
    if (result == MIC_RESULT_OK) {
        machine.openHandle = -1;
        machine.count = 0;
    }
    return result;
}

int32_t micGetAvailableBytes(int32_t handle) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    int32_t result = host::microphone::CheckHandle(machine, handle);
    if (result != MIC_RESULT_OK) {
        return result;
    }
    host::microphone::Pump(machine);
    return static_cast<int32_t>(machine.count * 2);
}

int32_t micRead(int32_t handle, void* buffer, uint32_t* length) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    int32_t result = host::microphone::CheckHandle(machine, handle);
    if (result != MIC_RESULT_OK) {
        return result;
    }
    if (length == nullptr || (buffer == nullptr && *length != 0)) {
        return MIC_RESULT_INVALID;
    }
    host::microphone::Pump(machine);
    size_t wanted = std::min<size_t>(*length / 2, machine.count);
    auto* out = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < wanted; ++i) {
        int16_t sample = machine.buffer[(machine.head + i) % MIC_MAX_BUFFERED_SAMPLES];
        std::memcpy(out + i * 2, &sample, sizeof sample);
    }
    machine.head = (machine.head + wanted) % MIC_MAX_BUFFERED_SAMPLES;
    machine.count -= wanted;
    *length = static_cast<uint32_t>(wanted * 2);
    return MIC_RESULT_OK;
}

int32_t micSetVolume(int32_t handle, uint16_t level) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    int32_t result = host::microphone::CheckHandle(machine, handle);
    if (result == MIC_RESULT_OK) {
        machine.volume = level;
    }
    return result;
}

int32_t micSetMute(int32_t handle, BOOL mute) {
    host::microphone::SchedulingPoint();
    MicMachine& machine = host::microphone::Machine();
    int32_t result = host::microphone::CheckHandle(machine, handle);
    if (result == MIC_RESULT_OK) {
        // Samples already heard stay as they were; muting silences what follows.
        host::microphone::Pump(machine);
        machine.muted = mute != FALSE;
    }
    return result;
}
