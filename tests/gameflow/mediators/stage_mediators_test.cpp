// The music, overlay, camera and world mediators of an event, with fakes for
// the audio layer, the sound-class registry and the in-game overlay.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/memory/AllocatorInterfacePtr.h"
#include "core/memory/MemorySystem.h"
#include "core/message/MsgBus.h"
#include "dance/stage/Stage.h"
#include "dance/stage/stage_camera_file.h"
#include "game_fakes.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gameflow/events/cDanceEvent.h"
#include "gameflow/events/challenge_links.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "gameflow/mediators/cCameraMediator.h"
#include "gameflow/mediators/cMusicMediator.h"
#include "gameflow/mediators/cOverlayMediator.h"
#include "gameflow/mediators/cWorldMediator.h"
#include "gameflow/render/cGameViewMan.h"
#include "support/engine/engine_machine.h"
#include "support/temp_folder_test.h"
#include "world/camera/FreeCameraController.h"
#include "world/camera/GameCameraController.h"
#include "world/camera/IGCCameraController.h"
#include "world/camera/KaraokeCameraController.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/camera_host.h"

namespace {

using game_test::TestEvent;

// The pause states mission control sets around the world's load.
constexpr int32_t kRunning = 0;
constexpr int32_t kLoadingPause = 2;

// ---------------------------------------------------------------- music

// The audio layer as the mediator sees it: every call is logged by name,
// and the song is a clock the test sets.
class FakeMusic final : public iMusicServices {
public:
    void InGameInit() override { log.push_back("InGameInit"); }
    void InGameLoad() override { log.push_back("InGameLoad"); }
    void CutsceneLoad() override { log.push_back("CutsceneLoad"); }
    void InGamePurge() override { log.push_back("InGamePurge"); }
    void CutscenePurge() override { log.push_back("CutscenePurge"); }
    void InGameDeInit() override { log.push_back("InGameDeInit"); }
    void PauseMusic() override { log.push_back("PauseMusic"); }
    void ResumeMusic() override { log.push_back("ResumeMusic"); }
    void SetVocalAssist(int32_t type) override {
        log.push_back("SetVocalAssist " + std::to_string(type));
    }
    void InGameSfxStart() override { log.push_back("InGameSfxStart"); }
    int32_t CrowdWetAmount() override { return wetAmount; }
    int32_t TrackForSong(int32_t songId, int32_t category) override {
        log.push_back("TrackForSong " + std::to_string(songId) + " " + std::to_string(category));
        return 40 + category;
    }
    void LoadTrackAsync(int32_t track) override {
        log.push_back("LoadTrackAsync " + std::to_string(track));
    }
    bool IsLoadFinished() override {
        ++finishedAsks;
        return passesUntilFinished-- <= 0;
    }
    void WaitForLoad() override { ++waits; }
    void ProcessAsyncLoad() override { log.push_back("ProcessAsyncLoad"); }
    void StartSong() override { log.push_back("StartSong"); }
    void StopSong() override { log.push_back("StopSong"); }
    void UnloadSong() override { log.push_back("UnloadSong"); }
    void UnloadInteractiveTrack() override { log.push_back("UnloadInteractiveTrack"); }
    float SongTime() override { return time; }
    float SongLength() override { return length; }
    bool SongLoops() override { return loops; }

    std::vector<std::string> log;
    int passesUntilFinished = 0;
    int finishedAsks = 0;
    int waits = 0;
    float time = 0.0f;
    float length = 180.0f;
    bool loops = false;
    int32_t wetAmount = 0;
};

// The sound-class registry: the first `failures` creations fail.
class FakeSounds final : public iChallengeLinks {
public:
    void* CreateSoundInstance(const char* name, const int32_t* data, int32_t words) override {
        created.push_back(name);
        memberData.assign(data, data + words);
        return failures-- > 0 ? nullptr : &instance;
    }
    void BindSoundClass(const char* name) override { bound.push_back(name); }
    void ReleaseSoundInstance(void* released) override {
        EXPECT_EQ(released, &instance);
        ++releases;
    }

