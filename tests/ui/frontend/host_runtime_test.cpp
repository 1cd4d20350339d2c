// The UI host's start, tick, draw and stop: the callback table, the clock,
// draw order and masks in the UI layer, backgrounds, and the release of
// textures after the runtime stops.

#include <gtest/gtest.h>

#include "hud/hud_links.h"
#include "hud/hud_services.h"

#include <cmath>

#include "host_fixture.h"
#include "render/DeferMan.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "support/machine.h"
#include "support/queue_probe.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/cVexRenderingIntegration.h"
#include "ui/vex/VexDate.h"
#include "ui/vex/VexImageLayout.h"
#include "ui/vex/VexRuntime.h"
#include "ui/vex/VexUserFunctions.h"

namespace {

using hosttest::HostDiscTest;
using hosttest::RunningHost;

// Ticks from the console's epoch (2000-01-01) to a day of 2000.
OSTime DayOf2000(int dayOfYear, int hour) {
    // dayOfYear counts from zero, so day 0 at hour 13 is 46800 seconds, or 13:00 on 1 January.
    // Both factors are cast first so that the sum is made in OSTime.
    return OSSecondsToTicks(OSTime(dayOfYear) * 86400 + OSTime(hour) * 3600);
}

// Months count from zero and days from one: day 30 of the year is 31 January, and day 365 is 31
// December because 2000 has 366 days. Hour 13 also shows that the hours run on a 24-hour clock.
TEST(VexHostClock, ReportsLocalCalendarFieldsForBothRequests) {
    const struct {
        int dayOfYear;
        int month;
        int day;
    } cases[] = {{0, 0, 1}, {30, 0, 31}, {365, 11, 31}};
    for (const auto& c : cases) {
        host::MachineConfig config = support::TestMachineConfig();
        // The start date is part of the machine's configuration, so each case needs a machine of
        // its own, with the date set before it runs.
        config.startDate = DayOf2000(c.dayOfYear, 13);
        support::RunOnMachine(
            [&] {
                VexSysClock local;
                VexSysClock universal;
                // The flag asks for local time or universal time. Both calls must give the same
                // fields, so no zone offset may creep into either answer.
                cVexIntegration::GetRealTimeClock(&local, true);
                cVexIntegration::GetRealTimeClock(&universal, false);
                EXPECT_EQ(local.month, c.month) << c.dayOfYear;
                EXPECT_EQ(local.day, c.day) << c.dayOfYear;
                EXPECT_EQ(local.year, 2000);
                EXPECT_EQ(local.hours, 13);
                EXPECT_EQ(universal.month, local.month);
                EXPECT_EQ(universal.day, local.day);
                EXPECT_EQ(universal.hours, local.hours);
            },
            config);
    }
}

// The six values fill the 4x4 matrix for row vectors: the 2x2 part goes to the upper left and the
// translation to the last row. With these numbers the point (1, 1) goes to (1 + 3 + 5, 2 + 4 + 6)
// = (9, 12). Row 2 stays that of the identity, so depth passes through unchanged.
TEST(VexHostConversions, MatrixRowsAndColourComponents) {
    VexMatrix m{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    t4Matrix out;
    cVexIntegration::SetVexMatrix(out, &m);
    const float expected[4][4] = {{1, 2, 0, 0}, {3, 4, 0, 0}, {0, 0, 1, 0}, {5, 6, 0, 1}};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(out.m[r][c], expected[r][c]) << r << "," << c;
        }
    }
    // Alpha is the top byte, then red, green and blue, each divided by 255: 0x80 gives 128/255 and
    // 0x33 gives 51/255. The ends of the range, 0xFF and 0x00, must come out as exactly 1 and 0.
    const tARGB colour = cVexIntegration::ConvertColour(0x80FF3300u);
    EXPECT_FLOAT_EQ(colour.a, 128.0f / 255.0f);
    EXPECT_EQ(colour.r, 1.0f);
    EXPECT_FLOAT_EQ(colour.g, 51.0f / 255.0f);
    EXPECT_EQ(colour.b, 0.0f);
}

