#pragma once

// The legacy library's software mixer: a table of voices, each a chain of
// filter nodes whose most upstream node decodes sample data, mixed into at
// most six output channels in slices of at most 512 frames. Samples travel
// at the 16-bit scale and are scaled to +-1.0 only when copied out. Voice
// indexes are the library's channel indexes.

#include <cstdint>

#include "audio/legacy/Aur9Library.h"

struct SFILTERNODE;
struct TIMESTRETCHSTATE;
struct RSFSTATE;
struct LPFRCSTATE;
struct FIR8STATE;

using MIXFRAMEQUERY = int (*)(SFILTERNODE* node);

struct SNDMIXVOICE {
    uint8_t state = 0;  // 0 free, 1 prepared, 2 playing
    uint8_t gainsChanged = 0;
    float dryGain[6] = {};
    float targetDryGain[6] = {};
    float* busGain = nullptr;
    float* targetBusGain = nullptr;
    float lastSample = 0.0f;
    SFILTERNODE* head = nullptr;
    MIXFRAMEQUERY framePosition = nullptr;
    SFILTERNODE* decoder = nullptr;
    TIMESTRETCHSTATE* stretch = nullptr;
    RSFSTATE* resampler = nullptr;
    LPFRCSTATE* lowpass = nullptr;
    FIR8STATE* highpass = nullptr;
};

inline constexpr int kMixSliceFrames = 512;
inline constexpr int kMixRampFrames = 16;
inline constexpr float kMixOutputScale = 3.05e-05f;
inline constexpr int kMixPingPongBytes = 8380;
inline constexpr int kMixCodecRows = 6;

// Play types.
inline constexpr int kMixPlayPacket = 0;
inline constexpr int kMixPlayMemory = 1;

// Chain keys: the signal flows decoder, time stretch, resampler, high-pass,
// low-pass.
inline constexpr uint16_t kMixKeyLowpass = 40;
inline constexpr uint16_t kMixKeyHighpass = 80;
inline constexpr uint16_t kMixKeyResampler = 160;
inline constexpr uint16_t kMixKeyStretch = 200;
inline constexpr uint16_t kMixKeyDecoder = 240;

struct UNPACKINITPARAMS;
using MIXDECODERINIT = MIXFRAMEQUERY (*)(SFILTERNODE* node, UNPACKINITPARAMS* params);

struct SNDMIX {
    int32_t sampleRate = 0;
    void (*voiceFree)(int voice) = nullptr;
    uint8_t voiceCount = 0;
    uint8_t outputChannels = 0;
    uint8_t flags = 0;
    uint8_t quality = 25;
    void (*postMix)(int frames) = nullptr;
    uint32_t* busActive = nullptr;
    MIXDECODERINIT decoderInit[kMixCodecRows * 3] = {};
    uint32_t decoderSize[kMixCodecRows * 3] = {};
    void* pingPongRaw[2] = {};
    float* pingPong[2] = {};
    void* outputRaw[6] = {};
    float* output[6] = {};
    float channelHold[6] = {};
    float* busHold = nullptr;
    SNDMIXVOICE* voices = nullptr;
    void (*mix)(int count, const float* source, float* destination, float gain) = nullptr;
    void (*decode16)(int count, const uint8_t* source, float* destination) = nullptr;
};

extern SNDMIX sndmix;

struct SNDFX {
    float** busBuffers = nullptr;
    uint32_t status = 0;
};
extern SNDFX sndfx;

// Whether MIX_create has built the mixer (and MIX_destroy not torn it down).
bool MIX_exists();

// Prepares a voice. A memory voice reads nothing past `dataBytes` of its
// data and `loopBytes` of its loop data; `stretchMapBytes` bounds the
// time-stretch map. Codecs
// without a decoder node (16, 23 and unknown ones) are refused: -1, and the
// voice stays free. 0 otherwise.
int MIX_playinit(int voice, int codec, int playType, const void* data, int dataBytes,
                 const void* loopData, int loopBytes, const uint8_t* stretchMap,
                 int stretchMapBytes, int channelCount, int frameCount, int loopStart, int loopEnd,
                 int startParameter, int channelIndex);
void MIX_play(int voice);
void MIX_stop(int voice);
void SNDMIX_setdrygain(int voice, int channel, float gain);
void SNDMIX_setwetgain(int voice, int bus, float gain);
void MIX_sethighpass(int voice, int hz);
void MIX_setlowpass(int voice, float k);
void MIX_setpitch(int voice, int pitch);
void MIX_settimemult(int voice, int multiplier);
void MIX_setquality(int quality);
void MIX_audioslice(float** outputs, int frames);
int SNDMIXI_volramp(SNDMIXVOICE* voice);
void MIXI_interpolatemix(const float* source, float* destination, float from, float to);
void MIXI_interpolateto0(float* hold, float* destination);
void mixc(int count, const float* source, float* destination, float gain);
void decode16x87(int count, const uint8_t* source, float* destination);
int MIX_createFxglobals();
void MIX_destroyFxglobals();
void* SNDI_New(uint32_t bytes);
void SNDI_Delete(void* block);
