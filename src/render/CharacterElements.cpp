/*
 * Draws the skinned parts of a character directly from the display lists in the model's data,
 * either as a flat shadow or as one lit pass. Both Render methods walk the mesh groups in order,
 * load each group's matrices from gMtxCache into GX and then call that group's lists. The matrix
 * index list is one run shared by all groups, so it has to be consumed in step with them. The
 * matrix loads go past gMtxCache's own record, which is why each Render ends by marking that
 * record unloaded.
 */
#include "render/CharacterElements.h"

#include <algorithm>
#include <cstring>

#include "core/tuning/TuningConstants.h"
#include "render/DrawState.h"
#include "render/Shader.h"
#include "render/Viewport.h"
#include "render/mdf_format.h"
#include "rvl/gx.h"
#include "rvl/mtx.h"

// Stored in the order alpha, red, green, blue: Setup takes the rim colour from entries 1 to 3 and
// its strength from entry 0.
float kRenderFresnel[4] = {
    cfm_sav::Render_Character_kRenderFresnel.a, cfm_sav::Render_Character_kRenderFresnel.r,
    cfm_sav::Render_Character_kRenderFresnel.g, cfm_sav::Render_Character_kRenderFresnel.b};

namespace {

// The skinned parts' vertex layout: matrix index, then indexed position,
// normal and texture coordinate.
constexpr int kFmtSkinned = 10;
constexpr int kShaderPlayerQOXGlittering = 14;
constexpr int kShaderPlayerQOXReflection = 15;
constexpr int kShaderTrainer = 16;
constexpr int kShaderPlayerShadow = 17;

// The negated test also sends NaN to 0, since converting NaN or an out-of-range float to a byte is
// undefined. Fractions are cut off, so 254.9 gives 254.
uint8_t ClampByte(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(value);
}

// Position, normal and texture coordinate are interleaved in one vertex record: three 16-bit
// position values fill bytes 0 to 5, so the normal starts at 6 and the texture coordinate at 12.
// All three arrays therefore share one stride.
void SetSkinnedArrays(const tMdfModelHeader& header) {
    const uint8_t* vertices = header.Vertices();
    tDeferredElement::SetVertexDesc(kFmtSkinned);
    tDeferredElement::SetArray(GX_VA_POS, vertices, mdf::kVertexSize);
    tDeferredElement::SetArray(GX_VA_NRM, vertices + 6, mdf::kVertexSize);
    tDeferredElement::SetArray(GX_VA_TEX0, vertices + 12, mdf::kVertexSize);
}

// The matrix-cache entry of a group's j-th matrix; -1 outside the cache.
int CacheEntry(int base, int stride, int16_t index) {
    if (base < 0 || index < 0) {
        return -1;
    }
    // Worked out in 64 bits so that a large index cannot overflow before the capacity test. Base
    // 10, stride 2 and index 3 give entry 16, which is accepted only if the capacity is at least
    // 17.
    const int64_t entry = int64_t{base} + int64_t{stride} * index;
    return entry < static_cast<int64_t>(gMtxCache.mPositionCapacity) ? static_cast<int>(entry) : -1;
}

// The elements overwrite GX matrix memory directly, so what the cache remembers about its slots
// and the current matrix is no longer true. Setting -1 keeps later elements from relying on it.
void MarkMatricesUnloaded() {
    gMtxCache.mCurrent = -1;
    for (int& slot : gMtxCache.mSlotLoaded) {
        slot = -1;
    }
}

}  // namespace

void tCharacterShadowElement::Render() {
    if (mHeader == nullptr) {
        return;
    }
    gViewportMan.LoadViewport(mViewportIdx, false);
    gDrawStateMan.LoadDrawState(mDrawStateIdx, false);
    SetSkinnedArrays(*mHeader);
    gShaderMan.LoadShader(kShaderPlayerShadow, false);
    GXSetTevColor(GX_TEVREG0, mShadowColour);
    gDeferMan.PerVertexColorModeSet(0);
    const tMdfModelHeader& h = *mHeader;
    // Walked with a copy: the anti-aliased frame runs every element twice.
    const int16_t* indices = mMatrixIndices;
    for (int g = 0; g < h.meshGroupCount; ++g) {
        const tMdfMeshGroup& group = h.meshGroups[g];
        for (int j = 0; j < group.matrixCount; ++j) {
            // The index pointer moves on even when the entry is rejected; otherwise the remaining
            // matrices and all later groups would read the wrong indices. A position matrix takes
            // three rows of GX matrix memory, hence 3 * j.
            const int entry = CacheEntry(mMatrixBase, mMatrixStride, *indices++);
            if (entry >= 0) {
                GXLoadPosMtxIndx(static_cast<uint16_t>(entry), static_cast<uint32_t>(3 * j));
            }
        }
        for (int k = 0; k < group.listCount; ++k) {
            const tMdfDisplayList& list = h.displayLists[group.firstList + k];
            if (list.size <= 0) {
                continue;
            }
            // The command byte is written into the model's own data, not into a copy. Empty lists
            // are skipped first, so there is at least one byte to write.
            uint8_t* bytes = h.body + list.list;
            bytes[0] = 0x99;  // triangle strip, vertex attribute format 1
            GXInvalidateVtxCache();
            GXCallDisplayList(bytes, static_cast<uint32_t>(list.size));
        }
    }
    MarkMatricesUnloaded();
}

