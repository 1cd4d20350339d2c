/*
 * Runs the queued drawing elements other than particles: display lists with their shaders, lit
 * models, copies of the frame buffer into textures, and movies. The drawing classes choose a
 * vertex layout, a colour mode and a shader, load the TEV registers that the shader reads, and
 * then call their list. The capture classes find a target texture, set the copy source and
 * destination, and copy with the filter adjusted around it. GX state outlasts an element, which is
 * why several methods put selections back at the end. A table of unit normals, built once at
 * start-up, supplies the normal array for models.
 */
#include "render/RenderElements.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "core/files/ByteOrder.h"
#include "host/gx.h"
#include "render/Shader.h"
#include "render/Viewport.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"
#include "rvl/mtx.h"

namespace {

// Vertex layouts and colour set-ups of the element classes.
constexpr int kFmtCLRTEX = 4;
constexpr int kFmtCLRTEX2 = 5;
constexpr int kFmtModel = 9;
constexpr int kFmtTEX = 16;
constexpr int kFmtBelin = 17;
constexpr int kFmtBlur = 19;

// The inverse transpose of a cached model matrix; identity when the index
// lies outside the cache.
void CachedInverseTranspose(int index, Mtx out) {
    // Identity is written first so that the early return still leaves a usable matrix. The inverse
    // transpose keeps normals perpendicular to their surface when the model matrix scales
    // unevenly.
    PSMTXIdentity(out);
    if (gMtxCache.mPositions == nullptr || index < 0 ||
        static_cast<uint32_t>(index) >= gMtxCache.mPositionCapacity) {
        return;
    }
    Mtx m;
    // A matrix has 3 rows of 4 values, so index 2 starts at value 24.
    std::memcpy(m, gMtxCache.mPositions + 12 * static_cast<size_t>(index), sizeof(Mtx));
    PSMTXInvXpose(m, out);
}

// Drops the fraction, so 127.5 gives 127; negative values and NaN give 0, and anything from 255 up
// gives 255.
uint8_t TruncateByte(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? uint8_t{255} : static_cast<uint8_t>(value);
}

// State goes in before the list is drawn. The qualified call goes straight to the base class,
// since a virtual one would come back to the override that called this function.
void ListWith(tListElement& element, int format, int colourMode, int shader) {
    tDeferredElement::SetVertexDesc(format);
    gDeferMan.PerVertexColorModeSet(colourMode);
    gShaderMan.LoadShader(shader, false);
    element.tListElement::Render();
}

// Both ends are included. A stage keeps its constant selection until it is set again, so elements
// that change it call this when they finish.
void ResetKonstAlpha(int firstStage, int lastStage) {
    for (int stage = firstStage; stage <= lastStage; ++stage) {
        GXSetTevKAlphaSel(static_cast<GXTevStageID>(stage), GX_TEV_KASEL_1);
    }
}

// ---------------------------------------------------------------------------
// The geodesic normal table.

struct Point {
    double x, y, z;
};

// Walks the great circle from a (t = 0) to b (t = 1) at constant angular speed; both must be unit
// vectors. The clamp stops rounding from pushing the dot product past 1, where acos gives NaN, and
// the omega test avoids dividing by a sine of zero.
Point Slerp(const Point& a, const Point& b, double t) {
    const double dot = std::clamp(a.x * b.x + a.y * b.y + a.z * b.z, -1.0, 1.0);
    const double omega = std::acos(dot);
    if (omega < 1e-12) {
        return a;
    }
    const double s = std::sin(omega);
    const double ka = std::sin((1.0 - t) * omega) / s;
    const double kb = std::sin(t * omega) / s;
    return {ka * a.x + kb * b.x, ka * a.y + kb * b.y, ka * a.z + kb * b.z};
}

// Unit normals spread over a sphere, made by dividing the 20 faces of an icosahedron. The same
// values are held as host floats for the processor and as big-endian bytes for GX. Position in the
// table is the normal's index, so changing the order of the faces or of the points within them
// renumbers the normals.
struct SphereTable {
    std::array<float, 3 * kNormalSphereCount> host{};
    std::array<uint8_t, 12 * kNormalSphereCount> big{};
    int count = 0;

