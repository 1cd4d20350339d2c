/*
 * Draws a glow around a dancer from a blurred copy of the dancer's silhouette. render() works in
 * frames where a caller has asked for the halo: it queues the model in white, queues a half-size
 * copy of that area into m_grab, then draws the copy back as a coloured glow and, if the mask
 * colour calls for it, as a mask on a later layer number. screenRectangle() supplies the area that
 * the copy and both quads share, so they line up. linkToRider() has to run first, as it creates
 * the grab.
 */
#include "characters/rider/HaloFX.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "characters/model/AnimModel.h"
#include "characters/rider/Rider.h"
#include "characters/rider/RiderAnimModel.h"
#include "characters/rider/flourish_support.h"
#include "effects/effect_queue.h"
#include "render/Shader.h"
#include "rvl/gx.h"

namespace {

// A dancer's silhouette and copy lie 5 apart and dancers lie 10 apart, so the pairs do not
// interleave: peep 0 has 270 and 265, peep 1 has 260 and 255.
constexpr uint32_t kSilhouetteKey = 270;
constexpr uint32_t kCopyKey = 265;
constexpr uint32_t kKeyPerPeep = 10;
constexpr uint32_t kGlowKey = 100;
constexpr uint32_t kMaskKey = 0;
constexpr uint32_t kBlendWhite = 1;
// Screen rectangles beyond this are taken as this: the rectangle is clamped
// to the screen anyway, and the conversion to integers stays defined.
constexpr float kCoordinateLimit = 1.0e6f;

// The clamp also tames infinities but lets NaN through, so callers have to reject NaN first.
int32_t Whole(float v) {
    return static_cast<int32_t>(std::clamp(v, -kCoordinateLimit, kCoordinateLimit));
}

// A sort key that stays positive for every peep index.
uint32_t PeepKey(uint32_t base, int32_t peep) {
    // Worked out in 64 signed bits so that the subtraction cannot wrap: peep 2 gives 270 - 20 =
    // 250, peep 30 would give -30 and gets 0. A peep index of -1 counts as 0.
    const int64_t key = int64_t{base} - int64_t{kKeyPerPeep} * std::max(peep, 0);
    return static_cast<uint32_t>(std::max<int64_t>(key, 0));
}

}  // namespace

cHaloFX::~cHaloFX() {
    // A grab that was never created, or whose graphics manager is already gone, is left alone.
    if (m_grab.id != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveScreenGrabTexture(m_grab);
    }
}

void cHaloFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_haloFX = this;
    }
    cNGCGraphicsMan* man = TheGraphicsMan;
    // The grab is created once and kept when another dancer is linked; without a graphics manager
    // a later link tries again.
    if (m_grab.id != -1 || man == nullptr) {
        return;
    }
    // Half the screen in each direction, to match the halved copy that queueCopy() asks for.
    m_grabWidth = man->GetScreenWidth() / 2;
    m_grabHeight = man->GetScreenHeight() / 2;
    man->CreateScreenGrabTexture(m_grab, m_grabWidth, m_grabHeight, -1,
                                 static_cast<eGMTexelFormat>(kGrabTexelFormat), nullptr);
    if (tTextureRecord* record = m_grab.id >= 0 ? man->TextureRecord(m_grab.id) : nullptr) {
        // A fresh grab starts black: a frame whose copy was not made yet must
        // not glow with whatever the memory held.
        if (record->texels != nullptr) {
            std::memset(record->texels, 0, record->dataSize);
        }
        // Linear filtering lets the glow's taps fall between texels and still blend smoothly. The
        // level-of-detail range is 0 to 0, as the grab has no smaller levels.
        GXInitTexObjLOD(&record->texObj, GX_LINEAR, GX_LINEAR, 0.0f, 0.0f, 0.0f, FALSE, FALSE,
                        GX_ANISO_1);
    }
}

// Returns false when there is nothing to draw: no dancer, model or graphics manager, no rectangle
// from the model, or one that is empty on screen. Callers use `out` only after true.
bool cHaloFX::screenRectangle(tHaloRect& out) const {
    const cNGCGraphicsMan* man = TheGraphicsMan;
    if (m_rider == nullptr || m_rider->m_model == nullptr || m_rider->m_model->m_model == nullptr ||
        man == nullptr) {
        return false;
    }
    t2Vector min{0.0f, 0.0f};
    t2Vector max{0.0f, 0.0f};
    float depth = 0.0f;
    if (!m_rider->m_model->m_model->getModelScreenBRect(min, max, &depth)) {
        return false;
    }
    // A NaN would pass through the clamp in Whole(), and converting it to an integer is undefined.
    if (std::isnan(min.x) || std::isnan(min.y) || std::isnan(max.x) || std::isnan(max.y)) {
        return false;
    }
    const auto width = static_cast<int32_t>(man->GetScreenWidth());
    const auto height = static_cast<int32_t>(man->GetScreenHeight());
    // Both ends are clamped to the full range, so a dancer beyond the right edge of a 640-wide
    // screen, from 700 to 800, gets left and right of 640 and fails the last test.
    out.left = std::clamp((Whole(min.x) - 1) & ~1, 0, width);
    out.top = std::clamp((Whole(min.y) - 1) & ~1, 0, height);
    out.right = std::clamp((Whole(max.x) + 1) & ~1, 0, width);
    out.bottom = std::clamp((Whole(max.y) + 1) & ~1, 0, height);
    out.depth = depth;
    return out.right > out.left && out.bottom > out.top;
}

