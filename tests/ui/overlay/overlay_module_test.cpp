// The in-game overlay module over the demo disc's overlay movies: its
// packages, the screens it shows, the ways out of it and its purge, with a
// test application holding a game (for the anti-aliasing switch), a
// recording music player, a recording listener and a real event sequence.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/fe_game_binding.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"
#include "gameflow/modules/cOverlayModule.h"
#include "overlay_disc.h"
#include "render/ngc_graphics_man.h"
#include "rvl/os.h"
#include "rvl/vi.h"
#include "ui/host/cKVTVexString.h"
#include "ui/host/cVexFontIntegration.h"
#include "ui/host/cVexIntegration.h"
#include "ui/host/cVexMemoryLoadingIntegration.h"
#include "ui/natives/cVexInputIntegration.h"
#include "ui/natives/fe_audio_links.h"
#include "ui/natives/fe_game_links.h"
#include "ui/vex/VexRuntime.h"
#include "vex_commands.h"

namespace {

namespace fs = std::filesystem;

class OverlayDisc : public ::testing::Environment {
public:
    void SetUp() override {
        root = fs::temp_directory_path() / ("overlay-disc-" + std::to_string(::getpid()));
        std::string why;
        ASSERT_TRUE(overlaytest::WriteDisc(root, &why)) << why;
        // The same disc with a root movie whose HUD release calls a native
        // the test can see after the runtime has gone.
        probe = root.string() + "-probe";
        fs::copy(root, probe, fs::copy_options::recursive);
        // A package's members are named after its source.
        const fs::path source = probe / "mainoverlay.vexs";
        fs::copy_file(fs::path(OVERLAY_MOVIES_DIR) / "release_probe.vexs", source);
        ASSERT_TRUE(vextool::AssembleFile(
            source.string(), (probe / "data/fe/flash/qox/mainoverlay.big").string(), {}, &why))
            << why;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
        fs::remove_all(probe, ignored);
    }
    static inline fs::path root;
    static inline fs::path probe;
};

const auto* const kDisc = ::testing::AddGlobalTestEnvironment(new OverlayDisc);

class RecordingMusic final : public iFEAudioLinks {
public:
    void MusicPlay() override { calls.emplace_back("play"); }
    void MusicStop() override { calls.emplace_back("stop"); }
    std::vector<std::string> calls;
};

class RecordingListener final : public iOverlayListener {
public:
    void overlayExited() override { ++exits; }
    int exits = 0;
};

// An event that counts its starts from scratch (a restart builds it again)
// in a counter that outlives it (an exit deletes it).
class CountingEvent final : public iGameEvent {
public:
    explicit CountingEvent(int& inits) : iGameEvent(kGameTypeDance), mInits(inits) {}
    void init() override {
        ++mInits;
        m_bInitialised = true;
    }
    void start() override { m_state = kEventPlaying; }
    void update() override {}
    void end() override { m_state = kEventEnded; }
    void skipEvent() override { end(); }

private:
    int& mInits;
};

// The application with a game module, the recording music player and
// listener, the game flow's binding for the natives, and a running
// sequence of one event.
class OverlayWorld {
public:
    OverlayWorld() : mPreviousApp(cAppMan::TheAppMan), app(std::make_unique<cKVTApp>()) {
        KVTApp = app.get();
        game = new cGame();
        app->setGameModule(game);
        SetFEAudioLinks(&music);
        InstallFEGameBinding();
        StartSequence();
        GameStandIns().SetOverlayListener(&listener);
    }
    ~OverlayWorld() {
        GameStandIns().SetOverlayListener(nullptr);
        cGameFlowMan::get()->purge();
        delete cGameFlowMan::get()->m_nextSequence;
        cGameFlowMan::get()->m_nextSequence = nullptr;
        SetFEGameLinks(nullptr);
        SetFEAudioLinks(nullptr);
        delete game;
        KVTApp = nullptr;
        app.reset();
        cAppMan::TheAppMan = mPreviousApp;
    }
    OverlayWorld(const OverlayWorld&) = delete;
    OverlayWorld& operator=(const OverlayWorld&) = delete;