    void Add(const Point& p) {
        // Neighbouring faces produce the same points along their shared edges. Anything within
        // 0.00001 of a stored point counts as the same, which absorbs rounding to float; the first
        // copy keeps its index.
        for (int i = 0; i < count; ++i) {
            const double dx = host[3 * i] - p.x;
            const double dy = host[3 * i + 1] - p.y;
            const double dz = host[3 * i + 2] - p.z;
            if (dx * dx + dy * dy + dz * dz < 1e-10) {
                return;
            }
        }
        // Further points are dropped once the table is full.
        if (count >= kNormalSphereCount) {
            return;
        }
        host[3 * count] = static_cast<float>(p.x);
        host[3 * count + 1] = static_cast<float>(p.y);
        host[3 * count + 2] = static_cast<float>(p.z);
        ++count;
    }

    // Goes from corner a to the edge bc in rows, row i holding i + 1 points, so a face offers 1 +
    // 2 + 3 + 4 + 5 + 6 = 21. Over 20 faces that is 420 points, of which 252 are distinct: 12
    // corners, 120 on edges and 120 inside faces.
    void Face(const Point& a, const Point& b, const Point& c) {
        for (int i = 0; i <= 5; ++i) {
            const Point p = Slerp(a, b, i / 5.0);
            const Point q = Slerp(a, c, i / 5.0);
            // Row 0 is the corner itself, and j / i would divide by zero there.
            if (i == 0) {
                Add(p);
                continue;
            }
            for (int j = 0; j <= i; ++j) {
                Add(Slerp(p, q, static_cast<double>(j) / i));
            }
        }
    }

    SphereTable() {
        const double pi = 3.14159265358979323846;
        // Radius and height of the two rings of five corners; r * r + h * h = 0.8 + 0.2 = 1 keeps
        // them on the unit sphere.
        const double r = 2.0 / std::sqrt(5.0);
        const double h = 1.0 / std::sqrt(5.0);
        const Point n{0, 0, 1};
        const Point s{0, 0, -1};
        Point u[5];
        Point l[5];
        // The lower ring is turned by 36 degrees, so each of its corners sits midway between two
        // upper ones: l[0] at 36 lies between u[0] at 0 and u[1] at 72.
        for (int k = 0; k < 5; ++k) {
            const double au = 72.0 * k * pi / 180.0;
            const double al = (36.0 + 72.0 * k) * pi / 180.0;
            u[k] = {r * std::cos(au), r * std::sin(au), h};
            l[k] = {r * std::cos(al), r * std::sin(al), -h};
        }
        // Four groups of five faces: the top cap, the band faces pointing up, those pointing down,
        // and the bottom cap.
        for (int k = 0; k < 5; ++k) {
            Face(n, u[k], u[(k + 1) % 5]);
        }
        for (int k = 0; k < 5; ++k) {
            Face(u[k], l[(k + 4) % 5], l[k]);
        }
        for (int k = 0; k < 5; ++k) {
            Face(l[k], u[(k + 1) % 5], u[k]);
        }
        for (int k = 0; k < 5; ++k) {
            Face(s, l[(k + 1) % 5], l[k]);
        }
        // Runs over the whole array after the last Add; entries never filled remain zero. memcpy
        // reads the float's bits without breaking the aliasing rules.
        for (int i = 0; i < 3 * kNormalSphereCount; ++i) {
            uint32_t bits = 0;
            static_assert(sizeof(bits) == sizeof(float));
            std::memcpy(&bits, &host[static_cast<size_t>(i)], sizeof(bits));
            JX::Endian::big_put(&big[4 * static_cast<size_t>(i)], bits, 4);
        }
    }
};

// Built on first use, so a call made during static initialisation elsewhere also finds it
// complete.
const SphereTable& Sphere() {
    static const SphereTable table;
    return table;
}

// Built during static initialisation, as the renderer expects it ready.
[[maybe_unused]] const SphereTable& kSphereAtStart = Sphere();

}  // namespace

