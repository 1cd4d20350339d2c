/*
 * Collects a frame's drawing as queued elements and plays them back in sorted order. Elements come
 * from a pool, their GX commands are recorded into one shared display list buffer, and
 * AddSortElement files a key and pointer under a layer or an open capture list. Render sorts the
 * layers, draws the capture lists into textures and then runs the layers in order. Init has to
 * come first, and Reset empties the queue, pool and buffer together, after which earlier elements
 * must not be used. Remembered GX settings are shared by all elements to skip repeated calls, so
 * they must be forgotten once other code may have changed GX.
 */
#include "render/DeferMan.h"

#include <algorithm>
#include <cstring>

#include "core/memory/MemorySystem.h"
#include "gamedata/backend/CommonBE.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/Viewport.h"
#include "render/drawing_hold.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

cDeferMan gDeferMan;

uint8_t* tDeferredElement::mElementsPool = nullptr;
uint8_t* tDeferredElement::mElementsPoolPtr = nullptr;
uint32_t tDeferredElement::mPoolSize = 0;
// Requests that find no room are counted here and refused, so running out costs missing elements
// rather than a stop. The list, layer and capture counters work the same way.
uint32_t tDeferredElement::mPoolRefused = 0;
uint8_t* tDeferredElement::mData = nullptr;
uint32_t tDeferredElement::mOffset = 0;
uint32_t tDeferredElement::mMaxDataLen = 0;
uint32_t tDeferredElement::mListRefused = 0;
GXVtxDescList tDeferredElement::mVtxDescList[VTXFMT_COUNT][kMaxDescriptors];
int tDeferredElement::LastIdx = 0;
// -1 means that no description is known to be set, so the next SetVertexDesc with a valid format
// reaches GX.
int tDeferredElement::LastVtxFmt = -1;
const void* tDeferredElement::LastArrayPtr[kAttrCount] = {};
uint32_t tDeferredElement::LastArrayStride[kAttrCount] = {};