    int instance = 0;
    int failures = 0;
    std::vector<std::string> created;
    std::vector<std::string> bound;
    std::vector<int32_t> memberData;
    int releases = 0;
};

class MusicMediatorTest : public ::testing::Test {
protected:
    MusicMediatorTest() {
        SetMusicServices(&music);
        SetChallengeLinks(&sounds);
    }
    ~MusicMediatorTest() override {
        SetMusicServices(nullptr);
        SetChallengeLinks(nullptr);
    }

    // An initialised mediator of an event of `type` whose song has started.
    cMusicMediator& Started(tBEGameType type = kGameTypeDance) {
        event = std::make_unique<TestEvent>(type);
        event->m_songId = 7;
        mediator.init(event.get());
        mediator.loadSong();
        mediator.processLoadedSong();
        mediator.startMusic();
        music.log.clear();
        return mediator;
    }

    FakeMusic music;
    FakeSounds sounds;
    std::unique_ptr<TestEvent> event;
    cMusicMediator mediator;
};

TEST_F(MusicMediatorTest, InitSetsTheAudioUpForTheEventsKind) {
    cOptionsBE::Data.vocalAssistType = 2;
    const struct {
        tBEGameType type;
        std::vector<std::string> calls;
    } cases[] = {
        {kGameTypeDance, {"InGameInit", "SetVocalAssist 0", "InGameLoad", "InGameSfxStart"}},
        {kGameTypeKaraokeSolo, {"InGameInit", "SetVocalAssist 2", "InGameLoad", "InGameSfxStart"}},
        {kGameTypeKaraokeCoop, {"InGameInit", "SetVocalAssist 2", "InGameLoad", "InGameSfxStart"}},
        {kGameTypeCutScene, {"InGameInit", "CutsceneLoad", "InGameSfxStart"}},
    };
    for (const auto& c : cases) {
        music.log.clear();
        TestEvent owner(c.type);
        cMusicMediator fresh;
        fresh.init(&owner);
        EXPECT_EQ(music.log, c.calls) << c.type;
        EXPECT_EQ(fresh.m_pEvent, &owner);
    }
    cOptionsBE::Data.vocalAssistType = 0;
}

TEST_F(MusicMediatorTest, SongZeroLoadsTheTrackOfCategoryOne) {
    const struct {
        int32_t song;
        const char* lookup;
        const char* load;
    } cases[] = {
        {0, "TrackForSong 0 1", "LoadTrackAsync 41"},
        {7, "TrackForSong 7 0", "LoadTrackAsync 40"},
    };
    for (const auto& c : cases) {
        TestEvent owner;
        owner.m_songId = c.song;
        cMusicMediator fresh;
        fresh.init(&owner);
        music.log.clear();
        fresh.loadSong();
        EXPECT_EQ(music.log, (std::vector<std::string>{c.lookup, c.load})) << c.song;
        EXPECT_EQ(fresh.m_songId, c.song);
    }
}

TEST_F(MusicMediatorTest, TheLoadIsWaitedForWhileYieldingAndEndsWhenTheLoadEnds) {
    TestEvent owner;
    mediator.init(&owner);
    mediator.loadSong();
    // Still loading for three asks: the mediator gives the CPU away on
    // each pass, then completes the load.
    music.passesUntilFinished = 3;
    mediator.processLoadedSong();
    EXPECT_EQ(music.waits, 3);
    EXPECT_EQ(music.log.back(), "ProcessAsyncLoad");
    EXPECT_TRUE(mediator.m_bSongLoaded);

    // A load that failed reports finished at once: no wait, and the song is
    // loaded (with nothing to play).
    cMusicMediator failed;
    failed.init(&owner);
    failed.loadSong();
    music.waits = 0;
    music.passesUntilFinished = 0;
    failed.processLoadedSong();
    EXPECT_EQ(music.waits, 0);
    EXPECT_TRUE(failed.m_bSongLoaded);
    // A loaded song starts without another load.
    music.log.clear();
    failed.startMusic();
    EXPECT_EQ(music.log, std::vector<std::string>{"StartSong"});
    EXPECT_TRUE(failed.m_bMusicStarted);
}

TEST_F(MusicMediatorTest, TheEndCrowdStartsOnceTwoSecondsBeforeTheEnd) {
    music.wetAmount = 40000;
    sounds.failures = 1;
    cMusicMediator& played = Started();
    music.time = 178.0f;
    played.update();
    EXPECT_EQ(played.m_pEndCrowd, nullptr) << "not after exactly length - 2 s";
    music.time = 178.02f;
    played.update();
    ASSERT_NE(played.m_pEndCrowd, nullptr);
    EXPECT_TRUE(played.m_bEndCrowdStarted);
    // The first creation failed: the class was bound and made again.
    EXPECT_EQ(sounds.created, (std::vector<std::string>{"crowd_persistent", "crowd_persistent"}));
    EXPECT_EQ(sounds.bound, std::vector<std::string>{"crowd_persistent"});
    EXPECT_EQ(played.m_pEndCrowd->instance, &sounds.instance);
    EXPECT_EQ(sounds.memberData, (std::vector<int32_t>{10, 32767})) << "the wet amount is clamped";
    music.time = 179.5f;
    played.update();
    EXPECT_EQ(sounds.created.size(), 2u) << "once per event";

    played.endSFX();
    EXPECT_EQ(played.m_pEndCrowd, nullptr);
    EXPECT_EQ(sounds.releases, 1);
    played.endSFX();
    EXPECT_EQ(sounds.releases, 1);
}

TEST_F(MusicMediatorTest, NoEndCrowdForALoopingOrStoppedSong) {
    music.loops = true;
    cMusicMediator& looping = Started();
    for (float t : {0.0f, 178.5f, 179.9f, 400.0f}) {
        music.time = t;
        looping.update();
    }
    EXPECT_TRUE(sounds.created.empty());

    music.loops = false;
    cMusicMediator stopped;
    TestEvent owner;
    stopped.init(&owner);
    music.time = 179.0f;
    stopped.update();
    EXPECT_TRUE(sounds.created.empty()) << "the music has not started";
}

TEST_F(MusicMediatorTest, PauseResetAndPurge) {
    cMusicMediator& played = Started(kGameTypeCutScene);
    played.pauseMusic();
    EXPECT_TRUE(played.m_bMusicPaused);
    played.reset();
    EXPECT_FALSE(played.m_bMusicStarted);
    played.reset();
    EXPECT_EQ(music.log, (std::vector<std::string>{"PauseMusic", "StopSong"}))
        << "a second reset has no music to stop";

    // The end crowd is playing when the event is purged while paused.
    played.startMusic();
    music.time = 179.0f;
    played.update();
    ASSERT_NE(played.m_pEndCrowd, nullptr);
    music.log.clear();
    played.purge();
    EXPECT_EQ(music.log,
              (std::vector<std::string>{"ResumeMusic", "UnloadSong", "UnloadInteractiveTrack",
                                        "CutscenePurge", "InGameDeInit"}));
    EXPECT_FALSE(played.m_bMusicPaused);
    EXPECT_FALSE(played.m_bMusicStarted);
    EXPECT_EQ(played.m_pEndCrowd, nullptr);
    EXPECT_EQ(sounds.releases, 1);

    // A dance event purges the in-game audio; nothing to resume.
    cMusicMediator& dance = Started(kGameTypeDance);
    dance.purge();
    EXPECT_EQ(music.log, (std::vector<std::string>{"UnloadSong", "UnloadInteractiveTrack",
                                                   "InGamePurge", "InGameDeInit"}));
}

TEST(MusicMediator, TheEventsPausePairReachesTheMusic) {
    game_test::CountingMusic counted;
    SetMusicServices(&counted);
    {
        TestEvent event;
        event.init();
        event.m_state = kEventPlaying;
        auto& music = dynamic_cast<cMusicMediator&>(*event.m_pMusicMediator);
        event.pause();
        EXPECT_TRUE(music.m_bMusicPaused);
        event.unpause();
        EXPECT_FALSE(music.m_bMusicPaused);
        EXPECT_EQ(counted.mPauses, 1);
        EXPECT_EQ(counted.mResumes, 1);
        event.purge();
    }
    SetMusicServices(nullptr);
}

// ---------------------------------------------------------------- overlay

class FakeOverlay final : public iGameStandIns {
public:
    bool DisplayScreen(const char* name, int32_t mode, bool noCapture, bool flag) override {
        shown.push_back(std::string(name) + " " + std::to_string(mode) + " " +
                        (noCapture ? "true" : "false") + " " + (flag ? "true" : "false"));
        return canShow;
    }
    void PurgeScreen() override { ++purges; }
    void SetOverlayListener(iOverlayListener* mediator) override { listener = mediator; }

