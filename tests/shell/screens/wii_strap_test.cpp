// The wrist-strap notice: its picture by language and television format, the
// wait and the presses it takes, the "not available" icon's timeline, and the
// frame that ends it.

#include <gtest/gtest.h>

#include <cstring>

#include "render/DeferMan.h"
#include "render/ngc_graphics_man.h"
#include "rvl/sc.h"
#include "screens_fixture.h"
#include "shell/cHomeButton.h"
#include "shell/cWiiStrap.h"
#include "support/temp_folder_test.h"

namespace screens_test {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

class WiiStrapTest : public support::TempFolderTest {
protected:
    WiiStrapTest() : TempFolderTest("wii-strap") {}

    void WriteDiscFiles() {
        WriteDisc(mFolder,
                  {{"data/strap/strapUS.big",
                    Archive({{"strapA_us_english.gsh", ShapeFile(32, 32, "565")},
                             {"strapA_us_french_ws.gsh", ShapeFile(32, 32, "565")}})},
                   {"data/hbm/home.big", Archive({{"hbna.gsh", ShapeFile(16, 16, "5A3")}})}});
    }
};

// One frame of the notice as the first load screen runs it; true when over.
bool ShowFrame(cWiiStrap& strap) {
    NextFrame();
    const bool done = strap.Show(kFrame);
    if (TheGraphicsMan->IsRenderReady()) {
        TheGraphicsMan->DrawFrame();
    }
    return done;
}

TEST_F(WiiStrapTest, PictureByLanguageAndFormat) {
    WriteDiscFiles();
    struct Case {
        uint8_t language;
        bool wide;
        const char* name;
        bool onDisc;
    };
    for (const Case c : {Case{SC_LANG_FRENCH, true, "big:strapA_us_french_ws.gsh", true},
                         Case{SC_LANG_JAPANESE, false, "big:strapA_us_english.gsh", true},
                         Case{SC_LANG_DUTCH, false, "big:strapA_us_dutch.gsh", false}}) {
        RunScreens(mFolder, "", c.language, c.wide, [&c](tTestApp&) {
            char name[64];
            cWiiStrap::PictureName(name, sizeof name);
            EXPECT_STREQ(name, c.name);
            cWiiStrap strap;
            strap.LoadTextures();
            // A picture missing from the archive leaves the notice without one.
            EXPECT_EQ(strap.textureId() != -1, c.onDisc) << c.name;
        });
    }
}

TEST_F(WiiStrapTest, PressesCountAfterASecondAndHomeOnlyShowsTheIcon) {
    WriteDiscFiles();
    // The fade-in ends at 0.5 s. A at 0.6-1.2 s falls in the first second of
    // waiting; Home at 1.6 s starts the icon, Home again at 2.0 s does not
    // restart it; A at 3.5 s ends the wait.
    const std::string script =
        "0 0 connect\n0.6 0 state buttons=A\n1.2 0 state buttons=none\n"
        "1.6 0 state buttons=HOME\n1.7 0 state buttons=none\n"
        "2.0 0 state buttons=HOME\n2.1 0 state buttons=none\n"
        "3.5 0 state buttons=A\n3.6 0 state buttons=none\n";
    RunScreens(mFolder, script, SC_LANG_ENGLISH, false, [](tTestApp&) {
        cHomeButton home;
        HomeButton = &home;
        home.loadTextures();
        cWiiStrap strap;
        strap.Init();
        EXPECT_FALSE(home.isHomeButtonEnabled());
        int frame = 0;
        bool done = false;
        bool iconSeen = false;
        int16_t phaseAt2050 = -1;
        while (!done && frame < 600) {
            ++frame;
            const int before = gDeferMan.LayerCount(14);
            done = ShowFrame(strap);
            if (frame == 80) {  // 1.33 s: A was held in the first second
                EXPECT_EQ(strap.state(), cWiiStrap::kWaiting);
            }
            if (frame > 96 && frame < 200) {
                EXPECT_EQ(strap.state(), cWiiStrap::kWaiting) << "Home ended the wait";
                iconSeen = iconSeen || strap.isIconShowing();
            }
            if (frame == 123) {  // 2.05 s
                phaseAt2050 = strap.iconPhase();
            }
            if (!done) {
                EXPECT_FALSE(home.isHomeButtonEnabled());
            } else {
                // The frame that ends the notice draws nothing and gives the
                // menu back.
                EXPECT_TRUE(home.isHomeButtonEnabled());
                EXPECT_TRUE(strap.Show(kFrame));
                EXPECT_EQ(gDeferMan.LayerCount(14), before);
            }
        }
        EXPECT_TRUE(done);
        EXPECT_TRUE(iconSeen);
        // Started at 1.6 s: faded in by 1.85 s and held at 2.05 s, not
        // started over by the second press.
        EXPECT_EQ(phaseAt2050, 1);
        // A at 3.5 s plus the half-second fade-out.
        EXPECT_GE(frame, 240);
        EXPECT_LE(frame, 250);
        HomeButton = nullptr;
    });
}

TEST_F(WiiStrapTest, WithoutAPressTheNoticeEndsAfterTwentySeconds) {
    WriteDiscFiles();
    RunScreens(mFolder, "0 0 connect\n", SC_LANG_ENGLISH, false, [](tTestApp&) {
        cWiiStrap strap;
        strap.Init();
        int frames = 0;
        while (!strap.Show(kFrame) && frames < 2000) {
            ++frames;
        }
        // 30 frames of fade-in, 20 s of waiting, 30 of fade-out, the frames
        // that change state, and a last step of each timer that its sum of
        // frame times may take.
        EXPECT_GE(frames, 30 + 1200 + 30);
        EXPECT_LE(frames, 30 + 1200 + 30 + 6);
    });
}

}  // namespace
}  // namespace screens_test
