#pragma once

// The services the main loop calls that live above the engine core: the Home
// Button menu host (a stand-in until the host is built) and the save
// manager's per-frame service, which the application installs.

class cHomeButton {
public:
    static cHomeButton* construct();
    // Per-retrace sample of the button (timer thread).
    void updateHomeButtonPressed(bool pressed) { m_pressed = pressed; }
    bool isHomeButtonPressed() const { return m_pressed; }
    // Opens the Home Button menu. Here it only counts the requests: the menu
    // itself comes with the Home Button host.
    void activate();
    int activationCount() const { return m_activations; }

private:
    bool m_pressed = false;
    int m_activations = 0;
};

// The application's Home-button host; null until the application builds it.
extern cHomeButton* HomeButton;

namespace app_standins {

// The save manager's per-frame service and whether a storage error dialog
// blocks the Home Button menu. The game data sit above the engine core, so
// the application installs them; until it does, there is nothing to serve
// and nothing blocks.
void SetSaveManagerService(void (*update)(), bool (*blocksHomeMenu)());
void SaveManagerUpdate();
bool StorageBlocksHomeMenu();

}  // namespace app_standins
