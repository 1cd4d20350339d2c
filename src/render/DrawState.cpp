#include "render/DrawState.h"

#include <bit>
#include <cstring>

#include "rvl/gx.h"

uint32_t DS_CULL_MASKf = 0x1;
uint32_t DS_CLAMP_MASKf = 0x6;
uint32_t DS_SHADER_MASKf = 0x3E0000;
uint32_t DS_ASORT_MASKf = 0x3;
uint32_t DS_ABLEND_MASKf = 0x7C;
uint32_t DS_ATESTREF_MASKf = 0x7F80;
uint32_t DS_ATEST_MASKf = 0x38000;
uint32_t DS_ZWRITE_MASKf = 0x40000;
uint32_t DS_ZTEST_MASKf = 0x380000;
uint32_t DS_CONSTCOLOUR_MASKf = 0x400000;
uint32_t DS_LAYER_MASKf = 0x1F;
uint32_t DS_ALPHASORTKEY_MASKf = 0xFFFFE0;
uint32_t DS_STENCILENABLE_MASKf = 0, DS_STENCILTEST_MASKf = 0, DS_STENCILOP_MASKf = 0,
         DS_STENCILREF_MASKf = 0, DS_STENCILMASK_MASKf = 0, DS_ALPHAFIX_MASKf = 0,
         DS_VIEWPORT_MASKf = 0, DS_COLOURWRITEENABLE_MASKf = 0, DS_BLENDOP_MASKf = 0,
         DS_DMADATAPTR_MASKf = 0, DS_YUVENABLE_MASKf = 0, DS_ZSAVE_MASKf = 0;

sTextureState sTextureState::s_defaultTextureState;
sDrawState sDrawState::s_defaultDrawState;
cDrawStateMan gDrawStateMan;
cTextureStateMan gTextureStateMan;
int cDrawStateMan::CurrentState = 0;

sTextureState::sTextureState() {
    for (uint16_t& field : fields) {
        field = 0xFFFF;
    }
}

bool sTextureState::operator==(const sTextureState& other) const {
    for (int i = 0; i < 16; ++i) {
        if (fields[i] != other.fields[i]) {
            return false;
        }
    }
    return true;
}

sDrawState::sDrawState() : words{0, 0, 0} {}

uint32_t sDrawState::Get(int word, uint32_t mask) const {
    if (mask == 0) {
        return 0;
    }
    return (words[word] & mask) >> std::countr_zero(mask);
}

void sDrawState::Set(int word, uint32_t mask, uint32_t value) {
    if (mask == 0) {
        return;
    }
    const int shift = std::countr_zero(mask);
    words[word] = (words[word] & ~mask) | ((value << shift) & mask);
}

void sDrawState::ComputeDefaults() {
    sTextureState::s_defaultTextureState = sTextureState();
    sDrawState state;
    DS_SET(state, 1, ZTEST, GM_ZTEST_LEQUAL);
    DS_SET(state, 1, ATEST, GM_ATEST_GREATER);
    DS_SET(state, 1, ASORT, 1);
    DS_SET(state, 1, ABLEND, 5);
    DS_SET(state, 2, LAYER, 3);
    s_defaultDrawState = state;
}

int cDrawStateMan::GetDrawStateIdx(const sDrawState& state) {
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].words[0] == state.words[0] && mEntries[i].words[1] == state.words[1]) {
            return i;
        }
    }
    if (mCount >= kCapacity) {
        ++mRefused;
        return -1;
    }
    mEntries[mCount] = state;
    return mCount++;
}

