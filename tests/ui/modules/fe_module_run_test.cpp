// The front-end module in the program's own loop on the demo disc: its
// load asks for the ten packages in order; the remote's unplugging stands
// the UI and its loads still, queues the UI's button releases and pauses
// the sound effects until it comes back; a screen package still loading
// when the front end is left is cancelled before the purge. While the
// front end runs, the song list the movies get is sorted and filtered
// against the real playlist and locale, a save-data message reaches the
// root movie's dialog function with its line break as two backslashes, the
// language change reaches it only once the front end exists and only when
// the language changes or is forced, and
// the results screen shows the trial's scores and goes back to the main
// menu on NEXT.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "audio/game/audio_stand_ins.h"
#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "core/system/sync_task.h"
#include "demo_disc.h"
#include "disc_table_writer.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/FeRecords.h"
#include "gamedata/backend/ScreensBE.h"
#include "gamedata/itemdb/ItemDB.h"
#include "gamedata/saves/GameMemCardMan.h"
#include "gamedata/saves/GameMemCardMessage.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cFEModule.h"
#include "host/disc.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/video.h"
#include "locale_writer.h"
#include "support/machine.h"
#include "ui/frontend/Localization.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/cVexMemoryLoadingIntegration.h"
#include "ui/natives/VexConvert.h"
#include "ui/natives/cPersistentDataCmdTranslator.h"
#include "ui/natives/cVexBaseCmdTranslator.h"
#include "ui/vex/VexActionInterpreter.h"
#include "ui/vex/VexAnimationPoolData.h"
#include "ui/vex/VexCIH.h"
#include "ui/vex/VexInput.h"
#include "ui/vex/VexRuntime.h"

