#pragma once

// The console's DSP mixer: 96 hardware voices that read sample data from MEM1
// or MEM2, convert its rate and mix it into a main bus and three auxiliary
// buses (A, B, C), and the auxiliary-bus callbacks through which the game reads
// and rewrites buses A and B once per audio frame.
//
// The host mixes the voices in software on the virtual timeline: one audio
// frame is 96 samples at 32,000 Hz (3 ms); each frame is an interrupt that
// mixes the voices, runs the aux A then aux B callbacks and sends
// main + returned A + returned B to the host output.
//
// Levels are unsigned 16-bit with 0x8000 as unity gain (1.0); a level's delta
// is added to it after every output sample, and the level stays within
// 0-0xFFFF. Sample addresses count in units of the voice's format: nibbles for
// DSP-ADPCM, 16-bit words for PCM16 and bytes for PCM8, from the console-style
// physical address 0 (MEM1) or 0x10000000 (MEM2). For ADPCM the address is
// thus 2 x the physical byte address; every 8-byte frame is 16 nibbles, a
// predictor/scale byte (nibbles 0 and 1) and 14 samples (nibbles 2 to 15).
//
// Per output sample a running voice takes the source samples its ratio has
// moved past, converts them to one sample, scales it by the envelope and adds
// it to the buses at its mix levels; each scaling is value × level >> 15 in
// integers, so every run mixes the same bits. The mixer writes back what it
// moves: the current address, the ADPCM predictor and history, the
// converter's position and window, the envelope and the mix levels. A
// one-shot voice stops (state AX_VOICE_STOP) after its end address; a voice
// whose data lies outside both arenas stops as well.

#include "rvl/types.h"

// ---------------------------------------------------------------------------
// Frames and buses

constexpr uint32_t AX_SAMPLE_RATE = 32000;
constexpr uint32_t AX_SAMPLES_PER_FRAME = 96;
constexpr uint32_t AX_VOICE_COUNT = 96;
// Channels of one bus as the callbacks and the four-output mode carry it.
constexpr uint32_t AX_BUS_CHANNELS = 4;

constexpr uint16_t AX_VOLUME_UNITY = 0x8000;

// Output modes. Mode 2 has four main outputs: front left and right, rear left
// (the main bus's surround channel) and rear right (bus C's left channel).
// The host mixes every mode with this four-output layout.
enum : uint32_t {
    AX_MODE_STEREO = 0,
    AX_MODE_SURROUND = 1,
    AX_MODE_DPL2 = 2,
};

// An auxiliary-bus callback. `data` points to an array of four int32_t*
// channel buffers of AX_SAMPLES_PER_FRAME samples in 16-bit scale: for bus A
// (left, right, rear left = A surround, rear right = C right), for bus B
// (left, right, rear left = B surround, rear right = C surround). What the
// callback leaves in the buffers is returned to the output, scaled by the
// bus's return volume. It runs in interrupt context.
using AXAuxCallback = void (*)(void* data, void* context);

void AXInit();
void AXQuit();
// The host has no output compressor: the flag is kept and does nothing.
void AXSetCompressor(uint32_t enabled);
void AXSetMode(uint32_t mode);

// Installing null removes the callback; a bus without a callback returns
// nothing to the output.
void AXRegisterAuxACallback(AXAuxCallback callback, void* context);
void AXRegisterAuxBCallback(AXAuxCallback callback, void* context);
void AXGetAuxACallback(AXAuxCallback* callback, void** context);
void AXGetAuxBCallback(AXAuxCallback* callback, void** context);

// Return volumes of the auxiliary buses (AX_VOLUME_UNITY by default). Bus C
// has no callback of its own in the four-output mode, its channels travel
// as the rear right channels of the main bus and of buses A and B; its return
// volume is kept and does nothing.
uint16_t AXGetAuxAReturnVolume();
uint16_t AXGetAuxBReturnVolume();
uint16_t AXGetAuxCReturnVolume();
void AXSetAuxAReturnVolume(uint16_t volume);
void AXSetAuxBReturnVolume(uint16_t volume);
void AXSetAuxCReturnVolume(uint16_t volume);

// ---------------------------------------------------------------------------
// Voices

struct AXVoice;

// Called when a more important request takes the voice away; the voice is
// stopped and belongs to the new owner once the callback returns.
using AXVoiceCallback = void (*)(AXVoice* voice);

constexpr uint32_t AX_PRIORITY_LOWEST = 1;
constexpr uint32_t AX_PRIORITY_HIGHEST = 31;

enum : uint16_t {
    AX_VOICE_STOP = 0,
    AX_VOICE_RUN = 1,
};

enum : uint16_t {
    AX_VOICE_TYPE_NORMAL = 0,
    AX_VOICE_TYPE_STREAM = 1,
};

// Sample-rate converters. The converter keeps the last four source samples;
// none takes the newest, linear interpolates between the two newest and the
// four-tap one interpolates between the second and third newest with a cubic
// through all four (two samples of delay).
enum : uint16_t {
    AX_SRC_TYPE_NONE = 0,
    AX_SRC_TYPE_4TAP = 1,
    AX_SRC_TYPE_LINEAR = 2,
};

// Sample formats; any other value reads as ADPCM.
enum : uint16_t {
    AX_FORMAT_ADPCM = 0,
    AX_FORMAT_PCM16 = 10,
    AX_FORMAT_PCM8 = 25,
};

