#pragma once

// Processed samples of the motion remotes: buttons, accelerometer, pointer,
// horizon, distance and the nunchuk, about 200 per second per channel.
//
// Axes of the accelerometers (right-handed): +x out of the remote's left side,
// +y out of its button face, +z out of its pointing end. Each reads the
// direction in which gravity pulls plus the motion's own acceleration, in
// units of g: a remote held level, face up and still reads about (0, -1, 0),
// pointing at the ceiling (0, 0, -1), lying on its left side (1, 0, 0). The
// nunchuk uses the same axes with its top as the face.
//
// Pointer: pos is the point on the screen the remote aims at, (-1, -1) top
// left to (1, 1) bottom right; horizon is the unit vector of the sensor bar as
// the remote sees it, (1, 0) when held level; dist is the distance to the bar
// in metres.

#include "rvl/types.h"
#include "rvl/wpad.h"

struct KPADVec2 {
    float x;
    float y;
};

struct KPADVec3 {
    float x;
    float y;
    float z;
};

struct KPADNunchukStatus {
    KPADVec2 stick;  // -1..1 each, (0, 0) at rest, +y up
    KPADVec3 acc;
    float accValue;  // length of acc
    float accSpeed;  // length of the change of acc since the previous sample
};

// One sample. The vectors and speeds are the change since the channel's
// previous sample.
struct KPADStatus {
    uint32_t hold;     // WPAD_BUTTON_* held
    uint32_t trigger;  // pressed since the previous sample (and button repeat)
    uint32_t release;  // released since the previous sample
    KPADVec3 acc;
    float accValue;
    float accSpeed;
    KPADVec2 pos;
    KPADVec2 vec;
    float speed;
    KPADVec2 horizon;
    KPADVec2 horiVec;
    float horiSpeed;
    float dist;
    float distVec;
    float distSpeed;
    int8_t dpdValid;            // 1 or 2: the pointer values are valid; else invalid
    uint8_t devType;            // WPAD_DEVICE_*
    int8_t wpadError;           // WPAD_RESULT_OK or a WPAD_RESULT_* error
    KPADNunchukStatus nunchuk;  // meaningful when devType is WPAD_DEVICE_NUNCHUK
};

// Samples kept per channel between two reads.
constexpr uint32_t KPAD_MAX_READ_BUFS = 16;
// Sampling rate of the host's remotes, in samples per second.
constexpr uint32_t KPAD_SAMPLES_PER_SECOND = 200;

void KPADInit();
// Clears the samples waiting on every channel.
void KPADReset();
// Copies the samples that arrived since the previous read, newest first, at
// most `count`; returns how many it copied.
int32_t KPADRead(int32_t channel, KPADStatus* samples, uint32_t count);

// Smoothing of each value: a change no larger than the play radius moves the
// output only in part, and the sensitivity (0..1) is the share of a change
// the output follows each sample. (0, 1) passes the values unchanged.
void KPADSetPosParam(int32_t channel, float playRadius, float sensitivity);
void KPADSetHoriParam(int32_t channel, float playRadius, float sensitivity);
void KPADSetDistParam(int32_t channel, float playRadius, float sensitivity);
void KPADSetAccParam(int32_t channel, float playRadius, float sensitivity);
// Button repeat: a button held for `delaySeconds` triggers again every
// `pulseSeconds`. A delay of 0 turns repeat off.
void KPADSetBtnRepeat(int32_t channel, float delaySeconds, float pulseSeconds);
// Pointer tracking on or off; while off, dpdValid reads 0.
void KPADEnableDPD(int32_t channel);
void KPADDisableDPD(int32_t channel);
