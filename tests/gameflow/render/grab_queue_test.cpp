// What the grabs of the frame queue on the real graphics manager: copies
// that leave the frame they copy as it is (the in-game grab, which the
// resume's fade also takes every frame, and the load screen's grab of the
// outgoing module), and the one quad a grab fading over its own frame is
// drawn with, whose alpha is the fade's.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gameflow/kvt_app.h"
#include "gameflow/render/game_renderer.h"
#include "render/DeferMan.h"
#include "render/RenderElements.h"
#include "render/c2DRender.h"
#include "render/ngc_graphics_man.h"
#include "render_scenes.h"
#include "support/machine.h"
#include "support/queue_probe.h"

namespace {

// The layers the in-game grab and the load screen's grab are queued on.
constexpr int kCaptureLayer = 11;
constexpr eGMDrawLayer kLoadScreenLayer = static_cast<eGMDrawLayer>(22);
constexpr auto kGrabFormat = static_cast<eGMTexelFormat>(17);
constexpr int kAlphaBlend = 5;

// The game's 8-bit screen grab on a started graphics manager, with the 2D
// drawer the capture's showing needs.
void WithGrab(const std::function<void(cNGCGraphicsMan&, const tScreenGrabHandle&)>& body) {
    support::RunOnMachine([&body] {
        cNGCGraphicsMan& man = *renderscene::StartGraphicsManager();
        G2D = new c2DRender();
        tScreenGrabHandle grab;
        man.CreateScreenGrabTexture(grab, man.GetScreenWidth(), man.GetScreenHeight(), -1,
                                    kGrabFormat, nullptr);
        body(man, grab);
        man.RemoveScreenGrabTexture(grab);
        delete G2D;
        G2D = nullptr;
        GrMan = nullptr;
    });
}

std::vector<const tDeferredElement*> QueuedSince(int layer, int from) {
    std::vector<const tDeferredElement*> out;
    for (int i = from; i < gDeferMan.LayerCount(layer); ++i) {
        out.push_back(gDeferMan.Layer(layer)[i].element);
    }
    return out;
}

// A grab's copy that cleared the frame left the frame it was taken in
// black under what that frame drew after the copy (the HUD, the pause
// menu's first frame), and the player saw a black flash on every pause.
TEST(GrabQueue, NoGrabClearsTheFrameItCopies) {
    WithGrab([](cNGCGraphicsMan& man, const tScreenGrabHandle& grab) {
        struct Grab {
            const char* name;
            int layer;
            std::function<void()> queue;
        };
        const Grab grabs[] = {
            {"the in-game grab", kCaptureLayer, [&grab] { GameRenderer().CaptureScreen(grab); }},
            {"the load screen's grab", static_cast<int>(kLoadScreenLayer),
             [&man, &grab] { man.TakeScreenGrab(grab, false, kLoadScreenLayer); }},
        };
        for (const Grab& g : grabs) {
            const int before = gDeferMan.LayerCount(g.layer);
            g.queue();
            const auto queued = QueuedSince(g.layer, before);
            ASSERT_EQ(queued.size(), 1u) << g.name;
            if (const auto* copy = dynamic_cast<const tAdvancedScreenCaptureElement*>(queued[0])) {
                EXPECT_EQ(copy->mClear, 0) << g.name;
                EXPECT_EQ(copy->mWidth, man.GetTextureWidth(grab.id)) << g.name;
            } else if (const auto* whole =
                           dynamic_cast<const tAAScreenCaptureElement*>(queued[0])) {
                EXPECT_EQ(whole->mClear, 0) << g.name;
            } else {
                ADD_FAILURE() << g.name << " queued a " << support::ElementClassName(*queued[0]);
            }
        }
    });
}

// Over its own frame the grab is one quad whose alpha is the fade's, from
// a colour register: opaque for the whole fade, it hid the stage's colour
// until the fade ended and the colour came back at once.
TEST(GrabQueue, TheGrabFadingOverItsFrameIsOneQuadWhoseAlphaFalls) {
    WithGrab([](cNGCGraphicsMan&, const tScreenGrabHandle& grab) {
        int previous = 256;
        for (int step = 0; step <= 60; ++step) {
            const float alpha = 255.0f - 255.0f * static_cast<float>(step) / 60.0f;
            // A frame's worth of queue each step: the layer holds 16.
            gDeferMan.Reset();
            const int before = gDeferMan.LayerCount(kCaptureLayer);
            GameRenderer().ShowCapture(grab, iGameRenderer::eCaptureShown::kOverItsFrame, true,
                                       alpha);
            const auto queued = QueuedSince(kCaptureLayer, before);
            ASSERT_EQ(queued.size(), 1u) << "step " << step << ": one quad, nothing under it";
            const auto* quad = dynamic_cast<const tTEXElement*>(queued[0]);
            ASSERT_NE(quad, nullptr) << support::ElementClassName(*queued[0]);
            // The register holds the fade's alpha, truncated; the colour is
            // the grab's own.
            const GXColorS10& colour = quad->mColours[0];
            EXPECT_EQ(colour.a, static_cast<int>(alpha)) << "step " << step;
            EXPECT_EQ(colour.r, 255);
            EXPECT_EQ(colour.g, 255);
            EXPECT_EQ(colour.b, 255);
            EXPECT_LT(colour.a, previous) << "step " << step << ": the alpha does not fall";
            previous = colour.a;
            const support::ProbedElement probed =
                support::ProbeElement(gDeferMan.Layer(kCaptureLayer)[before]);
            EXPECT_EQ(probed.ablend, static_cast<uint32_t>(kAlphaBlend)) << "step " << step;
        }
        EXPECT_EQ(previous, 0) << "the fade ends with the grab gone";
    });
}

}  // namespace
