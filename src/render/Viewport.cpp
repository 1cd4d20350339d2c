/*
 * Turns viewports and views into small per-frame indices and later programs GX from them.
 * GetViewportIdx and GetViewIdx search what is already stored and append only a new entry, so
 * equal requests share an index. LoadViewport then sets viewport, scissor, projection and fog, and
 * skips the work when that index is already loaded and the fog constants have not changed.
 * cMtxCache tracks which matrix sits in which GX slot and hands out the model matrix indices that
 * follow the views.
 */
#include "render/Viewport.h"

#include <algorithm>
#include <cmath>

#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

cViewportMan gViewportMan;
cViewMan gViewMan;
cMtxCache gMtxCache;

bool sViewportInfo::mFogEnabled = false;
float sViewportInfo::mFogNearScale = 0.0f;
float sViewportInfo::mFogFarScale = 0.0f;
GXFogType sViewportInfo::mFogType = GX_FOG_NONE;
bool sViewportInfo::mDirtyState = false;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28318530717959f;

// The sine the near-plane adjustment uses: a short odd polynomial on the
// angle folded into 0…π/2.
float FoldedSine(float angle) {
    // fmod keeps the sign of the angle, so the folding works on the magnitude and the sign goes
    // back on at the end. An angle of 4.0 folds to 4.0 - π = 0.858 with sign -1 and gives about
    // -0.757.
    float a = std::fmod(angle, kTwoPi);
    const float magnitude = std::fabs(a);
    float x = magnitude;
    float sign = 1.0f;
    if (magnitude <= kPi * 0.5f) {
        x = magnitude;
    } else if (magnitude <= kPi) {
        x = kPi - magnitude;
    } else if (magnitude <= kPi * 1.5f) {
        x = magnitude - kPi;
        sign = -1.0f;
    } else {
        x = kTwoPi - magnitude;
        sign = -1.0f;
    }
    const float x2 = x * x;
    float s = sign * x * (1.0f - 0.16605f * x2 + 0.00761f * x2 * x2);
    if (a < 0.0f) {
        s = -s;
    }
    return s;
}

}  // namespace

bool sViewportInfo::SameView(const sViewportInfo& o) const {
    if (kind != o.kind || nearAdjust != o.nearAdjust || x != o.x || y != o.y || width != o.width ||
        height != o.height) {
        return false;
    }
    // CalcMtx reads four projection values for a perspective view and six for an orthographic one,
    // so leftovers in the last two must not split equal perspective views.
    const int values = kind == 0 ? 4 : 6;
    for (int i = 0; i < values; ++i) {
        if (projection[i] != o.projection[i]) {
            return false;
        }
    }
    return true;
}

void sViewportInfo::SetFogConstants(bool enabled, float nearScale, float farScale, GXFogType type) {
    mFogEnabled = enabled;
    mFogNearScale = nearScale;
    mFogFarScale = farScale;
    mFogType = type;
    // Makes the next LoadViewport reprogram GX even for the index already loaded; otherwise the
    // new constants would wait for a change of viewport.
    mDirtyState = true;
}

void sViewportInfo::SetViewport() const {
    const cNGCGraphicsMan& man = *TheGraphicsMan;
    const float screenW = static_cast<float>(man.GetScreenWidth());
    const float screenH = static_cast<float>(man.GetScreenHeight());
    const float sx = std::clamp(x, 0.0f, screenW);
    const float sy0 = std::clamp(y, 0.0f, screenH);
    // The size is cut to what is left of the screen: x = 600 with width 100 on a 640 screen leaves
    // 40.
    float sw = width >= screenW - sx ? screenW - sx : width;
    float sh = height >= screenH - sy0 ? screenH - sy0 : height;
    float sy = sy0;

    GXSetViewport(x, y, width, height, 0.0f, 1.0f);
    if (!man.IsAntiAliased()) {
        GXSetScissorBoxOffset(0, 0);
        GXSetScissor(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy),
                     static_cast<uint32_t>(std::max(sw, 0.0f)),
                     static_cast<uint32_t>(std::max(sh, 0.0f)));
    } else {
        // Each pass draws one half plus two lines of overlap. With an XFB height of 480 and a
        // full-screen viewport, pass 0 covers rows 0 to 241, and the other pass starts at row 238
        // with height 242, its box offset moving row 238 to the top of the buffer.
        const float half = static_cast<float>(man.GetXfbHeight() / 2);
        if (man.AAPass() == 0) {
            sh = std::min(sh, std::max(0.0f, half + 2.0f - sy));
            GXSetScissor(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy),
                         static_cast<uint32_t>(std::max(sw, 0.0f)), static_cast<uint32_t>(sh));
            GXSetScissorBoxOffset(0, 0);
        } else {
            // Worked out before sy moves, because it needs the original top edge.
            sh = std::max(0.0f, sy + sh - half + 2.0f);
            if (sy <= half - 2.0f) {
                sy = half - 2.0f;
            }
            GXSetScissor(static_cast<uint32_t>(sx), static_cast<uint32_t>(sy),
                         static_cast<uint32_t>(std::max(sw, 0.0f)), static_cast<uint32_t>(sh));
            GXSetScissorBoxOffset(0, static_cast<int32_t>(half) - 2);
        }
    }
    Mtx44 m;
    CalcMtx(m);
    GXSetProjection(m, kind == 0 ? GX_PERSPECTIVE : GX_ORTHOGRAPHIC);
}