const uint8_t* NormalSphereArray() {
    return Sphere().big.data();
}

void DeclareNormalSphere() {
    // Three 4-byte floats for each normal, matching the stride of 12 that tModelElement sets.
    host::gx::DeclareMemory(NormalSphereArray(), 12 * kNormalSphereCount);
}

void NormalSphereEntry(int index, float out[3]) {
    // An index out of range gives the nearest end of the table: -1 reads entry 0.
    const int i = std::clamp(index, 0, kNormalSphereCount - 1);
    for (int c = 0; c < 3; ++c) {
        out[c] = Sphere().host[static_cast<size_t>(3 * i + c)];
    }
}

// ---------------------------------------------------------------------------
// Lists

void tCLRTEXElement::Render() {
    ListWith(*this, kFmtCLRTEX, 2, cShaderMan::kCLRTEX);
}

void tCLRTEX2Element::Render() {
    ListWith(*this, kFmtCLRTEX2, 2, 1);
}

void tTEXElement::SetConstantColour(int r, int g, int b, int a) {
    // TEV colour registers are signed and hold -1024 to 1023, so 2000 is stored as 1023 instead of
    // wrapping. This sets the first of the three colours that Render loads.
    const auto s10 = [](int v) { return static_cast<int16_t>(std::clamp(v, -1024, 1023)); };
    mColours[0] = GXColorS10{s10(r), s10(g), s10(b), s10(a)};
}

void tTEXElement::Render() {
    SetVertexDesc(kFmtTEX);
    gDeferMan.PerVertexColorModeSet(0);
    gShaderMan.LoadShader(mShader, false);
    GXSetTevColorS10(GX_TEVREG0, mColours[0]);
    GXSetTevColorS10(GX_TEVREG1, mColours[1]);
    GXSetTevColorS10(GX_TEVREG2, mColours[2]);
    tListElement::Render();
}

void tBelinElement::Render() {
    tDeferredElement::Render();
    SetVertexDesc(kFmtBelin);
    gDeferMan.PerVertexColorModeSet(0);
    gShaderMan.LoadShader(mShader, false);
    // Stage 4 reads a constant of 128, about one half, and stage 5 reads mIntensity. Both take the
    // alpha part of their constant for colour as well as for alpha.
    GXSetTevKColor(GX_KCOLOR0, GXColor{128, 128, 128, 128});
    GXSetTevKColorSel(GX_TEVSTAGE4, GX_TEV_KCSEL_K0_A);
    GXSetTevKAlphaSel(GX_TEVSTAGE4, GX_TEV_KASEL_K0_A);
    GXSetTevKColor(GX_KCOLOR1, GXColor{mIntensity, mIntensity, mIntensity, mIntensity});
    GXSetTevKColorSel(GX_TEVSTAGE5, GX_TEV_KCSEL_K1_A);
    GXSetTevKAlphaSel(GX_TEVSTAGE5, GX_TEV_KASEL_K1_A);
    if (mList != nullptr && mListSize != 0) {
        // The vertex cache may still hold array data that has since changed in memory, so it is
        // emptied before the list runs.
        GXInvalidateVtxCache();
        GXCallDisplayList(mList, mListSize);
    }
    // Done even without a list, because the selections above have been changed by then.
    ResetKonstAlpha(4, 5);
}

