// The drawing side of the in-game module: the frame, the culling of each
// view, the visible models and the in-game anti-aliasing switch with its
// captured-frame cross-fade.

#include "effects/cBloom.h"
#include "gameflow/game/cGame.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/render/FrustumIntersector.h"
#include "gameflow/render/cGameViewMan.h"
#include "gameflow/render/cGroupControlMan.h"
#include "gameflow/render/cOcclusionMan.h"
#include "gameflow/render/game_renderer.h"
#include "render/RenderToggles.h"
#include "render/shape/Shape.h"
#include "world/cObjectInterface.h"
#include "world/cVKNash.h"
#include "world/camera/QoxCamera.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cWorldInterface.h"

namespace {

// The buckets of world object nodes, in drawing order.
constexpr int gRenderBuckets[] = {1, 5, 6, 2, 3, 4};

// One view has the bits 1024 and 2048, two views only 1024; a crossing model adds 32, giving 3104
// or 1056.
constexpr int32_t kOneViewModelFlags = 3072;
constexpr int32_t kTwoViewModelFlags = 1024;
constexpr int32_t kCrossingModelFlag = 32;
// Per frame while anti-aliasing is wanted, and while it is not.
constexpr float kFadeStepOn = 0.050016653f;
// Starting from 0, the fade lasts 20 frames while anti-aliasing is wanted (20 x 0.0500167 is just
// over 1) and about 60 once it is not.
constexpr float kFadeStepOff = 1.0f / 60.0f;
constexpr eGMTexelFormat kAAGrabFormat = static_cast<eGMTexelFormat>(17);
constexpr eGMTexelFormat kColourGrabFormat = static_cast<eGMTexelFormat>(0);

// While anti-aliasing is wanted the grab stands in for the views; once it
// is not, each frame of the fade grabs itself and the grab fades over it.
iGameRenderer::eCaptureShown CaptureShown(bool aaWanted) {
    return aaWanted ? iGameRenderer::eCaptureShown::kInsteadOfViews
                    : iGameRenderer::eCaptureShown::kOverItsFrame;
}

// A running load-screen transition covers the screen: the views are not
// drawn under it.
bool TransitionCoversScreen() {
    cLoadScreenTransMan* transitions =
        KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr;
    if (transitions == nullptr) {
        return false;
    }
    const int32_t state = transitions->getState();
    // A transition that is merely readied covers the screen only when it started from the game.
    return state == cLoadScreenTransMan::kRunning || state == cLoadScreenTransMan::kLoadComplete ||
           state == cLoadScreenTransMan::kWaitingForFade ||
           (state == cLoadScreenTransMan::kReadied && transitions->isFromGame());
}

// The world's pictures registered with the graphics manager under the ids
// its materials name, while a game is loaded.
class cGameWorldTextures final : public iWorldTextures {
public:
    int addTexture(const uint8_t* shape, uint32_t size, const char* name, int id) override {
        // The size becomes an int below, so anything above the largest int is refused. The -1 of a
        // refusal is an id that removeTexture ignores.
        if (TheGraphicsMan == nullptr || size > 0x7FFFFFFFu) {
            return -1;
        }
        const KilnShape::Shape picture = KilnShape::Shape::InImage(shape, static_cast<int>(size));
        return TheGraphicsMan->AddTexture(&picture, name, GM_TEXLOCK_NONE, true, id);
    }
    void removeTexture(int id) override {
        if (TheGraphicsMan != nullptr && id >= 0) {
            TheGraphicsMan->RemoveTexture(id);
        }
    }
};

cGameWorldTextures gWorldTextures;

// The game's drawing of world object nodes (animated and moving instances):
// through the game renderer's clip test and net matrix and the graphics
// manager's model drawing.
class cGameObjectRenderer final : public iObjectRenderer {
public:
    int32_t ClipBoundBox(const tBoundBox& box, const t4Matrix& netMatrix) override {
        return GameRenderer().ClipBoundBox(box.min, box.max, netMatrix);
    }
    const t4Matrix& GetNetMatrix() override {
        // The caller gets a reference to this member, not to a temporary; the next call overwrites
        // it, so a matrix needed for longer must be copied.
        m_net = GameRenderer().NetMatrix();
        return m_net;
    }
    const t4Matrix& GetView() override {
        const t4Matrix* view = TheGraphicsMan != nullptr ? TheGraphicsMan->GetView() : nullptr;
        // Without a graphics manager or a view the identity is handed out, so the reference is
        // valid in either case.
        m_view = view != nullptr ? *view : t4Matrix(t4mat::Identity);
        return m_view;
    }
    void RenderModel(const tInstanceRecord* instance, const tMaterialBlockRecord* materials,
                     const t4Matrix& transform, float alpha, const t4Matrix* partMatrices,
                     const t4Matrix* textureMatrix, int32_t flags) override {
        if (TheGraphicsMan != nullptr) {
            TheGraphicsMan->RenderModel(instance, materials, transform, alpha, partMatrices,
                                        textureMatrix, flags);
        }
    }
    // The indicator beam is not drawn: nothing tracks a spline yet.
    void PushDrawState(const tObjectDrawState&) override {}
    void PopDrawState() override {}
    void RenderTriStrip(int32_t, const tIndicatorVertex*, bool, bool) override {}

private:
    t4Matrix m_net = t4mat::Identity;
    t4Matrix m_view = t4mat::Identity;
};

cGameObjectRenderer gObjectRenderer;

// Only widens the box, so it must already hold a real point: a box left at zero would always take
// in the origin.
void Grow(tBoundBox& box, const t4Vector& p) {
    box.min.x = p.x < box.min.x ? p.x : box.min.x;
    box.min.y = p.y < box.min.y ? p.y : box.min.y;
    box.min.z = p.z < box.min.z ? p.z : box.min.z;
    box.max.x = p.x > box.max.x ? p.x : box.max.x;
    box.max.y = p.y > box.max.y ? p.y : box.max.y;
    box.max.z = p.z > box.max.z ? p.z : box.max.z;
}

// Scales x, y and z but sets w to 1, so the result is a point whatever the w of the sum was.
t4Vector Scaled(float s, const t4Vector& v) {
    return t4Vector(s * v.x, s * v.y, s * v.z, 1.0f);
}

}  // namespace

