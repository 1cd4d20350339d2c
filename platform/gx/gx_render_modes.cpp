// The render modes of the NTSC 480-line outputs. Frame-buffer width 640,
// external frame buffer 480 lines; the anti-aliased modes render each half of
// the picture plus two overlap lines (242) in turn, with three samples per
// pixel (the twelve sample points) and a seven-tap vertical filter.

#include "rvl/gx.h"

namespace {

constexpr uint8_t kCentreSamples[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                           {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};
constexpr uint8_t kAaSamples[12][2] = {{3, 2}, {9, 6}, {3, 10}, {3, 2}, {9, 6}, {3, 10},
                                       {9, 2}, {3, 6}, {9, 10}, {9, 2}, {3, 6}, {9, 10}};
// Interlaced frames blend neighbouring lines against flicker; progressive
// and anti-aliased frames keep the line (the AA resolve does its own).
constexpr uint8_t kDeflicker[7] = {8, 8, 10, 12, 10, 8, 8};
constexpr uint8_t kSharp[7] = {0, 0, 21, 22, 21, 0, 0};
constexpr uint8_t kAaFilter[7] = {4, 8, 12, 16, 12, 8, 4};

GXRenderModeObj MakeMode(VITVMode tv, uint16_t efbHeight, VIXFBMode xfb, uint8_t aa,
                         const uint8_t samples[12][2], const uint8_t filter[7]) {
    GXRenderModeObj mode{};
    mode.viTVmode = tv;
    mode.fbWidth = 640;
    mode.efbHeight = efbHeight;
    mode.xfbHeight = 480;
    mode.viXOrigin = 40;
    mode.viYOrigin = 0;
    mode.viWidth = 640;
    mode.viHeight = 480;
    mode.xFBmode = xfb;
    mode.field_rendering = 0;
    mode.aa = aa;
    for (int i = 0; i < 12; ++i) {
        mode.sample_pattern[i][0] = samples[i][0];
        mode.sample_pattern[i][1] = samples[i][1];
    }
    for (int i = 0; i < 7; ++i)
        mode.vfilter[i] = filter[i];
    return mode;
}

}  // namespace

GXRenderModeObj GXNtsc480IntDf =
    MakeMode(VI_TVMODE_NTSC_INT, 480, VI_XFBMODE_DF, 0, kCentreSamples, kDeflicker);
GXRenderModeObj GXNtsc480IntAa =
    MakeMode(VI_TVMODE_NTSC_INT, 242, VI_XFBMODE_DF, 1, kAaSamples, kAaFilter);
GXRenderModeObj GXNtsc480Prog =
    MakeMode(VI_TVMODE_NTSC_PROG, 480, VI_XFBMODE_SF, 0, kCentreSamples, kSharp);
GXRenderModeObj GXNtsc480ProgAa =
    MakeMode(VI_TVMODE_NTSC_PROG, 242, VI_XFBMODE_SF, 1, kAaSamples, kAaFilter);
