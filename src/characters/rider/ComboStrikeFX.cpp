/*
 * Runs a dancer's combo strike as a small state machine held in three flags. onComboStrike() sets
 * m_strikePending, update() counts the wind-up and calls strike(), which turns on m_active and
 * asks for one silhouette capture, and onEffectEnd() brings the model, glitter and bloom back to
 * their rest values. update() works out the scale, brightness and tint progress that render()
 * turns into queued quads, so it has to run before render() in a frame. linkToRider() comes first,
 * since render() does nothing without a dancer. sLastComboerID is shared by all instances and
 * picks the one dancer whose strike draws the full-screen wash.
 */
#include "characters/rider/ComboStrikeFX.h"

#include <algorithm>

#include "characters/appearance/AvatarTexture.h"
#include "characters/rider/CharacterGlitter.h"
#include "characters/rider/ComboChargeFX.h"
#include "characters/rider/HaloFX.h"
#include "characters/rider/Rider.h"
#include "characters/rider/strike_services.h"
#include "core/math/ParticleData.h"
#include "effects/cBloom.h"
#include "effects/cVisualEffectsMan.h"
#include "effects/effect_queue.h"
#include "effects/effect_tweakables.h"
#include "effects/particle_blocks.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/Shader.h"
#include "render/cDynamicColourEmitter.h"

// Every pass sets the draw state's ZWRITE field, which keeps the depth
// buffer as it is: the after-images and the wash lie on the near plane and
// would otherwise hide the dancers drawn after them on layer 6.

int32_t cComboStrikeFX::sLastComboerID = -1;

namespace {

// The bone the particles are thrown from.
constexpr CommonBoneName kStrikeBone = static_cast<CommonBoneName>(12);
// A starting value for the blocks' texture; reset() replaces it with the avatar texture once a
// dancer is linked.
constexpr int32_t kFirstTextureSlot = 6;

// Widens a screen rectangle outwards to even pixels and clamps it to
// (0, 0, width, height).
void EvenRectangle(const t2Vector& min, const t2Vector& max, int32_t width, int32_t height,
                   int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) {
    // For min.x = 101.7 the cast gives 101 and the result is 100; for max.x = 201.5 it gives 201
    // and the result is 202. Each side is clamped one way only, so a rectangle from 700 to 800 on
    // a 640-wide screen comes out as left 698, right 640. The caller therefore has to test for an
    // empty or reversed rectangle.
    left = std::max((static_cast<int32_t>(min.x) - 1) & ~1, 0);
    top = std::max((static_cast<int32_t>(min.y) - 1) & ~1, 0);
    right = std::min((static_cast<int32_t>(max.x) + 1) & ~1, width);
    bottom = std::min((static_cast<int32_t>(max.y) + 1) & ~1, height);
}

// Null without an effects manager, and a null mBloom stays null through the cast, so callers test
// one pointer. The cast is not checked at run time: mBloom has to point to a cBloom.
cBloom* Bloom() {
    cVisualEffectsMan* effects = visualEffectsMan();
    return effects != nullptr ? static_cast<cBloom*>(effects->mBloom) : nullptr;
}

}  // namespace