void tBlurKernelElement::Render() {
    tDeferredElement::Render();
    SetVertexDesc(kFmtBlur);
    gDeferMan.PerVertexColorModeSet(0);
    gShaderMan.LoadShader(mShader, false);
    GXSetTevColor(GX_TEVREG0, mColour);
    if (mList != nullptr && mListSize != 0) {
        GXInvalidateVtxCache();
        GXCallDisplayList(mList, mListSize);
    }
}

void tStreakKernelElement::Render() {
    tDeferredElement::Render();
    GXVtxDescList saved[GX_VA_MAX_ATTR + 1];
    // The list on this element carries its position and texture coordinates inline, which needs a
    // descriptor of its own. The current one is kept here and put back after drawing.
    GXGetVtxDescv(saved);
    GXClearVtxDesc();
    GXSetVtxDesc(GX_VA_POS, GX_DIRECT);
    // GX has eight texture coordinate attributes, so a larger count would run past the last of
    // them.
    const int sets = std::clamp(mCount, 0, 8);
    for (int i = 0; i < sets; ++i) {
        GXSetVtxDesc(static_cast<GXAttr>(GX_VA_TEX0 + i), GX_DIRECT);
    }
    gShaderMan.LoadShader(mShader, false);
    gDeferMan.PerVertexColorModeSet(0);
    // With weights of 1 the constants are 84, 168 and 255. Stages 0 and 1 read the first, 2 and 3
    // the second, 4 and 5 the third.
    const uint8_t k0 = TruncateByte(0.33f * 255.0f * mWeights[0]);
    const uint8_t k1 = TruncateByte(0.66f * 255.0f * mWeights[1]);
    const uint8_t k2 = TruncateByte(255.0f * mWeights[2]);
    GXSetTevKColor(GX_KCOLOR0, GXColor{k0, k0, k0, 255});
    GXSetTevKColor(GX_KCOLOR1, GXColor{k1, k1, k1, 255});
    GXSetTevKColor(GX_KCOLOR2, GXColor{k2, k2, k2, 255});
    const GXTevKColorSel colours[6] = {GX_TEV_KCSEL_K0, GX_TEV_KCSEL_K0, GX_TEV_KCSEL_K1,
                                       GX_TEV_KCSEL_K1, GX_TEV_KCSEL_K2, GX_TEV_KCSEL_K2};
    for (int stage = 0; stage < 6; ++stage) {
        GXSetTevKColorSel(static_cast<GXTevStageID>(stage), colours[stage]);
        // The alpha of the first constant is 255, so these stages see an alpha of 1 whatever the
        // weights are.
        GXSetTevKAlphaSel(static_cast<GXTevStageID>(stage), GX_TEV_KASEL_K0_A);
    }
    if (mList != nullptr && mListSize != 0) {
        GXInvalidateVtxCache();
        GXCallDisplayList(mList, mListSize);
    }
    ResetKonstAlpha(0, 5);
    GXSetVtxDescv(saved);
    // The descriptor on GX is no longer the one last selected by format.
    LastVtxFmt = -1;
}

