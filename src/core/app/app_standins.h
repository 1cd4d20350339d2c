#pragma once

// Stand-ins for the services the main loop calls that are not built yet: the
// Home Button menu host and the save manager's per-frame service. Each is the
// least the loop needs and is replaced in place by the real service.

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

// The save manager's per-frame service; nothing to serve yet.
void SaveManagerUpdate();
// Whether a storage error dialog blocks the Home Button menu; never yet.
bool StorageBlocksHomeMenu();

}  // namespace app_standins
