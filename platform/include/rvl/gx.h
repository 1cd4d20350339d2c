#pragma once

// The graphics pipe (GX) as the game calls it. Every call that changes state
// or draws is encoded into the console's command stream: into the CPU FIFO,
// consumed by the graphics processor after GXFlush, or into the display list
// being recorded. The host's graphics processor is a deterministic software
// pipeline (platform/gx).

#include <cstdint>

#include "rvl/gx_enums.h"
#include "rvl/gx_types.h"
#include "rvl/mtx.h"
#include "rvl/types.h"

struct OSThread;

// Render modes of the NTSC 480-line outputs. Frame-buffer width 640, external
// frame buffer 480 lines; the anti-aliased modes draw 242 lines per pass
// (half the picture plus two overlap lines).
extern GXRenderModeObj GXNtsc480IntDf;
extern GXRenderModeObj GXNtsc480IntAa;
extern GXRenderModeObj GXNtsc480Prog;
extern GXRenderModeObj GXNtsc480ProgAa;

// ---------------------------------------------------------------------------
// Initialisation, FIFO, synchronisation

GXFifoObj* GXInit(void* base, uint32_t size);
GXFifoObj* GXGetCPUFifo();
void* GXGetFifoBase(const GXFifoObj* fifo);
uint32_t GXGetFifoSize(const GXFifoObj* fifo);
void GXGetFifoPtrs(const GXFifoObj* fifo, void** readPtr, void** writePtr);
void GXFlush();
void GXAbortFrame();
OSThread* GXSetCurrentGXThread();
void GXSetMisc(GXMiscToken token, uint32_t value);
void GXInvalidateVtxCache();
void GXInvalidateTexAll();
void GXPixModeSync();
void GXSetDrawSync(uint16_t token);
uint16_t GXReadDrawSync();
GXDrawSyncCallback GXSetDrawSyncCallback(GXDrawSyncCallback callback);
void GXEnableBreakPt(void* breakPtr);
void GXDisableBreakPt();
GXBreakPtCallback GXSetBreakPtCallback(GXBreakPtCallback callback);

// ---------------------------------------------------------------------------
// Display lists

void GXBeginDisplayList(void* list, uint32_t size);
// The size of the recorded list in bytes, padded to 32 bytes; 0 when it
// overflowed the buffer given to GXBeginDisplayList.
uint32_t GXEndDisplayList();
void GXCallDisplayList(const void* list, uint32_t size);

// ---------------------------------------------------------------------------
// Vertex formats and immediate mode

void GXSetVtxDesc(GXAttr attr, GXAttrType type);
void GXSetVtxDescv(const GXVtxDescList* list);
void GXGetVtxDesc(GXAttr attr, GXAttrType* type);
void GXGetVtxDescv(GXVtxDescList* list);
void GXClearVtxDesc();
void GXSetVtxAttrFmt(GXVtxFmt format, GXAttr attr, GXCompCnt count, GXCompType type, uint8_t frac);
void GXSetVtxAttrFmtv(GXVtxFmt format, const GXVtxAttrFmtList* list);
void GXSetArray(GXAttr attr, const void* base, uint8_t stride);

void GXBegin(GXPrimitive type, GXVtxFmt format, uint16_t vertexCount);
void GXEnd();

