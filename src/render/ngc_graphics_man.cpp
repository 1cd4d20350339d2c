#include "render/ngc_graphics_man.h"

#include "core/memory/MemorySystem.h"
#include "core/sync/ngc_sync_man.h"
#include "core/sync/reset_gx.h"
#include "rvl/gx.h"
#include "rvl/os.h"
#include "rvl/sc.h"
#include "rvl/vi.h"

cNGCGraphicsMan* TheGraphicsMan = nullptr;
bool gIsGraphicsManInitialized = false;

namespace {

constexpr int kXfbAlignment = 32;

uint32_t XfbSize(const GXRenderModeObj& mode) {
    const uint32_t width = (mode.fbWidth + 15u) & ~15u;
    return width * mode.xfbHeight * 2u;
}

void* AllocateAligned(uint32_t size) {
    return operator new[](size, 0, kXfbAlignment);
}

}  // namespace

cNGCGraphicsMan* cNGCGraphicsMan::construct() {
    if (TheGraphicsMan == nullptr) {
        TheGraphicsMan = new cNGCGraphicsMan();
    }
    return TheGraphicsMan;
}

void cNGCGraphicsMan::Init() {
    mRenderMode = &GXNtsc480IntDf;
    VIConfigure(mRenderMode);
    VIFlush();

    mFifo = AllocateAligned(kFifoSize);
    GXInit(mFifo, kFifoSize);
    RestoreGXSettings();

    const uint32_t xfbSize = XfbSize(*mRenderMode);
    for (void*& xfb : mXFB) {
        xfb = AllocateAligned(xfbSize);
    }
    // Y0 U Y1 V: even bytes are luma, odd bytes chroma.
    for (void* xfb : mXFB) {
        auto* bytes = static_cast<uint8_t*>(xfb);
        for (uint32_t i = 0; bytes != nullptr && i < xfbSize; ++i) {
            bytes[i] = (i & 1) ? 128 : 16;
        }
    }
    VISetNextFrameBuffer(mXFB[0]);
    VIFlush();
    cNGCSyncMan::GetNGCSyncMan().Init(mXFB[0], mXFB[1]);
    gIsGraphicsManInitialized = true;
}

void cNGCGraphicsMan::RestoreGXSettings() {
    const GXRenderModeObj& mode = *mRenderMode;
    GXSetViewport(0.0f, 0.0f, mode.fbWidth, mode.efbHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopyDst(mode.fbWidth, mode.xfbHeight);
    GXSetDispCopyYScale(static_cast<float>(mode.xfbHeight) / static_cast<float>(mode.efbHeight));
    GXSetPixelFmt(GX_PF_RGB8_Z24, GX_ZC_LINEAR);
    GXSetCopyClear(mClearColour, 0x00FFFFFF);
    GXSetZMode(TRUE, GX_LEQUAL, TRUE);
}

bool cNGCGraphicsMan::IsRenderReady() {
    return cNGCSyncMan::IsRenderReady();
}

bool cNGCGraphicsMan::IsRenderIdle() {
    return cNGCSyncMan::IsRenderIdle();
}

void cNGCGraphicsMan::DrawFrame() {
    cNGCSyncMan::StartCPUFrame();
    // The copy that ends this frame clears the embedded frame buffer to the
    // colour set here, which the next frame's copy then shows.
    GXSetCopyClear(mClearColour, 0x00FFFFFF);
    cNGCSyncMan::GetNGCSyncMan().EndCPUFrame();
}

uint32_t cNGCGraphicsMan::GetScreenWidth() const {
    return mRenderMode != nullptr ? mRenderMode->fbWidth : 0;
}

uint32_t cNGCGraphicsMan::GetScreenHeight() const {
    return mRenderMode != nullptr ? mRenderMode->efbHeight : 0;
}

uint32_t cNGCGraphicsMan::GetTVDisplayFormat() const {
    return SCGetAspectRatio() == SC_ASPECT_RATIO_16x9 ? 1u : 0u;
}

void* cNGCGraphicsMan::GetCurrentFrameBuffer() const {
    // The frame synchroniser flips the shown buffer at each completed frame.
    return cNGCSyncMan::dispXFB;
}

void ResetGX() {
    cNGCGraphicsMan* manager = TheGraphicsMan;
    if (manager == nullptr || manager->GetFifo() == nullptr) {
        return;
    }
    GXAbortFrame();
    GXInit(manager->GetFifo(), cNGCGraphicsMan::kFifoSize);
    GXDisableBreakPt();
    manager->RestoreGXSettings();
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    GXFlush();
}
