#include "effects/cSpotFX.h"

#include <algorithm>
#include <cmath>

#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "effects/effect_tweakables.h"
#include "effects/fast_trig.h"
#include "effects/fx_random.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/Viewport.h"
#include "render/ngc_graphics_man.h"
#include "rvl/gx.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kOuterRadius = 0.7962658f;
constexpr float kInnerRatio = 0.5307741f;
constexpr float kPointStep = 1.2566371f;
constexpr float kInnerOffset = 0.62831855f;
constexpr float kBandTextureStep = 0.3926215f;
constexpr float kSettleTime = 1.4558847f;
constexpr int kTexFormat = 16;

struct tStarVertex {
    float x, y, z, u, v;
};

// One element colour component: 255 × the channel, kept in the register's
// range and cut to an integer.
int ElementComponent(float channel) {
    const float scaled = channel * 255.0f;
    if (!(scaled > -1024.0f)) {
        return -1024;
    }
    return scaled > 1023.0f ? 1023 : static_cast<int>(scaled);
}

// Queues one textured list drawn with the matrix-cache entry `matrix` in the
// current draw state.
void QueueStarList(uint8_t primitive, const tStarVertex* vertices, int count, int32_t matrix,
                   const int colour[4]) {
    auto* element = tDeferredElement::New<tTEXElement>();
    if (element == nullptr) {
        return;
    }
    gDeferMan.FillHeader(*element, gShaderMan.mTEXMul);
    if (!element->BeginList()) {
        return;
    }
    tDeferredElement::SetVertexDesc(kTexFormat);
    GXBegin(static_cast<GXPrimitive>(primitive), GX_VTXFMT0, static_cast<uint16_t>(count));
    for (int i = 0; i < count; ++i) {
        GXPosition3f32(vertices[i].x, vertices[i].y, vertices[i].z);
        GXTexCoord2f32(vertices[i].u, vertices[i].v);
    }
    GXEnd();
    if (!element->EndList()) {
        return;
    }
    element->mMatrixIdx = static_cast<int16_t>(matrix);
    element->SetConstantColour(colour[0], colour[1], colour[2], colour[3]);
    gDeferMan.Queue(*element);
}

// The fields every star pass shares; the caller pops.
void PushStarState(cNGCGraphicsMan& man, int texture, uint32_t clamp, uint32_t blend,
                   uint32_t key) {
    man.PushDrawState();
    *man.CurrentDrawState() = sDrawState::s_defaultDrawState;
    man.SetTexture(texture, 0);
    sDrawState& state = *man.CurrentDrawState();
    DS_SET(state, 0, CLAMP, clamp);
    DS_SET(state, 1, ABLEND, blend);
    DS_SET(state, 2, ALPHASORTKEY, key);
    DS_SET(state, 1, ZWRITE, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, LAYER, 7u);
    man.SetPixelTest(GM_ZTEST_LEQUAL, GM_ATEST_OFF, 20);
}

void StarColour(const tARGB& colour, int out[4]) {
    out[0] = ElementComponent(colour.r);
    out[1] = ElementComponent(colour.g);
    out[2] = ElementComponent(colour.b);
    out[3] = ElementComponent(colour.a);
}

}  // namespace

cSpotFX::cSpotFX() {
    reset();
}

void cSpotFX::reset() {
    m_state = kSteady;
    m_stateTimer = 0.0f;
    m_fade = 0.0f;
    for (tSpotStar& star : m_stars) {
        star = tSpotStar{};
        star.colour = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
        star.mode = kStarMode0;
    }
    for (int32_t k = 0; k < kMiniStars; ++k) {
        tSpotMiniStar& mini = m_miniStars[k];
        mini.halfSize = 20.212955f - 8.0f * (FXRandDraw() - 1.0f);
        const float a = fast_trig::kTwoPi * static_cast<float>(k) / static_cast<float>(kMiniStars);
        mini.angle = a + 0.24794042f - 0.49588084f * (FXRandDraw() - 1.0f);
        mini.distance = 108.09816f - 30.0f * (FXRandDraw() - 1.0f);
    }
}

bool cSpotFX::isActive(int32_t player) const {
    return player >= 0 && player < kStars && m_stars[player].active;
}

void cSpotFX::animateStar(tSpotStar& star) const {
    star.timer += kStep;
    if (!star.active) {
        return;
    }
    float alpha = star.targetAlpha;
    if (star.timer < kPopTime) {
        const float u = star.timer / kPopTime;
        star.height = lerp(u, star.overshoot * star.targetHeight, star.startHeight);
        alpha = lerp(u, star.targetAlpha, star.startAlpha);
    } else if (star.onTarget && star.timer < kSettleTime) {
        const float w = (star.timer - kPopTime) / kPopTime;
        star.height = lerp(w, star.targetHeight, star.overshoot * star.targetHeight);
    } else {
        star.height = star.targetHeight;
    }
    const float still = 1.0f - m_fade;
    star.angle += 2.0f * kFastSpin * still * still + star.spin;
    star.ringAngle -= kRingSpin;
    star.texturePhase += kPhaseStep;
    star.colour.a = alpha * m_fade;
}