// Each table has one entry per emitter. From the first to the third the life drops from about 3 to
// 1.5, the start size grows from 10 to 17 and the x spread narrows from 1000 to 400. An index out
// of range takes the nearest entry, so 7 reads entry 2.
void cComboStrikeFX::FillBlock(int32_t index, tParticleData& b) {
    static constexpr float kTimeScale[kEmitters] = {1.5080032f, 1.4975867f, 1.5065447f};
    static constexpr float kStartSize[kEmitters] = {10.0f, 12.8125f, 16.996487f};
    static constexpr float kLife[kEmitters] = {3.0030277f, 1.9996536f, 1.4999108f};
    static constexpr float kSpreadX[kEmitters] = {1000.5496f, 600.25336f, 400.31665f};
    static constexpr float kSpreadY[kEmitters] = {-2.3819449f, 0.0f, 0.0f};
    static constexpr float kSpread2Y[kEmitters] = {-0.79444861f, 0.062508322f, -0.010348533f};
    static constexpr float kSpread3Z[kEmitters] = {1499.7848f, 1100.3304f, 900.09064f};
    static constexpr float kFallZ[kEmitters] = {-249.9653f, -250.20488f, -250.67363f};
    static constexpr float kEndSize[kEmitters] = {12.5f, 16.0f, 25.003675f};
    const auto k = static_cast<size_t>(std::clamp(index, 0, kEmitters - 1));
    // Zeroing comes first, so the fields not set below hold zero whatever the block held before.
    ZeroParticleBlock(b);
    b.particlesPerFrame = 6;
    b.duration = -1.0f;
    b.timeScale = kTimeScale[k];
    b.startSize = kStartSize[k];
    b.life = kLife[k];
    b.velocityVariation1.x = kSpreadX[k];
    b.velocityVariation1.y = kSpreadY[k];
    b.velocityVariation2.y = kSpread2Y[k];
    b.velocityVariation3.z = kSpread3Z[k];
    b.terminalVelocity.z = kFallZ[k];
    // tARGB takes alpha first: the colour goes from opaque white to fully transparent white.
    b.startColour = tARGB(1.0f, 1.0f, 1.0f, 1.0f);
    b.endColour = tARGB(0.0f, 1.0f, 1.0f, 1.0f);
    b.texture = kFirstTextureSlot;
    b.blendMode = 1;
    b.endSize = kEndSize[k];
    b.textureFrames = 1;
    b.textureFrameRate = 20.0f;
}

// The emitters and blocks have to exist before reset(), which dereferences them as soon as a
// dancer is linked. Constructor and destructor live in this file because the header only
// forward-declares the types its unique_ptr members own.
cComboStrikeFX::cComboStrikeFX() {
    for (int32_t k = 0; k < kEmitters; ++k) {
        m_emitters[k] = std::make_unique<cDynamicColourEmitter>();
        m_blocks[k] = std::make_unique<tParticleData>();
        FillBlock(k, *m_blocks[k]);
    }
    reset();
}

cComboStrikeFX::~cComboStrikeFX() {
    sLastComboerID = -1;
    // The grab belongs to this object; it is given back only if it was created and the graphics
    // manager still exists.
    if (m_grab.id != -1 && TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveScreenGrabTexture(m_grab);
    }
}

void cComboStrikeFX::linkToRider(cRider* rider) {
    m_rider = rider;
    if (rider != nullptr) {
        rider->m_comboStrikeFX = this;
        m_bone = cRiderAnimModel::getModelBoneIDFromName(kStrikeBone, rider->m_character);
    }
    cNGCGraphicsMan* man = TheGraphicsMan;
    // The grab is created once, at full screen size, and kept when another dancer is linked. If
    // there was no graphics manager yet, the id is still -1 and the next link tries again.
    if (m_grab.id == -1 && man != nullptr) {
        man->CreateScreenGrabTexture(m_grab, man->GetScreenWidth(), man->GetScreenHeight(), -1,
                                     static_cast<eGMTexelFormat>(kGrabFormat), nullptr);
    }
    reset();
}

void cComboStrikeFX::setBloomWeight(float weight) const {
    if (cBloom* bloom = Bloom()) {
        bloom->mStrikeWeight = weight;
    }
}

void cComboStrikeFX::setGlitterWeight(float weight) const {
    if (m_rider != nullptr && m_rider->m_glitterFX != nullptr) {
        m_rider->m_glitterFX->m_strikeWeight = weight;
    }
}

