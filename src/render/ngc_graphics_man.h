#pragma once

// The single graphics manager: display modes, the two external frame
// buffers, the GX FIFO, the double-buffered CPU memory matrices and display
// lists are written into, the draw-state, viewport and view stacks, the
// texture records, and the end of every frame (queue execution, page flip,
// per-frame resets).

#include <cstdint>

#include "core/hash/Colour.h"
#include "core/math/Matrix4.h"
#include "core/math/Vector2.h"
#include "core/math/Vector3.h"
#include "core/system/system_services.h"
#include "render/DrawState.h"
#include "render/RenderToggles.h"
#include "render/Viewport.h"
#include "rvl/gx_types.h"

struct tRect {
    float x, y, w, h;
};

// The platform-independent half: draw-state stack, effect-texture slots,
// render settings.
template <class Platform>
class cGraphicsManCore {
public:
    static constexpr int kDrawStates = 5;
    static constexpr int kEffectTextures = 300;
    static constexpr int kSettingArrays = 19;
    static constexpr int kSettingColumns = 14;

    // The render-settings arrays, each indexed by render-state record.
    enum eSetting {
        kSnowSparkle,
        kSnowBlow,
        kDrawDistance,
        kFogDensity,
        kFogRed,
        kFogGreen,
        kFogBlue,
        kFogNear,
        kFogFar,
        kTintScaleRed,
        kTintScaleGreen,
        kTintScaleBlue,
        kTintOffsetRed,
        kTintOffsetGreen,
        kTintOffsetBlue,
        kBelinIntensity,
        kReflectRed,
        kReflectGreen,
        kReflectBlue,
    };

    struct tEffectTexture {
        int32_t id = -1;
        uint8_t flag = 0;
    };

    cGraphicsManCore();
    virtual ~cGraphicsManCore() = default;

    // A push past the fifth entry or a pop below the first is refused
    // (counted in mStackRefused).
    void PushDrawState();
    void PopDrawState();
    sDrawState* CurrentDrawState() { return mCurrentDrawState; }
    void SetTexture(int id, unsigned slot);
    void SetPixelTest(eGMDepthTestMode depth, eGMAlphaTestMode alpha, unsigned reference);
    int getEffectTexMap(int slot) const;
    // The effect loader names the slots it fills.
    void setEffectTexMap(int slot, int id);
    void DrawFrame() {}
    bool FlushRenderer();

    t2Vector mVector{0.0f, 0.0f};
    float mRenderSettings[kSettingArrays][kSettingColumns] = {};
    int32_t mViewCount = 1;
    int32_t mCurrentView = 0;
    sDrawState* mCurrentDrawState = nullptr;
    sDrawState mDrawStates[kDrawStates];
    sTextureState mTextureStates[kDrawStates];
    tEffectTexture mEffectTextures[kEffectTextures];
    t3Vector mDirections[2];
    uint32_t mStackRefused = 0;
};

class cNGCGraphicsMan : public cGraphicsManCore<cNGCGraphicsMan> {
public:
    static constexpr uint32_t kFifoSize = 0x200000;
    static constexpr uint32_t kPositionBufferBytes = 0x6C000;
    static constexpr uint32_t kTextureBufferBytes = 40000;
    static constexpr uint32_t kDisplayListBufferBytes = 0x60000;
    static constexpr int kViewports = 4;
    static constexpr int kViews = 12;
    static constexpr int kTextureIds = 2048;
    static constexpr int kFixedTextureIds = 1536;
    static constexpr int kPaletteIds = 384;

    struct tDisplayFormat {
        int32_t format = 0;
        float offset = 0.0f;
        float scale = 1.0f;
        float aspectMultiplier = 1.0f;
        float verticalScale = 1.0f;
    };

    struct tDisplayMode {
        GXRenderModeObj mode;
        char name[32];
    };

    static cNGCGraphicsMan* construct();
    ~cNGCGraphicsMan() override = default;

    void Init();
    void Purge();
    void EnumerateDisplayModes();
    bool SetDisplayModeAA(bool antiAlias);
    bool SwitchDisplayModeAA(bool antiAlias);
    void EnableAA(bool on);
    uint32_t GetScreenWidth() const;
    uint32_t GetScreenHeight() const;
    uint32_t GetXfbHeight() const;
    void SetScreenClearColour(const tRGB& colour);
    // The start-up screens' form of the clear colour (red, green, blue bytes).
    void SetClearColour(GXColor colour);
    void SetTVDisplayFormat(int32_t format);
    const tDisplayFormat* GetTVDisplayFormat() const { return &mFormat; }
    const tDisplayFormat& GetFormatRecord() const { return mFormat; }
    void SetLensFXCallBack(void (*)(void*), void*) {}
    void InitGraphicsStates();
    void InitSyncMemory();
    void InitDeferredRender();
    void ResetDeferredRender();
    void DrawFrame();
    void PageFlip();
    void PageFlipAA();
    void storeCPUBuffers();
    void SwapCPUBuffers();
    bool IsRenderReady();
    bool IsRenderIdle();
    void MutexRenderLock() { mRenderMutex.Lock(); }
    void MutexRenderUnlock() { mRenderMutex.Unlock(); }
    void ResetGX();
    // The settings a GX reset or the message boxes leave behind, restored.
    void RestoreGXSettings();

