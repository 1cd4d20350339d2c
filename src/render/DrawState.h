#pragma once

// The packed draw state every drawing call edits, and the two caches that
// turn it into small indices while queuing and into GX calls while the queue
// runs. A cache programs only what differs from the entry loaded before, so
// runs of elements with equal states cost no GX calls.

#include <cstdint>

#include "rvl/gx_types.h"

// Field masks on the three words of sDrawState. The masks stay plain words
// (never bit-fields) so a state compares and hashes as three integers.
extern uint32_t DS_CULL_MASKf;          // word 0
extern uint32_t DS_CLAMP_MASKf;         // word 0, slot 0; slot i at bits 2i+1, 2i+2
extern uint32_t DS_SHADER_MASKf;        // word 0
extern uint32_t DS_ASORT_MASKf;         // word 1
extern uint32_t DS_ABLEND_MASKf;        // word 1
extern uint32_t DS_ATESTREF_MASKf;      // word 1
extern uint32_t DS_ATEST_MASKf;         // word 1
extern uint32_t DS_ZWRITE_MASKf;        // word 1: set means depth writes off
extern uint32_t DS_ZTEST_MASKf;         // word 1
extern uint32_t DS_CONSTCOLOUR_MASKf;   // word 1
extern uint32_t DS_LAYER_MASKf;         // word 2
extern uint32_t DS_ALPHASORTKEY_MASKf;  // word 2
// Fields this console does not have: all zero.
extern uint32_t DS_STENCILENABLE_MASKf, DS_STENCILTEST_MASKf, DS_STENCILOP_MASKf,
    DS_STENCILREF_MASKf, DS_STENCILMASK_MASKf, DS_ALPHAFIX_MASKf, DS_VIEWPORT_MASKf,
    DS_COLOURWRITEENABLE_MASKf, DS_BLENDOP_MASKf, DS_DMADATAPTR_MASKf, DS_YUVENABLE_MASKf,
    DS_ZSAVE_MASKf;

enum eGMDepthTestMode : uint32_t {
    GM_ZTEST_LESS = 0,
    GM_ZTEST_LEQUAL = 1,
    GM_ZTEST_GREATER = 2,
    GM_ZTEST_GEQUAL = 3,
    GM_ZTEST_ALWAYS = 4,
};

enum eGMAlphaTestMode : uint32_t {
    GM_ATEST_OFF = 0,
    GM_ATEST_UNCHANGED = 1,
    GM_ATEST_LESS = 2,
    GM_ATEST_GREATER = 3,
    GM_ATEST_ALWAYS_LATE = 4,
};

// Sixteen fields: texture-matrix rows of slots 0-7, then texture ids of
// slots 0-7; 0xFFFF is "none".
struct sTextureState {
    static constexpr int kSlots = 8;
    uint16_t fields[16];

    sTextureState();
    uint16_t TexMtx(int slot) const { return fields[slot]; }
    uint16_t TexId(int slot) const { return fields[8 + slot]; }
    bool operator==(const sTextureState& other) const;

    static sTextureState s_defaultTextureState;
};

struct sDrawState {
    uint32_t words[3];
    sTextureState tex;

    // Words zero, texture fields 0xFFFF.
    sDrawState();

    uint32_t Get(int word, uint32_t mask) const;
    void Set(int word, uint32_t mask, uint32_t value);

    static sDrawState s_defaultDrawState;
    // Fills the two defaults; the graphics manager's constructor runs it.
    static void ComputeDefaults();
};

// Reads/writes a field by its mask on word `w` of state `s`.
#define DS_GET(s, w, F) ((s).Get((w), DS_##F##_MASKf))
#define DS_SET(s, w, F, v) ((s).Set((w), DS_##F##_MASKf, (v)))

// The pipeline part of draw states (words 0 and 1), kept for the whole run.
class cDrawStateMan {
public:
    static constexpr int kCapacity = 512;

    void Clear() { mCount = 0; }
    // The index of the first entry with the same words 0 and 1, appended
    // when new. A full cache refuses with -1 (counted in mRefused).
    int GetDrawStateIdx(const sDrawState& state);
    void LoadDrawState(int index, bool force);

    int Count() const { return mCount; }
    const sDrawState& Entry(int index) const { return mEntries[index]; }
    int LoadedIndex() const { return CurrentState; }

    uint32_t mRefused = 0;
    static int CurrentState;

private:
    sDrawState mEntries[kCapacity];
    int mCount = 0;
};

// A registered texture (the texture registry fills it; the texture-state
// cache reads the object, palette and wrap flag).
struct tTextureRecord {
    char name[8] = {};
    GXTexObj texObj{};
    uint8_t* texels = nullptr;
    uint32_t dataSize = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t gxFormat = 0;
    uint8_t wrapS = 0;
    uint8_t wrapT = 0;
    uint8_t mipmapped = 0;
    uint8_t ownsTexels = 0;
    uint8_t wrapApplied = 0;
    int16_t paletteId = -1;
    uint16_t copyFormat = 0xFFFF;
};

struct tPaletteRecord {
    char name[8] = {};
    GXTlutObj tlutObj{};
    uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint32_t tlutFormat = 0;
    uint16_t entries = 0;
    uint8_t ownsPalette = 0;
};

// Per-frame cache of texture states. Entries are numbered from 1 in the
// order they were first asked for; an open-addressed hash of all sixteen
// fields finds an entry again in one or two probes, however many states
// share a first texture.
class cTextureStateMan {
public:
    static constexpr int kEntries = 1280;
    static constexpr int kTextureIds = 2048;
    // A power of two over twice kEntries, so probe runs stay short.
    static constexpr int kHashSlots = 4096;

    void SetRecords(tTextureRecord* textures, tPaletteRecord* palettes) {
        mTextures = textures;
        mPalettes = palettes;
    }
    // -1 when slot 0 has no texture or the cache is full (counted).
    int GetTextureStateIdx(const sDrawState& state, int wrap);
    void LoadTextureState(int index, bool force);
    void LoadTexture(int id, GXTexMapID map, uint32_t tlut = GX_TLUT0);
    void Reset();

    int Count() const { return mCount; }
    // The texture id in one slot of a cached texture state; -1 when the
    // index names no entry.
    int SlotTexture(int index, int slot) const {
        if (index < 0 || index > mCount || slot < 0 || slot >= 8) {
            return -1;
        }
        return static_cast<int16_t>(mEntries[index].state.TexId(slot));
    }
    // The cached texture state of an index from GetTextureStateIdx; the
    // default state when the index names no entry.
    const sTextureState& State(int index) const {
        return index > 0 && index <= mCount ? mEntries[index].state
                                            : sTextureState::s_defaultTextureState;
    }
    uint32_t mRefused = 0;

private:
    struct Entry {
        sTextureState state;
    };
    static uint32_t Hash(const sTextureState& state);
    tTextureRecord* Record(int id) const;
    void ApplyWrap(int id, GXTexWrapMode s, GXTexWrapMode t);

    Entry mEntries[kEntries];
    int mCount = 0;
    int mLoaded = -1;
    // Entry indices by hash; 0 is an empty slot.
    int16_t mSlots[kHashSlots]{};
    tTextureRecord* mTextures = nullptr;
    tPaletteRecord* mPalettes = nullptr;
};

extern cDrawStateMan gDrawStateMan;
extern cTextureStateMan gTextureStateMan;