namespace {

constexpr int kTimedOut = 3;

// What the front end is left for: a module that loads nothing and draws
// nothing.
class EmptyModule final : public cAppModule {
public:
    void load() override {}
    bool loseFocus() override { return true; }
    void update() override {}
    bool render() override { return false; }
};

// Records the sound-effect pause and resume with the frame they came in.
class SfxRecorder final : public Audio::iAudioStandIns {
public:
    void Call(Audio::eStandInCall call) override {
        if (call == Audio::eStandInCall::kSfxSystemPause) {
            calls.emplace_back("pause", cAppMan::TheAppMan->getFrameCount());
        } else if (call == Audio::eStandInCall::kSfxSystemResume) {
            calls.emplace_back("resume", cAppMan::TheAppMan->getFrameCount());
        }
    }
    std::vector<std::pair<std::string, uint32_t>> calls;
};

struct tSongLine {
    int32_t id;
    int32_t level;
    bool operator==(const tSongLine&) const = default;
};

void PrintTo(const tSongLine& line, std::ostream* out) {
    *out << "{song " << line.id << ", level " << line.level << "}";
}

enum class ePhase {
    kStarting,
    kResults,
    kWaitUnplug,
    kUnplugged,
    kReplugged,
    kWaitSecondUnplug,
    kLeaving,
    kLeft,
};

struct tRunRecord {
    ePhase phase = ePhase::kStarting;
    // The packages the front end's load asked for, in order.
    std::vector<std::string> preloads;
    // The song lists for two item tables over the demo disc's playlist.
    std::vector<tSongLine> sameLevel;
    std::vector<tSongLine> levelsFirst;
    // The root movie's copy of the dialog's arguments.
    std::string dialogText;
    std::string dialogButtons;
    std::string dialogAnswer;
    std::string dialogSecond;
    // The language the root movie heard of: after the start-up (which set
    // it before the front end existed), after setting the same language
    // again, and after forcing it.
    std::string languageAtStart = "unset";
    std::string languageSame = "unset";
    std::string languageForced;
    // The results screen: its four values, the name the root movie heard
    // of when it loaded, and the screen NEXT went to.
    std::string dance;
    std::string sing;
    std::string played;
    std::string points;
    std::string lastLoaded;
    std::string afterNext;
    // The first unplugging: the release events waiting in the UI's input
    // queue (the UI does not tick, so they stay there), as type * 100 +
    // controller.
    std::set<int32_t> releases;
    int32_t tickAtUnplug = -1;
    uint32_t frameAtUnplug = 0;
    int unpluggedPasses = 0;
    bool tickStoodStill = true;
    bool loadStoodStill = true;
    uint32_t frameAtReplug = 0;
    // Updates from the one that saw the remote back to the first UI tick
    // (the movies tick every other update at 30 frames a second).
    int updatesToFirstTick = -1;
    bool loadFinishedAfterReplug = false;
    // Leaving with a screen loading.
    bool pendingWhenLeaving = false;
    bool cancelledBeforePurge = false;
    bool frontEndPointerCleared = false;
};

tRunRecord gRecord;
SfxRecorder gSfx;
EmptyModule* gNext = nullptr;

std::vector<tSongLine> SongsFor(const std::vector<ItemDB::Song>& songs) {
    const ItemDB::tItemFileText none[ItemDB::kNumItemFiles] = {};
    auto table = std::make_unique<ItemDB>(none);
    for (const ItemDB::Song& song : songs) {
        table->AddSong(song);
    }
    ItemDB* disc = ItemDB::spInstance;
    ItemDB::spInstance = table.get();
    static tSongs list;
    cPersistentDataCmdTranslator::CollectSongs(list);
    ItemDB::spInstance = disc;
    std::vector<tSongLine> lines;
    for (int32_t i = 0; i < list.count; ++i) {
        lines.push_back({list.songs[i].packageItem.BEId, list.songs[i].packageItem.level});
    }
    return lines;
}

ItemDB::Song Song(int32_t id, int32_t level) {
    ItemDB::Song song{};
    song.mGId = id;
    song.mLevel = level;
    return song;
}

std::string RootText(const char* member) {
    return cVexBaseCmdTranslator::GetVexString(_VexGetAnimationAtLevel(0), member).c_str();
}

// A text of the screen movie in the root's clip "screen".
std::string ScreenText(const char* member) {
    VexValue* screen = cVexBaseCmdTranslator::GetVexValue(_VexGetAnimationAtLevel(0), "screen");
    return cVexBaseCmdTranslator::GetVexString(screen, member).c_str();
}

// While the front end runs: the song lists and the dialog.
void CheckNatives() {
    // The demo disc plays songs 7 (retitled "Zephyr Nights" on this disc)
    // and 30 ("Snowline Shuffle"); song 99 has no track. By the table's
    // order or by id, 7 would come first.
    gRecord.sameLevel = SongsFor({Song(7, 2), Song(99, 1), Song(30, 2)});
    gRecord.levelsFirst = SongsFor({Song(30, 3), Song(7, 1), Song(99, 0)});

    cLocalization* localization = Zetl::Singleton<cLocalization>::mSingleton;
    gRecord.languageAtStart = RootText("gblLanguage");
    localization->SetLanguage(localization->GetLanguage(), false);
    gRecord.languageSame = RootText("gblLanguage");
    localization->SetLanguage(localization->GetLanguage(), true);
    gRecord.languageForced = RootText("gblLanguage");

    GameMemCardMessage* message = GameMemCardMan::GetInstance()->mMessage;
    message->ShowMessage(u"First line\nsecond line", "PopupResponseINSSPACE", u"Go on", u"Leave",
                         false);
    gRecord.dialogText = RootText("gblDialogText");
    gRecord.dialogButtons = RootText("gblDialogButtons");
    gRecord.dialogAnswer = RootText("gblDialogAnswer");
    gRecord.dialogSecond = RootText("gblDialogSecond");
    VexCallFunction("_level0._root.gblCloseDialog", nullptr, 0, nullptr, 0);

    // A trial played with profile 3 ends on the results screen.
    cFeBE::Data.trialFlow.slotId = 3;
    cFeBE::Data.trialFlow.trialEvents[0].score = 85;
    cFeBE::Data.trialFlow.trialEvents[1].score = 62;
    cCommonBE::Data.persist.scores[3].numScores = 4;
    cCommonBE::Data.persist.scores[3].totalPoints = 12345;
    VexCallFunction("gblGotoFEScreen", nullptr, 0, "_level0", 1, "screens/A03_Upgrade/A03_Upgrade");
}

// The results screen once its texts are set; then NEXT.
bool CheckResults() {
    gRecord.dance = ScreenText("dance");
    if (gRecord.dance.empty()) {
        return false;
    }
    gRecord.sing = ScreenText("sing");
    gRecord.played = ScreenText("played");
    gRecord.points = ScreenText("points");
    gRecord.lastLoaded = RootText("gblLastLoaded");
    VexCallFunction("onKey", nullptr, 0, "_level0.screen", 1, "302");
    gRecord.afterNext = cScreensBE::getCurrentScreenName();
    return true;
}

// Runs on the main thread at the start of every pass of the main loop, so
// it sees what the previous pass's update did.
void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    if (gRecord.phase == ePhase::kLeaving && app->getCurrentModule() == gNext) {
        gRecord.frontEndPointerCleared = KVTApp->getFEModule() == nullptr;
        gRecord.phase = ePhase::kLeft;
        host::EndRun(host::kExitOk);
        return;
    }
    auto* frontEnd = dynamic_cast<cFEModule*>(app->getCurrentModule());
    if (frontEnd == nullptr || frontEnd->GetVexIntegration() == nullptr ||
        !frontEnd->GetVexIntegration()->IsInitialized()) {
        return;
    }
    cVexIntegration* host = frontEnd->GetVexIntegration();
    const bool unplugged = frontEnd->isControllerUnplugged();
    switch (gRecord.phase) {
        case ePhase::kStarting:
            if (frontEnd->updates() >= 30 && !unplugged) {
                CheckNatives();
                gRecord.phase = ePhase::kResults;
            }
            break;
        case ePhase::kResults:
            if (CheckResults()) {
                gRecord.phase = ePhase::kWaitUnplug;
            }
            break;
        case ePhase::kWaitUnplug:
            if (unplugged) {
                for (uint32_t i = 0; i < gpPool->InputCount(); ++i) {
                    const VexDecodedInput input = VexDecodeInput(gpPool->InputAt(i));
                    if (!input.pointer && input.state == 1) {
                        gRecord.releases.insert(input.type * 100 + input.controller);
                    }
                }
                gRecord.tickAtUnplug = gnCurTick;
                gRecord.frameAtUnplug = app->getFrameCount();
                host->PreloadVexScreen("screens/S02_SongList/S02_SongList", kPreloadOnce, true);
                gRecord.loadStoodStill = host->RequiresLoadUpdate();
                gRecord.phase = ePhase::kUnplugged;
            }
            break;
        case ePhase::kUnplugged:
            if (unplugged) {
                ++gRecord.unpluggedPasses;
                gRecord.tickStoodStill =
                    gRecord.tickStoodStill && gnCurTick == gRecord.tickAtUnplug;
                gRecord.loadStoodStill = gRecord.loadStoodStill && host->RequiresLoadUpdate();
            } else {
                gRecord.frameAtReplug = app->getFrameCount();
                gRecord.phase = ePhase::kReplugged;
            }
            [[fallthrough]];
        case ePhase::kReplugged:
            if (gRecord.phase != ePhase::kReplugged) {
                break;
            }
            if (gRecord.updatesToFirstTick < 0 && gnCurTick != gRecord.tickAtUnplug) {
                gRecord.updatesToFirstTick =
                    static_cast<int>(app->getFrameCount() - gRecord.frameAtReplug);
            }
            if (gRecord.updatesToFirstTick >= 0 && !host->RequiresLoadUpdate()) {
                gRecord.loadFinishedAfterReplug = true;
                gRecord.phase = ePhase::kWaitSecondUnplug;
            }
            break;
        case ePhase::kWaitSecondUnplug:
            // Unplugged, the front end loads nothing: a package still
            // pending after the next update was not loaded away.
            if (unplugged) {
                host->PreloadVexScreen("screens/S06_Main_Menu/S06_Main_Menu", kPreloadOnce, true);
                gRecord.pendingWhenLeaving = host->RequiresLoadUpdate();
                gNext = new EmptyModule();
                app->setNextModule(gNext);
                gRecord.phase = ePhase::kLeaving;
            }
            break;
        case ePhase::kLeaving:
            // The front end is still current (the next module loads first).
            if (!gRecord.cancelledBeforePurge) {
                gRecord.cancelledBeforePurge = !host->RequiresLoadUpdate();
            }
            break;
        default:
            break;
    }
}

