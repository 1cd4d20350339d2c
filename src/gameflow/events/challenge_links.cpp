/*
 * Default answers to what the challenge events ask of other services. The mediator, monitor and
 * microphone calls look up their target each time and do nothing, or give a neutral answer, when
 * it is absent, so an event can run without it. Callers reach whichever links object is installed
 * through ChallengeLinks(). The sound helpers near the end go through it as well, so a replacement
 * also receives the crowd sound's create, bind and release calls.
 */
#include "gameflow/events/challenge_links.h"

#include <algorithm>

#include "audio/game/cWiiUsbMicrophone.h"
#include "audio/game/sound_interface.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/mediators/cCameraMediator.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cHUDMediator.h"
#include "gameflow/mediators/cMusicMediator.h"
#include "gameflow/mediators/cOverlayMediator.h"
#include "gameflow/mediators/cWorldMediator.h"
#include "shell/cUnplug.h"

namespace {

// The application's monitor comes first; the one cUnplug itself hands out serves only when there
// is no application or it has no monitor. Callers still test the result for null.
cUnplug* Monitor() {
    if (KVTApp != nullptr && KVTApp->getUnplug() != nullptr) {
        return KVTApp->getUnplug();
    }
    return cUnplug::Monitor();
}

// The cast gives null both for an unset pointer and for a mediator of another type, so one null
// test in the caller covers both cases. The three helpers below work the same way.
cMusicMediator* Music(iGameEvent& event) {
    return dynamic_cast<cMusicMediator*>(event.m_pMusicMediator);
}

cOverlayMediator* Overlay(iGameEvent& event) {
    return dynamic_cast<cOverlayMediator*>(event.m_pOverlayMediator);
}

cWorldMediator* World(iGameEvent& event) {
    return dynamic_cast<cWorldMediator*>(event.m_pWorldMediator);
}

cCameraMediator* Camera(iGameEvent& event) {
    return dynamic_cast<cCameraMediator*>(event.m_pCameraMediator);
}

iChallengeLinks gDefaultLinks;
// Never null, because SetChallengeLinks turns null into the default; ChallengeLinks() can
// therefore dereference it without a test.
iChallengeLinks* gLinks = &gDefaultLinks;

}  // namespace

void iChallengeLinks::LinkHudToRiders(iGameEvent& event) {
    auto* hud = dynamic_cast<cHUDMediator*>(event.m_pHUDMediator);
    auto* characters = dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator);
    if (hud == nullptr || characters == nullptr) {
        return;
    }
    hud->linkToRider(0, characters->getContestantRider(0));
    // HUD player 0 is linked whatever the count, but player 1 only from two contestants up. With
    // one contestant no call is made for player 1, so an earlier link is not cleared here.
    if (event.m_numContestants > 1) {
        hud->linkToRider(1, characters->getContestantRider(1));
    }
}

void iChallengeLinks::EnableHUD(iGameEvent& event) {
    if (auto* hud = dynamic_cast<cHUDMediator*>(event.m_pHUDMediator)) {
        hud->enableHUD();
    }
}

void iChallengeLinks::DisableHUD(iGameEvent& event) {
    if (auto* hud = dynamic_cast<cHUDMediator*>(event.m_pHUDMediator)) {
        hud->disableHUD();
    }
}

int32_t iChallengeLinks::TransitionState() {
    const cLoadScreenTransMan* manager =
        KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr;
    // Without a manager the state reads as idle, so an event waiting for an idle transition is not
    // held up.
    return manager != nullptr ? manager->getState() : cLoadScreenTransMan::kIdle;
}

bool iChallengeLinks::TransitionFromGame() {
    const cLoadScreenTransMan* manager =
        KVTApp != nullptr ? KVTApp->getLoadScreenTransMan() : nullptr;
    return manager != nullptr && manager->isFromGame();
}

void iChallengeLinks::SetLockedController(int32_t slot, int32_t channel) {
    if (cUnplug* monitor = Monitor()) {
        monitor->setLockedController(slot, channel);
    }
}