namespace {

constexpr uint32_t kPoolStep = 16;

// The scratch half of the radix sort: as many pairs as the largest layer.
tDeferredSortElement gSortScratch[cDeferMan::kLargestLayer];

struct AttrFormat {
    GXAttr attr;
    GXCompCnt count;
    GXCompType type;
    uint8_t frac;
};

void SetTexFormats(GXVtxFmt format, GXCompType type, uint8_t frac) {
    for (int t = 0; t < 8; ++t) {
        GXSetVtxAttrFmt(format, static_cast<GXAttr>(GX_VA_TEX0 + t), GX_TEX_ST, type, frac);
    }
}

// The frac arguments give the number of fraction bits in fixed-point values; GX ignores them for
// floats. Both colours share one format, as do all eight texture coordinates.
void SetFormat(GXVtxFmt format, GXCompType pos, uint8_t posFrac, bool normal, GXCompType nrm,
               uint8_t nrmFrac, GXCompCnt colourCount, GXCompType colour, GXCompType tex,
               uint8_t texFrac) {
    GXSetVtxAttrFmt(format, GX_VA_POS, GX_POS_XYZ, pos, posFrac);
    if (normal) {
        GXSetVtxAttrFmt(format, GX_VA_NRM, GX_NRM_XYZ, nrm, nrmFrac);
    }
    GXSetVtxAttrFmt(format, GX_VA_CLR0, colourCount, colour, 0);
    GXSetVtxAttrFmt(format, GX_VA_CLR1, colourCount, colour, 0);
    SetTexFormats(format, tex, texFrac);
}

struct DescEntry {
    GXAttr attr;
    GXAttrType type;
};

// The attributes of each descriptor list; format 8 has none.
struct DescList {
    int count;
    DescEntry entries[7];
};

constexpr GXAttr kT0 = GX_VA_TEX0;
constexpr GXAttr kT1 = static_cast<GXAttr>(GX_VA_TEX0 + 1);
constexpr GXAttr kT2 = static_cast<GXAttr>(GX_VA_TEX0 + 2);
constexpr GXAttr kT3 = static_cast<GXAttr>(GX_VA_TEX0 + 3);
constexpr GXAttr kT4 = static_cast<GXAttr>(GX_VA_TEX0 + 4);

// A row's position is the format number given to SetVertexDesc, so rows must not be reordered. Row
// 10, for instance, is the skinned layout with a matrix index that the character elements ask for
// by number.
const DescList kDescLists[VTXFMT_COUNT] = {
    {3, {{GX_VA_POS, GX_INDEX16}, {GX_VA_NRM, GX_INDEX16}, {kT0, GX_INDEX16}}},
    {3, {{GX_VA_POS, GX_DIRECT}, {GX_VA_NRM, GX_DIRECT}, {kT0, GX_DIRECT}}},
    {3, {{GX_VA_POS, GX_INDEX8}, {kT0, GX_INDEX8}, {kT1, GX_INDEX8}}},
    {4, {{GX_VA_POS, GX_INDEX8}, {GX_VA_NRM, GX_INDEX8}, {kT0, GX_INDEX8}, {kT1, GX_INDEX8}}},
    {3, {{GX_VA_POS, GX_DIRECT}, {GX_VA_CLR0, GX_DIRECT}, {kT0, GX_DIRECT}}},
    {4, {{GX_VA_POS, GX_DIRECT}, {GX_VA_CLR0, GX_DIRECT}, {kT0, GX_DIRECT}, {kT1, GX_DIRECT}}},
    {2, {{GX_VA_POS, GX_DIRECT}, {GX_VA_CLR0, GX_DIRECT}}},
    {3, {{GX_VA_POS, GX_DIRECT}, {GX_VA_CLR0, GX_DIRECT}, {kT0, GX_DIRECT}}},
    {0, {}},
    {4, {{GX_VA_POS, GX_INDEX16}, {GX_VA_NRM, GX_INDEX8}, {kT0, GX_INDEX16}, {kT1, GX_INDEX16}}},
    {4,
     {{GX_VA_PNMTXIDX, GX_DIRECT},
      {GX_VA_POS, GX_INDEX16},
      {GX_VA_NRM, GX_INDEX16},
      {kT0, GX_INDEX16}}},
    {3, {{GX_VA_PNMTXIDX, GX_DIRECT}, {GX_VA_POS, GX_INDEX16}, {GX_VA_CLR0, GX_INDEX8}}},
    {2, {{GX_VA_POS, GX_DIRECT}, {GX_VA_NRM, GX_DIRECT}}},
    {2, {{GX_VA_POS, GX_INDEX16}, {GX_VA_CLR0, GX_INDEX16}}},
    {3, {{GX_VA_POS, GX_INDEX16}, {GX_VA_CLR0, GX_INDEX16}, {kT0, GX_INDEX16}}},
    {1, {{GX_VA_POS, GX_DIRECT}}},
    {2, {{GX_VA_POS, GX_DIRECT}, {kT0, GX_DIRECT}}},
    {3, {{GX_VA_POS, GX_DIRECT}, {kT0, GX_DIRECT}, {kT1, GX_DIRECT}}},
    {4, {{GX_VA_POS, GX_DIRECT}, {GX_VA_CLR0, GX_DIRECT}, {kT0, GX_DIRECT}, {kT1, GX_DIRECT}}},
    {6,
     {{GX_VA_POS, GX_DIRECT},
      {kT0, GX_DIRECT},
      {kT1, GX_DIRECT},
      {kT2, GX_DIRECT},
      {kT3, GX_DIRECT},
      {kT4, GX_DIRECT}}},
    {3, {{GX_VA_POS, GX_DIRECT}, {GX_VA_CLR0, GX_DIRECT}, {kT0, GX_INDEX8}}},
};

// With lighting off and the material taken from the vertex, the vertex colour passes through
// unchanged.
void OneColourChannel() {
    GXSetNumChans(1);
    GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE, GX_AF_NONE);
}

}  // namespace

// ---------------------------------------------------------------------------
// Elements

void* tDeferredElement::Allocate(size_t bytes) {
    // Rounds up to the pool step: 33 bytes take 48. The size is compared with the room left, not
    // added to the pointer, so a request that does not fit cannot carry the pointer past the end.
    const size_t rounded = (bytes + kPoolStep - 1) & ~size_t{kPoolStep - 1};
    if (mElementsPool == nullptr ||
        rounded > static_cast<size_t>(mPoolSize) -
                      static_cast<size_t>(mElementsPoolPtr - mElementsPool)) {
        ++mPoolRefused;
        return nullptr;
    }
    void* at = mElementsPoolPtr;
    mElementsPoolPtr += rounded;
    return at;
}

