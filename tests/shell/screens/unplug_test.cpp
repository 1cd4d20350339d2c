// The unplug monitor: probes in the two modes, the message and its remote
// number, the disable count, the screen's delay, the battery requests.

#include <gtest/gtest.h>

#include <string>

#include "font_writer.h"
#include "render/DeferMan.h"
#include "render/cFont.h"
#include "render/ngc_graphics_man.h"
#include "screens_fixture.h"
#include "shell/cUnplug.h"
#include "support/temp_folder_test.h"

namespace screens_test {
namespace {

// The constructor of cUnplug already leaves the font and the message texture ready, so a test that
// draws calls WriteScreenFiles() before RunScreens(). The tests that only probe the remotes do
// without these files.
class UnplugTest : public support::TempFolderTest {
protected:
    UnplugTest() : TempFolderTest("unplug") {}

    // The message panel and the text font of the unplugged screen.
    void WriteScreenFiles() {
        fontwriter::FontRequest font;
        font.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        font.pixelSize = 16;
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(fontwriter::WriteFont(font, image, &error)) << error;
        WriteDisc(mFolder, {{"data/fonts/_VandelText.gfn", image},
                            {"message.gsh", ShapeFile(64, 32, "5A3")}});
    }
};

// The counts passed here are matched to the times in the scripts: at 60 frames a second, 6 frames
// reach 0.1 s and 12 reach 0.2 s.
void Frames(int count) {
    for (int i = 0; i < count; ++i) {
        NextFrame();
    }
}

TEST_F(UnplugTest, PulledNunchukUnplugsOnlyInControllerMode) {
    struct Case {
        bool controllerMode;
        bool unplugged;
        const char* key;
    };
    for (const Case c : {Case{true, true, "UNPLUG_NUNCHUK"}, Case{false, false, nullptr}}) {
        RunScreens(mFolder, "0 0 connect nunchuk\n0.2 0 extension remote\n", 1, false,
                   [&c](tTestApp&) {
                       cUnplug unplug;
                       unplug.setLockedController(0, 0);
                       Frames(6);
                       // At about 0.1 s the nunchuk is still attached. This first probe records it
                       // in the slot, so that the second one, at about 0.3 s, meets a change: the
                       // script pulls the nunchuk at 0.2 s.
                       c.controllerMode ? unplug.checkControllerUnplugged()
                                        : unplug.checkRemoteUnplugged();
                       EXPECT_TRUE(unplug.slot(0).extensionAttached);
                       Frames(12);
                       c.controllerMode ? unplug.checkControllerUnplugged()
                                        : unplug.checkRemoteUnplugged();
                       // Both modes notice that the extension is gone, but only controller mode
                       // reports it. The remote itself is still connected, so isRemoteUnplugged(0)
                       // is false either way.
                       EXPECT_EQ(unplug.isControllerUnplugged(), c.unplugged);
                       EXPECT_FALSE(unplug.isRemoteUnplugged(0));
                       EXPECT_FALSE(unplug.slot(0).extensionAttached);
                       if (c.key != nullptr) {
                           int32_t remote = 0;
                           EXPECT_STREQ(unplug.messageKey(&remote), c.key);
                           EXPECT_EQ(remote, 1);
                       }
                   });
    }
}

TEST_F(UnplugTest, LostRemoteNamesItsNumberAndComesBack) {
    RunScreens(mFolder, "0 2 connect\n0.1 2 disconnect\n0.5 2 connect\n", 1, false, [](tTestApp&) {
        cUnplug unplug;
        // Slot and channel differ on purpose. The controller ID below is the slot, 1, while the
        // message names the remote by its channel counted from one: channel 2 gives 3.
        unplug.setLockedController(1, 2);
        Frames(12);
        unplug.checkRemoteUnplugged();
        EXPECT_EQ(unplug.getUnPluggedControllerID(), 1);
        int32_t remote = 0;
        EXPECT_STREQ(unplug.messageKey(&remote), "UNPLUG_REMOTE");
        EXPECT_EQ(remote, 3);
        // Disabled, the monitor reports nothing, but a slot's own
        // presence still answers.
        unplug.enableUnplugged(false);
        EXPECT_FALSE(unplug.isControllerUnplugged());
        EXPECT_FALSE(unplug.isRemoteUnplugged());
        EXPECT_EQ(unplug.getUnPluggedControllerID(), -1);
        EXPECT_TRUE(unplug.isRemoteUnplugged(1));
        // The remote pair's return check runs even while disabled.
        Frames(30);
        unplug.checkRemotePlugged();
        unplug.enableUnplugged(true);
        EXPECT_FALSE(unplug.isControllerUnplugged());
        EXPECT_FALSE(unplug.isRemoteUnplugged(1));
        EXPECT_TRUE(unplug.slot(1).batteryCheckRequested);
        // A negative channel frees the slot but asks for a check.
        unplug.setLockedController(1, -1);
        EXPECT_EQ(unplug.getLockedController(1), -1);
        // A slot without a channel reads as connected and not unplugged, so an empty slot is not
        // taken for a lost remote.
        EXPECT_TRUE(unplug.slot(1).connected);
        EXPECT_TRUE(unplug.slot(1).batteryCheckRequested);
        EXPECT_FALSE(unplug.slot(1).unplugged);
    });
}

TEST_F(UnplugTest, ScreenWaitsOutShortDropouts) {
    WriteScreenFiles();
    RunScreens(mFolder, "", 1, false, [](tTestApp&) {
        cUnplug unplug;
        ASSERT_NE(unplug.font(), nullptr);
        ASSERT_GT(unplug.font()->m_NumGlyphs, 0);
        EXPECT_NE(unplug.messageTexture(), -1);
        // The script is empty, so channel 0 has no remote and the first probe finds the slot
        // unplugged.
        unplug.setLockedController(0, 0);
        Frames(2);
        unplug.checkRemoteUnplugged();
        ASSERT_TRUE(unplug.isControllerUnplugged());
        const int before = gDeferMan.LayerCount(24);
        // The delay counts calls to render(), as no frame passes in this loop. The result is true
        // from the first call on, though nothing is drawn until the twelfth: it tells that a
        // controller is missing, not that the screen is showing.
        for (int call = 1; call <= 11; ++call) {
            EXPECT_TRUE(unplug.render());
        }
        EXPECT_EQ(gDeferMan.LayerCount(24), before) << "an 11-call dropout draws nothing";
        EXPECT_TRUE(unplug.render());
        EXPECT_GT(gDeferMan.LayerCount(24), before) << "the twelfth call draws the screen";
        // Back: the count starts again.
        unplug.clearLockedControllers();
        EXPECT_FALSE(unplug.render());
        EXPECT_EQ(unplug.framesUnplugged(), 0);
    });
}

// Lines break at a double backslash and at a line feed (the fallback texts
// use one), each line drawn on its own; a line longer than the buffer is cut.
TEST_F(UnplugTest, TextBreaksIntoLinesAtBothSeparators) {
    WriteScreenFiles();
    RunScreens(mFolder, "", 1, false, [](tTestApp&) {
        cUnplug unplug;
        ASSERT_NE(unplug.font(), nullptr);
        // Elements queued for one text, on any layer.
        auto all = [] {
            int count = 0;
            for (int layer = 0; layer < cDeferMan::kLayerCount; ++layer) {
                count += gDeferMan.LayerCount(layer);
            }
            return count;
        };
        // The queue is not emptied between texts, so only the growth caused by this one call is
        // returned.
        auto queued = [&unplug, &all](const char16_t* text) {
            const int before = all();
            unplug.drawTextCenter(320.0f, 240.0f, text);
            return all() - before;
        };
        // The elements queued for a single line serve as the unit. The later counts are multiples
        // of it, whatever the length of the words.
        const int one = queued(u"READY");
        ASSERT_GT(one, 0);
        EXPECT_EQ(queued(u"READY\nPress"), 2 * one);
        // Each group of four in the source is two backslashes in the text. Two such separators
        // make three lines.
        EXPECT_EQ(queued(u"READY\\\\Press\\\\now"), 3 * one);
        // 600 characters without a separator must still count as one line: the excess is dropped,
        // not carried over to a second line.
        const std::u16string longLine(600, u'x');
        EXPECT_EQ(queued(longLine.c_str()), one);
    });
}

TEST_F(UnplugTest, BatteryLevelOfOneOrLessIsLow) {
    // Levels 1 and 2 lie on either side of the limit: 1 is low, 2 is not.
    for (const int level : {0, 1, 2, 4}) {
        const std::string script = "0 0 connect\n0 0 battery " + std::to_string(level) + "\n";
        RunScreens(mFolder, script, 1, false, [level](tTestApp&) {
            cUnplug unplug;
            cUnplug::SetMonitor(&unplug);
            EXPECT_FALSE(unplug.isBatteryLow(0)) << "a slot without a channel is never low";
            unplug.setLockedController(0, 0);
            Frames(2);
            unplug.checkBatteryLevel();
            // The answer to the request comes some frames later, so the level is read only after
            // requestPending has dropped.
            Frames(10);
            EXPECT_FALSE(unplug.slot(0).requestPending);
            EXPECT_EQ(unplug.isBatteryLow(0), level <= 1) << "level " << level;
            cUnplug::SetMonitor(nullptr);
        });
    }
}

TEST_F(UnplugTest, StatusRequestsWaitAMinuteAfterARefusalAndNeverOverlap) {
    RunScreens(mFolder, "0 0 connect\n", 1, false, [](tTestApp& app) {
        cUnplug unplug;
        cUnplug::SetMonitor(&unplug);
        Frames(2);
        // The tick moves only through advance(), not through Frames(), which makes the exact tick
        // values below possible.
        app.advance(100);
        // Channel 1 has no remote: the request is refused.
        unplug.setLockedController(1, 1);
        unplug.checkBatteryLevel();
        EXPECT_EQ(unplug.slot(1).lastRequestTick, 100u);
        EXPECT_FALSE(unplug.slot(1).requestPending);
        // The tick is now 3700, exactly 3600 after the refused request, and that is not yet
        // enough. One more makes 3701, a gap of 3601, and the request goes out again. A refused
        // request therefore still sets lastRequestTick.
        app.advance(3600);
        unplug.checkBatteryLevel();
        EXPECT_EQ(unplug.slot(1).lastRequestTick, 100u) << "asked again within the minute";
        app.advance(1);
        unplug.checkBatteryLevel();
        EXPECT_EQ(unplug.slot(1).lastRequestTick, 3701u);

        // An accepted request is pending until its answer; no other meanwhile.
        unplug.setLockedController(0, 0);
        unplug.checkBatteryLevel();
        EXPECT_TRUE(unplug.slot(0).requestPending);
        EXPECT_EQ(unplug.slot(0).lastRequestTick, 3701u);
        // At tick 8701 the gap is 5000, well over the minute, and the slot is locked anew. The
        // unanswered request still blocks another, so lastRequestTick stays at 3701.
        app.advance(5000);
        unplug.setLockedController(0, 0);
        unplug.checkBatteryLevel();
        EXPECT_EQ(unplug.slot(0).lastRequestTick, 3701u);
        // These frames let the answer arrive. It is stamped with the tick of its arrival, 3701 +
        // 5000 = 8701, not with that of the request.
        Frames(10);
        EXPECT_FALSE(unplug.slot(0).requestPending);
        EXPECT_EQ(unplug.slot(0).lastAnswerTick, 8701u);
        cUnplug::SetMonitor(nullptr);
    });
}

}  // namespace
}  // namespace screens_test
