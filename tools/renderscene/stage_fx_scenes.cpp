#include "stage_fx_scenes.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/hash/Random.h"
#include "core/math/ParticleData.h"
#include "effect_textures.h"
#include "effects/cDiscoBallFX.h"
#include "effects/cSpotFX.h"
#include "effects/cTokenParticles.h"
#include "queued_quads.h"
#include "render/ngc_graphics_man.h"

namespace renderscene {

namespace {

// The spotlight scene's stars and the disco scene's glints.
cSpotFX* gSpot = nullptr;
cDiscoBallFX* gDisco = nullptr;
// The avatar pictures of players 1 and 2 that the spotlight scene's ring
// shows.
int gAvatars[2] = {-1, -1};
// The token scene's two effects, one token each.
cTokenParticles* gTokens[2] = {nullptr, nullptr};

// The stage's floor: a dark quad over the whole screen, far away.
void QueueStageFloor() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    QuadStyle floor;
    floor.layer = 2;
    floor.alphaTest = 0;
    floor.blend = 1;
    floor.depth = 0.999f;
    QueueColourQuad(floor, 0.0f, 0.0f, 640.0f, 448.0f, 30, 26, 50, 255);
    man.PopView();
    man.PopViewport();
}

// A perspective camera 400 units in front of the stage's centre (at -y) and
// 260 up, looking down at the centre of the floor (z up).
void UseFloorCamera() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetViewportPerspective(0.8f, 10.0f, 3000.0f, 640.0f / 448.0f);
    const float eye[3] = {0.0f, -400.0f, 260.0f};
    const float distance = std::sqrt(eye[1] * eye[1] + eye[2] * eye[2]);
    const float forward[3] = {0.0f, -eye[1] / distance, -eye[2] / distance};
    const float up[3] = {0.0f, eye[2] / distance, -eye[1] / distance};
    // One view axis per column: x mirrored as the other stage cameras have
    // it, y up, z forward; the last row moves the eye to the origin.
    t4Matrix view = t4mat::Identity;
    view.m[0][0] = -1.0f;
    for (int r = 0; r < 3; ++r) {
        view.m[r][1] = up[r];
        view.m[r][2] = forward[r];
    }
    view.m[3][0] = 0.0f;
    view.m[3][1] = -(eye[0] * up[0] + eye[1] * up[1] + eye[2] * up[2]);
    view.m[3][2] = -(eye[0] * forward[0] + eye[1] * forward[1] + eye[2] * forward[2]);
    man.SetView(view);
}

}  // namespace

void DrawFxSpot() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.05f, 0.05f, 0.1f});
    if (gSpot == nullptr) {
        BindEffectTextures({{"spot", cSpotFX::kDecalTexture}, {"spob", cSpotFX::kBandTexture}});
        // The disc's avatar pictures, looked up as the game's link does.
        gAvatars[0] = AddContentPicture("data/textures/avatars.big/avatar_00.gsh.txt", "avt0");
        gAvatars[1] = AddContentPicture("data/textures/avatars.big/avatar_01.gsh.txt", "avt1");
        cSpotFX::sAvatarTexture = [](int32_t player) {
            return player >= 0 && player < 2 ? gAvatars[player] : -1;
        };
        gSpot = new cSpotFX();
        // Two dancers on their targets: the left in mode 0, the right in
        // mode 2 with its ring of the disc's avatar pictures; both settled. This camera shows +x on
        // the left, as the stage's do.
        const t4Vector left(110.0f, 0.0f, 0.0f, 1.0f);
        const t4Vector right(-110.0f, 0.0f, 0.0f, 1.0f);
        for (int i = 0; i < 120; ++i) {
            gSpot->update(0, true, left, true, cSpotFX::kStarMode0, false);
            gSpot->update(1, true, right, true, cSpotFX::kStarMode2, false);
            gSpot->update();
        }
    }
    QueueStageFloor();
    UseFloorCamera();
    gSpot->render();
}

void FinishFxSpot() {
    delete gSpot;
    gSpot = nullptr;
    cSpotFX::sAvatarTexture = nullptr;
    gAvatars[0] = -1;
    gAvatars[1] = -1;
}

void DrawFxDisco() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.02f, 0.02f, 0.06f});
    if (gDisco == nullptr) {
        BindEffectTextures({{"xgf0", cDiscoBallFX::kTextureSlot}});
        // The engine's generator from its start, whatever drew from it
        // before, so the glints' sizes and places are always the same.
        VKrandom.init();
        gDisco = new cDiscoBallFX();
        // Every glint past its delay and at its own point of a blink, each
        // turned by its place in the set.
        for (int k = 0; k < gDisco->m_count; ++k) {
            cDiscoBallFX::tGlitter& g = gDisco->m_glitters[k];
            g.delayCounter = g.startDelay;
            g.frame = 1 + k % 9;
            g.brightness = cDiscoBallFX::BlinkBrightness(g.frame, gDisco->m_blinkLength);
            g.phase = static_cast<float>(k) / static_cast<float>(gDisco->m_count);
        }
    }
    UseFloorCamera();
    const t4Vector centre(0.0f, 0.0f, 120.0f, 1.0f);
    // The ball itself: a grey square where it hangs.
    man.PushDrawState();
    man.SetTexture(-1, 0);
    man.DrawSprite(centre, t2Vector(26.0f, 26.0f), t2Vector(0.0f, 0.0f), t2Vector(1.0f, 1.0f),
                   tARGB(1.0f, 0.55f, 0.55f, 0.6f));
    man.PopDrawState();
    gDisco->RenderGlitterAround(centre);
}

void DrawFxTokens() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.05f, 0.05f, 0.1f});
    if (gTokens[0] == nullptr) {
        // The engine's generator from its start: the emitter's seeds come
        // from it.
        VKrandom.init();
        // Nothing in the game starts a token; the scene gives each effect's
        // first token the emitter and runs it: the left one to age 12, its
        // last emitting update, the right one to age 90, its burst rising
        // and fading. This camera shows +x on the left.
        const t4Vector places[2] = {t4Vector(110.0f, 0.0f, 40.0f, 1.0f),
                                    t4Vector(-110.0f, 0.0f, 40.0f, 1.0f)};
        const int32_t ages[2] = {12, 90};
        for (int k = 0; k < 2; ++k) {
            gTokens[k] = new cTokenParticles();
            // The block's picture: the spotlight's band ("spob").
            BindEffectTextures({{"spob", gTokens[k]->m_block[0].texture}});
            cTokenParticles::tTokenRecord& token = gTokens[k]->m_tokens[0];
            token.active = true;
            token.emitterIndex = 0;
            token.position = places[k];
            while (token.age < ages[k]) {
                gTokens[k]->update();
            }
        }
    }
    QueueStageFloor();
    UseFloorCamera();
    for (cTokenParticles* tokens : gTokens) {
        tokens->render();
    }
}

void FinishFxTokens() {
    for (cTokenParticles*& tokens : gTokens) {
        delete tokens;
        tokens = nullptr;
    }
}

void FinishFxDisco() {
    delete gDisco;
    gDisco = nullptr;
}

}  // namespace renderscene
