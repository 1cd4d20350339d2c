#pragma once

// The deferred render queue. Drawing calls record elements (the indices of
// their cached states and usually a display list) on 25 ordered layers; at
// the end of the frame each layer is sorted by key and executed in order,
// once, or twice for the two halves of an anti-aliased frame.

#include <cstddef>
#include <cstdint>
#include <new>

#include "render/DrawState.h"
#include "rvl/gx_types.h"

enum eGMDrawLayer : uint32_t {
    GM_LAYER_0 = 0,
    GM_LAYER_WORLD = 3,
    GM_LAYER_24 = 24,
    GM_LAYER_COUNT = 25,
};

// The vertex layouts the queued display lists use (descriptor lists).
enum eVTXFormat : int32_t {
    VTXFMT_COUNT = 21,
    VTXFMT_CLR = 6,
};

// Colour-channel set-ups of the queue.
enum eVertexColorsType : int32_t {
    VTXCLR_ONE_CHANNEL = 2,
};

class tDeferredElement {
public:
    static constexpr uint32_t kDefaultPoolSize = 2 * 0x40000;
    static constexpr uint32_t kDisplayListBytes = 0x5FFE0;
    static constexpr int kAttrCount = 26;
    // Every attribute's entry and the end marker: a list names the
    // attributes it does not use as GX_NONE, so setting it clears whatever
    // the previous list had set.
    static constexpr int kMaxDescriptors = GX_VA_MAX_ATTR + 1;

    virtual ~tDeferredElement() = default;
    virtual void Render();

    // The key of the element's layer list: alpha order, draw state, texture.
    uint32_t CalcSortKey(const sDrawState& state) const;

    // Takes an element of class T from the frame's pool, 16-byte aligned; a
    // full pool refuses with nullptr (counted in mPoolRefused).
    template <class T>
    static T* New() {
        void* at = Allocate(sizeof(T));
        return at != nullptr ? new (at) T() : nullptr;
    }

    static void InitPool(uint32_t bytes);
    static void FreePool();
    static void RewindPool() { mElementsPoolPtr = mElementsPool; }
    static void InitDLBuffer(uint8_t* buffer, uint32_t size);
    static void InitVertexFormats();
    static void SetArray(GXAttr attr, const void* base, uint32_t stride);
    static void SetVertexDesc(int format);
    // Forgets the remembered vertex description and arrays, so the next set
    // reaches GX whatever was recorded into display lists before.
    static void ForgetRemembered();
    int SetDrawState(const sDrawState& state);
    static void LoadTexture(int id, GXTexMapID map);

    uint8_t mViewportIdx = 0;
    uint8_t mViewIdx = 0;
    uint16_t mDrawStateIdx = 0;
    uint8_t mShader = 0;
    uint16_t mTextureStateIdx = 0xFFFF;
    int16_t mMatrixIdx = -1;
    int8_t mMatrixSlot = -1;

    static uint8_t* mElementsPool;
    static uint8_t* mElementsPoolPtr;
    static uint32_t mPoolSize;
    static uint32_t mPoolRefused;
    static uint8_t* mData;
    static uint32_t mOffset;
    static uint32_t mMaxDataLen;
    static uint32_t mListRefused;
    static GXVtxDescList mVtxDescList[VTXFMT_COUNT][kMaxDescriptors];
    static int LastIdx;
    static int LastVtxFmt;
    static const void* LastArrayPtr[kAttrCount];
    static uint32_t LastArrayStride[kAttrCount];

private:
    static void* Allocate(size_t bytes);
};

// An element that replays a display list recorded while it was queued.
class tListElement : public tDeferredElement {
public:
    void Render() override;

    // Starts recording into the frame's display-list buffer; false (and
    // nothing recorded) when the buffer is full.
    bool BeginList();
    // Ends the recording; false when the list did not fit.
    bool EndList();

    const uint8_t* mList = nullptr;
    uint32_t mListSize = 0;
};

// Positions and vertex colours only.
class tCLRElement : public tListElement {
public:
    void Render() override;
};

struct tDeferredSortElement {
    uint32_t key;
    tDeferredElement* element;
};

class cDeferMan {
public:
    static constexpr int kLayerCount = GM_LAYER_COUNT;
    static constexpr int kCaptureEntries = 160;
    static constexpr int kCaptureLists = 32;
    static constexpr int kLayerSize[kLayerCount] = {256, 256, 16,  4096, 256, 256,  256, 1024, 32,
                                                    8,   128, 16,  8,    256, 1400, 64,  256,  1024,
                                                    256, 256, 256, 16,   16,  64,   16};
    static constexpr int kLargestLayer = 4096;

    cDeferMan() = default;
    ~cDeferMan();
    cDeferMan(const cDeferMan&) = delete;
    cDeferMan& operator=(const cDeferMan&) = delete;

    void Init(uint8_t* displayLists, uint32_t usable, uint32_t poolBytes);
    void Purge();
    void Reset();
    int AddSortElement(eGMDrawLayer layer, uint32_t key, tDeferredElement* element);
    void Render();
    static void radixsort(tDeferredSortElement* list, int count);
    int PreLoadMatrices(tDeferredSortElement* list, int count, int start);
    void CopyToTexture(int texture, int second);
    void PerVertexColorModeSet(int mode);
    void PerVertexColorModeReset();
    void LoadSphereMapMtx();

    // Render-texture capture: while open, queued elements go to the list.
    bool OpenCaptureList(int texture, int second);
    void CloseCaptureList();

    // Fills the header of an element by the queuing protocol from the
    // manager's current draw state, viewport and view.
    void FillHeader(tDeferredElement& element, int shader, int wrap = -1);
    // Fills the header, computes the key and adds the element to the layer
    // of the current draw state.
    void Queue(tDeferredElement& element);

    int LayerCount(int layer) const { return mLayerCounts[layer]; }
    const tDeferredSortElement* Layer(int layer) const { return mLayers[layer]; }
    int CaptureListCount() const { return mCaptureCount; }
    int RenderCount() const { return mRenderCount; }

    bool mCapture = false;
    bool mCaptureBypass = false;
    uint32_t mLayerRefused = 0;
    uint32_t mCaptureRefused = 0;

private:
    void DrawSafeZoneBox();

    tDeferredSortElement mCaptureEntries[kCaptureEntries]{};
    int mCaptureEnds[kCaptureLists]{};
    int mCaptureTextures[kCaptureLists]{};
    int mCaptureSeconds[kCaptureLists]{};
    int mCaptureCount = 0;
    tDeferredSortElement* mLayers[kLayerCount]{};
    int mLayerCounts[kLayerCount]{};
    int mVertexColorMode = -1;
    int mRenderCount = 0;
};

extern cDeferMan gDeferMan;