// The colour channel carries numbers rather than a visible colour. Red is 127 of ambient plus up
// to 127 from the light, so it runs from 127 to 254; green is the middle of a 32-step band for the
// ramp row, 16 for row 0 and 240 for row 7. The light has no green, so lighting leaves the row
// alone.
void tCharacterLitElement::Setup() {
    mAmbient = GXColor{127, static_cast<uint8_t>(32 * mRampRow + 16), 0, 255};
    mMaterial = GXColor{255, 255, 0, 255};
    mLightColour = GXColor{127, 0, 0, 255};
    SetVertexDesc(kFmtSkinned);
    GXSetArray(GX_TEX_MTX_ARRAY, gMtxCache.mPositions, 48);
    // Mode 1 programs nothing in PerVertexColorModeSet and is only recorded. The channel setup
    // below is therefore this method's own, and the next element that asks for mode 0, 2 or 3 gets
    // its channels programmed again.
    gDeferMan.PerVertexColorModeSet(1);
    GXSetNumChans(1);
    mLight0 = GXLightObj{};
    GXInitLightPos(&mLight0, mLightPosition[0], mLightPosition[1], mLightPosition[2]);
    GXInitLightColor(&mLight0, mLightColour);
    GXLoadLightObjImm(&mLight0, GX_LIGHT0);
    GXSetChanCtrl(GX_COLOR0, TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
    GXSetChanAmbColor(GX_COLOR0, mAmbient);
    GXSetChanMatColor(GX_COLOR0, mMaterial);
    if (mShader == kShaderPlayerQOXReflection) {
        GXSetTevColor(GX_TEVREG0, mReflectionColour);
    } else {
        GXSetTevColor(
            GX_TEVREG0,
            GXColor{ClampByte(mBaseColour.r * mIntensity), ClampByte(mBaseColour.g * mIntensity),
                    ClampByte(mBaseColour.b * mIntensity), ClampByte(mBaseColour.a * mIntensity)});
    }
    // Light 1 sits at the origin of the space the matrices lead to, so with no ambient the alpha
    // channel depends only on how far a surface turns towards that point. The rim colour goes to
    // register 2, with its strength, scaled by the intensity, in alpha.
    if (mShader != kShaderTrainer) {
        mLight1 = GXLightObj{};
        GXInitLightPos(&mLight1, 0.0f, 0.0f, 0.0f);
        GXInitLightColor(&mLight1, GXColor{255, 255, 255, 255});
        GXLoadLightObjImm(&mLight1, GX_LIGHT1);
        GXSetChanCtrl(GX_ALPHA0, TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT1, GX_DF_CLAMP, GX_AF_NONE);
        GXSetChanAmbColor(GX_ALPHA0, GXColor{0, 0, 0, 0});
        GXSetChanMatColor(GX_ALPHA0, GXColor{0, 0, 0, 255});
        GXSetTevColor(GX_TEVREG2, GXColor{ClampByte(255.0f * kRenderFresnel[1]),
                                          ClampByte(255.0f * kRenderFresnel[2]),
                                          ClampByte(255.0f * kRenderFresnel[3]),
                                          ClampByte(255.0f * kRenderFresnel[0] * mIntensity)});
    }
    gShaderMan.LoadShader(mShader, false);
}

void tCharacterLitElement::Render() {
    if (mHeader == nullptr) {
        return;
    }
    gViewportMan.LoadViewport(mViewportIdx, false);
    gDrawStateMan.LoadDrawState(mDrawStateIdx, false);
    gTextureStateMan.LoadTextureState(mTextureStateIdx, false);
    Setup();
    const tMdfModelHeader& h = *mHeader;
    SetSkinnedArrays(h);
    // The texture last bound for each list slot, so that neighbouring lists with the same texture
    // do not bind it again. The variant is fixed for the whole call, so only one of the three base
    // entries is used.
    int cached[5] = {-1, -1, -1, -1, -1};
    if (mRampTexture >= 0) {
        gTextureStateMan.LoadTexture(mRampTexture, GX_TEXMAP7);
    }
    Mtx scroll;
    PSMTXTrans(scroll, mTextureScroll[0], mTextureScroll[1], 0.0f);
    GXLoadTexMtxImm(scroll, GX_TEXMTX0, GX_MTX2x4);
    const bool glitter = mShader == kShaderPlayerQOXGlittering;
    if (glitter) {
        const t2Vector offsets[2] = {mGlitterOffset1, mGlitterOffset2};
        for (int k = 0; k < 2; ++k) {
            Mtx m;
            PSMTXScale(m, mGlitterScale, mGlitterScale, 1.0f);
            // The offset is scaled too, which makes the result (coordinate + offset) * scale: with
            // scale 4 and offset 0.25, 0.5 becomes 3.
            m[0][3] = offsets[k].x * mGlitterScale;
            m[1][3] = offsets[k].y * mGlitterScale;
            GXLoadTexMtxImm(m, k == 0 ? GX_TEXMTX1 : GX_TEXMTX2, GX_MTX2x4);
        }
        if (mGlitterTexture >= 0) {
            gTextureStateMan.LoadTexture(mGlitterTexture, GX_TEXMAP6);
        }
    }
    // A display list's base texture is picked by the texture variant (slots
    // 0-2), its second texture is slot 3 and its glitter texture slot 4.
    const int variant = std::clamp(mTextureVariant, 0, 2);
    auto textureOf = [this](int16_t slot) {
        return slot >= 0 && mTextureTable != nullptr ? mTextureTable[slot] : -1;
    };
    const int16_t* indices = mMatrixIndices;
    for (int g = 0; g < h.meshGroupCount; ++g) {
        const tMdfMeshGroup& group = h.meshGroups[g];
        for (int j = 0; j < group.matrixCount; ++j) {
            const int entry = CacheEntry(mMatrixBase, mMatrixStride, *indices++);
            if (entry < 0) {
                continue;
            }
            GXLoadPosMtxIndx(static_cast<uint16_t>(entry), static_cast<uint32_t>(3 * j));
            Mtx normal;
            // An entry is 12 floats, a 3x4 matrix. Its rotation part also serves as the normal
            // matrix, which keeps normals at right angles to the surface as long as the scale is
            // the same on all axes.
            std::memcpy(normal, gMtxCache.mPositions + 12 * static_cast<size_t>(entry),
                        sizeof(Mtx));
            GXLoadNrmMtxImm(normal, static_cast<uint32_t>(3 * j));
        }
        for (int k = 0; k < group.listCount; ++k) {
            const tMdfDisplayList& list = h.displayLists[group.firstList + k];
            if (list.Pass() != mPass || list.size <= 0) {
                continue;
            }
            const int base = textureOf(list.slots[variant]);
            if (base >= 0 && base != cached[variant]) {
                gTextureStateMan.LoadTexture(base, GX_TEXMAP0);
                cached[variant] = base;
            }
            const int second = textureOf(list.slots[3]);
            if (second >= 0 && second != cached[3]) {
                gTextureStateMan.LoadTexture(second, GX_TEXMAP1);
                cached[3] = second;
            }
            if (glitter) {
                const int sparkle = textureOf(list.slots[4]);
                // A list without a glitter texture is left out of the glitter pass, whereas a
                // missing base or second texture only leaves the earlier binding in place.
                if (sparkle < 0) {
                    continue;
                }
                if (sparkle != cached[4]) {
                    gTextureStateMan.LoadTexture(sparkle, GX_TEXMAP5);
                    cached[4] = sparkle;
                }
            }
            GXInvalidateVtxCache();
            GXCallDisplayList(h.body + list.list, static_cast<uint32_t>(list.size));
        }
    }
    // Setup pointed this array at the position matrices with a stride of 48; later elements expect
    // the texture matrices again.
    GXSetArray(GX_TEX_MTX_ARRAY, gMtxCache.mTextures, 16);
    gTextureStateMan.LoadTextureState(0, true);
    MarkMatricesUnloaded();
}