// Draws an indexed model whose normals are indices into the shared sphere table. Both texture
// coordinate arrays point at the same data. The lighting mode decides where the inverse transpose
// goes: into a texture matrix for environment, into a normal matrix for incidence.
void tModelElement::Render() {
    SetArray(GX_VA_POS, mPositions, 6);
    SetArray(GX_VA_NRM, NormalSphereArray(), 12);
    SetArray(GX_VA_TEX0, mTexCoords, 8);
    SetArray(GX_VA_TEX1, mTexCoords, 8);
    // An alpha of 0.5 loads 127 into all four channels of the register.
    const uint8_t a = TruncateByte(255.0f * mAlpha);
    GXSetTevColor(GX_TEVREG0, GXColor{a, a, a, a});
    SetVertexDesc(kFmtModel);
    if (mLighting == kEnvironment) {
        gDeferMan.PerVertexColorModeSet(0);
        // A negative index leaves whatever matrix is already loaded.
        if (mMatrixIdx >= 0) {
            Mtx normal;
            CachedInverseTranspose(mMatrixIdx, normal);
            GXLoadTexMtxImm(normal, GX_TEXMTX3, GX_MTX3x4);
        }
    } else if (mLighting == kIncidence) {
        gDeferMan.PerVertexColorModeSet(1);
        GXLightObj eye{};
        GXInitLightColor(&eye, GXColor{255, 255, 255, 255});
        // GX places lights in view space, so the origin is the eye. With no ambient and no
        // attenuation, alpha becomes the clamped cosine between normal and eye direction: 255 face
        // on, 0 at the silhouette and beyond. The colour channel stays unlit and passes the vertex
        // colour through.
        GXInitLightPos(&eye, 0.0f, 0.0f, 0.0f);
        GXLoadLightObjImm(&eye, GX_LIGHT0);
        GXSetNumChans(1);
        GXSetChanCtrl(GX_ALPHA0, TRUE, GX_SRC_REG, GX_SRC_REG, GX_LIGHT0, GX_DF_CLAMP, GX_AF_NONE);
        GXSetChanAmbColor(GX_ALPHA0, GXColor{0, 0, 0, 0});
        GXSetChanMatColor(GX_ALPHA0, GXColor{255, 255, 255, 255});
        GXSetChanCtrl(GX_COLOR0, FALSE, GX_SRC_REG, GX_SRC_VTX, GX_LIGHT_NULL, GX_DF_NONE,
                      GX_AF_NONE);
        if (mMatrixIdx >= 0 && mMatrixSlot >= 0) {
            Mtx normal;
            CachedInverseTranspose(mMatrixIdx, normal);
            // GX numbers these matrices by rows, three to a matrix, so slot 2 is id 6.
            GXLoadNrmMtxImm(normal, static_cast<uint32_t>(3 * mMatrixSlot));
        }
    } else {
        gDeferMan.PerVertexColorModeSet(0);
    }
    gShaderMan.LoadShader(mShader, false);
    tListElement::Render();
}

// ---------------------------------------------------------------------------
// Screen captures

namespace {

// The target of a capture: the texture in slot 0 of the element's texture
// state, when it has texels and a non-empty size.
tTextureRecord* CaptureTarget(const tDeferredElement& element) {
    const int id = gTextureStateMan.SlotTexture(element.mTextureStateIdx, 0);
    cNGCGraphicsMan& man = *TheGraphicsMan;
    // The id is tested before it is used for a lookup. A null result makes the capture elements
    // return without copying.
    if (id < 0 || !man.TextureInUse(id)) {
        return nullptr;
    }
    tTextureRecord* target = man.TextureRecord(id);
    if (target == nullptr || target->texels == nullptr || target->width == 0 ||
        target->height == 0 || target->copyFormat == 0xFFFF) {
        return nullptr;
    }
    return target;
}

// Turns off antialiasing and the vertical filter so that the texture gets unblended pixels.
// CopyFilterBack must follow with the same keep value.
void CopyFilterOff(bool keep) {
    if (keep) {
        return;
    }
    const GXRenderModeObj& mode = *TheGraphicsMan->GetRenderMode();
    GXSetCopyFilter(FALSE, mode.sample_pattern, FALSE, mode.vfilter);
}

void CopyFilterBack(bool keep) {
    if (keep) {
        return;
    }
    const GXRenderModeObj& mode = *TheGraphicsMan->GetRenderMode();
    // Restores the render mode's filter, not whatever was set before the copy.
    GXSetCopyFilter(mode.aa, mode.sample_pattern, TRUE, mode.vfilter);
}

// Holds the value at 65535; a plain cast would turn 70000 into 4464.
uint16_t Side(uint32_t value) {
    return static_cast<uint16_t>(std::min<uint32_t>(value, 0xFFFF));
}

}  // namespace

