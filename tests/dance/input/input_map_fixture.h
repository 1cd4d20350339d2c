#pragma once

// Small helpers for the input-map tests: parse a text with its messages
// collected, compile one statement into a vector, and words to compare with.

#include <memory>
#include <string>
#include <vector>

#include "dance/input/InputMapParser.h"
#include "dance/input/InputOpCodes.h"
#include "dance/input/input_map_io.h"

namespace inputtest {

struct MessageLog {
    std::vector<std::string> lines;
    tInputMapMessages sink();
    // Whether any message contains `text`.
    bool has(const std::string& text) const;
};

struct Parsed {
    MessageLog log;
    std::unique_ptr<cInputMapParser> parser;
};

// Parses `text` as if it came from "map.cfg" (a line marker is put first).
std::unique_ptr<Parsed> Parse(const std::string& text);

// The statement's code with the unspecified modifier; empty on failure.
std::vector<tInputOpCode> Compile(Parsed& parsed, const char* name, int32_t space = 1024);

tInputOpCode Op(eInputOpCodes op, int32_t dest, int32_t a, int32_t b = 0);
tInputOpCode Jump(eInputOpCodes op, int32_t reg, uint32_t skip);
tInputOpCode Const(float value);
tInputOpCode End();

}  // namespace inputtest
