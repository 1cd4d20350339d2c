#pragma once

// Whole-file reads and writes on the host for encore-tool's commands, which
// take their input and leave their output as ordinary files.

#include <cstdint>
#include <string>
#include <vector>

namespace bigtool {

// Replaces `bytes` with the file's contents; false when it cannot be opened.
bool ReadHostFile(const std::string& path, std::vector<uint8_t>& bytes);

// Creates or truncates the file and writes `bytes`; false when any of it
// could not be written.
bool WriteHostFile(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace bigtool