void tDeferredElement::InitPool(uint32_t bytes) {
    FreePool();
    // Elements are host objects only the CPU reads, so the pool is host
    // memory: it outlives any one machine's heaps.
    mElementsPool = new (std::align_val_t{32}, std::nothrow) uint8_t[bytes];
    // A failed allocation leaves a pool of size 0; Allocate then returns null and counts the
    // refusal.
    mPoolSize = mElementsPool != nullptr ? bytes : 0;
    mElementsPoolPtr = mElementsPool;
}

// Releases the memory without running element destructors, and any element still queued is left
// dangling. The alignment passed to delete must match the one InitPool gave to new.
void tDeferredElement::FreePool() {
    if (mElementsPool != nullptr) {
        operator delete[](mElementsPool, std::align_val_t{32});
    }
    mElementsPool = nullptr;
    mElementsPoolPtr = nullptr;
    mPoolSize = 0;
}

// Only the address is kept: the buffer stays the caller's, and neither FreePool nor Purge releases
// it.
void tDeferredElement::InitDLBuffer(uint8_t* buffer, uint32_t size) {
    mData = buffer;
    mOffset = 0;
    mMaxDataLen = size;
}

void tDeferredElement::InitVertexFormats() {
    SetFormat(GX_VTXFMT0, GX_F32, 0, true, GX_F32, 0, GX_CLR_RGBA, GX_RGBA8, GX_F32, 0);
    // Positions have 7 fraction bits, so 256 means 2.0; normals have 14, so 16384 means 1.0;
    // texture coordinates have 16 unsigned bits, so 32768 means 0.5. The skinned character lists
    // are drawn with this format.
    SetFormat(static_cast<GXVtxFmt>(1), GX_S16, 7, true, GX_S16, 14, GX_CLR_RGBA, GX_RGBA8, GX_U16,
              16);
    SetFormat(static_cast<GXVtxFmt>(2), GX_S16, 2, true, GX_F32, 0, GX_CLR_RGB, GX_RGB565, GX_F32,
              0);
    SetFormat(static_cast<GXVtxFmt>(3), GX_S16, 0, true, GX_F32, 0, GX_CLR_RGB, GX_RGB565, GX_F32,
              0);
    SetFormat(static_cast<GXVtxFmt>(4), GX_S16, 2, true, GX_F32, 0, GX_CLR_RGBA, GX_RGBA4, GX_F32,
              0);
    SetFormat(static_cast<GXVtxFmt>(5), GX_S16, 0, true, GX_F32, 0, GX_CLR_RGBA, GX_RGBA4, GX_F32,
              0);
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(6), GX_VA_POS, GX_POS_XYZ, GX_S16, 0);
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(6), GX_VA_TEX0, GX_TEX_ST, GX_U16, 0);
    SetFormat(static_cast<GXVtxFmt>(7), GX_S16, 7, true, GX_S16, 14, GX_CLR_RGBA, GX_RGBA8, GX_U16,
              16);
    GXSetVtxAttrFmt(static_cast<GXVtxFmt>(7), kT1, GX_TEX_S, GX_U16, 15);

    // Each list is set on GX and read back, so it holds exactly what GX
    // keeps for that description.
    for (int f = 0; f < VTXFMT_COUNT; ++f) {
        const DescList& list = kDescLists[f];
        GXClearVtxDesc();
        for (int e = 0; e < list.count; ++e) {
            GXSetVtxDesc(list.entries[e].attr, list.entries[e].type);
        }
        GXVtxDescList* out = mVtxDescList[f];
        // Kept whole, unused attributes included: GXSetVtxDescv changes only
        // the attributes its list names.
        GXVtxDescList readBack[GX_VA_MAX_ATTR + 1];
        GXGetVtxDescv(readBack);
        int n = 0;
        // Stops one short of the array so that the GX_VA_NULL terminator fits; GXSetVtxDescv reads
        // until it finds one.
        for (; readBack[n].attr != GX_VA_NULL && n < kMaxDescriptors - 1; ++n) {
            out[n] = readBack[n];
        }
        out[n] = {GX_VA_NULL, GX_NONE};
    }
    // Building the lists changed GX's current description, so it is cleared and the remembered
    // format dropped with it.
    GXClearVtxDesc();
    LastVtxFmt = -1;
}

