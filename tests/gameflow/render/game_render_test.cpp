// The in-game frame with a recording renderer: what is drawn in which order,
// what a load-screen transition covers, the models of each view and the
// anti-aliasing switch with its captured frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "game/game_fakes.h"
#include "gameflow/game/cGame.h"
#include "gameflow/loadscreen/LoadScreenTransBase.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/render/FrustumIntersector.h"
#include "gameflow/render/cGameViewMan.h"
#include "render/RenderToggles.h"
#include "support/game_render_recorder.h"
#include "support/test_spatial_hash.h"
#include "world/camera/QoxCamera.h"

namespace {

using Calls = std::vector<std::string>;

// A transition with no background and nothing to load.
class QuietTransition final : public ILoadScreenTransBase {
public:
    IBackgroundHandler* CreateBackgroundHandler(bool) override {
        return ILoadScreenTransBase::CreateBackgroundHandler(true);
    }
    void Update(float) override {}
    void Render(float) override {}
};

class GameRenderTest : public ::testing::Test {
protected:
    GameRenderTest() : game(*mApplication.game) {
        game.m_viewMan = new cGameViewMan(1);
        game.m_intersectors[0] = new FrustumIntersector();
        game.m_intersectors[1] = new FrustumIntersector();
    }
    ~GameRenderTest() override { game.purge(); }

    Calls Frame() {
        recorder.clear();
        EXPECT_TRUE(game.render());
        return recorder.calls;
    }
    bool Has(const Calls& calls, const std::string& line) {
        for (const std::string& call : calls) {
            if (call == line) {
                return true;
            }
        }
        return false;
    }

