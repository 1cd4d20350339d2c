#include "effects/cLuminaroTintFX.h"

#include <algorithm>
#include <cmath>

#include "core/app/app_man.h"
#include "effects/effect_queue.h"
#include "effects/effect_tweakables.h"
#include "effects/fx_random.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"

namespace {

constexpr tARGB kOpaqueWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr float kStarSizeRange = 64.75618f;
constexpr float kStarSizeMin = 10.966162f;
constexpr float kStarSpeed = -35.54475f;
constexpr float kFrameRate = 60.0f;

float Luminance(const tARGB& c) {
    return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
}

sDrawState TintDrawState(uint32_t blend, uint32_t layer, uint32_t key) {
    sDrawState state = sDrawState::s_defaultDrawState;
    DS_SET(state, 1, ZWRITE, 1u);
    DS_SET(state, 1, ZTEST, static_cast<uint32_t>(GM_ZTEST_ALWAYS));
    DS_SET(state, 1, ATEST, static_cast<uint32_t>(GM_ATEST_OFF));
    DS_SET(state, 1, ATESTREF, 0u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 1, ABLEND, blend);
    DS_SET(state, 2, LAYER, layer);
    DS_SET(state, 2, ALPHASORTKEY, key);
    return state;
}

bool IsOpaqueWhite(const tARGB& c) {
    return c.a == 1.0f && c.r == 1.0f && c.g == 1.0f && c.b == 1.0f;
}

}  // namespace

cLuminaroTintFX::cLuminaroTintFX() {
    reset();
}

void cLuminaroTintFX::reset() {
    m_lastFrame = 0;
    m_nextSpawnFrame = 0;
    m_tintState = TintDrawState(24u, 5u, 500u);
    m_starState = TintDrawState(7u, 7u, 150u);
    m_starState.tex.fields[8] = static_cast<uint16_t>(
        TheGraphicsMan != nullptr ? TheGraphicsMan->getEffectTexMap(kStarSlot) : -1);
    m_tints[0] = kOpaqueWhite;
    m_tints[1] = kOpaqueWhite;
    for (tTintStar& star : m_stars) {
        star.active = false;
    }
}

void cLuminaroTintFX::setPlayerTintColor(const tARGB& colour, unsigned int player) {
    if (player >= static_cast<unsigned int>(kPlayers)) {
        return;
    }
    m_tints[player] = colour;
}

float cLuminaroTintFX::StarHalfSize(float draw) {
    return (draw - 1.0f) * kStarSizeRange + kStarSizeMin;
}

float cLuminaroTintFX::StarSpeed(float halfSize) {
    return kStarSpeed * std::sqrt(halfSize);
}

void cLuminaroTintFX::update() {
    const uint32_t frame = cAppMan::TheAppMan != nullptr ? cAppMan::TheAppMan->getFrameCount() : 0;
    const float dt = m_lastFrame == 0 ? 0.0f : static_cast<float>(frame - m_lastFrame) / kFrameRate;
    m_lastFrame = frame;
    bool spawn = false;
    if (m_nextSpawnFrame <= frame) {
        m_nextSpawnFrame = frame + kSpawnFrames;
        spawn = true;
    }
    const float width =
        TheGraphicsMan != nullptr ? static_cast<float>(TheGraphicsMan->GetScreenWidth()) : 0.0f;
    const float height =
        TheGraphicsMan != nullptr ? static_cast<float>(TheGraphicsMan->GetScreenHeight()) : 0.0f;
    for (tTintStar& star : m_stars) {
        if (star.active) {
            if (star.position.y < -star.halfSize) {
                star.active = false;
            } else {
                star.position.y += star.speed * dt;
            }
        } else if (spawn) {
            spawn = false;
            star.active = true;
            star.halfSize = StarHalfSize(FXRandDraw());
            star.speed = StarSpeed(star.halfSize);
            star.position.x = (FXRandDraw() - 1.0f) * width;
            star.position.y = star.halfSize + height;
        }
    }
}

