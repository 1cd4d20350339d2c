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
#include "core/math/Vector4.h"
#include "core/system/system_services.h"
#include "render/DrawState.h"
#include "render/RenderToggles.h"
#include "render/Viewport.h"
#include "rvl/gx_types.h"

class cFont;
class cDynamicColourEmitter;
struct tParticleEmitter;
struct tAnimModelRenderPart;
struct tMdfBlendedMatrix;
struct tMdfModelHeader;
struct tVkVertex;
struct tARGB;
struct tInstanceRecord;
struct tMaterialRecord;
struct tMaterialBlockRecord;
enum eGMDrawLayer : uint32_t;

struct tRect {
    float x, y, w, h;
};

namespace KilnShape {
class Shape;
}

enum eGMTexelFormat : int32_t {
    GM_TEXFMT_RGBA8 = 0,
    GM_TEXFMT_RGB565 = 1,
    GM_TEXFMT_C8 = 9,
    GM_TEXFMT_C4 = 11,
    GM_TEXFMT_RGB5A3 = 13,
    GM_TEXFMT_COPY_R8 = 14,
    GM_TEXFMT_COPY_G8 = 15,
    GM_TEXFMT_COPY_B8 = 16,
    GM_TEXFMT_I8 = 17,
    GM_TEXFMT_CMPR = 18,
    GM_TEXFMT_Z24X8 = 22,
    GM_TEXFMT_IA8 = 23,
    GM_TEXFMT_I4 = 24,
};

enum eGMClutFormat : int32_t {
    GM_CLUT_NONE = 0,
    GM_CLUT_IA8 = 3,
    GM_CLUT_RGB5A3 = 4,
};

enum eGMTexLockType : int32_t {
    GM_TEXLOCK_NONE = 0,
    GM_TEXLOCK_RENDER = 4,
};

struct tScreenGrabHandle {
    void* memory = nullptr;
    uint8_t shared = 0;
    int32_t id = -1;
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
    // The effect loader names the slots it fills; `shared` marks a slot that
    // borrows another slot's texture (a missing name falls back to "miss").
    void setEffectTexMap(int slot, int id, bool shared = false);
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
    ~cNGCGraphicsMan() override;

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
    tRGB GetScreenClearColour() const {
        return tRGB{mScreenClear[0], mScreenClear[1], mScreenClear[2]};
    }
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
    // Sets the deferred elements' vertex formats, shader 0, the matrix
    // cache's current slots and the colour mode afresh, for after code that
    // programmed the graphics processor directly (a reset, the Home menu).
    void ResetCachedRenderState();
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

    // Immediate drawing: each call records a display list and queues it on
    // the current draw state's layer (ImmediateDraw.cpp).
    void SetCullingEnabled(bool enabled);
    void RenderTriStrip(int count, const tVkVertex* vertices, bool rawColours, bool unused);
    void RenderLineStrip(int count, const tVkVertex* vertices, bool unused = false,
                         const tARGB* unusedColour = nullptr,
                         const t4Vector* unusedOffset = nullptr);
    void DrawSprite(const t4Vector& centre, const t2Vector& halfSize, const t2Vector& uv0,
                    const t2Vector& uv1, const tARGB& colour);
    void DrawRotatedSprite(const t4Vector& centre, const t2Vector& halfSize, const t2Vector& uv0,
                           const t2Vector& uv1, const tARGB& colour, float angle, int repeat);
    void DrawString3D(cFont& font, float x, float y, const void* text, float sx, float sy, float tu,
                      float tv, const tARGB& colour, float z, float angle, int charWidth);
    void BlitTexture(int id, float scale, float x, float y, eGMDrawLayer layer);
    // Particles (ParticleElements.cpp): each queues a copy of the emitter
    // under the current draw state, regenerated when the queue runs. A
    // static emitter goes in the alpha-sorted class 3; the draw state is
    // left in class 1 afterwards.
    void RenderParticleEmitter(const tParticleEmitter& emitter);
    void RenderDynamicParticleEmitter(const cDynamicColourEmitter* emitter);
    t4Vector GetScreenCoord(const t4Vector& point);
    t4Matrix GetNetMatrix();
    int ClipBoundBox(const t4Vector& min, const t4Vector& max, const t4Matrix& m);

