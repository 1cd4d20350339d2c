// The graphics manager: display modes and formats, texture ids, viewports
// and the shader table.

#include <gtest/gtest.h>

#include "host/gx.h"
#include "host/settings.h"
#include "host/video.h"
#include "queued_quads.h"
#include "render/DeferMan.h"
#include "render/Shader.h"
#include "render_fixture.h"
#include "rvl/vi.h"

namespace {

using host::gx::LoggedCall;
using render_test::Calls;

// The aspect setting changes both the picture width and the format record, while the TV format
// changes only the width and origin; screen size, offset and scale are expected to be the same in
// all four cases.
TEST(DisplayModes, WidthOriginAndFormatFollowTheConsoleSettings) {
    struct Case {
        uint32_t tvFormat;
        uint8_t aspect;
        uint16_t width, origin;
        int32_t format;
        float aspectMultiplier;
    };
    // Each origin centres its width in 720 pixels: (720 - 670) / 2 = 25 for narrow NTSC and (720 -
    // 682) / 2 = 19 for wide PAL. A new width therefore needs a new origin with it.
    const Case cases[] = {
        {VI_NTSC, 0, 670, 25, 0, 1.0f},
        {VI_NTSC, 1, 686, 17, 1, 4.0f / 3.0f},
        {VI_PAL, 0, 666, 27, 0, 1.0f},
        {VI_PAL, 1, 682, 19, 1, 4.0f / 3.0f},
    };
    for (const Case& c : cases) {
        host::settings::SetAspectRatio(c.aspect);
        support::RunOnMachine([&c] {
            // The aspect and the TV format are both in place before the manager starts, because
            // the mode is read straight after the start with no further switch.
            host::video::Configure(host::video::Settings{c.tvFormat, false});
            cNGCGraphicsMan* man = renderscene::StartGraphicsManager();
            const GXRenderModeObj& mode = *man->GetRenderMode();
            EXPECT_EQ(mode.viWidth, c.width);
            EXPECT_EQ(mode.viXOrigin, c.origin);
            EXPECT_EQ(man->GetScreenWidth(), 640u);
            EXPECT_EQ(man->GetScreenHeight(), 448u) << "after the overscan adjustment";
            const auto& record = man->GetFormatRecord();
            EXPECT_EQ(record.format, c.format);
            EXPECT_FLOAT_EQ(record.offset, 0.0f);
            EXPECT_FLOAT_EQ(record.scale, 1.0f);
            EXPECT_FLOAT_EQ(record.aspectMultiplier, c.aspectMultiplier);
            EXPECT_FLOAT_EQ(record.verticalScale, 1.0f);
        });
    }
    // The last case leaves the wide aspect set, and host settings outlive the machine run, so
    // without this reset a later test in the same process would start wide.
    host::settings::ResetHostSettings();
}

// The return value tells whether the requested mode was already current: true means there was
// nothing to do, false means a switch was made. The flag and the render mode already show the new
// state when false comes back.
TEST(DisplayModes, SwitchingToTheCurrentModeChangesNothing) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        host::gx::EnableCallLog(true);
        EXPECT_TRUE(man.SwitchDisplayModeAA(false));
        EXPECT_TRUE(host::gx::CallLog().empty());
        EXPECT_FALSE(man.SwitchDisplayModeAA(true));
        EXPECT_TRUE(man.IsAntiAliased());
        // Two halves of 226 lines that share 4 give the full height: 2 × 226 - 4 = 448.
        EXPECT_EQ(man.GetRenderMode()->efbHeight, 226);
        EXPECT_TRUE(man.SwitchDisplayModeAA(true));
    });
}

// -1 stands for no texture, so a caller has to test for it before using the answer as an id.
// Storing 700 in slot 12 shows that a set slot gives back its value unchanged, and index 300 gets
// the same -1 as an unset slot.
TEST(EffectTextures, UnsetSlotsAnswerNone) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        EXPECT_EQ(man.getEffectTexMap(0), -1);
        EXPECT_EQ(man.getEffectTexMap(299), -1);
        man.setEffectTexMap(12, 700);
        EXPECT_EQ(man.getEffectTexMap(12), 700);
        EXPECT_EQ(man.getEffectTexMap(300), -1);
    });
}