class VexHostRun : public HostDiscTest {};

TEST_F(VexHostRun, FillsTheCallbackTableAndLeavesTheUnusedSlotsEmpty) {
    RunOnDisc([&] {
        cVexIntegration host(false);
        // A handler is planted in this slot first, so that finding it null afterwards proves that
        // SetupCustomCallbacks clears the slot and doesn't merely leave it alone.
        gVexFuncs.ShapeHitTest = [](VexCIH*, float, float) { return 1; };
        host.SetupCustomCallbacks();
        const VexUserFunctions& f = gVexFuncs;
        EXPECT_EQ(f.FreeMemorySized, nullptr);
        EXPECT_EQ(f.ShapeHitTest, nullptr);
        EXPECT_EQ(f.GetBytesTotal, nullptr);
        EXPECT_EQ(f.GetBytesLoaded, nullptr);
        EXPECT_EQ(f.Reserved, nullptr);
        // The callbacks have different signatures, so they are cast to one pointer type that a
        // single loop can check.
        const void* const filled[] = {
            reinterpret_cast<const void*>(f.AllocateMemory),
            reinterpret_cast<const void*>(f.FreeMemory),
            reinterpret_cast<const void*>(f.Assert),
            reinterpret_cast<const void*>(f.SetBackgroundColour),
            reinterpret_cast<const void*>(f.LoadAnimationFile),
            reinterpret_cast<const void*>(f.LoadAnimationCompleted),
            reinterpret_cast<const void*>(f.Command),
            reinterpret_cast<const void*>(f.SendVariables),
            reinterpret_cast<const void*>(f.AllocateString),
            reinterpret_cast<const void*>(f.DeallocateString),
            reinterpret_cast<const void*>(f.DrawString),
            reinterpret_cast<const void*>(f.StartSoundStream),
            reinterpret_cast<const void*>(f.BindTexture),
            reinterpret_cast<const void*>(f.CustomControlUpdate),
            reinterpret_cast<const void*>(f.GetRealTimeClock),
            reinterpret_cast<const void*>(f.UninitializedVarAccess),
            reinterpret_cast<const void*>(f.GetStageWidth),
        };
        for (const void* slot : filled) {
            EXPECT_NE(slot, nullptr);
        }
        // These slots are filled yet answer with nothing: a sound load gives null and the stage
        // measures 0 by 0, so a caller must cope with both.
        EXPECT_EQ(f.LoadSound(nullptr, 1, "click"), nullptr) << "movies play no sound";
        EXPECT_EQ(f.GetStageWidth(), 0.0f);
        EXPECT_EQ(f.GetStageHeight(), 0.0f);
    });
}

// Constructing the host is enough for VexHost() to find it, but until it is initialised Update,
// Render and DeInit must pass without effect: the runtime stays down and the UI layer stays empty.
TEST_F(VexHostRun, DoesNothingBeforeItIsInitialisedAndAnswersOneScreenStatus) {
    RunOnDisc([&] {
        cVexIntegration host(true);
        EXPECT_EQ(VexHost(), &host);
        host.Update(true);
        host.Render(false);
        EXPECT_FALSE(VexIsInitialized());
        EXPECT_EQ(gDeferMan.LayerCount(cVexRenderingIntegration::kUiLayer), 0);
        // The status is one value for the whole host. The screen name passed to the getter doesn't
        // select anything, so two unrelated names both answer 2.
        host.SetScreenCompleteStatus(2);
        EXPECT_EQ(host.GetScreenCompleteStatus("loading/imageloader1"), 2);
        EXPECT_EQ(host.GetScreenCompleteStatus("anything else"), 2);
        host.DeInit();
        EXPECT_FALSE(host.IsInitialized());
    });
    // The host is a local of the lambda and has been destroyed by now, so the global pointer to it
    // must be gone as well.
    EXPECT_EQ(VexHost(), nullptr);
}