    // World instances (ModelDraw.cpp). SetMaterialState sets the current
    // draw state for one material group and returns how it is lit: 0 not
    // drawn, 1 plain, 2 environment-mapped, 3 incidence. RenderModel queues
    // one model element per material group of every part.
    int SetMaterialState(const tInstanceRecord* instance, const tMaterialRecord* material,
                         float depth, int unused, int forceBlend);
    void RenderModel(const tInstanceRecord* instance, const tMaterialBlockRecord* materials,
                     const t4Matrix& world, float alpha, const t4Matrix* partMatrices,
                     const t4Matrix* textureMatrix, int unused);
    void RenderModel(const tInstanceRecord* instance, const t4Matrix* partMatrices,
                     const t4Matrix* textureMatrix, int unused);

    // Skinned models (ModelDraw.cpp). The blended matrices of a model level
    // go into the matrix cache, BlendedMatrixStride() entries each; the
    // result is the first entry, or -1 when the cache cannot hold them.
    int GenerateBlendedMatrices(const t4Matrix* bones, int* unused, const tMdfBlendedMatrix* blends,
                                int count);
    int GenerateBlendedMatrices(const t4Matrix* bones, int* unused, const tMdfBlendedMatrix* blends,
                                int count, const float (*view)[4]);
    int BlendedMatrixStride() const;
    // Frees a header's saved base positions and clears the pointer.
    static void PurgeCharModel(tMdfModelHeader* header);
    // Applies the part's morph targets, then queues one lit element per
    // draw pass its lists use. The draw-state changes stay for the caller.
    void DrawCharModel(const tAnimModelRenderPart* part, int shader, bool gpuClock, float intensity,
                       const t4Vector& tint);
    void DrawCharShadowModel(const tAnimModelRenderPart* part, float intensity);
    // Fills the cel-shading sets for a stage (-1: none) from the stage's
    // "_light_cell" light and the UI camera's screen light.
    void SetupCelShading(int stage);
    // 2 in the front end, else 1 for the trainer shader, else 0.
    int SelectCelShading(int shader) const;

    // Where SetupCelShading takes its lights: the world's light named
    // "_light_cell" (colour 0-1, direction) and the UI camera's current
    // screen record (direction, light level). Null: no such light.
    struct tCelLight {
        float colour[3];
        t3Vector direction;
    };
    using CelStageLightSource = bool (*)(tCelLight& light);
    using CelScreenLightSource = bool (*)(t3Vector& direction, float& level);
    CelStageLightSource mCelStageLight = nullptr;
    CelScreenLightSource mCelScreenLight = nullptr;
    // The game flow's front-end flag (the front-end module is set).
    bool mFrontEndActive = false;