void iChallengeLinks::ClearLockedController(int32_t slot, int32_t channel) {
    if (cUnplug* monitor = Monitor()) {
        monitor->clearLockedController(slot, channel);
    }
}

void iChallengeLinks::ClearLockedControllers() {
    if (cUnplug* monitor = Monitor()) {
        monitor->clearLockedControllers();
    }
}

void iChallengeLinks::SetMicrophoneRequired(bool required) {
    if (cUnplug* monitor = Monitor()) {
        monitor->setMicrophoneRequired(required);
    }
}

void iChallengeLinks::MuteMicrophone(bool muted) {
    if (Audio::cWiiUsbMicrophone* mic = Audio::cWiiUsbMicrophone::getInstance()) {
        mic->Mute(muted);
    }
}

void iChallengeLinks::UpdateMicrophone() {
    if (Audio::cWiiUsbMicrophone* mic = Audio::cWiiUsbMicrophone::getInstance()) {
        mic->update();
    }
}

// Characters and camera are looked up separately, so either intro starts even when the other
// mediator is missing.
void iChallengeLinks::StartIntro(iGameEvent& event) {
    if (auto* characters = dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator)) {
        characters->startIntro();
    }
    if (cCameraMediator* camera = Camera(event)) {
        camera->startIntro();
    }
}

cStage* iChallengeLinks::EventStage(iGameEvent& event) {
    cWorldMediator* world = World(event);
    return world != nullptr ? world->getStage() : nullptr;
}

void iChallengeLinks::SetCameraType(iGameEvent& event, int32_t type) {
    if (cCameraMediator* camera = Camera(event)) {
        // The game and karaoke cameras frame the event's stage.
        cWorldMediator* world = World(event);
        // A missing world links a null stage instead of leaving the previous event's stage in
        // place.
        camera->linkToStage(world != nullptr ? world->getStage() : nullptr);
        camera->setCameraType(static_cast<QoxCamControllerType>(type));
        // The cameras follow the contestants: target 0, and 1 with two.
        if (auto* characters = dynamic_cast<cCharacterMediator*>(event.m_pCharacterMediator)) {
            // Capped so that a larger contestant count cannot ask for a slot beyond the character
            // mediator's range. With a count of 0 the loop does not run and the targets stay as
            // they were.
            const int contestants = std::min(static_cast<int>(event.m_numContestants),
                                             cCharacterMediator::kMaxContestants);
            for (int slot = 0; slot < contestants; ++slot) {
                camera->setCameraTarget(slot, characters->getContestantRider(slot));
            }
        }
    }
}

void iChallengeLinks::InitializeCameras(iGameEvent& event) {
    if (cCameraMediator* camera = Camera(event)) {
        camera->initializeCamera(t4Vector(0.0f, 0.0f, 0.0f, 0.0f),
                                 t4Vector(0.0f, 1.0f, 0.0f, 0.0f));
    }
}

void iChallengeLinks::SetDefaultStagePositions(iGameEvent& event) {
    if (cWorldMediator* world = World(event)) {
        world->setDefaultStagePositions();
    }
}

void iChallengeLinks::ShowOverlay(iGameEvent& event, bool intro) {
    if (cOverlayMediator* overlay = Overlay(event)) {
        if (intro) {
            overlay->showIntroOverlay();
        } else {
            overlay->showOutroOverlay();
        }
    }
}

bool iChallengeLinks::IsShowingOverlay(iGameEvent& event) {
    const cOverlayMediator* overlay = Overlay(event);
    return overlay != nullptr && overlay->m_bShowing;
}

bool iChallengeLinks::IsFinishedShowingOverlay(iGameEvent& event) {
    cOverlayMediator* overlay = Overlay(event);
    // No overlay mediator counts as finished, while IsShowingOverlay answers false for it; an
    // event that waits for an overlay to close moves on in both cases.
    return overlay == nullptr || overlay->isFinishedShowingOverlay();
}

void iChallengeLinks::LoadSong(iGameEvent& event) {
    if (cMusicMediator* music = Music(event)) {
        music->loadSong();
    }
}

