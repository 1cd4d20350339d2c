// The start-up load icon and the tips bar over a grabbed frame, drawn on the
// host's video and compared with committed pictures. A picture that differs
// is kept in the temporary folder (loadscreen-drawn/); after checking it,
// copy it over the one in tests/gameflow/loadscreen/golden/.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "font_writer.h"
#include "gameflow/loadscreen/cInitLoadScreen.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cTipsTransitionBar.h"
#include "host/video.h"
#include "loadscreen_fixture.h"
#include "locale_writer.h"
#include "picture_compare.h"
#include "render/c2DRender.h"
#include "render/ngc_graphics_man.h"
#include "rvl/vi.h"
#include "screens_fixture.h"
#include "shape_recipe.h"
#include "shell/screen_setup.h"
#include "support/temp_folder_test.h"
#include "ui/frontend/Localization.h"
#include "ui/host/cVexFontInterface.h"

namespace loadscreen_test {
namespace {

namespace fs = std::filesystem;

class LoadScreenGolden : public support::TempFolderTest {
protected:
    LoadScreenGolden() : TempFolderTest("load-screen-golden") {}

    // The demo disc's load-screen archive, text font and locale files.
    void WriteContent() {
        const fs::path content = ENCORE_CONTENT_DIR;
        const fs::path recipes = content / "data/fe/ldscreen/ldscreen.big";
        std::vector<screens_test::DiscFile> members;
        for (const fs::directory_entry& entry : fs::directory_iterator(recipes)) {
            std::ifstream in(entry.path());
            const std::string recipe((std::istreambuf_iterator<char>(in)), {});
            std::vector<uint8_t> file;
            std::string error;
            ASSERT_TRUE(shapetool::BuildShapeFile(recipe, recipes, &file, &error)) << error;
            std::string name = entry.path().filename().string();
            name.resize(name.size() - 4);  // ".txt"
            members.push_back({name, file});
        }
        fontwriter::FontRequest font;
        font.face = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        font.pixelSize = 20;
        std::vector<uint8_t> image;
        std::string error;
        ASSERT_TRUE(fontwriter::WriteFont(font, image, &error)) << error;
        screens_test::WriteDisc(mFolder,
                                {{cTipsTransitionBar::kArchive, screens_test::Archive(members)},
                                 {"data/fonts/_VandelText.gfn", image},
                                 {"data/fonts/fefonts.viv",
                                  screens_test::Archive({{"data/fonts/_VandelText.gfn", image}})}});
        int written = 0;
        ASSERT_TRUE(localewriter::WriteLocaleFiles(content, mFolder, &written, &error)) << error;
    }

    void Check(const host::video::Picture& drawn, const char* name) {
        const std::string why = gxscene_test::CheckAgainstGolden(
            drawn, std::string(GOLDEN_DIR) + "/" + name + ".png", "loadscreen-drawn", name);
        EXPECT_TRUE(why.empty()) << name << ": " << why;
    }
};

// Stands for the front end's last frame: its clear colour and two panels.
void DrawMenuFrame() {
    cNGCGraphicsMan& man = *TheGraphicsMan;
    man.SetClearColour(GXColor{200, 120, 24, 255});
    man.PushDrawState();
    man.PushViewport();
    man.PushView();
    SetShellScreenDrawState(man, 5, 2);
    man.SetTexture(-1, 0);
    man.IdentityView();
    man.SetViewportOrthographicFE(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f, false, false);
    G2D->drawRect(t2Vector{60.0f, 80.0f}, t2Vector{580.0f, 140.0f}, tARGB{1.0f, 0.2f, 0.1f, 0.4f},
                  0.0f);
    G2D->drawRect(t2Vector{60.0f, 170.0f}, t2Vector{300.0f, 400.0f}, tARGB{1.0f, 0.95f, 0.9f, 0.8f},
                  0.0f);
    man.PopView();
    man.PopViewport();
    man.PopDrawState();
}

TEST_F(LoadScreenGolden, StartUpLoadIcon) {
    RunLoadScreens(mFolder, {}, [this](tApp& t) {
        cInitLoadScreen screen(nullptr);
        screen.gainFocus();
        for (int i = 0; i < 30; ++i) {
            t.app.getLoadIndicator()->update();
        }
        for (int frame = 0; frame < 3; ++frame) {
            ASSERT_TRUE(screen.render());
            VIWaitForRetrace();
        }
        Check(host::video::CapturePicture(), "startup-icon");
    });
}

TEST_F(LoadScreenGolden, TipsBarOverTheGrabbedFrame) {
    WriteContent();
    RunLoadScreens(mFolder, {}, [this](tApp& t) {
        // The start-up's read of the UI font archive, which the bar's font
        // comes from.
        cVexFontInterface::Init();
        cLocalization locale;
        locale.SetLanguage(kBELocaleEnglish, true);
        cLoadScreenTransMan& trans = *t.app.getLoadScreenTransMan();
        // The menu has been on screen for a while when it is left.
        for (int i = 0; i < 2; ++i) {
            DrawMenuFrame();
            DrawAndWait();
        }
        ASSERT_TRUE(trans.ReadyAnimation(kTransTipsBar, false));
        trans.TakeScreenGrab();
        // The outgoing module draws its frames until the transition leaves.
        int frames = 0;
        while ((trans.getGrabState() != cLoadScreenTransMan::kGrabReady ||
                trans.getState() != cLoadScreenTransMan::kRunning) &&
               frames < 30) {
            DrawMenuFrame();
            if (trans.IsAnimationReady() && trans.getState() == cLoadScreenTransMan::kReadied) {
                trans.StartTransition();
            }
            trans.Update();
            trans.Render();
            DrawAndWait();
            ++frames;
        }
        ASSERT_EQ(trans.getGrabState(), cLoadScreenTransMan::kGrabReady);
        ASSERT_EQ(trans.getState(), cLoadScreenTransMan::kRunning);
        auto* bar = static_cast<cTipsTransitionBar*>(trans.getTransition());
        for (int i = 0; i < cTipsTransitionBar::kPictures; ++i) {
            ASSERT_NE(bar->picture(i), -1) << i;
        }
        // The load screen: the transition alone, on black. The game leaves
        // its opaque blend behind after a round; the bar draws the same over
        // it (its letters, white with coverage in alpha, would be boxes).
        TheGraphicsMan->SetClearColour(GXColor{0, 0, 0, 255});
        for (int i = 0; i < 24; ++i) {
            DS_SET(*TheGraphicsMan->CurrentDrawState(), 1, ABLEND, 1u);
            trans.Update();
            trans.Render();
            DrawAndWait();
        }
        Check(host::video::CapturePicture(), "tips-bar");
    });
}

}  // namespace
}  // namespace loadscreen_test