    bool canShow = true;
    std::vector<std::string> shown;
    int purges = 0;
    iOverlayListener* listener = nullptr;
};

class OverlayMediatorTest : public ::testing::Test {
protected:
    OverlayMediatorTest() { SetGameStandIns(&overlay); }
    ~OverlayMediatorTest() override { SetGameStandIns(nullptr); }

    FakeOverlay overlay;
    TestEvent event;
};

TEST_F(OverlayMediatorTest, AnEmptyNameReportsFinishedOnceWithoutAScreen) {
    event.setIntroOverlay("screens/Intro");
    event.setOutroOverlay("");
    cOverlayMediator mediator;
    mediator.init(&event);
    EXPECT_EQ(overlay.listener, &mediator);
    EXPECT_FALSE(mediator.isFinishedShowingOverlay()) << "nothing was asked for";
    mediator.showOutroOverlay();
    EXPECT_TRUE(overlay.shown.empty());
    EXPECT_TRUE(mediator.isFinishedShowingOverlay());
    EXPECT_FALSE(mediator.isFinishedShowingOverlay());
}

TEST_F(OverlayMediatorTest, AShownOverlayIsFinishedOnceItHasExited) {
    event.setIntroOverlay("screens/Intro");
    cOverlayMediator mediator;
    mediator.init(&event);
    mediator.showIntroOverlay();
    EXPECT_EQ(overlay.shown, std::vector<std::string>{"screens/Intro 0 true true"});
    EXPECT_STREQ(mediator.m_overlayName.c_str(), "screens/Intro");
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(mediator.isFinishedShowingOverlay());
    }
    // The overlay module reports the exit to its listener.
    overlay.listener->overlayExited();
    EXPECT_TRUE(mediator.isFinishedShowingOverlay());
    EXPECT_FALSE(mediator.isFinishedShowingOverlay());
    // Nothing is showing any more: purge leaves the overlay module alone.
    mediator.purge();
    EXPECT_EQ(overlay.purges, 0);
}

