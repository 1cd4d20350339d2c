#pragma once

// "vex natives": which of the natives the game registers for the UI movies
// the disc's movies call. Each movie on the disc is printed back to its
// stream source and read for the two call forms the screens use: a native
// named in the movie (OBJECT.METHOD(...)) and a native named by a variable
// the game fills (the storage dialog calls "FEMemoryCard" with the answer
// its message names). A native that no movie calls is either written down
// in the natives' README as unused on purpose, or a gap.

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vextool {

// One call of a native found in a movie's printed source.
struct NativeCall {
    std::string object;
    // The native's name, or for a call through a variable that variable's
    // name.
    std::string method;
    bool throughVariable = false;
};

// The calls of the printed source `source`, in the order they stand.
std::vector<NativeCall> FindNativeCalls(const std::string& source);

// The natives written down in `readme`'s section "Not called by the demo
// disc": its lines "- "Object.Native", ...: why." (a reason may quote
// other names).
std::set<std::string> ReadListedUnused(const std::string& readme);

struct RegisteredObject {
    std::string name;
    std::vector<std::string> natives;  // in registration order
};

// The game's script objects and their natives as the game registers them.
std::vector<RegisteredObject> RegisteredNatives();

// The natives a variable of the movies is filled with by the game:
// variable name -> the object's natives it names.
std::map<std::string, std::vector<std::string>> NativesNamedThroughVariables();

struct NativesReport {
    // "Object.Native" -> how the disc calls it.
    std::set<std::string> calledStatically;
    std::set<std::string> calledThroughVariable;
    // Calls of a name that is not a registered native of that object.
    std::set<std::string> unknown;
    // Variables a movie calls through whose names the game does not give.
    std::set<std::string> unresolvedVariables;
};

// Reads every UI movie package under `disc` (data/fe/flash); false with
// the reason when one cannot be read.
bool ScanDiscNatives(const std::string& disc, const std::vector<RegisteredObject>& registered,
                     NativesReport& report, std::string* error);

// encore-tool vex natives DISC [--listed README]: prints per object the
// natives called and not called; with --listed, exits 1 when a native is
// neither called nor listed (or listed and yet called).
int RunVexNatives(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace vextool
