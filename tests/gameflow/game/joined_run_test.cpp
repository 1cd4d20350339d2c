// The game joined up: one game through the program's own start-up and loop
// on the demo disc, in which every link between separately built parts
// answers with the real part rather than the stand-in that the part's own
// tests install. Each check below asks a link something only the real part
// can answer (the stand-ins answer as an empty game: no result, no cameras,
// no hash, no dancers, no sequence ahead, no audio events). The same run
// then shows what those answers change in play: the end pose follows the
// published result (the trial's higher band included), the entrance lasts
// the stage's intro from its camera file, an audio event on the bus starts
// the in-game audio, and a microphone that goes out while needed pauses the
// game until the game's own poll in the pause sees it back.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "audio/game/audio_stand_ins.h"
#include "audio/game/cWiiUsbMicrophone.h"
#include "audio/game/sound_interface.h"
#include "characters/anim/RiderAnimBase.h"
#include "characters/rider/PopulationMan.h"
#include "characters/rider/Rider.h"
#include "characters/rider/rider_services.h"
#include "core/app/app_man.h"
#include "core/message/MsgBus.h"
#include "core/message/QoxMsg.h"
#include "dance/control/ExitControl.h"
#include "dance/control/control_services.h"
#include "dance/moves/MoveTimeline.h"
#include "dance/moves/Sequence.h"
#include "dance/stage/MoveMan.h"
#include "demo_disc.h"
#include "effects/cBloom.h"
#include "game_fakes.h"
#include "gamedata/backend/CommonBE.h"
#include "gamedata/backend/FeBE.h"
#include "gamedata/backend/GameBE.h"
#include "gamedata/backend/OptionsBE.h"
#include "gameflow/events/cCutSceneEvent.h"
#include "gameflow/game/cGame.h"
#include "gameflow/game/cGameEventSequence.h"
#include "gameflow/game/cGameFlowMan.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadIndicator.h"
#include "gameflow/modules/cFEModule.h"
#include "gameflow/render/FrustumIntersector.h"
#include "gameflow/render/cGameViewMan.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "host_game_run.h"
#include "hud/hud_karaoke_services.h"
#include "hud/hud_services.h"
#include "shell/cUnplug.h"
#include "world/cAnimObjectNode.h"
#include "world/cInstanceNode.h"
#include "world/cObjectInterface.h"
#include "world/cOverlapList.h"
#include "world/camera/QoxCamera.h"
#include "world/camera/camera_dancer.h"
#include "world/camera/camera_host.h"
#include "world/stream/cWorldInterface.h"
#include "world/world_records.h"