// Skips the GX call when address and stride match the last ones set here. Only the address is
// compared, not the contents, and an array set with GXSetArray directly is not noticed. Attributes
// beyond the remembered range go to GX each time.
void tDeferredElement::SetArray(GXAttr attr, const void* base, uint32_t stride) {
    const auto index = static_cast<uint32_t>(attr);
    if (index < kAttrCount && LastArrayPtr[index] == base && LastArrayStride[index] == stride) {
        return;
    }
    GXSetArray(attr, base, static_cast<uint8_t>(stride & 255u));
    if (index < kAttrCount) {
        LastArrayPtr[index] = base;
        LastArrayStride[index] = stride;
    }
}

// An unknown format is ignored and leaves the previous description in force.
void tDeferredElement::SetVertexDesc(int format) {
    if (format < 0 || format >= VTXFMT_COUNT || format == LastVtxFmt) {
        return;
    }
    GXSetVtxDescv(mVtxDescList[format]);
    LastVtxFmt = format;
}

void tDeferredElement::ForgetRemembered() {
    LastVtxFmt = -1;
    for (int i = 0; i < kAttrCount; ++i) {
        LastArrayPtr[i] = nullptr;
        LastArrayStride[i] = 0;
    }
}

// Reuses the last index when the first two state words match, which saves a search for runs of
// elements with the same state. The third word, with the layer and alpha sort key, does not take
// part. On failure the element falls back to entry 0, while the caller still gets the negative
// index.
int tDeferredElement::SetDrawState(const sDrawState& state) {
    int index = LastIdx;
    const bool lastValid = LastIdx >= 0 && LastIdx < gDrawStateMan.Count();
    if (!lastValid || gDrawStateMan.Entry(LastIdx).words[0] != state.words[0] ||
        gDrawStateMan.Entry(LastIdx).words[1] != state.words[1]) {
        index = gDrawStateMan.GetDrawStateIdx(state);
    }
    if (index >= 0) {
        LastIdx = index;
    }
    mDrawStateIdx = static_cast<uint16_t>(index < 0 ? 0 : index);
    return index;
}

void tDeferredElement::LoadTexture(int id, GXTexMapID map) {
    gTextureStateMan.LoadTexture(id, map);
}

// Packs 10 bits of order above 9 bits of draw state and 11 bits of texture, so elements of equal
// order are grouped by state and then by texture. Order 2, state 5 and texture 7 give 2097152 +
// 10240 + 7 = 2107399. It reads mDrawStateIdx, so SetDrawState must have run before.
uint32_t tDeferredElement::CalcSortKey(const sDrawState& state) const {
    uint32_t order = 0;
    const uint32_t asort = DS_GET(state, 1, ASORT);
    if (asort == 3) {
        // Keys sort upwards, so the alpha key is turned round to draw high values first: 1000
        // becomes 23 and 10 becomes 1013. Values above 1023 count as 1023.
        order = 1023u - std::min<uint32_t>(DS_GET(state, 2, ALPHASORTKEY), 1023u);
    } else {
        order = asort;
    }
    const int32_t texture = static_cast<int16_t>(state.tex.TexId(0));
    const uint32_t textureBits = texture < 0 ? 0u : static_cast<uint32_t>(texture) & 0x7FFu;
    return (order & 0x3FFu) << 20 | (uint32_t{mDrawStateIdx} & 0x1FFu) << 11 | textureBits;
}

void tDeferredElement::Render() {
    gViewportMan.LoadViewport(mViewportIdx, false);
    gDrawStateMan.LoadDrawState(mDrawStateIdx, false);
    gTextureStateMan.LoadTextureState(mTextureStateIdx, false);
    // A slot handed out by PreLoadMatrices already holds the element's matrix, and three rows per
    // matrix turn the slot into a GX address. Without a slot the element is drawn with the matrix
    // of its view.
    if (mMatrixSlot >= 0 && mMatrixSlot <= 9) {
        gMtxCache.SetCurrentMtx(3 * mMatrixSlot, false);
    } else {
        gMtxCache.LoadViewMatrix(mViewIdx);
        gMtxCache.SetCurrentMtx(0, false);
    }
}