// A fully transparent mask, or one of full luminance, is skipped to save the pass.
bool cHaloFX::drawsMask() const {
    return m_maskColour.a > 0.0f && FlourishLuminance(m_maskColour) < 1.0f;
}

void cHaloFX::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    tHaloRect rect{};
    if (!m_drawThisFrame || man == nullptr || !screenRectangle(rect)) {
        return;
    }
    const int32_t peep = m_rider->getPeepIndex();
    // The silhouette has to be queued before the orthographic view is pushed below, because the
    // model needs the scene's view. screenRectangle() has already checked the dancer and model
    // that it dereferences.
    queueSilhouette(*man, peep);
    queueCopy(*man, rect, peep);

    const auto w = static_cast<float>(man->GetScreenWidth());
    const auto h = static_cast<float>(man->GetScreenHeight());
    man->PushViewport();
    man->PushView();
    man->PushDrawState();
    man->SetViewportOrthographic(0.0f, 0.0f, w, h, 0.0f, 1.0f, false, false);
    man->SetViewportWindow(0.0f, 0.0f, w, h, true);
    man->IdentityView();
    queueGlow(*man, rect);
    if (drawsMask()) {
        queueMask(*man, rect);
    }
    man->PopDrawState();
    man->PopView();
    man->PopViewport();
}

void cHaloFX::queueSilhouette(cNGCGraphicsMan& man, int32_t peep) const {
    man.PushDrawState();
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 1, ABLEND, kBlendWhite);
    DS_SET(state, 2, LAYER, 1u);
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    // The depth test passes everywhere, so the glow takes the dancer's full outline even where
    // something stands in front.
    man.SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, PeepKey(kSilhouetteKey, peep));
    m_rider->m_model->renderNormal(gShaderMan.mWhite);
    man.PopDrawState();
}

void cHaloFX::queueCopy(cNGCGraphicsMan& man, const tHaloRect& rect, int32_t peep) const {
    if (m_grab.id == -1) {
        return;
    }
    const auto screenW = static_cast<int32_t>(man.GetScreenWidth());
    const auto screenH = static_cast<int32_t>(man.GetScreenHeight());
    man.PushDrawState();
    man.SetTexture(m_grab.id, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 0, CLAMP, kFlourishClampBoth);
    DS_SET(state, 2, LAYER, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, PeepKey(kCopyKey, peep));
    if (auto* element = tDeferredElement::New<tAdvancedScreenCaptureElement>()) {
        gDeferMan.FillHeader(*element, cShaderMan::kTEX, -1);
        element->mSourceX = static_cast<uint32_t>(rect.left);
        element->mSourceY = static_cast<uint32_t>(rect.top);
        // Four extra pixels, two texels after halving, are copied beyond the right and bottom
        // edges, so the shifted taps of glowQuad() that reach past the rectangle read copied
        // pixels and not remains of an earlier frame. The size is held to the screen's.
        element->mWidth = static_cast<uint32_t>(std::min(rect.right - rect.left + 4, screenW));
        element->mHeight = static_cast<uint32_t>(std::min(rect.bottom - rect.top + 4, screenH));
        element->mHalve = 1;
        // The copied area is cleared to black, so the white silhouette does not stay in the frame.
        element->mClear = 1;
        element->mClearColour = tRGB{0, 0, 0};
        element->mKeepFilter = 1;
        gDeferMan.Queue(*element);
    }
    man.PopDrawState();
}

