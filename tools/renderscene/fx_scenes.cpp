#include "fx_scenes.h"

#include "effects/cBloom.h"
#include "effects/cScreenLights.h"
#include "effects/cScreenTint.h"
#include "effects/cTransitionMan.h"
#include "queued_quads.h"
#include "render/Shader.h"
#include "render/ngc_graphics_man.h"

namespace renderscene {

namespace {

void QueueBars() {
    QuadStyle style;
    style.layer = 3;
    style.alphaTest = 0;
    style.blend = 1;
    const uint8_t bars[6][3] = {{255, 255, 255}, {200, 200, 200}, {230, 60, 60},
                                {60, 200, 80},   {70, 90, 230},   {40, 40, 40}};
    for (int i = 0; i < 6; ++i) {
        QueueColourQuad(style, 40.0f + 95.0f * static_cast<float>(i), 40.0f, 90.0f, 368.0f,
                        bars[i][0], bars[i][1], bars[i][2], 255);
    }
}

struct BloomScene {
    tScreenGrabHandle colour;
    tScreenGrabHandle intensity;
    cBloom* bloom = nullptr;
};

BloomScene* gBloom = nullptr;

void DrawBloom(int32_t previewStage) {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.0f, 0.0f, 0.0f});
    if (gBloom == nullptr) {
        gBloom = new BloomScene;
        const unsigned w = man.GetScreenWidth();
        const unsigned h = man.GetScreenHeight();
        // The game's two full-size grabs, as the game module makes them.
        man.CreateScreenGrabTexture(gBloom->intensity, w, h, -1, static_cast<eGMTexelFormat>(17),
                                    nullptr);
        man.CreateScreenGrabTexture(gBloom->colour, w, h, -1, static_cast<eGMTexelFormat>(0),
                                    nullptr);
        cBloom::s_gameColourGrab = &gBloom->colour;
        cBloom::s_gameIntensityGrab = &gBloom->intensity;
        gBloom->bloom = new cBloom();
        gBloom->bloom->m_belinIntensity = 0.5f;
    }
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    QuadStyle floor;
    floor.layer = 3;
    floor.alphaTest = 0;
    floor.blend = 1;
    const auto w = static_cast<float>(man.GetScreenWidth());
    const auto h = static_cast<float>(man.GetScreenHeight());
    QueueColourQuad(floor, 0.0f, 0.0f, w, h, 24, 20, 40, 255);
    QueueColourQuad(floor, 0.0f, h * 0.5f - 12.0f, w, 24.0f, 255, 250, 220, 255);
    QueueColourQuad(floor, w * 0.5f - 40.0f, h * 0.25f, 80.0f, 20.0f, 120, 200, 255, 255);
    man.PopView();
    man.PopViewport();
    cBloom::m_PreviewStage = previewStage;
    gBloom->bloom->render();
    cBloom::m_PreviewStage = 10;
}

// The transition scene: a still grab of colour bars drawn over a new
// screen by two transitions of the same phases, one per view, each drawing
// its own half.
class cHalfScreenTransition final : public cTransitionObj {
public:
    explicit cHalfScreenTransition(int half) : m_half(half) {}
    // The manager has set the layer, the blending and the grab as texture
    // 0; the overlay space is 640 × 480.
    void render(float opacity) override {
        const float left = 320.0f * static_cast<float>(m_half);
        const float s0 = 0.5f * static_cast<float>(m_half);
        const auto alpha = static_cast<uint8_t>(opacity * 255.0f);
        QueueTexturedQuadAsSet(cShaderMan::kCLRTEX, left, 0.0f, 320.0f, 480.0f, s0, s0 + 0.5f, 255,
                               255, 255, alpha);
    }

private:
    int m_half;
};

class cSceneTransitionGame final : public iTransitionGame {
public:
    int32_t currentView() override { return m_view; }
    int32_t m_view = 0;
};

struct TransitionScene {
    cSceneTransitionGame game;
    tScreenGrabHandle grab;
    cTransitionMan* managers[cTransitionMan::kViews] = {nullptr, nullptr};
};

TransitionScene* gTransition = nullptr;

}  // namespace