// The twelve mix levels of a voice: the main bus and buses A, B and C, each
// with left, right and surround.
enum AXMixChannel : uint32_t {
    AX_MIX_MAIN_LEFT,
    AX_MIX_MAIN_RIGHT,
    AX_MIX_MAIN_SURROUND,
    AX_MIX_A_LEFT,
    AX_MIX_A_RIGHT,
    AX_MIX_A_SURROUND,
    AX_MIX_B_LEFT,
    AX_MIX_B_RIGHT,
    AX_MIX_B_SURROUND,
    AX_MIX_C_LEFT,
    AX_MIX_C_RIGHT,
    AX_MIX_C_SURROUND,
    AX_MIX_COUNT
};

// Bits of the mixer-control word: one per mix level that is non-zero, one per
// level whose delta is non-zero, and the top bit always set. The host mixes
// from the levels and deltas alone and does not read the word.
constexpr uint32_t AXMixerControlLevel(AXMixChannel channel) {
    return 1u << channel;
}
constexpr uint32_t AXMixerControlRamp(AXMixChannel channel) {
    return 1u << (12 + channel);
}
constexpr uint32_t AX_MIXER_CONTROL_ALWAYS = 0x80000000u;

// Change marks: which groups of the parameter block a writer has changed
// since the last frame. The setters below set their own; code that writes the
// block directly sets the matching mark. The mixer clears them after every
// frame.
enum : uint32_t {
    AX_CHANGE_STATE = 1u << 0,
    AX_CHANGE_TYPE = 1u << 1,
    AX_CHANGE_MIXER_CONTROL = 1u << 2,
    AX_CHANGE_MIX = 1u << 3,
    AX_CHANGE_ENVELOPE = 1u << 4,
    AX_CHANGE_ADDR = 1u << 5,
    AX_CHANGE_ADPCM = 1u << 6,
    AX_CHANGE_SRC = 1u << 7,
    AX_CHANGE_SRC_RATIO = 1u << 8,
    AX_CHANGE_ADPCM_LOOP = 1u << 9,
    AX_CHANGE_REMOTE = 1u << 10,
};

struct AXVoiceLevel {
    uint16_t level;  // AX_VOLUME_UNITY = 1.0
    int16_t delta;   // added after every output sample
};

struct AXVoiceAddr {
    uint16_t looping;  // 1: play from the loop address after the end address
    uint16_t format;   // AX_FORMAT_*
    uint32_t loopAddress;
    // Address of the last sample played.
    uint32_t endAddress;
    // Address of the next sample to read; the mixer moves it.
    uint32_t currentAddress;
};

struct AXVoiceAdpcm {
    // Eight predictor pairs (coefficients[2p], coefficients[2p + 1]), 11-bit
    // fixed point.
    int16_t coefficients[16];
    // Not used by ADPCM; kept for the console's sake.
    uint16_t gain;
    // Predictor (bits 4-6) and scale exponent (bits 0-3) of the current frame.
    uint16_t predictorScale;
    // The last two decoded samples (history1 the newest).
    int16_t history1;
    int16_t history2;
};

// The decoder state taken when a looping voice jumps to its loop address.
struct AXVoiceAdpcmLoop {
    uint16_t predictorScale;
    int16_t history1;
    int16_t history2;
};

struct AXVoiceSrc {
    // Source samples per output sample, 16.16 fixed point.
    uint32_t ratio;
    // Position between source samples, 0-0xFFFF.
    uint16_t fraction;
    // The converter's window, history[3] the newest.
    int16_t history[4];
};

// The voice parameter block. The game writes the levels, the envelope, the
// mixer-control word and the change marks directly (with interrupts
// disabled) and reads the index, state and addresses; everything else goes
// through the setters.
struct AXVoice {
    uint32_t index;     // 0 to AX_VOICE_COUNT - 1, fixed
    uint32_t priority;  // 0 while free
    AXVoiceCallback dropCallback;
    void* userContext;  // the context given to AXAcquireVoice

    uint16_t state;  // AX_VOICE_STOP or AX_VOICE_RUN
    uint16_t type;   // AX_VOICE_TYPE_*
    uint16_t srcType;
    uint16_t remoteOn;  // the remote's speaker is not modelled
    uint32_t mixerControl;
    uint32_t changes;  // AX_CHANGE_* marks

    AXVoiceLevel envelope;  // applied to the sample before the mix levels
    AXVoiceLevel mix[AX_MIX_COUNT];

    AXVoiceAddr addr;
    AXVoiceAdpcm adpcm;
    AXVoiceAdpcmLoop adpcmLoop;
    AXVoiceSrc src;
};

// Takes a free voice, or else steals the least important voice whose priority
// is below `priority` (the earliest acquired among equals) after calling its
// drop callback. Returns null when neither exists or the priority is outside
// 1-31. The voice comes back stopped, silent and with default settings.
AXVoice* AXAcquireVoice(uint32_t priority, AXVoiceCallback dropCallback, void* userContext);
void AXFreeVoice(AXVoice* voice);

void AXSetVoiceState(AXVoice* voice, uint16_t state);
void AXSetVoiceType(AXVoice* voice, uint16_t type);
void AXSetVoiceSrcType(AXVoice* voice, uint16_t type);
void AXSetVoiceSrc(AXVoice* voice, const AXVoiceSrc* src);
// The ratio as a float; negative or NaN gives 0, values beyond the 16.16
// range saturate.
void AXSetVoiceSrcRatio(AXVoice* voice, float ratio);
void AXSetVoiceAdpcm(AXVoice* voice, const AXVoiceAdpcm* adpcm);
void AXSetVoiceAdpcmLoop(AXVoice* voice, const AXVoiceAdpcmLoop* loop);
void AXSetVoiceAddr(AXVoice* voice, const AXVoiceAddr* addr);
void AXSetVoiceRmtOn(AXVoice* voice, uint16_t on);