// Flags and timers are cleared before the dancer test, so an unlinked effect is left idle too. The
// shared striker id is cleared as well, which ends the wash of whichever dancer held it.
void cComboStrikeFX::reset() {
    m_strikePending = 0;
    m_active = 0;
    m_capturePending = 0;
    m_windUpTimer = 0.0f;
    m_timer = 0.0f;
    sLastComboerID = -1;
    if (m_rider == nullptr) {
        return;
    }
    m_tintAdd = kComboTintAdd;
    const auto peep = static_cast<unsigned>(m_rider->getPeepIndex());
    m_avatarColour = gAvatarTexture.getAvatarColor(peep);
    for (int32_t k = 0; k < kEmitters; ++k) {
        cDynamicColourEmitter& emitter = *m_emitters[k];
        // The avatar texture has to be in the block before the block is handed to setupEmitter().
        m_blocks[k]->texture = gAvatarTexture.getAvatarTexture(peep);
        emitter.reset();
        emitter.setupEmitter(m_blocks[k].get(), emitter.frameTime);
        DS_SET(emitter.drawState, 1, ZTEST, static_cast<uint32_t>(GM_ZTEST_ALWAYS));
        DS_SET(emitter.drawState, 1, ASORT, 3u);
        DS_SET(emitter.drawState, 2, ALPHASORTKEY, kEmitterKey);
    }
    if (m_rider->m_model != nullptr) {
        // A fade of 0, a glitter weight of 1 and a bloom weight of 0 are the rest values;
        // onEffectEnd() sets the same three.
        m_rider->m_model->m_fade = 0.0f;
    }
    setGlitterWeight(1.0f);
    setBloomWeight(0.0f);
}

void cComboStrikeFX::onComboStrike() {
    m_strikePending = 1;
    m_windUpTimer = 0.0f;
    // With the timer already at the limit, the next update() goes straight to strike() without
    // lighting the halo.
    if ((ComboStrikeGame().gameType() & iComboStrikeGame::kKaraokeBit) != 0) {
        m_windUpTimer = kWindUpTime;
    }
}

// The emitters advance by a fixed sixtieth of a second per call, whatever step update() was given.
// Without emission they are still stepped, so that particles thrown earlier can play out.
void cComboStrikeFX::stepEmitters(const t4Vector* position, bool emit) {
    const t4Vector white(1.0f, 1.0f, 1.0f, 1.0f);
    for (auto& emitter : m_emitters) {
        if (emit) {
            emitter->update(position, nullptr, &white, true, kEmitterStep);
        } else {
            emitter->update(nullptr, nullptr, nullptr, false, kEmitterStep);
        }
    }
}

void cComboStrikeFX::update(float step) {
    // Particles can outlast the strike that threw them, so the emitters are stepped even when
    // nothing is pending or active.
    if (m_strikePending == 0 && m_active == 0) {
        stepEmitters(nullptr, false);
        return;
    }
    if (m_strikePending != 0) {
        // With steps of 0.25 s the timer reads 0.25, 0.5 and 0.75: the halo is set up at 0.38 and
        // 0.77 of the wind-up, and the third update strikes. A strike still active from before
        // keeps running below until then.
        m_windUpTimer += step;
        if (m_windUpTimer < kWindUpTime) {
            if (m_rider != nullptr && m_rider->m_haloFX != nullptr) {
                m_rider->m_haloFX->setDrawThisFrame();
                m_rider->m_haloFX->setup(kStrikeHaloColor, kStrikeHaloMaskColor,
                                         m_windUpTimer / kWindUpTime, 1.0f, kHaloSpread);
            }
        } else {
            strike();
        }
    }
    // strike() sets m_active, so the update that ends the wind-up also runs the first step of the
    // effect.
    if (m_active == 0) {
        return;
    }
    m_timer += step;
    if (m_timer >= m_duration) {
        onEffectEnd();
        stepEmitters(nullptr, false);
        return;
    }
    cRiderAnimModel* model = m_rider != nullptr ? m_rider->m_model : nullptr;
    // At 60 updates a second the timer stays within this limit for six updates, which makes the
    // emission a short burst. Row 3 of the bone matrix holds its position.
    if (m_timer <= kEmissionTime && model != nullptr) {
        const t4Matrix bone = model->getBoneMatrixScaled(m_bone);
        const t4Vector position(bone.m[3][0], bone.m[3][1], bone.m[3][2], 1.0f);
        stepEmitters(&position, true);
    } else {
        stepEmitters(nullptr, false);
    }
    // Falls from 1 to 0 in the first second and stays there. At 0.25 s the model's fade is 0.75
    // and the glitter weight 0.25, so the glitter returns as the model recovers.
    const float tint = std::max(0.0f, 1.0f - m_timer);
    if (model != nullptr) {
        model->m_fade = tint;
    }
    setGlitterWeight(1.0f - tint);
    m_tintProgress = std::min(1.0f, m_timer / m_duration);
    setBloomWeight(1.0f - m_tintProgress);
    // The scale passes 1 after about 0.07 s. At 0.5 s it is 3.14 and the brightness about 96; from
    // 0.8 s on the brightness is held at 0, long before the strike ends.
    m_afterImageScale = kAfterImageScaleBase + kAfterImageScaleRate * m_timer;
    m_afterImageBrightness = 255.0f * std::max(0.0f, 1.0f - m_timer / kAfterImageFadeTime);
}

