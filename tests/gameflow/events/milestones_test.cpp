// The application's module switches reach the milestones' listener and the
// observer each on its own: the host program installs the observer without
// --milestones, and the tests install the listener alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app/app_man.h"
#include "core/app/app_module.h"
#include "gameflow/events/milestones.h"
#include "support/machine.h"

namespace milestonestest {

class cStageModule final : public cAppModule {
public:
    void load() override {}
    bool loseFocus() override { return true; }
    void update() override {}
    bool render() override { return true; }
};

}  // namespace milestonestest

namespace {

class SwitchRecorder final : public iMilestoneListener {
public:
    void ModuleSwitch(const char* name) override { switches.emplace_back(name); }
    std::vector<std::string> switches;
};

// An application that only switches modules.
class SwitchingApp final : public cAppMan {
public:
    ~SwitchingApp() override { delete mCurrentModule; }
    bool isHomeButtonAvailable() override { return false; }
    void init(int, char**) override {}
    void purge() override {}
    int flush() override { return 0; }
    bool preUpdate() override { return false; }
    void timerCallback() override {}

    void SwitchTo(cAppModule* module) {
        setNextModule(module);
        switchModule();
    }
};

TEST(Milestones, ModuleSwitchesReachTheListenerAndTheObserverEachAlone) {
    struct Case {
        const char* what;
        bool listener;
        bool observer;
    };
    const Case cases[] = {
        {"the listener alone", true, false},
        {"the observer alone", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwitchRecorder listener;
        SwitchRecorder observer;
        EXPECT_EQ(0, support::RunOnMachine([&] {
                      SwitchingApp app;
                      SetMilestoneListener(c.listener ? &listener : nullptr);
                      SetMilestoneObserver(c.observer ? &observer : nullptr);
                      app.SwitchTo(new milestonestest::cStageModule());
                      app.SwitchTo(nullptr);
                      // With nobody installed any more, a switch is heard by
                      // neither.
                      SetMilestoneListener(nullptr);
                      SetMilestoneObserver(nullptr);
                      app.SwitchTo(new milestonestest::cStageModule());
                  }));
        const std::vector<std::string> heard = {"milestonestest::cStageModule", "none"};
        EXPECT_EQ(listener.switches, c.listener ? heard : std::vector<std::string>{});
        EXPECT_EQ(observer.switches, c.observer ? heard : std::vector<std::string>{});
    }
}

}  // namespace