void DrawFxTransition() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.1f, 0.1f, 0.1f});
    if (gTransition == nullptr) {
        gTransition = new TransitionScene;
        man.CreateScreenGrabTexture(gTransition->grab, man.GetScreenWidth(), man.GetScreenHeight(),
                                    -1, GM_TEXFMT_RGB565, nullptr);
        SetTransitionGame(&gTransition->game);
        // Nothing in the game starts a transition: the scene starts one per
        // view with fade-in 0.5 s, hold 1.0 s and fade-out 0.5 s over its
        // own grab, then runs view 0's to the middle of its fade-in (15
        // updates) and view 1's into its hold (60 updates).
        const int updates[cTransitionMan::kViews] = {15, 60};
        for (int view = 0; view < cTransitionMan::kViews; ++view) {
            auto* transition = new cTransitionMan(3, view);
            transition->m_fadeIn = 0.5f;
            transition->m_holdTime = 1.0f;
            transition->m_fadeOut = 0.5f;
            transition->m_first = new cHalfScreenTransition(view);
            transition->m_second = new cHalfScreenTransition(view);
            transition->m_useGrab = true;
            transition->m_grab = gTransition->grab;
            transition->m_time = 0.0f;
            transition->m_active = true;
            for (int k = 0; k < updates[view]; ++k) {
                transition->update();
            }
            gTransition->managers[view] = transition;
        }
    }
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    // The old screen, grabbed before the new one covers it.
    QueueBars();
    man.TakeScreenGrab(gTransition->grab, false, static_cast<eGMDrawLayer>(4));
    QuadStyle next;
    next.layer = 5;
    next.alphaTest = 0;
    next.blend = 1;
    const auto w = static_cast<float>(man.GetScreenWidth());
    const auto h = static_cast<float>(man.GetScreenHeight());
    QueueColourQuad(next, 0.0f, 0.0f, w, h, 20, 40, 70, 255);
    QueueColourQuad(next, 0.0f, h * 0.5f - 30.0f, w, 60.0f, 250, 190, 60, 255);
    man.PopView();
    man.PopViewport();
    for (int view = 0; view < cTransitionMan::kViews; ++view) {
        gTransition->game.m_view = view;
        gTransition->managers[view]->render();
    }
}

void FinishFxTransition() {
    if (gTransition == nullptr) {
        return;
    }
    for (cTransitionMan*& transition : gTransition->managers) {
        // The grab is the scene's: the managers end without releasing it.
        transition->m_grab = tScreenGrabHandle{};
        delete transition;
        transition = nullptr;
    }
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveScreenGrabTexture(gTransition->grab);
    }
    SetTransitionGame(nullptr);
    delete gTransition;
    gTransition = nullptr;
}

void DrawFxTint() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.1f, 0.1f, 0.1f});
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    QueueBars();
    man.PopView();
    man.PopViewport();
    const float tint[6] = {1.0f, 0.93f, 0.86f, 0.15f, 0.05f, 0.0f};
    for (int c = 0; c < 6; ++c) {
        cScreenTint::m_tintInfo[c] = tint[c];
    }
    cScreenTint screenTint;
    screenTint.render();
}

void DrawFxFlash() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetScreenClearColour(tRGB{0.1f, 0.1f, 0.1f});
    man.PushViewport();
    man.PushView();
    UseScreenProjection();
    QueueBars();
    man.PopView();
    man.PopViewport();
    // Nothing in the game spawns a flash: the scene gives the flashes one
    // emitter of a warm light and one flash of it at full strength (its age
    // between the fade in and the fade out; the flash clock stands at 0
    // without an application). The emitter spawns nothing more.
    cScreenLights lights;  // made with no emitters or flashes
    cScreenLights::FlashEmitter_t& emitter = cScreenLights::m_Emitters[0];
    emitter = cScreenLights::FlashEmitter_t{};
    emitter.m_endTime = 1.0e6f;
    emitter.m_nextEmission = 1.0e6f;
    emitter.m_tint = tARGB(0.0f, 1.0f, 0.85f, 0.55f);
    emitter.m_fill = tARGB(0.0f, 0.45f, 0.35f, 0.15f);
    emitter.m_fadeInEnd = 0.05f;
    emitter.m_fullEnd = 0.1f;
    emitter.m_fadeOutEnd = 0.2f;
    emitter.m_liveParticles = 1;
    cScreenLights::m_EmittersNum = 1;
    cScreenLights::FlashParticle_t& flash = cScreenLights::m_Particles[0];
    flash = cScreenLights::FlashParticle_t{};
    flash.m_emitter = &emitter;
    flash.m_birthTime = -0.075f;
    flash.m_strength = 1.0f;
    cScreenLights::m_ParticlesNum = 1;
    // A neutral tint, then the flash folded into it, as the manager runs
    // the flashes just before the tint.
    const float neutral[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 6; ++c) {
        cScreenTint::m_tintInfo[c] = neutral[c];
    }
    lights.update();
    lights.render();
    cScreenTint screenTint;
    screenTint.render();
}

void FinishFxFlash() {
    // No emitters or flashes, both views neutral again.
    cScreenLights lights;
    lights.update();
    cScreenLights::m_Emitters[0] = cScreenLights::FlashEmitter_t{};
    cScreenLights::m_Particles[0] = cScreenLights::FlashParticle_t{};
    const float neutral[6] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    for (int c = 0; c < 6; ++c) {
        cScreenTint::m_tintInfo[c] = neutral[c];
    }
}

void DrawFxBloom() {
    DrawBloom(10);
}

void DrawFxBloomStage4() {
    DrawBloom(4);
}

void FinishFxBloom() {
    if (gBloom == nullptr) {
        return;
    }
    delete gBloom->bloom;
    if (TheGraphicsMan != nullptr) {
        TheGraphicsMan->RemoveScreenGrabTexture(gBloom->colour);
        TheGraphicsMan->RemoveScreenGrabTexture(gBloom->intensity);
    }
    cBloom::s_gameColourGrab = nullptr;
    cBloom::s_gameIntensityGrab = nullptr;
    delete gBloom;
    gBloom = nullptr;
}

}  // namespace renderscene
