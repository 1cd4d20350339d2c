#pragma once

// The mixer's decoder nodes: the most upstream node of a voice's chain turns
// sample data into float frames at the 16-bit scale. One node kind for each
// codec (16-bit PCM, XA, MT) and source (one-shot from memory, looping from
// memory, packets from the packet player). Memory PCM is big-endian; packet
// PCM is native 16-bit samples.

#include <cstdint>

#include "audio/legacy/sfilter/sfilter.h"
#include "audio/legacy/snd_mixer.h"

namespace Snd {
class CJXXABLKDecf;
class CMTBLKDecf;
}  // namespace Snd

struct UNPACKINITPARAMS {
    const void* data = nullptr;
    const void* loopData = nullptr;
    int32_t channelCount = 0;
    int32_t frameCount = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    int32_t voice = 0;
    // The bytes of the data and of the loop data of a memory voice: nothing
    // past them is read.
    int32_t dataBytes = 0;
    int32_t loopBytes = 0;
    int32_t startParameter = 0;
    MIXFRAMEQUERY framePosition = nullptr;
};

// The decoders' allocation hooks (the mixer installs the engine's).
extern void* (*CODANew)(uint32_t bytes);
extern void (*CODADelete)(void* block);
namespace Snd::Coda {
extern void (*gpMemCpy)(void* destination, const void* source, int bytes);
}

struct UNPACKFSTATE : SFILTERNODE {
    const uint8_t* data = nullptr;
    int32_t position = 0;
    int32_t frames = 0;
};

struct UNPACKLFSTATE : SFILTERNODE {
    const uint8_t* data = nullptr;
    int32_t position = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
};

struct UNPACKPFSTATE : SFILTERNODE {
    const int16_t* packet = nullptr;
    int32_t packetFrames = -1;
    int32_t position = 0;
    int32_t handle = -1;
    int32_t toRelease = 0;
    uint8_t channel = 0;
};

struct UNPACKXAFSTATE : SFILTERNODE {
    Snd::CJXXABLKDecf* decoder = nullptr;
    const uint8_t* data = nullptr;
    int32_t frames = 0;
    int32_t decoded = 0;
};

struct UNPACKXALFSTATE : SFILTERNODE {
    Snd::CJXXABLKDecf* decoder = nullptr;
    int32_t position = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    const uint8_t* loopData = nullptr;
    int32_t loopBytes = 0;
    int32_t startParameter = 0;
};

struct UNPACKXAPFSTATE : SFILTERNODE {
    Snd::CJXXABLKDecf* decoder = nullptr;
    const uint8_t* packet = nullptr;
    int32_t packetFrames = 0;
    int32_t decodedFromPacket = 0;
    int32_t startParameter = 0;
    int32_t handle = -1;
    int32_t toRelease = 0;
    uint8_t channel = 0;
};

struct UNPACKMTFSTATE : SFILTERNODE {
    int32_t frames = 0;
    int32_t decoded = 0;
    int32_t startParameter = 0;
    Snd::CMTBLKDecf* decoder = nullptr;
};

struct UNPACKMTLFSTATE : SFILTERNODE {
    Snd::CMTBLKDecf* decoder = nullptr;
    int32_t position = 0;
    int32_t loopStart = 0;
    int32_t loopEnd = 0;
    const uint8_t* loopData = nullptr;
    int32_t loopBytes = 0;
};

struct UNPACKMTPFSTATE : SFILTERNODE {
    const uint8_t* packet = nullptr;
    int32_t packetFrames = 0;
    int32_t handle = -1;
    int32_t toRelease = 0;
    int32_t decodedFromPacket = 0;
    int32_t startParameter = 0;
    Snd::CMTBLKDecf* decoder = nullptr;
    uint8_t channel = 0;
};

// Initialisers: fill the node and return its frame-position query (null for
// packet nodes).
MIXFRAMEQUERY SFILTER_unpackfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpacklfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackpfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackxafinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackxalfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackxapfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackmtfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackmtlfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);
MIXFRAMEQUERY SFILTER_unpackmtpfinit(SFILTERNODE* node, UNPACKINITPARAMS* params);

int SFILTER_unpackf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpacklf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackpf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackxaf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackxalf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackxapf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackmtf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackmtlf(SFILTERNODE* node, int frames, float* in, float* out, int port);
int SFILTER_unpackmtpf(SFILTERNODE* node, int frames, float* in, float* out, int port);

// Node sizes by codec row x 3 + variant (0 one-shot, 1 loop, 2 packet).
uint32_t SFILTER_unpacksize(int entry);
MIXDECODERINIT SFILTER_unpackinit(int entry);
