// The in-game module's update: the controller pause, the pause menus and the
// logic step over the message bus, the game flow and the update buckets.

#include <algorithm>

#include "audio/game/cAudioInterface.h"
#include "audio/game/cQoxAudio.h"
#include "audio/game/cQoxMusic.h"
#include "audio/game/cSoundtrackData.h"
#include "core/app/app_man.h"
#include "core/message/MsgBus.h"
#include "dance/input/Input.h"
#include "dance/input/InputPad.h"
#include "dance/input/InputStates.h"
#include "dance/pad/PadCache.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/ScreensBE.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/cMissionControl.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/loadscreen/cPauseState.h"
#include "gameflow/render/FrustumIntersector.h"
#include "gameflow/render/cGameViewMan.h"
#include "gameflow/render/cGroupControlMan.h"
#include "render/ngc_graphics_man.h"
#include "shell/cUnplug.h"
#include "shell/shell_checks.h"
#include "world/cBucketMan.h"
#include "world/cFocusMan.h"
#include "world/cObjectIndicatorMan.h"
#include "world/stream/cHullFocus.h"
#include "world/stream/cHullMan.h"
#include "world/stream/cHullNode.h"
#include "world/stream/cMultiParticleMan.h"
#include "world/stream/cWorld.h"
#include "world/visible_stage_objects.h"

