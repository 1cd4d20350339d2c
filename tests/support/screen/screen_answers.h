#pragma once

// Recorded answers of the game's natives for a screen test: what the back
// end gave the screen, written out as values, one call a line:
//
//   # a comment
//   Game.GetSong = {name: "Boogie Night", index: 2}
//   FELanguage.GetLocaleText("~A") = {localetext: "A"}
//   FECharacter.GetCustomCharacters = [{name: "JAZZ", characterType: 1}, undefined]
//
// A line with arguments answers only a call with exactly those arguments
// (written as the call log writes them, see ScreenCallText); a line without
// answers any other call of the method. Values: numbers, "strings" (with \"
// and \\), true, false, undefined, null, [lists] and {objects} whose member
// names may go unquoted. A later line replaces an earlier one of the same
// call, so a test can change what the back end says mid-run.

#include <map>
#include <memory>
#include <string>
#include <vector>

class VexValue;

namespace support {

struct ScreenValue {
    enum class Kind { kUndefined, kNull, kBoolean, kNumber, kString, kList, kObject };
    Kind kind = Kind::kUndefined;
    double number = 0.0;
    bool boolean = false;
    std::string text;
    std::vector<ScreenValue> items;  // kList
    // kObject: the members' names and values, in order.
    std::vector<std::string> names;
    std::vector<ScreenValue> members;
};

class ScreenAnswers {
public:
    // False with "LINE: reason" in `error` when a line is malformed; the
    // lines before it are kept.
    bool Add(const std::string& text, std::string* error);

    // The recorded answer of `object.method` called with `arguments` (the
    // call log's text of them), or null when none was recorded.
    const ScreenValue* Find(const std::string& call, const std::string& arguments) const;

    // Every object named by a line ("Game", "FECharacter", ...).
    std::vector<std::string> Objects() const;

private:
    // "Object.Method" -> answers by argument text; "" answers any call.
    std::map<std::string, std::map<std::string, ScreenValue>> mAnswers;
};

// Builds the runtime's value of a recorded answer (a fresh one each time).
VexValue* MakeVexValue(const ScreenValue& value);

// How the call log writes an argument: strings quoted, numbers as the
// runtime prints them, lists as [a, b], objects as {name: value, ...} with
// their members in name order.
std::string ScreenCallText(VexValue* value);

}  // namespace support
