#pragma once

// The USB microphone library: probing, opening and reading a capture stream
// of 16-bit mono samples at 22,050 Hz. Samples arrive continuously while a
// microphone is open; those not yet read are kept up to MIC_MAX_BUFFERED_SAMPLES
// and the oldest are dropped beyond that. Samples are delivered in the host's
// byte order.

#include "rvl/types.h"

constexpr int32_t MIC_MAX_DEVICES = 4;
constexpr uint32_t MIC_SAMPLE_RATE = 22050;
// The largest multiple of 28 samples that fits a 4,096-sample capture buffer.
constexpr uint32_t MIC_MAX_BUFFERED_SAMPLES = 4032;

enum : int32_t {
    MIC_RESULT_OK = 0,
    MIC_RESULT_UNPLUGGED = -1,  // the handle no longer names an open microphone
    MIC_RESULT_BUSY = -2,       // the microphone is already open
    MIC_RESULT_NO_DEVICE = -3,  // nothing at that index
    MIC_RESULT_INVALID = -4,    // bad argument or unsupported format
    MIC_RESULT_NOT_INITIALISED = -5,
};

struct MICDescription {
    uint16_t vendor;
    uint16_t product;
    char name[32];
};

struct MICOpenParams {
    uint8_t channels;         // 1
    uint8_t bitsPerSample;    // 16
    uint16_t bufferLengthMs;  // the library's transfer granule; informational here
    uint32_t sampleRate;      // 22,050
};

using MICAllocFunction = void* (*)(uint32_t size, uint32_t alignment);
using MICFreeFunction = void (*)(void* block);

// Starts the library; the hooks serve any memory it needs (this host needs none).
int32_t micInit(MICAllocFunction alloc, MICFreeFunction free);
// MIC_RESULT_OK when a microphone is plugged in at `index` (0-3); the
// description may be null.
int32_t micProbe(int32_t index, MICDescription* description);
// A handle (0 or more) or a negative MIC_RESULT_*.
int32_t micOpen(int32_t index, const MICOpenParams* params);
int32_t micClose(int32_t handle);
// Bytes waiting to be read, or a negative MIC_RESULT_*.
int32_t micGetAvailableBytes(int32_t handle);
// Reads up to *length bytes (whole samples) and sets *length to the bytes
// read. MIC_RESULT_OK or a negative MIC_RESULT_*.
int32_t micRead(int32_t handle, void* buffer, uint32_t* length);
// Hardware input gain, 0-255.
int32_t micSetVolume(int32_t handle, uint16_t level);
// A muted microphone delivers silence.
int32_t micSetMute(int32_t handle, BOOL mute);