namespace {

constexpr int32_t kCutSceneType = 32;
constexpr int32_t kPracticeFlow = 1;
constexpr int32_t kTransitionIdle = 0;
constexpr int32_t kTransitionDone = 6;

cUnplug* Unplug() {
    return cUnplug::Monitor();
}

cLoadScreenTransMan* Transitions() {
    return KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr;
}

// The instances the last frustum culling found in view, over the game's
// views, each once: an instance both views see takes one beat step, not
// two. Sorted by address, which changes nothing the game can observe
// (each instance's answer depends on that instance alone).
constexpr int32_t kMaxVisibleInstances =
    2 * (FrustumIntersector::kMaxModelsInside + FrustumIntersector::kMaxModelsCrossing +
         FrustumIntersector::kMaxAnimated);
tInstanceRecord* gVisibleInstances[kMaxVisibleInstances];

int32_t CollectVisibleInstances(const cGameViewMan* views,
                                FrustumIntersector* const (&intersectors)[2], bool current) {
    if (views == nullptr || !current) {
        return 0;  // none culled, or lists older than a hull unload
    }
    int32_t count = 0;
    const auto add = [&count](tInstanceRecord* instance) {
        if (instance != nullptr && count < kMaxVisibleInstances) {
            gVisibleInstances[count++] = instance;
        }
    };
    for (uint32_t v = 0; v < views->m_viewCount && v < 2; ++v) {
        const FrustumIntersector* culling = intersectors[v];
        if (culling == nullptr) {
            continue;
        }
        for (int32_t i = 0; i < culling->numModelsInside(); ++i) {
            add(culling->modelInside(i));
        }
        for (int32_t i = 0; i < culling->numModelsCrossing(); ++i) {
            add(culling->modelCrossing(i));
        }
        for (int32_t i = 0; i < culling->numAnimated(); ++i) {
            add(culling->animated(i));
        }
    }
    std::sort(gVisibleInstances, gVisibleInstances + count);
    return static_cast<int32_t>(std::unique(gVisibleInstances, gVisibleInstances + count) -
                                gVisibleInstances);
}

bool TransitionBusy() {
    const cLoadScreenTransMan* transitions = Transitions();
    if (transitions == nullptr) {
        return false;
    }
    const int32_t state = transitions->getState();
    return state != kTransitionIdle && state != kTransitionDone;
}

bool MissionExiting() {
    const cMissionControl* mission = cMissionControl::TheMissionControl;
    return mission != nullptr && (mission->m_state == cMissionControl::kExitPurge ||
                                  mission->m_state == cMissionControl::kExitComplete ||
                                  mission->m_command == kMissionCommandExit);
}

bool Flag(uint32_t bit) {
    return (cPauseState::Flags & bit) != 0;
}

void UpdateBucket(int bucket) {
    if (bucket < gBucketMan.m_numBuckets) {
        gBucketMan.updateBucket(bucket);
    }
}

// The front end's screen record for the screen a pause opens, with the
// pause-menu flag its screens read ("IsPauseMenu"). The background flag is
// the overlay's to set when it shows the screen.
void SetScreenRecord(int32_t screen, int32_t second, bool pauseMenu) {
    cScreensBE::Data.initialScreen = static_cast<eFEScreen>(screen);
    cScreensBE::Data.secondScreen = second;
    cScreensBE::Data.pauseMenu = pauseMenu;
}

float MoveTowards(float value, bool up) {
    value += up ? cGame::kOpacityStep : -cGame::kOpacityStep;
    return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

}  // namespace

bool cGame::worldReady() const {
    for (const cHullFocus* focus : cHullMan::HullFocus) {
        if (focus != nullptr && focus->streamingForGame()) {
            return false;
        }
    }
    return true;
}

void cGame::update() {
    iGameStandIns& services = GameStandIns();
    iGamePopulation& population = GamePopulation();
    cUnplug* unplug = Unplug();

    // 1. Two views render at half rate.
    if (m_viewMan != nullptr && m_viewMan->m_viewCount > 1 && TheAppMan != nullptr) {
        TheAppMan->setHalfRateRender(true);
    }
    // 2. The incoming transition, unless a controller is away.
    if (unplug != nullptr && unplug->isControllerUnplugged()) {
        if (cLoadScreenTransMan* transitions = Transitions()) {
            transitions->KillRumble();
        }
    } else {
        cCrossFadeScreen::update();
    }

    // 3. Once the next module is queued the game only waits for the switch.
    if (TheAppMan == nullptr || TheAppMan->getNextModule() == nullptr) {
        // 4. The controller pause.
        bool pause = false;
        if (unplug != nullptr) {
            pause = unplug->isRemoteUnplugged() || unplug->isMicrophoneNeeded();
            if (unplug->isMicrophoneNeeded()) {
                services.UpdateMicrophone();
            }
        }
        if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
            audio->UpdateWiiSpeaker();
        }
        // 5.
        bool justPaused = false;
        if (pause != m_controllerPause) {
            if (pause) {
                onPauseFocus();
                justPaused = true;
            } else {
                onUnpauseFocus(true);
            }
            m_controllerPause = pause;
        }
        // 6-9.
        if ((!m_controllerPause || justPaused) && updateUI()) {
            const int32_t humans = population.NumHumanDancers();
            for (int32_t i = 0; i < humans && i < cHullMan::kNumFoci; ++i) {
                t4Vector position;
                cHullFocus* focus = cHullMan::HullFocus[i];
                if (focus != nullptr &&
                    population.StreamPosition(population.HumanDancer(i), position)) {
                    focus->updatePosition(position);
                }
            }
            const bool ready = worldReady();
            if (m_world != nullptr) {
                m_world->m_loaded = ready;
                m_world->update();
            }
            if (cMissionControl* mission = cMissionControl::TheMissionControl) {
                mission->updateLoad();
            }
            if (ready) {
                updateAI();
                const bool unplugged = unplug != nullptr && unplug->isControllerUnplugged();
                if (MissionExiting() || services.OverlayExitPending() || unplugged) {
                    if (PadCache != nullptr) {
                        PadCache->clearAllVibrations();
                    }
                } else if (!TransitionBusy() && !services.OverlayShowsScreen()) {
                    for (int32_t i = 0; i < population.NumHumanDancers(); ++i) {
                        if (cRider* rider = population.HumanDancer(i)) {
                            population.VibrationUpdate(rider);
                        }
                    }
                }
            }
        }
        // 10. The controller checks, of the pair the controller mode names.
        if (unplug != nullptr) {
            if (KVTApp != nullptr &&
                KVTApp->getControllerMode() == cKVTApp::kControllerRemoteAndNunchuk) {
                unplug->checkControllerUnplugged();
                unplug->checkControllerPlugged();
            } else {
                unplug->checkRemoteUnplugged();
                unplug->checkRemotePlugged();
            }
            unplug->checkBatteryLevel();
        }
    }
    // 11. An ejected disc is noticed during a pause too.
    if (m_pauseCount > 0) {
        TriggerShellEjectScreen();
    }
}

