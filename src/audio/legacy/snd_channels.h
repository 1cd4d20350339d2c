#pragma once

// The legacy library's channels. A voice is a group of one to six channels,
// one per channel of its sample; the lowest is the master and carries the
// voice's handle (serial OR master index). Each channel plays on the mixer
// voice of the same index. Levels are 0-127, pitches 4096 = 1.0, azimuths
// 1/65536 of a turn.

#include <cstdint>

struct SNDSAMPLEATTR;

// One envelope segment: its length in 10 ms ticks (negative: hold) and the
// level it reaches (0-127).
struct SNDENVSEGMENT {
    int32_t ticks = 0;
    int32_t level = 0;
};

struct CHANPUB {
    int32_t handle = 0;
    int16_t channelList[6] = {};
    int16_t unused16 = 0;
    int16_t unusedMinusOne16 = 0;
    int32_t loop = 0;
    int32_t unusedMinusOne = 0;
    uint16_t azimuth = 0;
    uint8_t effect = 0;
    uint8_t lowFrequency = 0;
    uint16_t sampleRate = 0;
    uint8_t codec = 0;
    uint8_t channelCount = 0;
    uint8_t patchGroup = 0;
    uint8_t primary = 0;
    int16_t pitchSequenceDepth = 0;
    int16_t master = 0;
    uint8_t priority = 0;
    int8_t volume = 0;
    uint32_t age = 0;
    float rampStep = 0.0f;
    float rampTarget = 0.0f;
    float level = 0.0f;
    int32_t envelopeStep = 0;
    int32_t envelopeLevel = 0;  // 16.16, 127.0 is full
    int32_t envelopeTicks = 0;
    float computedVolume = 0.0f;
    uint16_t cleared16 = 0;
    uint8_t volumeSequenceLength = 0;
    uint8_t pitchSequenceLength = 0;
    uint8_t volumeSequencePosition = 0;
    int16_t azimuthOffsets[6] = {};
    int8_t envelopeSegmentCount = 0;
    int8_t envelopeSegmentIndex = 0;
    int8_t cleared8 = 0;
    int8_t dryLevel = 0;
    float* wetLevels = nullptr;
    uint8_t pitchSequencePosition = 0;
    int8_t state = 0;  // 0 free, 1 playing, 2 releasing
    const SNDENVSEGMENT* envelope = nullptr;
    const int8_t* volumeCurve = nullptr;
    const int8_t* volumeSequence = nullptr;
    const int8_t* pitchSequence = nullptr;
    int16_t detune = 0;
    uint16_t cachedPitch = 0;  // 0: to be recomputed
    uint16_t pitchMultiplier = 0;
    uint16_t pitch = 0;
};

inline constexpr int kChannelUnstealable = 101;

// Allocation over channels first <= c < end: the master index, or -9.
int SNDVOICEI_alloc(int channels, int priority, int* handle, int first, int end);
void SNDVOICEI_free(int channel);
// The master index of a live handle, or -8.
int SNDVOICEI_get(int handle);
bool SNDVOICEI_isreserved(int channel, int reservations);
bool iSNDpatchkey(int channel, int* cursor);

void iSNDcalcvol(int channel);
void iSNDcalcpitch(int channel);
int iSNDdetunetolinear(int cents);
// The one 10 ms housekeeping step of a playing channel.
void SNDCHANI_housekeeping(int channel);

// The 256 cents steps: entry i = floor(256 x (2^((i + 1) / 256) - 1)),
// limited to 255.
const uint8_t* SNDI_centstable();

namespace Aur9::Hal {
void SetVol(int channel);
void SetVolInternal(int channel);
void SetPan(int channel);
}  // namespace Aur9::Hal

namespace Aur9::Util {
void SetDefaultAzimuths(CHANPUB* master);
}

// Speaker tables.
void SNDI_spkrconfig();
int SNDI_precalcaztospkrvol();
void SNDI_aztospkrvol(uint16_t azimuth, float gains[6]);
void SNDI_freespkrtable();
// Gains of speakers at angles a and b for a source at x (degrees).
void SNDI_equalpower(float a, float b, float x, float* gainA, float* gainB);
// The 0-255 gain of `speaker` for an azimuth (the table, for tests).
int SNDI_speakergain(int speaker, uint16_t azimuth);

// The platform layer between channels and the mixer.
int SNDPLATFORM_init();
void SNDPLATFORM_restore();
void SNDPLATFORM_outputset();
int SNDPLATFORM_packetplay(int master, int timeMultiplier, int lowpass, int highpass,
                           const SNDSAMPLEATTR* attributes);
void SNDPLATFORM_setpitch(int master);
void SNDPLATFORM_timemult(int master, int multiplier);
void SNDPLATFORM_lowpass(int master, int cutoff);
void SNDPLATFORM_highpass(int master, int cutoff);
void SNDPLATFORM_setfxlevel(int channel, int bus);
void SNDPLATFORM_stop(int master);
int SNDDRV_getmastervoice(int channel);
int SNDDRV_getsamplechan(int channel);
// The panning gains of a channel on the six outputs (null before init).
const float* SNDPLATFORM_pangains(int channel);

// Controls: the master index, or -8 for an unknown or stale handle.
int SNDstop(int handle);
int SNDvol(int handle, int volume);
int SNDfxlevel(int handle, int bus, int level);
int SNDCTRL_drylevel(int handle, int level);
int SNDCTRL_lowpass(int handle, int cutoff);
int SNDCTRL_highpass(int handle, int cutoff);
int SNDpitchmult(int handle, int multiplier);
