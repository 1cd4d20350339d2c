#include "render/ngc_graphics_man.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/exec/execution_man.h"
#include "core/memory/MemorySystem.h"
#include "core/sync/ngc_sync_man.h"
#include "core/sync/reset_gx.h"
#include "core/system/sync_task.h"
#include "core/system/system_thread.h"
#include "render/DeferMan.h"
#include "render/ParticleElements.h"
#include "render/Shader.h"
#include "rvl/gx.h"
#include "rvl/hostreport.h"
#include "rvl/os.h"
#include "rvl/sc.h"
#include "rvl/vi.h"

cNGCGraphicsMan* TheGraphicsMan = nullptr;
cNGCGraphicsMan* GrMan = nullptr;
bool gIsGraphicsManInitialized = false;
int g_iDebugTexID = -1;
uint32_t gDeferredPoolBytes = tDeferredElement::kDefaultPoolSize;

namespace {

constexpr int kAlignment = 32;
constexpr uint32_t kMem2Flags = 0x4000;
constexpr uint32_t kDisplayListFlags = 0x8000;
constexpr uint32_t kBytesPerXfbLine = 1280;

// The two tables of display modes, filled from the platform's render modes.
cNGCGraphicsMan::tDisplayMode gInterlacedModes[2];
cNGCGraphicsMan::tDisplayMode gProgressiveModes[2];

void* AllocateAligned(uint32_t size, uint32_t flags) {
    return operator new[](size, static_cast<int>(flags), kAlignment);
}

void FillModes() {
    gInterlacedModes[0].mode = GXNtsc480IntDf;
    gInterlacedModes[1].mode = GXNtsc480IntAa;
    gProgressiveModes[0].mode = GXNtsc480Prog;
    gProgressiveModes[1].mode = GXNtsc480ProgAa;
}

}  // namespace

// ---------------------------------------------------------------------------
// The platform-independent half

template <class Platform>
cGraphicsManCore<Platform>::cGraphicsManCore() {
    sDrawState::ComputeDefaults();
    for (int i = 0; i < 4; ++i) {
        mDrawStates[i] = sDrawState::s_defaultDrawState;
    }
    mDrawStates[4] = sDrawState();
    mCurrentDrawState = &mDrawStates[0];
    mDirections[0] = t3Vector(0.0f, 0.0f, -1.0f);
    mDirections[1] = t3Vector(0.0f, 0.0f, -1.0f);
}

template <class Platform>
void cGraphicsManCore<Platform>::PushDrawState() {
    if (mCurrentDrawState >= &mDrawStates[kDrawStates - 1]) {
        ++mStackRefused;
        return;
    }
    mCurrentDrawState[1] = mCurrentDrawState[0];
    ++mCurrentDrawState;
}

template <class Platform>
void cGraphicsManCore<Platform>::PopDrawState() {
    if (mCurrentDrawState <= &mDrawStates[0]) {
        ++mStackRefused;
        return;
    }
    --mCurrentDrawState;
}

template <class Platform>
void cGraphicsManCore<Platform>::SetTexture(int id, unsigned slot) {
    if (slot < sTextureState::kSlots) {
        mCurrentDrawState->tex.fields[8 + slot] = static_cast<uint16_t>(id);
    }
}

template <class Platform>
void cGraphicsManCore<Platform>::SetPixelTest(eGMDepthTestMode depth, eGMAlphaTestMode alpha,
                                              unsigned reference) {
    DS_SET(*mCurrentDrawState, 1, ZTEST, depth);
    DS_SET(*mCurrentDrawState, 1, ATEST, alpha);
    DS_SET(*mCurrentDrawState, 1, ATESTREF, reference);
}

template <class Platform>
int cGraphicsManCore<Platform>::getEffectTexMap(int slot) const {
    return slot >= 0 && slot < kEffectTextures ? mEffectTextures[slot].id : -1;
}

template <class Platform>
void cGraphicsManCore<Platform>::setEffectTexMap(int slot, int id, bool shared) {
    if (slot >= 0 && slot < kEffectTextures) {
        mEffectTextures[slot].id = id;
        mEffectTextures[slot].flag = shared ? 1 : 0;
    }
}

