#include "characters/rider/ComboChargeFX.h"

#include <algorithm>
#include <cmath>

#include "characters/rider/LuminaroFX.h"
#include "characters/rider/OnFireFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/flourish_support.h"
#include "effects/effect_queue.h"
#include "effects/effect_tweakables.h"
#include "effects/fx_random.h"
#include "render/ImmediateTypes.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"

namespace {

// The common bone of each pair of sprites, first side then second.
constexpr CommonBoneName kPairBones[cComboChargeFX::kSprites / 2] = {
    kCommonBoneHeadAim,     kCommonBoneHeadAim,      kCommonBoneLeftHand,
    kCommonBoneLeftForearm, kCommonBoneLeftClavicle, kCommonBoneLeftThigh,
    kCommonBoneLeftCalf,    kCommonBoneHeadAim,      kCommonBoneHeadAim,
    kCommonBoneRightHand,   kCommonBoneRightForearm, kCommonBoneRightClavicle,
    kCommonBoneRightThigh,  kCommonBoneRightCalf};

constexpr float kPulseFloor = 0.0200165f;
constexpr float kPulseSpan = 0.9799835f;
// Sprites on the head's aim bone sit this much higher.
constexpr float kHeadLift = 20.0f;
constexpr int32_t kLiftedPerSide = 4;
constexpr uint32_t kChargeSortKey = 10;

// The pulse runs on the console's clock in whole milliseconds, so every
// dancer's sprites of one rate pulse in step.
float PulseClock() {
    return static_cast<float>(OSTicksToMilliseconds(OSGetTick())) * 0.001f;
}

}  // namespace

cComboChargeFX::cComboChargeFX() : m_colour(kComboChargeColor) {}

void cComboChargeFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider == nullptr) {
        return;
    }
    rider->m_comboChargeFX = this;
    lookUpBones();
    prepareDrawState();
}

void cComboChargeFX::lookUpBones() {
    for (int32_t i = 0; i < kSprites; ++i) {
        m_sprites[i].bone = m_rider != nullptr ? cRiderAnimModel::getModelBoneIDFromName(
                                                     kPairBones[i / 2], m_rider->m_character)
                                               : kBoneIDNone;
    }
}

void cComboChargeFX::prepareDrawState() {
    const int texture =
        TheGraphicsMan != nullptr ? TheGraphicsMan->getEffectTexMap(kTextureSlot) : -1;
    m_drawState = FlourishDrawState(kFlourishBlend, 5u, kChargeSortKey, texture);
}

void cComboChargeFX::reset() {
    const t4Vector zero(0.0f, 0.0f, 0.0f, 0.0f);
    for (tSprite& s : m_sprites) {
        s.angle = 0.0f;
        s.fallTime = 0.0f;
        s.position = zero;
        s.fallStart = zero;
        s.fallVelocity = zero;
        s.trails[0] = zero;
        s.trails[1] = zero;
    }
    lookUpBones();
    randomize();
    prepareDrawState();
}

void cComboChargeFX::randomize() {
    for (int32_t i = 0; i < kSprites; ++i) {
        tSprite& s = m_sprites[i];
        s.baseSize = 5.2950721f + FXRandUnit() * 9.7049274f;
        s.spinRate = 2.8131115f + FXRandUnit() * 1.0643325f;
        s.pulseRate = 1.8407245f + FXRandUnit() * 3.2929168f;
        s.fallVelocity = t4Vector(-80.903465f + FXRandUnit() * 161.80693f, 0.0f, 0.0f, 1.0f);
        const float x = 10.199935f + FXRandUnit() * 15.439833f;
        const float y = -68.198425f + FXRandUnit() * 136.39685f;
        const float z = -30.696947f + FXRandUnit() * 61.393894f;
        s.offset = t4Vector(x, y, z, 1.0f);
        // The two sprites of a bone pair lie on opposite sides.
        const bool firstSide = i < kSpritesPerSide;
        const bool even = i % 2 == 0;
        if (firstSide == even) {
            s.offset.x = -s.offset.x;
        }
        const int32_t inSide = i % kSpritesPerSide;
        if (inSide < kLiftedPerSide) {
            s.offset.z += kHeadLift;
        }
    }
}

void cComboChargeFX::changeState(int32_t state) {
    m_state = state;
    m_timer = 0.0f;
    if (state == kAppearing) {
        if (m_rider != nullptr && m_rider->m_onFireFX != nullptr) {
            m_rider->m_onFireFX->stop(true, true);
        }
        if (m_rider != nullptr && m_rider->m_luminaroFX != nullptr) {
            m_rider->m_luminaroFX->stop(true);
        }
        randomize();
    } else if (state == kFalling) {
        for (tSprite& s : m_sprites) {
            s.trails[0] = s.position;
            s.trails[1] = s.position;
            s.baseSize = s.size;
            s.fallTime = std::sqrt(2.0f * std::max(0.0f, s.fallStart.z - kFloor) / kGravity);
        }
    }
}