// Restarts the timer even if an earlier strike is still active, and asks for a new capture, which
// the next render() makes. Taking over sLastComboerID ends the wash of the dancer who held it.
void cComboStrikeFX::strike() {
    m_strikePending = 0;
    m_active = 1;
    m_capturePending = 1;
    m_timer = 0.0f;
    const int32_t peep = m_rider != nullptr ? m_rider->getPeepIndex() : -1;
    sLastComboerID = peep;
    if (m_rider != nullptr && m_rider->m_comboChargeFX != nullptr) {
        m_rider->m_comboChargeFX->changeState(0);
    }
    iComboStrikeGame& game = ComboStrikeGame();
    const int32_t type = game.gameType();
    // Karaoke is tested first, so it stays silent whatever other bits are set. In co-op games the
    // sound comes from the dancer's position and is dropped if that is not available; otherwise it
    // is played without a position.
    if ((type & iComboStrikeGame::kKaraokeBit) != 0) {
        return;
    }
    if ((type & iComboStrikeGame::kCoopBit) != 0) {
        t4Vector position;
        if (game.contestantPosition(peep, position)) {
            game.playStrikeSound(&position);
        }
        return;
    }
    game.playStrikeSound(nullptr);
}

void cComboStrikeFX::onEffectEnd() {
    m_active = 0;
    m_timer = 0.0f;
    // The id is cleared only while it is still this dancer's. If dancer 0 strikes and dancer 1
    // strikes a second later, the end of dancer 0's strike must leave the id at 1, or dancer 1's
    // wash would stop early.
    if (m_rider != nullptr && sLastComboerID == m_rider->getPeepIndex()) {
        sLastComboerID = -1;
    }
    if (m_rider != nullptr && m_rider->m_model != nullptr) {
        m_rider->m_model->m_fade = 0.0f;
    }
    setGlitterWeight(1.0f);
    setBloomWeight(0.0f);
}

void cComboStrikeFX::captureDancerIfNecessary() {
    if (m_capturePending == 0) {
        return;
    }
    // Cleared before the tests below, so a strike gets one attempt: if the dancer cannot be
    // captured now, later frames do not try again.
    m_capturePending = 0;
    cNGCGraphicsMan* man = TheGraphicsMan;
    cRiderAnimModel* model = m_rider != nullptr ? m_rider->m_model : nullptr;
    if (man == nullptr || model == nullptr || !m_rider->m_visible || model->m_model == nullptr ||
        m_grab.id == -1) {
        return;
    }
    t2Vector min;
    t2Vector max;
    if (!model->m_model->getModelScreenBRect(min, max, nullptr)) {
        return;
    }
    const GXRenderModeObj& mode = *man->GetRenderMode();
    // The rectangle is kept in members because the after-images of the following frames are placed
    // and textured from it, wherever the dancer has moved since.
    EvenRectangle(min, max, mode.fbWidth, mode.efbHeight, m_left, m_top, m_right, m_bottom);

    man->PushDrawState();
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 2, LAYER, 1u);
    DS_SET(state, 1, ABLEND, 1u);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kSilhouetteKey);
    DS_SET(state, 1, ZWRITE, 1u);
    // The depth test is set to pass everywhere, so the silhouette is complete even where something
    // stands in front of the dancer.
    man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    model->renderNormal(gShaderMan.mWhite);
    man->PopDrawState();

    // A reversed rectangle would give a negative size, which the casts to uint32_t below would
    // turn into a huge one.
    if (m_right <= m_left || m_bottom <= m_top) {
        return;
    }
    man->PushDrawState();
    man->SetTexture(m_grab.id, 0);
    sDrawState& copy = *man->CurrentDrawState();
    DS_SET(copy, 0, CLAMP, 3u);
    DS_SET(copy, 2, LAYER, 1u);
    DS_SET(copy, 1, ASORT, 3u);
    DS_SET(copy, 2, ALPHASORTKEY, kCaptureKey);
    if (auto* element = tDeferredElement::New<tAdvancedScreenCaptureElement>()) {
        gDeferMan.FillHeader(*element, cShaderMan::kTEX, -1);
        element->mSourceX = static_cast<uint32_t>(m_left);
        element->mSourceY = static_cast<uint32_t>(m_top);
        element->mWidth = static_cast<uint32_t>(m_right - m_left);
        element->mHeight = static_cast<uint32_t>(m_bottom - m_top);
        // The copy keeps its full size, which render() relies on when it divides the rectangle by
        // the grab's size for its texture coordinates.
        element->mHalve = 0;
        element->mClear = 1;
        element->mClearColour = tRGB{0, 0, 0};
        gDeferMan.Queue(*element);
    }
    man->PopDrawState();
}