// Creates the occluders and group controls and lends them to the world and object services, which
// hold plain pointers while the game keeps ownership. destroyRenderers must therefore run before
// these objects go away.
void cGame::createRenderers() {
    m_occlusion = new cOcclusionMan();
    m_groupControls = new cGroupControlMan();
    tWorldServices& world = cWorldInterface::services();
    world.m_occlusion = m_occlusion;
    world.m_groupControls = m_groupControls;
    // A texture service installed earlier is kept; only an empty place is filled.
    if (world.m_textures == nullptr) {
        world.m_textures = &gWorldTextures;
    }
    ObjectServices().m_curtains = m_occlusion;
    ObjectServices().m_renderer = &gObjectRenderer;
}

// Undoes createRenderers and createViews. Each shared pointer is cleared only if it still points
// to this game's object, so a service installed by someone else in the meantime survives.
void cGame::destroyRenderers() {
    tWorldServices& world = cWorldInterface::services();
    if (world.m_occlusion == m_occlusion) {
        world.m_occlusion = nullptr;
    }
    if (world.m_groupControls == m_groupControls) {
        world.m_groupControls = nullptr;
    }
    if (world.m_textures == &gWorldTextures) {
        world.m_textures = nullptr;
    }
    if (ObjectServices().m_curtains == m_occlusion) {
        ObjectServices().m_curtains = nullptr;
    }
    if (ObjectServices().m_renderer == &gObjectRenderer) {
        ObjectServices().m_renderer = nullptr;
    }
    // Deleted only after the services have let go, so none of them is left with a pointer to freed
    // memory.
    delete m_occlusion;
    m_occlusion = nullptr;
    delete m_groupControls;
    m_groupControls = nullptr;
    for (FrustumIntersector*& intersector : m_intersectors) {
        delete intersector;
        // Null marks the place as empty, which is what createViews looks for when it builds the
        // intersectors again.
        intersector = nullptr;
    }
    delete m_viewMan;
    m_viewMan = nullptr;
    if (TheGraphicsMan != nullptr) {
        // An id of -1 means the grab was never created. The handles are reset below even without a
        // graphics manager, so a later createViews starts afresh.
        if (m_aaGrab.id != -1) {
            TheGraphicsMan->RemoveScreenGrabTexture(m_aaGrab);
        }
        if (m_colourGrab.id != -1) {
            TheGraphicsMan->RemoveScreenGrabTexture(m_colourGrab);
        }
    }
    m_aaGrab = tScreenGrabHandle{};
    m_colourGrab = tScreenGrabHandle{};
    // Ends a hold that switchInGameAntiAliasing may have left on, since no switch back will
    // follow.
    GameRenderer().HoldDrawing(false);
    // Both bloom pointers are set together in createViews, so testing one is enough to clear the
    // pair before these members vanish.
    if (cBloom::s_gameColourGrab == &m_colourGrab) {
        cBloom::s_gameColourGrab = nullptr;
        cBloom::s_gameIntensityGrab = nullptr;
    }
}

