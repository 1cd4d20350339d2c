#pragma once

// The application class: the one static instance behind TheAppMan. It builds
// the services that outlive every module (console configuration, graphics
// manager, Home button, message bus, load indicator, pad cache, localisation,
// pads and inputs, the compiled input map), runs the start-up load on the
// load thread, feeds the pads from the timer thread to the game update, and
// starts the module switches to the front end and the game.

#include <string>

#include "core/app/app_man.h"
#include "gameflow/LoadTimer.h"

class cAppModule;
class cPictoTextMan;
class cBECAC;
class cBigFile;
class c2DRender;
class cAnimDataBase;
class cConsoleConfig;
class cGameAnimMap;
class cHomeButton;
class cUnplug;
class cInput;
class cInputMap;
class cInputPad;
class cLoadIndicator;
class cLoadScreenTransMan;
class cLocalization;
class cNGCGraphicsMan;

namespace qz::core {
class Big;
}

// The level of a saved user volume as the audio is given it: clamped to
// 0..1, NaN as `fallback`.
float UserVolumeToApply(float stored, float fallback);

class cKVTApp final : public cAppMan {
public:
    static constexpr int kNumPads = 2;
    static constexpr uint32_t kStartupMaxReadSize = 0x200000;
    // The controller modes: remote with nunchuk, or the remote alone.
    enum eControllerMode : int32_t {
        kControllerRemoteAndNunchuk = 0,
        kControllerRemote = 1,
    };

    cKVTApp() = default;
    ~cKVTApp() override = default;

    bool isHomeButtonAvailable() override;
    void loadexecpurge() override;
    void init(int argc, char** argv) override;
    void purge() override;
    int flush() override;
    bool preUpdate() override;
    void timerCallback() override;

    void parseCommandLine(int argc, char** argv);
    // The start-up load, on the load thread (the first module's load).
    void initload();
    // Queues the front end (the start-up screen's first update, the front
    // end's load screen).
    void startFELoad();
    // Queues the in-game module (the game load screen's gain of focus).
    void startGameLoad();
    // The front end's preload: parts database, script archive, model archive.
    void LoadAtFE();
    void initLocale();
    void activateBEOptions();
    void setupInitialFEScreen();
    // Compiles the input map at `path` on the disc ("data/config/input1.cfg")
    // with its includes; the caller owns the map. Messages go to the debug
    // log; a state that does not compile reads 0.0. Null only without memory.
    cInputMap* loadInputMap(const char* path);

    // Makes `module` the current module without a switch (the manager owns
    // it from now on), for tools and tests that drive modules by hand.
    void adoptCurrentModule(cAppModule* module) { mCurrentModule = module; }

    static void LoadTextureBig(const char* path);
    static void PurgeTextureBig();
    static unsigned char* sTextureBigFileBuffer;
    static qz::core::Big* sTextureBigFile;

    cConsoleConfig* getConsoleConfig() const { return mConsoleConfig; }
    cLocalization* getLocalization() const { return mLocalization; }
    cInput* getInput(int pad) const;
    cInputPad* getInputPad(int pad) const;
    cInputMap* getInputMap() const { return mInputMap; }
    cLoadTimer& getLoadTimer() { return mLoadTimer; }
    cLoadIndicator* getLoadIndicator() const { return mLoadIndicator; }
    cLoadScreenTransMan* getLoadScreenTransMan() const { return mLoadScreenTransMan; }
    // The registry of the pictures texts show between their words; null
    // before the start-up load makes it.
    cPictoTextMan* getPictoTextMan() const { return mPictoTextMan; }
    // Hands the application a pictogram registry (owned from now on; the
    // previous one is deleted), for tools and tests without the start-up.
    void adoptPictoTextMan(cPictoTextMan* manager);
    // Hands the application a load indicator and a transition manager
    // (owned from now on; the previous ones are deleted), for tools and tests
    // that run modules without the start-up.
    void adoptLoadServices(cLoadIndicator* indicator, cLoadScreenTransMan* transitions);
    // Puts `inputPad` in place of pad `pad`'s and returns the one it
    // replaces (the caller's from now on), for the same tools and tests.
    cInputPad* swapInputPad(int pad, cInputPad* inputPad);
    // The character assembly the front end's load made (also
    // cBECAC::mpInstance); null before it.
    cBECAC* getCharAssembly() const { return mCharAssembly; }
    // The in-game module while one is loaded or current; the game clears it
    // when it is purged.
    cAppModule* getGameModule() const { return mGameModule; }
    // The front-end module while one is loaded or current; it clears the
    // field at its purge. The graphics manager's front-end flag follows the
    // field (the characters' cel-shading set and sort order read it).
    cAppModule* getFEModule() const { return mFEModule; }
    void clearFEModule(const cAppModule* module);
    void setGameModule(cAppModule* module) { mGameModule = module; }
    // The unplug monitor, built by the start-up load; null before.
    cUnplug* getUnplug() const { return mUnplug; }
    bool isHudEnabled() const { return mHudEnabled; }
    bool isHomeMenuAllowed() const { return mHomeMenuAllowed; }
    bool isFrontEndActive() const { return mFrontEndActive; }
    eControllerMode getControllerMode() const { return mControllerMode; }
    const std::string& getTrackName() const { return mTrackName; }
    const std::string& getUserName() const { return mUserName; }
    // Whether a password was given; its value is never kept.
    bool hasPassword() const { return mPasswordGiven; }

private:
    void reportInputChanges();
    void setFEModule(cAppModule* module);

    bool mHudEnabled = true;
    cAppModule* mFEModule = nullptr;
    cAppModule* mGameModule = nullptr;
    cAnimDataBase* mAnimDataBase = nullptr;
    cGameAnimMap* mGameAnimMap = nullptr;
    cConsoleConfig* mConsoleConfig = nullptr;
    cLoadIndicator* mLoadIndicator = nullptr;
    cInputPad* mInputPads[kNumPads] = {};
    cInput* mInputs[kNumPads] = {};
    bool mHomeMenuAllowed = false;
    cInputMap* mInputMap = nullptr;
    std::string mUserName;
    bool mPasswordGiven = false;
    std::string mTrackName;
    cLocalization* mLocalization = nullptr;
    cLoadScreenTransMan* mLoadScreenTransMan = nullptr;
    cUnplug* mUnplug = nullptr;
    cPictoTextMan* mPictoTextMan = nullptr;
    cLoadTimer mLoadTimer;
    cBigFile* mScriptArchive = nullptr;
    cBECAC* mCharAssembly = nullptr;
    bool mFrontEndActive = false;
    eControllerMode mControllerMode = kControllerRemote;
    // The debug print of the watched input states (-inputreport) and its
    // last view of them.
    bool mReportInput = false;
    uint32_t mReportedStates = 0;
};

// The application object, set by init.
extern cKVTApp* KVTApp;
// The graphics manager, set by init.
extern cNGCGraphicsMan* GrMan;
// The 2D drawing object, set by init.
extern c2DRender* G2D;
