#pragma once

// A script call given on a vex command line, "PATH.FUNCTION(A,B)@FRAME":
// the named function of the clip at PATH (level 0 when there is no path)
// called with its arguments as text before the update of frame FRAME, as
// the game's HUD calls a movie's clips.

#include <string>
#include <vector>

namespace vextool {

struct ScriptCall {
    int frame = 0;
    std::string path;  // empty: level 0
    std::string function;
    std::vector<std::string> arguments;
};

// False when `text` is not "PATH.FUNCTION(ARGS)@FRAME". Arguments end at
// commas outside double quotes; the quotes go, so an argument can hold a
// comma ("12,40,1.0").
bool ParseCall(const std::string& text, ScriptCall& call);

// Makes the call on the running movie; the runtime's answer (1 when the
// function was found) and its result text in `result`.
int MakeCall(const ScriptCall& call, char* result, unsigned int size);

}  // namespace vextool
