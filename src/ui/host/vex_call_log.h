#pragma once

// A test log of the script functions the game calls in the movies through
// the UI host's links (the front end's beat, for one), with whether a movie
// defined the function. Off by default: a call then costs one branch. Read
// it on the game's thread, where the calls are made.

#include <string>
#include <vector>

namespace vexhost {

struct tLoggedScriptCall {
    std::string name;
    // Whether a running movie had the function and it was called.
    bool called = false;
};

// Starts (clearing what was logged) or stops logging.
void EnableScriptCallLog(bool enabled);
const std::vector<tLoggedScriptCall>& ScriptCallLog();
// Records a call when logging is on.
void LogScriptCall(const char* name, bool called);

}  // namespace vexhost