TEST_F(OverlayMediatorTest, PurgeAndResetTakeAShowingOverlayDown) {
    cOverlayMediator mediator;
    mediator.init(&event);
    mediator.showOverlay("screens/Outro");
    mediator.reset();
    EXPECT_EQ(overlay.purges, 1);
    EXPECT_FALSE(mediator.m_bShowing);
    mediator.showOverlay("screens/Outro");
    mediator.purge();
    mediator.purge();
    EXPECT_EQ(overlay.purges, 2);
}

TEST_F(OverlayMediatorTest, AScreenThatCannotShowCountsAsClosed) {
    overlay.canShow = false;
    cOverlayMediator mediator;
    mediator.init(&event);
    mediator.showOverlay("screens/Missing");
    EXPECT_EQ(overlay.shown.size(), 1u);
    EXPECT_TRUE(mediator.isFinishedShowingOverlay());
    EXPECT_FALSE(mediator.isFinishedShowingOverlay());
}

TEST_F(OverlayMediatorTest, AMediatorThatGoesTakesItsRegistration) {
    {
        cOverlayMediator first;
        first.init(&event);
        cOverlayMediator second;
        second.init(&event);
        EXPECT_EQ(overlay.listener, &second);
    }
    EXPECT_EQ(overlay.listener, nullptr);
}

