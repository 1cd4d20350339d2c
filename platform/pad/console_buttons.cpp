// Replay of the input script's reset and power presses: console-wide events
// that go through the same injection as the command line's presses. And its
// answers to the game's dialogs, kept until the game takes them.

#include <algorithm>
#include <deque>
#include <memory>

#include "host/input.h"
#include "host/machine.h"
#include "pad/remote_machine.h"
#include "rvl/hostreport.h"

namespace host::input {
namespace {

// Per machine: whether the presses are already on the timeline, so that the
// host program's call at boot and the remotes' start schedule them once.
struct ConsoleButtonReplay {
    bool started = false;
};

// Per machine: answers given and not yet taken, oldest first.
struct DialogAnswers {
    std::deque<int32_t> waiting;
};

}  // namespace

void StartConsoleButtons() {
    ConsoleButtonReplay& replay = host::State<ConsoleButtonReplay>();
    if (replay.started) {
        return;
    }
    replay.started = true;
    std::shared_ptr<const Script> script = Configuration().script;
    if (script == nullptr) {
        return;
    }
    const OSTime now = host::Now();
    for (const ScriptEvent& event : script->events) {
        // A press that is already due is late rather than lost.
        const OSTime at = std::max(event.time, now);
        if (event.command == ScriptCommand::Reset) {
            host::ScheduleEvent(
                at, [] { host::PressResetButton(); }, "reset script");
        } else if (event.command == ScriptCommand::Power) {
            host::ScheduleEvent(
                at, [] { host::PressPowerButton(); }, "power script");
        } else if (event.command == ScriptCommand::Answer) {
            const int32_t choice = event.value;
            host::ScheduleEvent(
                at, [choice] { host::State<DialogAnswers>().waiting.push_back(choice); },
                "answer script");
        }
    }
}

}  // namespace host::input

int32_t HOSTTakeDialogAnswer() {
    if (!host::IsRunning()) {
        return 0;
    }
    host::Tick();
    std::deque<int32_t>& waiting = host::State<host::input::DialogAnswers>().waiting;
    if (waiting.empty()) {
        return 0;
    }
    const int32_t choice = waiting.front();
    waiting.pop_front();
    return choice;
}