template <class Platform>
bool cGraphicsManCore<Platform>::FlushRenderer() {
    while (!static_cast<Platform*>(this)->IsRenderIdle()) {
        cExecutionMan* exec = cExecutionMan::getTheExecutionMan();
        if (exec != nullptr) {
            exec->prepause();
        }
        SYNCTASK_run();
        THREAD_yield(0);
        if (exec != nullptr) {
            exec->postpause();
        }
    }
    return true;
}

template class cGraphicsManCore<cNGCGraphicsMan>;

// ---------------------------------------------------------------------------
// Start-up and display modes

cNGCGraphicsMan::cNGCGraphicsMan() = default;

cNGCGraphicsMan* cNGCGraphicsMan::construct() {
    return new (0) cNGCGraphicsMan();
}

void cNGCGraphicsMan::Init() {
    TheGraphicsMan = this;
    mViewportIndex = 0;
    mViewportTop = &mViewports[0];
    mViewportTop->info.nearAdjust = 0.0f;
    mViewIndex = 0;
    mViewTop = &mViewStack[0];
    mModeCount = 0;
    mModes = nullptr;
    mCurrentMode = -1;
    mFilterScale = 1.0f;
    mXfb[0] = nullptr;
    mFifo = nullptr;

    SetupTextureRegistry();
    mAAPass = 0;
    mGameFrame = 0;
    mAdditiveLayer = 7;

    EnumerateDisplayModes();
    SetTVDisplayFormat(SCGetAspectRatio() != 0 ? 1 : 0);
    SetDisplayModeAA(false);
    gIsGraphicsManInitialized = true;
    SetViewportWindow(tRect{0.0f, 0.0f, static_cast<float>(GetScreenWidth()),
                            static_cast<float>(GetScreenHeight())},
                      true);
    IdentityView();
    InitSyncMemory();
    InitDeferredRender();
    SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    CreateZtexture();
    CreateLookupTextures();
    mRenderMutex.Create();
    SetQuantisationRegisters();
}

void cNGCGraphicsMan::SetQuantisationRegisters() {
    // Paired-single load and store formats of the packed small-integer
    // reads and writes: type in bits 0-2 (stores) and 16-18 (loads), scale
    // in bits 8-13 and 24-29. The host reads no such registers; the values
    // are set for the record.
    constexpr uint32_t kU8 = 4, kU16 = 5, kS8 = 6, kS16 = 7;
    const auto both = [](uint32_t type, uint32_t scale) {
        return scale << 24 | type << 16 | scale << 8 | type;
    };
    OSSetGQR(2, both(kU8, 0));
    OSSetGQR(3, both(kU16, 0));
    OSSetGQR(4, both(kS8, 0));
    OSSetGQR(5, both(kS16, 0));
    OSSetGQR(6, both(kU8, 56));  // the 6-bit pattern of -8
    OSSetGQR(7, both(kU8, 8));
}

void cNGCGraphicsMan::Purge() {
    mRenderMutex.Destroy();
}

cNGCGraphicsMan::~cNGCGraphicsMan() {
    if (TheGraphicsMan == this) {
        TheGraphicsMan = nullptr;
    }
}

void cNGCGraphicsMan::EnumerateDisplayModes() {
    const bool progressive = SCGetProgressiveMode() == 1 && VIGetDTVStatus() == 1;
    // Filled afresh each time, so the overscan adjustment below applies to
    // the platform's modes once, however often the manager starts.
    FillModes();
    mModeCount = 2;
    mModes = progressive ? gProgressiveModes : gInterlacedModes;
    for (int i = 0; i < 2; ++i) {
        tDisplayMode& record = mModes[i];
        GXRenderModeObj adjusted;
        GXAdjustForOverscan(&record.mode, &adjusted, 0, 16);
        const bool wide = SCGetAspectRatio() == 1;
        uint16_t viWidth = 0;
        if (VIGetTvFormat() == VI_PAL) {
            viWidth = wide ? 682 : 666;
        } else {
            viWidth = wide ? 686 : 670;
        }
        adjusted.viWidth = viWidth;
        adjusted.viXOrigin = static_cast<uint16_t>((720 - viWidth) / 2);
        record.mode = adjusted;
        std::snprintf(record.name, sizeof record.name, "%dx%d", record.mode.fbWidth,
                      record.mode.xfbHeight);
    }
}

