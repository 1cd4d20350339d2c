#pragma once

// Everything the in-game frame asks of the renderer and of the systems that
// draw into it, as one seam: the game's own renderer forwards each call to
// the graphics manager, the world, the characters, the HUD, the overlay and
// the application's screens; tests install a recorder.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "core/math/Matrix4.h"
#include "render/ngc_graphics_man.h"

class QoxCamera;
class cCrossFadeScreen;
struct tInstanceRecord;
struct tScreenGrabHandle;

class iGameRenderer {
public:
    virtual ~iGameRenderer() = default;

    virtual bool IsRenderReady();
    virtual void EnableAA(bool on);
    virtual void UpdateGamma();
    virtual void SetViewCount(int32_t count);
    // Current view, viewport window, the camera's view matrix and its
    // perspective with the 4:3 aspect (no camera: identity view).
    virtual void SetupView(int32_t view, const tRect& window, const QoxCamera* camera);
    virtual t4Matrix NetMatrix();
    // 0 inside, 1 outside, 2 crossing.
    virtual int32_t ClipBoundBox(const t4Vector& min, const t4Vector& max, const t4Matrix& net);
    // The world position of the current view's eye.
    virtual t4Vector EyePosition();

    // The 3D pass of one view.
    virtual void ClipAndSkin();
    virtual void BeginScene();  // depth and alpha test on, draw layer 3
    virtual void RenderBucket(int32_t bucket);
    virtual void RenderIndicatorsAndParticles();
    virtual void RenderHud();
    virtual void RenderModel(const tInstanceRecord* instance, int32_t flags);
    virtual void RenderLoadingHulls();
    virtual void SampleDancers();

    // Where the anti-aliasing grab is shown: in place of the views, which
    // are not drawn under it, or over the very frame it was grabbed from,
    // which shows through as the grab fades.
    enum class eCaptureShown { kInsteadOfViews, kOverItsFrame };
    // The anti-aliasing capture: queue a copy of the frame into the grab,
    // which leaves the frame as it is, so that what the frame draws after
    // the copy (the HUD, the screens) lands on the stage it grabbed; draw
    // the grab over the screen, opaque in place of the views with, when
    // fading, a second quad blended over it with the alpha (0-255); over
    // its own frame, the one quad blended with the alpha.
    virtual void CaptureScreen(const tScreenGrabHandle& grab);
    virtual void ShowCapture(const tScreenGrabHandle& grab, eCaptureShown shown, bool fade,
                             float alpha);
    // Keeps the frames drawn while a grab is asked for and shown, when the
    // host skips drawing frames nobody looks at: a grab of a skipped frame
    // would hold nothing.
    virtual void HoldDrawing(bool held);

    // After the views.
    virtual void RenderUnplugScreens();
    virtual void ScreenSpacePass();
    virtual void RenderOverlay();
    virtual void RenderTransition(cCrossFadeScreen& screen);
    virtual void RenderLoadIndicator();
    virtual void DrawFrame();
    virtual void CleanOverlayTextures();
};

iGameRenderer& GameRenderer();
// Null puts the game's own renderer back.
void SetGameRenderer(iGameRenderer* renderer);