    game_test::TestApplication mApplication;
    support::InstalledGameRenderer mInstalled;
    support::RecordingGameRenderer& recorder = mInstalled.recorder;
    cGame& game;
};

TEST_F(GameRenderTest, OneViewFrameDrawsTheSceneThenTheScreensThenFlips) {
    const Calls want = {
        "gamma",         "view 0 none", "clip and skin", "scene",        "bucket 1",   "bucket 5",
        "bucket 6",      "bucket 2",    "bucket 3",      "bucket 4",     "indicators", "hud",
        "loading hulls", "dancers",     "unplug",        "screen space", "overlay",    "transition",
        "indicator",     "flip",        "clean overlay",
    };
    EXPECT_EQ(Frame(), want);
    EXPECT_EQ(recorder.viewCount, 1);
}

TEST_F(GameRenderTest, NotReadyAnswersFalseAndASkippedFrameDrawsNothing) {
    recorder.ready = false;
    EXPECT_FALSE(game.render());
    EXPECT_TRUE(recorder.calls.empty());
    recorder.ready = true;
    game.m_skipNextFrame = true;
    EXPECT_TRUE(Frame().empty());
    EXPECT_FALSE(game.m_skipNextFrame);
    EXPECT_FALSE(Frame().empty());
}

TEST_F(GameRenderTest, ARunningTransitionCoversTheViewsButNotTheScreens) {
    auto* transitions = new cLoadScreenTransMan();
    mApplication.app->adoptLoadServices(nullptr, transitions);
    struct Case {
        bool fromGame;
        bool start;
        bool viewsDrawn;
    };
    const Case cases[] = {
        {false, false, true},  // readied for the front end: the game still shows
        {true, false, false},  // readied from the game
        {false, true, false},  // running
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(transitions->ReadyAnimation(new QuietTransition(), c.fromGame));
        if (c.start) {
            transitions->StartTransition();
        }
        const Calls calls = Frame();
        EXPECT_EQ(Has(calls, "scene"), c.viewsDrawn) << "state " << transitions->getState();
        for (const char* line : {"overlay", "transition", "indicator", "flip"}) {
            EXPECT_TRUE(Has(calls, line)) << line;
        }
    }
    mApplication.app->adoptLoadServices(nullptr, nullptr);
}

TEST_F(GameRenderTest, SwitchingAntiAliasingOnCapturesShowsThenChangesTheMode) {
    game.switchInGameAntiAliasing(true, false, false);
    Calls calls = Frame();
    EXPECT_TRUE(Has(calls, "scene")) << "the captured frame is a drawn one";
    EXPECT_TRUE(Has(calls, "capture"));
    EXPECT_FALSE(Has(calls, "aa on"));

    calls = Frame();
    EXPECT_EQ(calls.front(), "aa on") << "the mode changes at the render after the capture";
    EXPECT_FALSE(Has(calls, "scene"));
    EXPECT_TRUE(Has(calls, "show capture"));
    EXPECT_FALSE(Has(calls, "capture"));

    calls = Frame();
    EXPECT_FALSE(Has(calls, "aa on"));
    EXPECT_TRUE(Has(calls, "show capture"));

    // Asking again for what is already wanted changes nothing.
    game.switchInGameAntiAliasing(true, true, false);
    EXPECT_TRUE(Has(Frame(), "show capture"));

    // Without captures the switch shows nothing of its own.
    game.switchInGameAntiAliasing(false, false, false);
    game.switchInGameAntiAliasing(true, false, true);
    calls = Frame();
    EXPECT_FALSE(Has(calls, "capture"));
    calls = Frame();
    EXPECT_FALSE(Has(calls, "show capture"));
    EXPECT_FALSE(Has(calls, "scene"));
}

TEST_F(GameRenderTest, APausedGameStaysBehindAScreenShownWithoutCapture) {
    struct Case {
        bool noCapture;
        int32_t pauses;
        bool sceneDrawn;
        bool captureShown;
    };
    const Case cases[] = {
        {true, 1, true, false},   // the practice's pause menu: the frozen game behind it
        {true, 2, true, false},   // a pause menu during a controller pause
        {true, 0, false, false},  // a screen over a running game draws its own background
        {false, 1, false, true},  // a help screen over the paused game shows the capture
    };
    for (const Case& c : cases) {
        game.switchInGameAntiAliasing(false, false, false);
        game.m_pauseCount = c.pauses;
        game.switchInGameAntiAliasing(true, false, c.noCapture);
        Frame();
        const Calls calls = Frame();
        EXPECT_EQ(Has(calls, "scene"), c.sceneDrawn) << c.noCapture << " " << c.pauses;
        EXPECT_EQ(Has(calls, "show capture"), c.captureShown) << c.noCapture << " " << c.pauses;
        EXPECT_TRUE(Has(calls, "overlay"));
    }
    game.m_pauseCount = 0;
}

TEST_F(GameRenderTest, SwitchingOffWithFadeFadesTheCaptureOutInSixtiethSteps) {
    game.switchInGameAntiAliasing(true, false, false);
    Frame();
    Frame();
    recorder.clear();
    game.switchInGameAntiAliasing(false, true, false);
    EXPECT_EQ(recorder.calls, Calls{"aa off"}) << "the mode goes at once";

    std::vector<float> alphas;
    for (int frame = 0; frame < 100; ++frame) {
        const Calls calls = Frame();
        ASSERT_TRUE(Has(calls, "scene"));
        if (!Has(calls, "show capture fading over its frame")) {
            break;
        }
        // Each frame of the fade grabs itself and lets its colour through
        // the grey grab.
        EXPECT_TRUE(Has(calls, "capture"));
        alphas.push_back(recorder.alphas.at(0));
    }
    // Sixty visible steps; single-precision sixtieths leave a last frame of
    // alpha below one before the fade time reaches 1.
    ASSERT_GE(alphas.size(), 60u);
    ASSERT_LE(alphas.size(), 61u);
    for (size_t i = 0; i < alphas.size(); ++i) {
        EXPECT_NEAR(alphas[i], 255.0f - 255.0f * static_cast<float>(i) / 60.0f, 0.01f) << i;
    }
    EXPECT_FALSE(game.m_aaFade);
    EXPECT_EQ(game.m_fadeTime, 1.0f);
}

// A grab asked for while the fade-out still runs (a pause soon after a
// resume) is taken in a frame that keeps the fade's grey over it, at the
// alpha the fade had reached; with the fade over, or for a screen shown
// without a grab, the grab frame is the bare stage.
TEST_F(GameRenderTest, TheGrabFrameOfAPauseDuringTheFadeKeepsTheFadeOverIt) {
    struct Case {
        const char* what;
        int fadeFrames;  // frames of the fade-out drawn before the switch on
        bool noCapture;
        bool fadeInGrabFrame;
    };
    const Case cases[] = {
        {"a pause half a second into the fade", 30, false, true},
        {"a pause on the fade's first frame", 1, false, true},
        {"a pause after the fade", 70, false, false},
        {"a screen without a grab during the fade", 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        game.switchInGameAntiAliasing(true, false, false);
        Frame();
        Frame();
        game.switchInGameAntiAliasing(false, true, false);
        float lastAlpha = -1.0f;
        for (int frame = 0; frame < c.fadeFrames; ++frame) {
            Frame();
            lastAlpha = recorder.alphas.empty() ? -1.0f : recorder.alphas.back();
        }
        game.switchInGameAntiAliasing(true, true, c.noCapture);
        const Calls calls = Frame();
        ASSERT_TRUE(Has(calls, "scene"));
        EXPECT_EQ(Has(calls, "capture"), !c.noCapture);
        EXPECT_EQ(Has(calls, "show capture fading over its frame"), c.fadeInGrabFrame);
        if (c.fadeInGrabFrame) {
            ASSERT_EQ(recorder.alphas.size(), 1u);
            // The fade's next step: what the frame before showed, 1/60 on.
            EXPECT_NEAR(recorder.alphas[0], lastAlpha - 255.0f / 60.0f, 0.01f);
            const auto grab = std::find(calls.begin(), calls.end(), "capture");
            const auto fade =
                std::find(calls.begin(), calls.end(), "show capture fading over its frame");
            EXPECT_LT(grab, fade) << "the grab is asked for before the fade is drawn over it";
        }
        // The frames after it show the pause's grab as always.
        const Calls shown = Frame();
        EXPECT_FALSE(Has(shown, "scene"));
        EXPECT_FALSE(Has(shown, "show capture fading over its frame"));
        game.switchInGameAntiAliasing(false, false, false);
        Frame();
    }
}

// A host that skips drawing frames nobody looks at must draw the frame a
// grab is taken of and the frames it is shown in; switching off, each frame
// of the fade grabs itself, so the hold ends with the switch.
TEST_F(GameRenderTest, AGrabHoldsDrawingOnFromItsRequestUntilTheSwitchBack) {
    struct Step {
        bool on;
        bool fade;
        bool noCapture;
        bool held;
    };
    const Step steps[] = {
        {true, false, false, true},   // the grab is asked for
        {false, true, false, false},  // the fade grabs each of its own frames
        {true, true, true, false},    // a screen shown without a grab
        {false, false, true, false}, {true, true, false, true},
    };
    for (const Step& step : steps) {
        game.switchInGameAntiAliasing(step.on, step.fade, step.noCapture);
        EXPECT_EQ(recorder.drawingHeld, step.held) << step.on << " " << step.noCapture;
        Frame();
        Frame();
        EXPECT_EQ(recorder.drawingHeld, step.held) << "shown over frames";
    }
    game.purge();
    EXPECT_FALSE(recorder.drawingHeld) << "a game unloaded while its grab shows lets go";
}

TEST_F(GameRenderTest, ModelsAreDrawnWithTheFlagsOfTheViewCount) {
    support::TestSpatialHash space;
    const tInstanceRecord& within = space.addInstance(500.0f, 500.0f, 500.0f);
    const tInstanceRecord& straddling = space.addInstance(995.0f, 500.0f, 500.0f);
    recorder.volume = support::TestSpatialHash::Box(500.0f, 500.0f, 500.0f, 500.0f);
    tBoundBox box = recorder.volume;
    for (FrustumIntersector* intersector : game.m_intersectors) {
        intersector->PerformFrustumCulling(&space.hash, nullptr, &box, nullptr, 0);
    }
    struct Case {
        uint32_t views;
        int32_t flags;
    };
    for (const Case c : {Case{1, 3072}, Case{2, 1024}}) {
        game.m_viewMan->m_viewCount = c.views;
        Frame();
        ASSERT_EQ(recorder.models.size(), 2u * c.views);
        for (uint32_t v = 0; v < c.views; ++v) {
            EXPECT_EQ(recorder.models[2 * v].instance, &within);
            EXPECT_EQ(recorder.models[2 * v].flags, c.flags);
            EXPECT_EQ(recorder.models[2 * v + 1].instance, &straddling);
            EXPECT_EQ(recorder.models[2 * v + 1].flags, c.flags | 32);
        }
        EXPECT_EQ(recorder.viewCount, static_cast<int32_t>(c.views));
    }
    // The HUD belongs to the first view only.
    int huds = 0;
    for (const std::string& call : recorder.calls) {
        huds += call == "hud" ? 1 : 0;
    }
    EXPECT_EQ(huds, 1);
}

TEST_F(GameRenderTest, RegisterCameraSetsViewZeroOnlyAndCullingUsesItsClipDistances) {
    cGameViewMan views(2);
    QoxCamera camera(0);
    views.registerCamera(&camera);
    EXPECT_EQ(views.m_cameras[0], &camera);
    EXPECT_EQ(views.m_cameras[1], nullptr);

    // Under an identity net matrix the frustum box spans the near corners
    // n (±1, ±1, -1) and the far corners f (±1, ±1, 0).
    camera.init(0.5f, 10.0f, 3000.0f, 0);
    game.m_viewMan->registerCamera(&camera);
    game.updateFrustumCulling();
    const tBoundBox& box = game.m_frustumBoxes[0];
    EXPECT_EQ(box.min.x, -3000.0f);
    EXPECT_EQ(box.max.y, 3000.0f);
    EXPECT_EQ(box.min.z, -10.0f);
    EXPECT_EQ(box.max.z, 0.0f);
    EXPECT_EQ(recorder.calls.front(), "view 0 camera");
}

}  // namespace

// A movie frame draws without depth fog whatever the game had set, and the
// game's setting is back once the frame is drawn.
TEST_F(GameRenderTest, AMovieFrameDrawsWithoutFogAndPutsTheSettingBack) {
    struct Frame final : iVideoFrame {
        void draw() override { fogSeen.push_back(cDepthFog::m_Enable); }
        std::vector<int32_t> fogSeen;
    } frame;
    const int32_t saved = cDepthFog::m_Enable;
    for (const int32_t before : {1, 0}) {
        cDepthFog::m_Enable = before;
        game.renderVideo(frame);
        EXPECT_EQ(cDepthFog::m_Enable, before);
    }
    cDepthFog::m_Enable = saved;
    EXPECT_EQ(frame.fogSeen, (std::vector<int32_t>{0, 0}));
}
