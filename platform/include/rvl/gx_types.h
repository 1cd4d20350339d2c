#pragma once

// Objects of the graphics pipe that the game keeps in its own records. Their
// layouts are the host's; the game only passes them to the GX functions.

#include <cstdint>

#include "rvl/gx_enums.h"
#include "rvl/types.h"

// A command FIFO in game memory: the CPU writes at `write`, the graphics
// processor reads at `read`; both wrap at base + size.
struct GXFifoObj {
    uint8_t* base;
    uint32_t size;
    uint32_t read;     // offset of the next byte the graphics processor reads
    uint32_t write;    // offset of the next byte the CPU writes
    uint32_t pending;  // bytes written and not yet consumed
};

struct GXTexObj {
    const void* image;
    uint16_t width;
    uint16_t height;
    uint32_t format;  // GXTexFmt or GXCITexFmt
    uint8_t wrapS;
    uint8_t wrapT;
    uint8_t mipmap;
    uint8_t colourIndexed;
    uint8_t minFilter;
    uint8_t magFilter;
    uint8_t biasClamp;
    uint8_t edgeLod;
    float minLod;
    float maxLod;
    float lodBias;
    uint32_t tlut;  // TLUT slot of a colour-indexed texture
    void* userData;
};

struct GXTlutObj {
    const void* data;
    uint32_t format;  // GXTlutFmt
    uint16_t entries;
};

struct GXLightObj {
    float position[3];
    float direction[3];
    GXColor colour;
};

struct GXRenderModeObj {
    VITVMode viTVmode;
    uint16_t fbWidth;
    uint16_t efbHeight;
    uint16_t xfbHeight;
    uint16_t viXOrigin;
    uint16_t viYOrigin;
    uint16_t viWidth;
    uint16_t viHeight;
    VIXFBMode xFBmode;
    uint8_t field_rendering;
    uint8_t aa;
    uint8_t sample_pattern[12][2];
    uint8_t vfilter[7];
};

struct GXVtxDescList {
    GXAttr attr;
    GXAttrType type;
};

struct GXVtxAttrFmtList {
    GXAttr attr;
    GXCompCnt cnt;
    GXCompType type;
    uint8_t frac;
};

// A colour with signed 10-bit components, for the TEV registers.
struct GXColorS10 {
    int16_t r;
    int16_t g;
    int16_t b;
    int16_t a;
};

using GXDrawSyncCallback = void (*)(uint16_t token);
using GXBreakPtCallback = void (*)();
