#pragma once

// The in-game module: current while a song, cut scene, practice or tutorial
// runs. It loads the stage world and the per-game managers on the load
// thread, then each update drives the message bus, the game flow, the update
// buckets of the world's object nodes, the controller pause and the in-game
// pause menus, and hands over to the next module when mission control asks.
// It never builds events: the flow holds its sequence before the load.

#include <cstdint>

#include "core/math/BoundBox.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "render/ngc_graphics_man.h"

class cBigFile;
class cFocusMan;
class cGameViewMan;
class cGroupControlMan;
class cOcclusionMan;
class FrustumIntersector;
class cHUDMan;
class cKVTStatsObjNode;
class cMultiParticleMan;
class cObjectIndicatorMan;
class cSurfPropCache;
class cVKNash;
class cVisualEffectsObjNode;
class cWorld;

// One frame of a movie, handed over by the player that decoded it; it draws
// itself through the graphics manager.
class iVideoFrame {
public:
    virtual ~iVideoFrame() = default;
    virtual void draw() = 0;
};

class cGame final : public cCrossFadeScreen {
public:
    static constexpr uint32_t kLoadMaxReadSize = 0x200000;
    static constexpr float kLoadDuration = 13.2f;
    static constexpr int32_t kStreamBandWidth = 800000;
    static constexpr int32_t kControllerPauseState = 2;
    static constexpr int32_t kPauseMenuState = 22;
    static constexpr int32_t kPracticeMenuState = 23;
    static constexpr int32_t kReplaySkipFrames = 20;
    static constexpr float kOpacityStep = 1.0f / 30.0f;

    cGame();
    ~cGame() override;
    cGame(const cGame&) = delete;
    cGame& operator=(const cGame&) = delete;

    // The application's game module, null when none.
    static cGame* Current();

    void load() override;
    void loadTrack();
    void purge() override;
    bool loseFocus() override;
    void gainFocus() override;
    void update() override;
    bool render() override;
    void handleFlushedInputFrame() override;
    void writeToReplayFrame() {}
    void readFromReplayFrame() {}

    void exit(cAppModule* next, bool withTransition);
    void resetWorld();

    bool isControllerPaused(int pad);
    bool activatePauseMenu();
    bool canUserActivatePauseMenu();
    bool canCheckControllerUnplug();
    bool updateUI();
    void pauseMenu(int pad);
    void onPauseFocus();
    void onUnpauseFocus(bool unused);

    void updateAI();
    void updateMomentumModels();
    void updateAnimatedModels();

    // Drawing (gameflow/render).
    void updateFrustumCulling();
    void renderBuckets();
    void renderModels(const FrustumIntersector& intersector);
    void renderLightHalos(const FrustumIntersector& /*intersector*/, int /*view*/) {}
    void switchInGameAntiAliasing(bool on, bool fade, bool noCapture);
    void captureScreenCaptureForAntiAliasing();
    void renderScreenCaptureForAntiAliasing();
    // Draws one movie frame. A movie is flat and full screen, so depth fog
    // is off while it draws; the setting the frame found is put back
    // afterwards.
    void renderVideo(iVideoFrame& frame);
    // The view's culling lists, null before the first pass.
    const FrustumIntersector* intersector(int view) const;

    cWorld* m_world = nullptr;
    cVKNash* m_nash = nullptr;
    cObjectIndicatorMan* m_objectIndicators = nullptr;
    cMultiParticleMan* m_particles = nullptr;
    cSurfPropCache* m_surfProps = nullptr;
    cHUDMan* m_hud = nullptr;
    cVisualEffectsObjNode* m_effectsNode = nullptr;
    bool m_overlayCreated = false;
    cKVTStatsObjNode* m_statsNode = nullptr;
    bool m_viewsCreated = false;
    cBigFile* m_worldArchive = nullptr;
    cFocusMan* m_focusMan = nullptr;
    int32_t m_pauseMenuController = -1;
    bool m_controllerPause = false;
    int32_t m_pauseCount = 0;
    bool m_practiceHelpRequested = false;

    cGameViewMan* m_viewMan = nullptr;
    cOcclusionMan* m_occlusion = nullptr;
    cGroupControlMan* m_groupControls = nullptr;
    FrustumIntersector* m_intersectors[2] = {};
    tBoundBox m_frustumBoxes[2];
    // The in-game anti-aliasing switch.
    bool m_skipNextFrame = false;
    // The hull unloads counted when the views were last culled: the world's
    // update runs before the next culling, so a hull it unloads leaves the
    // lists pointing at freed records until then.
    uint32_t m_culledAtUnload = 0;
    bool m_aaWanted = false;
    bool m_captureNeeded = false;
    bool m_showCapture = false;
    bool m_enablePending = false;
    bool m_aaFade = false;
    bool m_noCapture = false;
    float m_fadeTime = 0.0f;
    // The alpha (0-255) of the fade-out still running when the grab was
    // asked for, drawn over the frame the grab is taken in; below 0 when no
    // fade ran.
    float m_grabFrameFadeAlpha = -1.0f;
    // The anti-aliasing capture (8-bit) and the visual effects' colour grab.
    tScreenGrabHandle m_aaGrab;
    tScreenGrabHandle m_colourGrab;

    static float sOpacityOnFire;
    static float sOpacityLuminaro;

private:
    bool worldReady() const;
    void createRenderers();
    void createViews();
    void destroyRenderers();
};