void StartWatching(const char* label, void*) {
    if (std::string(label) == "cFEModule::load END") {
        for (const tAsyncLoads* load : VexHost()->GetMemoryLoadingIntegration()->Preloads()) {
            gRecord.preloads.emplace_back(load->fullName.c_str());
        }
        SYNCTASK_add(&Watch, 1, 0, nullptr);
    }
}

// Rewrites the disc's locale files with song 7 titled after song 30 in
// the alphabet, so that the title order differs from the id order.
bool RetitleSongSeven(const std::string& discPath) {
    namespace fs = std::filesystem;
    const fs::path content = fs::path(discPath).parent_path() / "locale-content";
    std::error_code error;
    fs::create_directories(content / "locale", error);
    for (const char* name : {"en.txt", "fr.txt"}) {
        std::ifstream in(fs::path(ENCORE_CONTENT_DIR) / "locale" / name);
        std::ofstream out(content / "locale" / name);
        std::string line;
        while (std::getline(in, line)) {
            out << (line.rfind("ITEM_SONG_7\t", 0) == 0 ? "ITEM_SONG_7\tZephyr Nights" : line)
                << '\n';
        }
    }
    int written = 0;
    std::string why;
    bool ok = localewriter::WriteLocaleFiles(content, discPath, &written, &why);
    EXPECT_TRUE(ok) << why;
    // The disc's table of its bytes follows the files written anew.
    ok = ok && disctable::WriteDiscTable(discPath, &why);
    EXPECT_TRUE(ok) << why;
    return ok && written > 0;
}