// ---------------------------------------------------------- camera and world

// Stage mediators on a machine with the engine heaps and an empty disc (the
// stage's camera file is missing: its cameras come from the grid), inside an
// application whose game module has one view.
class StageMediatorTest : public support::TempFolderTest {
protected:
    StageMediatorTest() : TempFolderTest("encore-stage-mediators") {}

    void Run(const std::function<void()>& body) {
        const int code = support::RunWithEngineFiles(mFolder.string(), [&] {
            game_test::TestApplication application;
            application.game->m_viewMan = new cGameViewMan(1);
            game_test::InstalledFakes fakes;
            body();
            delete application.game->m_viewMan;
            application.game->m_viewMan = nullptr;
        });
        EXPECT_EQ(code, 0);
    }

    static QoxCamera* ViewCamera() { return cGame::Current()->m_viewMan->m_cameras[0]; }
};

TEST_F(StageMediatorTest, TheCameraIsViewZerosUntilThePurge) {
    Run([] {
        TestEvent event(kGameTypeKaraokeSolo);
        cCameraMediator camera;
        camera.init(&event);
        ASSERT_NE(camera.m_pCamera, nullptr);
        EXPECT_EQ(ViewCamera(), camera.m_pCamera);
        EXPECT_FLOAT_EQ(camera.m_pCamera->getFOV(), 0.4750088f);
        EXPECT_FLOAT_EQ(camera.m_pCamera->getNearClip(), 10.0f);
        EXPECT_FLOAT_EQ(camera.m_pCamera->getFarClip(), 30000.0f);
        EXPECT_EQ(camera.m_pController, nullptr);
        EXPECT_EQ(camera.m_cameraType, kQoxCamFree);
        // Without a controller the camera operations do nothing.
        camera.update();
        camera.startIntro();
        camera.initializeCamera(t4Vector(0, 0, 0, 0), t4Vector(0, 1, 0, 0));
        // The cameras ask the event for its type and the start cells.
        EXPECT_EQ(CameraHost().currentEventGameType(), kGameTypeKaraokeSolo);
        cStage stage(true, true);
        stage.setDancerInitialPosition(kDancerSecond, t2Vector(3, 2), true);
        camera.linkToStage(&stage);
        EXPECT_EQ(CameraHost().initialDancerCell(1), t2Vector(3, 2));
        camera.purge();
        EXPECT_EQ(camera.m_pCamera, nullptr);
        EXPECT_EQ(ViewCamera(), nullptr) << "the view does not keep a freed camera";
        EXPECT_EQ(CameraHost().currentEventGameType(), -1) << "the base host is back";
        EXPECT_EQ(camera.m_pStage, nullptr);
    });
}

