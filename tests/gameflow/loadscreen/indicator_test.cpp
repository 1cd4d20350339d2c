// The pause-state stack, the load indicator's modes and fades, and the load
// screens' focus rules.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cInitLoadScreen.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "gameflow/modules/cFEModule.h"
#include "loadscreen_fixture.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "shape_recipe.h"
#include "shell/cWiiStrap.h"
#include "support/machine.h"
#include "support/temp_folder_test.h"

namespace loadscreen_test {
namespace {

// ---------------------------------------------------------------------------
// Pause states

TEST(PauseState, FlagsFollowTheTopEntry) {
    struct Case {
        int32_t state;
        uint32_t flags;
    };
    for (const Case c : {Case{0, 0u}, Case{1, 0x7FFFFFFFu}, Case{2, 0x7FFFFFFFu}, Case{3, 1u},
                         Case{5, 0u}, Case{12, 0xFFFFFFFBu}, Case{13, 0x7FFFFFFFu}}) {
        cPauseState::Clear();
        cPauseState::SetBase(c.state);
        EXPECT_EQ(cPauseState::Flags, c.flags) << c.state;
        cPauseState::Clear();
        cPauseState::Push(c.state);
        EXPECT_EQ(cPauseState::StackIdx, 1);
        EXPECT_EQ(cPauseState::Flags, c.flags) << c.state;
    }
}

TEST(PauseState, RemovePopsTheTopAndCutsOutLowerEntries) {
    // At the top: popped, the flags follow the new top.
    cPauseState::Clear();
    cPauseState::SetBase(3);
    cPauseState::Push(13);
    cPauseState::Remove(13);
    EXPECT_EQ(cPauseState::StackIdx, 0);
    EXPECT_EQ(cPauseState::Flags, 1u);

    // Below a controller pause: cut out, the controller pause's flags stay.
    cPauseState::Clear();
    cPauseState::Push(13);
    cPauseState::Push(12);
    cPauseState::Remove(13);
    EXPECT_EQ(cPauseState::StackIdx, 1);
    EXPECT_EQ(cPauseState::Stack[0], 0);
    EXPECT_EQ(cPauseState::Stack[1], 12);
    EXPECT_EQ(cPauseState::Flags, 0xFFFFFFFBu);

    // A state not on the stack changes nothing.
    cPauseState::Remove(6);
    EXPECT_EQ(cPauseState::StackIdx, 1);
    EXPECT_EQ(cPauseState::Flags, 0xFFFFFFFBu);

    // More pushes than places replace the top rather than write past it.
    cPauseState::Clear();
    for (int i = 0; i < cPauseState::kStackSize + 3; ++i) {
        cPauseState::Push(3);
    }
    EXPECT_EQ(cPauseState::StackIdx, cPauseState::kStackSize - 1);
    cPauseState::Clear();
}

// ---------------------------------------------------------------------------
// Load indicator (no graphics manager: the modes and fades alone)

TEST(LoadIndicator, DefaultFadeInReachesFullAlphaOnTheThirtiethUpdate) {
    // The indicator reads the system timer: on a machine.
    EXPECT_EQ(support::RunOnMachine([] {
                  cLoadIndicator indicator;
                  EXPECT_EQ(indicator.texture(), -1);
                  indicator.activate(kLoadIndicatorLoading);
                  for (int i = 1; i < 30; ++i) {
                      indicator.update();
                      ASSERT_EQ(indicator.mode(), cLoadIndicator::kFadingIn) << "update " << i;
                      ASSERT_LT(indicator.alpha(), 1.0f);
                  }
                  indicator.update();
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kShown);
                  EXPECT_EQ(indicator.alpha(), 1.0f);
              }),
              0);
}

TEST(LoadIndicator, EachStateKeepsTheIconUntilTheLastIsCleared) {
    // The indicator reads the system timer: on a machine.
    EXPECT_EQ(support::RunOnMachine([] {
                  cLoadIndicator indicator;
                  indicator.deactivate(kLoadIndicatorLoading);  // while off: nothing
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kOff);

                  indicator.activate(kLoadIndicatorGameExit);
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingIn);
                  indicator.activate(kLoadIndicatorLoading);
                  for (int i = 0; i < 30; ++i) {
                      indicator.update();
                  }
                  indicator.deactivate(kLoadIndicatorGameExit);
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kShown);
                  EXPECT_EQ(indicator.activeStates(), static_cast<uint32_t>(kLoadIndicatorLoading));
                  indicator.deactivate(kLoadIndicatorLoading);
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingOut);

