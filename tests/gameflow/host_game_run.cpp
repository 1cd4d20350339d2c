/*
 * Runs the game inside the test process and gives tests the checks and steps for moving between
 * the front end and a game. RunHostGame sets up process-wide host settings and listeners, blocks
 * in host::Run until the run ends, then undoes them so that they do not reach later code. While
 * the game runs, the load listener passes checkpoints to the test and adds the test's frame task.
 * That task is where a test can call the front-end helpers, which look at the application's
 * current and queued modules.
 */
#include "host_game_run.h"

#include <string_view>

#include "core/app/app_man.h"
#include "core/startup/game_main.h"
#include "core/system/load_stat.h"
#include "gameflow/events/milestones.h"
#include "gameflow/game/cMissionLoadScreenHelper.h"
#include "gameflow/kvt_app.h"
#include "gameflow/loadscreen/LoadScreens.h"
#include "gameflow/loadscreen/cLoadScreenTransMan.h"
#include "gameflow/modules/cFEModule.h"
#include "host/audio.h"
#include "host/disc.h"
#include "host/gx.h"
#include "host/input.h"
#include "host/machine.h"
#include "host/microphone.h"
#include "host/video.h"
#include "support/machine.h"
#include "ui/host/cVexIntegration.h"

namespace gameflow_test {
namespace {

// What the load listener of the run under way passes on.
struct Watching {
    const HostGameRun* run = nullptr;
    bool frameTaskAdded = false;
};

void OnLoadCheckpoint(const char* label, void* user) {
    auto* watching = static_cast<Watching*>(user);
    const HostGameRun& run = *watching->run;
    if (run.loadListener != nullptr) {
        // The test's listener gets a null user pointer, because the real one carries this file's
        // own Watching.
        run.loadListener(label, nullptr);
    }
    // The system timer and the task list exist by the front end's load.
    if (run.everyFrame != nullptr && !watching->frameTaskAdded &&
        std::string_view(label) == "cFEModule::load END") {
        // The result is remembered, so once the task is in, later loads of the front end do not
        // add it a second time.
        watching->frameTaskAdded = SYNCTASK_add(run.everyFrame, 1, 0, nullptr);
    }
}

}  // namespace

HostGameEnd RunHostGame(const HostGameRun& run) {
    HostGameEnd end;
    host::disc::SetRoot(run.disc);
    // A script file takes precedence over the text. Either loader writes its reason into
    // end.error, which then gets a prefix naming the input that failed.
    const bool scripted = run.inputFile.empty()
                              ? host::input::LoadScriptText(run.inputText, &end.error)
                              : host::input::LoadScript(run.inputFile, &end.error);
    if (!scripted) {
        end.error = "the input script: " + end.error;
    } else if (!run.microphone.empty() &&
               !host::microphone::SetSource(run.microphone, &end.error)) {
        end.error = "the microphone: " + end.error;
    }
    // Nothing has run yet, so only the script and the disc settings are put back. The code stays
    // -1 and error tells why.
    if (!end.error.empty()) {
        host::input::ClearScript();
        host::disc::ResetHostSettings();
        return end;
    }
    if (!run.wav.empty()) {
        host::audio::SetWavOutput(run.wav);
    }
    // This lives on the stack while the load listener holds its address, so the listener has to be
    // removed before the function returns.
    Watching watching{&run};
    const bool listening = run.loadListener != nullptr || run.everyFrame != nullptr;
    if (listening) {
        tLoadStat::setListener(&OnLoadCheckpoint, &watching);
    }
    if (run.milestones != nullptr) {
        SetMilestoneListener(run.milestones);
    }
    host::MachineConfig config = support::GameMachineConfig();
    if (run.resetCode != 0) {
        config.resetCode = run.resetCode;
    }
    // The lambda may hold run by reference because host::Run returns only after the game has
    // ended, while the caller's object still exists.
    end.code = host::Run(config, [&run] {
        if (!run.draw) {
            host::gx::SetDrawing(false);
        }
        host::video::AddRetraceListener(
            [last = run.endRetrace, code = run.endCode](uint32_t retrace) {
                // The comparison is "at or after", so the run still ends if the exact retrace is
                // not the one reported.
                if (retrace >= last) {
                    host::EndRun(code);
                }
            });
        char name[] = "encore";
        char* argv[] = {name, nullptr};
        return GameMain(1, argv);
    });
    // Drawing is turned back on whatever run.draw said, since the setup above only ever turns it
    // off and a later user of the host would inherit that.
    host::gx::SetDrawing(true);
    if (listening) {
        tLoadStat::setListener(nullptr, nullptr);
    }
    if (run.milestones != nullptr) {
        SetMilestoneListener(nullptr);
    }
    if (!run.wav.empty()) {
        host::audio::SetWavOutput("");
    }
    host::input::ClearScript();
    host::disc::ResetHostSettings();
    return end;
}

bool FrontEndReadyForGame(const cAppMan& app, int updates) {
    // The cast gives null when some other module is current, which makes the answer false. With
    // the default of 30, a front end at 29 updates is not ready yet.
    const auto* frontEnd = dynamic_cast<const cFEModule*>(app.getCurrentModule());
    return frontEnd != nullptr && frontEnd->updates() >= updates && app.getNextModule() == nullptr;
}

void LeaveFrontEndForGame(cAppMan& app) {
    // The returned screen is not used here; the call is made for the choice it makes, ahead of
    // asking for the transition type.
    cMissionLoadScreenHelper::getLoadScreen(kLoadScreenForFlow);
    // Without a transition manager the animation and the screen grab are skipped, and the game's
    // load screen is still queued.
    if (cLoadScreenTransMan* transitions = KVTApp->getLoadScreenTransMan()) {
        transitions->ReadyAnimation(cMissionLoadScreenHelper::getLoadScreenTransitionType(), false);
        transitions->TakeScreenGrab();
    }
    app.setNextModule(new cGameLoadScreen());
}

bool FrontEndBackWithMenus(const cAppMan& app) {
    auto* frontEnd = dynamic_cast<cFEModule*>(app.getCurrentModule());
    // The front end can be current before its menus exist, so the integration is tested for null
    // before it is asked whether it is initialized.
    return frontEnd != nullptr && frontEnd->GetVexIntegration() != nullptr &&
           frontEnd->GetVexIntegration()->IsInitialized();
}

}  // namespace gameflow_test