TEST_F(StageMediatorTest, EachCameraTypeMakesItsController) {
    Run([] {
        TestEvent event;
        cStage stage(false, true);
        stage.createStage(t2Vector(5, 5), t4Vector(0, 0, 0, 1), t4Vector(1, 0, 0, 0), 125.0f);
        const struct {
            QoxCamControllerType type;
            bool made;
            bool stage;
        } cases[] = {
            {kQoxCamGame, true, true},      {kQoxCamNone, false, false},
            {kQoxCamFree, true, false},     {kQoxCamKaraoke, true, true},
            {kQoxCamCutScene, true, false}, {static_cast<QoxCamControllerType>(9), false, false},
        };
        for (const auto& c : cases) {
            cCameraMediator camera;
            camera.init(&event);
            camera.linkToStage(&stage);
            camera.setCameraType(c.type);
            EXPECT_EQ(camera.m_cameraType, c.type);
            QoxCameraController* controller = camera.m_pController;
            EXPECT_EQ(controller != nullptr, c.made) << c.type;
            if (controller == nullptr) {
                continue;
            }
            EXPECT_EQ(controller->getCamera(), camera.m_pCamera);
            EXPECT_NE(Memory::_getInterfacePtr(reinterpret_cast<char*>(controller)), nullptr)
                << "made in the engine's heaps";
            bool expectedKind = false;
            switch (c.type) {
                case kQoxCamGame:
                    expectedKind = dynamic_cast<GameCameraController*>(controller) != nullptr &&
                                   dynamic_cast<KaraokeCameraController*>(controller) == nullptr &&
                                   dynamic_cast<IGCCameraController*>(controller) == nullptr;
                    break;
                case kQoxCamFree:
                    expectedKind = dynamic_cast<FreeCameraController*>(controller) != nullptr;
                    break;
                case kQoxCamKaraoke:
                    expectedKind = dynamic_cast<KaraokeCameraController*>(controller) != nullptr;
                    break;
                case kQoxCamCutScene:
                    expectedKind = dynamic_cast<IGCCameraController*>(controller) != nullptr;
                    break;
                default:
                    break;
            }
            EXPECT_TRUE(expectedKind) << c.type;
            auto* game = dynamic_cast<GameCameraController*>(controller);
            if (game != nullptr) {
                EXPECT_EQ(game->getStage(), c.stage ? &stage : nullptr) << c.type;
            }
            camera.purge();
            EXPECT_EQ(camera.m_pController, nullptr);
        }
    });
}

TEST_F(StageMediatorTest, ASecondCameraTypeReleasesTheControllerItReplaces) {
    Run([] {
        TestEvent event;
        cCameraMediator camera;
        camera.init(&event);
        camera.setCameraType(kQoxCamGame);
        QoxCameraController* first = camera.m_pController;
        ASSERT_NE(first, nullptr);
        Memory::tAllocatorInterfacePtr* heap =
            Memory::_getInterfacePtr(reinterpret_cast<char*>(first));
        ASSERT_NE(heap, nullptr);
        const uint32_t freeWithOne = heap->virtualGetFreeSpace();
        camera.setCameraType(kQoxCamGame);
        ASSERT_NE(camera.m_pController, nullptr);
        EXPECT_EQ(heap->virtualGetFreeSpace(), freeWithOne) << "still one controller's room in use";
        // A type that makes nothing keeps the controller.
        QoxCameraController* kept = camera.m_pController;
        camera.setCameraType(kQoxCamNone);
        EXPECT_EQ(camera.m_pController, kept);
        camera.purge();
    });
}