    // The texture registry: ids 0-1,535 chosen by the caller, 1,536-2,047
    // and the 384 palette ids pooled.
    void InitTextures(int) {}
    int SetTextureMemType(int flags);
    int AddTexture(const KilnShape::Shape* shape, const char* name, eGMTexLockType lock, bool copy,
                   int id);
    int AddTexture(const char* texels, const char* name, unsigned width, unsigned height,
                   unsigned mipCount, eGMTexelFormat format, eGMClutFormat clut,
                   const char* palette, eGMTexLockType lock, bool copyTexels, bool copyPalette,
                   int id);
    // Owned texels and palettes are freed two frames later: a frame still
    // in flight may sample them.
    void RemoveTexture(int id);
    int RenderTextureCreate(int width, int height, eGMTexelFormat format, int copy);
    bool RenderTextureLock(int id, bool border);
    bool RenderTextureUnlock();
    // Queues a quad over the whole locked target in the colour (red, green
    // and blue only; alpha is written full): between lock and unlock it
    // lands in the target's capture list.
    void RenderTextureClear(int id, const tARGB& colour);
    unsigned GetTextureWidth(int id) const;
    unsigned GetTextureHeight(int id) const;
    int CreateZtexture();
    int CreateLookupTextures();
    void SetTextureMatrix(int16_t matrix, unsigned stage);
    int CreateScreenGrabTexture(tScreenGrabHandle& handle, unsigned width, unsigned height, int id,
                                eGMTexelFormat format, const tScreenGrabHandle* share);
    void RemoveScreenGrabTexture(tScreenGrabHandle& handle);
    // Queues a copy of the whole frame into the handle's texture, made when
    // the layer is drawn; the flag has no effect.
    void TakeScreenGrab(const tScreenGrabHandle& handle, bool unused, eGMDrawLayer layer);
    // The copy a whole-frame grab makes into `target` in the current display
    // mode (and, anti-aliased, the current half pass): every line of the
    // picture the texture has room for, each landing on its own texture row.
    struct tFrameGrabCopy {
        uint16_t sourceY = 0;
        uint16_t width = 0;
        uint16_t lines = 0;
        uint16_t destHeight = 0;
        uint32_t destOffset = 0;
        bool halve = false;
    };
    tFrameGrabCopy WholeFrameGrabCopy(const tTextureRecord& target) const;
    tTextureRecord* TextureRecord(int id);
    const tPaletteRecord* PaletteRecord(int id) const;
    bool TextureInUse(int id) const;
    int LiveTextures() const { return mLiveTextures; }
    int LivePalettes() const { return mLivePalettes; }
    int ZTextureId() const { return mZTextureId; }
    int LookupTextureId() const { return mLookupTextureId; }
    int PendingFrees() const { return mPendingCount; }
    // Copies the embedded frame buffer into render texture `id`.
    void CopyEfbToTexture(int id, bool clear);
    // Pops a pooled texture id without registering anything; -1 when none
    // is left.
    int GetFreeTextureId();

    float mScreenClear[3] = {0.0f, 0.0f, 0.0f};
    uint32_t mGameFrame = 0;
    // The layer of additive drawing, static particles among it.
    int32_t mAdditiveLayer = 7;
    // The three cel-shading sets: 0 the stage, 1 the in-game trainer, 2 the
    // front end.
    uint8_t mCelColours[3][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    t3Vector mCelDirections[3] = {t3Vector(0.0f, 0.0f, 0.0f), t3Vector(0.0f, 0.0f, 0.0f),
                                  t3Vector(0.0f, 0.0f, 0.0f)};
    int32_t mCelRampIds[3] = {-1, -1, -1};
    uint32_t mSwapCount = 0;

private:
    cNGCGraphicsMan();
    void ApplyModeSettings();
    void SetQuantisationRegisters();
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

    // A stack of free ids over [base, base + capacity).
    template <int Ids, int Base>
    struct tIdPool {
        uint8_t inUse[Ids] = {};
        int fixedAdds = 0;
        int pooledTaken = 0;
        int16_t freeList[Ids - Base] = {};
        int freeCount = 0;
        void Reset();
        int Pop();
        void Push(int id);
    };
    struct tPendingFree {
        void* block;
        uint32_t frame;
    };
    void ReleaseLater(void* block);
    void ReleasePending(bool all);
    void ReleasePalette(int paletteId);
    void SetupTextureRegistry();

    tTextureRecord mTextures[kTextureIds];
    tPaletteRecord mPalettes[kPaletteIds];
    tIdPool<kTextureIds, kFixedTextureIds> mTexturePool;
    tIdPool<kPaletteIds, 0> mPalettePool;
    uint32_t mMemoryFlags = 0x60004000;
    int mLiveTextures = 0;
    int mLivePalettes = 0;
    int mZTextureId = -1;
    int mLookupTextureId = -1;
    KilnShape::Shape* mLookupShape = nullptr;
    static constexpr int kPendingFrees = 4096;
    tPendingFree mPending[kPendingFrees] = {};
    int mPendingCount = 0;
    uint32_t mFrameCount = 0;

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