// Opens a list at the current offset but does not reserve the space; only EndList moves the
// offset. Lists must therefore be recorded one at a time, or two would share the same bytes. The
// 32-byte minimum is the unit in which GX pads display lists.
bool tListElement::BeginList() {
    if (mData == nullptr || mOffset >= mMaxDataLen || mMaxDataLen - mOffset < 32) {
        ++mListRefused;
        mList = nullptr;
        mListSize = 0;
        return false;
    }
    mList = mData + mOffset;
    mListSize = mMaxDataLen - mOffset;
    GXBeginDisplayList(mData + mOffset, mListSize);
    return true;
}

bool tListElement::EndList() {
    const uint32_t size = GXEndDisplayList();
    // GX reports a list that overflowed its buffer as size 0. The offset stays put, so the next
    // list reuses the space, and the null pointer makes Render skip the call.
    if (size == 0) {
        ++mListRefused;
        mList = nullptr;
        mListSize = 0;
        return false;
    }
    mListSize = size;
    mOffset += size;
    return true;
}

void tListElement::Render() {
    tDeferredElement::Render();
    if (mList == nullptr || mListSize == 0) {
        return;
    }
    GXInvalidateVtxCache();
    GXCallDisplayList(mList, mListSize);
}

void tCLRElement::Render() {
    SetVertexDesc(VTXFMT_CLR);
    gDeferMan.PerVertexColorModeSet(VTXCLR_ONE_CHANNEL);
    gShaderMan.LoadShader(cShaderMan::kCLR, false);
    tListElement::Render();
}

// ---------------------------------------------------------------------------
// The queue

cDeferMan::~cDeferMan() {
    Purge();
}

// Layer arrays are allocated once and kept if Init runs again, while the pool is replaced. Reset
// comes last because it rewinds the pool and buffer set up just before.
void cDeferMan::Init(uint8_t* displayLists, uint32_t usable, uint32_t poolBytes) {
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (mLayers[layer] == nullptr) {
            mLayers[layer] = new tDeferredSortElement[static_cast<size_t>(kLayerSize[layer])];
        }
    }
    tDeferredElement::InitVertexFormats();
    DeclareNormalSphere();
    tDeferredElement::InitPool(poolBytes);
    tDeferredElement::InitDLBuffer(displayLists, usable);
    LoadSphereMapMtx();
    Reset();
}

// Null layer pointers make AddSortElement refuse elements until Init allocates the layers again.
void cDeferMan::Purge() {
    tDeferredElement::FreePool();
    for (tDeferredSortElement*& list : mLayers) {
        delete[] list;
        list = nullptr;
    }
}

// Queued elements are dropped without being destroyed, and their pool memory is handed out again
// from the start. The refusal counters are left running.
void cDeferMan::Reset() {
    mCapture = false;
    mCaptureBypass = false;
    mCaptureCount = 0;
    for (int& count : mLayerCounts) {
        count = 0;
    }
    for (int c = 0; c < kCaptureLists; ++c) {
        mCaptureEnds[c] = 0;
        mCaptureTextures[c] = 0;
        mCaptureSeconds[c] = 0;
    }
    tDeferredElement::mOffset = 0;
    tDeferredElement::RewindPool();
}

bool cDeferMan::OpenCaptureList(int texture, int second) {
    if (mCaptureCount >= kCaptureLists) {
        ++mCaptureRefused;
        return false;
    }
    // All capture lists share one entry array, and a list runs from the end of the one before it
    // to its own end: with ends 3 and 5, the second list holds entries 3 and 4. The count grows
    // only on closing, so opening again without closing starts the same list over.
    mCaptureEnds[mCaptureCount] = mCaptureCount > 0 ? mCaptureEnds[mCaptureCount - 1] : 0;
    mCaptureTextures[mCaptureCount] = texture;
    mCaptureSeconds[mCaptureCount] = second;
    mCapture = true;
    mCaptureBypass = false;
    return true;
}

void cDeferMan::CloseCaptureList() {
    if (mCapture) {
        mCapture = false;
        ++mCaptureCount;
    }
}