void cNGCGraphicsMan::ApplyModeSettings() {
    const GXRenderModeObj& mode = mModes[mCurrentMode].mode;
    GXSetViewport(0.0f, 0.0f, mode.fbWidth, mode.efbHeight, 0.0f, 1.0f);
    GXSetScissor(0, 0, mode.fbWidth, mode.efbHeight);
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    const uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopyDst(mode.fbWidth, static_cast<uint16_t>(lines));
    GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, mode.vfilter);
    GXSetPixelFmt(mode.aa ? GX_PF_RGB565_Z16 : GX_PF_RGB8_Z24, GX_ZC_LINEAR);
}

bool cNGCGraphicsMan::SetDisplayModeAA(bool antiAlias) {
    const int wanted = antiAlias ? 1 : 0;
    if (mCurrentMode == wanted) {
        return true;
    }
    mCurrentMode = wanted;
    const GXRenderModeObj& mode = mModes[mCurrentMode].mode;
    VIConfigure(&mode);
    VIFlush();
    mXfbSize = ((mode.fbWidth + 15u) & 0xFFF0u) * mode.xfbHeight * 2u;
    mXfb[0] = AllocateAligned(mXfbSize, kMem2Flags);
    mXfb[1] = AllocateAligned(mXfbSize, kMem2Flags);
    if (mXfb[0] == nullptr || mXfb[1] == nullptr) {
        // Without both frame buffers nothing can be shown, and the
        // anti-aliased mode's copies would go to offsets from a null buffer.
        HOSTExitOutOfMemory(
            "MEM2 has no room for the two %u-byte external frame buffers; give the game more "
            "with --mem2",
            mXfbSize);
    }
    VISetNextFrameBuffer(mXfb[0]);
    VIFlush();
    mFifo = AllocateAligned(kFifoSize, 0);
    if (mFifo == nullptr) {
        HOSTExitOutOfMemory(
            "MEM1 has no room for the %u-byte graphics FIFO; give the game more with --mem1",
            kFifoSize);
    }
    mFifoObj = GXInit(mFifo, kFifoSize);

    GXSetCullMode(GX_CULL_NONE);
    ApplyModeSettings();
    GXSetCopyClear(GXColor{0, 0, 0, 255}, 0xFFFFFF);
    GXCopyDisp(mXfb[0], TRUE);
    GXCopyDisp(mXfb[0], TRUE);
    GXCopyDisp(mXfb[1], TRUE);
    GXCopyDisp(mXfb[1], TRUE);
    InitGraphicsStates();
    cNGCSyncMan::GetNGCSyncMan().Init(mXfb[0], mXfb[1]);
    return true;
}

bool cNGCGraphicsMan::SwitchDisplayModeAA(bool antiAlias) {
    const int wanted = antiAlias ? 1 : 0;
    if (mCurrentMode == wanted) {
        return true;
    }
    mCurrentMode = wanted;
    VIConfigure(&mModes[mCurrentMode].mode);
    VIFlush();
    ApplyModeSettings();
    InitGraphicsStates();
    return false;
}

void cNGCGraphicsMan::EnableAA(bool on) {
    SwitchDisplayModeAA(on);
    cNGCSyncMan::EnableAARendering(on);
}

uint32_t cNGCGraphicsMan::GetScreenWidth() const {
    return mModes != nullptr ? mModes[0].mode.fbWidth : 0;
}

uint32_t cNGCGraphicsMan::GetScreenHeight() const {
    return mModes != nullptr ? mModes[0].mode.xfbHeight : 0;
}

uint32_t cNGCGraphicsMan::GetXfbHeight() const {
    return mCurrentMode >= 0 ? mModes[mCurrentMode].mode.xfbHeight : 0;
}

bool cNGCGraphicsMan::IsAntiAliased() const {
    return mCurrentMode >= 0 && mModes[mCurrentMode].mode.aa != 0;
}

const GXRenderModeObj* cNGCGraphicsMan::GetRenderMode() const {
    return mCurrentMode >= 0 ? &mModes[mCurrentMode].mode : nullptr;
}

void* cNGCGraphicsMan::GetCurrentFrameBuffer() const {
    return cNGCSyncMan::dispXFB;
}