// The HUD's clip calls reach the movie the host runs: "hudPing" on level 0
// keeps its argument where "getGot" answers it.
TEST_F(VexHostRun, TheHudsClipCallsReachTheRunningMovie) {
    WritePackage("tests/hud", hosttest::Write([] {
                     vexmovie::Movie movie = hosttest::SquaresMovie(1);
                     // The script hangs on frame 0 of character 0, so both functions exist only
                     // once that frame's actions have run. Each DefineFunction names the label
                     // that closes its body. hudPing stores its argument in the variable "got",
                     // and getGot returns it.
                     movie.characters[0].frames[0].controls.push_back(
                         {kVexControlAction,
                          "DefineFunction \"hudPing\" (a) pingEnd\n"
                          "Push \"got\"\nPush \"a\"\nGetVariable\nSetVariable\n"
                          "pingEnd:\n"
                          "DefineFunction \"getGot\" () getEnd\n"
                          "Push \"got\"\nGetVariable\nReturn\n"
                          "getEnd:\nEnd",
                          "",
                          {},
                          0});
                     return movie;
                 }()));
    InstallHudLinks();
    RunOnDisc([&] {
        RunningHost running;
        VexLoadAnimation("tests/hud", "_level0");
        running.Frame();
        running.Frame();
        const char* arguments[1] = {"7"};
        // The call goes in through the HUD's interface, but the answer is read straight from the
        // runtime. A match therefore shows that the argument reached the movie itself.
        HudMovie().VexCallFunction("hudPing", "_level0", 1, arguments);
        char result[16] = {};
        VexCallFunction("getGot", result, sizeof result, nullptr, 0);
        EXPECT_STREQ(result, "7");
        // A clip the movie lacks answers nothing and changes nothing.
        const char* other[1] = {"9"};
        HudMovie().VexCallFunction("hudPing", "_level0.noSuchClip", 1, other);
        VexCallFunction("getGot", result, sizeof result, nullptr, 0);
        EXPECT_STREQ(result, "7");
        hosttest::DrawFrameWhenReady();
        running.host->CleanTextures();
    });
    // The HUD movie is global and outlives the run, so it is reset here to keep it from later
    // tests.
    SetHudMovie(nullptr);
}

// Draw-order keys of the UI layer's queued elements, in queue order.
std::vector<uint32_t> UiOrders() {
    // The draw order sits above bit 20 of the key. The shift drops the fields below it, so keys
    // that differ only in those fields give the same order.
    std::vector<uint32_t> orders;
    const auto queue = support::ProbeQueue(gDeferMan);
    for (const support::ProbedElement& e : queue[cVexRenderingIntegration::kUiLayer]) {
        orders.push_back(e.key >> 20);
    }
    return orders;
}