// Stores the pointer only, so the element must stay alive until Render has run. While a capture
// list is open, and not bypassed, the layer is ignored and the element joins that list. Returns
// its position, or -1 when it is null or there is no room.
int cDeferMan::AddSortElement(eGMDrawLayer layer, uint32_t key, tDeferredElement* element) {
    if (element == nullptr) {
        return -1;
    }
    if (mCapture && !mCaptureBypass) {
        int& end = mCaptureEnds[mCaptureCount];
        if (end >= kCaptureEntries) {
            ++mCaptureRefused;
            return -1;
        }
        mCaptureEntries[end] = {key, element};
        return end++;
    }
    if (layer >= kLayerCount || mLayers[layer] == nullptr ||
        mLayerCounts[layer] >= kLayerSize[layer]) {
        ++mLayerRefused;
        return -1;
    }
    const int at = mLayerCounts[layer]++;
    mLayers[layer][at] = {key, element};
    return at;
}

// Sorts by one key byte at a time, lowest first. Each pass keeps the order of equal bytes, so
// elements with equal keys stay in the order they were queued. Four passes swap the buffers an
// even number of times, which leaves the result in list itself. A count larger than the scratch
// buffer is left unsorted.
void cDeferMan::radixsort(tDeferredSortElement* list, int count) {
    if (count < 2 || count > kLargestLayer) {
        return;
    }
    tDeferredSortElement* from = list;
    tDeferredSortElement* to = gSortScratch;
    for (int shift = 0; shift < 32; shift += 8) {
        uint32_t offsets[256] = {};
        for (int i = 0; i < count; ++i) {
            ++offsets[(from[i].key >> shift) & 0xFFu];
        }
        uint32_t sum = 0;
        // Turns the counts into start positions: counts 2, 0, 3 become 0, 2, 2.
        for (uint32_t& slot : offsets) {
            const uint32_t n = slot;
            slot = sum;
            sum += n;
        }
        for (int i = 0; i < count; ++i) {
            to[offsets[(from[i].key >> shift) & 0xFFu]++] = from[i];
        }
        std::swap(from, to);
    }
}

// Loads the matrices for a run of elements starting at start and returns the index of the first
// one not covered, where Render calls it again. Neighbours with the same matrix share a slot, but
// only the previous matrix is compared, so the order A, B, A takes three slots. All slots are free
// at the start of a call, so each call covers at least one element.
int cDeferMan::PreLoadMatrices(tDeferredSortElement* list, int count, int start) {
    bool used[cMtxCache::kSlots] = {};
    int previous = -1;
    int previousSlot = -1;
    int runKind = -1;  // 0: without a matrix, 1: with one
    int i = start;
    for (; i < count; ++i) {
        tDeferredElement& element = *list[i].element;
        if (element.mMatrixIdx >= 0) {
            if (runKind == 0) {
                break;
            }
            if (element.mMatrixIdx != previous) {
                int slot = 0;
                while (slot < cMtxCache::kSlots && used[slot]) {
                    ++slot;
                }
                if (slot == cMtxCache::kSlots) {
                    break;
                }
                gMtxCache.LoadMatrix(element.mMatrixIdx, slot);
                used[slot] = true;
                previousSlot = slot;
                previous = element.mMatrixIdx;
            }
            element.mMatrixSlot = static_cast<int8_t>(previousSlot);
            runKind = 1;
        } else {
            // Elements without a matrix select GX matrix 0 for their view, which is also slot 0,
            // so the two kinds may not share a run.
            if (runKind == 1) {
                break;
            }
            runKind = 0;
        }
    }
    return i;
}

void cDeferMan::CopyToTexture(int texture, int second) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushDrawState();
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(*man.CurrentDrawState(), 1, ZWRITE, 0);
    // The copy's clear reaches the depth buffer only while depth writes are on, so GX is told so
    // directly, although the draw state above has them off.
    GXSetZMode(FALSE, GX_ALWAYS, TRUE);
    // The optional second texture is copied first, because the last copy is the one that also
    // clears.
    if (second >= 0) {
        man.CopyEfbToTexture(second, false);
    }
    man.CopyEfbToTexture(texture, true);
    man.PopDrawState();
    GXPixModeSync();
    // The copy clears depth with compare off, behind the draw-state cache:
    // program the loaded entry again, or the next element of that same
    // state draws without its depth test.
    const int loaded = gDrawStateMan.LoadedIndex();
    if (loaded >= 0) {
        gDrawStateMan.LoadDrawState(loaded, true);
    }
}