void GXPosition3f32(float x, float y, float z);
void GXPosition2f32(float x, float y);
void GXPosition3s16(int16_t x, int16_t y, int16_t z);
void GXPosition2s16(int16_t x, int16_t y);
void GXPosition1x16(uint16_t index);
void GXPosition1x8(uint8_t index);
void GXNormal3f32(float x, float y, float z);
void GXNormal3s16(int16_t x, int16_t y, int16_t z);
void GXNormal1x16(uint16_t index);
void GXNormal1x8(uint8_t index);
void GXColor4u8(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
void GXColor3u8(uint8_t r, uint8_t g, uint8_t b);
void GXColor1u32(uint32_t rgba);
void GXColor1u16(uint16_t packed);
void GXColor1x16(uint16_t index);
void GXColor1x8(uint8_t index);
void GXTexCoord2f32(float s, float t);
void GXTexCoord2u16(uint16_t s, uint16_t t);
void GXTexCoord2s16(int16_t s, int16_t t);
void GXTexCoord1f32(float s);
void GXTexCoord1x16(uint16_t index);
void GXTexCoord1x8(uint8_t index);
void GXMatrixIndex1u8(uint8_t index);

// ---------------------------------------------------------------------------
// Transform

void GXSetProjection(const Mtx44 m, GXProjectionType type);
// Seven values: type, then the six projection parameters.
void GXGetProjectionv(float* values);
void GXSetProjectionv(const float* values);
void GXLoadPosMtxImm(const Mtx m, uint32_t id);
void GXLoadPosMtxIndx(uint16_t index, uint32_t id);
void GXLoadNrmMtxImm(const Mtx m, uint32_t id);
void GXLoadNrmMtxIndx3x3(uint16_t index, uint32_t id);
void GXLoadTexMtxImm(const Mtx m, uint32_t id, GXTexMtxType type);
void GXLoadTexMtxIndx(uint16_t index, uint32_t id, GXTexMtxType type);
void GXSetCurrentMtx(uint32_t id);
void GXSetViewport(float left, float top, float width, float height, float nearZ, float farZ);
void GXSetViewportJitter(float left, float top, float width, float height, float nearZ, float farZ,
                         uint32_t field);
// Six values: left, top, width, height, near, far.
void GXGetViewportv(float* values);
void GXSetScissor(uint32_t left, uint32_t top, uint32_t width, uint32_t height);
void GXGetScissor(uint32_t* left, uint32_t* top, uint32_t* width, uint32_t* height);
void GXSetScissorBoxOffset(int32_t xOffset, int32_t yOffset);
void GXSetCullMode(GXCullMode mode);
void GXGetCullMode(GXCullMode* mode);

// ---------------------------------------------------------------------------
// Colour channels and lights

void GXSetNumChans(uint8_t count);
void GXSetChanCtrl(GXChannelID channel, BOOL enable, GXColorSrc ambientSource,
                   GXColorSrc materialSource, uint32_t lightMask, GXDiffuseFn diffuse,
                   GXAttnFn attenuation);
void GXSetChanAmbColor(GXChannelID channel, GXColor colour);
void GXSetChanMatColor(GXChannelID channel, GXColor colour);
void GXInitLightPos(GXLightObj* light, float x, float y, float z);
void GXInitLightDir(GXLightObj* light, float x, float y, float z);
void GXInitLightColor(GXLightObj* light, GXColor colour);
void GXLoadLightObjImm(const GXLightObj* light, GXLightID id);

// ---------------------------------------------------------------------------
// Texture coordinate generation

void GXSetNumTexGens(uint8_t count);
void GXSetTexCoordGen2(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix,
                       BOOL normalise, uint32_t postMatrix);
void GXSetTexCoordGen(GXTexCoordID coord, GXTexGenType type, GXTexGenSrc source, uint32_t matrix);

// ---------------------------------------------------------------------------
// Textures

void GXInitTexObj(GXTexObj* object, const void* image, uint16_t width, uint16_t height,
                  GXTexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, BOOL mipmap);
void GXInitTexObjCI(GXTexObj* object, const void* image, uint16_t width, uint16_t height,
                    GXCITexFmt format, GXTexWrapMode wrapS, GXTexWrapMode wrapT, BOOL mipmap,
                    uint32_t tlut);
void GXInitTexObjLOD(GXTexObj* object, GXTexFilter minFilter, GXTexFilter magFilter, float minLod,
                     float maxLod, float lodBias, BOOL biasClamp, BOOL edgeLod,
                     GXAnisotropy anisotropy);
void GXInitTexObjWrapMode(GXTexObj* object, GXTexWrapMode wrapS, GXTexWrapMode wrapT);
// The palette (TLUT) a colour-indexed texture object reads.
void GXInitTexObjTlut(GXTexObj* object, uint32_t tlut);
void GXInitTexObjUserData(GXTexObj* object, void* userData);
void* GXGetTexObjUserData(const GXTexObj* object);
void GXLoadTexObj(const GXTexObj* object, GXTexMapID map);
void GXInitTlutObj(GXTlutObj* object, const void* data, GXTlutFmt format, uint16_t entries);
void GXLoadTlut(const GXTlutObj* object, uint32_t tlut);
// Bytes of a texture of that size and format (with every mipmap level down to
// 1×1 when mipmap is set, or `maxLod` levels when that is not 0).
uint32_t GXGetTexBufferSize(uint16_t width, uint16_t height, uint32_t format, BOOL mipmap,
                            uint8_t maxLod);

// ---------------------------------------------------------------------------
// Texture environment

void GXSetNumTevStages(uint8_t count);
void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, GXTexMapID map, GXChannelID channel);
void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c,
                     GXTevColorArg d);
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c,
                     GXTevAlphaArg d);
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, BOOL clamp,
                     GXTevRegID out);
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, BOOL clamp,
                     GXTevRegID out);
void GXSetTevColor(GXTevRegID reg, GXColor colour);
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 colour);
void GXSetTevKColor(GXTevKColorID id, GXColor colour);
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel selection);
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel selection);

// ---------------------------------------------------------------------------
// Pixel engine

void GXSetZMode(BOOL compare, GXCompare function, BOOL update);
void GXSetZCompLoc(BOOL beforeTexturing);
void GXSetAlphaCompare(GXCompare comp0, uint8_t ref0, GXAlphaOp op, GXCompare comp1, uint8_t ref1);
void GXSetBlendMode(GXBlendMode mode, GXBlendFactor source, GXBlendFactor destination,
                    GXLogicOp logic);
void GXSetColorUpdate(BOOL update);
void GXSetAlphaUpdate(BOOL update);
void GXSetFog(GXFogType type, float startZ, float endZ, float nearZ, float farZ, GXColor colour);
void GXSetPixelFmt(GXPixelFmt format, GXZFmt16 depthFormat);
void GXSetDither(BOOL dither);

// ---------------------------------------------------------------------------
// Copies out of the embedded frame buffer

void GXSetCopyClear(GXColor colour, uint32_t depth);
void GXSetDispCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetDispCopyDst(uint16_t width, uint16_t height);
// Sets the vertical scale of display copies; returns the number of lines the
// copy writes for the current source height.
uint32_t GXSetDispCopyYScale(float scale);
float GXGetYScaleFactor(uint16_t efbHeight, uint16_t xfbHeight);
uint16_t GXGetNumXfbLines(uint16_t efbHeight, float scale);
void GXSetDispCopyGamma(GXGamma gamma);
void GXSetCopyFilter(BOOL antiAlias, const uint8_t samplePattern[12][2], BOOL verticalFilter,
                     const uint8_t coefficients[7]);
void GXSetCopyClamp(GXFBClamp clamp);
void GXCopyDisp(void* destination, BOOL clear);
void GXSetTexCopySrc(uint16_t left, uint16_t top, uint16_t width, uint16_t height);
void GXSetTexCopyDst(uint16_t width, uint16_t height, uint32_t format, BOOL halve);
void GXCopyTex(void* destination, BOOL clear);

void GXAdjustForOverscan(const GXRenderModeObj* source, GXRenderModeObj* destination,
                         uint16_t horizontal, uint16_t vertical);
