// The Home Button menu host: its resources by language, the button's
// hold-off, the game state saved around the menu, the background by
// television format and the icon position.

#include <gtest/gtest.h>

#include <cstring>

#include "dance/pad/PadCache.h"
#include "render/ngc_graphics_man.h"
#include "rvl/ax.h"
#include "rvl/vi.h"
#include "screens_fixture.h"
#include "shell/cHomeButton.h"
#include "shell/cUnplug.h"
#include "support/machine.h"
#include "support/temp_folder_test.h"

namespace screens_test {
namespace {

// Each test writes its disc into mFolder before calling RunScreens(). The checks run in the lambda
// given to that call, since the graphics manager and pad cache are set up only for its duration.
class HomeButtonTest : public support::TempFolderTest {
protected:
    HomeButtonTest() : TempFolderTest("home-button") {}

    // The background's file name decides which television format finds it: with only the 854-wide
    // picture packed, loadTextures() on a 4:3 set leaves getBackground() at -1.
    void WriteHomeArchive(const char* background) {
        WriteDisc(mFolder,
                  {{"data/hbm/home.big", Archive({{background, ShapeFile(32, 32, "565")},
                                                  {"hbna.gsh", ShapeFile(16, 16, "5A3")}})}});
    }
};

// Samples the button once a frame until it counts as pressed.
bool WaitForPress(cHomeButton& home, int frames) {
    // Each update needs a fresh sample, so NextFrame() comes first. The loop stops at the first
    // press and leaves the rest of the script unplayed; false means that `frames` samples went by
    // without a press.
    for (int i = 0; i < frames; ++i) {
        NextFrame();
        home.updateHomeButtonPressed();
        if (home.isHomeButtonPressed()) {
            return true;
        }
    }
    return false;
}

TEST_F(HomeButtonTest, MenuSavesTheGameAndHoldsOffTheButtonThatClosedIt) {
    WriteHomeArchive("home_640x448.gsh");
    // Home opens the menu at 0.1 s; released at 0.4 s and pressed again at
    // 0.6 s it closes it, and stays held until 1.0 s.
    const std::string script =
        "0 0 connect\n0 1 connect\n0.1 0 state buttons=HOME\n0.4 0 state buttons=none\n"
        "0.6 0 state buttons=HOME\n1.0 0 state buttons=none\n";
    RunScreens(mFolder, script, 1, false, [](tTestApp&) {
        tAudioLog audio;
        shell::Links links{};
        links.audio = &audio;
        shell::SetLinks(links);
        cUnplug unplug;
        cUnplug::SetMonitor(&unplug);
        // Slot 0 gets channel 1, not 0, so that a restored value can be told from the
        // slot-equals-channel mapping the menu sets. Slot 2 gets a channel that is expected to be
        // gone afterwards.
        unplug.setLockedController(0, 1);
        unplug.setLockedController(2, 2);
        cHomeButton home;
        HomeButton = &home;
        home.init();
        home.loadTextures();
        EXPECT_NE(home.getBackground(), -1);
        EXPECT_NE(home.getHBNA(), -1);
        // Three different volumes, so that a swap between the returns shows as well as a lost
        // value.
        AXSetAuxAReturnVolume(100);
        AXSetAuxBReturnVolume(200);
        AXSetAuxCReturnVolume(300);

        // No slot should ever read -9, so the comparison with 0 to 3 below also fails if the pause
        // callback never ran.
        int lockedInMenu[4] = {-9, -9, -9, -9};
        // Runs inside activate(), when it pauses the audio. As the volumes are zeroed here, 100,
        // 200 and 300 can come back only if activate() read them before the pause and writes them
        // again after it.
        audio.onPause = [&] {
            for (int slot = 0; slot < 4; ++slot) {
                lockedInMenu[slot] = unplug.getLockedController(slot);
            }
            EXPECT_TRUE(home.isHBMDisplayed());
            AXSetAuxAReturnVolume(0);
            AXSetAuxBReturnVolume(0);
            AXSetAuxCReturnVolume(0);
        };
        ASSERT_TRUE(WaitForPress(home, 30));
        // The timer thread keeps the remotes' samples coming while the menu
        // holds the main thread.
        volatile bool menuRunning = true;
        auto sampler = support::CreateTestThread(8, [&menuRunning] {
            while (menuRunning) {
                VIWaitForRetrace();
                PadCache->cacheInput();
                PadCache->nextInput();
            }
        });
        // Returns only when the menu has closed. The flag must drop before the join, because
        // nothing else ends the sampler's loop and the join would wait for good.
        home.activate();
        menuRunning = false;
        OSJoinThread(&sampler->thread, nullptr);

        EXPECT_FALSE(home.isActive());
        EXPECT_FALSE(home.isHBMDisplayed());
        // The log keeps the order of the calls. Its seconds are cut to three characters, so 0.3 is
        // first "0.300000" and then "0.3".
        const std::vector<std::string> expected = {"fade out 0.3", "pause 2", "fade in 0.3",
                                                   "resume 2"};
        EXPECT_EQ(audio.calls, expected);
        for (int slot = 0; slot < 4; ++slot) {
            EXPECT_EQ(lockedInMenu[slot], slot) << "slot " << slot;
        }
        // Only slots 0 and 1 get their former channels back.
        EXPECT_EQ(unplug.getLockedController(0), 1);
        EXPECT_EQ(unplug.getLockedController(1), -1);
        EXPECT_EQ(unplug.getLockedController(2), -1);
        EXPECT_EQ(unplug.getLockedController(3), -1);
        EXPECT_EQ(AXGetAuxAReturnVolume(), 100);
        EXPECT_EQ(AXGetAuxBReturnVolume(), 200);
        EXPECT_EQ(AXGetAuxCReturnVolume(), 300);

        // Still held after the close: no new press, however long.
        EXPECT_TRUE(home.isHoldingOff());
        EXPECT_FALSE(WaitForPress(home, 10));
        // Released: eight not-held samples keep the hold-off, the ninth ends it.
        for (int frame = 0; frame < 30; ++frame) {
            NextFrame();
        }
        // The hold-off counts update calls, not frames: no new sample is taken here, so each call
        // sees the same released button.
        for (int i = 0; i < 8; ++i) {
            home.updateHomeButtonPressed();
        }
        EXPECT_TRUE(home.isHoldingOff());
        home.updateHomeButtonPressed();
        EXPECT_FALSE(home.isHoldingOff());

        // These globals point at locals of this body, so they are cleared before the locals are
        // destroyed.
        HomeButton = nullptr;
        cUnplug::SetMonitor(nullptr);
        shell::ResetLinks();
    });
}

TEST_F(HomeButtonTest, NoMenuWhileDisabledOrUnavailable) {
    struct Case {
        bool enabled;
        bool available;
    };
    // Each case turns off one condition and keeps the other, so either alone must stop activate().
    // The empty call log shows that it returns before the first fade.
    for (const Case c : {Case{false, true}, Case{true, false}}) {
        RunScreens(mFolder, "", 1, false, [&c](tTestApp& app) {
            tAudioLog audio;
            shell::Links links{};
            links.audio = &audio;
            shell::SetLinks(links);
            app.homeAvailable = c.available;
            cHomeButton home;
            home.setHomeButtonEnabled(c.enabled);
            home.activate();
            EXPECT_FALSE(home.isHBMDisplayed());
            EXPECT_TRUE(audio.calls.empty());
            shell::ResetLinks();
        });
    }
}

TEST_F(HomeButtonTest, LanguageArchiveAndRegion) {
    const char* const names[] = {"HomeBtn.arc",     "homeBtn_ENG.arc", "homeBtn_GER.arc",
                                 "homeBtn_FRA.arc", "homeBtn_SPA.arc", "homeBtn_ITA.arc",
                                 "homeBtn_NED.arc"};
    std::vector<DiscFile> files = {{"data/hbm/HomeButton2/config.txt", {'c', 'f', 'g'}}};
    // Each archive's content is its own name, so the memcmp below tells which file was loaded. The
    // list is in language order: index 3 is homeBtn_FRA.arc, for language 3.
    for (const char* name : names) {
        files.push_back({std::string("data/hbm/HomeButton2/") + name,
                         std::vector<uint8_t>(name, name + std::strlen(name))});
    }
    WriteDisc(mFolder, files);
    struct Case {
        uint8_t language;
        const char* archive;
        int32_t region;
    };
    // Language 7 is one past the last archive. It falls back to English for both the file and the
    // region, so the region is 1, not 7.
    for (const Case c : {Case{0, "HomeBtn.arc", 0}, Case{3, "homeBtn_FRA.arc", 3},
                         Case{6, "homeBtn_NED.arc", 6}, Case{7, "homeBtn_ENG.arc", 1}}) {
        RunScreens(mFolder, "", c.language, false, [&c](tTestApp&) {
            cHomeButton home;
            home.init();
            const HBMDataInfo& info = home.dataInfo();
            ASSERT_NE(info.layoutArchive, nullptr) << c.archive;
            EXPECT_EQ(std::memcmp(info.layoutArchive, c.archive, std::strlen(c.archive)), 0)
                << c.archive;
            EXPECT_EQ(info.region, c.region);
            // The files the host's menu does not need may be missing.
            EXPECT_EQ(info.speakerSoundArchive, nullptr);
            EXPECT_EQ(info.configSize, 3u);
            EXPECT_EQ(info.workMemorySize, 0x80000u);
            // 1.3684211 is 416 / 304, the ratio of the two half widths expected by the
            // wide-television test.
            EXPECT_FLOAT_EQ(info.adjustX, 1.3684211f);
        });
    }
}

TEST_F(HomeButtonTest, WideTelevisionTakesTheWideBackgroundAndProjection) {
    WriteHomeArchive("home_854x448.gsh");
    for (const bool wide : {false, true}) {
        RunScreens(mFolder, "", 1, wide, [wide](tTestApp&) {
            cHomeButton home;
            home.loadTextures();
            // Only the 854-wide background is on this disc.
            EXPECT_EQ(home.getBackground() != -1, wide);
            // The 4:3 pass gets here with the background at -1, so render() has to cope with a
            // missing picture.
            home.render();
            EXPECT_EQ(home.menuHalfWidth(), wide ? 416.0f : 304.0f);
            if (!wide) {
                const t2Vector centre = cHomeButton::GetIconCenterPos();
                EXPECT_EQ(centre.x, 320.0f);
                EXPECT_EQ(centre.y, 297.0f);
            }
        });
    }
}

TEST_F(HomeButtonTest, RemoteTheMonitorMissesIsAbsentForTheMenu) {
    // Only channel 1 is connected, while slots 0 and 1 are each locked to the channel of their own
    // number. A null status is how the menu's data marks the absent one.
    RunScreens(mFolder, "0 1 connect\n", 1, false, [](tTestApp&) {
        cUnplug unplug;
        cUnplug::SetMonitor(&unplug);
        unplug.setLockedController(0, 0);
        unplug.setLockedController(1, 1);
        NextFrame();
        NextFrame();
        cHomeButton home;
        home.update();
        EXPECT_EQ(home.controllerData().remotes[0].status, nullptr);
        EXPECT_NE(home.controllerData().remotes[1].status, nullptr);
        cUnplug::SetMonitor(nullptr);
    });
}

}  // namespace
}  // namespace screens_test