void cNGCGraphicsMan::SetScreenClearColour(const tRGB& colour) {
    mScreenClear[0] = colour.r;
    mScreenClear[1] = colour.g;
    mScreenClear[2] = colour.b;
    auto toByte = [](float c) {
        const float scaled = c * 255.0f;
        return static_cast<uint8_t>(scaled <= 0.0f ? 0.0f : (scaled >= 255.0f ? 255.0f : scaled));
    };
    GXSetCopyClear(GXColor{toByte(colour.r), toByte(colour.g), toByte(colour.b), 255}, 0xFFFFFF);
}

void cNGCGraphicsMan::SetClearColour(GXColor colour) {
    // Byte values round-trip exactly through the float form.
    SetScreenClearColour(
        tRGB{(colour.r + 0.5f) / 255.0f, (colour.g + 0.5f) / 255.0f, (colour.b + 0.5f) / 255.0f});
}

void cNGCGraphicsMan::SetTVDisplayFormat(int32_t format) {
    mFormat.format = format;
    if (format == 1) {
        mFormat.offset = 0.0f;
        mFormat.scale = 1.0f;
        mFormat.aspectMultiplier = 4.0f / 3.0f;
        mFormat.verticalScale = 1.0f;
    } else if (format == 0) {
        mFormat.offset = 0.0f;
        mFormat.scale = 1.0f;
        mFormat.aspectMultiplier = 1.0f;
        mFormat.verticalScale = 1.0f;
    }
}

void cNGCGraphicsMan::InitGraphicsStates() {
    GXSetDispCopyGamma(GX_GM_1_0);
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0, FALSE, GX_SRC_REG, GX_SRC_VTX, 1, GX_DF_NONE, GX_AF_NONE);
    GXInvalidateTexAll();
    GXSetMisc(GX_MT_XF_FLUSH, 0);
}

// ---------------------------------------------------------------------------
// CPU buffers and the queue

void cNGCGraphicsMan::InitSyncMemory() {
    for (int k = 0; k < 2; ++k) {
        mPositionBuffers[k] = static_cast<float*>(AllocateAligned(kPositionBufferBytes, 0));
        mTextureBuffers[k] = static_cast<float*>(AllocateAligned(kTextureBufferBytes, 0));
        mDisplayListBuffers[k] =
            static_cast<uint8_t*>(AllocateAligned(kDisplayListBufferBytes, kDisplayListFlags));
        DCInvalidateRange(mDisplayListBuffers[k], kDisplayListBufferBytes);
    }
    mPositions = mPositionBuffers[0];
    mTextureMatrices = mTextureBuffers[0];
    mDisplayLists = mDisplayListBuffers[0];
}

void cNGCGraphicsMan::SetMatrixArrays(int frame) {
    mPositions = mPositionBuffers[frame];
    mTextureMatrices = mTextureBuffers[frame];
    mDisplayLists = mDisplayListBuffers[frame];
    gMtxCache.SetArrays(mPositions, mTextureMatrices);
    gMtxCache.mPositionCapacity = kPositionBufferBytes / 48;
    GXSetArray(GX_POS_MTX_ARRAY, mPositions, 48);
    GXSetArray(GX_NRM_MTX_ARRAY, mPositions, 48);
    GXSetArray(GX_TEX_MTX_ARRAY, mTextureMatrices, 16);
    gViewMan.SetArrays(mPositions, mTextureMatrices + 12);
}

void cNGCGraphicsMan::SwapCPUBuffers() {
    const int k = cNGCSyncMan::mCurrentCPUBuffer & 1;
    SetMatrixArrays(k);
    tDeferredElement::mData = mDisplayListBuffers[k];
    ++mSwapCount;
}

void cNGCGraphicsMan::storeCPUBuffers() {
    DCStoreRangeNoSync(mPositions, kPositionBufferBytes);
    DCStoreRangeNoSync(mTextureMatrices, kTextureBufferBytes);
    DCStoreRangeNoSync(mDisplayLists, kDisplayListBufferBytes);
}

void cNGCGraphicsMan::InitDeferredRender() {
    gDrawStateMan.Clear();
    gDrawStateMan.GetDrawStateIdx(sDrawState::s_defaultDrawState);
    gDrawStateMan.LoadDrawState(0, true);
    gTextureStateMan.SetRecords(mTextures, mPalettes);
    for (float* buffer : mTextureBuffers) {
        Mtx identity;
        PSMTXIdentity(identity);
        std::memcpy(buffer, identity, sizeof identity);
    }
    SetMatrixArrays(0);
    gDeferMan.Init(mDisplayListBuffers[0], tDeferredElement::kDisplayListBytes, gDeferredPoolBytes);
    DeclareParticleUVArray();
    // What the shader, matrix and vertex caches remember describes the GX of
    // an earlier manager (another machine in the same process): programmed
    // afresh.
    ResetCachedRenderState();
    ResetDeferredRender();
}