// Modes 0 and 2 pass one vertex colour through and mode 3 passes two. Any other mode is only
// recorded, and the caller programs the channels itself, as the lit character element does with
// mode 1.
void cDeferMan::PerVertexColorModeSet(int mode) {
    if (mode == mVertexColorMode) {
        return;
    }
    const GXColor black{0, 0, 0, 0};
    switch (mode) {
        case 0:
        case 2:
            OneColourChannel();
            GXSetChanAmbColor(GX_COLOR0, black);
            break;
        case 3:
            GXSetNumChans(2);
            GXSetChanCtrl(GX_COLOR0A0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                          GX_AF_NONE);
            GXSetChanCtrl(GX_COLOR1A1, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                          GX_AF_NONE);
            GXSetChanAmbColor(GX_COLOR0, black);
            GXSetChanAmbColor(GX_COLOR1, black);
            break;
        default:
            break;
    }
    mVertexColorMode = mode;
}

void cDeferMan::PerVertexColorModeReset() {
    // -1 matches no mode in use, so the call below programs the channels even if the same mode was
    // set before.
    mVertexColorMode = -1;
    PerVertexColorModeSet(VTXCLR_ONE_CHANNEL);
}

void cDeferMan::LoadSphereMapMtx() {
    // Maps normals from -1..1 to texture coordinates 0..1 with y flipped: x = -1 gives 0, x = 1
    // gives 1 and y = 1 gives 0. The last row yields a constant 1, so dividing by it changes
    // nothing.
    Mtx m = {{0.5f, 0.0f, 0.0f, 0.5f}, {0.0f, -0.5f, 0.0f, 0.5f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    GXLoadTexMtxImm(m, GX_PTTEXMTX0, GX_MTX3x4);
}

// Takes a snapshot of the current texture state, draw state, viewport and view as indices, so
// later changes to the current state do not affect the element. The matrix starts as none; an
// element that needs one must be given its index afterwards.
void cDeferMan::FillHeader(tDeferredElement& element, int shader, int wrap) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const sDrawState& state = *man.CurrentDrawState();
    const int textureState = gTextureStateMan.GetTextureStateIdx(state, wrap);
    element.mTextureStateIdx = textureState < 0 ? 0xFFFF : static_cast<uint16_t>(textureState);
    element.SetDrawState(state);
    const int viewport = man.GetDeferredViewportIdx();
    const int view = man.GetDeferredViewIdx();
    element.mViewportIdx = static_cast<uint8_t>(viewport < 0 ? 0 : viewport);
    element.mViewIdx = static_cast<uint8_t>(view < 0 ? 0 : view);
    element.mShader = static_cast<uint8_t>(shader);
    element.mMatrixIdx = -1;
    element.mMatrixSlot = -1;
}

// The layer comes from the draw state current now, while the key also uses the index stored by
// FillHeader, so the state should not change between the two calls.
void cDeferMan::Queue(tDeferredElement& element) {
    const sDrawState& state = *TheGraphicsMan->CurrentDrawState();
    AddSortElement(static_cast<eGMDrawLayer>(DS_GET(state, 2, LAYER)), element.CalcSortKey(state),
                   &element);
}

void cDeferMan::Render() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.MutexRenderLock();
    ++mRenderCount;
    // Other code may have used GX since the last pass, so the remembered descriptions and arrays
    // cannot be relied on.
    tDeferredElement::ForgetRemembered();
    if (man.IsAntiAliased() && man.AAPass() == 1) {
        gDrawStateMan.LoadDrawState(0, true);
    }
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (mLayerCounts[layer] > 1) {
            radixsort(mLayers[layer], mLayerCounts[layer]);
        }
    }
    man.storeCPUBuffers();

    // An anti-aliased frame comes through here twice; the textures are drawn in the first pass
    // only. Capture lists are not sorted and run in the order they were queued.
    if (man.AAPass() == 0) {
        // A texture drawn here may be shown for many frames without being
        // drawn again (a dancer's shadow while the game is paused): a host
        // that skips drawing frames draws these passes all the same.
        const bool passes = mCaptureCount > 0;
        if (passes) {
            HoldDrawing(eDrawingHolder::kTexturePasses, true);
        }
        int begin = 0;
        for (int c = 0; c < mCaptureCount; ++c) {
            for (int e = begin; e < mCaptureEnds[c]; ++e) {
                tDeferredElement& element = *mCaptureEntries[e].element;
                if (element.mMatrixIdx >= 0) {
                    gMtxCache.LoadMatrix(element.mMatrixIdx, 0);
                    element.mMatrixIdx = 0;
                    element.mMatrixSlot = 0;
                }
                element.Render();
            }
            CopyToTexture(mCaptureTextures[c], mCaptureSeconds[c]);
            begin = mCaptureEnds[c];
        }
        if (passes) {
            HoldDrawing(eDrawingHolder::kTexturePasses, false);
        }
    }
    // The copies above wrote new texture data to memory, so anything the GX texture cache still
    // holds of it must be dropped before the layers sample it.
    GXInvalidateTexAll();

    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (layer == GM_LAYER_WORLD) {
            sViewportInfo::SetFogConstants(true, 3.5f, 0.02f, GX_FOG_PERSP_EXP2);
        }
        if (layer == 7 || layer == 14) {
            OneColourChannel();
        }
        tDeferredSortElement* list = mLayers[layer];
        // An element may queue more of its layer while it renders (the movie
        // element's subtitles); those run after it in the same pass.
        int nextRun = 0;
        // The count is read again on each step, which is how elements added while drawing are
        // picked up. They lie beyond the run already prepared, so reaching nextRun loads their
        // matrices too.
        for (int i = 0; i < mLayerCounts[layer]; ++i) {
            if (i == nextRun) {
                nextRun = PreLoadMatrices(list, mLayerCounts[layer], i);
            }
            list[i].element->Render();
        }
        if (layer == GM_LAYER_WORLD) {
            sViewportInfo::SetFogConstants(false, 0.0f, 0.0f, GX_FOG_PERSP_EXP2);
        }
    }
    if (cCommonBE::Cheat_IsSafeZoneBoxDisplayed != 0) {
        DrawSafeZoneBox();
    }
    man.MutexRenderUnlock();
}

