#pragma once

// Stand-ins for the application's services that other subsystems build: each
// is called at its place in start-up, records that it ran, and does the least
// the rest of the start-up needs. Each subsystem replaces its stand-in by
// name when it lands.

#include <cstdint>

namespace app_standin {

// The services a start-up step stands in for, in start-up order.
enum eService : int32_t {
    kLoadIndicator,       // cLoadIndicator (made, activated with state 1)
    kFXLoader,            // cFXLoader::Init
    kCharTexture,         // CharTexture::load
    kCharOutfit,          // CharOutfit::load
    kPictoTextMan,        // cPictoTextMan
    kLoadScreenTransMan,  // cLoadScreenTransMan
    kVexFont,             // cVexFontInterface::Init
    kAIAnimEventMap,      // cRiderAnimBase::initAIAnimEventMap
    kCharModelBigFile,    // Population::cCharModelMan::registerBigFile
    kAnimBankPurge,       // cKVTAnimBankMan::purgeAllBanks
    kServiceCount,
};

// Records that a stand-in ran.
void Ran(eService service);
// How many times it ran since the counts were last cleared.
int32_t RunCount(eService service);
void ClearRunCounts();

// The load indicator: the application activates it and updates it with each
// new pad sample.
class cLoadIndicatorStandIn {
public:
    void activate(int32_t state) { mState = state; }
    void update() { ++mUpdates; }
    int32_t state() const { return mState; }
    uint32_t updates() const { return mUpdates; }

private:
    int32_t mState = 0;
    uint32_t mUpdates = 0;
};

// The load-screen transitions: state 0 idle; 1-3 a transition in progress.
class cLoadScreenTransManStandIn {
public:
    int32_t getState() const { return mState; }
    void setState(int32_t state) { mState = state; }

private:
    int32_t mState = 0;
};

// Owner of a service with no behaviour yet; the application holds and frees
// it like the real one.
struct cPictoTextManStandIn {};

}  // namespace app_standin