void cNGCGraphicsMan::ResetDeferredRender() {
    mViewportChanged = true;
    mViewChanged = true;
    gViewMan.Reset();
    gTextureStateMan.Reset();
    gMtxCache.Reset();
    gViewportMan.Reset();
    gDeferMan.Reset();
    gDrawStateMan.LoadDrawState(0, true);
    *mCurrentDrawState = sDrawState::s_defaultDrawState;
}

void cNGCGraphicsMan::RestoreGXSettings() {
    ResetDeferredRender();
}

// ---------------------------------------------------------------------------
// The frame

void cNGCGraphicsMan::DrawFrame() {
    cNGCSyncMan::StartCPUFrame();
    cGraphicsManCore::DrawFrame();
    SetViewportWindow(tRect{0.0f, 0.0f, static_cast<float>(GetScreenWidth()),
                            static_cast<float>(GetScreenHeight())},
                      true);
    GXSetCurrentGXThread();
    GXInvalidateVtxCache();
    for (int i = 0; i < gViewMan.Count(); ++i) {
        Mtx transposed;
        Mtx view;
        std::memcpy(view, gViewMan.View(i), sizeof view);
        PSMTXTranspose(view, transposed);
        std::memcpy(mTextureMatrices + 4 * (3 + 3 * i), transposed, sizeof transposed);
    }
    gDeferMan.PerVertexColorModeReset();
    storeCPUBuffers();
    PPCSync();
    // A texture chosen for inspection, drawn at its size in the top-left
    // corner over everything; -1 (the default) queues nothing.
    BlitTexture(g_iDebugTexID, 1.0f, 0.0f, 0.0f, GM_LAYER_24);
    if (IsAntiAliased()) {
        mAAPass = 0;
        gDeferMan.Render();
        PageFlipAA();
        mAAPass = 1;
        gDeferMan.Render();
        PageFlipAA();
        mAAPass = 0;
    } else {
        mAAPass = 0;
        gDeferMan.Render();
        PageFlip();
    }
    ResetDeferredRender();
    ++mFrameCount;
    ReleasePending(false);
}

void cNGCGraphicsMan::PageFlip() {
    const GXRenderModeObj& mode = mModes[mCurrentMode].mode;
    uint8_t filter[7];
    for (int i = 0; i < 7; ++i) {
        filter[i] = static_cast<uint8_t>(std::clamp(mode.vfilter[i] * mFilterScale, 0.0f, 255.0f));
    }
    GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
    const uint32_t lines = GXSetDispCopyYScale(GXGetYScaleFactor(mode.efbHeight, mode.xfbHeight));
    GXSetDispCopyDst(mode.fbWidth, static_cast<uint16_t>(lines));
    GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, filter);
    GXFlush();
    cNGCSyncMan::GetNGCSyncMan().EndCPUFrame();
    SwapCPUBuffers();
    GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, mode.vfilter);
}

void cNGCGraphicsMan::PageFlipAA() {
    const GXRenderModeObj& mode = mModes[mCurrentMode].mode;
    uint8_t filter[7];
    for (int i = 0; i < 7; ++i) {
        filter[i] = static_cast<uint8_t>(std::clamp(mode.vfilter[i] * mFilterScale, 0.0f, 255.0f));
    }
    cNGCSyncMan& sync = cNGCSyncMan::GetNGCSyncMan();
    if (mAAPass == 0) {
        GXSetDispCopySrc(0, 0, mode.fbWidth, mode.efbHeight);
        const uint32_t lines = GXSetDispCopyYScale(1.0f);
        GXSetDispCopyDst(mode.fbWidth, static_cast<uint16_t>(lines));
        GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, filter);
        GXFlush();
        sync.EndCPUFrameAAPass1();
    } else {
        const uint16_t half = static_cast<uint16_t>(mode.xfbHeight / 2);
        GXSetDispCopySrc(0, 2, mode.fbWidth, half);
        const uint32_t lines = GXSetDispCopyYScale(1.0f);
        GXSetCopyClamp(GX_CLAMP_BOTTOM);
        GXSetDispCopyDst(mode.fbWidth, static_cast<uint16_t>(lines));
        GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, filter);
        GXFlush();
        sync.EndCPUFrameAAPass2(uint32_t{half} * kBytesPerXfbLine);
        GXSetCopyClamp(static_cast<GXFBClamp>(GX_CLAMP_TOP | GX_CLAMP_BOTTOM));
        GXSetDispCopySrc(0, 0, mode.fbWidth, 2);
        sync.EndCPUFrameAAFinal();
        SwapCPUBuffers();
    }
    GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, mode.vfilter);
}