TEST_F(VexHostRun, DrawsInTheUiLayerWithKeysCountingDownInDrawOrder) {
    WritePackage("tests/squares", hosttest::Write([] {
                     vexmovie::Movie movie = hosttest::SquaresMovie(3);
                     // Each square is placed at the depth that equals its character number, 1 to
                     // 3. The flags say that the control carries a character and a matrix; the
                     // matrix itself keeps its default value.
                     for (int depth = 1; depth <= 3; ++depth) {
                         vexmovie::Control place;
                         place.type = kVexControlPlaceObject;
                         place.place.flags = kVexPlaceHasCharacter | kVexPlaceHasMatrix;
                         place.place.depth = depth;
                         place.place.character = depth;
                         movie.characters[0].frames[0].controls.push_back(place);
                     }
                     return movie;
                 }()));
    RunOnDisc([&] {
        RunningHost running;
        VexLoadAnimation("tests/squares", "_level0");
        running.Frame();
        // Update and Render are called by hand so that the queue can be probed while it is still
        // full; DrawFrameWhenReady comes only after the checks.
        running.host->Update(false);
        running.host->Render(false);
        const std::vector<uint32_t> orders = UiOrders();
        // The background, then the three shapes, one step each at least.
        ASSERT_EQ(orders.size(), 4u) << support::DescribeQueue(gDeferMan);
        // The first key handed out is 1020 - 2 (start of frame, then the
        // background's own step); the queue sorts by 1023 minus the key.
        EXPECT_EQ(orders[0], 1023u - 1018u);
        // Keys count down as draws are made, and 1023 minus the key therefore counts up: key 1018
        // sorts as 5, and a following 1017 would sort as 6. Equal orders would leave it open which
        // of two shapes lies on top, so the rise must be strict.
        for (size_t i = 1; i < orders.size(); ++i) {
            EXPECT_GT(orders[i], orders[i - 1]);
        }
        const auto queue = support::ProbeQueue(gDeferMan);
        for (const auto& e : queue[cVexRenderingIntegration::kUiLayer]) {
            EXPECT_EQ(e.asort, 3u);
        }
        hosttest::DrawFrameWhenReady();
        running.host->CleanTextures();
    });
}

TEST_F(VexHostRun, TheOverlayBackgroundWritesOnlyDepth) {
    RunOnDisc([&] {
        RunningHost running(true);
        cVexRenderingIntegration& rendering = *running.host->GetRenderingIntegration();
        for (const bool overlay : {true, false}) {
            rendering.PreRender();
            rendering.RenderBackground(overlay);
            // The layer is copied out, because the probed queue is a temporary that ends with this
            // statement. Its last element is the background, the latest thing drawn since
            // PreRender.
            const auto layer = support::ProbeQueue(gDeferMan)[cVexRenderingIntegration::kUiLayer];
            ASSERT_FALSE(layer.empty());
            // A zero-one blend multiplies the source by 0 and the stored colour by 1. The
            // overlay's background thus leaves the game's picture as it was and changes depth
            // alone.
            EXPECT_EQ(layer.back().ablend, overlay ? 3u : 5u) << "zero-one keeps the picture";
            // The overlay's far depth goes over whatever the game stored; the
            // front end's background is drawn with the renderer's default
            // depth test, as every draw outside a mask.
            EXPECT_EQ(layer.back().ztest, overlay ? static_cast<uint32_t>(GM_ZTEST_ALWAYS)
                                                  : static_cast<uint32_t>(DS_GET(
                                                        sDrawState::s_defaultDrawState, 1, ZTEST)));
            rendering.PostRender();
            // Drawing the frame between the two passes keeps the first background from piling up
            // under the second.
            hosttest::DrawFrameWhenReady();
        }
    });
}

