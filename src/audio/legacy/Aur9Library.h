#pragma once

// The legacy sound library's entry points that the audio engine's host
// plug-in and the game's start-up call. The library has its own software
// mixer and a 100 Hz service clock; it never runs on a thread of its own, the
// host plug-in serves it once per engine block on the audio thread.

#include <cstdint>

namespace qz::audio::core {
class PlugIn;
class Voice;
}  // namespace qz::audio::core

// How the library's mixer is built.
struct MIXCONFIG {
    uint32_t sampleRate = 0;
    void (*voiceFree)(int voice) = nullptr;
    uint8_t mixedVoices = 0;
    uint8_t outputBuffers = 0;
    uint8_t flags = 0;
};

// The library's output has six channels.
constexpr int kAur9OutputChannels = 6;

// Once per audio block: the library's registered service routines.
void SNDSYS_service();
// The 100 Hz tick: the tick counter, the 100 Hz clients and the voice ramps.
void SNDSYSI_100hzserver();
// Every registered variable-rate timer callback.
void SNDSYSI_variabletimerservice();
// Finished packets of the library's packet players back to their owners.
void SNDPKTPLAYI_flushcallbackdata();
// Stops the library (mixer, tables): 0, or -14 when it was not started.
int SNDSYS_restore();
// Builds (or replaces) the library's mixer; 0 on success.
int MIX_create(MIXCONFIG* config);
void MIX_destroy();
// Renders `samples` samples of the mixer into the six outputs, in the
// library's channel order.
void MIX_audio(void** outputs, int samples);
void SNDVOICEI_free(int voice);

namespace Aur9 {

namespace System {
// Starts the library and builds its host voice "Aur9 Service" (the host
// plug-in, then a Send into `subMix`, or the mastering sub-mix when null).
// Waits for one whole command pass of the audio thread first. Returns 0 (also
// when the library runs already), or -6 without an engine or when the
// library's tables or its voice cannot be built; the library then stays
// stopped.
int Init(qz::audio::core::PlugIn* subMix);
// Releases the host voice; the host plug-in's release stops the library.
// Returns 0.
int Restore();
// Whether the library runs (between Init and the host plug-in's release).
bool IsRunning();
// The host voice "Aur9 Service" (null before Init and after Restore).
qz::audio::core::Voice* GetServiceVoice();
}  // namespace System

namespace GlobalFxProcessor {
// The number of effect buses (1 unless set); ignored while the library runs.
void SetMaxBuses(int buses);
int GetMaxBuses();
}  // namespace GlobalFxProcessor

}  // namespace Aur9