namespace {

struct BlendFactors {
    GXBlendFactor source;
    GXBlendFactor destination;
};

// ABLEND 0-31; a mode without factors programs nothing.
bool BlendFor(uint32_t mode, BlendFactors& out) {
    switch (mode) {
        case 1:
            out = {GX_BL_ONE, GX_BL_ZERO};
            return true;
        case 2:
            out = {GX_BL_ONE, GX_BL_ONE};
            return true;
        case 3:
            out = {GX_BL_ZERO, GX_BL_ONE};
            return true;
        case 4:
            out = {GX_BL_ZERO, GX_BL_SRCALPHA};
            return true;
        case 5:
            out = {GX_BL_SRCALPHA, GX_BL_INVSRCALPHA};
            return true;
        case 6:
            out = {GX_BL_ZERO, GX_BL_INVSRCALPHA};
            return true;
        case 7:
        case 10:
            out = {GX_BL_SRCALPHA, GX_BL_ONE};
            return true;
        case 8:
            out = {GX_BL_INVSRCALPHA, GX_BL_SRCALPHA};
            return true;
        case 9:
            out = {GX_BL_INVSRCALPHA, GX_BL_ONE};
            return true;
        case 15:
            out = {GX_BL_SRCALPHA, GX_BL_ZERO};
            return true;
        case 24:
            out = {GX_BL_DSTCLR, GX_BL_ZERO};
            return true;
        case 25:
            out = {GX_BL_ONE, GX_BL_INVSRCALPHA};
            return true;
        default:
            return false;
    }
}

void ProgramDepth(const sDrawState& state) {
    static constexpr GXCompare kFunctions[5] = {GX_LESS, GX_LEQUAL, GX_GREATER, GX_GEQUAL,
                                                GX_ALWAYS};
    const uint32_t test = DS_GET(state, 1, ZTEST);
    if (test < 5) {
        GXSetZMode(TRUE, kFunctions[test], DS_GET(state, 1, ZWRITE) == 0 ? TRUE : FALSE);
    }
}

void ProgramAlphaTest(const sDrawState& state) {
    const auto ref = static_cast<uint8_t>(DS_GET(state, 1, ATESTREF));
    switch (DS_GET(state, 1, ATEST)) {
        case 0:
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_AND, GX_ALWAYS, 0);
            GXSetZCompLoc(TRUE);
            break;
        case 2:
            GXSetAlphaCompare(GX_LESS, ref, GX_AOP_OR, GX_NEVER, 0);
            GXSetZCompLoc(FALSE);
            break;
        case 3:
            GXSetAlphaCompare(GX_GREATER, ref, GX_AOP_OR, GX_NEVER, 0);
            GXSetZCompLoc(FALSE);
            break;
        case 4:
            GXSetAlphaCompare(GX_ALWAYS, 0, GX_AOP_OR, GX_ALWAYS, 0);
            GXSetZCompLoc(FALSE);
            break;
        default:
            break;  // 1 and 5-7 keep whatever was programmed before
    }
}

}  // namespace

void cDrawStateMan::LoadDrawState(int index, bool force) {
    if (index < 0 || index >= mCount) {
        return;
    }
    if (index == CurrentState && !force) {
        return;
    }
    const int oldIndex = (CurrentState >= 0 && CurrentState < mCount) ? CurrentState : index;
    const sDrawState& prev = mEntries[oldIndex];
    const sDrawState& next = mEntries[index];
    CurrentState = index;

    auto differs = [&](uint32_t mask) { return (prev.words[1] & mask) != (next.words[1] & mask); };
    if (force || differs(DS_ZWRITE_MASKf) || differs(DS_ZTEST_MASKf)) {
        ProgramDepth(next);
    }
    if (force || differs(DS_ATEST_MASKf) || differs(DS_ATESTREF_MASKf)) {
        ProgramAlphaTest(next);
    }
    if (force || differs(DS_ABLEND_MASKf)) {
        BlendFactors factors{};
        if (BlendFor(DS_GET(next, 1, ABLEND), factors)) {
            GXSetBlendMode(GX_BM_BLEND, factors.source, factors.destination, GX_LO_CLEAR);
        }
    }
    if (force || (prev.words[0] & DS_CULL_MASKf) != (next.words[0] & DS_CULL_MASKf)) {
        GXSetCullMode(DS_GET(next, 0, CULL) != 0 ? GX_CULL_FRONT : GX_CULL_NONE);
    }
}

tTextureRecord* cTextureStateMan::Record(int id) const {
    if (mTextures == nullptr || id < 0 || id >= kTextureIds) {
        return nullptr;
    }
    return &mTextures[id];
}

void cTextureStateMan::ApplyWrap(int id, GXTexWrapMode s, GXTexWrapMode t) {
    if (tTextureRecord* record = Record(id)) {
        GXInitTexObjWrapMode(&record->texObj, s, t);
    }
}

uint32_t cTextureStateMan::Hash(const sTextureState& state) {
    uint64_t words[4];
    static_assert(sizeof(words) == sizeof(state.fields));
    std::memcpy(words, state.fields, sizeof(words));
    uint64_t hash = 0x9E3779B97F4A7C15ull;
    for (const uint64_t word : words) {
        hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
    }
    return static_cast<uint32_t>(hash);
}