// Builds the glow's quad and its five sets of texture coordinates. The quad's bottom edge is fixed
// and its top edge rises with m_intensity, with the texture cut to match, so the glow climbs the
// dancer without stretching.
void cHaloFX::glowQuad(const tHaloRect& rect, tGlowCorner out[4]) const {
    const cNGCGraphicsMan* man = TheGraphicsMan;
    const float w = man != nullptr ? static_cast<float>(man->GetScreenWidth()) : 1.0f;
    const float h = man != nullptr ? static_cast<float>(man->GetScreenHeight()) : 1.0f;
    const auto rw = static_cast<float>(rect.right - rect.left);
    const auto rh = static_cast<float>(rect.bottom - rect.top);
    // The copy is halved and starts at the grab's corner: a rectangle 200 wide in a 320-wide grab
    // uses u up to 100 / 320 = 0.3125.
    const float uMax = m_grabWidth != 0 ? (rw / 2.0f) / static_cast<float>(m_grabWidth) : 0.0f;
    const float vMax = m_grabHeight != 0 ? (rh / 2.0f) / static_cast<float>(m_grabHeight) : 0.0f;
    // For a rectangle 200 high with its top at 100, an intensity of 0.25 gives a rise of 0.75: the
    // top edge lies at 250 and v starts at 0.75 of vMax. An intensity of 1 shows the whole
    // rectangle.
    const float rise = 1.0f - m_intensity;
    const float top = static_cast<float>(rect.top) + rise * rh;
    const float xs[4] = {static_cast<float>(rect.left), static_cast<float>(rect.right),
                         static_cast<float>(rect.right), static_cast<float>(rect.left)};
    const float ys[4] = {top, top, static_cast<float>(rect.bottom),
                         static_cast<float>(rect.bottom)};
    const float us[4] = {0.0f, uMax, uMax, 0.0f};
    const float vs[4] = {rise * vMax, rise * vMax, vMax, vMax};
    // The spread is counted in screen pixels, and the grab is half as wide: on a 640-wide screen a
    // spread of 0.9 moves a tap by 0.45 texels.
    const float du = m_spread / w;
    const float dv = m_spread / h;
    const float taps[kGlowTaps][2] = {
        {0.0f, 0.0f}, {du, 0.0f}, {-du, 0.0f}, {0.0f, dv}, {0.0f, -dv}};
    for (int v = 0; v < 4; ++v) {
        out[v].x = xs[v];
        out[v].y = ys[v];
        // The quads carry the depth reported for the model, which queueGlow() and queueMask() test
        // against the depth buffer.
        out[v].z = 1.0f + rect.depth;
        for (int k = 0; k < kGlowTaps; ++k) {
            out[v].uv[k][0] = us[v] + taps[k][0];
            out[v].uv[k][1] = vs[v] + taps[k][1];
        }
    }
}

// Changes the draw state that render() has pushed and leaves it changed. queueMask() runs in the
// same state, which is why it sets each of these fields again.
void cHaloFX::queueGlow(cNGCGraphicsMan& man, const tHaloRect& rect) const {
    man.SetTexture(m_grab.id, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, kFlourishBlend);
    DS_SET(state, 0, CLAMP, kFlourishClampBoth);
    DS_SET(state, 2, LAYER, 5u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kGlowKey);

    tGlowCorner corners[4];
    glowQuad(rect, corners);
    tFlourishVertex quad[4];
    for (int v = 0; v < 4; ++v) {
        quad[v].x = corners[v].x;
        quad[v].y = corners[v].y;
        quad[v].z = corners[v].z;
        for (int k = 0; k < kGlowTaps; ++k) {
            quad[v].uv[k][0] = corners[v].uv[k][0];
            quad[v].uv[k][1] = corners[v].uv[k][1];
        }
    }
    // Alpha is divided by the number of taps, so 1 becomes 0.2. The other channels use m_divisor,
    // which lets the glow's brightness be set apart from its alpha.
    const uint8_t colour[4] = {
        FXColourByte(m_colour.r / m_divisor), FXColourByte(m_colour.g / m_divisor),
        FXColourByte(m_colour.b / m_divisor), FXColourByte(m_colour.a / 5.0f)};
    QueueFlourishKernelQuads(gShaderMan.mGlow, colour, quad, 4);
}

// Draws the silhouette once more in one flat colour. Unlike the glow it covers the whole rectangle
// whatever m_intensity is, and it reads the grab once per pixel, without the four shifted taps.
void cHaloFX::queueMask(cNGCGraphicsMan& man, const tHaloRect& rect) const {
    man.SetTexture(m_grab.id, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 1, ZWRITE, kFlourishKeepDepth);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, kFlourishBlend);
    DS_SET(state, 0, CLAMP, kFlourishClampBoth);
    DS_SET(state, 2, LAYER, 7u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kMaskKey);
    const auto rw = static_cast<float>(rect.right - rect.left);
    const auto rh = static_cast<float>(rect.bottom - rect.top);
    const float uMax = m_grabWidth != 0 ? (rw / 2.0f) / static_cast<float>(m_grabWidth) : 0.0f;
    const float vMax = m_grabHeight != 0 ? (rh / 2.0f) / static_cast<float>(m_grabHeight) : 0.0f;
    const float xs[4] = {static_cast<float>(rect.left), static_cast<float>(rect.right),
                         static_cast<float>(rect.right), static_cast<float>(rect.left)};
    const float ys[4] = {static_cast<float>(rect.top), static_cast<float>(rect.top),
                         static_cast<float>(rect.bottom), static_cast<float>(rect.bottom)};
    const float us[4] = {0.0f, uMax, uMax, 0.0f};
    const float vs[4] = {0.0f, 0.0f, vMax, vMax};
    tFXVertex quad[4];
    for (int v = 0; v < 4; ++v) {
        quad[v].x = xs[v];
        quad[v].y = ys[v];
        quad[v].z = 1.0f + rect.depth;
        quad[v].uv[0][0] = us[v];
        quad[v].uv[0][1] = vs[v];
        quad[v].colour[0] = FXColourByte(m_maskColour.r);
        quad[v].colour[1] = FXColourByte(m_maskColour.g);
        quad[v].colour[2] = FXColourByte(m_maskColour.b);
        quad[v].colour[3] = FXColourByte(m_maskColour.a);
    }
    QueueFXQuads(eFXVertexKind::kColourTexture, cShaderMan::kCLRTEX, quad, 4);
}