bool cNGCGraphicsMan::IsRenderReady() {
    return cNGCSyncMan::IsRenderReady();
}

bool cNGCGraphicsMan::IsRenderIdle() {
    return cNGCSyncMan::IsRenderIdle();
}

void cNGCGraphicsMan::ResetCachedRenderState() {
    // GX forgot its vertex arrays too.
    tDeferredElement::ForgetRemembered();
    tDeferredElement::InitVertexFormats();
    gShaderMan.LoadShader(0, true);
    gMtxCache.mCurrent = -1;
    gMtxCache.mSlotLoaded[0] = -1;
    gDeferMan.PerVertexColorModeReset();
    tDeferredElement::SetVertexDesc(0);
    tDeferredElement::SetVertexDesc(1);
}

void cNGCGraphicsMan::ResetGX() {
    GXFifoObj* fifo = GXGetCPUFifo();
    void* base = GXGetFifoBase(fifo);
    const uint32_t size = GXGetFifoSize(fifo);
    GXAbortFrame();
    GXInit(base, size);
    GXDisableBreakPt();
    ApplyModeSettings();
    InitGraphicsStates();
    GXSetDispCopyGamma(GX_GM_1_0);
    GXInvalidateVtxCache();
    GXInvalidateTexAll();
    ResetCachedRenderState();
    // GXInit put depth, alpha test, blending and culling back to its own
    // defaults (culling back faces among them): the loaded draw state is
    // programmed again so GX matches what the cache believes. It also forgot
    // the matrix arrays and the sphere-map matrix; the CPU buffers stay.
    gDrawStateMan.LoadDrawState(cDrawStateMan::CurrentState, true);
    GXSetArray(GX_POS_MTX_ARRAY, mPositions, 48);
    GXSetArray(GX_NRM_MTX_ARRAY, mPositions, 48);
    GXSetArray(GX_TEX_MTX_ARRAY, mTextureMatrices, 16);
    gDeferMan.LoadSphereMapMtx();
    GXFlush();
}

void ResetGX() {
    // Start-up sets GrMan from construct; until it does, the manager Init
    // registered is the one to recover.
    cNGCGraphicsMan* manager = GrMan != nullptr ? GrMan : TheGraphicsMan;
    if (manager != nullptr && manager->GetFifo() != nullptr) {
        manager->ResetGX();
    }
}

// ---------------------------------------------------------------------------
// Viewports and views

void cNGCGraphicsMan::PushViewport() {
    if (mViewportIndex + 1 >= kViewports) {
        ++mStackRefused;
        return;
    }
    mViewports[mViewportIndex + 1] = mViewports[mViewportIndex];
    ++mViewportIndex;
    mViewportTop = &mViewports[mViewportIndex];
}

void cNGCGraphicsMan::PopViewport() {
    if (mViewportIndex == 0) {
        ++mStackRefused;
        return;
    }
    --mViewportIndex;
    mViewportTop = &mViewports[mViewportIndex];
    mViewportChanged = true;
}

void cNGCGraphicsMan::SetViewportWindow(float x, float y, float w, float h, bool) {
    mViewportTop->info.x = x;
    mViewportTop->info.y = y;
    mViewportTop->info.width = w;
    mViewportTop->info.height = h;
    mViewportChanged = true;
}

void cNGCGraphicsMan::SetViewportWindow(const tRect& rect, bool flag) {
    SetViewportWindow(rect.x, rect.y, rect.w, rect.h, flag);
}