    void StartSequence() {
        auto* sequence = new cGameEventSequence();
        sequence->addEvent(new CountingEvent(eventInits));
        cGameFlowMan::get()->setSequence(sequence);
        sequence->start();
    }

private:
    cAppMan* mPreviousApp;

public:
    std::unique_ptr<cKVTApp> app;
    cGame* game = nullptr;
    RecordingMusic music;
    RecordingListener listener;
    int eventInits = 0;
};

// One game frame of the overlay: its update, then a frame's time, in which
// the disc reads progress.
void Frame() {
    GameStandIns().UpdateOverlay();
    OSSleepMilliseconds(16);
}

std::string Call(const char* function) {
    char result[32] = {};
    VexCallFunction(function, result, sizeof result, nullptr, 0);
    return result;
}

TEST(OverlayModule, LoadsItsEightPackagesAndAnswersTheHudSetUp) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [] {
        cOverlayModule overlay;
        ASSERT_TRUE(overlay.isActive());
        // Kept packed for the whole game, in the order they were asked for;
        // the front end's home-button icon is not among them.
        std::vector<std::string> held;
        for (const tAsyncLoads* record :
             overlay.GetVexIntegration()->GetMemoryLoadingIntegration()->Preloads()) {
            held.emplace_back(record->fullName.c_str());
            EXPECT_EQ(record->preloadState, kPreloadPacked) << held.back();
        }
        EXPECT_EQ(held, (std::vector<std::string>{
                            "data/fe/flash/cafe/components/stdpopup",
                            "data/fe/flash/qox/library/defaultcursor",
                            "data/fe/flash/qox/library/wii_cursor",
                            "data/fe/flash/qox/library/wiiremotebutton",
                            "data/fe/flash/qox/library/artlibrary",
                            "data/fe/flash/qox/library/autosaveicon",
                            "data/fe/flash/qox/background/screenbg",
                            "data/fe/flash/qox/mainoverlay",
                        }));
        EXPECT_TRUE(overlay.GetVexIntegration()->IsOverlay());
        EXPECT_FALSE(overlay.IsShown());
        EXPECT_TRUE(overlay.AllowsPause());
        // The HUD mediator waits for these two answers.
        EXPECT_EQ(Call("ROZEVE.initHUD"), "true");
        EXPECT_EQ(Call("ROZEVE.isLoaded"), "true");
    }));
}

TEST(OverlayModule, TheTrialResultsScreenShowsAdvancesTheTrialAndLeavesForTheLoad) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [] {
        OverlayWorld world;
        cFeBE::Data.trialFlow = tTrialFlow{};
        cFeBE::Data.trialFlow.trialEvents[0].score = 87;
        GameStandIns().CreateOverlay();
        cScreensBE::Data.requiresBackground = false;
        ASSERT_TRUE(GameStandIns().DisplayScreen("screens/A11_TrialResults/A11_TrialResults", 2,
                                                 true, true));
        EXPECT_TRUE(GameStandIns().OverlayShowsScreen());
        EXPECT_TRUE(world.game->m_aaWanted);
        EXPECT_TRUE(cScreensBE::Data.requiresBackground);
        EXPECT_EQ(world.music.calls, std::vector<std::string>{"play"});
        EXPECT_EQ(GameStandIns().ScreenCompleteStatus(), 0);

        // The screen moves the trial on by itself once it has loaded.
        for (int i = 0; i < 60 && cFeBE::Data.trialFlow.currentTrialEvent == 0; ++i) {
            Frame();
        }
        EXPECT_EQ(cFeBE::Data.trialFlow.currentTrialEvent, 1);
        EXPECT_EQ(cFeBE::Data.trialFlow.trialEvents[0].score, 87);
        EXPECT_EQ(world.listener.exits, 0);
        EXPECT_TRUE(GameStandIns().OverlayShowsScreen());

        // After four seconds (240 updates) it leaves for the load that ends
        // the round: the overlay closes on its next update and the event
        // hears of it, and the picture stays as it is (no stage comes back).
        int updates = 0;
        for (; updates < 300 && world.listener.exits == 0; ++updates) {
            Frame();
        }
        EXPECT_EQ(world.listener.exits, 1);
        EXPECT_GE(updates, 230) << "not before its time";
        EXPECT_FALSE(GameStandIns().OverlayShowsScreen());
        EXPECT_FALSE(GameStandIns().OverlayExitPending());
        EXPECT_TRUE(world.game->m_aaWanted);
        EXPECT_EQ(world.music.calls, (std::vector<std::string>{"play", "stop"}));
        EXPECT_EQ(cFeBE::Data.trialFlow.currentTrialEvent, 1) << "the screen ran once";
        GameStandIns().PurgeOverlay();
        EXPECT_FALSE(GameStandIns().DisplayScreen("screens/A11_TrialResults/A11_TrialResults", 0,
                                                  true, false))
            << "no overlay once the game has purged it";
        cFeBE::Data.trialFlow = tTrialFlow{};
    }));
}