int cTextureStateMan::GetTextureStateIdx(const sDrawState& state, int wrap) {
    const uint16_t first = state.tex.TexId(0);
    if (first == 0xFFFF || first >= kTextureIds) {
        return -1;
    }
    static_assert((kHashSlots & (kHashSlots - 1)) == 0 && kHashSlots > kEntries);
    uint32_t probe = Hash(state.tex) & (kHashSlots - 1);
    for (; mSlots[probe] != 0; probe = (probe + 1) & (kHashSlots - 1)) {
        if (mEntries[mSlots[probe]].state == state.tex) {
            return mSlots[probe];
        }
    }
    if (mCount + 1 >= kEntries) {
        ++mRefused;
        return -1;
    }
    ++mCount;
    mEntries[mCount].state = state.tex;
    mSlots[probe] = static_cast<int16_t>(mCount);

    int from = 0;
    if (wrap != -1) {
        from = 1;
        tTextureRecord* record = Record(first);
        if (record != nullptr && !(record->wrapApplied && wrap != 0)) {
            switch (wrap) {
                case 0x80000:
                    ApplyWrap(first, GX_CLAMP, GX_REPEAT);
                    break;
                case 0x100000:
                    ApplyWrap(first, GX_REPEAT, GX_CLAMP);
                    break;
                case 0x180000:
                    ApplyWrap(first, GX_CLAMP, GX_CLAMP);
                    break;
                default:
                    ApplyWrap(first, GX_REPEAT, GX_REPEAT);
                    break;
            }
            record->wrapApplied = 1;
        }
    }
    for (int slot = from; slot < sTextureState::kSlots; ++slot) {
        const uint16_t id = state.tex.TexId(slot);
        if (id == 0xFFFF) {
            continue;
        }
        const uint32_t clamp = (state.words[0] >> (2 * slot + 1)) & 3u;
        ApplyWrap(id, (clamp & 2u) ? GX_CLAMP : GX_REPEAT, (clamp & 1u) ? GX_CLAMP : GX_REPEAT);
    }
    return mCount;
}

void cTextureStateMan::LoadTexture(int id, GXTexMapID map, uint32_t tlut) {
    tTextureRecord* record = Record(id);
    if (record == nullptr) {
        return;
    }
    if (record->paletteId >= 0 && mPalettes != nullptr) {
        GXLoadTlut(&mPalettes[record->paletteId].tlutObj, tlut);
        if (tlut != GX_TLUT0) {
            // The record's object reads TLUT 0; a copy reads this one.
            GXTexObj object = record->texObj;
            GXInitTexObjTlut(&object, tlut);
            GXLoadTexObj(&object, map);
            return;
        }
    }
    GXLoadTexObj(&record->texObj, map);
}

void cTextureStateMan::LoadTextureState(int index, bool force) {
    if (index == 0) {
        // Entry 0 holds no textures: loading it loads nothing, but no cached
        // state is loaded any more, so the next one loads all its slots (the
        // character and movie draws load their textures by hand and then
        // load entry 0 to say so).
        mLoaded = 0;
        return;
    }
    if (index == 0xFFFF || index < 0 || index > mCount) {
        return;
    }
    if (index == mLoaded && !force) {
        return;
    }
    const sTextureState& prev =
        mLoaded > 0 ? mEntries[mLoaded].state : sTextureState::s_defaultTextureState;
    const sTextureState& next = mEntries[index].state;
    mLoaded = index;
    // Each palette texture of the state keeps its palette in a TLUT of its
    // own: the first in TLUT 0, the next in TLUT 1, and so on.
    uint32_t nextTlut = GX_TLUT0;
    for (int slot = 0; slot < sTextureState::kSlots; ++slot) {
        const uint16_t id = next.TexId(slot);
        const tTextureRecord* record = id != 0xFFFF ? Record(id) : nullptr;
        const bool paletted = record != nullptr && record->paletteId >= 0;
        if (id != 0xFFFF && (force || id != prev.TexId(slot))) {
            LoadTexture(id, static_cast<GXTexMapID>(GX_TEXMAP0 + slot), nextTlut);
        }
        if (paletted) {
            ++nextTlut;
        }
    }
    for (int slot = 0; slot < sTextureState::kSlots; ++slot) {
        const uint16_t row = next.TexMtx(slot);
        if (row != 0xFFFF && (force || row != prev.TexMtx(slot))) {
            GXInvalidateVtxCache();
            GXLoadTexMtxIndx(row, GX_TEXMTX0 + 3 * slot, GX_MTX3x4);
        }
    }
}

void cTextureStateMan::Reset() {
    mCount = 0;
    mLoaded = -1;
    std::memset(mSlots, 0, sizeof(mSlots));
}
