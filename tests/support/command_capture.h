#pragma once

// Runs one of encore-tool's commands with its standard output and error sent
// to temporary files, so that a test can check what the command printed and
// its exit code without touching the terminal.

#include <cstdio>
#include <functional>
#include <string>

namespace support {

struct CommandResult {
    int code = -1;
    std::string out;
    std::string err;
};

// `command` gets the two streams to print to and returns the exit code.
CommandResult CaptureCommand(const std::function<int(std::FILE* out, std::FILE* err)>& command);

}  // namespace support