TEST(OverlayModule, TheLoadScreenStartsThenIsReadyASecondLater) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [] {
        OverlayWorld world;
        GameStandIns().CreateOverlay();
        GameStandIns().SetScreenCompleteStatus(7);
        ASSERT_TRUE(GameStandIns().DisplayScreen("loading/imageloader1", 0, true, false));
        EXPECT_EQ(GameStandIns().ScreenCompleteStatus(), 0) << "each screen starts at 0";
        int updates = 0;
        for (; updates < 60 && GameStandIns().ScreenCompleteStatus() == 0; ++updates) {
            Frame();
        }
        EXPECT_EQ(GameStandIns().ScreenCompleteStatus(), 3) << "started";
        const int started = updates;
        for (; updates < 200 && GameStandIns().ScreenCompleteStatus() == 3; ++updates) {
            Frame();
        }
        EXPECT_EQ(GameStandIns().ScreenCompleteStatus(), 2) << "ready";
        // Thirty movie frames at two updates each.
        EXPECT_GE(updates - started, 55);
        EXPECT_LE(updates - started, 65);
        GameStandIns().PurgeOverlay();
    }));
}

TEST(OverlayModule, EachExitModeActsOnItsNextUpdate) {
    struct Case {
        kOverlayExitMode mode;
        bool aaStaysOn;
        int listenerTold;
        bool restarts;
        bool ends;
        // Leaving the game drops the sequence queued behind it (the trial's
        // karaoke round after its dance round): the front end opens.
        bool queueKept;
    };
    constexpr Case kCases[] = {
        {kOverlayExitReturnToGame, false, 1, false, false, true},
        {kOverlayExitRestart, false, 0, true, false, true},
        {kOverlayExitGame, true, 0, false, true, false},
        {kOverlayExitSkipTutorialSing, false, 0, false, false, true},
        {kOverlayExitToLoading, true, 1, false, false, true},
    };
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [&kCases] {
        OverlayWorld world;
        cOverlayModule overlay;
        overlay.SetListener(&world.listener);
        for (const Case& c : kCases) {
            SCOPED_TRACE(static_cast<int>(c.mode));
            if (cGameFlowMan::get()->m_sequence == nullptr) {
                world.StartSequence();
            }
            world.listener.exits = 0;
            world.music.calls.clear();
            const int initsBefore = world.eventInits;
            cGameFlowMan* flow = cGameFlowMan::get();
            if (flow->m_nextSequence == nullptr) {
                flow->m_nextSequence = new cGameEventSequence();
            }
            const cGameEventSequence* queued = flow->m_nextSequence;

            overlay.DisplayScreen(nullptr, eVexDisplayMode{1}, false, false);
            ASSERT_TRUE(world.game->m_aaWanted);
            overlay.SetOverlayExitModeAndPurge(c.mode);
            EXPECT_EQ(world.game->m_aaWanted, c.aaStaysOn);
            EXPECT_TRUE(overlay.IsPurgeRequested());
            EXPECT_TRUE(overlay.IsShown()) << "nothing happens before the update";
            EXPECT_EQ(world.listener.exits, 0);

            overlay.update();
            EXPECT_FALSE(overlay.IsShown());
            EXPECT_FALSE(overlay.IsPurgeRequested());
            EXPECT_EQ(overlay.ExitMode(), kOverlayExitNone);
            EXPECT_EQ(overlay.GetVexIntegration()->GetDisplayMode(), eVexDisplayMode{0});
            EXPECT_EQ(world.music.calls, std::vector<std::string>{"stop"});
            EXPECT_EQ(world.listener.exits, c.listenerTold);
            EXPECT_EQ(world.eventInits > initsBefore, c.restarts);
            EXPECT_EQ(cGameFlowMan::get()->m_sequence == nullptr, c.ends);
            EXPECT_EQ(flow->m_nextSequence, c.queueKept ? queued : nullptr);

            overlay.update();
            EXPECT_EQ(world.listener.exits, c.listenerTold) << "one action per exit";
            world.game->switchInGameAntiAliasing(false, false, false);
        }
    }));
}

TEST(OverlayModule, TheOverlayNativesReachTheRunningGamesOverlay) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [] {
        OverlayWorld world;
        GameStandIns().CreateOverlay();
        ASSERT_TRUE(GameStandIns().DisplayScreen(nullptr, 0, false, false));
        // Several exits in one script frame: the last one wins.
        VexCallFunction("FEOverlay.ExitGame", nullptr, 0, nullptr, 0);
        VexCallFunction("FEOverlay.ReturnToGame", nullptr, 0, nullptr, 0);
        EXPECT_TRUE(GameStandIns().OverlayExitPending());
        GameStandIns().UpdateOverlay();
        EXPECT_EQ(world.listener.exits, 1);
        EXPECT_NE(cGameFlowMan::get()->m_sequence, nullptr);

        // "Resume" closes the overlay with the mode it holds (none here).
        ASSERT_TRUE(GameStandIns().DisplayScreen(nullptr, 0, false, false));
        VexCallFunction("Game.Resume", nullptr, 0, nullptr, 0);
        EXPECT_TRUE(GameStandIns().OverlayExitPending());
        GameStandIns().UpdateOverlay();
        EXPECT_FALSE(GameStandIns().OverlayShowsScreen());
        EXPECT_EQ(world.listener.exits, 1);
        GameStandIns().PurgeOverlay();
    }));
}