                  // Activated while fading out: back to fading in from where it was.
                  for (int i = 0; i < 10; ++i) {
                      indicator.update();
                  }
                  const float alpha = indicator.alpha();
                  EXPECT_NEAR(alpha, 20.0f / 30.0f, 1e-4f);
                  indicator.activate(kLoadIndicatorHulls);
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingIn);
                  EXPECT_EQ(indicator.alpha(), alpha);
                  indicator.update();
                  EXPECT_NEAR(indicator.alpha(), alpha + 1.0f / 30.0f, 1e-5f);
              }),
              0);
}

TEST(LoadIndicator, FadeTimes) {
    // The indicator reads the system timer: on a machine.
    EXPECT_EQ(support::RunOnMachine([] {
                  cLoadIndicator indicator;
                  indicator.setfadetime(0.5f);
                  EXPECT_FLOAT_EQ(indicator.fadeStep(), cLoadIndicator::kDefaultFadeStep);
                  for (const float seconds : {0.0f, -1.0f}) {
                      indicator.setfadetime(seconds);
                      EXPECT_EQ(indicator.fadeStep(), 1.0f);
                  }
                  indicator.activate(kLoadIndicatorLoading);
                  indicator.update();
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kShown);
                  indicator.deactivate(kLoadIndicatorLoading);
                  indicator.update();
                  EXPECT_EQ(indicator.mode(), cLoadIndicator::kOff);
                  EXPECT_EQ(indicator.alpha(), 0.0f);
              }),
              0);
}

// The compiled-in icon is what its recipe makes today.
TEST(LoadIndicator, BuiltInIconMatchesItsRecipe) {
    std::ifstream in(LOADING_ICON_RECIPE);
    const std::string recipe((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(recipe.empty());
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(shapetool::BuildShapeFile(recipe, ".", &file, &error)) << error;
    const std::vector<uint8_t> embedded(kLoadingIcon, kLoadingIcon + kLoadingIcon_size);
    EXPECT_EQ(file, embedded) << "re-run: encore-tool shape create kLoadingIcon.cpp "
                                 "loading_icon.gsh.txt --embed kLoadingIcon";
}

class LoadScreenTest : public support::TempFolderTest {
protected:
    LoadScreenTest() : TempFolderTest("load-screens") {}
};

TEST_F(LoadScreenTest, IndicatorRegistersItsIconAndDrawsOnItsLayer) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadIndicator& indicator = *t.app.getLoadIndicator();
        ASSERT_NE(indicator.texture(), -1);
        EXPECT_EQ(TheGraphicsMan->GetTextureWidth(indicator.texture()), 64u);
        EXPECT_EQ(TheGraphicsMan->GetTextureHeight(indicator.texture()), 64u);
        // Loading again keeps the one texture.
        const int live = TheGraphicsMan->LiveTextures();
        indicator.load();
        EXPECT_EQ(TheGraphicsMan->LiveTextures(), live);
        indicator.purge();
        EXPECT_EQ(TheGraphicsMan->LiveTextures(), live - 1);
        EXPECT_EQ(indicator.texture(), -1);
    });
}

// ---------------------------------------------------------------------------
// Load screens

// A load screen with nothing to load, drawing its fade.
struct tLoadScreen : cLoadScreen {
    void load() override {}
    bool render() override { return drawFade(); }
};