TEST(Viewports, AntiAliasedHalvesOverlapByFourLines) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.SwitchDisplayModeAA(true);
        man.SetViewportOrthographic(0, 0, 640, 448, 0, 1, false, false);
        man.SetViewportWindow(0, 0, 640, 448, true);
        const int index = man.GetDeferredViewportIdx();
        // The index is handed to LoadViewport below, so a negative one must end the test here.
        ASSERT_GE(index, 0);
        // Logging starts after the viewport has been set up, so the single scissor call expected
        // below can only come from LoadViewport.
        host::gx::EnableCallLog(true);
        gViewportMan.LoadViewport(index, true);
        auto scissor = Calls(LoggedCall::SetScissor);
        ASSERT_EQ(scissor.size(), 1u);
        EXPECT_EQ(scissor[0].args[1], 0u);
        EXPECT_EQ(scissor[0].args[2], 640u);
        EXPECT_EQ(scissor[0].args[3], 226u);

        // The lower half: drawn as pass 1 of a frame.
        struct PassOne : tDeferredElement {
            // Every run clears the log and overwrites both vectors, so what is left after
            // DrawFrame belongs to the last pass, the lower half. Clearing first also keeps calls
            // made by the rest of the frame out of the counts.
            void Render() override {
                host::gx::ClearCallLog();
                gViewportMan.LoadViewport(index, true);
                scissor = Calls(LoggedCall::SetScissor);
                offset = Calls(LoggedCall::SetScissorBoxOffset);
            }
            int index = 0;
            std::vector<host::gx::LoggedCallEntry> scissor, offset;
        } probe;
        // The queue is given the address of this local, so the probe has to stay alive until
        // DrawFrame has run it.
        probe.index = index;
        gDeferMan.AddSortElement(GM_LAYER_24, 0, &probe);
        man.DrawFrame();
        ASSERT_EQ(probe.scissor.size(), 1u);
        EXPECT_EQ(probe.scissor[0].args[1], 222u);
        EXPECT_EQ(probe.scissor[0].args[3], 226u);
        ASSERT_EQ(probe.offset.size(), 1u);
        EXPECT_EQ(probe.offset[0].args[1], 222u);
    });
}

// In the wide format the front end projection grows by 107 units on both sides: it starts at -107
// and is 854 wide, ending at 747. In the normal format it stays at 0 to 640.
TEST(Viewports, FrontEndWideningAndFogSharing) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        man.SetTVDisplayFormat(1);
        man.SetViewportOrthographicFE(0, 0, 640, 480, 0, 1, false, false);
        const sViewportInfo& info = man.TopViewport().info;
        EXPECT_FLOAT_EQ(info.projection[0], -107.0f);
        EXPECT_FLOAT_EQ(info.projection[0] + info.projection[2], 747.0f);
        man.SetTVDisplayFormat(0);
        man.SetViewportOrthographicFE(0, 0, 640, 480, 0, 1, false, false);
        // The top viewport is asked for again because the reference taken above belongs to the
        // viewport that was on top before this second call.
        EXPECT_FLOAT_EQ(man.TopViewport().info.projection[0], 0.0f);
        EXPECT_FLOAT_EQ(man.TopViewport().info.projection[2], 640.0f);

        // Two perspectives differing only in fog share the first one's entry.
        man.mRenderSettings[cNGCGraphicsMan::kFogNear][12] = 10.0f;
        man.SetViewportPerspective(1.0f, 1.0f, 100.0f, 1.0f);
        const int first = man.GetDeferredViewportIdx();
        man.mRenderSettings[cNGCGraphicsMan::kFogNear][12] = 20.0f;
        man.SetViewportPerspective(1.0f, 1.0f, 100.0f, 1.0f);
        // Fog is not part of what makes two viewports different, so the second call finds the
        // first entry and its near value of 20 is dropped; the entry keeps 10. Code that needs its
        // own fog cannot rely on a fog change alone to get a new entry.
        EXPECT_EQ(man.GetDeferredViewportIdx(), first);
        EXPECT_FLOAT_EQ(gViewportMan.Entry(first).fogStart, 10.0f);
    });
}