// May be called again: intersectors, view manager and grabs are created only where missing.
void cGame::createViews() {
    for (FrustumIntersector*& intersector : m_intersectors) {
        if (intersector == nullptr) {
            intersector = new FrustumIntersector();
        }
    }
    if (m_viewMan == nullptr) {
        m_viewMan = new cGameViewMan(1);
    }
    // The id of m_aaGrab stands for both grabs, which are created and removed as a pair at the
    // full screen size.
    if (TheGraphicsMan != nullptr && m_aaGrab.id == -1) {
        const unsigned width = TheGraphicsMan->GetScreenWidth();
        const unsigned height = TheGraphicsMan->GetScreenHeight();
        TheGraphicsMan->CreateScreenGrabTexture(m_aaGrab, width, height, -1, kAAGrabFormat,
                                                nullptr);
        TheGraphicsMan->CreateScreenGrabTexture(m_colourGrab, width, height, -1, kColourGrabFormat,
                                                nullptr);
    }
    cBloom::s_gameColourGrab = &m_colourGrab;
    // The anti-aliasing grab doubles as the bloom's intensity grab, so a change to its format or
    // lifetime affects both uses.
    cBloom::s_gameIntensityGrab = &m_aaGrab;
}

const FrustumIntersector* cGame::intersector(int view) const {
    return view >= 0 && view < 2 ? m_intersectors[view] : nullptr;
}

// Builds the visible lists that render draws from. For each view it sets up the renderer, derives
// the world box around the frustum from the net matrix and clip distances, and hands both to that
// view's intersector.
void cGame::updateFrustumCulling() {
    if (m_skipNextFrame) {
        m_skipNextFrame = false;
        // Leaving here keeps the lists and boxes of the last pass as they were.
        return;
    }
    if (m_viewMan == nullptr) {
        return;
    }
    // The lists hold bare pointers to world records; this notes the hull unload count they were
    // gathered at.
    m_culledAtUnload = cHullMan::UnloadCount;
    iGameRenderer& renderer = GameRenderer();
    renderer.SetViewCount(static_cast<int32_t>(m_viewMan->m_viewCount));
    for (uint32_t v = 0; v < m_viewMan->m_viewCount && v < cGameViewMan::kMaxViews; ++v) {
        m_viewMan->m_currentView = v;
        const QoxCamera* camera = m_viewMan->m_cameras[v];
        // Must come before the culling, since the net matrix read below and inside
        // PerformFrustumCulling has to be this view's.
        renderer.SetupView(static_cast<int32_t>(v), m_viewMan->m_viewports[v], camera);
        FrustumIntersector* intersector = m_intersectors[v];
        if (intersector == nullptr) {
            continue;
        }
        if (camera == nullptr) {
            // No camera yet: nothing is in view.
            intersector->PerformFrustumCulling(nullptr, nullptr, nullptr, m_world,
                                               static_cast<int>(v));
            // The pass with a null hash has emptied the lists, so nothing seen by an earlier
            // camera is drawn.
            continue;
        }
        const float n = camera->getNearClip();
        const float f = camera->getFarClip();
        // The inverse takes clip space back to the world. A clip corner (±w, ±w, z, w) becomes w
        // times a sum of the inverse's rows, with w equal to the distance from the eye.
        t4Matrix inverse = renderer.NetMatrix();
        inverse.invert();
        const t4Vector x = inverse.getXAxis();
        const t4Vector y = inverse.getYAxis();
        const t4Vector z = inverse.getZAxis();
        const t4Vector o = inverse.getOffset();
        // Near corners use w = n and z = -w, hence the minus z row; far corners use w = f and z =
        // 0, so that row drops out. With n = 0.5 and f = 100, one near corner is 0.5 * (o - z + x
        // + y) and one far corner 100 * (o + x + y).
        const t4Vector corners[8] = {
            Scaled(n, o - z + x + y), Scaled(n, o - z + x - y), Scaled(n, o - z - x + y),
            Scaled(n, o - z - x - y), Scaled(f, o - x - y),     Scaled(f, o - x + y),
            Scaled(f, o + x - y),     Scaled(f, o + x + y),
        };
        tBoundBox& box = m_frustumBoxes[v];
        // Starting from a corner rather than from the old contents keeps last frame's box, and the
        // origin, out of the new one.
        box.min = corners[0];
        box.max = corners[0];
        for (const t4Vector& corner : corners) {
            Grow(box, corner);
        }
        // Passes the address of a member, so the box outlives the pass as the intersector needs.
        intersector->PerformFrustumCulling(m_nash, m_occlusion, &box, m_world, static_cast<int>(v));
    }
}