TEST(FEModuleRun, UnplugFreezesTheUIAndLeavingCancelsItsLoads) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    ASSERT_TRUE(RetitleSongSeven(disc.Path()));
    host::disc::SetRoot(disc.Path());
    // Started as after a reset (no strap notice): the title shows at once.
    std::string scriptError;
    ASSERT_TRUE(
        host::input::LoadScriptText("0 0 connect\n"
                                    "10.0 0 disconnect\n"
                                    "11.0 0 connect\n"
                                    "13.0 0 disconnect\n",
                                    &scriptError))
        << scriptError;
    Audio::SetAudioStandIns(&gSfx);
    tLoadStat::setListener(&StartWatching, nullptr);
    host::MachineConfig config = support::GameMachineConfig();
    config.resetCode = 1;
    const int code = host::Run(config, [] {
        host::video::AddRetraceListener([](uint32_t retrace) {
            if (retrace == 60 * 30) {
                host::EndRun(kTimedOut);
            }
        });
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    tLoadStat::setListener(nullptr, nullptr);
    Audio::SetAudioStandIns(nullptr);
    host::input::ClearScript();
    host::disc::ResetHostSettings();

    EXPECT_EQ(code, host::kExitOk);
    // The ten packages in the order the load asked for them (as the disc
    // names them).
    const std::vector<std::string> preloads = {
        "data/fe/flash/cafe/components/stdpopup",
        "data/fe/flash/qox/library/home_button_icon",
        "data/fe/flash/qox/library/defaultcursor",
        "data/fe/flash/qox/library/wii_cursor",
        "data/fe/flash/qox/library/wiiremotebutton",
        "data/fe/flash/qox/library/artlibrary",
        "data/fe/flash/qox/library/autosaveicon",
        "data/fe/flash/qox/background/screenbg",
        "data/fe/flash/qox/screens/s01_title/s01_title",
        "data/fe/flash/qox/main",
    };
    EXPECT_EQ(gRecord.preloads, preloads);

    // Same level: by title; a lower level first; no track, no line.
    EXPECT_EQ(gRecord.sameLevel, (std::vector<tSongLine>{{30, 2}, {7, 2}}));
    EXPECT_EQ(gRecord.levelsFirst, (std::vector<tSongLine>{{7, 1}, {30, 3}}));

    EXPECT_EQ(gRecord.languageAtStart, "");
    EXPECT_EQ(gRecord.languageSame, "");
    EXPECT_EQ(gRecord.languageForced, "0");

    EXPECT_EQ(gRecord.dialogText, "First line\\\\second line");
    EXPECT_EQ(gRecord.dialogButtons, "2");
    EXPECT_EQ(gRecord.dialogAnswer, "PopupResponseINSSPACE");
    EXPECT_EQ(gRecord.dialogSecond, "Leave") << "the seventh argument";

    EXPECT_EQ(gRecord.dance, "85%");
    EXPECT_EQ(gRecord.sing, "62%");
    // The profile's records (4 songs, 12345 points) are not on the screen:
    // a trial does not count in them.
    EXPECT_EQ(gRecord.played, "");
    EXPECT_EQ(gRecord.points, "");
    EXPECT_EQ(gRecord.lastLoaded, "screens/A03_Upgrade/A03_Upgrade");
    EXPECT_EQ(gRecord.afterNext, "screens/S06_Main_Menu/S06_Main_Menu");

    ASSERT_GE(static_cast<int>(gRecord.phase), static_cast<int>(ePhase::kReplugged));
    // Next and the four directions released for the four controllers.
    std::set<int32_t> releases;
    for (int32_t type : {302, 1, 2, 14, 15}) {
        for (int32_t controller = 4; controller <= 7; ++controller) {
            releases.insert(type * 100 + controller);
        }
    }
    EXPECT_EQ(gRecord.releases, releases);
    EXPECT_GT(gRecord.unpluggedPasses, 30);
    EXPECT_TRUE(gRecord.tickStoodStill);
    EXPECT_TRUE(gRecord.loadStoodStill);
    EXPECT_GE(gRecord.updatesToFirstTick, 0);
    EXPECT_LE(gRecord.updatesToFirstTick, 1);
    EXPECT_TRUE(gRecord.loadFinishedAfterReplug);
    // One pause with the unplugging, one resume with the return, one pause
    // for the second unplugging, each in the update that saw the change.
    ASSERT_EQ(gSfx.calls.size(), 3u);
    EXPECT_EQ(gSfx.calls[0].first, "pause");
    EXPECT_LE(gSfx.calls[0].second, gRecord.frameAtUnplug);
    EXPECT_GE(gSfx.calls[0].second + 1, gRecord.frameAtUnplug);
    EXPECT_EQ(gSfx.calls[1].first, "resume");
    EXPECT_LE(gSfx.calls[1].second, gRecord.frameAtReplug);
    EXPECT_GE(gSfx.calls[1].second + 1, gRecord.frameAtReplug);
    EXPECT_EQ(gSfx.calls[2].first, "pause");

    EXPECT_TRUE(gRecord.pendingWhenLeaving);
    EXPECT_TRUE(gRecord.cancelledBeforePurge);
    EXPECT_EQ(gRecord.phase, ePhase::kLeft);
    EXPECT_TRUE(gRecord.frontEndPointerCleared);
}

}  // namespace
