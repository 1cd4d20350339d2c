// The trial's results screen on the demo disc, in the program's own loop:
// it shows the first profile's tokens and style levels, and sells the next
// level of the dance round's song's style (pop for "Trial Groove", song
// 30) at 50 tokens times that level only when both rounds reached 80 % and
// the tokens cover the price. A buys it: the level and the spent tokens go
// into the profile, which is saved and reads back from the storage; the
// screen with the offer and the dancer, drawn whole in her panel, matches
// its golden picture.
//
// A picture that differs stays in upgrade-drawn-PID/ under the temporary
// folder; after looking at it, copy it over tests/ui/modules/golden/.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "demo_disc.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/saves/SaveFileImage.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cFEModule.h"
#include "host/disc.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/nand.h"
#include "host/video.h"
#include "picture_compare.h"
#include "support/machine.h"
#include "ui/host/cVexIntegration.h"
#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/natives/fe_character_links.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexRuntime.h"

namespace {

namespace fs = std::filesystem;

constexpr int kTimedOut = 3;
constexpr int32_t kSlot = 0;
constexpr int32_t kTrialDanceSong = 30;
constexpr const char* kUpgrade = "screens/A03_Upgrade/A03_Upgrade";
constexpr const char* kMainMenu = "screens/S06_Main_Menu/S06_Main_Menu";

struct UpgradeCase {
    const char* name;
    int32_t dance;
    int32_t sing;
    int32_t tokens;
    // What the screen shows and what A does.
    bool offered;
    const char* price;
};

// The offer needs both rounds at 80 % and 50 x 2 tokens for pop's level 2.
constexpr UpgradeCase kCases[] = {
    {"dance round below 80 %", 79, 90, 120, false, ""},
    {"singing round below 80 %", 85, 79, 120, false, ""},
    {"tokens short of the price", 85, 90, 90, false, ""},
    {"both rounds and the tokens", 85, 90, 120, true, "100"},
};
constexpr int kCaseCount = static_cast<int>(std::size(kCases));

struct CaseSeen {
    std::string tokens;
    std::string pop;
    bool offered = false;
    std::string price;
    // After A: the screen's step (2 once the save ended), tokens and pop
    // level, the profile's stats and the screen A left the front end on.
    std::string stepAfter;
    std::string tokensAfter;
    std::string popAfter;
    int32_t spentAfter = -1;
    int32_t popLevelAfter = -1;
    std::string screenAfter;
};

enum class ePhase { kStarting, kToMenu, kOpening, kOpened, kDancer, kPressed, kDone };

struct RunRecord {
    ePhase phase = ePhase::kStarting;
    int current = 0;
    int waits = 0;
    CaseSeen seen[kCaseCount];
    host::video::Picture offer;
    bool dancerLoaded = false;
};

RunRecord gRecord;

VexValue* Screen() {
    return cVexBaseCmdTranslator::GetVexValue(_VexGetAnimationAtLevel(0), "screen");
}

std::string ScreenText(const char* member) {
    return cVexBaseCmdTranslator::GetVexString(Screen(), member).c_str();
}

bool ScreenFlag(const char* member) {
    return ScreenText(member) == "true";
}

bool OnScreen(const char* path) {
    const char* name = cScreensBE::getCurrentScreenName();
    return name != nullptr && std::string(name) == path;
}

void Goto(const char* path) {
    VexCallFunction("gblGotoFEScreen", nullptr, 0, "_level0", 1, path);
}

void PressNext() {
    VexCallFunction("onKey", nullptr, 0, "_level0.screen", 1, "302");
}

// The trial just played with the profile in slot 0, its style levels at
// the start and the tokens earned.
void SetTrial(const UpgradeCase& c) {
    cFeBE::Data.trialFlow = tTrialFlow{};
    cFeBE::Data.trialFlow.slotId = kSlot;
    cFeBE::Data.trialFlow.trialEvents[0] = {c.dance, kTrialDanceSong};
    cFeBE::Data.trialFlow.trialEvents[1] = {c.sing, 7};
    tBEStats& stats = cCommonBE::Data.persist.stats[kSlot];
    stats.totalTokens = c.tokens;
    stats.spentTokens = 0;
    for (auto& level : stats.styleLevel) {
        level = kSkillLevelStart;
    }
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    auto* frontEnd = app != nullptr ? dynamic_cast<cFEModule*>(app->getCurrentModule()) : nullptr;
    if (frontEnd == nullptr || frontEnd->GetVexIntegration() == nullptr ||
        !frontEnd->GetVexIntegration()->IsInitialized()) {
        return;
    }
    const UpgradeCase& c = kCases[gRecord.current];
    CaseSeen& seen = gRecord.seen[gRecord.current];
    switch (gRecord.phase) {
        case ePhase::kStarting:
            // A on the title ran the saves' boot check, which made and saved
            // the first profile (Kit's, slot 0), and opened the main menu.
            if (OnScreen(kMainMenu) && cCommonBE::getCustomCharacterBySlot(kSlot) != nullptr &&
                ++gRecord.waits > 30) {
                gRecord.phase = ePhase::kOpening;
            }
            break;
        case ePhase::kToMenu:
            if (OnScreen(kMainMenu) && ++gRecord.waits > 10) {
                gRecord.phase = ePhase::kOpening;
            }
            break;
        case ePhase::kOpening:
            SetTrial(c);
            Goto(kUpgrade);
            gRecord.waits = 0;
            gRecord.phase = ePhase::kOpened;
            break;
        case ePhase::kOpened:
            if (!OnScreen(kUpgrade) || ScreenText("tokensText").empty() || ++gRecord.waits < 10) {
                break;
            }
            seen.tokens = ScreenText("tokensText");
            seen.pop = ScreenText("pop");
            seen.offered = ScreenFlag("offered");
            seen.price = seen.offered ? ScreenText("priceText") : "";
            gRecord.waits = 0;
            gRecord.phase = c.offered ? ePhase::kDancer : ePhase::kPressed;
            if (!c.offered) {
                PressNext();
            }
            break;
        case ePhase::kDancer:
            // The dancer streams in; the picture is taken a little after.
            gRecord.dancerLoaded =
                gRecord.dancerLoaded || FECharacterControls().IsCurrentCharacterLoaded();
            if ((gRecord.dancerLoaded && ++gRecord.waits > 120) || gRecord.waits > 900) {
                gRecord.offer = host::video::CapturePicture();
                PressNext();
                gRecord.waits = 0;
                gRecord.phase = ePhase::kPressed;
            } else if (!gRecord.dancerLoaded) {
                ++gRecord.waits;
            }
            break;
        case ePhase::kPressed: {
            const bool settled = c.offered ? ScreenText("step") == "2" : OnScreen(kMainMenu);
            if (!settled && ++gRecord.waits < 600) {
                break;
            }
            seen.stepAfter = ScreenText("step");
            seen.tokensAfter = ScreenText("tokensText");
            seen.popAfter = ScreenText("pop");
            seen.spentAfter = cCommonBE::Data.persist.stats[kSlot].spentTokens;
            seen.popLevelAfter = cCommonBE::Data.persist.stats[kSlot].styleLevel[0];
            const char* name = cScreensBE::getCurrentScreenName();
            seen.screenAfter = name != nullptr ? name : "";
            gRecord.waits = 0;
            if (++gRecord.current == kCaseCount) {
                gRecord.phase = ePhase::kDone;
                host::EndRun(host::kExitOk);
            }
            gRecord.phase = c.offered ? ePhase::kOpening : ePhase::kToMenu;
            break;
        }
        default:
            break;
    }
}

void StartWatching(const char* label, void*) {
    if (std::string(label) == "cFEModule::load END") {
        SYNCTASK_add(&Watch, 1, 0, nullptr);
    }
}

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(UpgradeRun, SellsTheNextStyleLevelOnlyForGoodRoundsAndEnoughTokens) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    host::disc::SetRoot(disc.Path());
    const fs::path nand =
        fs::temp_directory_path() / ("upgrade-nand-" + std::to_string(::getpid()));
    std::error_code ignored;
    fs::remove_all(nand, ignored);
    fs::create_directories(nand);
    host::nand::SetRoot(nand.string());
    // A remote is connected (without it the front end stands still) and
    // presses A on the title.
    std::string scriptError;
    ASSERT_TRUE(
        host::input::LoadScriptText("0 0 connect\n"
                                    "2.0 0 state buttons=A\n"
                                    "2.2 0 state buttons=none\n",
                                    &scriptError))
        << scriptError;
    tLoadStat::setListener(&StartWatching, nullptr);
    host::MachineConfig config = support::GameMachineConfig();
    config.resetCode = 1;
    const int code = host::Run(config, [] {
        host::video::AddRetraceListener([](uint32_t retrace) {
            if (retrace == 60 * 60) {
                host::EndRun(kTimedOut);
            }
        });
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    tLoadStat::setListener(nullptr, nullptr);
    host::input::ClearScript();
    host::disc::ResetHostSettings();
    host::nand::ResetHostSettings();

    ASSERT_EQ(code, host::kExitOk)
        << "stopped in phase " << static_cast<int>(gRecord.phase) << " of case " << gRecord.current;
    for (int i = 0; i < kCaseCount; ++i) {
        const UpgradeCase& c = kCases[i];
        const CaseSeen& seen = gRecord.seen[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen.tokens, std::to_string(c.tokens));
        EXPECT_EQ(seen.pop, "1");
        EXPECT_EQ(seen.offered, c.offered);
        EXPECT_EQ(seen.price, c.price);
        if (c.offered) {
            // A bought pop's level 2, saved, and stays on the screen.
            EXPECT_EQ(seen.stepAfter, "2");
            EXPECT_EQ(seen.tokensAfter, "20");
            EXPECT_EQ(seen.popAfter, "2");
            EXPECT_EQ(seen.spentAfter, 100);
            EXPECT_EQ(seen.popLevelAfter, 2);
            EXPECT_EQ(seen.screenAfter, kUpgrade);
        } else {
            // A is NEXT: back to the menu with nothing bought.
            EXPECT_EQ(seen.spentAfter, 0);
            EXPECT_EQ(seen.popLevelAfter, 1);
            EXPECT_EQ(seen.screenAfter, kMainMenu);
        }
    }

    // The saved profiles read back with the level and the spent tokens.
    const std::vector<uint8_t> bytes = ReadFile(nand / "prof.pro");
    auto persist = std::make_unique<cCommonBE::tPersistGameData>();
    cOptionsBE::tOptionsData options{};
    ASSERT_EQ(SaveFileImage::ReadProfiles(bytes.data(), bytes.size(), *persist, options),
              SaveFileImage::eResult::kOk);
    EXPECT_EQ(persist->stats[kSlot].styleLevel[0], 2);
    EXPECT_EQ(persist->stats[kSlot].styleLevel[1], 1);
    EXPECT_EQ(persist->stats[kSlot].spentTokens, 100);
    EXPECT_EQ(persist->stats[kSlot].totalTokens, 120);

    EXPECT_TRUE(gRecord.dancerLoaded);
    EXPECT_EQ(gxscene_test::CheckAgainstGolden(gRecord.offer,
                                               std::string(GOLDEN_DIR) + "/upgrade-offer.png",
                                               "upgrade-drawn", "upgrade-offer"),
              "");
    fs::remove_all(nand, ignored);
}

}  // namespace