// Draws one frame: the views, then the captured grab, then the overlays and the flip. Returns
// false only when the renderer is not ready; a frame skipped on request returns true.
bool cGame::render() {
    iGameRenderer& renderer = GameRenderer();
    // 1.
    if (!renderer.IsRenderReady()) {
        return false;
    }
    if (m_skipNextFrame) {
        m_skipNextFrame = false;
        return true;
    }
    // 2-4.
    if (m_enablePending) {
        // The flag was set in the frame that took the capture, so anti-aliasing starts one frame
        // later and the grab shows the scene from before the switch.
        m_enablePending = false;
        renderer.EnableAA(true);
    }
    renderer.UpdateGamma();
    const uint32_t views = m_viewMan != nullptr ? m_viewMan->m_viewCount : 0;
    // With no view manager or no views the renderer is still told 1, since the overlays are drawn
    // either way.
    renderer.SetViewCount(static_cast<int32_t>(views != 0 ? views : 1));

    // 5. The views, unless something covers the screen. A screen shown
    // without a capture leaves nothing in the views' place; while the game is
    // paused under it (the practice's pause menu), its frozen scene stays
    // behind the screen instead of a black frame.
    const bool captureCovers = m_showCapture && !(m_noCapture && m_pauseCount > 0);
    // With m_showCapture set, the views are skipped unless m_noCapture is also set and the pause
    // count is above 0.
    if (!TransitionCoversScreen() && !captureCovers) {
        for (uint32_t i = 0; i < views && i < cGameViewMan::kMaxViews; ++i) {
            m_viewMan->m_currentView = i;
            renderer.SetupView(static_cast<int32_t>(i), m_viewMan->m_viewports[i],
                               m_viewMan->m_cameras[i]);
            renderer.ClipAndSkin();
            renderer.BeginScene();
            renderBuckets();
            renderer.RenderIndicatorsAndParticles();
            // The HUD is drawn in the first view only, even when there are two.
            if (i == 0) {
                renderer.RenderHud();
            }
            // Uses the lists of the last updateFrustumCulling; nothing is culled again here.
            if (m_intersectors[i] != nullptr) {
                renderModels(*m_intersectors[i]);
                renderLightHalos(*m_intersectors[i], static_cast<int>(i));
            }
            renderer.RenderLoadingHulls();
            renderer.SampleDancers();
        }
    }

    // 6-7. The anti-aliasing capture.
    if (m_showCapture) {
        renderScreenCaptureForAntiAliasing();
    }
    if (m_captureNeeded) {
        captureScreenCaptureForAntiAliasing();
        // Asked for while the grey grab still faded out, the frame it is
        // taken in keeps the fade over it, as the frame before had.
        if (m_grabFrameFadeAlpha >= 0.0f && !m_noCapture) {
            renderer.ShowCapture(m_aaGrab, iGameRenderer::eCaptureShown::kOverItsFrame, true,
                                 m_grabFrameFadeAlpha);
        }
        // Back to the negative value that means no earlier fade is to be continued.
        m_grabFrameFadeAlpha = -1.0f;
        m_captureNeeded = false;
        m_showCapture = true;
        // Fading out, every frame is grabbed and then blended over itself, in that order. The
        // branch stops running once the fade time reaches 1.
        m_enablePending = true;
    } else if (!m_aaWanted && m_aaFade && m_fadeTime < 1.0f) {
        captureScreenCaptureForAntiAliasing();
        renderScreenCaptureForAntiAliasing();
    }

    // 8-11. What is drawn over the scene, then the flip.
    renderer.RenderUnplugScreens();
    renderer.ScreenSpacePass();
    renderer.RenderOverlay();
    renderer.RenderTransition(*this);
    renderer.RenderLoadIndicator();
    renderer.DrawFrame();
    renderer.CleanOverlayTextures();
    return true;
}

