#include "gameflow/events/challenge_links.h"

#include "audio/game/cWiiUsbMicrophone.h"
#include "core/shell/screens/cUnplug.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/mediators/cHUDMediator.h"

namespace {

cUnplug* Monitor() {
    if (KVTApp != nullptr && KVTApp->getUnplug() != nullptr) {
        return KVTApp->getUnplug();
    }
    return cUnplug::Monitor();
}

iChallengeLinks gDefaultLinks;
iChallengeLinks* gLinks = &gDefaultLinks;

}  // namespace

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

iChallengeLinks& ChallengeLinks() {
    return *gLinks;
}

void SetChallengeLinks(iChallengeLinks* links) {
    gLinks = links != nullptr ? links : &gDefaultLinks;
}
