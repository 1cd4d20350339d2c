#pragma once

// The video interface: the 60 Hz retrace, the external frame buffer shown on
// screen, black-out, gamma and dimming. The retrace is an interrupt on the
// host timeline; the shown frame buffer (YUV 4:2:2, two bytes a pixel) is
// converted to RGB by the host for screenshots and the window.

#include "rvl/gx_types.h"
#include "rvl/types.h"

using VIRetraceCallback = void (*)(uint32_t retraceCount);

enum : uint32_t {
    VI_NTSC = 0,
    VI_PAL = 1,
    VI_MPAL = 2,
    VI_DEBUG = 3,
    VI_DEBUG_PAL = 4,
    VI_EURGB60 = 5,
};

// Gamma settings: the value is ten times the gamma (10 = 1.0).
enum : int32_t {
    VI_GM_1_0 = 10,
};

void VIInit();
void VIConfigure(const GXRenderModeObj* mode);
void VIFlush();
void VIWaitForRetrace();
void VISetNextFrameBuffer(void* frameBuffer);
void* VIGetNextFrameBuffer();
void* VIGetCurrentFrameBuffer();
void VISetBlack(BOOL black);
void VISetGamma(int32_t gamma);
VIRetraceCallback VISetPreRetraceCallback(VIRetraceCallback callback);
VIRetraceCallback VISetPostRetraceCallback(VIRetraceCallback callback);
uint32_t VIGetRetraceCount();
uint32_t VIGetTvFormat();
// 1 when a progressive-capable cable is connected.
uint32_t VIGetDTVStatus();
BOOL VIEnableDimming(BOOL enable);
void VISetTimeToDimming(uint32_t time);
