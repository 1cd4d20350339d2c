#include "effects/cDiscoBallFX.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/hash/HashName.h"
#include "core/hash/Random.h"
#include "core/system/system_timer.h"
#include "effects/fast_trig.h"
#include "render/ngc_graphics_man.h"
#include "world/stream/cWorld.h"
#include "world/world_records.h"

namespace {

// A uniform value in [0, 1) from the engine's generator: its low 23 bits as
// the mantissa of a float in [1, 2).
float UnitRandom() {
    return std::bit_cast<float>((VKrand() & 0x7FFFFFu) | 0x3F800000u) - 1.0f;
}

}  // namespace

cDiscoBallFX::cDiscoBallFX() {
    ResetGlitterData();
}

void cDiscoBallFX::ResetGlitterData() {
    m_count = 40;
    m_blinkLength = 10;
    m_randomPhaseOffsets = false;
    m_randomSizes = true;
    m_smallestSize = 10;
    m_largestSize = 20;
    m_count = std::min(m_count, kMaxGlitters);
    for (int32_t k = 0; k < m_count; ++k) {
        tGlitter& g = m_glitters[k];
        g.frame = 0;
        g.startDelay = static_cast<int32_t>(93.0f + 407.0f * UnitRandom());
        g.delayCounter = 0;
        g.needsNewPosition = true;
        g.offset = t4Vector(0.0f, 0.0f, 0.0f, 0.0f);
        g.brightness = 0.0f;
        g.phaseOffset = m_randomPhaseOffsets ? 300.0f * UnitRandom() : 0.0f;
        g.size = m_randomSizes
                     ? m_smallestSize +
                           static_cast<int32_t>(static_cast<float>(m_largestSize - m_smallestSize) *
                                                UnitRandom())
                     : m_largestSize;
    }
}

void cDiscoBallFX::update() {
    if (cRenderToggles::m_DisableDiscoBall == 0) {
        TickDiscoBallSprites();
    }
}

void cDiscoBallFX::render() {
    if (cRenderToggles::m_DisableDiscoBall == 0) {
        RenderDiscoBallGlitter();
    }
}

float cDiscoBallFX::BlinkBrightness(int32_t frame, int32_t length) {
    if (length <= 0) {
        return 0.0f;
    }
    return fast_trig::Sin(fast_trig::kPi * static_cast<float>(frame) / static_cast<float>(length));
}

void cDiscoBallFX::TickDiscoBallSprites() {
    for (int32_t k = 0; k < m_count; ++k) {
        tGlitter& g = m_glitters[k];
        if (g.delayCounter < g.startDelay) {
            ++g.delayCounter;
            continue;
        }
        const float turns = (g.phaseOffset + static_cast<float>(TIMER_gettick())) / kSpinTicks;
        g.phase = turns - std::floor(turns);
        ++g.frame;
        if (g.frame >= m_blinkLength) {
            g.frame = 0;
            g.needsNewPosition = true;
            g.brightness = 0.0f;
        } else {
            g.brightness = BlinkBrightness(g.frame, m_blinkLength);
        }
    }
}

void cDiscoBallFX::RenderDiscoBallGlitter() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    cWorld* world = cWorld::m_pTheWorld;
    if (man == nullptr || world == nullptr) {
        return;
    }
    const tInstanceRecord* ball = world->getInstanceByHash(GetHashValue64(kBallName));
    if (ball == nullptr) {
        return;
    }
    RenderGlitterAround(
        t4Vector(ball->m_matrix.m[3][0], ball->m_matrix.m[3][1], ball->m_matrix.m[3][2], 1.0f));
}

void cDiscoBallFX::RenderGlitterAround(const t4Vector& centre) {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    man->PushDrawState();
    man->PushViewport();
    man->PushView();
    for (int32_t k = 0; k < m_count; ++k) {
        tGlitter& g = m_glitters[k];
        if (g.needsNewPosition && g.delayCounter >= g.startDelay) {
            const float x = 2.0f * UnitRandom() - 1.0f;
            const float y = 2.0f * UnitRandom() - 1.0f;
            const float z = 2.0f * UnitRandom() - 1.0f;
            const float lengthSquared = x * x + y * y + z * z;
            if (lengthSquared != 0.0f) {
                const float scale = kRadius / std::sqrt(lengthSquared);
                g.offset = t4Vector(x * scale, y * scale, z * scale, 0.0f);
            }
            g.needsNewPosition = false;
        }
        man->SetTexture(man->getEffectTexMap(kTextureSlot), 0);
        sDrawState& state = *man->CurrentDrawState();
        DS_SET(state, 1, ZWRITE, 1u);  // set: no depth writes
        man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
        DS_SET(state, 1, ABLEND, 7u);
        DS_SET(state, 0, CLAMP, 0u);
        DS_SET(state, 2, LAYER, 5u);
        DS_SET(state, 1, ASORT, 3u);
        DS_SET(state, 2, ALPHASORTKEY, kSortKey);
        const t4Vector at(centre.x + g.offset.x, centre.y + g.offset.y, centre.z + g.offset.z,
                          1.0f);
        const auto size = static_cast<float>(g.size);
        man->DrawRotatedSprite(at, t2Vector(size, size), t2Vector(0.0f, 0.0f), t2Vector(1.0f, 1.0f),
                               tARGB(g.brightness, 1.0f, 1.0f, 1.0f), fast_trig::kTwoPi * g.phase,
                               1);
    }
    man->PopView();
    man->PopViewport();
    man->PopDrawState();
}