tRect cNGCGraphicsMan::GetViewportWindow() const {
    const sViewportInfo& info = mViewportTop->info;
    return tRect{static_cast<float>(static_cast<int>(info.x)),
                 static_cast<float>(static_cast<int>(info.y)),
                 static_cast<float>(static_cast<int>(info.width)),
                 static_cast<float>(static_cast<int>(info.height))};
}

void cNGCGraphicsMan::SetViewportPerspective(float fov, float nearZ, float farZ, float aspect) {
    sViewportInfo& info = mViewportTop->info;
    info.kind = 0;
    info.projection[0] = fov;
    info.projection[1] = aspect;
    info.projection[2] = nearZ;
    info.projection[3] = farZ;
    auto toByte = [](float c) {
        const float scaled = c * 255.0f;
        return static_cast<uint8_t>(scaled <= 0.0f ? 0.0f : (scaled >= 255.0f ? 255.0f : scaled));
    };
    if (cDepthFog::m_OverrideWP != 0) {
        info.fogColour[0] = toByte(cDepthFog::m_Colour.r);
        info.fogColour[1] = toByte(cDepthFog::m_Colour.g);
        info.fogColour[2] = toByte(cDepthFog::m_Colour.b);
        info.fogDensity = cDepthFog::m_Density;
        info.fogStart = cDepthFog::m_NearPlane;
        info.fogEnd = cDepthFog::m_FarPlane;
    } else {
        const int column = std::clamp(12 + mCurrentView, 0, kSettingColumns - 1);
        info.fogColour[0] = toByte(mRenderSettings[kFogRed][column]);
        info.fogColour[1] = toByte(mRenderSettings[kFogGreen][column]);
        info.fogColour[2] = toByte(mRenderSettings[kFogBlue][column]);
        info.fogDensity = mRenderSettings[kFogDensity][column];
        info.fogStart = mRenderSettings[kFogNear][column];
        info.fogEnd = mRenderSettings[kFogFar][column];
    }
    info.fogColour[3] = 255;
    mViewportTop->UpdateMtx();
    mViewportChanged = true;
}

void cNGCGraphicsMan::SetViewportOrthographic(float x, float y, float w, float h, float nearZ,
                                              float farZ, bool adjust, bool) {
    if (adjust) {
        const float mx = 20.0f * w / 640.0f;
        const float my = 20.0f * h / 480.0f;
        x -= mx;
        y -= my;
        w += 2.0f * mx;
        h += 2.0f * my;
    }
    sViewportInfo& info = mViewportTop->info;
    info.kind = 1;
    const float values[6] = {x, y, w, h, nearZ, farZ};
    std::copy(values, values + 6, info.projection);
    mViewportTop->UpdateMtx();
    mViewportChanged = true;
}

void cNGCGraphicsMan::SetViewportOrthographicFE(float x, float y, float w, float h, float nearZ,
                                                float farZ, bool adjust, bool unused) {
    if (mFormat.format == 1) {
        const float t = 107.0f * w / 640.0f;
        x -= t;
        w += 2.0f * t;
    }
    SetViewportOrthographic(x, y, w, h, nearZ, farZ, adjust, unused);
}

void cNGCGraphicsMan::PushView() {
    if (mViewIndex + 1 >= kViews) {
        ++mStackRefused;
        return;
    }
    mViewStack[mViewIndex + 1] = mViewStack[mViewIndex];
    ++mViewIndex;
    mViewTop = &mViewStack[mViewIndex];
}

void cNGCGraphicsMan::PopView() {
    if (mViewIndex == 0) {
        ++mStackRefused;
        return;
    }
    --mViewIndex;
    mViewTop = &mViewStack[mViewIndex];
    mViewChanged = true;
}

void cNGCGraphicsMan::SetView(const t4Matrix& view) {
    *mViewTop = view;
    mViewChanged = true;
}

void cNGCGraphicsMan::IdentityView() {
    *mViewTop = t4Matrix(t4mat::Identity);
    mViewChanged = true;
}

int cNGCGraphicsMan::GetDeferredViewportIdx() {
    if (mViewportChanged) {
        LastViewportIdx = gViewportMan.GetViewportIdx(*mViewportTop);
    }
    return LastViewportIdx;
}

int cNGCGraphicsMan::GetDeferredViewIdx() {
    if (mViewChanged) {
        LastViewIdx = gViewMan.GetViewIdx(*mViewTop);
        mViewChanged = false;
    }
    return LastViewIdx;
}