void cGame::updateAI() {
    if (!Flag(cPauseState::kFreezeLogic) && cMsgBus::ms_instance != nullptr) {
        cMsgBus::ms_instance->Update();
    }
    cGameFlowMan::get()->update();
    if (!Flag(cPauseState::kFreezeAnimation) && TheGraphicsMan != nullptr) {
        ++TheGraphicsMan->mGameFrame;
    }
    const bool frozen = Flag(cPauseState::kFreezeLogic) || MissionExiting();
    if (frozen) {
        UpdateBucket(5);
        if (!Flag(cPauseState::kSkipBucket3)) {
            UpdateBucket(3);
        }
    } else {
        if (!Flag(cPauseState::kFreezeAnimation)) {
            updateAnimatedModels();
            UpdateBucket(1);
        }
        UpdateBucket(5);
        UpdateBucket(6);
        if (!Flag(cPauseState::kFreezeAnimation) && gBucketMan.m_numBuckets > 1) {
            gBucketMan.applyBucket(1);
        }
        // Hulls waiting to run their global scripts run them once a focus
        // reaches them.
        bool anyDone = false;
        for (int32_t i = 0; i < cHullMan::NumUpdateGlobalScripts; ++i) {
            uint32_t& entry = cHullMan::UpdateGlobalScripts[i];
            cHullNode* node = entry != cHullMan::kNoGlobalScript ? cHullMan::hull(entry) : nullptr;
            if (node == nullptr) {
                continue;
            }
            for (const cHullFocus* focus : cHullMan::HullFocus) {
                if (focus != nullptr && focus->aiFocusIntersect(node->m_box)) {
                    node->runGlobalScripts();
                    entry = cHullMan::kNoGlobalScript;
                    anyDone = true;
                    break;
                }
            }
        }
        if (anyDone) {
            cHullMan::compactGlobalScripts();
        }
        if (cFocusMan::m_initialized) {
            cFocusMan::update();
        }
        updateFrustumCulling();
        updateMomentumModels();
        if (!Flag(cPauseState::kSkipBucket2)) {
            UpdateBucket(2);
        }
        if (!Flag(cPauseState::kSkipBucket3)) {
            UpdateBucket(3);
        }
        if (m_objectIndicators != nullptr) {
            m_objectIndicators->update();
        }
        if (m_particles != nullptr) {
            m_particles->update();
        }
        if (m_groupControls != nullptr) {
            m_groupControls->update();
        }
        if (gBucketMan.m_numBuckets > 1) {
            gBucketMan.mergeBucket(1);
        }
    }
    UpdateBucket(4);
    if (Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio()) {
        audio->Update();
    }
}

void cGame::updateMomentumModels() {
    bool onFire = false;
    bool top = false;
    if (const cMsgBus* bus = cMsgBus::ms_instance) {
        for (const FlourishStatusMsg* msg = bus->ReadFrameMsg<FlourishStatusMsg>(); msg != nullptr;
             msg = bus->NextReadFrameMsg(msg)) {
            if (msg->mStarLevel == 1) {
                onFire = true;
            } else if (msg->mStarLevel >= 2) {
                top = true;
                onFire = true;
            }
        }
    }
    // The lights go down in the last second before the final beat.
    Audio::cQoxAudio* audio = Audio::cAudioInterface::getAudio();
    Audio::cQoxMusic* music = audio != nullptr ? audio->GetQoxMusic() : nullptr;
    if (music != nullptr && music->isSoundtrackDataAvailable()) {
        if (const Audio::cSoundtrackData* data = music->getSoundtrackData()) {
            const int32_t beats = data->getNumBeats();
            if (beats > 0) {
                const float lastBeatMs = static_cast<float>(data->BeatNumberToMs(beats - 1));
                if (1000.0f * music->GetSongTime(false) >= lastBeatMs - 1000.0f) {
                    onFire = false;
                    top = false;
                }
            }
        }
    }
    sOpacityOnFire = MoveTowards(sOpacityOnFire, onFire);
    sOpacityLuminaro = MoveTowards(sOpacityLuminaro, top);
    const int32_t visible = CollectVisibleInstances(m_viewMan, m_intersectors,
                                                    m_culledAtUnload == cHullMan::UnloadCount);
    ApplyFlourishOpacities(gVisibleInstances, visible, sOpacityOnFire, sOpacityLuminaro);
}

void cGame::updateAnimatedModels() {
    const cMsgBus* bus = cMsgBus::ms_instance;
    const sBeatMsg* beat = bus != nullptr ? bus->ReadFrameMsg<sBeatMsg>() : nullptr;
    if (beat == nullptr) {
        return;
    }
    const float seconds = static_cast<float>(beat->mBeatLengthMs) / 1000.0f;
    if (seconds > 0.0f) {
        const int32_t visible = CollectVisibleInstances(m_viewMan, m_intersectors,
                                                        m_culledAtUnload == cHullMan::UnloadCount);
        StepBeatAnimations(gVisibleInstances, visible, seconds, beat->mLastBeat != 0);
    }
}

// ---------------------------------------------------------------------------
// Pause

bool cGame::updateUI() {
    if (activatePauseMenu()) {
        if (PadCache != nullptr) {
            PadCache->clearAllVibrations();
        }
        pauseMenu(m_pauseMenuController);
        return true;
    }
    GameStandIns().UpdateOverlay();
    return !Flag(cPauseState::kFreezeLogic);
}