void cSpotFX::update() {
    if (const cMsgBus* bus = cMsgBus::ms_instance) {
        for (const auto* msg = bus->ReadFrameMsg<GameEntryAnimCompleteMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            if (m_state != kFadingIn) {
                m_stateTimer = 0.0f;
                m_state = kFadingIn;
            }
        }
        if (bus->ReadFrameMsg<MusicEndedMsg>() != nullptr) {
            m_state = kFadingOut;
            m_stateTimer = 0.0f;
        }
    }
    if (m_state != kSteady) {
        m_stateTimer += kStep;
        if (m_state == kFadingIn && m_stateTimer > kFadeTime) {
            m_state = kSteady;
        }
    }
    switch (m_state) {
        case kSteady:
            m_fade = 1.0f;
            break;
        case kFadingIn:
            m_fade = m_stateTimer * 0.5f;
            break;
        case kFadingOut:
            m_fade = std::max(0.0f, 1.0f - m_stateTimer * 0.5f);
            break;
    }
    for (tSpotStar& star : m_stars) {
        animateStar(star);
    }
}

void cSpotFX::update(int32_t player, bool active, const t4Vector& position, bool onTarget,
                     int32_t mode, bool singleDancer) {
    if (player < 0 || player >= kStars) {
        return;
    }
    tSpotStar& star = m_stars[player];
    const tARGB& colour =
        singleDancer ? kSpotColorSingle : (player == 0 ? kSpotColorMulti1 : kSpotColorMulti2);
    star.colour.r = colour.r;
    star.colour.g = colour.g;
    star.colour.b = colour.b;
    star.active = active;
    if (!active) {
        return;
    }
    const auto starMode = static_cast<eStarMode>(mode);
    if (onTarget != star.onTarget || starMode != star.mode) {
        star.timer = 0.0f;
        star.overshoot = 1.0f;
        star.startHeight = star.height;
        star.targetHeight = kRestHeight;
        star.spin = 1.0f;
        star.startAlpha = star.colour.a;
        star.targetAlpha = 1.0f;
        if (onTarget) {
            switch (mode) {
                case kStarMode0:
                    star.targetHeight = kRestHeight;
                    star.spin = 1.0f;
                    star.targetAlpha = kRestAlpha;
                    break;
                case kStarMode1:
                    star.targetHeight = 22.536531f;
                    star.spin = 2.900562f;
                    star.targetAlpha = 0.8000901f;
                    break;
                case kStarMode2:
                    star.targetHeight = 39.252716f;
                    star.spin = kFastSpin;
                    star.targetAlpha = 1.0f;
                    break;
                default:
                    star.targetHeight = kRestHeight;
                    star.spin = 1.0f;
                    star.targetAlpha = 1.0f;
                    break;
            }
            if (starMode > star.mode || !star.onTarget) {
                star.overshoot = kOvershoot;
            }
        }
    }
    star.onTarget = onTarget;
    star.position = position;
    star.mode = starMode;
}

int32_t cSpotFX::computeModelViewMatrix(float angle, const t4Vector& position) const {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return -1;
    }
    // The view as the graphics processor takes it, from the view cache (the
    // engine's view with its depth axis turned round).
    const int viewIndex = man->GetDeferredViewIdx();
    if (viewIndex < 0) {
        return -1;
    }
    const float* rows = gViewMan.View(viewIndex);
    t4mat view{};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            view.m[c][r] = rows[4 * r + c];
        }
    }
    view.m[3][3] = 1.0f;
    const float radians = angle * kDegreesToRadians;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    // Row-vector form: the rotation about z, then the translation in row 3.
    t4mat model{};
    model.m[0][0] = c;
    model.m[0][1] = s;
    model.m[1][0] = -s;
    model.m[1][1] = c;
    model.m[2][2] = 1.0f;
    model.m[3][0] = position.x;
    model.m[3][1] = position.y;
    model.m[3][2] = position.z;
    model.m[3][3] = 1.0f;
    t4mat modelView{};
    for (int r = 0; r < 4; ++r) {
        for (int col = 0; col < 4; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += model.m[r][k] * view.m[k][col];
            }
            modelView.m[r][col] = sum;
        }
    }
    return gMtxCache.AddModelMatrix(modelView);
}

