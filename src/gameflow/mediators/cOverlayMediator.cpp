#include "gameflow/mediators/cOverlayMediator.h"

#include <cstdio>

#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"

namespace {

// The mediator the overlay module reports to, so that a mediator that goes
// takes its registration with it and the module never calls a freed one.
cOverlayMediator* gListener = nullptr;

}  // namespace

cOverlayMediator::~cOverlayMediator() {
    if (gListener == this) {
        gListener = nullptr;
        GameStandIns().SetOverlayListener(nullptr);
    }
}

void cOverlayMediator::init(iGameEvent* event) {
    m_pEvent = event;
    gListener = this;
    GameStandIns().SetOverlayListener(this);
}

void cOverlayMediator::showOverlay(const cVKString& name) {
    m_overlayName = name;
    m_bRequested = true;
    if (name.isEmpty()) {
        return;
    }
    // A screen the overlay cannot show (no movie for it) never reports its
    // exit: it counts as closed at once, so the event does not wait forever.
    m_bShowing = GameStandIns().DisplayScreen(name.c_str(), 0, true, true);
    if (!m_bShowing) {
        std::fprintf(stderr, "overlay: screen %s cannot be shown; the event goes on without it\n",
                     name.c_str());
    }
}

void cOverlayMediator::showIntroOverlay() {
    showOverlay(m_pEvent != nullptr ? m_pEvent->getIntroOverlay() : cVKString());
}

void cOverlayMediator::showOutroOverlay() {
    showOverlay(m_pEvent != nullptr ? m_pEvent->getOutroOverlay() : cVKString());
}

bool cOverlayMediator::isFinishedShowingOverlay() {
    if (m_bRequested && !m_bShowing) {
        m_bRequested = false;
        return true;
    }
    return false;
}

void cOverlayMediator::overlayExited() {
    m_bShowing = false;
}

void cOverlayMediator::purge() {
    if (m_bShowing) {
        GameStandIns().PurgeScreen();
        m_bShowing = false;
    }
}
