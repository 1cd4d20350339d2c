#pragma once

// The front-end application module: the menus from the title screen to the
// results. It runs the UI host in normal mode, loads the front end's movie
// packages on the load thread, ticks the UI each frame (standing it still
// while a remote is unplugged) and draws it under the render mutex. Like the
// load screens it is a cross-fade screen: a transition readied while it
// shows plays over its last frame when it is left.

#include "gameflow/loadscreen/LoadScreens.h"

class cVexIntegration;
class cFEHostLinks;

class cFEModule final : public cCrossFadeScreen {
public:
    // The ten packages the load waits for, in the order they are queued; the
    // initial screen's movie goes between the background and "main".
    static constexpr int kPreloadCount = 10;
    static const char* const kFixedPreloads[8];

    cFEModule();
    ~cFEModule() override;
    cFEModule(const cFEModule&) = delete;
    cFEModule& operator=(const cFEModule&) = delete;

    void load() override;
    void purge() override;
    bool loseFocus() override;
    void gainFocus() override;
    void update() override;
    bool render() override;
    void handleFlushedInputFrame() override;

    // The preload behind the legal screen (the application's front-end
    // load) and the one behind the press-start screen; each runs once per
    // program run.
    static void FEPreloadAtLegal();
    static void FEPreloadAtStart();
    static inline bool sbFEPreloadAtLegalHasRun = false;
    static inline bool sbFEPreloadAtStartHasRun = false;

    cVexIntegration* GetVexIntegration() const { return mVexIntegration; }
    bool isControllerUnplugged() const { return mControllerUnplugged; }
    // Updates run since the module became current (tools and tests wait on
    // it).
    int updates() const { return mUpdates; }

private:
    bool mControllerUnplugged = false;
    int mUpdates = 0;
    cVexIntegration* mVexIntegration = nullptr;
    cFEHostLinks* mLinks = nullptr;
};
