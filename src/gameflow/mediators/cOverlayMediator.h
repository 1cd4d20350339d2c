#pragma once

// The event's intro and outro overlays: it asks the in-game overlay module
// for the screen by name and tells the event, once, when the screen has
// closed. The overlay module reports the close (exit mode 3 or 8) through
// overlayExited.

#include <cstdint>

#include "core/string/VKString.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iMediator.h"

class cOverlayMediator final : public iMediator, public iOverlayListener {
public:
    cOverlayMediator() { m_type = kMediatorOverlay; }
    ~cOverlayMediator() override;
    cOverlayMediator(const cOverlayMediator&) = delete;
    cOverlayMediator& operator=(const cOverlayMediator&) = delete;

    // Registers as the overlay module's listener.
    void init(iGameEvent* event) override;
    void reset() override { purge(); }
    void update() override {}
    void purge() override;

    void showIntroOverlay();
    void showOverlay(const cVKString& name);
    void showOutroOverlay();
    // True once after the overlay last asked for has closed; an empty name
    // counts as an overlay that closed at once.
    bool isFinishedShowingOverlay();
    void overlayExited() override;

    bool m_bRequested = false;
    bool m_bShowing = false;
    cVKString m_overlayName;
};