bool cGame::activatePauseMenu() {
    if (TransitionBusy()) {
        return false;
    }
    iGamePopulation& population = GamePopulation();
    int32_t candidate = -1;
    for (int32_t i = 0; i < population.NumHumanDancers(); ++i) {
        cRider* rider = population.HumanDancer(i);
        if (rider == nullptr || !population.IsLocal(rider) || i >= kBEPlayerCount) {
            continue;
        }
        const int32_t pad = cCommonBE::Data.players[i].controllerIndex;
        if (isControllerPaused(pad)) {
            candidate = pad;
        }
    }
    if (canCheckControllerUnplug()) {
        if (cUnplug* unplug = Unplug()) {
            unplug->checkRemoteUnplugged();
            if (unplug->isRemoteUnplugged()) {
                unplug->getUnPluggedControllerID();
                return false;
            }
        }
    }
    if (candidate == -1) {
        if (!GameStandIns().OverlayShowsScreen()) {
            m_pauseMenuController = -1;
        }
        return false;
    }
    if (canUserActivatePauseMenu()) {
        m_pauseMenuController = candidate;
        return true;
    }
    return false;
}

bool cGame::isControllerPaused(int pad) {
    cInput* input = KVTApp != nullptr ? KVTApp->getInput(pad) : nullptr;
    if (input == nullptr || input->mPad == nullptr || input->mPad->mCount == 0) {
        return false;
    }
    if (input->getState(static_cast<eInputStates>(kPauseMenuState))) {
        m_practiceHelpRequested = false;
        return true;
    }
    if (input->getState(static_cast<eInputStates>(kPracticeMenuState)) &&
        cFeBE::Data.currentFlow == kPracticeFlow) {
        m_practiceHelpRequested = true;
        return true;
    }
    return false;
}

bool cGame::canUserActivatePauseMenu() {
    iGameStandIns& services = GameStandIns();
    const cMissionControl* mission = cMissionControl::TheMissionControl;
    return !services.OverlayShowsScreen() && services.OverlayAllowsPause() && mission != nullptr &&
           mission->m_state == cMissionControl::kRunning;
}

bool cGame::canCheckControllerUnplug() {
    if (TheAppMan != nullptr && TheAppMan->getNextModule() != nullptr) {
        return false;
    }
    // The in-game load stage is the restart's reload.
    const cMissionControl* mission = cMissionControl::TheMissionControl;
    return !MissionExiting() &&
           (mission == nullptr || mission->m_state != cMissionControl::kRestartLoad);
}

void cGame::pauseMenu(int) {
    iGameEvent* event = cGameFlowMan::get()->getCurrentEvent();
    if (event == nullptr) {
        return;
    }
    if (event->m_gameType == kCutSceneType ||
        (event->m_bIsReplay && event->m_replayFrames > kReplaySkipFrames)) {
        event->skipEvent();
        return;
    }
    if (event->m_bIsReplay) {
        return;
    }
    iGameStandIns& services = GameStandIns();
    if (cFeBE::Data.currentFlow != kPracticeFlow) {
        // The game pauses only when its screen shows: a screen the overlay
        // cannot show would leave it paused for good.
        if (services.DisplayScreen("screens/P01_StarShowPauseMenu/P01_StarShowPauseMenu", 0, false,
                                   false)) {
            onPauseFocus();
        }
        return;
    }
    if (m_practiceHelpRequested) {
        bool shown = false;
        if (services.PracticeMoveType() != 0) {
            SetScreenRecord(4, 2, true);
            shown = services.DisplayScreen("screens/AB05_MoveHelpSequence/AB05_MoveHelpSequence", 0,
                                           false, false);
        } else {
            SetScreenRecord(3, 2, true);
            shown = services.DisplayScreen("screens/AB05_MoveHelp/AB05_MoveHelp", 0, false, false);
        }
        if (shown) {
            onPauseFocus();
        }
        services.ClearPracticePendingMove();
        m_practiceHelpRequested = false;
        return;
    }
    if (services.PracticeBusy()) {
        return;
    }
    services.PracticePause();
    services.ClearDanceFeedbackHud();
    SetScreenRecord(5, 2, true);
    if (services.DisplayScreen("screens/AB03_DancePractice/AB03_DancePractice", 0, true, false)) {
        onPauseFocus();
    }
}

void cGame::onPauseFocus() {
    if (m_pauseCount == 0) {
        cPauseState::Push(kControllerPauseState);
        cGameFlowMan::get()->pause();
    }
    ++m_pauseCount;
}

void cGame::onUnpauseFocus(bool) {
    if (m_pauseCount > 0) {
        --m_pauseCount;
        if (m_pauseCount == 0) {
            cPauseState::Remove(kControllerPauseState);
            cGameFlowMan::get()->unpause();
        }
    }
}
