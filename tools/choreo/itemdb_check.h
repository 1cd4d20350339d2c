#pragma once

// "encore-tool itemdb check DIR": whether the item files and the prebuilt
// choreographies of a disc (or of the content folder) fit together as the
// dance code expects. Other "itemdb" arguments print the records
// (tools/itemdump).

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace choreotool {

// True when nothing is wrong; each problem is one line on `err`.
bool CheckItemDb(const std::filesystem::path& dir, std::FILE* out, std::FILE* err);

int RunItemDbToolCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace choreotool