void cDeferMan::DrawSafeZoneBox() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const float screenW = static_cast<float>(man.GetScreenWidth());
    const float screenH = static_cast<float>(man.GetScreenHeight());
    const bool wide = man.GetFormatRecord().format == 1;
    const float widthFraction = wide ? 0.87f : 0.844f;
    const float heightFraction = wide ? 0.87f : 0.808f;
    // On a 640 by 480 screen that is not wide, the height is 0.808 * 512, about 413.7, and the
    // width 0.844 * 640, about 540.2, so the centred box starts near (49.9, 33.2).
    const float h = heightFraction * (screenH + 32.0f);
    const float w = widthFraction * screenW;
    const float x0 = (screenW - w) / 2.0f;
    const float y0 = (screenH - h) / 2.0f;

    man.PushViewport();
    man.PushView();
    man.SetViewportOrthographic(0.0f, 0.0f, screenW, screenH, 0.0f, 1.0f, false, false);
    man.SetViewportWindow(0.0f, 0.0f, screenW, screenH, true);
    man.IdentityView();
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 1, ZWRITE, 1);
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, 1);

    // The box is drawn at once, not queued, so a full pool or layer never
    // hides it; its list goes into the frame's buffer like any other.
    tCLRElement element;
    // Must follow the state changes above, since it records the state as it stands now.
    FillHeader(element, cShaderMan::kCLR);
    if (element.BeginList()) {
        tDeferredElement::SetVertexDesc(VTXFMT_CLR);
        // A line strip needs five points for a rectangle, the last repeating the first to close
        // it.
        GXBegin(GX_LINESTRIP, GX_VTXFMT0, 5);
        const float xs[5] = {x0, x0 + w, x0 + w, x0, x0};
        const float ys[5] = {y0, y0, y0 + h, y0 + h, y0};
        for (int v = 0; v < 5; ++v) {
            GXPosition3f32(xs[v], ys[v], 0.0f);
            GXColor4u8(40, 255, 40, 255);
        }
        GXEnd();
        element.EndList();
    }

    man.PopDrawState();
    man.PopView();
    man.PopViewport();
    // The element carries its own state indices, so it can be drawn after the manager's state has
    // been restored. If its list was refused, only the state is loaded and nothing is drawn.
    element.Render();
}
