#pragma once

// The line format shared by mkdisc's text sources: one record a line, words
// separated by blanks, '#' starting a comment, blank lines ignored.

#include <functional>
#include <string>
#include <vector>

namespace mkdisc {

struct SourceLine {
    std::vector<std::string> words;  // never empty
    std::string where;               // "NAME line N: ", to start a message
};

// Calls `record` for every line that holds a word, in order, and stops at
// the first one it refuses (false, with the reason in `error`). True when
// every line was taken.
bool ForEachSourceLine(const std::string& text, const std::string& name,
                       const std::function<bool(const SourceLine&, std::string*)>& record,
                       std::string* error);

// A whole decimal or 0x-prefixed hexadecimal number within [low, high];
// false for anything else (a sign is allowed on decimals).
bool ParseSourceNumber(const std::string& word, long long low, long long high, long long& value);

// Stores `why` in `error` when there is one; false, for `return Fail(...)`.
bool Fail(std::string* error, const std::string& why);

}  // namespace mkdisc