void cSpotFX::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    for (uint32_t player = 0; player < kStars; ++player) {
        const tSpotStar& star = m_stars[player];
        if (!star.active) {
            continue;
        }
        const int32_t slot = computeModelViewMatrix(star.angle, star.position);
        if (slot < 0) {
            continue;
        }
        renderStarSolid(slot, player);
        renderStarTexture(slot, player);
        if (star.onTarget && star.mode == kStarMode2) {
            const int32_t ring = computeModelViewMatrix(star.ringAngle, star.position);
            if (ring >= 0) {
                renderMiniStars(ring, player);
            }
        }
    }
}

void cSpotFX::renderStarSolid(int32_t matrixSlot, uint32_t player) const {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const tSpotStar& star = m_stars[player];
    const float outer = kOuterRadius * star.baseSize;
    const float inner = kInnerRatio * outer;
    float ox[5], oy[5], ix[5], iy[5];
    for (int k = 0; k < 5; ++k) {
        const float a = -fast_trig::kHalfPi + static_cast<float>(k) * kPointStep;
        const float b = a + kInnerOffset;
        ox[k] = outer * fast_trig::Cos(a);
        oy[k] = outer * fast_trig::Sin(a);
        ix[k] = inner * fast_trig::Cos(b);
        iy[k] = inner * fast_trig::Sin(b);
    }
    tStarVertex strip[kBandVertices];
    int n = 0;
    float u = star.texturePhase;
    const float top = 1.0f + star.height;
    for (int k = 0; k < 5; ++k) {
        strip[n++] = {ox[k], oy[k], top, u, 0.0f};
        strip[n++] = {ox[k], oy[k], 1.0f, u, 1.0f};
        u += kBandTextureStep;
        strip[n++] = {ix[k], iy[k], top, u, 0.0f};
        strip[n++] = {ix[k], iy[k], 1.0f, u, 1.0f};
        u += kBandTextureStep;
    }
    strip[n++] = {ox[0], oy[0], top, u, 0.0f};
    strip[n++] = {ox[0], oy[0], 1.0f, u, 1.0f};
    int colour[4];
    StarColour(star.colour, colour);
    PushStarState(man, man.getEffectTexMap(kBandTexture), 1u, 7u, kBandKey);
    QueueStarList(GX_TRIANGLESTRIP, strip, n, matrixSlot, colour);
    man.PopDrawState();
}

void cSpotFX::renderStarTexture(int32_t matrixSlot, uint32_t player) const {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    const tSpotStar& star = m_stars[player];
    const float s = star.baseSize;
    const tStarVertex quad[4] = {{-s, -s, 1.0f, 0.0f, 0.0f},
                                 {-s, s, 1.0f, 0.0f, 1.0f},
                                 {s, s, 1.0f, 1.0f, 1.0f},
                                 {s, -s, 1.0f, 1.0f, 0.0f}};
    int colour[4];
    StarColour(star.colour, colour);
    PushStarState(man, man.getEffectTexMap(kDecalTexture), 3u, 5u, kDecalKey);
    QueueStarList(GX_QUADS, quad, 4, matrixSlot, colour);
    man.PopDrawState();
}

void cSpotFX::renderMiniStars(int32_t matrixSlot, uint32_t player) const {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    tStarVertex quads[4 * kMiniStars];
    for (int32_t k = 0; k < kMiniStars; ++k) {
        const tSpotMiniStar& mini = m_miniStars[k];
        const float cx = mini.distance * fast_trig::Cos(mini.angle);
        const float cy = mini.distance * fast_trig::Sin(mini.angle);
        const float d = mini.halfSize;
        quads[4 * k + 0] = {cx - d, cy - d, 1.0f, 0.0f, 0.0f};
        quads[4 * k + 1] = {cx - d, cy + d, 1.0f, 0.0f, 1.0f};
        quads[4 * k + 2] = {cx + d, cy + d, 1.0f, 1.0f, 1.0f};
        quads[4 * k + 3] = {cx + d, cy - d, 1.0f, 1.0f, 0.0f};
    }
    // The fade's byte, its low 8 bits kept.
    const float scaled = m_fade * 255.0f;
    const int alpha = (scaled > 0.0f && scaled < 65536.0f ? static_cast<int>(scaled) : 0) & 255;
    const int colour[4] = {255, 255, 255, alpha};
    const int avatar = sAvatarTexture != nullptr ? sAvatarTexture(player) : -1;
    PushStarState(man, avatar, 3u, 7u, kMiniStarKey);
    QueueStarList(GX_QUADS, quads, 4 * kMiniStars, matrixSlot, colour);
    man.PopDrawState();
}