    bool IsAntiAliased() const;
    int AAPass() const { return mAAPass; }
    int CurrentDisplayMode() const { return mCurrentMode; }
    const GXRenderModeObj* GetRenderMode() const;
    void* GetCurrentFrameBuffer() const;
    void* GetFifo() const { return mFifo; }

    // Viewports and views.
    void PushViewport();
    void PopViewport();
    void SetViewportWindow(float x, float y, float w, float h, bool);
    void SetViewportWindow(const tRect& rect, bool flag);
    tRect GetViewportWindow() const;
    void SetViewportPerspective(float fov, float nearZ, float farZ, float aspect);
    void SetViewportOrthographic(float x, float y, float w, float h, float nearZ, float farZ,
                                 bool adjust, bool);
    void SetViewportOrthographicFE(float x, float y, float w, float h, float nearZ, float farZ,
                                   bool adjust, bool unused);
    void PushView();
    void PopView();
    void SetView(const t4Matrix& view);
    const t4Matrix* GetView() const { return mViewTop; }
    void IdentityView();
    const sViewportStack& TopViewport() const { return *mViewportTop; }
    int GetDeferredViewportIdx();
    int GetDeferredViewIdx();

    // Texture records (ids 0-1,535 chosen by the caller, 1,536-2,047 pooled).
    int GetFreeTextureId();
    // Registers texels the caller keeps alive: a stand-in for the full
    // texture registry, enough for tests and tools to draw textured quads.
    int AddTextureRaw(int id, const void* texels, uint16_t width, uint16_t height, GXTexFmt format);
    void RemoveTexture(int id);
    tTextureRecord* TextureRecord(int id);
    // Copies the embedded frame buffer into render texture `id`.
    void CopyEfbToTexture(int id, bool clear);

    float mScreenClear[3] = {0.0f, 0.0f, 0.0f};
    uint32_t mGameFrame = 0;
    int32_t mAdditiveLayer = 7;
    int32_t mCelRampIds[3] = {-1, -1, -1};
    uint32_t mSwapCount = 0;

private:
    cNGCGraphicsMan();
    void ApplyModeSettings();
    void SetMatrixArrays(int frame);

    sViewportStack mViewports[kViewports];
    int mViewportIndex = 0;
    sViewportStack* mViewportTop = &mViewports[0];
    bool mViewportChanged = true;
    t4Matrix mViewStack[kViews];
    int mViewIndex = 0;
    t4Matrix* mViewTop = &mViewStack[0];
    bool mViewChanged = true;
    int LastViewportIdx = -1;
    int LastViewIdx = -1;

    tDisplayFormat mFormat;
    tDisplayFormat mSavedFormat;

    tTextureRecord mTextures[kTextureIds];
    tPaletteRecord mPalettes[kPaletteIds];
    struct RenderTarget {
        uint16_t width = 0, height = 0;
        uint32_t format = 0;
        void* texels = nullptr;
    };
    RenderTarget mTargets[kTextureIds];
    int16_t mFreeIds[kTextureIds - kFixedTextureIds];
    int mFreeCount = 0;
    uint32_t mMemoryFlags = 0x60004000;

    int mAAPass = 0;
    int mModeCount = 2;
    tDisplayMode* mModes = nullptr;
    int mCurrentMode = -1;
    float mFilterScale = 1.0f;
    uint32_t mXfbSize = 0;
    void* mXfb[2] = {nullptr, nullptr};
    void* mFifo = nullptr;
    GXFifoObj* mFifoObj = nullptr;

    float* mPositionBuffers[2] = {nullptr, nullptr};
    float* mTextureBuffers[2] = {nullptr, nullptr};
    uint8_t* mDisplayListBuffers[2] = {nullptr, nullptr};
    float* mPositions = nullptr;
    float* mTextureMatrices = nullptr;
    uint8_t* mDisplayLists = nullptr;
    KilnSystem::Mutex mRenderMutex;
};

extern cNGCGraphicsMan* TheGraphicsMan;
extern cNGCGraphicsMan* GrMan;
extern bool gIsGraphicsManInitialized;
extern int g_iDebugTexID;
// Bytes of the frame's element pool (a setting: elements are host objects,
// larger than the console's).
extern uint32_t gDeferredPoolBytes;

void ResetGX();