// Stage 0's camera file on the test disc: the grid's placements and four
// intro cameras, enough for a flight.
void WriteStageZeroCameras(const std::filesystem::path& disc) {
    auto cameras = std::make_unique<stagecam::tStageCameras>();
    t4Vector cells[stagecam::kGridCells][stagecam::kGridCells];
    for (int x = 0; x < stagecam::kGridCells; ++x) {
        for (int y = 0; y < stagecam::kGridCells; ++y) {
            cells[x][y] = stagecam::GridCellPosition(x, y, 2, 2, 125.0f, 0.0f);
        }
    }
    stagecam::ComputeGridCameras(cells, stagecam::tGridFraming{}, *cameras);
    for (int i = 0; i < 4; ++i) {
        const float x = -600.0f + 400.0f * static_cast<float>(i);
        cameras->intro.push_back({t3Vector(x, -1200.0f, 500.0f), t3Vector(0.0f, 0.0f, 100.0f)});
    }
    cameras->introDuration = 2.0f;
    const std::vector<uint8_t> image = stagecam::WriteCameraFile(*cameras);
    std::filesystem::create_directories(disc / "data" / "worlds");
    std::ofstream(disc / "data" / "worlds" / "vaduzaderozuri.cam", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
}

TEST_F(StageMediatorTest, TheGameAndKaraokeCamerasFlyTheIntroAndFollowUpdates) {
    WriteStageZeroCameras(mFolder);
    Run([] {
        cCommonBE::Data.stage = static_cast<eStage>(0);
        cCommonBE::Data.gameType = kGameTypeDance;
        TestEvent event;
        cWorldMediator world;
        world.init(&event);
        ASSERT_EQ(world.getStage()->getIntroCamCount(), 4u);
        const struct {
            QoxCamControllerType type;
            bool flies;
        } cases[] = {{kQoxCamGame, true}, {kQoxCamKaraoke, true}, {kQoxCamCutScene, false}};
        for (const auto& c : cases) {
            cCameraMediator camera;
            camera.init(&event);
            camera.linkToStage(world.getStage());
            camera.setCameraType(c.type);
            auto* game = dynamic_cast<GameCameraController*>(camera.m_pController);
            ASSERT_NE(game, nullptr);
            const t4Vector resting = camera.m_pCamera->getPose().position;
            camera.update();
            EXPECT_TRUE(camera.m_pCamera->getPose().position == resting)
                << "a controller is not updated before its init";
            camera.initializeCamera(t4Vector(0, 0, 0, 0), t4Vector(0, 1, 0, 0));
            camera.startIntro();
            EXPECT_EQ(game->isIntroPending(), c.flies) << c.type;
            EXPECT_EQ(game->isSplineMode(), c.flies) << c.type;
            camera.update();
            // The update wrote the controller's placement into the camera.
            EXPECT_TRUE(camera.m_pCamera->getPose().position ==
                        game->getPosition() + game->getOffset())
                << c.type;
            EXPECT_FALSE(camera.m_pCamera->getPose().position == resting) << c.type;
            camera.purge();
        }
        world.purge();
    });
}

// A dance event drives the real mediators through the challenge links'
// defaults: the camera and stage at start, the intro overlay (none), the
// intro flight and the song's load and start.
TEST_F(StageMediatorTest, ADanceEventDrivesItsMediatorsThroughTheDefaultLinks) {
    WriteStageZeroCameras(mFolder);
    Run([] {
        FakeMusic music;
        SetMusicServices(&music);
        cCommonBE::Data.stage = static_cast<eStage>(0);
        cCommonBE::Data.gameType = kGameTypeDance;
        {
            cDanceEvent event(kGameTypeDance);
            event.addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
            event.m_songId = 7;
            event.init();
            event.start();
            auto& camera = dynamic_cast<cCameraMediator&>(*event.m_pCameraMediator);
            auto& world = dynamic_cast<cWorldMediator&>(*event.m_pWorldMediator);
            auto* game = dynamic_cast<GameCameraController*>(camera.getController());
            ASSERT_NE(game, nullptr);
            EXPECT_EQ(game->getStage(), world.getStage());
            EXPECT_TRUE(game->isActive());
            EXPECT_EQ(ViewCamera(), camera.getCamera());

            music.log.clear();
            event.update();
            EXPECT_EQ(event.m_state, kEventIntro);
            event.update();
            EXPECT_TRUE(game->isIntroPending());
            EXPECT_EQ(event.m_state, kEventPlaying);
            EXPECT_EQ(music.log, (std::vector<std::string>{"TrackForSong 7 0", "LoadTrackAsync 40",
                                                           "ProcessAsyncLoad", "StartSong"}));
            event.purge();
            EXPECT_EQ(ViewCamera(), nullptr);
        }
        SetMusicServices(nullptr);
    });
}

TEST_F(StageMediatorTest, TheWorldMakesTheNamedStageAndFinishesTheWorldLoad) {
    Run([] {
        cMissionControl::construct(nullptr);
        cCommonBE::Data.stage = static_cast<eStage>(3);
        cCommonBE::Data.gameType = kGameTypeDance;
        const struct {
            tBEGameType type;
            int contestants;
            bool twoDancers;
            t2Vector dancer0;
            t2Vector dancer1;
        } cases[] = {
            {kGameTypeDance, 1, false, t2Vector(2, 2), t2Vector(0, 0)},
            {kGameTypeDance, 2, true, t2Vector(1, 2), t2Vector(3, 2)},
            // A cut scene places nobody, on init or on reset.
            {kGameTypeCutScene, 2, true, t2Vector(0, 0), t2Vector(0, 0)},
        };
        for (const auto& c : cases) {
            TestEvent event(c.type);
            event.m_stage = static_cast<eStage>(5);
            for (int slot = 0; slot < c.contestants; ++slot) {
                event.addComputer(slot, static_cast<eCharacter>(1), kBrainCPU);
            }
            // Mission control holds the game in its loading pause until the
            // world is in.
            cPauseState::SetBase(kLoadingPause);
            cWorldMediator world;
            world.init(&event);
            const cStage* stage = world.getStage();
            ASSERT_NE(stage, nullptr);
            EXPECT_STREQ(stage->getName(), "disco");
            EXPECT_EQ(stage->getType(), 5);
            EXPECT_EQ(stage->getGridWidth(), 5u);
            EXPECT_EQ(stage->getGridDepth(), 5u);
            EXPECT_EQ(stage->isTwoDancers(), c.twoDancers);
            EXPECT_EQ(stage->usesReservations(), c.type != kGameTypeCutScene);
            EXPECT_FLOAT_EQ(stage->getWorldPositionFromStagePosition(t2Vector(3, 2)).x -
                                stage->getWorldPositionFromStagePosition(t2Vector(2, 2)).x,
                            125.0f);
            EXPECT_EQ(cPauseState::Stack[cPauseState::StackIdx], kRunning)
                << "the world load finished";
            for (int pass = 0; pass < 2; ++pass) {
                EXPECT_EQ(stage->getDancerInitialPosition(kDancerFirst), c.dancer0) << c.type;
                EXPECT_EQ(stage->getDancerCurrentPosition(0), c.dancer0) << c.type;
                EXPECT_EQ(stage->getDancerInitialPosition(kDancerSecond), c.dancer1) << c.type;
                world.getStage()->setDancerInitialPosition(kDancerFirst, t2Vector(0, 0), true);
                world.getStage()->setDancerInitialPosition(kDancerFirst, c.dancer0, false);
                world.reset();
            }
            world.setInitialStagePosition(kDancerSecond, t2Vector(4, 1));
            EXPECT_EQ(stage->getDancerCurrentPosition(1), t2Vector(4, 1));
            world.purge();
            EXPECT_EQ(world.getStage(), nullptr);
        }
        cMissionControl::destroy();
    });
}

TEST_F(StageMediatorTest, MoveMessagesMoveTheDancersCurrentCell) {
    Run([] {
        auto owned = std::make_unique<cMsgBus>();
        cMsgBus& bus = *owned;
        cMsgBus::ms_instance = &bus;
        TestEvent event;
        event.addComputer(0, static_cast<eCharacter>(1), kBrainCPU);
        event.addComputer(1, static_cast<eCharacter>(2), kBrainCPU);
        cWorldMediator world;
        world.init(&event);
        const cStage* stage = world.getStage();

        PlayerMoveMsg move;
        move.mDancer = 1;
        move.mCellBefore = t2Vector(3, 2);
        move.mCellAfter = t2Vector(4, 2);
        bus.WriteMsg(move);
        move.mCellBefore = t2Vector(4, 2);
        move.mCellAfter = t2Vector(4, 3);
        bus.WriteMsg(move);
        // Not readable before the next bus update.
        world.update();
        EXPECT_EQ(stage->getDancerCurrentPosition(1), t2Vector(3, 2));
        bus.Update();
        world.update();
        EXPECT_EQ(stage->getDancerCurrentPosition(1), t2Vector(4, 3));
        EXPECT_EQ(stage->getDancerLastPosition(kDancerSecond), t2Vector(4, 2));
        EXPECT_EQ(stage->getDancerCurrentPosition(0), t2Vector(1, 2)) << "dancer 0 stays";
        EXPECT_EQ(stage->getDancerInitialPosition(kDancerSecond), t2Vector(3, 2));
        world.purge();
        cMsgBus::ms_instance = nullptr;
    });
}

}  // namespace