// Each begin must be matched by an end, even one that was ignored. The host therefore has to
// remember the fifth begin, so that the first end is spent on it and not on the fourth mask.
TEST_F(VexHostRun, MasksNestFourDeepAndAFifthIsIgnored) {
    RunOnDisc([&] {
        RunningHost running;
        cVexRenderingIntegration& rendering = *running.host->GetRenderingIntegration();
        using R = cVexRenderingIntegration;
        rendering.PreRender();
        const VexMaskRenderOperation begin{1};
        const VexMaskRenderOperation end{-1};
        const uint32_t refusedBefore = TheGraphicsMan->mStackRefused;
        // The draw state is copied by value, since the current one changes with each mask; the
        // copy is what the state is compared with after the last end.
        const sDrawState before = *TheGraphicsMan->CurrentDrawState();
        for (int i = 0; i < 5; ++i) {
            R::DrawRenderingUnit(nullptr, begin);
        }
        EXPECT_EQ(R::StackSize, 4);
        // Each mask brings ZDepth one step closer than kFarDepth, so four masks give four steps.
        // MaxZDepth is one step further on, at five, and the ignored fifth mask moves neither.
        EXPECT_FLOAT_EQ(R::ZDepth, R::kFarDepth - 4 * R::kDepthStep);
        EXPECT_FLOAT_EQ(R::MaxZDepth, R::kFarDepth - 5 * R::kDepthStep);
        EXPECT_EQ(DS_GET(*TheGraphicsMan->CurrentDrawState(), 1, ZTEST), uint32_t(GM_ZTEST_GEQUAL));
        R::DrawRenderingUnit(nullptr, end);
        EXPECT_EQ(R::StackSize, 4) << "the fifth mask's end";
        R::DrawRenderingUnit(nullptr, end);
        EXPECT_EQ(R::StackSize, 3);
        // Closing the fourth mask returns ZDepth to the level of the third, so what is drawn next
        // is tested against the mask that is still open.
        EXPECT_FLOAT_EQ(R::ZDepth, R::kFarDepth - 3 * R::kDepthStep);
        for (int i = 0; i < 3; ++i) {
            R::DrawRenderingUnit(nullptr, end);
        }
        EXPECT_EQ(R::StackSize, 0);
        // When the stack empties, ZDepth goes to MaxZDepth and not back to its starting value.
        // Otherwise later draws would share depths with masks that are already in the depth
        // buffer.
        EXPECT_FLOAT_EQ(R::ZDepth, R::MaxZDepth) << "later draws are in front of every mask";
        EXPECT_EQ(DS_GET(*TheGraphicsMan->CurrentDrawState(), 1, ZTEST), DS_GET(before, 1, ZTEST));
        EXPECT_EQ(DS_GET(*TheGraphicsMan->CurrentDrawState(), 1, ABLEND),
                  DS_GET(before, 1, ABLEND));
        R::DrawRenderingUnit(nullptr, end);
        EXPECT_EQ(R::StackSize, 0) << "an end without a mask only advances the order";
        rendering.PostRender();
        // An unchanged count means that no push or pop of a draw state was refused, not even for
        // the ignored mask or the surplus end.
        EXPECT_EQ(TheGraphicsMan->mStackRefused, refusedBefore);
        hosttest::DrawFrameWhenReady();
    });
}

// A movie with a bitmap fill of image character 2.
vexmovie::Movie TexturedMovie() {
    vexmovie::Movie movie = hosttest::SquaresMovie(1);
    // The number 2 has to agree in three places: the fill's textureId, the index of the image
    // character and the shape in the texture recipe. Growing the table to three entries makes
    // index 2 valid.
    movie.characters.resize(3);
    movie.characters[1].geometry[0].kind = 4;
    movie.characters[1].geometry[0].textureId = 2;
    movie.characters[2].kind = kVexCharacterImage;
    movie.textureRecipe = "shape 2 8 8 8888\nfill 00FF00\nend\n";
    return movie;
}

// DeInit only begins the shutdown. The caller must go on calling CleanTextures until
// IsDeInitComplete answers true, which takes two calls here: the first still reports false.
TEST_F(VexHostRun, DeInitCompletesTwoReleaseStepsAfterTheLastFrame) {
    WritePackage("tests/textured", hosttest::Write(TexturedMovie()));
    RunOnDisc([&] {
        RunningHost running;
        VexLoadAnimation("tests/textured", "_level0");
        running.Frame();
        running.Frame();
        ASSERT_EQ(running.host->GetMemoryLoadingIntegration()->Animations().size(), 1u);
        const int liveBefore = TheGraphicsMan->LiveTextures();
        running.host->DeInit();
        EXPECT_FALSE(running.host->IsDeInitComplete()) << "the runtime freed its texture";
        running.host->CleanTextures();
        EXPECT_FALSE(running.host->IsDeInitComplete());
        running.host->CleanTextures();
        EXPECT_TRUE(running.host->IsDeInitComplete());
        // The count was taken with the movie loaded, so a drop of exactly one means that its
        // texture was released and that no other texture went with it.
        EXPECT_EQ(TheGraphicsMan->LiveTextures(), liveBefore - 1);
    });
}

}  // namespace