void cComboStrikeFX::render() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (m_rider == nullptr || man == nullptr) {
        return;
    }
    // Drawn before the m_active test, so particles still in flight stay visible after the strike
    // has ended.
    for (auto& emitter : m_emitters) {
        emitter->render(static_cast<eGMDrawLayer>(kLayer), false);
    }
    if (m_active == 0) {
        return;
    }
    // Has to come before the orthographic view is pushed: the silhouette is the model itself and
    // needs the scene's view.
    captureDancerIfNecessary();
    const auto screenW = static_cast<float>(man->GetScreenWidth());
    const auto screenH = static_cast<float>(man->GetScreenHeight());
    man->PushViewport();
    man->PushView();
    man->PushDrawState();
    man->SetViewportWindow(0.0f, 0.0f, screenW, screenH, false);
    man->SetViewportOrthographic(0.0f, 0.0f, screenW, screenH, 0.0f, 1.0f, false, false);
    man->IdentityView();
    // Limiting the wash to the last striker keeps overlapping strikes from colouring the screen
    // twice.
    if (sLastComboerID == m_rider->getPeepIndex()) {
        renderTint();
    }

    man->SetTexture(m_grab.id, 0);
    sDrawState& state = *man->CurrentDrawState();
    DS_SET(state, 1, ZWRITE, 1u);
    man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
    DS_SET(state, 1, ABLEND, 2u);
    DS_SET(state, 0, CLAMP, 3u);
    DS_SET(state, 2, LAYER, kLayer);
    DS_SET(state, 1, ASORT, 3u);
    DS_SET(state, 2, ALPHASORTKEY, kAfterImageKey);
    // The images grow about the centre of the captured rectangle. A rectangle 128 wide in a
    // 640-wide grab uses u from 0 to 0.2.
    const auto w = static_cast<float>(m_right - m_left);
    const auto h = static_cast<float>(m_bottom - m_top);
    const float cx = static_cast<float>(m_left) + w * 0.5f;
    const float cy = static_cast<float>(m_top) + h * 0.5f;
    const auto grabW = static_cast<float>(man->GetTextureWidth(m_grab.id));
    const auto grabH = static_cast<float>(man->GetTextureHeight(m_grab.id));
    const float uMax = grabW > 0.0f ? w / grabW : 0.0f;
    const float vMax = grabH > 0.0f ? h / grabH : 0.0f;
    const float halfW = w * m_afterImageScale * 0.5f;
    const float halfH = h * m_afterImageScale * 0.5f;
    tFXVertex quads[4 * kEmitters];
    // Each image is pushed out by its own offset on every side: with a half width of 64 the three
    // half widths are 64, 84 and 105 pixels. Each gets about half of the common brightness.
    for (int32_t k = 0; k < kEmitters; ++k) {
        const float d = kAfterImageOffsets[k];
        const float b = m_afterImageBrightness * kAfterImageFactors[k];
        // Held to 0..255 because converting a float outside the range of uint8_t is undefined.
        const uint8_t byte = b > 0.0f ? static_cast<uint8_t>(std::min(b, 255.0f)) : 0;
        const float xs[4] = {cx - halfW - d, cx + halfW + d, cx + halfW + d, cx - halfW - d};
        const float ys[4] = {cy - halfH - d, cy - halfH - d, cy + halfH + d, cy + halfH + d};
        const float us[4] = {0.0f, uMax, uMax, 0.0f};
        const float vs[4] = {0.0f, 0.0f, vMax, vMax};
        for (int v = 0; v < 4; ++v) {
            tFXVertex& out = quads[4 * k + v];
            out.x = xs[v];
            out.y = ys[v];
            out.z = 0.0f;
            // All four channels get the same value, so the images fade by turning black under the
            // blend that renderTint() uses for its add pass.
            std::fill(std::begin(out.colour), std::end(out.colour), byte);
            out.uv[0][0] = us[v];
            out.uv[0][1] = vs[v];
        }
    }
    // The last argument counts vertices, not quads: 12 here.
    QueueFXQuads(eFXVertexKind::kColourTexture, cShaderMan::kCLRTEX, quads, 4 * kEmitters);
    man->PopDrawState();
    man->PopView();
    man->PopViewport();
}

