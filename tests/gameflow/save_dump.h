#pragma once

// The text of encore-tool's save dump of a saved file, for the end-to-end
// runs that check what a run saved.

#include <filesystem>
#include <string>

namespace gameflow_test {

std::string SaveDump(const std::filesystem::path& file);

}  // namespace gameflow_test