// The shader members are positions in the table, so inserting a shader shifts those after it. With
// 33 entries, mLoading at 32 is the last.
TEST(Shaders, TableIsBuiltInOrderAndLoadsSkipTheCurrentShader) {
    EXPECT_EQ(gShaderMan.Count(), 33u);
    EXPECT_EQ(gShaderMan.mCLRTEX, 0);
    EXPECT_EQ(gShaderMan.mCLR, 6);
    EXPECT_EQ(gShaderMan.mBelin, 19);
    EXPECT_EQ(gShaderMan.mLoading, 32);
    EXPECT_EQ(gShaderMan.Shader(19).stageCount, 6u);
    EXPECT_EQ(gShaderMan.Shader(21).generatorCount, 6u);
    render_test::WithManager([](cNGCGraphicsMan&) {
        host::gx::EnableCallLog(true);
        // The log is not cleared between loads, so the counts add up: the first load sends the
        // stage count once, the repeat sends nothing, and the load with true goes through although
        // shader 2 is current, making 2.
        gShaderMan.LoadShader(2, false);
        gShaderMan.LoadShader(2, false);
        EXPECT_EQ(Calls(LoggedCall::SetNumTevStages).size(), 1u);
        gShaderMan.LoadShader(2, true);
        EXPECT_EQ(Calls(LoggedCall::SetNumTevStages).size(), 2u);
    });

    // Both are copies, so SetTevOp changes only the local shader and the shared table stays intact
    // for other tests.
    tShader shader = gShaderMan.Shader(0);
    const tShader before = shader;
    // Operation 7 must leave this input and the scale of stage 0 alone, which is why the untouched
    // copy is needed for comparison.
    shader.SetTevOp(GX_TEVSTAGE0, 7);
    EXPECT_EQ(shader.stages[0].colourIn[1], before.stages[0].colourIn[1]);
    EXPECT_EQ(shader.stages[0].colourScale, before.stages[0].colourScale);
    shader.SetTevOp(GX_TEVSTAGE1, 6);
    EXPECT_EQ(shader.stages[1].colourIn[2], GX_CC_CPREV) << "later stages read the previous one";
    EXPECT_EQ(shader.stages[1].colourScale, GX_CS_SCALE_2);
}

// Colour quads, a textured quad and a blit: each element kind with its own
// vertex layout.
void QueueMixedFrame(cNGCGraphicsMan& man, int texture) {
    renderscene::UseScreenProjection();
    renderscene::QuadStyle style;
    // This quad spans x 40 to 240 and y 40 to 160, which takes in the pixel (100, 100) that the
    // hang test samples for red.
    renderscene::QueueColourQuad(style, 40.0f, 40.0f, 200.0f, 120.0f, 230, 40, 40, 255);
    style.layer = 14;
    renderscene::QueueColourQuad(style, 300.0f, 60.0f, 150.0f, 150.0f, 40, 200, 90, 255);
    style.layer = 3;
    // The style is reused, so the texture fields are filled in only after both colour quads have
    // been queued.
    style.textureId = texture;
    style.blend = 1;
    style.clamp = 3;
    renderscene::QueueTexturedQuad(style, cShaderMan::kTEX, 60.0f, 240.0f, 300.0f, 100.0f, 1.0f);
    man.BlitTexture(texture, 2.0f, 420.0f, 260.0f, static_cast<eGMDrawLayer>(20));
}

int AddStripes(cNGCGraphicsMan& man) {
    // 8 x 4 intensity texels, one tile: vertical stripes.
    uint8_t texels[32];
    for (int i = 0; i < 32; ++i) {
        texels[i] = (i % 8) < 4 ? 250 : 30;
    }
    return man.AddTexture(reinterpret_cast<const char*>(texels), "stripes", 8, 4, 0, GM_TEXFMT_I8,
                          GM_CLUT_NONE, nullptr, GM_TEXLOCK_NONE, true, true, -1);
}

// Draws frames until the pipe is free for another.
void NextFrame(cNGCGraphicsMan& man, int texture) {
    // Asking IsRenderReady also gives the synchroniser its chance to reset a hung GPU, so the call
    // does more than query. The loop has no limit of its own.
    while (!man.IsRenderReady()) {
        VIWaitForRetrace();
    }
    QueueMixedFrame(man, texture);
    man.DrawFrame();
}