void cGame::renderBuckets() {
    for (const int bucket : gRenderBuckets) {
        GameRenderer().RenderBucket(bucket);
    }
}

void cGame::renderModels(const FrustumIntersector& intersector) {
    const uint32_t views = m_viewMan != nullptr ? m_viewMan->m_viewCount : 1;
    // The flags depend on the number of views, not on which view is drawn, so both halves of a
    // split screen use the same set.
    const int32_t flags = views > 1 ? kTwoViewModelFlags : kOneViewModelFlags;
    iGameRenderer& renderer = GameRenderer();
    for (int32_t i = 0; i < intersector.numModelsInside(); ++i) {
        renderer.RenderModel(intersector.modelInside(i), flags);
    }
    for (int32_t i = 0; i < intersector.numModelsCrossing(); ++i) {
        renderer.RenderModel(intersector.modelCrossing(i), flags | kCrossingModelFlag);
    }
}

// Starts a switch that render carries out over the following frames. Switching on asks for a
// capture and enables anti-aliasing after it; switching off disables it at once and leaves only
// the fade to run.
void cGame::switchInGameAntiAliasing(bool on, bool fade, bool noCapture) {
    // A repeated request is ignored, as it would otherwise restart the fade or take a second grab.
    if (on == m_aaWanted) {
        return;
    }
    // Must be read before the fields below are overwritten. Switching on again with the fade-out
    // at 0.25 keeps an alpha of 191.25 for the frame of the new grab, which avoids a jump.
    const bool fadingOut = !m_aaWanted && m_aaFade && m_fadeTime < 1.0f;
    m_grabFrameFadeAlpha = on && fadingOut ? 255.0f - 255.0f * m_fadeTime : -1.0f;
    m_noCapture = noCapture;
    m_aaFade = fade;
    m_fadeTime = 0.0f;
    m_aaWanted = on;
    m_showCapture = false;
    m_enablePending = false;
    // The grab is shown until the switch back; switching off, each frame of
    // the fade grabs and draws itself.
    GameRenderer().HoldDrawing(on && !noCapture);
    if (on) {
        m_captureNeeded = true;
    } else {
        // Drops a capture asked for but not yet taken, which would otherwise enable anti-aliasing
        // again after the switch back.
        m_captureNeeded = false;
        GameRenderer().EnableAA(false);
    }
}

void cGame::captureScreenCaptureForAntiAliasing() {
    if (!m_noCapture) {
        GameRenderer().CaptureScreen(m_aaGrab);
    }
}

// Shows the grab and then advances the fade, so the first frame is drawn at the full alpha of 255;
// at a fade time of 0.5 it is 127.5.
void cGame::renderScreenCaptureForAntiAliasing() {
    if (m_noCapture) {
        return;
    }
    GameRenderer().ShowCapture(m_aaGrab, CaptureShown(m_aaWanted), m_aaFade,
                               255.0f - 255.0f * m_fadeTime);
    // Without a fade the time stands still, and the grab keeps being shown for as long as render
    // calls this.
    if (!m_aaFade) {
        return;
    }
    m_fadeTime += m_aaWanted ? kFadeStepOn : kFadeStepOff;
    if (m_fadeTime >= 1.0f) {
        // Clearing this also ends the fade-out branch in render, so no more frames are grabbed.
        m_aaFade = false;
    }
    // The last step can overshoot, 20 steps of the faster fade giving about 1.0003; the clamp
    // keeps the alpha from falling below 0.
    m_fadeTime = m_fadeTime < 0.0f ? 0.0f : (m_fadeTime > 1.0f ? 1.0f : m_fadeTime);
}

void cGame::renderVideo(iVideoFrame& frame) {
    // Fog is off only while the video frame is drawn. The earlier setting is put back rather than
    // forced on, so a scene without fog stays without it.
    const int32_t fog = cDepthFog::m_Enable;
    cDepthFog::m_Enable = 0;
    frame.draw();
    cDepthFog::m_Enable = fog;
}
