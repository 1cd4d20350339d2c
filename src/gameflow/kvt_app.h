#pragma once

// The application class: the one static instance behind TheAppMan. It builds
// the application's services, supplies the main loop's hooks and starts the
// module switches. For now it builds the console configuration, the graphics
// manager, the Home-button host, the pad cache and the first module, and
// links the console shell to itself and the graphics manager; the rest of its
// services come with their subsystems.

#include "core/app/app_man.h"

class cConsoleConfig;
class cHomeButton;
class cLocalization;
class cInputMap;
class cPadCacheStandIn;

class cKVTApp final : public cAppMan {
public:
    cKVTApp() = default;
    ~cKVTApp() override = default;

    bool isHomeButtonAvailable() override;
    void loadexecpurge() override;
    void init(int argc, char** argv) override;
    void purge() override;
    int flush() override;
    bool preUpdate() override;
    void timerCallback() override;

    // The start-up load, on the load thread (the first module's load).
    void initload();
    // Queues the front end (called by the start-up screen's first update).
    void startFELoad();
    // Compiles the input map at `path` on the disc ("data/config/input1.cfg")
    // with its includes; the caller owns the map. Messages go to the debug
    // log; a state that does not compile reads 0.0. Null only without memory.
    cInputMap* loadInputMap(const char* path);

    cConsoleConfig* getConsoleConfig() const { return mConsoleConfig; }
    cPadCacheStandIn* getPadCache() const { return mPadCache; }
    void setHomeMenuEnabled(bool enabled) { mHomeMenuEnabled = enabled; }

private:
    // Loads the locale file of the console's language.
    void initLocale();

    cConsoleConfig* mConsoleConfig = nullptr;
    cPadCacheStandIn* mPadCache = nullptr;
    cLocalization* mLocalization = nullptr;
    bool mHomeMenuEnabled = false;
};

// The application object, set by init.
extern cKVTApp* KVTApp;
