#pragma once

// Fakes of the services the game flow reaches through its seams, and a small
// event whose steps are counted.

#include <memory>
#include <string>
#include <vector>

#include "gameflow/game/cGame.h"
#include "gameflow/game/game_population.h"
#include "gameflow/game/game_standins.h"
#include "gameflow/game/iGameEvent.h"
#include "gameflow/kvt_app.h"
#include "gameflow/mediators/cCharacterMediator.h"
#include "gameflow/mediators/cMusicMediator.h"

// A mediator that keeps its type number and the event it was given, and
// counts the calls so that the order of an event's loops can be seen.
class cStandInMediator final : public iMediator {
public:
    explicit cStandInMediator(int32_t type) { m_type = type; }
    void init(iGameEvent* event) override {
        m_pEvent = event;
        ++mInits;
    }
    void reset() override { ++mResets; }
    void update() override { ++mUpdates; }
    void purge() override { ++mPurges; }

    int32_t mInits = 0;
    int32_t mResets = 0;
    int32_t mUpdates = 0;
    int32_t mPurges = 0;
};

namespace game_test {

// An event that plays `playUpdates` updates and then ends.
class TestEvent final : public iGameEvent {
public:
    explicit TestEvent(tBEGameType type = kGameTypeDance, int playUpdates = 3)
        : iGameEvent(type), mPlayUpdates(playUpdates) {
        // The flow's loops are watched on counting stand-ins, whatever the
        // game's own mediators are.
        UseStandIn(kMediatorHUD, m_pHUDMediator);
    }
    void UseStandIn(int type, iMediator*& byRole) {
        delete m_mediators[type];
        byRole = m_mediators[type] = new cStandInMediator(type);
    }
    void init() override {
        ++mInits;
        m_bInitialised = true;
        for (iMediator* mediator : m_mediators) {
            mediator->init(this);
        }
        // As a challenge event does: its contestants made through the
        // character mediator.
        auto* characters = dynamic_cast<cCharacterMediator*>(m_pCharacterMediator);
        if (mLoadCharacters && characters != nullptr) {
            for (uint32_t slot = 0; slot < m_numContestants && slot < kMaxRiders; ++slot) {
                characters->addRiderDefinition(static_cast<int>(slot), m_riders[slot]);
            }
            characters->loadCharacters();
        }
    }
    void start() override {
        ++mStarts;
        m_state = kEventPlaying;
    }
    void update() override {
        ++mUpdates;
        if (m_bPaused) {
            return;
        }
        for (iMediator* mediator : m_mediators) {
            mediator->update();
        }
        if (mUpdates >= mPlayUpdates) {
            end();
        }
    }
    void end() override { m_state = kEventEnded; }
    void purge() override {
        ++mPurges;
        iGameEvent::purge();
    }
    void skipEvent() override {
        ++mSkips;
        end();
    }
    cStandInMediator& mediator(int type) {
        return *dynamic_cast<cStandInMediator*>(m_mediators[type]);
    }

    int mPlayUpdates;
    bool mLoadCharacters = false;
    int mInits = 0;
    int mStarts = 0;
    int mUpdates = 0;
    int mPurges = 0;
    int mSkips = 0;
};

// A population of dancers that are plain tokens; its calls are counted.
class FakePopulation final : public iGamePopulation {
public:
    void Reset() override { ++mResets; }
    bool UpdateLoad() override {
        if (mLoadUpdatesLeft <= 0) {
            return false;
        }
        --mLoadUpdatesLeft;
        return true;
    }
    int32_t NumHumanDancers() override { return static_cast<int32_t>(mHumans.size()); }
    cRider* HumanDancer(int32_t index) override {
        return index >= 0 && index < NumHumanDancers() ? mHumans[static_cast<size_t>(index)]
                                                       : nullptr;
    }
    bool IsLocal(const cRider*) override { return true; }
    int32_t GetPeepIndex(const cRider* rider) override {
        for (size_t i = 0; i < mHumans.size(); ++i) {
            if (mHumans[i] == rider) {
                return static_cast<int32_t>(10 + i);
            }
        }
        return -1;
    }
    void VibrationUpdate(cRider*) override { ++mVibrationUpdates; }
    int32_t NumPartyFreaks() override { return static_cast<int32_t>(mFreaks.size()); }
    cRider* PartyFreak(int32_t index) override { return mFreaks[static_cast<size_t>(index)]; }
    void RemovePeep(cRider*, bool keep) override {
        ++mRemoved;
        mRemovedKept = keep;
    }
    int32_t AddPeep(cRider*) override { return ++mAdded; }
    void SetControlState(cRider*, int32_t state) override { mLastControlState = state; }
    int32_t SetupModel(cCharRecipe*) override { return ++mModelsSetUp; }
    void LoadNewModels(bool) override { ++mModelLoads; }
    void UpdateModels() override { ++mModelUpdates; }
    bool ModelLoadInProgress() override { return mModelUpdates < mModelUpdatesNeeded; }