TEST_F(LoadScreenTest, FadeAndLoadScreensLeaveOnTheirConditions) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cLoadIndicator& indicator = *t.app.getLoadIndicator();
        tLoadScreen screen;
        screen.gainFocus();
        EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingIn);
        for (int i = 0; i < 20; ++i) {
            screen.update();
        }
        EXPECT_EQ(screen.fade(), 0.0f);
        // The load timer is short of 100: the screen stays and its icon too.
        t.app.getLoadTimer().percent = 99.9f;
        EXPECT_FALSE(screen.loseFocus());
        EXPECT_FALSE(screen.isLosingFocus());
        EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingIn);
        // At 100 it fades to black over 0.2 s and then leaves.
        t.app.getLoadTimer().percent = 100.0f;
        int updates = 0;
        while (!screen.loseFocus() && updates < 100) {
            screen.update();
            ++updates;
        }
        EXPECT_GE(updates, 12);
        EXPECT_LE(updates, 13);
        EXPECT_EQ(indicator.mode(), cLoadIndicator::kFadingOut);
    });
}

TEST_F(LoadScreenTest, CrossFadeScreenWithoutTransitionLeavesAtOnce) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cGameLoadScreen screen;
        EXPECT_FALSE(t.app.getLoadScreenTransMan()->hasTransition());
        EXPECT_TRUE(screen.loseFocus());
        EXPECT_FALSE(screen.isTransitionStarted());
    });
}

// The start-up screen: its first update queues the front end; it leaves as
// soon as the icon starts to fade out.
TEST_F(LoadScreenTest, StartUpScreenQueuesTheFrontEndAndLeavesAsTheIconFades) {
    RunLoadScreens(mFolder, {}, [](tApp& t) {
        cInitLoadScreen screen(nullptr);
        screen.gainFocus();
        screen.update();
        EXPECT_NE(dynamic_cast<cFEModule*>(t.app.getNextModule()), nullptr);
        screen.update();  // only once
        EXPECT_TRUE(screen.loseFocus());
        EXPECT_EQ(t.app.getLoadIndicator()->mode(), cLoadIndicator::kFadingOut);
    });
}

// Runs the start-up screen's load on a load thread while the main thread
// gives it load updates of `step` seconds; returns how many it took.
int RunStartUpLoad(cInitLoadScreen& screen, float step, bool& noticeWasShown) {
    std::atomic<bool> done{false};
    auto thread = support::CreateTestThread(20, [&screen, &done] {
        screen.load();
        done = true;
    });
    int updates = 0;
    noticeWasShown = false;
    while (!done && updates < 200) {
        noticeWasShown = noticeWasShown || screen.isNoticeReady();
        screen.loadUpdate(step);
        VIWaitForRetrace();
        ++updates;
    }
    OSJoinThread(&thread->thread, nullptr);
    return updates;
}

TEST_F(LoadScreenTest, StartUpLoadWaitsForTheStrapNoticeUnlessReset) {
    struct Case {
        uint32_t resetCode;
        bool notice;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        RunLoadScreens(mFolder, tMachine{c.resetCode, false}, [&c](tApp&) {
            cWiiStrap::mWasWiiStrapMessageShown = false;
            // Without the application the load is the notice alone.
            cKVTApp* const app = KVTApp;
            KVTApp = nullptr;
            cInitLoadScreen screen(nullptr);
            bool shown = false;
            const int updates = RunStartUpLoad(screen, 1.0f, shown);
            KVTApp = app;
            EXPECT_EQ(shown, c.notice);
            EXPECT_FALSE(screen.isNoticePending());
            EXPECT_TRUE(cWiiStrap::mWasWiiStrapMessageShown);
            if (c.notice) {
                // Fade in, the 20 s wait without a press, fade out: the load
                // ends only after the notice's last frame.
                EXPECT_GE(updates, 20);
            } else {
                EXPECT_LE(updates, 2);
            }
        });
    }
}

}  // namespace
}  // namespace loadscreen_test