void iChallengeLinks::ProcessLoadedSong(iGameEvent& event) {
    if (cMusicMediator* music = Music(event)) {
        music->processLoadedSong();
    }
}

void iChallengeLinks::StartMusic(iGameEvent& event) {
    if (cMusicMediator* music = Music(event)) {
        music->startMusic();
    }
}

void iChallengeLinks::EndMusic(iGameEvent& event) {
    if (cMusicMediator* music = Music(event)) {
        music->endMusic();
    }
}

void iChallengeLinks::EndSFX(iGameEvent& event) {
    if (cMusicMediator* music = Music(event)) {
        music->endSFX();
    }
}

// The returned pointer is an Orvik::Class* carried as void*, the exact type ReleaseSoundInstance
// casts back to, so the two must change together. The caller owns the instance and gives it back
// there.
void* iChallengeLinks::CreateSoundInstance(const char* className, const int32_t* memberData,
                                           int32_t /*words*/) {
    Orvik::ClassHandle* handle = nullptr;
    const Orvik::InterfaceId* id = nullptr;
    if (!Audio::FindSoundClass(className, &handle, &id)) {
        return nullptr;
    }
    // The registry hands the member data to the modules and never writes it.
    Orvik::Class* instance = nullptr;
    // Only a negative result means failure; zero and positive codes go on to return the instance.
    if (Orvik::Class::CreateInstance(*handle, const_cast<int32_t*>(memberData), &instance) < 0) {
        return nullptr;
    }
    return instance;
}

// Creates nothing: it only sets the interface id on the class's handle, so that a later
// CreateSoundInstance can succeed. A class the registry does not know is left alone.
void iChallengeLinks::BindSoundClass(const char* className) {
    Orvik::ClassHandle* handle = nullptr;
    const Orvik::InterfaceId* id = nullptr;
    if (Audio::FindSoundClass(className, &handle, &id)) {
        handle->Set(*id);
    }
}

void iChallengeLinks::ReleaseSoundInstance(void* instance) {
    if (instance != nullptr) {
        static_cast<Orvik::Class*>(instance)->Release();
    }
}

// Binding happens only after a first failure, and there is just one retry. Both tries and the bind
// use the same links object, fetched once at the top.
void* CreateSoundInstanceWithRetry(const char* className, const int32_t* memberData,
                                   int32_t words) {
    iChallengeLinks& links = ChallengeLinks();
    void* instance = links.CreateSoundInstance(className, memberData, words);
    if (instance == nullptr) {
        links.BindSoundClass(className);
        instance = links.CreateSoundInstance(className, memberData, words);
    }
    return instance;
}

tPersistentCrowd* StartPersistentCrowd(int32_t wetAmount) {
    auto* crowd = new tPersistentCrowd();
    // Word 0 keeps its 10 and only word 1 is set: 40000 becomes 32767 and -5 becomes 0.
    crowd->memberData[1] = std::clamp(wetAmount, 0, 32767);
    // The words sit in the heap record, so their address stays valid until StopPersistentCrowd
    // deletes it. The instance may be null here; the record is returned all the same.
    crowd->instance = CreateSoundInstanceWithRetry("crowd_persistent", crowd->memberData, 2);
    return crowd;
}

void StopPersistentCrowd(tPersistentCrowd*& crowd) {
    if (crowd == nullptr) {
        return;
    }
    if (crowd->instance != nullptr) {
        // The release goes to the links installed now, so keep the same ones in place from start
        // to stop.
        ChallengeLinks().ReleaseSoundInstance(crowd->instance);
    }
    delete crowd;
    // Clearing the caller's pointer makes a second stop return at once instead of freeing the
    // record twice.
    crowd = nullptr;
}

iChallengeLinks& ChallengeLinks() {
    return *gLinks;
}

// Ownership stays with the caller: the object must outlive its time as the installed links, and a
// replaced one is not deleted.
void SetChallengeLinks(iChallengeLinks* links) {
    gLinks = links != nullptr ? links : &gDefaultLinks;
}