void sViewportInfo::CalcMtx(Mtx44 m) const {
    if (kind == 1) {
        // Here projection holds left, top, width, height, near and far; the bottom is top plus
        // height, so y grows downwards.
        C_MTXOrtho(m, projection[1], projection[1] + projection[3], projection[0],
                   projection[0] + projection[2], projection[4], projection[5]);
        return;
    }
    if (kind != 0) {
        return;
    }
    const float fov = projection[0];
    float aspect = projection[1];
    const float nearZ = projection[2];
    const float farZ = projection[3];
    const float s = FoldedSine(fov * 0.5f);
    const cNGCGraphicsMan::tDisplayFormat& format = TheGraphicsMan->GetFormatRecord();
    if (cRenderToggles::m_DisableAspectRatioAdjust == 0) {
        aspect *= format.aspectMultiplier;
    }
    // Converts a horizontal half angle into the full vertical angle in degrees. For 640 by 480 and
    // fov = π/4 the ratio is 0.75 and the result about 73.7. Zero width gives ratio 0 instead of a
    // division by zero, and the cap stays below 180, where the projection breaks down.
    const float ratio = width != 0.0f ? height * std::tan(fov) / width : 0.0f;
    float degrees = 57.2957763671875f * (2.0f * std::atan(ratio));
    degrees = std::min(degrees, 179.0f);
    _MTXPerspective(m, degrees, aspect, nearZ + nearAdjust * s * s, farZ, format.verticalScale);
}

void sViewportInfo::ApplyFog() const {
    const GXColor none{0, 0, 0, 0};
    if (cDepthFog::m_Enable == 0 || !mFogEnabled) {
        GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, none);
        return;
    }
    const float nearZ = projection[2] * mFogNearScale;
    const float farZ = mFogFarScale * projection[3] * fogDensity;
    // GX needs a range that is not empty or reversed, so such fog is switched off.
    if (nearZ >= farZ || fogStart >= fogEnd) {
        GXSetFog(GX_FOG_NONE, 0.0f, 0.0f, 0.0f, 0.0f, none);
        return;
    }
    GXSetFog(mFogType, fogStart, fogEnd, nearZ, farZ,
             GXColor{fogColour[0], fogColour[1], fogColour[2], fogColour[3]});
}

void sViewportStack::UpdateMtx() {
    info.CalcMtx(gxMatrix);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            rowMatrix.m[r][c] = gxMatrix[c][r];
        }
    }
}

int cViewportMan::GetViewportIdx(const sViewportStack& entry) {
    for (int i = 0; i < mCount; ++i) {
        if (mEntries[i].SameView(entry.info)) {
            return i;
        }
    }
    if (mCount >= kCapacity) {
        ++mRefused;
        return -1;
    }
    mEntries[mCount] = entry.info;
    return mCount++;
}

void cViewportMan::LoadViewport(int index, bool force) {
    // Also takes in the -1 of a full cache: the viewport loaded before stays in force.
    if (index < 0 || index >= mCount) {
        return;
    }
    if (force || sViewportInfo::mDirtyState || index != mLoaded) {
        mEntries[index].SetViewport();
        mLoaded = index;
        mEntries[index].ApplyFog();
        sViewportInfo::mDirtyState = false;
    }
}

int cViewMan::GetViewIdx(const t4Matrix& view) {
    float gx[12];
    // The columns of the row-vector view become GX rows, and the third is negated because a GX
    // camera looks along negative z. A last row of (1, 2, 5) puts 1, 2 and -5 in gx[3], gx[7] and
    // gx[11].
    for (int c = 0; c < 4; ++c) {
        gx[c] = view.m[c][0];
        gx[4 + c] = view.m[c][1];
        gx[8 + c] = -view.m[c][2];
    }
    for (int i = 0; i < mCount; ++i) {
        const float* cached = View(i);
        bool same = true;
        for (int k = 0; k < 12 && same; ++k) {
            same = cached[k] == gx[k];
        }
        if (same) {
            return i;
        }
    }
    // The 24 views take indices 0 to 23 and model matrices start at kFirstModelMatrix, so the two
    // constants must change together.
    if (mCount >= kCapacity || mViews == nullptr) {
        ++mRefused;
        return -1;
    }
    float* out = View(mCount);
    for (int k = 0; k < 12; ++k) {
        out[k] = gx[k];
    }
    return mCount++;
}

void cMtxCache::Reset() {
    for (int& slot : mSlotLoaded) {
        slot = -1;
    }
    mCurrent = -1;
    mNextPosition = kFirstModelMatrix;
    mNextTextureRow = kFirstTextureRow;
}

void cMtxCache::LoadViewMatrix(int index) {
    if (index == mSlotLoaded[0]) {
        return;
    }
    mSlotLoaded[0] = index;
    GXInvalidateVtxCache();
    GXLoadPosMtxIndx(static_cast<uint16_t>(index), GX_PNMTX0);
}

void cMtxCache::LoadMatrix(int index, int slot) {
    GXInvalidateVtxCache();
    // A position matrix fills three rows of GX matrix memory, so slot 2 loads at address 6. The
    // slot must be 0 to 9 to stay inside mSlotLoaded.
    GXLoadPosMtxIndx(static_cast<uint16_t>(index), static_cast<uint32_t>(3 * slot));
    mSlotLoaded[slot] = index;
}

void cMtxCache::SetCurrentMtx(int address, bool force) {
    if (address != mCurrent || force) {
        mCurrent = address;
        GXSetCurrentMtx(static_cast<uint32_t>(address));
    }
}

int cMtxCache::AddModelMatrix(const t4mat& model) {
    if (mPositions == nullptr || static_cast<uint32_t>(mNextPosition) >= mPositionCapacity) {
        return -1;
    }
    ToGxMatrix(model, reinterpret_cast<MtxPtr>(mPositions + 12 * mNextPosition));
    return mNextPosition++;
}

void ToGxMatrix(const t4mat& in, Mtx out) {
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Translation moves from row 3 to column 3, and the fourth input column is dropped.
            out[r][c] = in.m[c][r];
        }
    }
}