void tAAScreenCaptureElement::Render() {
    tTextureRecord* target = CaptureTarget(*this);
    if (target == nullptr) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    uint8_t* destination = target->texels;
    if (mWidth == 0) {
        // The whole frame, as the manager lays it out in the texture.
        const cNGCGraphicsMan::tFrameGrabCopy copy = man.WholeFrameGrabCopy(*target);
        if (copy.lines == 0 || copy.width == 0) {
            return;
        }
        GXSetTexCopySrc(0, copy.sourceY, copy.width, copy.lines);
        GXSetTexCopyDst(target->width, copy.destHeight, target->copyFormat,
                        copy.halve ? TRUE : FALSE);
        destination += copy.destOffset;
    } else if (man.IsAntiAliased()) {
        const uint32_t height = mHeight;
        // An antialiased frame is drawn in two passes, each copied into its own half of the
        // texture. Pass 0 fills the first half; the other starts two lines down, copies two lines
        // fewer and writes from the middle of the data, so 242 lines become 240.
        if (man.AAPass() == 0) {
            GXSetTexCopySrc(0, 0, Side(mWidth), Side(height));
        } else {
            GXSetTexCopySrc(0, 2, Side(mWidth), Side(height >= 2 ? height - 2 : 0));
            destination += target->dataSize / 2;
        }
        GXSetTexCopyDst(target->width, static_cast<uint16_t>(target->height / 2),
                        target->copyFormat, mHalve != 0 ? TRUE : FALSE);
    } else {
        GXSetTexCopySrc(0, 0, Side(mWidth), Side(mHeight));
        GXSetTexCopyDst(target->width, target->height, target->copyFormat,
                        mHalve != 0 ? TRUE : FALSE);
    }
    CopyFilterOff(mKeepFilter != 0);
    GXCopyTex(destination, mClear != 0 ? TRUE : FALSE);
    CopyFilterBack(mKeepFilter != 0);
    // The copy has to finish before later drawing touches the frame buffer, and the texture cache
    // may still hold the old texels, so both calls follow the copy.
    GXPixModeSync();
    GXInvalidateTexAll();
}

void tAdvancedScreenCaptureElement::Render() {
    tTextureRecord* target = CaptureTarget(*this);
    if (target == nullptr) {
        return;
    }
    cNGCGraphicsMan& man = *TheGraphicsMan;
    GXSetTexCopySrc(Side(mSourceX), Side(mSourceY), Side(mWidth), Side(mHeight));
    GXSetTexCopyDst(target->width, target->height, target->copyFormat, mHalve != 0 ? TRUE : FALSE);
    uint8_t* destination = target->texels;
    if (mDestOffset != 0) {
        // Whole groups of four move the destination by 64 bytes: an offset of 10 gives 2 * 64 =
        // 128. The 64-bit product cannot overflow.
        const int64_t bytes = static_cast<int64_t>(mDestOffset / 4) * 64;
        // An offset outside the texture's data would copy over other memory.
        if (bytes < 0 || bytes >= static_cast<int64_t>(target->dataSize)) {
            return;
        }
        destination += bytes;
    }
    CopyFilterOff(mKeepFilter != 0);
    if (mClear != 0) {
        // A clearing copy uses the clear colour in force at that moment, so the element's own
        // colour is set just around the copy and the former one put back.
        const tRGB saved = man.GetScreenClearColour();
        man.SetScreenClearColour(mClearColour);
        GXCopyTex(destination, TRUE);
        man.SetScreenClearColour(saved);
    } else {
        GXCopyTex(destination, FALSE);
    }
    CopyFilterBack(mKeepFilter != 0);
    GXPixModeSync();
    GXInvalidateTexAll();
}

void MovieElement::Render() {
    tDeferredElement::Render();
    // Playback goes through a function pointer; until both it and the player are set, nothing
    // beyond the base Render happens.
    if (mPlayer != nullptr && sPlayerRender != nullptr) {
        sPlayerRender(mPlayer);
    }
}