const tARGB& cLuminaroTintFX::chosenTint() const {
    return Luminance(m_tints[1]) < Luminance(m_tints[0]) ? m_tints[1] : m_tints[0];
}

float cLuminaroTintFX::AlphaScale(const tARGB& tint) {
    const float reference = 1.0f - Luminance(kLuminaroTintColor);
    if (!(reference > 0.0f)) {
        return 0.0f;
    }
    return (1.0f - Luminance(tint)) / reference;
}

uint8_t cLuminaroTintFX::StarAlpha(float alphaScale) {
    const float alpha = alphaScale * 255.0f;
    if (!(alpha > 0.0f)) {
        return 0;
    }
    return alpha >= 255.0f ? 255 : static_cast<uint8_t>(alpha);
}

void cLuminaroTintFX::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    const tARGB tint = chosenTint();
    if (IsOpaqueWhite(tint)) {
        for (tTintStar& star : m_stars) {
            star.active = false;
        }
        return;
    }
    if (man == nullptr) {
        return;
    }
    const auto width = static_cast<float>(man->GetScreenWidth());
    const auto height = static_cast<float>(man->GetScreenHeight());
    man->PushViewport();
    man->PushView();
    man->IdentityView();
    man->SetViewportOrthographic(0.0f, 0.0f, width, height, 0.0f, 1.0f, false, false);
    renderTint(tint);
    renderStars(AlphaScale(tint));
    man->PopView();
    man->PopViewport();
}

void cLuminaroTintFX::renderTint(const tARGB& colour) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    const auto width = static_cast<float>(man->GetScreenWidth());
    const auto height = static_cast<float>(man->GetScreenHeight());
    const float xs[4] = {0.0f, 0.0f, width, width};
    const float ys[4] = {0.0f, height, height, 0.0f};
    tFXVertex quad[4];
    for (int v = 0; v < 4; ++v) {
        quad[v].x = xs[v];
        quad[v].y = ys[v];
        quad[v].z = 0.0f;
        quad[v].colour[0] = FXColourByte(colour.r);
        quad[v].colour[1] = FXColourByte(colour.g);
        quad[v].colour[2] = FXColourByte(colour.b);
        quad[v].colour[3] = FXColourByte(colour.a);
    }
    man->PushDrawState();
    *man->CurrentDrawState() = m_tintState;
    QueueFXQuads(eFXVertexKind::kColour, cShaderMan::kCLR, quad, 4);
    man->PopDrawState();
}

void cLuminaroTintFX::renderStars(float alphaScale) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    tFXVertex quads[4 * kStars];
    int count = 0;
    for (const tTintStar& star : m_stars) {
        if (!star.active) {
            continue;
        }
        const float s = star.halfSize;
        const float x = star.position.x;
        const float y = star.position.y;
        const float xs[4] = {x - s, x + s, x + s, x - s};
        const float ys[4] = {y + s, y + s, y - s, y - s};
        const float us[4] = {0.0f, 1.0f, 1.0f, 0.0f};
        const float vs[4] = {1.0f, 1.0f, 0.0f, 0.0f};
        for (int v = 0; v < 4; ++v) {
            tFXVertex& out = quads[count++];
            out.x = xs[v];
            out.y = ys[v];
            out.z = 0.0f;
            out.uv[0][0] = us[v];
            out.uv[0][1] = vs[v];
        }
    }
    if (count == 0) {
        return;
    }
    man->PushDrawState();
    *man->CurrentDrawState() = m_starState;
    if (auto* element = static_cast<tTEXElement*>(
            QueueFXQuads(eFXVertexKind::kTexture, gShaderMan.mTEXMul, quads, count))) {
        element->SetConstantColour(255, 255, 255, StarAlpha(alphaScale));
    }
    man->PopDrawState();
}