namespace game_test {
namespace {

// The event's update at which the links are asked (the dancer stands, the
// stage's hulls are in, the cameras run).
constexpr int kProbeUpdate = 40;
// Long enough for the microphone's pause and resume; the event then ends.
constexpr int kPlayUpdates = 800;
constexpr float kCameraFileIntro = 4.0f;
constexpr char16_t kProfileName[] = u"Kit";
// Where the test puts a sequence on the dancer's target timeline (the event
// loads no choreography into it).
constexpr int32_t kSequenceBeginMs = 9000;

// Counts the calls that the audio root makes on the parts not built yet; the
// game's audio link passes them on here.
class RecordingAudio final : public Audio::iAudioStandIns {
public:
    void Call(Audio::eStandInCall call) override { ++mCalls[call]; }
    std::map<Audio::eStandInCall, int> mCalls;
};

enum class eProbeStage {
    kFrontEnd,
    kLaunched,
    kEntrance,
    kAudioPosted,
    kFlourishLights,
    kBeatSteps,
    kMicrophoneOut,
    kMicrophoneBack,
    kDone
};

struct tRecord {
    eProbeStage stage = eProbeStage::kFrontEnd;
    bool frontEndFlagInFrontEnd = false;
    // One line a failed check, named after the link.
    std::vector<std::string> failures;
    bool probed = false;
    // The end pose each published result gave, as its pair's first
    // animation (-1: none of the three pairs).
    std::vector<int32_t> endPairs;
    int entranceStart = -1;
    // The event's update at which the current stage began.
    int stageStart = 0;
    int entranceUpdates = -1;
    int fadeStateBefore = -1;
    int fadeStateAfter = -1;
    bool pausedWhileOut = false;
    bool resumedWhenBack = false;
    bool backAtFrontEnd = false;
    // The stage's lights while the dancer is on fire: the on-fire light's
    // opacity at each update, from the update after the first message.
    bool lightInView = false;
    std::vector<float> fireOpacities;
    // The beat-stepped block: its step count after each beat message, and
    // whether it still played after the song's last beat.
    bool blockInView = false;
    std::vector<int32_t> blockSteps;
    int blockPlayingAfterLast = -1;
};

RecordingAudio gAudio;
tRecord gRecord;
TestEvent* gEvent = nullptr;

void Check(bool ok, const std::string& what) {
    if (!ok) {
        gRecord.failures.push_back(what);
    }
}

void Launch(cAppMan* app) {
    auto* sequence = new cGameEventSequence();
    sequence->m_stage = static_cast<eStage>(0);
    gEvent = new TestEvent(kGameTypeDance, kPlayUpdates);
    gEvent->addPlayer(0, static_cast<eCharacter>(1), kBrainLocalDancer, 0);
    gEvent->mLoadCharacters = true;
    gEvent->m_songId = 7;
    gEvent->setChoreography(true, 5, 0);
    gEvent->loadChoreography();
    sequence->addEvent(gEvent);
    cGameFlowMan::get()->setSequence(sequence);
    cCommonBE::Data.stage = static_cast<eStage>(0);
    gameflow_test::LeaveFrontEndForGame(*app);
}

// The pair the exit control's end pose belongs to, the result and flow set
// first; the dancer then goes back to the void control.
int32_t EndPair(cRider& dancer, int32_t percent, eFEFlow flow) {
    const int32_t savedPercent = cGameBE::Data.results[0].percent;
    const eFEFlow savedFlow = cFeBE::Data.currentFlow;
    cGameBE::Data.results[0].percent = percent;
    cFeBE::Data.currentFlow = flow;
    GamePopulation().SetControlState(&dancer, kControlExit);
    const int32_t anim =
        dancer.m_anim != nullptr ? static_cast<int32_t>(dancer.m_anim->getCurrentAnimID(3)) : -1;
    GamePopulation().SetControlState(&dancer, kControlVoid);
    cGameBE::Data.results[0].percent = savedPercent;
    cFeBE::Data.currentFlow = savedFlow;
    for (int32_t pair :
         {cExitControl::kBestAnim, cExitControl::kMiddleAnim, cExitControl::kWorstAnim}) {
        if (anim == pair || anim == pair + 1) {
            return pair;
        }
    }
    return -1;
}

// The sound effects' fade state as the registry holds it (-1: not bound).
int32_t FadeState() {
    const Orvik::Entry* entry = Orvik::gFadeStateHandle.mpEntry;
    return entry != nullptr ? entry->value : -1;
}

// The first instance that view 0's last culling found in view whose model
// answers `wanted`.
template <typename Wanted>
tInstanceRecord* VisibleInstance(const cGame& game, Wanted wanted) {
    const FrustumIntersector* culling = game.intersector(0);
    if (culling == nullptr) {
        return nullptr;
    }
    std::vector<tInstanceRecord*> seen;
    for (int32_t i = 0; i < culling->numModelsInside(); ++i) {
        seen.push_back(culling->modelInside(i));
    }
    for (int32_t i = 0; i < culling->numModelsCrossing(); ++i) {
        seen.push_back(culling->modelCrossing(i));
    }
    for (int32_t i = 0; i < culling->numAnimated(); ++i) {
        seen.push_back(culling->animated(i));
    }
    for (tInstanceRecord* instance : seen) {
        if (instance != nullptr && instance->m_model != nullptr && wanted(*instance->m_model)) {
            return instance;
        }
    }
    return nullptr;
}

tInstanceRecord* FireLight(const cGame& game) {
    return VisibleInstance(
        game, [](const tModelRecord& model) { return (model.m_flags & kModelOnFireLit) != 0; });
}

tInstanceRecord* BeatBlock(const cGame& game) {
    return VisibleInstance(game, [](const tModelRecord& model) { return model.m_beatSteps > 0; });
}

constexpr int kFlourishUpdates = 40;
constexpr int kBeatMessages = 4;

// The links whose answers come at once.
void Probe(cGame& game, cRider& dancer) {
    // The character controls: the published result, the front end's flow,
    // the stage's intro from its camera file, the event's replay flag.
    iControlGame& control = ControlGame();
    const int32_t savedPercent = cGameBE::Data.results[0].percent;
    cGameBE::Data.results[0].percent = 85;
    Check(control.resultPercent(0) == 85, "control: the published result");
    cGameBE::Data.results[0].percent = savedPercent;
    const eFEFlow savedFlow = cFeBE::Data.currentFlow;
    cFeBE::Data.currentFlow = kFEFlowTrial;
    Check(control.frontEndFlow() == kFEFlowTrial, "control: the front end's flow");
    cFeBE::Data.currentFlow = savedFlow;
    Check(control.introDuration() == kCameraFileIntro, "control: the camera file's intro length");
    gEvent->m_bIsReplay = true;
    Check(control.isReplay(), "control: the event's replay flag");
    gEvent->m_bIsReplay = false;

    // The characters: the view's camera, not the origin, for the level of
    // detail; the front-end flag (asked in the front end, before launch).
    t4Vector at(0.0f, 0.0f, 0.0f, 0.0f);
    const QoxCamera* camera = game.m_viewMan != nullptr ? game.m_viewMan->m_cameras[0] : nullptr;
    Check(camera != nullptr && RiderGame().viewCameraPosition(0, at) &&
              at.x == camera->getPose().position.x && at.y == camera->getPose().position.y &&
              at.z == camera->getPose().position.z,
          "characters: view 0's camera position");
    Check(!RiderGame().inFrontEnd(), "characters: not in the front end while the game runs");
    Check(gRecord.frontEndFlagInFrontEnd, "characters: the front end's flag");

    // The bloom: it draws from the game's own two full-size grabs.
    Check(cBloom::s_gameColourGrab == &game.m_colourGrab &&
              cBloom::s_gameIntensityGrab == &game.m_aaGrab && game.m_colourGrab.id >= 0 &&
              game.m_aaGrab.id >= 0,
          "bloom: the game's colour and intensity grabs");

    // The object nodes: the game's hash, the dancer's overlap list over it
    // and filled from it, the being's index from the population.
    Check(ObjectServices().m_nash != nullptr && ObjectServices().m_nash == game.m_nash,
          "objects: the game's hash");
    cOverlapList* overlaps = dancer.m_overlapList;
    Check(overlaps != nullptr && overlaps->m_nash == game.m_nash,
          "objects: the dancer's overlap list over the game's hash");
    iBeingIndex* beings = ObjectServices().m_beings;
    Check(beings != nullptr &&
              beings->getAIIndex(reinterpret_cast<cBeing*>(&dancer)) == dancer.getPeepIndex() &&
              dancer.getPeepIndex() >= 0,
          "objects: a being's index from the population");

    // The world streaming: the load icon and the hull unloads.
    tWorldServices& world = cWorldInterface::services();
    cLoadIndicator* icon = KVTApp->getLoadIndicator();
    if (world.m_indicator != nullptr && icon != nullptr) {
        world.m_indicator->activate(kLoadIndicatorHulls);
        const bool shown = (icon->activeStates() & kLoadIndicatorHulls) != 0;
        world.m_indicator->deactivate(kLoadIndicatorHulls);
        Check(shown && (icon->activeStates() & kLoadIndicatorHulls) == 0,
              "world: the load icon follows the hull streaming");
    } else {
        Check(false, "world: the load icon follows the hull streaming");
    }
    // A hull unload reaches the dancer's overlap list: the list holds a
    // record of the hull (the demo stage files no instances in the hash, so
    // the record is put there by hand) and loses it when the hull goes.
    static tInstanceRecord record{};
    constexpr unsigned int kHull = 7;
    record.m_id = static_cast<tResourceID>(kHull << 16);
    if (world.m_population != nullptr && overlaps != nullptr) {
        overlaps->m_numInstances = 1;
        overlaps->m_instances[0] = &record;
        world.m_population->purgeHull(kHull);
        Check(overlaps->m_numInstances == 0,
              "world: a hull unload reaches the dancer's overlap list");
        overlaps->m_numInstances = 0;
    } else {
        Check(false, "world: a hull unload reaches the dancer's overlap list");
    }

    // The HUD: the dancer under its profile's name, the microphone volume in
    // the microphone and the options.
    const int slot =
        cCommonBE::addCustomCharacter(static_cast<eCharacter>(1), static_cast<eOutfit>(0), 0, -1);
    cCommonBE::setCustomCharacterName(slot, kProfileName);
    const int32_t savedProfile = dancer.m_profileIndex;
    dancer.m_profileIndex = slot;
    tHudDancer shown;
    Check(slot >= 0 && HudGame().GetHumanDancer(0, shown) && shown.rider == &dancer &&
              shown.name != nullptr && std::u16string(shown.name) == kProfileName,
          "HUD: the human dancer under its profile's name");
    // A profile made without a name goes by its base character's name.
    cCommonBE::setCustomCharacterName(slot, u"");
    const char16_t* roster = cCutSceneEvent::RosterName(static_cast<eCharacter>(1));
    Check(roster != nullptr && roster[0] != u'\0' && HudGame().GetHumanDancer(0, shown) &&
              shown.name != nullptr && std::u16string(shown.name) == roster,
          "HUD: an unnamed profile under its base character's name");
    dancer.m_profileIndex = savedProfile;
    cCommonBE::deleteCustomCharacter(slot);
    const Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
    HudGame().SetMicVolume(0.25f);
    HudGame().SetOptionsMicVolume(0.25f);
    Check(microphone != nullptr && microphone->getInGameVolumeMultiplier() == 0.25f &&
              HudGame().GetMicVolume() == 0.25f,
          "HUD: the microphone volume reaches the microphone");
    Check(cOptionsBE::Data.micVolume == 0.25f, "HUD: the microphone volume reaches the options");

    // The cameras: the population's dancer, hidden through the camera's
    // hide flag.
    iCameraDancer* seen = CameraHost().populationDancer(0);
    if (seen != nullptr) {
        seen->setHidden(true);
        const bool hidden = dancer.m_hidden;
        seen->setHidden(false);
        Check(hidden && !dancer.m_hidden, "cameras: the population's dancer");
    } else {
        Check(false, "cameras: the population's dancer");
    }

    // The karaoke bubble: the next sequence begin on the dancer's target
    // timeline after the song's time, through the dancer's move query.
    if (MoveMan::CanGet(kDancerFirst)) {
        MoveTimeline& target = MoveMan::Get(kDancerFirst)->GetTargetTimeline();
        target.AddSequenceBegin(Sequence(1, kDancerFirst), kSequenceBeginMs);
    }
    int32_t next = -1;
    Check(HudKaraoke().NextSequenceBeginMs(0, kSequenceBeginMs - 2500, next) &&
              next == kSequenceBeginMs,
          "HUD: the next sequence from the move query");
}

void Watch(void*, int) {
    cAppMan* app = cAppMan::TheAppMan;
    if (app == nullptr || KVTApp == nullptr) {
        return;
    }
    cAppModule* current = app->getCurrentModule();
    auto* frontEnd = dynamic_cast<cFEModule*>(current);
    if (gRecord.stage == eProbeStage::kFrontEnd) {
        if (!gameflow_test::FrontEndReadyForGame(*app)) {
            return;
        }
        gRecord.frontEndFlagInFrontEnd = RiderGame().inFrontEnd();
        Launch(app);
        gRecord.stage = eProbeStage::kLaunched;
        return;
    }
    auto* game = dynamic_cast<cGame*>(current);
    const bool playing =
        game != nullptr && gEvent != nullptr && cGameFlowMan::get()->getCurrentEvent() == gEvent;
    auto* characters =
        playing ? dynamic_cast<cCharacterMediator*>(gEvent->m_pCharacterMediator) : nullptr;
    cRider* dancer = characters != nullptr ? characters->getContestantRider(0) : nullptr;
    cUnplug* unplug = cUnplug::Monitor();
    Audio::cWiiUsbMicrophone* microphone = Audio::cWiiUsbMicrophone::getInstance();
    switch (gRecord.stage) {
        case eProbeStage::kLaunched:
            if (dancer == nullptr || gEvent->mUpdates < kProbeUpdate) {
                return;
            }
            Probe(*game, *dancer);
            gRecord.probed = true;
            // The end pose follows the published result: 85 % is the top band
            // outside the trial; in the trial 79 % stays in the middle one.
            gRecord.endPairs = {
                EndPair(*dancer, 85, kFEFlowMain), EndPair(*dancer, 79, kFEFlowTrial),
                EndPair(*dancer, 80, kFEFlowTrial), EndPair(*dancer, 50, kFEFlowMain)};
            // The entrance lasts as long as the stage's intro camera.
            GamePopulation().SetControlState(dancer, kControlEntrance);
            gRecord.entranceStart = gEvent->mUpdates;
            gRecord.stage = eProbeStage::kEntrance;
            return;
        case eProbeStage::kEntrance:
            if (!playing) {
                return;
            }
            if (const cMsgBus* bus = cMsgBus::ms_instance;
                bus != nullptr && bus->ReadFrameMsg<GameEntryAnimCompleteMsg>() != nullptr) {
                // Written in the update before the one that reads it.
                gRecord.entranceUpdates = gEvent->mUpdates - 1 - gRecord.entranceStart;
            } else if (gEvent->mUpdates - gRecord.entranceStart < 600) {
                return;
            }
            GamePopulation().SetControlState(dancer, kControlVoid);
            // An audio event on the bus, read by the audio root next frame:
            // the sound effects' fade state, set here, is cleared by the
            // in-game start.
            Audio::SetSoundVariable(Orvik::gFadeStateHandle, Orvik::FadeStateId, 1);
            gRecord.fadeStateBefore = FadeState();
            if (cMsgBus* bus = cMsgBus::ms_instance) {
                bus->WriteMsg(AudioEventMsg{});
            }
            gRecord.stageStart = gEvent->mUpdates;
            gRecord.stage = eProbeStage::kAudioPosted;
            return;
        case eProbeStage::kAudioPosted:
            if (!playing || gEvent->mUpdates < gRecord.stageStart + 5) {
                return;
            }
            gRecord.fadeStateAfter = FadeState();
            gRecord.stageStart = gEvent->mUpdates;
            gRecord.stage = eProbeStage::kFlourishLights;
            Watch(nullptr, 0);  // the lights start in this same update
            return;
        case eProbeStage::kFlourishLights: {
            // The dancer is on fire for a while: a flourish message every
            // update; the stage's on-fire light follows the rising opacity.
            if (!playing) {
                return;
            }
            tInstanceRecord* light = FireLight(*game);
            const int elapsed = gEvent->mUpdates - gRecord.stageStart;
            if (elapsed == 0) {
                gRecord.lightInView = light != nullptr;
            } else if (light != nullptr &&
                       static_cast<int>(gRecord.fireOpacities.size()) < elapsed) {
                gRecord.fireOpacities.push_back(light->m_visibility);
            }
            if (elapsed < kFlourishUpdates && light != nullptr) {
                FlourishStatusMsg fire;
                fire.mStarLevel = 1;
                cMsgBus::ms_instance->WriteMsg(fire);
                return;
            }
            gRecord.stageStart = gEvent->mUpdates;
            gRecord.stage = eProbeStage::kBeatSteps;
            Watch(nullptr, 0);  // the beats start in this same update
            return;
        }
        case eProbeStage::kBeatSteps: {
            // One beat message an update, the last one the song's last beat.
            if (!playing) {
                return;
            }
            tInstanceRecord* block = BeatBlock(*game);
            const int elapsed = gEvent->mUpdates - gRecord.stageStart;
            if (elapsed == 0) {
                gRecord.blockInView = block != nullptr;
            } else if (block != nullptr && static_cast<int>(gRecord.blockSteps.size()) < elapsed) {
                gRecord.blockSteps.push_back(block->m_beatStep);
            }
            if (elapsed < kBeatMessages && block != nullptr) {
                sBeatMsg beat;
                beat.mBeat = elapsed;
                beat.mBeatLengthMs = 500;
                beat.mLastBeat = elapsed + 1 == kBeatMessages ? 1 : 0;
                cMsgBus::ms_instance->WriteMsg(beat);
                return;
            }
            if (block != nullptr) {
                if (const auto* node = dynamic_cast<const cAnimObjectNode*>(ActiveNode(block))) {
                    gRecord.blockPlayingAfterLast = node->m_playing;
                }
            }
            // The microphone goes out during a round that needs it: the round
            // polls it once (as the karaoke round does) and sees it gone.
            host::microphone::SetPlugged(false);
            if (microphone != nullptr) {
                microphone->update();
            }
            if (unplug != nullptr) {
                unplug->setMicrophoneRequired(true);
            }
            gRecord.stageStart = gEvent->mUpdates;
            gRecord.stage = eProbeStage::kMicrophoneOut;
            return;
        }
        case eProbeStage::kMicrophoneOut:
            if (game != nullptr && game->m_controllerPause) {
                gRecord.pausedWhileOut = true;
                // Only the game's own update in the pause can see it back.
                host::microphone::SetPlugged(true);
                gRecord.stage = eProbeStage::kMicrophoneBack;
            } else if (playing && gEvent->mUpdates > gRecord.stageStart + 60) {
                gRecord.stage = eProbeStage::kDone;
            }
            return;
        case eProbeStage::kMicrophoneBack:
            if (game != nullptr && !game->m_controllerPause) {
                gRecord.resumedWhenBack = true;
                if (unplug != nullptr) {
                    unplug->setMicrophoneRequired(false);
                }
                gRecord.stage = eProbeStage::kDone;
            }
            return;
        case eProbeStage::kDone:
        case eProbeStage::kFrontEnd:
            break;
    }
    if (frontEnd != nullptr && gRecord.stage == eProbeStage::kDone) {
        gRecord.backAtFrontEnd = true;
        host::EndRun(host::kExitOk);
    }
}

TEST(JoinedRun, EveryLandedLinkAnswersWithTheRealPartInPlay) {
    gameflow_test::DemoDisc disc;
    ASSERT_TRUE(disc.Built());
    // Before the start-up, so the game's audio link passes its calls here.
    Audio::SetAudioStandIns(&gAudio);
    // Every check asks the game, none looks at a frame: nothing is drawn.
    const gameflow_test::HostGameEnd end = gameflow_test::RunHostGame({.disc = disc.Path(),
                                                                       .microphone = "silence",
                                                                       .resetCode = 1,
                                                                       .draw = false,
                                                                       .endRetrace = 60 * 120,
                                                                       .everyFrame = &Watch});
    Audio::SetAudioStandIns(nullptr);
    ASSERT_EQ(end.error, "");
    EXPECT_EQ(end.code, host::kExitOk);
    ASSERT_TRUE(gRecord.probed);
    const std::vector<int32_t> pairs = {cExitControl::kBestAnim, cExitControl::kMiddleAnim,
                                        cExitControl::kBestAnim, cExitControl::kWorstAnim};
    EXPECT_EQ(gRecord.endPairs, pairs)
        << "end poses of 85 % (main), 79 % and 80 % (trial) and 50 % (main)";
    // The intro's 4 s and the control's slack of 5 updates, give or take the
    // updates between the switch, the control's first update and the read of
    // its message (the stand-in's intro of 1 s would end near 65 updates).
    EXPECT_NEAR(gRecord.entranceUpdates / 60.0, kCameraFileIntro + 5.0 / 60.0, 3.0 / 60.0)
        << "updates from the entrance to its completion: " << gRecord.entranceUpdates;
    for (const std::string& failure : gRecord.failures) {
        ADD_FAILURE() << failure;
    }
    EXPECT_EQ(gRecord.fadeStateBefore, 1);
    EXPECT_EQ(gRecord.fadeStateAfter, 0)
        << "audio: an audio event of kind 0 on the bus starts the in-game sound effects";
    // The on-fire light (out until then) rises by 1/30 an update from the
    // update that reads the first message, and stays lit.
    EXPECT_TRUE(gRecord.lightInView) << "the on-fire light is in the dance camera's view";
    ASSERT_GE(gRecord.fireOpacities.size(), 31u);
    for (size_t i = 0; i < 30; ++i) {
        EXPECT_NEAR(gRecord.fireOpacities[i], static_cast<float>(i + 1) / 30.0f, 1e-5f) << i;
    }
    EXPECT_FLOAT_EQ(gRecord.fireOpacities.back(), 1.0f);
    // The block takes one step a beat message (in the update after it is
    // written), starts its two steps again after the second, and the last
    // beat stops it.
    EXPECT_TRUE(gRecord.blockInView) << "the beat-stepped block is in the dance camera's view";
    const std::vector<int32_t> steps = {1, 2, 1, 2};
    EXPECT_EQ(gRecord.blockSteps, steps);
    EXPECT_EQ(gRecord.blockPlayingAfterLast, 0);
    EXPECT_TRUE(gRecord.pausedWhileOut) << "the microphone going out pauses the round";
    EXPECT_TRUE(gRecord.resumedWhenBack)
        << "the microphone update in the pause sees it back and the round resumes";
    EXPECT_TRUE(gRecord.backAtFrontEnd);
}

}  // namespace
}  // namespace game_test