    std::vector<cRider*> mHumans;
    std::vector<cRider*> mFreaks;
    int mResets = 0;
    int mLoadUpdatesLeft = 0;
    int mVibrationUpdates = 0;
    int mRemoved = 0;
    bool mRemovedKept = false;
    int mAdded = 0;
    int mLastControlState = -1;
    int mModelsSetUp = 0;
    int mModelLoads = 0;
    int mModelUpdates = 0;
    int mModelUpdatesNeeded = 0;
};

class FakeStandIns final : public iGameStandIns {
public:
    bool OverlayShowsScreen() override { return !mScreens.empty() && mScreenOpen; }
    bool DisplayScreen(const char* name, int32_t, bool, bool) override {
        mScreens.emplace_back(name);
        mScreenOpen = mCanShow;
        return mCanShow;
    }
    void PurgeScreen() override { mScreenOpen = false; }
    void ResetVisualEffects() override { ++mEffectResets; }
    bool OverlayExitPending() override { return mExitPending; }

    bool mExitPending = false;
    bool mCanShow = true;
    bool mScreenOpen = false;
    std::vector<std::string> mScreens;
    int mEffectResets = 0;
};

// The audio root's music pause pair, counted.
class CountingMusic final : public iMusicServices {
public:
    void PauseMusic() override { ++mPauses; }
    void ResumeMusic() override { ++mResumes; }

    int mPauses = 0;
    int mResumes = 0;
};

// Installs the fakes for one test and puts the defaults back.
class InstalledFakes {
public:
    InstalledFakes() {
        SetGamePopulation(&population);
        SetGameStandIns(&services);
        SetMusicServices(&music);
    }
    ~InstalledFakes() {
        SetGamePopulation(nullptr);
        SetGameStandIns(nullptr);
        SetMusicServices(nullptr);
    }
    InstalledFakes(const InstalledFakes&) = delete;
    InstalledFakes& operator=(const InstalledFakes&) = delete;

    FakePopulation population;
    FakeStandIns services;
    CountingMusic music;
};

// A test application holding a game module that never loads; the
// application never runs, so what the game queues stays in its next-module
// slot until the object goes.
class TestApplication {
public:
    TestApplication() : mPreviousApp(cAppMan::TheAppMan), app(std::make_unique<cKVTApp>()) {
        KVTApp = app.get();
        game = new cGame();
        app->setGameModule(game);
    }
    ~TestApplication() {
        delete app->getNextModule();
        delete game;
        KVTApp = nullptr;
        app.reset();
        cAppMan::TheAppMan = mPreviousApp;
    }
    TestApplication(const TestApplication&) = delete;
    TestApplication& operator=(const TestApplication&) = delete;

private:
    cAppMan* mPreviousApp;

public:
    std::unique_ptr<cKVTApp> app;
    cGame* game = nullptr;
};

// Dancers are only compared, never used: addresses of these stand for them.
inline cRider* Token(int i) {
    static char tokens[8];
    return reinterpret_cast<cRider*>(&tokens[i]);
}

}  // namespace game_test
