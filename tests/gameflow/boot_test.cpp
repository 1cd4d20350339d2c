// The program from its entry: start-up, the first module's load with its
// load updates, the switch to the second module and the running loop.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/characters/CharAssembly.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cFEModule.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/nand.h"
#include "host/video.h"
#include "render/ngc_graphics_man.h"
#include "support/machine.h"
#include "ui/host/cVexIntegration.h"

namespace {

struct tBootRecord {
    std::vector<std::string> checkpoints;
    host::video::Picture early;
    host::video::Picture late;
    uint32_t framesAtEnd = 0;
    uint32_t ticksAtEnd = 0;
    bool frontEndCurrent = false;
    bool frontEndLoaded = false;
    bool antiAliased = false;
    // The graphics manager's front-end flag, which the characters' lit pass
    // and cel-shading set read.
    bool graphicsFrontEnd = false;
    // Whether the Home Button menu was available at a checkpoint, and
    // whether the save manager was busy then.
    std::vector<std::pair<std::string, bool>> homeAvailable;
    std::vector<std::pair<bool, bool>> busyAndAvailable;
    // Whether the front end's preload had made the character assembly the
    // game builds its dancers with, as the single assembly object.
    bool assemblySingleton = false;
    bool demo = false;
    bool secondFlag = true;
    bool thirdFlag = true;
    std::string track;
};

void Checkpoint(const char* label, void* user) {
    auto& record = *static_cast<tBootRecord*>(user);
    record.checkpoints.emplace_back(label);
    const std::string name = label;
    if (KVTApp == nullptr) {
        return;
    }
    if (name == "--initload--" || name == "Homebutton init" || name == "ChoreoManager->init") {
        record.homeAvailable.emplace_back(name, KVTApp->isHomeButtonAvailable());
    }
    if (name == "TEXTURES") {
        record.assemblySingleton =
            cBECAC::mpInstance != nullptr && cBECAC::mpInstance == KVTApp->getCharAssembly();
    }
    if (name == "--LoadAtFE--" || name == "TEXTURES") {
        const bool busy = GameMemCardMan::sIsInstancied && GameMemCardMan::GetInstance()->IsBusy();
        record.busyAndAvailable.emplace_back(busy, KVTApp->isHomeButtonAvailable());
    }
}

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
    tLoadStat::setListener(&Checkpoint, &record);
    // A first boot: the boot check creates the save files on empty storage.
    const std::filesystem::path nand =
        std::filesystem::temp_directory_path() / ("encore-boot-test-" + std::to_string(::getpid()));
    std::filesystem::remove_all(nand);
    host::nand::SetRoot(nand.string());

    // As after a reset press: the wrist-strap notice, which waits up to 20 s
    // for a remote button, is skipped. The first remote is there, so the
    // front end shows its own picture, not the unplugged screen.
    std::string scriptError;
    ASSERT_TRUE(host::input::LoadScriptText("0 0 connect\n", &scriptError)) << scriptError;
    host::MachineConfig config = support::GameMachineConfig();
    config.resetCode = 1;
    const int code = host::Run(config, [] {
        host::video::AddRetraceListener([](uint32_t retrace) {
            if (retrace == 10) {
                record.early = host::video::CapturePicture();
            }
            if (retrace == 120) {
                record.late = host::video::CapturePicture();
                cAppMan* app = cAppMan::TheAppMan;
                record.framesAtEnd = app->getFrameCount();
                record.ticksAtEnd = app->getTickCount();
                auto* frontEnd = dynamic_cast<cFEModule*>(app->getCurrentModule());
                record.frontEndCurrent = frontEnd != nullptr;
                record.antiAliased = TheGraphicsMan != nullptr && TheGraphicsMan->IsAntiAliased();
                record.graphicsFrontEnd =
                    TheGraphicsMan != nullptr && TheGraphicsMan->mFrontEndActive;
                record.frontEndLoaded = frontEnd != nullptr &&
                                        frontEnd->GetVexIntegration() != nullptr &&
                                        frontEnd->GetVexIntegration()->IsInitialized();
                record.demo = cFeBE::Data.demo;
                record.secondFlag = cFeBE::Data.secondFlag;
                record.thirdFlag = cFeBE::Data.thirdFlag;
                record.track = KVTApp != nullptr ? KVTApp->getTrackName() : "";
                host::EndRun(host::kExitOk);
            }
        });
        char name[] = "encore";
        char option[] = "-track";
        char path[] = "songs/demo.big";
        char* argv[] = {name, option, path, nullptr};
        return GameMain(3, argv);
    });
    tLoadStat::setListener(nullptr, nullptr);
    host::input::ClearScript();
    host::nand::ResetHostSettings();
    std::filesystem::remove_all(nand);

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
        "cFEModule::load",
        "--cFEModule::FEPreloadAtLegal--",
        "--LoadAtFE--",
        "cCamData",
        "SCRIPTBIG",
        "TEXTURES",
        "LoadAtFE",
        "cFEModule::load END",
    };
    EXPECT_EQ(record.checkpoints, expected);
    EXPECT_TRUE(record.assemblySingleton);
    EXPECT_TRUE(record.frontEndCurrent);
    EXPECT_TRUE(record.antiAliased) << "the front end draws in the anti-aliased mode";
    // Without it the front end's 3D dancer draws as in game: her lit pass
    // under the whole movie, only her glitter showing.
    EXPECT_TRUE(record.graphicsFrontEnd) << "the renderer knows the front end is active";
    // A track on the command line sets the demo flag and no other.
    EXPECT_EQ(record.track, "demo");
    EXPECT_TRUE(record.demo);
    EXPECT_FALSE(record.secondFlag);
    EXPECT_FALSE(record.thirdFlag);
    // The Home Button menu waits for the end of the start-up load.
    const std::vector<std::pair<std::string, bool>> home = {
        {"--initload--", false}, {"Homebutton init", false}, {"ChoreoManager->init", true}};
    EXPECT_EQ(record.homeAvailable, home);
    // While the boot check writes the save files the menu is refused.
    ASSERT_FALSE(record.busyAndAvailable.empty());
    for (const auto& [busy, available] : record.busyAndAvailable) {
        EXPECT_EQ(available, !busy);
    }
    EXPECT_TRUE(record.frontEndLoaded);
    // The loop ran one update per retrace once the start-up load was over.
    EXPECT_GT(record.framesAtEnd, 60u);
    EXPECT_LE(record.framesAtEnd, record.ticksAtEnd);

    // Without the notice the front end's picture shows from the first
    // frames to the end: with no movies on this disc, the UI's plain dark
    // background.
    const GXColor early = CentreColour(record.early);
    const GXColor late = CentreColour(record.late);
    for (const GXColor& colour : {early, late}) {
        EXPECT_LT(colour.r, 40);
        EXPECT_LT(colour.g, 40);
        EXPECT_LT(colour.b, 40);
    }
}

}  // namespace
