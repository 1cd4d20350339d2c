#pragma once

// One application mode (pre-start screen, front end, load screens, the game).
// The application manager owns a module once it is queued and deletes it after
// its purge.

class cAppModule {
public:
    virtual ~cAppModule() = default;
    // Runs on the load thread while the outgoing module keeps running.
    virtual void load() = 0;
    virtual void purge() {}
    // Asked once per pass while the module is being switched away; true when
    // it is ready to be purged.
    virtual bool loseFocus() = 0;
    virtual void gainFocus() {}
    // One fixed step of the manager's time step.
    virtual void update() = 0;
    // False when nothing was drawn (the graphics processor still holds two
    // frames).
    virtual bool render() = 0;
    // One input sample consumed without an update.
    virtual void handleFlushedInputFrame() {}
    // Main thread, while this is the first module and still loading.
    virtual void loadUpdate(float /*seconds*/) {}
};