TEST(OverlayModule, AScreenMissingFromTheDiscIsRefusedAndALoadingScreenIsCancelled) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [] {
        OverlayWorld world;
        GameStandIns().CreateOverlay();
        EXPECT_FALSE(
            GameStandIns().DisplayScreen("screens/Z99_Missing/Z99_Missing", 0, true, false));
        EXPECT_FALSE(GameStandIns().OverlayShowsScreen());

        // Left while its package still loads: the load is cancelled and no
        // input reaches what is left of it.
        cVexIntegration* host = VexHost();
        const int32_t level = host->GetInputIntegration()->GetCurrentLevel();
        ASSERT_TRUE(GameStandIns().DisplayScreen("loading/imageloader1", 0, true, false));
        for (int i = 0; i < 10 && host->GetMemoryLoadingIntegration()->Loads().empty(); ++i) {
            Frame();
        }
        EXPECT_FALSE(host->GetMemoryLoadingIntegration()->Loads().empty());
        GameStandIns().SetOverlayExitModeAndPurge(kOverlayExitSkipTutorialSing);
        GameStandIns().UpdateOverlay();
        EXPECT_TRUE(host->GetMemoryLoadingIntegration()->Loads().empty());
        EXPECT_EQ(host->GetInputIntegration()->GetCurrentLevel(), level + 1);
        EXPECT_FALSE(GameStandIns().OverlayShowsScreen());
        for (int i = 0; i < 60; ++i) {
            Frame();
        }
        EXPECT_NE(GameStandIns().ScreenCompleteStatus(), 2)
            << "the cancelled load screen never ran to its end";
        GameStandIns().PurgeOverlay();
    }));
}

// The HUD's cut-scene line in the overlay's root movie, laid out by the
// game's own text objects: a line wider than the screen wraps at its
// panel's width at word ends, and every line shows, so no word is lost.
TEST(OverlayModule, ACutSceneLineWrapsInItsPanelAndKeepsEveryWord) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::root, [] {
        cOverlayModule overlay;
        ASSERT_TRUE(overlay.isActive());
        // Every text object made from here on is recorded.
        cVexFontIntegration::TestTrackAllocate("loading/imageloader1");
        const std::string line =
            "Ladies and gentlemen, boys and girls, dancers of every age: the show is about to "
            "begin right here on the main stage!";
        ASSERT_EQ(VexCallFunction("display", nullptr, 0, "ROZEVE.elements.CutSceneText", 2,
                                  line.c_str(), "2"),
                  1);
        for (int frame = 0; frame < 3; ++frame) {
            while (!TheGraphicsMan->IsRenderReady()) {
                VIWaitForRetrace();
            }
            overlay.update();
            overlay.GetVexIntegration()->Render(true);
            TheGraphicsMan->DrawFrame();
        }
        const cKVTVexString* shown = nullptr;
        std::string visible;
        for (const cKVTVexString* text : cVexFontIntegration::AllocateTrackBuffer) {
            std::string joined;
            for (int i = 0; i < text->mVisibleLines; ++i) {
                joined += i > 0 ? " " : "";
                for (const char16_t* c = text->Line(i); *c != u'\0'; ++c) {
                    joined.push_back(static_cast<char>(*c));
                }
            }
            if (joined.rfind("Ladies", 0) == 0) {
                shown = text;
                visible = joined;
            }
        }
        ASSERT_NE(shown, nullptr) << "the line was never laid out";
        EXPECT_GE(shown->mLineCount, 2) << "wrapped, not cut at the panel's width";
        EXPECT_EQ(shown->mVisibleLines, shown->mLineCount);
        EXPECT_EQ(visible, line);
        cVexFontIntegration::DisableTrackAllocate();
    }));
}

TEST(OverlayModule, DestructionReleasesTheHud) {
    ASSERT_TRUE(overlaytest::RunOnDisc(OverlayDisc::probe, [] {
        class RecordingLinks final : public iFEGameLinks {
        public:
            void SetOverlayExitModeAndPurge(int32_t mode) override { modes.push_back(mode); }
            std::vector<int32_t> modes;
        } links;
        SetFEGameLinks(&links);
        {
            cOverlayModule overlay;
            EXPECT_TRUE(links.modes.empty());
        }
        EXPECT_EQ(links.modes, std::vector<int32_t>{3}) << "the probe's releaseHUD ran";
        SetFEGameLinks(nullptr);
    }));
}

}  // namespace
