#pragma once

// Golden text traces: a run's text compared line by line with a committed
// file, stopping at the first difference (which says where the run went its
// own way). With ENCORE_UPDATE_GOLDEN set the file is rewritten first.

#include <filesystem>
#include <string>
#include <vector>

namespace support {

std::vector<std::string> TextLines(const std::string& text);

// A gtest failure for a missing file or the first differing line.
void ExpectGoldenText(const std::filesystem::path& golden, const std::string& text);

}  // namespace support