TEST(Frame, AfterAGpuHangAndResetTheNextPictureIsTheNormalOne) {
    host::video::Picture normal, recovered;
    bool restarted = false;
    render_test::WithManager([&normal](cNGCGraphicsMan& man) {
        const int texture = AddStripes(man);
        for (int frame = 0; frame < 3; ++frame) {
            NextFrame(man, texture);
        }
        normal = renderscene::ReadShownPicture(man);
    });
    render_test::WithManager([&recovered, &restarted](cNGCGraphicsMan& man) {
        const int texture = AddStripes(man);
        NextFrame(man, texture);
        // From here the GPU finishes no work, so the frame queued next stays unfinished until the
        // reset.
        host::gx::SetGpuStalled(true);
        NextFrame(man, texture);
        // The synchroniser notices the missed retraces and resets GX
        // (through ResetGX) when next asked whether it may render: after
        // more than 200 retraces without a new picture.
        for (int retrace = 0; retrace < 400 && !restarted; ++retrace) {
            VIWaitForRetrace();
            restarted = man.IsRenderReady();
        }
        // The stall has to be lifted before more frames are drawn, as NextFrame would otherwise
        // wait on a GPU that does not move.
        host::gx::SetGpuStalled(false);
        for (int frame = 0; frame < 2; ++frame) {
            NextFrame(man, texture);
        }
        recovered = renderscene::ReadShownPicture(man);
    });
    ASSERT_TRUE(restarted) << "the hang was never noticed";
    ASSERT_EQ(normal.rgb.size(), recovered.rgb.size());
    // Counting the differences gives one failure with a total instead of one message for every
    // differing byte.
    size_t differing = 0;
    for (size_t i = 0; i < normal.rgb.size(); ++i) {
        differing += normal.rgb[i] != recovered.rgb[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0u) << "bytes differing from the picture drawn without the hang";
    // The picture is not just the clear colour: the red quad is there.
    const size_t at = (100u * 640u + 100u) * 3u;
    EXPECT_GT(normal.rgb[at], 150);
}

TEST(Frame, TheDebugTextureIsBlittedOverTheTopLeftCorner) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        const int stripes = AddStripes(man);
        // The id is a global that outlives this manager, so it is set for one frame and then put
        // back to -1.
        g_iDebugTexID = stripes;
        man.DrawFrame();
        g_iDebugTexID = -1;
        const host::video::Picture picture = renderscene::ReadShownPicture(man);
        const auto red = [&picture](int x, int y) {
            return picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
        };
        // 8 x 4 texels at scale 1: bright, dark, then the black clear.
        EXPECT_GT(red(1, 1), 200);
        // Column 6 lies in the dark stripe of intensity 30. The two bounds, 10 and 60, tell it
        // apart from the black clear as well as from the bright stripe of 250.
        EXPECT_LT(red(6, 1), 60);
        EXPECT_GT(red(6, 1), 10);
        EXPECT_LT(red(20, 20), 5);
    });
}

TEST(Frame, ResetGXLeavesGXMatchingTheCaches) {
    render_test::WithManager([](cNGCGraphicsMan& man) {
        host::gx::EnableCallLog(true);
        man.ResetGX();
        // GXInit's own defaults cull back faces; the loaded draw state culls
        // nothing, so the last culling call must say so.
        const auto cull = Calls(LoggedCall::SetCullMode);
        ASSERT_FALSE(cull.empty());
        EXPECT_EQ(cull.back().args[0], static_cast<uint32_t>(GX_CULL_NONE));
        const auto blend = Calls(LoggedCall::SetBlendMode);
        ASSERT_FALSE(blend.empty());
        EXPECT_EQ(blend.back().args[1], static_cast<uint32_t>(GX_BL_SRCALPHA));
        EXPECT_EQ(gShaderMan.Current(), 0) << "shader 0 reloaded";
        // The current shader id alone could be a remembered value; a logged stage count shows that
        // the shader state was really sent to GX again.
        const auto stages = Calls(LoggedCall::SetNumTevStages);
        EXPECT_FALSE(stages.empty());
    });
}

}  // namespace