// Has to be called inside the pixel-sized orthographic view that render() pushes, because its
// corners are given in screen pixels.
void cComboStrikeFX::renderTint() {
    cNGCGraphicsMan* man = TheGraphicsMan;
    if (man == nullptr) {
        return;
    }
    const auto w = static_cast<float>(man->GetScreenWidth());
    const auto h = static_cast<float>(man->GetScreenHeight());
    const float p = m_tintProgress;
    const float q = 1.0f - p;
    struct tPass {
        tARGB colour;
        uint32_t blend;
        uint32_t key;
        bool multiply;
    };
    const tARGB& a = m_avatarColour;
    const tARGB& add = m_tintAdd;
    // The first pass moves from the avatar colour to white, the second from the add colour to
    // black, so the wash fades out smoothly. Halfway through, an avatar channel of 0.2 multiplies
    // by 0.6 and an add channel of 0.4 adds 0.2.
    const tPass passes[2] = {
        {tARGB(a.a * q + p, a.r * q + p, a.g * q + p, a.b * q + p), 24u, kTintMultiplyKey, true},
        {tARGB(add.a * q, add.r * q, add.g * q, add.b * q), 2u, kTintAddKey, false}};
    for (const tPass& pass : passes) {
        // Vertex colours are stored red, green, blue, alpha, while tARGB is built alpha first.
        const uint8_t rgba[4] = {FXColourByte(pass.colour.r), FXColourByte(pass.colour.g),
                                 FXColourByte(pass.colour.b), FXColourByte(pass.colour.a)};
        // A multiply by white and an add of black change nothing.
        const uint8_t idle = pass.multiply ? 255 : 0;
        if (rgba[0] == idle && rgba[1] == idle && rgba[2] == idle) {
            continue;
        }
        man->PushDrawState();
        man->SetTexture(-1, 0);
        sDrawState& state = *man->CurrentDrawState();
        DS_SET(state, 2, LAYER, kLayer);
        DS_SET(state, 1, ZWRITE, 1u);
        man->SetPixelTest(GM_ZTEST_ALWAYS, GM_ATEST_OFF, 20);
        DS_SET(state, 1, ASORT, 3u);
        DS_SET(state, 1, ABLEND, pass.blend);
        DS_SET(state, 2, ALPHASORTKEY, pass.key);
        tFXVertex quad[4];
        const float xs[4] = {0.0f, w, w, 0.0f};
        const float ys[4] = {0.0f, 0.0f, h, h};
        for (int v = 0; v < 4; ++v) {
            quad[v].x = xs[v];
            quad[v].y = ys[v];
            quad[v].z = 0.0f;
            std::copy(std::begin(rgba), std::end(rgba), std::begin(quad[v].colour));
        }
        QueueFXQuads(eFXVertexKind::kColour, cShaderMan::kCLR, quad, 4);
        man->PopDrawState();
    }
}
