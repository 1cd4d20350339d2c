// The program from its entry: start-up, the first module's load with its
// load updates, the switch to the second module and the running loop.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "gameflow/fe_standin_module.h"
#include "gameflow/kvt_app.h"
#include "host/machine.h"
#include "host/video.h"
#include "support/machine.h"

namespace {

struct tBootRecord {
    std::vector<std::string> checkpoints;
    host::video::Picture early;
    host::video::Picture late;
    uint32_t framesAtEnd = 0;
    uint32_t ticksAtEnd = 0;
    bool frontEndCurrent = false;
    bool frontEndLoaded = false;
};

GXColor CentreColour(const host::video::Picture& picture) {
    const size_t at =
        (static_cast<size_t>(picture.height / 2) * picture.width + picture.width / 2) * 3;
    if (picture.rgb.size() < at + 3) {
        return GXColor{0, 0, 0, 0};
    }
    return GXColor{picture.rgb[at], picture.rgb[at + 1], picture.rgb[at + 2], 255};
}

TEST(Boot, StartsFromTheEntryThroughBothModules) {
    ASSERT_NE(cAppMan::TheAppMan, nullptr);  // built during static construction
    static tBootRecord record;
    tLoadStat::setListener([](const char* label, void*) { record.checkpoints.emplace_back(label); },
                           nullptr);

    const int code = host::Run(support::TestMachineConfig(), [] {
        host::video::AddRetraceListener([](uint32_t retrace) {
            if (retrace == 10) {
                record.early = host::video::CapturePicture();
            }
            if (retrace == 120) {
                record.late = host::video::CapturePicture();
                cAppMan* app = cAppMan::TheAppMan;
                record.framesAtEnd = app->getFrameCount();
                record.ticksAtEnd = app->getTickCount();
                auto* frontEnd = dynamic_cast<cFEStandInModule*>(app->getCurrentModule());
                record.frontEndCurrent = frontEnd != nullptr;
                record.frontEndLoaded = frontEnd != nullptr && frontEnd->loaded();
                host::EndRun(host::kExitOk);
            }
        });
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    tLoadStat::setListener(nullptr, nullptr);

    EXPECT_EQ(code, host::kExitOk);
    const std::vector<std::string> expected = {
        "PreInitDevice",
        "PostInitDevice",
        "--cAppMan::run--",
        "--cKVTApp::init--",
        "cConsoleConfig::construct",
        "GrMan",
        "GrMan->Init",
        "HomeButton",
        "cMsgBus::construct",
        "LoadIndicator",
        "PreStartScreen",
        "cPadCache",
        "pCache->init",
        "PadCache",
        "Init complete",
        "--initload--",
        "cCommonBE::init",
        "cFeBE::init",
        "cGameBE::init",
        "cOptionsBE::init",
        "cScreensBE::init",
        "GameMemCardMan::Init",
        "cMemCardBE::init",
        "TextureBig",
        "cFXLoader",
        "UNPLUG",
        "Localization",
        "InputPads",
        "CharTexture",
        "CharOufit",
        "ItemDB::Create",
        "StoryDB::Create",
        "PictoTextMan",
        "LoadTransitionMan",
        "INITLOAD",
        "InputMaps",
        "Missions",
        "FeFont.viv load",
        "AnimDB",
        "locale",
        "Homebutton init",
        "ChoreoManager->init",
        "--LoadAtFE--",
        "cCamData",
        "SCRIPTBIG",
        "TEXTURES",
        "FrontEnd",
    };
    EXPECT_EQ(record.checkpoints, expected);
    EXPECT_TRUE(record.frontEndCurrent);
    EXPECT_TRUE(record.frontEndLoaded);
    // The loop ran one update per retrace once the start-up load was over.
    EXPECT_GT(record.framesAtEnd, 60u);
    EXPECT_LE(record.framesAtEnd, record.ticksAtEnd);

    // The start-up notice shows early, the front end's picture at the end.
    const GXColor early = CentreColour(record.early);
    const GXColor late = CentreColour(record.late);
    EXPECT_GT(early.r, 200);
    EXPECT_GT(early.g, 200);
    EXPECT_GT(late.r, 150);
    EXPECT_LT(late.b, 80);
}

}  // namespace