t4Vector cComboChargeFX::moveSprite(float t, float tmax, const t4Vector& start,
                                    const t4Vector& velocity) {
    const float s = std::min(t, tmax);
    return t4Vector(start.x + velocity.x * s, start.y + velocity.y * s,
                    start.z + velocity.z * s - kGravity * 0.5f * s * s, start.w);
}

void cComboChargeFX::update(float step) {
    m_timer += step;
    float fade = 1.0f;
    if (m_state == kAppearing) {
        if (m_timer > kAppearTime) {
            m_state = kCharged;
        } else {
            fade = m_timer / kAppearTime;
        }
    } else if (m_state == kFalling) {
        if (m_timer > kFallTime) {
            m_state = kIdle;
        } else {
            fade = 1.0f - m_timer / kFallTime;
        }
    }
    if (m_state == kIdle) {
        return;
    }
    m_colour = kComboChargeColor;
    m_colour.a *= fade;
    if (m_state == kFalling) {
        updateSpriteFalling(fade);
        return;
    }
    if (m_state != kAppearing && m_state != kCharged) {
        return;
    }
    const float clock = PulseClock();
    for (tSprite& s : m_sprites) {
        s.angle += s.spinRate / 60.0f;
        s.size = s.baseSize * (kPulseSpan * std::fabs(FastCos(s.pulseRate * clock)) + kPulseFloor);
    }
    updateSpriteNormal(m_state == kAppearing ? fade : kFollow);
}

void cComboChargeFX::updateSpriteNormal(float follow) {
    for (tSprite& s : m_sprites) {
        t4Vector target = s.offset;
        if (m_rider != nullptr && s.bone != kBoneIDNone) {
            const t4Vector bone = FlourishBonePosition(*m_rider, s.bone);
            target = t4Vector(bone.x + s.offset.x, bone.y + s.offset.y, bone.z + s.offset.z, 1.0f);
        }
        s.position = s.position * follow + target * (1.0f - follow);
        s.fallStart = s.position;
    }
}

void cComboChargeFX::updateSpriteFalling(float fade) {
    for (tSprite& s : m_sprites) {
        s.position = moveSprite(m_timer, s.fallTime, s.fallStart, s.fallVelocity);
        s.size = s.baseSize * fade;
        float t = m_timer;
        for (t4Vector& trail : s.trails) {
            t = std::max(0.0f, t - kTrailStep);
            trail = moveSprite(t, s.fallTime, s.fallStart, s.fallVelocity);
        }
    }
}

namespace {

void WriteSprite(tFXVertex* out, const t4Vector& p, const t4Vector& a, const t4Vector& b,
                 const tARGB& colour) {
    const t4Vector corners[4] = {p - b + a, p - b - a, p + b - a, p + b + a};
    const float us[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float vs[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    const uint8_t bytes[4] = {FXColourByte(colour.r), FXColourByte(colour.g),
                              FXColourByte(colour.b), FXColourByte(colour.a)};
    for (int v = 0; v < 4; ++v) {
        out[v].x = corners[v].x;
        out[v].y = corners[v].y;
        out[v].z = corners[v].z;
        for (int k = 0; k < 4; ++k) {
            out[v].colour[k] = bytes[k];
        }
        out[v].uv[0][0] = us[v];
        out[v].uv[0][1] = vs[v];
    }
}

}  // namespace

void cComboChargeFX::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (m_state == kIdle || m_rider == nullptr || man == nullptr) {
        return;
    }
    t4Vector right;
    t4Vector up;
    FlourishCameraAxes(right, up);
    const bool falling = m_state == kFalling;
    tFXVertex vertices[kSprites * 12];
    int count = 0;
    for (const tSprite& s : m_sprites) {
        // A bone the dancer lacks leaves its sprite out.
        if (s.bone == kBoneIDNone) {
            continue;
        }
        const float sine = FastSin(s.angle);
        const float cosine = FastCos(s.angle);
        t4Vector a = (up * cosine + right * sine) * s.size;
        t4Vector b = (right * cosine - up * sine) * s.size;
        WriteSprite(&vertices[count], s.position, a, b, m_colour);
        count += 4;
        if (!falling) {
            continue;
        }
        tARGB colour = m_colour;
        for (const t4Vector& trail : s.trails) {
            a = a * kTrailSize;
            b = b * kTrailSize;
            colour.a *= kTrailAlpha;
            WriteSprite(&vertices[count], trail, a, b, colour);
            count += 4;
        }
    }
    if (count == 0) {
        return;
    }
    man->PushDrawState();
    *man->CurrentDrawState() = m_drawState;
    QueueFXQuads(eFXVertexKind::kColourTexture, cShaderMan::kCLRTEX, vertices, count);
    man->PopDrawState();
}
